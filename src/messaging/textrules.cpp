/*
 * Holds the rules for a message's text: its length and price, the opt-out marker, plain letters
 * and placeholders. Placeholders are filled in one of two ways: hitapDoldur puts one row's values
 * straight into the text, while hitapKodla leaves numbered tokens and AlanDegerleri collects the
 * values for them, slot by slot. In the second way, slot N-1 of the names, slot N-1 of the values
 * and the token "#aN#" must mean the same field.
 */
#include "textrules.h"

#include "core/seams.h"
#include "core/tableview.h"
#include "core/values.h"

namespace lumo {

using namespace textrules;

int smsUnits(int length)
{
    // Integer division, so an empty text already counts as one unit and 160 characters as two.
    return length / UnitLength + 1;
}

QString withSenderDefinition(const QString &message, const QString &senderDefinition, bool add, bool before)
{
    if (!add || senderDefinition.isEmpty())
        return message;
    return before ? senderDefinition + u'\r' + message : message + u' ' + senderDefinition;
}

CountDisplay countDisplay(const QString &message, const QString &senderDefinition, bool addSender, bool longSms)
{
    CountDisplay d;
    // Before or after, the separator is one character: the length is that of the text sent.
    d.length = int(withSenderDefinition(message, senderDefinition, addSender, false).size());
    d.units = smsUnits(d.length);
    d.highlight = d.units >= 2;
    // A 150-character message with a 10-character definition measures 161 with the separator: 2
    // units, highlighted, 6 over the short limit and so warned about, but 451 left under the long
    // one.
    d.remaining = (longSms ? LongLimit : ShortLimit) - d.length;
    if (d.remaining < 0)
        d.warning = MsgOverLength;
    d.label = QString::number(d.remaining) + QStringLiteral(" karakter kaldı, ücret: ") + QString::number(d.units) +
        QStringLiteral(" SMS");
    d.optOut = hasOptOut(message);
    return d;
}

bool hasOptOut(const QString &message)
{
    return message.contains(OptOutMarker);
}

QString setOptOut(const QString &message, bool on)
{
    if (on)
        return hasOptOut(message) ? message : message + OptOutMarker;
    QString s = message;
    s.remove(OptOutMarker);
    return s;
}

QString degis(const QString &k)
{
    static constexpr char16_t from[] = u"ıİüÜşŞöÖçÇğĞ";
    static constexpr char16_t to[] = u"iIuUsSoOcCgG";
    QString s = k;
    for (qsizetype p = 0; p < s.size(); ++p) {
        // A placeholder's name names a field or a date word: it keeps its letters.
        if (s.at(p) == u'<' && QStringView(s).mid(p).startsWith(PlaceholderOpen)) {
            // Without this skip "<# DÜN #>" would turn into "<# DUN #>" and fillDateWords would no
            // longer find it. An opener with no closer after it is treated as ordinary text.
            const qsizetype close = s.indexOf(PlaceholderClose, p + PlaceholderOpen.size());
            if (close >= 0) {
                p = close + PlaceholderClose.size() - 1;
                continue;
            }
        }
        QChar &c = s[p];
        for (size_t i = 0; i < 12; ++i) {
            if (c.unicode() == from[i]) {
                c = QChar(to[i]);
                break;
            }
        }
    }
    return s;
}

QString fillDateWords(const QString &message, const Clock &clock)
{
    if (!message.contains(PlaceholderOpen))
        return message;
    // Read once, so both dates come from the same day even if midnight passes in between.
    const QDate today = clock.today();
    QString s = message;
    s.replace(Today, shortDate(today), Qt::CaseInsensitive);
    s.replace(Yesterday, shortDate(today.addDays(-1)), Qt::CaseInsensitive);
    return s;
}

QString hitapDoldur(const QString &message, const TableView &row, const Clock &clock)
{
    QString s = message;
    if (s.contains(PlaceholderOpen)) {
        // Columns go before the date words, so a column that bears a date word's name wins over
        // the date.
        for (const QString &field : row.columnNames())
            s.replace(PlaceholderOpen + field + PlaceholderClose, row.text(field), Qt::CaseInsensitive);
    }
    return fillDateWords(s, clock);
}

QString CodedMessage::nameList() const
{
    QStringList l;
    // Empty slots are joined too, which keeps each name at its slot's position: two names give
    // "ad#no" and 14 more "#".
    for (const QString &n : alanAdlari)
        l << n;
    return l.join(u'#');
}

int CodedMessage::slotsUsed() const
{
    int n = 0;
    for (const QString &name : alanAdlari)
        if (!name.isEmpty())
            ++n;
    return n;
}

CodedMessage hitapKodla(const QString &message, const Clock &clock)
{
    CodedMessage r;
    QString s = fillDateWords(message, clock);
    // Each round removes at least the first opener, and a token never forms a new one.
    for (int n = 1;; ++n) {
        const qsizetype open = s.indexOf(PlaceholderOpen);
        if (open < 0)
            break;
        // Tested only after another opener is found, so exactly 16 distinct fields pass and the
        // 17th is refused.
        if (n > SlotCount) {
            r.error = MsgTooManyPlaceholders;
            return r;
        }
        const qsizetype close = s.indexOf(PlaceholderClose);
        const qsizetype nameStart = open + PlaceholderOpen.size();
        // In "<# #>" the opener and closer share the one space, so the closer lies before the
        // name's start; with two spaces the name is empty. Both are refused.
        if (close < nameStart || close == nameStart) {
            r.error = MsgBadPlaceholder;
            return r;
        }
        const QString name = s.mid(nameStart, close - nameStart);
        r.alanAdlari[size_t(n - 1)] = name;
        // Replaces every occurrence of this name at once, so a repeated field uses one slot: "<#
        // ad #> <# no #> <# ad #>" becomes "#a1# #a2# #a1#".
        s.replace(PlaceholderOpen + name + PlaceholderClose, u'#' + QStringLiteral("a") + QString::number(n) + u'#');
    }
    r.ok = true;
    r.text = s;
    return r;
}

std::optional<QString> AlanDegerleri::append(int slot, const QString &value, const QString &name)
{
    QString &list = m_values[size_t(slot)];
    // An empty value still adds its "#", which keeps later recipients in place: Ali, nothing, Can
    // give "#Ali##Can". The value goes in before the check because the refusal quotes the list
    // with it.
    list += u'#';
    list += value;
    if (value.contains(u'#'))
        return list + MsgHashValue + name + u')';
    return std::nullopt;
}

void AlanDegerleri::clear()
{
    for (QString &v : m_values)
        v.clear();
}

Pieces AlanDegerleri::pieces() const
{
    Pieces out;
    for (int i = 0; i < SlotCount; ++i) {
        const QString &v = m_values[size_t(i)];
        // A slot given only one empty value holds "#", not nothing, and is therefore still sent.
        if (v.isEmpty())
            continue;
        out.append({QStringLiteral("a") + QString::number(i + 1), v.mid(1)});
    }
    return out;
}

} // namespace lumo
