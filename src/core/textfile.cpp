#include "textfile.h"

#include "errors.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace lumo::textfile {

namespace {
constexpr const char *kCodePage = "windows-1254";

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}
} // namespace

QString decode(const QByteArray &bytes, Encoding *detected)
{
    Encoding enc = Encoding::Windows1254;
    qsizetype skip = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        enc = Encoding::Utf8Bom;
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        enc = Encoding::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        enc = Encoding::Utf16BE;
        skip = 2;
    }
    const QByteArray body = bytes.mid(skip);
    if (enc == Encoding::Windows1254 && !isAscii(body)) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(body);
        if (!utf8.hasError()) {
            if (detected)
                *detected = Encoding::Utf8;
            return text;
        }
    }
    if (detected)
        *detected = enc;
    switch (enc) {
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        return QString::fromUtf8(body);
    case Encoding::Utf16LE: {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(body);
    }
    case Encoding::Utf16BE: {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(body);
    }
    case Encoding::Windows1254:
        break;
    }
    QStringDecoder d(kCodePage);
    if (!d.isValid())
        return QString::fromLatin1(body); // no ICU: the ASCII part still reads right
    return d.decode(body);
}

QByteArray encode(const QString &text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16LE: {
        QStringEncoder e(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        return e.encode(text);
    }
    case Encoding::Utf16BE: {
        QStringEncoder e(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
        return e.encode(text);
    }
    case Encoding::Windows1254:
        break;
    }
    QStringEncoder e(kCodePage);
    if (!e.isValid())
        return text.toLatin1();
    return e.encode(text);
}

QString toCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 32 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out += QStringLiteral("\r\n");
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

QString toLf(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return out;
}

namespace {
[[noreturn]] void cannotRead(const QString &path, const QString &detail)
{
    throw FileError(withDetail(QStringLiteral("\"%1\" dosyası okunamadı.\rDosyanın yerinde olduğunu ve okuma izninizin "
                                              "olduğunu kontrol ediniz.")
                                   .arg(QDir::toNativeSeparators(path)),
                               detail));
}

[[noreturn]] void cannotWrite(const QString &path, const QString &detail)
{
    throw FileError(withDetail(QStringLiteral("\"%1\" dosyası yazılamadı.\rKlasörün yazılabilir olduğunu ve diskte yer "
                                              "olduğunu kontrol ediniz.")
                                   .arg(QDir::toNativeSeparators(path)),
                               detail));
}
} // namespace

Content read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        cannotRead(path, f.errorString());
    Content c;
    c.text = decode(f.readAll(), &c.encoding);
    return c;
}

std::optional<QString> readIfExists(const QString &path)
{
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(f.readAll());
}

void write(const QString &path, const QString &text, Encoding encoding)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        cannotWrite(path, f.errorString());
    f.write(encode(toCrLf(text), encoding));
    if (!f.commit())
        cannotWrite(path, f.errorString());
}

void writePrivate(const QString &path, const QString &text, Encoding encoding)
{
    // QTemporaryFile creates with O_EXCL and mode 0600.
    QTemporaryFile f(path + QStringLiteral(".XXXXXX"));
    if (!f.open())
        cannotWrite(path, f.errorString());
    const QByteArray bytes = encode(toCrLf(text), encoding);
    if (f.write(bytes) != bytes.size() || !f.flush())
        cannotWrite(path, f.errorString());
    f.close();
    // rename() replaces the name itself: a link there is not followed.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(f.fileName().toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), ec);
    if (ec)
        cannotWrite(path, QString::fromLocal8Bit(ec.message()));
    f.setAutoRemove(false);
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QStringList readLines(const QString &path)
{
    return splitLines(read(path).text);
}

void writeLines(const QString &path, const QStringList &lines, Encoding encoding)
{
    QString text;
    for (const QString &l : lines)
        text += l + QStringLiteral("\r\n");
    write(path, text, encoding);
}

} // namespace lumo::textfile
