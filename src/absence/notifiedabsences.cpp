/*
 * Remembers which absences were told today and recognises them when a later run would tell them
 * again. keep() runs after a sending and writes a tab-separated line for each notice that went out
 * or may have; toldToday() runs before the next one and counts a line only if the sent log still
 * backs it. The two share no state in memory, only the file and the log row id that ties a line to
 * its sending.
 */
#include "notifiedabsences.h"

#include "core/paths.h"
#include "core/schema.h"
#include "core/seams.h"
#include "core/store.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "messaging/sendrun.h"
#include "messaging/sentlog.h"

#include <QHash>
#include <QSet>

namespace lumo {

namespace {
// One kept line: the day it was sent, its sent-log row, the absence, the recipient entry.
struct Kept {
    QDate sent;
    qint64 logId = 0;
    QString absence;
    QString recipient;
};

// Takes back what line() writes, so the field order must match in both. The recipient is last and
// is joined again from the remaining fields, so a tab inside it survives, while one inside the
// absence would shift the fields. An id that is not a number reads as 0 and drops the line.
std::optional<Kept> parse(const QString &line)
{
    const QStringList f = line.split(u'\t');
    if (f.size() < 4)
        return std::nullopt;
    Kept k{QDate::fromString(f[0], Qt::ISODate), f[1].toLongLong(), f[2], f.mid(3).join(u'\t')};
    if (!k.sent.isValid() || k.logId <= 0)
        return std::nullopt;
    return k;
}

QString line(const QDate &sent, qint64 logId, const NoticeLists::Entry &e)
{
    return sent.toString(Qt::ISODate) + u'\t' + QString::number(logId) + u'\t' + e.absence + u'\t' + e.recipient;
}
} // namespace

NotifiedAbsences::NotifiedAbsences(const ProgramFolder &folder, Store &store, const Clock &clock)
    : m_folder(folder), m_store(store), m_clock(clock)
{}

QString NotifiedAbsences::path() const
{
    return m_folder.dataFile(absence::NotifiedFile);
}

QList<bool> NotifiedAbsences::toldToday(const NoticeLists &lists) const
{
    // Every early return below hands back these flags, so a missing file or one without lines of
    // today means nothing was told.
    QList<bool> told(lists.count(), false);
    if (lists.isEmpty())
        return told;
    const QDate today = m_clock.today();
    const auto text = textfile::readIfExists(path());
    if (!text)
        return told;
    QList<Kept> kept;
    for (const QString &l : textfile::splitLines(*text))
        if (const auto k = parse(l); k && k->sent == today)
            kept << *k;
    if (kept.isEmpty())
        return told;

    // Today's rows of the sent log that went out or may have, read apart from the log view the
    // windows and the timer use.
    QHash<qint64, QSet<QString>> reached;
    try {
        TableView log(m_store.databaseFor(schema::mesajlar), schema::mesajlar);
        log.setFilter(QStringLiteral("tarihsaat>=#%1.%2.%3#").arg(today.day()).arg(today.month()).arg(today.year()));
        log.setFiltered(true);
        log.open();
        for (log.first(); !log.eof(); log.next()) {
            const QString state = log.text(u"durumu");
            if (state == durum::NotSent || state == durum::Refused)
                continue;
            // Split into whole entries, so a recipient matches only a complete entry and not a
            // part of a longer one.
            const QStringList entries = log.text(u"kime").split(u'#', Qt::SkipEmptyParts);
            reached.insert(log.integer(u"id"), QSet<QString>(entries.begin(), entries.end()));
        }
    } catch (const std::runtime_error &) {
        return told; // a log that cannot be read holds no sending back
    }
    QHash<QString, int> counts;
    for (const Kept &k : kept)
        if (const auto row = reached.constFind(k.logId); row != reached.cend() && row->contains(k.recipient))
            ++counts[k.absence];
    const QList<NoticeLists::Entry> &entries = lists.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &key = entries[i].absence;
        if (key.isEmpty())
            continue;
        // Each told line is used up by one entry: with one kept line and the same absence twice in
        // the run, the first is marked told and the second counts as new.
        if (auto c = counts.find(key); c != counts.end() && *c > 0) {
            --*c;
            told[i] = true;
        }
    }
    return told;
}

void NotifiedAbsences::keep(const NoticeLists &lists, const SendResult &result)
{
    const QDate today = m_clock.today();
    QStringList out;
    if (const auto text = textfile::readIfExists(path()))
        for (const QString &l : textfile::splitLines(*text))
            if (const auto k = parse(l); k && k->sent == today)
                out << l;
    const QList<NoticeLists::Entry> &entries = lists.entries();
    qsizetype at = 0;
    bool added = false;
    // Parts cover the sent entries one after another, so `at` must move past refused parts too.
    // With parts of 100 and 50 where the first is refused, the second still covers positions 100
    // to 149.
    for (const PartResult &p : result.parts) {
        const qsizetype end = at + p.recipients;
        // A part without a log row is not kept, as parse() would reject its line.
        if ((p.state == PartState::Accepted || p.state == PartState::Unknown) && p.logId > 0) {
            for (qsizetype i = at; i < end; ++i) {
                // The checks before the sending may have left entries out.
                const int e = result.inputIndex(int(i));
                if (e < 0 || e >= entries.size() || entries[e].absence.isEmpty())
                    continue;
                out << line(today, p.logId, entries[e]);
                added = true;
            }
        }
        at = end;
    }
    // With nothing added the file stays untouched, older lines included; toldToday() skips those
    // by their date.
    if (added)
        textfile::writeLines(path(), out, textfile::Encoding::Utf8Bom);
}

} // namespace lumo
