#include "values.h"

#include "turkish.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace lumo {

QString displayText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        QString s = QString::number(d, 'g', 15);
        s.replace(u'.', u',');
        return s;
    }
    case QMetaType::QDate:
        return shortDate(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return shortDate(dt.date());
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    default:
        return v.toString();
    }
}

QString foldCase(const QString &text)
{
    return turkish::foldText(text);
}

bool sameText(const QString &a, const QString &b)
{
    return foldCase(a) == foldCase(b);
}

QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace lumo
