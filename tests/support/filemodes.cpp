/*
 * Lowers three file-permission capabilities of the calling thread in the constructor and raises
 * them again in the destructor.
 */
#include "filemodes.h"

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace lumo::test {

#ifdef __linux__
namespace {
// All three have numbers below 32, so their bits lie in data[0].
constexpr unsigned Overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool setEffective(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Only the effective set changes; the permitted set keeps the rights, which lets the
    // destructor raise them again.
    if (on)
        data[0].effective |= Overrides & data[0].permitted;
    else
        data[0].effective &= ~Overrides;
    return ::syscall(SYS_capset, &header, data) == 0;
}
} // namespace

ObeyFileModes::ObeyFileModes()
{
    if (::geteuid() == 0)
        m_dropped = setEffective(false);
}

ObeyFileModes::~ObeyFileModes()
{
    if (m_dropped)
        setEffective(true);
}
#else
ObeyFileModes::ObeyFileModes() = default;
ObeyFileModes::~ObeyFileModes() = default;
#endif

} // namespace lumo::test
