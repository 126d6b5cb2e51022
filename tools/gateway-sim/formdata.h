#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace gatewaysim {

struct FormField {
    QString name;
    QString value;
    QList<QPair<QString, QString>> headers; // the part's own headers, as sent (multipart only)
};

struct FormData {
    QList<FormField> fields;
    QString error; // Turkish; empty when the body was read
    bool ok() const { return error.isEmpty(); }
};

// A header value with parameters: `form-data; name="x"`, `multipart/form-data; boundary=...`.
struct HeaderValue {
    QByteArray value;                            // lower case
    QList<QPair<QByteArray, QByteArray>> params; // names in lower case, values unquoted

    std::optional<QByteArray> param(const QByteArray &name) const;
};

HeaderValue parseHeaderValue(const QByteArray &header);

// "%41" -> "A"; a "%" not followed by two hex digits stays as it is (as PHP reads it).
QByteArray percentDecode(const QByteArray &in, bool plusIsSpace);

// UTF-8 that must be valid; a leading byte-order mark is kept as a character.
std::optional<QString> decodeUtf8(const QByteArray &bytes);

// multipart/form-data (RFC 7578). Every part becomes one field, in the order sent.
FormData parseMultipart(const QByteArray &body, const QByteArray &boundary, int maxFields);

// application/x-www-form-urlencoded, also used for query strings: "+" is a space.
FormData parseUrlEncoded(const QByteArray &data, int maxFields);

} // namespace gatewaysim
