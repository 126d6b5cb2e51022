#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lumo::textfile {

// The program's own text files (.mts, .hmj, .esl, .lst, .csv, ...) are written in the Turkish
// Windows code page with CR LF line ends and no byte-order mark; on reading, a byte-order mark
// selects UTF-8 or UTF-16; without one, bytes that are valid UTF-8 and not plain ASCII are UTF-8
// (what the text editors of Pardus write; Turkish Windows-1254 text is never valid UTF-8),
// anything else is Windows-1254.
enum class Encoding { Windows1254, Utf8Bom, Utf16LE, Utf16BE, Utf8 };

struct Content {
    QString text;
    Encoding encoding = Encoding::Windows1254;
};

QString decode(const QByteArray &bytes, Encoding *detected = nullptr);
QByteArray encode(const QString &text, Encoding encoding = Encoding::Windows1254);

// Every line break (CR LF, lone CR, lone LF) becomes CR LF.
QString toCrLf(const QString &text);
// Every line break becomes LF: messages (whose lines are split by a lone CR) for a terminal, where
// a CR would send the next line over the last one.
QString toLf(const QString &text);

// Throws FileError with a Turkish message naming the file when it cannot be read.
Content read(const QString &path);
// Empty optional when the file does not exist or cannot be read.
std::optional<QString> readIfExists(const QString &path);
// Writes atomically (temporary file, then rename); throws FileError on failure.
void write(const QString &path, const QString &text, Encoding encoding = Encoding::Windows1254);
// For files that hold secrets or lie in a folder other users can write: a new file readable by
// its owner only is created exclusively beside `path` and renamed over it, so a link or another
// user's file at `path` is replaced, never followed or written through. Throws FileError.
void writePrivate(const QString &path, const QString &text, Encoding encoding = Encoding::Windows1254);

// Lines without their line ends; a final line break does not make an extra empty line.
QStringList splitLines(const QString &text);
QStringList readLines(const QString &path);
// Each line followed by CR LF.
void writeLines(const QString &path, const QStringList &lines, Encoding encoding = Encoding::Windows1254);

} // namespace lumo::textfile
