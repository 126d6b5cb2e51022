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
    explicit DataError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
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
