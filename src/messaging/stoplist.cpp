/*
 * Keeps the list of numbers that must not be messaged, in the karaliste table. Text from a file or
 * a paste goes through numbersInText to addAll, and importSummary words the result. Adding,
 * removing and importing all turn their input into a key with stopKey first, so a row is stored
 * and found under one form however the number was typed. An empty key means the text is no valid
 * mobile number, and nothing is written or deleted for it.
 */
#include "stoplist.h"

#include "numbers.h"

#include "core/database.h"
#include "core/schema.h"

namespace lumo {

QString stoplist::importSummary(int added, int existing, const QStringList &invalid)
{
    QString s = QStringLiteral("%1 numara eklendi, %2 numara zaten listedeydi.").arg(added).arg(existing);
    if (!invalid.isEmpty()) {
        // Only the first few: the box must stay on the screen.
        constexpr qsizetype Shown = 10;
        // With 12 invalid texts the count says 12, the first ten are listed and " ..." follows;
        // with exactly ten there are no dots.
        s += QStringLiteral("\r%1 satır geçerli bir cep telefonu numarası değildi: ").arg(invalid.size()) +
            invalid.mid(0, Shown).join(QStringLiteral(", "));
        if (invalid.size() > Shown)
            s += QStringLiteral(" ...");
    }
    return s;
}

QString stopKey(const QString &text)
{
    // Validity is judged on the whole number, before the cut to ten digits. Cutting first would
    // let a text with stray leading digits pass as a good number.
    QString n = noyuVer(text.trimmed());
    n.remove(u' ');
    return gecerlimi(n) ? n.right(10) : QString();
}

QString cleanNumber(const QString &cell)
{
    QString n = cell;
    // The no-break space is listed apart from the plain one, as spreadsheet cells and pasted text
    // can carry it. Other characters stay, so a letter in the cell is left for stopKey to judge.
    for (const char16_t c : {u' ', u'-', u'.', u'(', u')', u'\u00a0'})
        n.remove(c);
    return n;
}

QStringList numbersInText(const QString &text)
{
    QStringList out;
    QString all = text;
    all.replace(u'\r', u'\n');
    for (const QString &line : all.split(u'\n', Qt::SkipEmptyParts)) {
        qsizetype end = line.size();
        // The earliest of the three separators ends the field, whichever it is. A line that starts
        // with one gives an empty field and is skipped.
        for (const char16_t sep : {u';', u'\t', u','})
            if (const qsizetype i = line.indexOf(sep); i >= 0 && i < end)
                end = i;
        const QString n = cleanNumber(line.left(end));
        if (!n.isEmpty())
            out << n;
    }
    return out;
}

StopList::Added StopList::add(const QString &number, const QString &note, const QDateTime &when)
{
    const QString key = stopKey(number);
    if (key.isEmpty())
        return Added::Invalid;
    // A number already listed keeps its first date and note; the new ones are not written.
    if (m_db.scalar(QStringLiteral("SELECT count(*) FROM karaliste WHERE numara=?"), {key}).toInt() > 0)
        return Added::Exists;
    m_db.insert(schema::karaliste, {QStringLiteral("numara"), QStringLiteral("tarih"), QStringLiteral("aciklama")},
                {key, m_db.toStorage(*schema::karaliste.column(u"tarih"), when), note});
    return Added::Added;
}

bool StopList::remove(const QString &number)
{
    const QString key = stopKey(number);
    return !key.isEmpty() && m_db.exec(QStringLiteral("DELETE FROM karaliste WHERE numara=?"), {key}) > 0;
}

StopList::Imported StopList::addAll(const QStringList &texts, const QString &note, const QDateTime &when)
{
    Imported r;
    // Read once and extended with each insert, which saves a query per text and catches repeats
    // inside the import. One new number given twice plus one junk text yields added 1, existing 1,
    // invalid 1.
    QSet<QString> have = numbers();
    const QVariant stamp = m_db.toStorage(*schema::karaliste.column(u"tarih"), when);
    Database::Transaction tx(m_db);
    for (const QString &t : texts) {
        const QString key = stopKey(t);
        if (key.isEmpty()) {
            r.invalid << t;
            continue;
        }
        if (have.contains(key)) {
            ++r.existing;
            continue;
        }
        m_db.insert(schema::karaliste, {QStringLiteral("numara"), QStringLiteral("tarih"), QStringLiteral("aciklama")},
                    {key, stamp, note});
        have.insert(key);
        ++r.added;
    }
    tx.commit();
    return r;
}

QList<StopEntry> StopList::entries()
{
    QList<StopEntry> out;
    const ColumnDef &tarih = *schema::karaliste.column(u"tarih");
    m_db.query(QStringLiteral("SELECT numara, tarih, aciklama FROM karaliste ORDER BY numara"), {}, [&](const SqlRow &row) {
        out << StopEntry{row.value(0).toString(), Database::fromStorage(tarih, row.value(1)).toDateTime(),
                         row.value(2).toString()};
        return true;
    });
    return out;
}

QSet<QString> StopList::numbers()
{
    QSet<QString> out;
    m_db.query(QStringLiteral("SELECT numara FROM karaliste"), {}, [&](const SqlRow &row) {
        out.insert(row.value(0).toString());
        return true;
    });
    return out;
}

QStringList StopList::exportLines()
{
    QStringList lines;
    // Line breaks in a note become spaces, since numbersInText would read the note's second line
    // as another number. A ";" in the note may stay: only the first field is read back.
    for (const StopEntry &e : entries())
        lines << e.numara + u';' + e.tarih.toString(QStringLiteral("dd.MM.yyyy HH:mm")) + u';' +
                QString(e.aciklama).replace(u'\r', u' ').replace(u'\n', u' ');
    return lines;
}

} // namespace lumo
