#include "notice.h"

#include "imports/sheetreader.h"

namespace lumo {

namespace {
// One letter folded so that the text keeps its length: Turkish dotted and dotless i are one letter.
QChar fold(QChar c)
{
    switch (c.unicode()) {
    case u'I':
    case u'ı':
    case u'İ':
        return u'i';
    default:
        return c.toLower();
    }
}

QString folded(const QString &s)
{
    QString out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        out[i] = fold(s[i]);
    return out;
}

// Replaces every occurrence of `key` (compared folded) in `text`, keeping `foldedText` in step.
void replaceAll(QString &text, QString &foldedText, const QString &key, const QString &value)
{
    // indexOf finds an empty key at every position, so with an empty value the loop would never
    // move on.
    if (key.isEmpty())
        return;
    const QString k = folded(key);
    const QString v = folded(value);
    qsizetype from = 0;
    while ((from = foldedText.indexOf(k, from)) >= 0) {
        text.replace(from, k.size(), value);
        foldedText.replace(from, k.size(), v);
        // Passes over the value just written, so a value holding its own key is not filled again:
        // a match at 5 with a 7-letter value goes on at 12.
        from += value.size();
    }
}

const char16_t *const Months[] = {u"Ocak",   u"Şubat",   u"Mart",  u"Nisan", u"Mayıs", u"Haziran",
                                  u"Temmuz", u"Ağustos", u"Eylül", u"Ekim",  u"Kasım", u"Aralık"};
// Monday comes first, since QDate::dayOfWeek() gives 1 for Monday and 7 for Sunday.
const char16_t *const Weekdays[] = {u"Pazartesi", u"Salı", u"Çarşamba", u"Perşembe", u"Cuma", u"Cumartesi", u"Pazar"};
} // namespace

PlaceholderValues dailyValues(const QString &name, const QDate &day, const QString &amount, const QString &reason)
{
    return {{absence::NamePlaceholder, name},
            {absence::DayPlaceholder, dayText(day)},
            {absence::AmountPlaceholder, amount},
            {absence::ReasonPlaceholder, reason}};
}

PlaceholderValues letterValues(const QString &name, const QString &total)
{
    return {{absence::LetterNamePlaceholder, name}, {absence::LetterTotalPlaceholder, total}};
}

QString buildNotice(const QString &templateText, const PlaceholderValues &values, const SenderText &sender)
{
    QString text = templateText;
    text.remove(u'\r');
    text.remove(u'\n');
    // Folded only once the line breaks are gone; taken earlier, the copy would be longer and its
    // positions wrong.
    QString f = folded(text);
    for (const auto &[key, value] : values)
        replaceAll(text, f, key, value);
    if (!sender.add)
        return text;
    return sender.atEnd ? text + u' ' + sender.text : sender.text + u'\r' + text;
}

QString dayText(const QDate &day)
{
    if (!day.isValid())
        return {};
    return QString::number(day.day()) + u' ' + QString::fromUtf16(Months[day.month() - 1]) + u' ' +
        QString::fromUtf16(Weekdays[day.dayOfWeek() - 1]);
}

QString dayTextWithYear(const QDate &day)
{
    if (!day.isValid())
        return {};
    return QString::number(day.day()) + u' ' + QString::fromUtf16(Months[day.month() - 1]) + u' ' +
        QString::number(day.year()) + u' ' + QString::fromUtf16(Weekdays[day.dayOfWeek() - 1]);
}

std::optional<QDate> readDay(const QString &text)
{
    return Cell::text(text.trimmed()).toDay();
}

} // namespace lumo
