#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lumo::textfile {

// The program's own text files (.mts, .hmj, .esl, .lst, .csv, ...) are written in the Turkish
// Windows code page with CR LF line ends and no byte-order mark; on reading, a byte-order mark
// selects UTF-8 or UTF-16, otherwise the bytes are Windows-1254.
enum class Encoding { Windows1254, Utf8Bom, Utf16LE, Utf16BE };

struct Content {
    QString text;
    Encoding encoding = Encoding::Windows1254;
};

QString decode(const QByteArray &bytes, Encoding *detected = nullptr);
QByteArray encode(const QString &text, Encoding encoding = Encoding::Windows1254);

// Every line break (CR LF, lone CR, lone LF) becomes CR LF.
QString toCrLf(const QString &text);

// Throws FileError with a Turkish message naming the file when it cannot be read.
Content read(const QString &path);
// Empty optional when the file does not exist or cannot be read.
std::optional<QString> readIfExists(const QString &path);
// Writes atomically (temporary file, then rename); throws FileError on failure.
void write(const QString &path, const QString &text, Encoding encoding = Encoding::Windows1254);

// Lines without their line ends; a final line break does not make an extra empty line.
QStringList splitLines(const QString &text);
QStringList readLines(const QString &path);
// Each line followed by CR LF.
void writeLines(const QString &path, const QStringList &lines, Encoding encoding = Encoding::Windows1254);

} // namespace lumo::textfile
