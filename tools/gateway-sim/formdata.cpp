#include "formdata.h"

#include <QStringDecoder>

namespace gatewaysim {

namespace {

// Limits one part's header block, measured from its first byte to the blank line; a longer block
// is refused with the same message as one that never ends.
constexpr qsizetype MaxPartHeaderBytes = 16 * 1024;

// Gives 0 to 15, or -1 for any other character, so callers test both digits for >= 0 before
// combining them. For 'b' it is 'b' - 'a' + 10 = 11.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Walks the input once, moving i past the bytes each escape used. "=41" becomes 4 * 16 + 1 = 65,
// an "A". A "=" that starts neither a line break nor a hex pair is copied as it is, so malformed
// content causes no error here.
QByteArray quotedPrintableDecode(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '=') {
            out += c;
            continue;
        }
        if (i + 2 < in.size() && in[i + 1] == '\r' && in[i + 2] == '\n') {
            i += 2; // soft line break
        } else if (i + 1 < in.size() && in[i + 1] == '\n') {
            // A soft line break may also end in a bare LF, which takes one byte to skip instead of
            // two.
            i += 1;
        } else if (i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
            out += char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Reads a quoted-string starting at `in[pos] == '"'`; `pos` ends after the closing quote.
QByteArray readQuoted(const QByteArray &in, qsizetype &pos)
{
    QByteArray out;
    ++pos;
    // A missing closing quote is no error: the string then runs to the end of the input, and pos
    // stops there.
    while (pos < in.size()) {
        const char c = in[pos++];
        if (c == '"')
            break;
        // A backslash makes the next byte literal, so an escaped quote does not end the string. As
        // the very last byte it has nothing to escape and is kept.
        if (c == '\\' && pos < in.size())
            out += in[pos++];
        else
            out += c;
    }
    return out;
}

// The position of a delimiter line "\r\n--boundary" at or after `from` that is really one:
// followed by "--" (the last) or by optional blanks and CRLF.
qsizetype findDelimiter(const QByteArray &body, const QByteArray &delim, qsizetype from)
{
    // The CRLF belongs to the delimiter and not to the content before it, so the returned position
    // is also where that content ends.
    const QByteArray needle = "\r\n" + delim;
    // Content may hold text that only begins like the delimiter: with the boundary "ab",
    // "\r\n--abc" fails both tests below and the search goes on one byte later.
    for (qsizetype p = body.indexOf(needle, from); p >= 0; p = body.indexOf(needle, p + 1)) {
        qsizetype q = p + needle.size();
        if (body.mid(q, 2) == "--")
            return p;
        while (q < body.size() && (body[q] == ' ' || body[q] == '\t'))
            ++q;
        if (body.mid(q, 2) == "\r\n")
            return p;
    }
    return -1;
}

// The index counts parts from 1. The text is put in last, so a "%1" that arrived inside a field
// name is not taken for a marker.
QString fieldError(const QString &text, int index)
{
    return QStringLiteral("Çok parçalı gövde okunamadı (%1. parça): %2").arg(index).arg(text);
}

} // namespace

// Compares exactly, so the name must be given in lower case, the way parseHeaderValue() stores it;
// the first match wins.
std::optional<QByteArray> HeaderValue::param(const QByteArray &name) const
{
    for (const auto &p : params)
        if (p.first == name)
            return p.second;
    return std::nullopt;
}

// Takes the part before the first ";" as the value, then reads one parameter per turn. A quoted
// value is read to its closing quote before the next ";" is looked for, so name="a;b" stays one
// parameter.
HeaderValue parseHeaderValue(const QByteArray &header)
{
    HeaderValue hv;
    qsizetype pos = header.indexOf(';');
    hv.value = (pos < 0 ? header : header.left(pos)).trimmed().toLower();
    if (pos < 0)
        return hv;
    ++pos;
    while (pos < header.size()) {
        while (pos < header.size() && (header[pos] == ' ' || header[pos] == '\t' || header[pos] == ';'))
            ++pos;
        const qsizetype eq = header.indexOf('=', pos);
        const qsizetype semi = header.indexOf(';', pos);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A parameter without "=" carries nothing we use.
            if (semi < 0)
                break;
            pos = semi + 1;
            continue;
        }
        QByteArray name = header.mid(pos, eq - pos).trimmed().toLower();
        pos = eq + 1;
        while (pos < header.size() && (header[pos] == ' ' || header[pos] == '\t'))
            ++pos;
        QByteArray value;
        if (pos < header.size() && header[pos] == '"') {
            value = readQuoted(header, pos);
            // Whatever stands between the closing quote and the next ";" is dropped.
            const qsizetype next = header.indexOf(';', pos);
            pos = next < 0 ? header.size() : next + 1;
        } else {
            const qsizetype next = header.indexOf(';', pos);
            value = header.mid(pos, next < 0 ? -1 : next - pos).trimmed();
            pos = next < 0 ? header.size() : next + 1;
        }
        if (name.endsWith('*')) {
            // RFC 5987: charset'language'percent-encoded
            name.chop(1);
            const qsizetype q1 = value.indexOf('\'');
            // Both quotes must be there for the value to be decoded: utf-8''%C3%A7 gives the two
            // bytes C3 A7, while a value without them is kept as sent.
            const qsizetype q2 = q1 < 0 ? -1 : value.indexOf('\'', q1 + 1);
            if (q2 >= 0)
                value = percentDecode(value.mid(q2 + 1), false);
            // The extended form replaces a plain parameter of the same name read earlier; the
            // cleared name then says that nothing is left to append. If the extended form came
            // first, param() finds it first, so it wins in either order.
            for (auto &p : hv.params)
                if (p.first == name) {
                    p.second = value;
                    name.clear();
                }
            if (name.isEmpty())
                continue;
        }
        hv.params.append({name, value});
    }
    return hv;
}

// Decodes once and does not look at its own output again: "%2541" becomes "%41", not "A". Paths
// and extended header parameters pass false to keep "+", form data passes true.
QByteArray percentDecode(const QByteArray &in, bool plusIsSpace)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
            out += char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of one that
    // waits for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The decoding runs when the result is converted to QString, so hasError() means something
    // only after this line.
    QString s = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return s;
}

FormData parseMultipart(const QByteArray &body, const QByteArray &boundary, int maxFields)
{
    FormData out;
    if (boundary.isEmpty() || boundary.size() > 200) {
        out.error = QStringLiteral("Çok parçalı gövdenin sınır (boundary) değeri geçersiz.");
        return out;
    }
    const QByteArray delim = "--" + boundary;
    qsizetype pos = 0;
    if (!body.startsWith(delim)) {
        const qsizetype first = findDelimiter(body, delim, 0);
        if (first < 0) {
            out.error = QStringLiteral("Çok parçalı gövdede sınır satırı bulunamadı.");
            return out;
        }
        pos = first + 2;
    }
    pos += delim.size();
    int index = 0;
    for (;;) {
        if (body.mid(pos, 2) == "--")
            return out; // the closing delimiter; an epilogue after it is ignored
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t'))
            ++pos;
        if (body.mid(pos, 2) != "\r\n") {
            out.error = fieldError(QStringLiteral("sınır satırı bozuk."), index + 1);
            return out;
        }
        pos += 2;
        ++index;
        if (index > maxFields) {
            out.error = QStringLiteral("Çok fazla alan gönderildi (en çok %1).").arg(maxFields);
            return out;
        }

        QByteArray headerBlock;
        qsizetype contentStart;
        if (body.mid(pos, 2) == "\r\n") {
            contentStart = pos + 2;
        } else {
            const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
            if (headerEnd < 0 || headerEnd - pos > MaxPartHeaderBytes) {
                out.error = fieldError(QStringLiteral("parça başlıkları bitmiyor."), index);
                return out;
            }
            headerBlock = body.mid(pos, headerEnd - pos);
            contentStart = headerEnd + 4;
        }
        const qsizetype next = findDelimiter(body, delim, contentStart - 2);
        if (next < 0 || next < contentStart - 2) {
            out.error = fieldError(QStringLiteral("gövde kapanış sınırı olmadan bitiyor."), index);
            return out;
        }
        // A part with an empty header block and empty content ends right at the delimiter.
        QByteArray content = next >= contentStart ? body.mid(contentStart, next - contentStart) : QByteArray();

        FormField field;
        QByteArray disposition, contentType, transferEncoding;
        bool haveDisposition = false;
        for (const QByteArray &rawLine : headerBlock.split('\n')) {
            QByteArray line = rawLine;
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            if ((line.startsWith(' ') || line.startsWith('\t')) && !field.headers.isEmpty()) {
                field.headers.last().second += QLatin1Char(' ') + QString::fromUtf8(line.trimmed());
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                out.error = fieldError(QStringLiteral("bozuk parça başlığı."), index);
                return out;
            }
            field.headers.append(
                {QString::fromUtf8(line.left(colon).trimmed()), QString::fromUtf8(line.mid(colon + 1).trimmed())});
        }
        for (const auto &h : field.headers) {
            const QString name = h.first.toLower();
            if (name == u"content-disposition") {
                disposition = h.second.toUtf8();
                haveDisposition = true;
            } else if (name == u"content-type") {
                contentType = h.second.toUtf8();
            } else if (name == u"content-transfer-encoding") {
                transferEncoding = h.second.toUtf8().trimmed().toLower();
            }
        }
        if (!haveDisposition) {
            out.error = fieldError(QStringLiteral("Content-Disposition başlığı yok."), index);
            return out;
        }
        const HeaderValue cd = parseHeaderValue(disposition);
        const std::optional<QByteArray> name = cd.param("name");
        if (cd.value != "form-data" || !name) {
            out.error = fieldError(QStringLiteral("alan adı (form-data; name=...) yok."), index);
            return out;
        }
        const std::optional<QString> decodedName = decodeUtf8(*name);
        if (!decodedName) {
            out.error = fieldError(QStringLiteral("alan adı geçerli UTF-8 değil."), index);
            return out;
        }
        field.name = *decodedName;

        if (transferEncoding == "base64") {
            QByteArray compact;
            for (char c : content)
                if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
                    compact += c;
            auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                out.error = fieldError(QStringLiteral("base64 içerik çözülemedi (%1).").arg(field.name), index);
                return out;
            }
            content = *decoded;
        } else if (transferEncoding == "quoted-printable") {
            content = quotedPrintableDecode(content);
        } else if (!transferEncoding.isEmpty() && transferEncoding != "8bit" && transferEncoding != "7bit" &&
                   transferEncoding != "binary") {
            out.error = fieldError(
                QStringLiteral("desteklenmeyen aktarım kodlaması: %1").arg(QString::fromUtf8(transferEncoding)), index);
            return out;
        }

        QByteArray charset = "utf-8";
        if (!contentType.isEmpty())
            charset = parseHeaderValue(contentType).param("charset").value_or(QByteArray("utf-8")).toLower();
        if (charset == "utf-8" || charset == "utf8" || charset == "us-ascii") {
            const std::optional<QString> value = decodeUtf8(content);
            if (!value) {
                out.error = fieldError(QStringLiteral("'%1' alanının değeri geçerli UTF-8 değil.").arg(field.name), index);
                return out;
            }
            field.value = *value;
        } else {
            QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
            if (!decoder.isValid()) {
                out.error = fieldError(QStringLiteral("desteklenmeyen karakter kümesi: %1").arg(QString::fromUtf8(charset)),
                                       index);
                return out;
            }
            field.value = decoder(content);
            if (decoder.hasError()) {
                out.error = fieldError(
                    QStringLiteral("'%1' alanının değeri %2 olarak çözülemedi.").arg(field.name, QString::fromUtf8(charset)),
                    index);
                return out;
            }
        }
        out.fields.append(field);
        pos = next + 2 + delim.size();
    }
}

// Splits at "&" and "=" before percent-decoding, so "a=1%262" is one field with the value "1&2".
FormData parseUrlEncoded(const QByteArray &data, int maxFields)
{
    FormData out;
    int count = 0;
    for (const QByteArray &piece : data.split('&')) {
        // Empty pieces, as in "a=1&&b=2", do not count towards maxFields; empty data gives no
        // fields and no error.
        if (piece.isEmpty())
            continue;
        if (++count > maxFields) {
            out.error = QStringLiteral("Çok fazla alan gönderildi (en çok %1).").arg(maxFields);
            return out;
        }
        // Only the first "=" separates, so "a=b=c" has the value "b=c"; a piece without "=" is a
        // field with an empty value.
        const qsizetype eq = piece.indexOf('=');
        const std::optional<QString> name = decodeUtf8(percentDecode(eq < 0 ? piece : piece.left(eq), true));
        const std::optional<QString> value = decodeUtf8(eq < 0 ? QByteArray() : percentDecode(piece.mid(eq + 1), true));
        if (!name || !value) {
            out.error = QStringLiteral("Form verisi geçerli UTF-8 değil.");
            return out;
        }
        out.fields.append({*name, *value, {}});
    }
    return out;
}

} // namespace gatewaysim
