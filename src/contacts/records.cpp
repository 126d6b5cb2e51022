/*
 * Edits contact records through a TableView, and changes many at once with SQL on the database
 * behind it. A form goes through duzenlemeyeBasla, setFromText and kaydet in that order, and the
 * save settles conflicts with other PCs. The bulk changes post a pending edit first, write inside
 * one transaction and then bring the view up to date, because SQL bypasses its cached rows. The
 * repeated-number search returns row keys, which the marking step turns into marks.
 */
#include "records.h"

#include "core/database.h"
#include "core/errors.h"
#include "core/marks.h"
#include "core/seams.h"
#include "core/store.h"
#include "core/tableview.h"
#include "core/values.h"
#include "messaging/numbers.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>

namespace lumo::kayit {

namespace {

QString quoted(const TableView &view)
{
    return Database::quoteIdentifier(view.table().qname());
}

// "sec=1" and, when the view is filtered, its condition: the marked rows that the view shows.
filter::Sql markedInViewWhere(const TableView &view)
{
    filter::Sql f = view.activeFilterSql();
    filter::Sql out = Marks::markedSql(view.database(), view.table());
    if (!f.where.isEmpty()) {
        // The parentheses keep an OR inside the filter from widening the set: "sec=1 AND (a OR b)"
        // stays within the marked rows, "sec=1 AND a OR b" would not. The parameters follow in the
        // order of their placeholders.
        out.where += QStringLiteral(" AND (") + f.where + u')';
        out.params += f.params;
    }
    return out;
}

// An edit still pending is not in the table, so SQL run without this step would work on the old
// values. If the post throws, the bulk change does not start.
void postPending(TableView &view)
{
    if (view.state() != TableView::State::Browse)
        view.post();
}

// Runs `job` in one transaction; when it fails nothing of it stays and the view is read anew,
// since its cached rows may hold values that were rolled back.
template <typename Job>
void inTransaction(TableView &view, Job &&job)
{
    try {
        Database::Transaction tx(view.database());
        job();
        tx.commit();
    } catch (...) {
        // Unwinding has already destroyed `tx`, so the refresh reads outside the failed
        // transaction. A DataError from this clean-up is dropped so that the caller gets the error
        // that stopped the job.
        try {
            view.cancel();
            view.refresh();
        } catch (const DataError &) {}
        throw;
    }
}

QString withoutSpaces(QString s)
{
    s.remove(u' ');
    return s;
}

// The ten digits of a mobile number, whatever its written form ("5...", "05...", "905...",
// "+905...").
QString canonicalMobile(const QString &number)
{
    // Once noyuVer has returned it, "+905001112233" loses the "+" and then the "90", giving
    // "5001112233"; "05001112233" gives the same. The length test keeps a ten-digit number that
    // itself begins with "90" whole.
    QString n = noyuVer(number);
    if (n.startsWith(u'+'))
        n.remove(0, 1);
    if (n.startsWith(QStringLiteral("90")) && n.size() == 12)
        return n.mid(2);
    if (n.startsWith(u'0'))
        return n.mid(1);
    return n;
}

} // namespace

CleanedNumber ogrenciTelefonu(const QString &box)
{
    CleanedNumber r;
    r.text = yazimiGecerlihalegetir(withoutSpaces(box)).list;
    r.valid = gecerlimi(r.text);
    return r;
}

QString personelTelefonlari(const QString &box)
{
    return yazimiGecerlihalegetir(withoutSpaces(box)).list;
}

CleanedList telefonListesi(const QString &box, Prompter &prompter)
{
    const ValidatedList v = gecerlinolar(yazimiGecerlihalegetir(box).list, 0, prompter);
    return {v.list, v.gecersizVar};
}

void setFromText(TableView &view, const QString &column, const QString &text)
{
    if (text == view.text(column))
        return;
    // Emptying a box stores a null value, not an empty string.
    view.setValue(column, text.isEmpty() ? QVariant() : QVariant(text));
}

bool duzenlemeyeBasla(TableView &view, Prompter &prompter)
{
    // A change already pending (typed into the grid) is what the form goes on editing.
    if (view.state() != TableView::State::Browse)
        return true;
    if (!view.refreshCurrent()) {
        prompter.info(MsgDeletedElsewhere, TitleWarning);
        return false;
    }
    view.edit();
    return true;
}

SaveOutcome kaydet(TableView &view, Prompter &prompter)
{
    try {
        view.post();
        return SaveOutcome::Saved;
    } catch (const RowConflict &conflict) {
        if (conflict.kind() == RowConflict::Kind::Changed) {
            const QStringList &there = conflict.changedThere();
            // With Telefon1 and Sinifi changed there, the question carries " (orada değişen
            // alanlar: Telefon1, Sinifi)"; with no differing field the placeholder becomes empty.
            const QString fields = there.isEmpty() ? QString() : FieldsChangedThere.arg(there.join(QStringLiteral(", ")));
            if (prompter.askDefaultNo(AskChangedElsewhere.arg(fields), TitleWarning)) {
                // This runs inside the handler, so a further conflict thrown here is not caught by
                // this function and reaches the caller.
                view.postOverwriting();
                return SaveOutcome::Saved;
            }
            // The user's values are cancelled before the row is read again. The row may have been
            // deleted while the question was open; refreshCurrent then gives false and there is
            // nothing left to edit.
            view.cancel();
            if (!view.refreshCurrent())
                return SaveOutcome::Dropped;
            view.edit();
            return SaveOutcome::TheirsKept;
        }
        if (prompter.askDefaultNo(AskDeletedElsewhere, TitleWarning)) {
            view.postAsNew();
            return SaveOutcome::Saved;
        }
        view.cancel();
        // The result is not needed: the conflict has already told that the row is gone.
        view.refreshCurrent();
        return SaveOutcome::Dropped;
    }
}

int markedInView(TableView &view)
{
    // The same condition serves the delete and the class change. The count comes from the table,
    // so a mark not yet posted is not in it.
    const filter::Sql w = markedInViewWhere(view);
    return view.database()
        .scalar(QStringLiteral("SELECT count(*) FROM ") + quoted(view) + QStringLiteral(" WHERE ") + w.where, w.params)
        .toInt();
}

namespace {
// One statement, so an interrupted delete removes all of the rows or none.
int deleteMarkedInView(TableView &view)
{
    postPending(view);
    const filter::Sql w = markedInViewWhere(view);
    int n = 0;
    inTransaction(view, [&] {
        n = view.database().exec(QStringLiteral("DELETE FROM ") + quoted(view) + QStringLiteral(" WHERE ") + w.where,
                                 w.params);
        // Inside the same transaction as the delete, so a failure here brings the deleted rows
        // back.
        Marks(view.database()).forgetRemoved(view.table());
    });
    view.refresh();
    return n;
}
} // namespace

int seciliOgrencileriSil(TableView &teldefteri, Prompter &prompter)
{
    // The question counts what will go: the marked rows that the view shows.
    const int marked = markedInView(teldefteri);
    if (marked == 0) {
        prompter.info(MsgSelectFirst);
        return 0;
    }
    if (!prompter.ask(AskDeleteStudents.arg(marked), TitleWarning))
        return 0;
    // Called after the user has agreed and before the first write, with a text that names the
    // change.
    teldefteri.database().beforeBulkChange(QStringLiteral("Seçilen %1 öğrenciyi silme").arg(marked));
    return deleteMarkedInView(teldefteri);
}

int seciliPersoneliSil(TableView &personel, Prompter &prompter)
{
    if (!personel.isOpen())
        personel.open();
    personel.first();
    // Asked even when nothing is marked, so a result of 0 means either a refusal or no marked row.
    if (!prompter.ask(AskDeleteStaff, TitleWarning))
        return 0;
    personel.database().beforeBulkChange(QStringLiteral("Seçilen personeli silme"));
    return deleteMarkedInView(personel);
}

bool aktifKaydiSil(TableView &view, const QString &nameColumn, Prompter &prompter)
{
    if (!view.isOpen() || view.isEmpty() || view.currentIndex() < 0)
        return false;
    // A row being inserted is not in the table yet; dropping it needs no question, and false tells
    // that no stored row was deleted.
    if (view.state() == TableView::State::Insert) {
        view.cancel();
        return false;
    }
    if (!prompter.ask(AskDeleteCurrent.arg(view.text(nameColumn)), TitleWarning))
        return false;
    view.remove();
    return true;
}

int sinifDegistir(TableView &teldefteri, Prompter &prompter)
{
    const auto typed = prompter.input(ClassChangeTitle, ClassChangePrompt.arg(markedInView(teldefteri)));
    // An empty answer is not a cancel: it goes on and is written as the new class.
    if (!typed)
        return -1;
    postPending(teldefteri);
    teldefteri.database().beforeBulkChange(QStringLiteral("Seçilen öğrencilerin sınıfını %1 yapma").arg(*typed));
    const ColumnDef *sinifi = teldefteri.table().column(u"Sinifi");
    const filter::Sql w = markedInViewWhere(teldefteri);
    // The new class comes first because the "?" of SET stands before those of WHERE. With a filter
    // that has one parameter x, the list is {class, x}.
    QVariantList params{teldefteri.database().toWritten(*sinifi, *typed)};
    params += w.params;
    int n = 0;
    // One statement: a row another PC saves meanwhile is changed after that save (or before
    // it, which then asks), never half.
    inTransaction(teldefteri, [&] {
        n = teldefteri.database().exec(QStringLiteral("UPDATE ") + quoted(teldefteri) + QStringLiteral(" SET ") +
                                           Database::quoteIdentifier(sinifi->qname()) + QStringLiteral("=?") +
                                           teldefteri.database().rowVersionBump(teldefteri.table()) +
                                           QStringLiteral(" WHERE ") + w.where,
                                       params);
    });
    // The filter goes off only after the condition was built from it; any earlier, the update
    // would also reach marked rows that the user did not see.
    if (teldefteri.isFiltered())
        teldefteri.setFiltered(false);
    else
        teldefteri.refresh();
    return n;
}

int ogrenciNumaralariniDuzenle(TableView &teldefteri)
{
    postPending(teldefteri);
    Database &db = teldefteri.database();
    const QString key = db.rowKey(teldefteri.table());
    struct Swap {
        qint64 key;
        QVariant t1, t2, t3;
    };
    // The swaps are gathered first and written after the query has ended, so the table is not
    // updated while it is being read.
    std::vector<Swap> swaps;
    // The numbers are read and swapped under the table's write lock: no other PC changes a
    // phone between the reading and the writing back.
    inTransaction(teldefteri, [&] {
        db.lockForWriting(teldefteri.table());
        db.query(QStringLiteral("SELECT ") + key + QStringLiteral(",\"Telefon1\",\"Telefon2\",\"Telefon3\" FROM ") +
                     quoted(teldefteri),
                 {}, [&](const SqlRow &r) {
                     // The values only change places, so none is lost. Telefon2 wins when both
                     // others are valid: (bad, A, B) becomes (A, bad, B), and (bad, none, B)
                     // becomes (B, none, bad). A row without a valid number stays as it is.
                     const QVariant t1 = r.value(1), t2 = r.value(2), t3 = r.value(3);
                     if (gecerlimi(t1.toString()))
                         return true;
                     if (gecerlimi(t2.toString()))
                         swaps.push_back({r.int64(0), t2, t1, t3});
                     else if (gecerlimi(t3.toString()))
                         swaps.push_back({r.int64(0), t3, t2, t1});
                     return true;
                 });
        const QString sql = QStringLiteral("UPDATE ") + quoted(teldefteri) +
            QStringLiteral(" SET \"Telefon1\"=?,\"Telefon2\"=?,\"Telefon3\"=?") + db.rowVersionBump(teldefteri.table()) +
            QStringLiteral(" WHERE ") + key + QStringLiteral("=?");
        for (const Swap &s : swaps)
            db.exec(sql, {s.t1, s.t2, s.t3, QVariant(qlonglong(s.key))});
    });
    if (swaps.empty())
        return 0;
    teldefteri.refresh();
    return int(swaps.size());
}

int personelNumaralariniDuzenle(TableView &personel, Prompter &prompter)
{
    if (!personel.isOpen())
        personel.open();
    postPending(personel);
    inTransaction(personel, [&] {
        // Read anew under the write lock, so no row is posted against an older version.
        personel.database().lockForWriting(personel.table());
        personel.refresh();
        personel.first();
        while (!personel.eof()) {
            const QString before = personel.text(u"Telefonlar");
            // Taken before the post to notice a row leaving the view: with 5 rows before and 4
            // after, the cursor already stands on a row not yet looked at, and next() would skip
            // it.
            const int rows = personel.rowCount();
            if (before.contains(u' ')) {
                personel.edit();
                personel.setValue(u"Telefonlar", withoutSpaces(before));
                personel.post();
            }
            // A row that left a filtered view made the next one current already.
            if (personel.rowCount() == rows)
                personel.next();
        }
    });
    // The messages wait until the transaction has ended, so no write lock is held while the user
    // reads them. This pass moves the current row and leaves the last one current.
    int told = 0;
    for (int row = 0; row < personel.rowCount(); ++row) {
        personel.setCurrentIndex(row);
        const QString numbers = personel.text(u"Telefonlar");
        if (!gecerlimi(numbers)) {
            prompter.info(MsgStaffBadNumber.arg(personel.text(u"AdiSoyadi"), numbers));
            ++told;
        }
    }
    return told;
}

QString seciliOgrencilerinTelefonlari(TableView &teldefteri)
{
    postPending(teldefteri);
    const int sec = teldefteri.requireColumn(u"sec");
    const int t1 = teldefteri.requireColumn(u"Telefon1");
    QString list;
    for (int row = 0; row < teldefteri.rowCount(); ++row) {
        if (!teldefteri.valueAt(row, sec).toBool())
            continue;
        // The number is taken without a check, so the separators match the marked rows: A, an
        // empty one and B give "A;;B;".
        list += displayText(teldefteri.valueAt(row, t1));
        list += u';';
    }
    return list;
}

void yeniGrupBaslat(Store &store)
{
    const QString numbers = seciliOgrencilerinTelefonlari(store.teldefteri());
    TableView &gruplar = store.gruplar();
    if (!gruplar.isOpen())
        gruplar.open();
    // The new group is left in insert state with its numbers filled in; nothing is stored until it
    // is posted.
    gruplar.insert();
    gruplar.setValue(u"Telefonlar", numbers);
}

// kaydet runs only when the user agrees. TheirsKept leaves the view editing the reread row, hence
// the cancel; after Saved or Dropped there is nothing to cancel. A DataError from the save passes
// through to the caller.
void bekleyenDegisiklik(TableView &view, Prompter &prompter)
{
    if (view.state() == TableView::State::Browse)
        return;
    // Not saved, or the other PC's version kept: the grid shows the row as it is stored.
    if (!prompter.ask(AskPending, TitleWarning) || kaydet(view, prompter) == SaveOutcome::TheirsKept)
        view.cancel();
}

QList<RepeatedNumber> telefonTekrarlari(Database &contacts)
{
    // `keys` holds the rows already listed for a number, so a student who has it in both Telefon1
    // and Telefon2 is one holder, listed under Telefon1, and does not count as a repeat.
    struct Seen {
        QList<NumberHolder> holders;
        QSet<qint64> keys;
    };
    // An ordered map, so walking it at the end gives the result in number order.
    std::map<QString, Seen> byNumber;
    QHash<qint64, qint64> ogrencinoOfKey;
    const TableDef &t = schema::teldefteri;
    const QString key = contacts.rowKey(t);
    static const QString columns[] = {QStringLiteral("Telefon1"), QStringLiteral("Telefon2"), QStringLiteral("Telefon3")};
    contacts.query(
        QStringLiteral("SELECT ") + key +
            QStringLiteral(",\"ogrencino\",\"AdiSoyadi\",\"Sinifi\",\"Telefon1\",\"Telefon2\",\"Telefon3\" "
                           "FROM \"teldefteri\""),
        {}, [&](const SqlRow &r) {
            const qint64 k = r.int64(0);
            for (int c = 0; c < 3; ++c) {
                // The three phones are columns 4 to 6 of the SELECT, after key, ogrencino,
                // AdiSoyadi and Sinifi; changing that list means changing this offset.
                const QString written = r.value(4 + c).toString();
                if (written.isEmpty())
                    continue;
                const QStringList entries =
                    yazimiGecerlihalegetir(withoutSpaces(written)).list.split(u';', Qt::SkipEmptyParts);
                for (const QString &e : entries) {
                    if (!gecerlimi(e))
                        continue;
                    // Grouping by the canonical form lets "05001112233" on one record meet
                    // "+905001112233" on another.
                    Seen &s = byNumber[canonicalMobile(e)];
                    if (s.keys.contains(k))
                        continue;
                    s.keys.insert(k);
                    s.holders.append({k, r.int64(1), r.value(2).toString(), r.value(3).toString(), columns[c], written});
                }
            }
            return true;
        });
    QList<RepeatedNumber> out;
    for (auto &[number, seen] : byNumber) {
        if (seen.holders.size() < 2)
            continue;
        // Holders with equal school numbers keep the order in which the query gave them.
        std::stable_sort(seen.holders.begin(), seen.holders.end(),
                         [](const NumberHolder &a, const NumberHolder &b) { return a.ogrencino < b.ogrencino; });
        out.append({number, seen.holders});
    }
    return out;
}

int tekrarlananlariIsaretle(TableView &teldefteri, const QList<RepeatedNumber> &repeats)
{
    postPending(teldefteri);
    Database &db = teldefteri.database();
    // A set, because one student can hold several repeated numbers: if A shares one number with B
    // and another with C, there are four holders but three keys, and 3 is returned.
    QSet<qint64> keys;
    for (const RepeatedNumber &r : repeats)
        for (const NumberHolder &h : r.holders)
            keys.insert(h.key);
    inTransaction(teldefteri, [&] {
        // Clearing and marking share the transaction, so a failure leaves the earlier marks
        // standing. An empty `repeats` simply clears the marks and returns 0.
        statements::clearMarks(db, teldefteri.table());
        std::vector<qint64> sorted(keys.begin(), keys.end());
        std::sort(sorted.begin(), sorted.end());
        Marks(db).markKeys(teldefteri.table(), sorted);
    });
    teldefteri.refresh();
    return int(keys.size());
}

} // namespace lumo::kayit
