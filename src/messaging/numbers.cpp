/*
 * Checks Turkish mobile numbers, singly, in ";" lists and in the student table. validForm holds
 * the one rule for a number, and numberPart first cuts off a quoted tag such as a name.
 * yazimiGecerlihalegetir turns the various separators into ";", the sole separator gecerlinolar
 * splits at, so mixed input has to pass through it first. Rejected numbers are told through the
 * Prompter, one message each.
 */
#include "numbers.h"

#include "core/seams.h"
#include "core/store.h"
#include "core/tableview.h"

namespace lumo {

namespace {
// The form test alone, on a text without separators or tag: digits only (after a leading "+"),
// so a typo is dropped here instead of making the gateway refuse the whole sending.
bool validForm(QStringView s)
{
    if (s.isEmpty())
        return false;
    // A lone "+" passes this loop but matches no prefix below.
    for (qsizetype i = s.startsWith(u'+') ? 1 : 0; i < s.size(); ++i)
        if (s[i] < u'0' || s[i] > u'9')
            return false;
    // The prefix fixes the length: 5001112233 has 10 characters, and "0", "90" or "+90" in front
    // makes 11, 12 or 13.
    if (s.startsWith(u'5'))
        return s.size() == 10;
    if (s.startsWith(u"05"))
        return s.size() == 11;
    if (s.startsWith(u"905"))
        return s.size() == 12;
    if (s.startsWith(u"+905"))
        return s.size() == 13;
    return false;
}

QStringView numberPart(QStringView s)
{
    // The space before the quote is cut too, since validForm would refuse it: `5001112233 "Ali"`
    // gives 10 digits. The result is a view into the caller's text and must not outlive it.
    qsizetype p = s.indexOf(u" \"");
    if (p < 0)
        p = s.indexOf(u'"');
    return p < 0 ? s : s.left(p);
}
} // namespace

bool gecerlimi(const QString &s)
{
    if (!s.contains(u';'))
        return validForm(numberPart(s));
    // Semicolons are dropped, not split at, so "5001112233;" passes. Spaces inside the number stay
    // and make it fail here, whereas gecerlinolar removes them.
    QString t = s;
    t.remove(u';');
    return validForm(numberPart(t));
}

QString noyuVer(const QString &s)
{
    if (s.isEmpty())
        return {};
    return numberPart(s).toString();
}

NormalisedList yazimiGecerlihalegetir(const QString &s)
{
    // One pass: every separator becomes ";" and a run of them is written once, which is what
    // replacing ";;" by ";" until nothing changes gives.
    NormalisedList r;
    r.list.reserve(s.size());
    bool lastWasSeparator = false;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        // Spaces are not separators: "500, 501" becomes "500; 501", and ", ," becomes "; ;".
        if (u == u'\t' || u == u'\r' || u == u'\n' || u == u',' || u == u'-' || u == u';') {
            if (!lastWasSeparator)
                r.list += u';';
            lastWasSeparator = true;
        } else {
            r.list += c;
            lastWasSeparator = false;
        }
    }
    r.count = telAdedi(r.list);
    r.label = QString::number(r.count);
    return r;
}

ValidatedList gecerlinolar(const QString &s, int secilenAdet, Prompter &prompter)
{
    ValidatedList r;
    // Empty input returns with just leftUnchanged set, without a label or any message.
    if (s.isEmpty()) {
        r.leftUnchanged = true;
        return r;
    }
    r.list.reserve(s.size() + 1);
    const QStringView all(s);
    const qsizetype len = all.size();
    QString number;
    qsizetype pos = 0;
    // A text that does not end with ";" is walked as if it did.
    while (pos < len) {
        qsizetype end = all.indexOf(u';', pos);
        if (end < 0)
            end = len;
        const QStringView entry = all.mid(pos, end - pos);
        // Without a final ";" this moves past len and ends the loop, so "a;b" and "a;b;" both give
        // two entries.
        pos = end + 1;
        // Counts blank and invalid entries too: "5001112233;;12" counts 3 but keeps one number.
        ++r.count;

        const qsizetype quote = entry.indexOf(u'"');
        const QStringView rawNumber = quote < 0 ? entry : entry.left(quote);
        // The tag keeps its quotes and spaces; just the number part is stripped: `500 111 22 33
        // "Ali Can"` becomes `5001112233"Ali Can";`.
        const QStringView tag = quote < 0 ? QStringView() : entry.mid(quote);
        number.clear();
        for (const QChar c : rawNumber)
            if (c != u' ')
                number += c;
        if (validForm(number)) {
            r.list += number;
            r.list += tag;
            // A blank entry is dropped without a message.
            r.list += u';';
        } else if (!number.isEmpty()) {
            r.gecersizVar = true;
            prompter.info(noyuVer(number) + numbers::MsgInvalidSuffix);
        }
    }
    r.label = QString::number(r.count) + u'/' + QString::number(secilenAdet) + QStringLiteral(" numara");
    return r;
}

int checkStudentNumbers(TableView &teldefteri, Prompter &prompter)
{
    if (!teldefteri.isOpen())
        teldefteri.open();
    // The filter is cleared before counting and walking, and is still off on return, with the
    // table open and its cursor at the end.
    teldefteri.setFiltered(false);
    teldefteri.first();
    const QString total = QString::number(teldefteri.rowCount());
    int row = 0;
    int invalid = 0;
    for (; !teldefteri.eof(); teldefteri.next()) {
        // Counted before the skip below, so a message starting "3/40" points to the third row,
        // even if earlier rows have no phone.
        ++row;
        const QString phone = teldefteri.text(u"Telefon1");
        if (phone.isEmpty() || gecerlimi(phone))
            continue;
        ++invalid;
        prompter.info(QString::number(row) + u'/' + total + QStringLiteral(": lütfen not alın, ") +
                      teldefteri.text(u"ogrencino") + QStringLiteral(" numaralı ") + teldefteri.text(u"AdiSoyadi") +
                      QStringLiteral(" numarası geçersiz:") + phone);
    }
    return invalid;
}

} // namespace lumo
