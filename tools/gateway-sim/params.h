/*
 * Looks request parameters up by exact name in two lists, with value() as the base of get() and
 * has(), and declares the helpers for building pages.
 */
#pragma once

#include "gateway.h"

namespace gatewaysim {

// The parameters of one request: body fields first, then the query string.
class Gateway::Params {
public:
    // Keeps references, not copies: both lists must outlive this object, so never pass
    // temporaries.
    Params(const QList<FormField> &fields, const QList<QPair<QString, QString>> &query) : m_fields(fields), m_query(query) {}

    std::optional<QString> value(const QString &name) const
    {
        for (const FormField &f : m_fields)
            if (f.name == name)
                return f.value;
        for (const auto &q : m_query)
            if (q.first == name)
                return q.second;
        return std::nullopt;
    }
    // An absent parameter and an empty one both give an empty string; has() tells them apart.
    QString get(const QString &name) const { return value(name).value_or(QString()); }
    bool has(const QString &name) const { return value(name).has_value(); }
    // Adds up both lists: a name sent once in the body and once in the query gives 2.
    int count(const QString &name) const
    {
        int n = 0;
        for (const FormField &f : m_fields)
            n += f.name == name;
        for (const auto &q : m_query)
            n += q.first == name;
        return n;
    }
    const QList<FormField> &fields() const { return m_fields; }
    const QList<QPair<QString, QString>> &query() const { return m_query; }

private:
    const QList<FormField> &m_fields;
    const QList<QPair<QString, QString>> &m_query;
};

// Helpers shared by the answer and page code.
QString htmlEscape(const QString &text);
Response htmlPage(const QString &title, const QString &bodyHtml, int status = 200);
QString formatTime(const QDateTime &t);

} // namespace gatewaysim
