#pragma once

namespace lumo::test {

// Tests run as root in the build containers, and root writes any file whatever its mode. While
// one of these lives, the calling thread gives up the rights that pass over file modes (Linux
// capabilities; nothing to give up for another user), so a file made read-only is read-only to
// the code under test, as on a school PC.
class ObeyFileModes {
public:
    ObeyFileModes();
    ~ObeyFileModes();
    ObeyFileModes(const ObeyFileModes &) = delete;
    ObeyFileModes &operator=(const ObeyFileModes &) = delete;

private:
    bool m_dropped = false;
};

} // namespace lumo::test
