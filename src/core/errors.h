#pragma once

#include <QString>
#include <stdexcept>

namespace lumo {

// A message for the user followed by the engine's or platform's own text, on one line, as a
// detail for support: text + "\rAyrıntı: " + detail (the text alone when there is no detail).
inline QString withDetail(const QString &text, const QString &detail)
{
    QString d = detail.trimmed();
    if (d.isEmpty())
        return text;
    d.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    return text + QStringLiteral("\rAyrıntı: ") + d;
}

// An error of the data layer (engine refusal, bad filter text, unknown column). The message is
// meant to be shown to the user as it stands.
class DataError : public std::runtime_error {
public:
    // What the failure belongs to: this one statement or value (a refused value, a key already
    // taken), or the database itself (it cannot be written, the disk is full, the server is
    // gone, the file is locked beyond the wait), which every further row would meet too; or the
    // connection to the server, lost while in use (the program reconnects at the next step).
    enum class Reach { Statement, Database, Connection };

    explicit DataError(const QString &message, Reach reach = Reach::Statement)
        : std::runtime_error(message.toStdString()), m_message(message), m_reach(reach)
    {}
    const QString &message() const { return m_message; }
    Reach reach() const { return m_reach; }
    // A row-by-row run stops at such an error instead of reporting it for every row.
    bool stopsRun() const { return m_reach != Reach::Statement; }
    // The server connection dropped under this step: what it had not committed is not saved.
    bool connectionLost() const { return m_reach == Reach::Connection; }

private:
    QString m_message;
    Reach m_reach;
};

// A file that cannot be read or written; the message names the file.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace lumo
