/*
 * Turns the records that the pasted-text readers find into stored rows and accounts for each run
 * in a PasteOutcome. An import splits the box text into lines, gets records from a reader or a
 * walk, and stores them one by one; a record that is refused joins the problems with its message.
 * Absences go through a batch of the AbsenceList, phone-book changes through a PhoneBookWriter,
 * which holds one transaction open until finish(). In every import beforeBulkChange() must come
 * ahead of the first change, the deletion of old students included.
 */
#include "pasteimport.h"

#include "absencelist.h"

#include "core/errors.h"
#include "core/marks.h"
#include "core/seams.h"
#include "core/store.h"
#include "core/tableview.h"
#include "core/textfile.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace lumo {

using namespace pasted;

namespace pasted {
QString deleteQuestion(int count, bool manual)
{
    return QStringLiteral("Sayın kullanıcımız kayıtları aktarmadan önce mevcut ") + QString::number(count) +
        QStringLiteral(" öğrenci kaydınızı silmenizi öneririz.") + u'\r' +
        (manual ? QStringLiteral("Bu kayıtları şimdi silmek için EVETe basınız(MEvcut ÖĞRENCİ kayıtlarınızı KALICI "
                                 "OLARAK kaybedeceksiniz.)")
                : QStringLiteral("Bu kayıtları şimdi silmek için EVETe basınız(MEvcut kayıtlarınızı KALICI OLARAK "
                                 "kaybedeceksiniz.)")) +
        u'\r' +
        QStringLiteral("Silmeden devam etmek için HAYIRa basınız(Bu durumda mevcut kayıtların yeni "
                       "ekleneceklerle(ogrenci nosu aynıysa) çakışma ihtimali vardır.");
}

QString notAddedText(const QString &ogrencino, const QString &name)
{
    return ogrencino + QStringLiteral(" nolu ") + name +
        QStringLiteral(" isimli öğrenci eklemedi, lütfen daha sonra el ile(manuel) eklemeyi deneyiniz...");
}

QString parentsDoneText(int processed)
{
    const QString n = QString::number(processed);
    if (processed == 0)
        return n + QStringLiteral(" adet kayıt işlendi, Diğer düğmelerden birini deneyiniz.");
    return n + QStringLiteral(" adet kayıt işlendi, Kayıtlar AKTARILDI.") + u'\r' +
        QStringLiteral("Liste açılacak, liste açıldıktan sonra, ") + u'\r' +
        QStringLiteral("cep telefonu numaralarını birinci sıraya almak için ÖZEL SERVİSLER menüsünden, NUMARA "
                       "DÜZENLE diyebilirsiniz");
}

QString manualDoneText(int counted)
{
    return QString::number(counted) + QStringLiteral(" adet kayıt işlendi");
}

// `kind` picks the heading alone; the values after it are the same for both. The totals are
// written with the separator of the line itself, so the user can find them again in the pasted
// text.
QString totalsNotFoundText(const TotalsLine &t, TotalsKind kind)
{
    const QString values = t.ogrencino + QStringLiteral(" =>") + t.name + u' ' + totalText(t.excused, t.separator) + u' ' +
        totalText(t.unexcused, t.separator) + u' ' + totalText(t.overall, t.separator);
    return kind == TotalsKind::Full
        ? QStringLiteral("KAYIT EDİLEMEDİ ! ! ! ") + values
        : QStringLiteral("Öğrenci Bulunamadı, kayıtlı olduğundan emin olunuz ! ! ! >> >\r") + values;
}

QString studentText(const StudentLine &s)
{
    // A number that is not whole is shown empty, because add() without `needNumber` stores it
    // empty. value() gives an empty text for a missing phone, so the line keeps its eight fields:
    // a student with the single phone "5" ends in "|5||".
    const QString no = wholeNumber(s.ogrencino) ? s.ogrencino : QString();
    return QStringList{no,         s.adiSoyadi,       s.sinifi,          s.cinsiyeti,
                       s.aciklama, s.phones.value(0), s.phones.value(1), s.phones.value(2)}
        .join(u'|');
}

QString readPastedFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Dosya okunamadı: ") + path);
    // Far beyond any report; keeps a wrong file from filling the memory.
    constexpr qint64 limit = 64 * 1024 * 1024;
    // The size is checked before reading, so a file that is too large costs no memory. A file of
    // exactly the limit, 67,108,864 bytes, is still taken.
    if (f.size() > limit)
        throw FileError(QStringLiteral("Dosya yapıştırılmış bir rapor olamayacak kadar büyük: ") + path);
    // The cap is given to read() as well, since size() can be 0 for a special file that still
    // yields data.
    const QByteArray bytes = f.read(limit);
    // A failed read can return few or no bytes, just as an empty file does; only error() tells the
    // two apart.
    if (f.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Dosya okunamadı: ") + path);
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return textfile::decode(bytes);
    // Stateless makes a character cut off at the end of the bytes an error, where a decoder with
    // state would wait for the rest. A lone byte 0xFE, "ş" in the Turkish code page, is never
    // valid UTF-8 and so leads to textfile::decode().
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // hasError() is meaningful only after the conversion, which runs when the result is put into
    // the QString above. Keep that type: with `auto` the decoding would not have happened yet.
    return utf8.hasError() ? textfile::decode(bytes) : text;
}

QString totalsUnreadableText(const TotalsLine &t)
{
    return t.ogrencino + QStringLiteral(" numaralı ") + t.name +
        QStringLiteral(" isimli öğrencide aktarım hatası, güncellenemedi");
}
} // namespace pasted

// ---------------------------------------------------------------------------------------------
// One day's absences

PasteOutcome importPastedAbsences(const QString &boxText, Layout layout, const QDate &day, const Markers &markers,
                                  AbsenceList &list, Prompter &prompter)
{
    PasteOutcome out;
    // Both early exits, this one and the failed connect() below, leave the list as it was.
    if (boxText.isEmpty()) {
        prompter.info(MsgPasteFirst);
        out.stopped = true;
        return out;
    }
    const QStringList lines = splitLines(normaliseSpaces(boxText));
    if (!list.connect(prompter)) {
        out.stopped = true;
        return out;
    }
    list.view().database().beforeBulkChange(QStringLiteral("Yapıştırılan devamsızlıkları aktarma"));
    // Emptied before the text is read, so the entries of an earlier paste go even when this text
    // yields no row.
    list.clear();
    const AbsenceRead read = readAbsences(lines, layout, day, markers);
    // Rows refused later are counted too: 3 rows read and 2 unreadable lines give 5, however many
    // of the 3 are stored.
    out.counted = int(read.rows.size() + read.unread.size());
    // One page of the wrong text is hundreds of unreadable lines: many are told as one list.
    RunMessages told(prompter);
    // Each failure goes both to the user's messages and to the outcome, so the two keep the same
    // order.
    auto tell = [&](const LineProblem &p, const QString &kind) {
        told.add(kind, p.message);
        out.problems << p;
    };
    {
        AbsenceList::Batch batch(list);
        qsizetype unread = 0;
        for (const AbsenceLine &r : read.rows) {
            // Messages come in the order of the lines, as the walk meets them.
            while (unread < read.unread.size() && read.unread[unread].line < r.line)
                tell(read.unread[unread++], MsgUnreadList);
            bool stored = false;
            // Layout C alone takes a DataError as a refusal of that one row, unless the error says
            // that it stops the run. In the other layouts any error leaves the import at once.
            if (layout == Layout::C) {
                try {
                    stored = batch.add(r.row);
                } catch (const DataError &e) {
                    if (e.stopsRun())
                        throw;
                    stored = false;
                }
            } else {
                stored = batch.add(r.row);
            }
            if (stored) {
                ++out.stored;
                out.storedLines << absenceRowLine(r.row);
            } else
                tell({r.line, lines.value(r.line),
                      layout == Layout::C ? r.failMessage : absence::refusedRowMessage(r.row.ogrencino)},
                     MsgRefusedList);
        }
        // Unreadable lines after the last row, or all of them when no row was read.
        while (unread < read.unread.size())
            tell(read.unread[unread++], MsgUnreadList);
        batch.finish();
    }
    told.show();
    // The rows that were read in spite of the stop have been through the batch by now. The stop's
    // message takes the place of the no-entries one, even when nothing was stored.
    if (read.stop) {
        prompter.info(read.stop->message);
        out.problems << *read.stop;
        out.stopped = true;
    } else if (out.stored == 0) {
        prompter.info(MsgNoEntries);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The phone book

PhoneBookWriter::PhoneBookWriter(Store &store)
    : m_store(store), m_tx(std::make_unique<Database::Transaction>(store.contacts()))
{
    // A report's students go in as one piece, between other PCs' changes, never among them.
    store.contacts().lockForWriting(schema::teldefteri);
}

// Commits rather than rolls back, also on an early return: importTotals() relies on this to keep
// the totals set before a bad school number. Nothing derived from std::exception may get out, as
// an exception leaving a destructor ends the program.
PhoneBookWriter::~PhoneBookWriter()
{
    try {
        finish();
    } catch (const std::exception &) {
        // Unwound by an error: what was stored stays; the error is the caller's to show.
    }
}

// Stores one student with an insert that skips a conflicting row, and reads the refusal from the
// number of rows changed. Call it before finish(): a later insert would run outside the writer's
// transaction.
bool PhoneBookWriter::add(const StudentLine &s, bool needNumber)
{
    const auto no = wholeNumber(s.ogrencino);
    if (!no && needNumber)
        return false;
    // Prepared at the first record and used again for the rest; a writer that only sets totals
    // never prepares it.
    if (!m_insert) {
        Database &db = m_store.contacts();
        // A taken school number is refused by the table's key; the insert then changes nothing.
        const QString columns = QStringLiteral(
            " teldefteri (\"ogrencino\",\"AdiSoyadi\",\"Sinifi\",\"Cinsiyeti\",\"Aciklama\",\"Telefon1\","
            "\"Telefon2\",\"Telefon3\") VALUES (?,?,?,?,?,?,?,?)");
        m_insert = std::make_unique<Database::Repeated>(db,
                                                        db.dialect() == Dialect::Sqlite
                                                            ? QStringLiteral("INSERT OR IGNORE INTO") + columns
                                                            : QStringLiteral("INSERT INTO") + columns +
                                                                QStringLiteral(" ON CONFLICT DO NOTHING"));
    }
    // Null and empty texts are all handed over as a null QString, so that bind() meets one form of
    // "nothing".
    auto text = [](const QString &t) { return t.isEmpty() ? QString() : t; };
    Database::Repeated &q = *m_insert;
    if (no)
        q.bind(1, *no);
    else
        q.bind(1, QString());
    q.bind(2, text(s.adiSoyadi));
    q.bind(3, text(s.sinifi));
    q.bind(4, text(s.cinsiyeti));
    q.bind(5, text(s.aciklama));
    // Phones 0, 1 and 2 go to parameters 6, 7 and 8. Missing ones are bound as empty, which also
    // clears what the previous record left there; a fourth phone is not stored.
    for (int k = 0; k < 3; ++k)
        q.bind(6 + k, text(s.phones.value(k)));
    return q.run() > 0;
}

// The text from rowVersionBump() extends the SET list and stands before the WHERE, so it must
// bring no placeholder of its own: the four values are bound by position, the school number last.
bool PhoneBookWriter::setTotals(qint64 ogrencino, double excused, double unexcused, double overall)
{
    return m_store.contacts().exec(QStringLiteral("UPDATE teldefteri SET \"ozurluDevamsizlik\"=?,\"ozursuzDevamsizlik\"=?,"
                                                  "\"toplamDevamsizlik\"=?") +
                                       m_store.contacts().rowVersionBump(schema::teldefteri) +
                                       QStringLiteral(" WHERE \"ogrencino\"=?"),
                                   {excused, unexcused, overall, QVariant(qlonglong(ogrencino))}) > 0;
}

// Ends the transaction once; a second call, such as the destructor's, finds m_tx empty and does
// nothing.
void PhoneBookWriter::finish()
{
    if (!m_tx)
        return;
    // The prepared insert is released while the transaction is still open. m_tx is emptied before
    // the commit, so that if commit() throws, the destructor does not try it a second time.
    m_insert.reset();
    auto tx = std::move(m_tx);
    tx->commit();
    // Read anew only after the commit, so the view shows what is really stored.
    TableView &v = m_store.teldefteri();
    if (v.isOpen())
        v.refresh();
}

// The delete question shows this count, so it must cover the same students as
// deleteShownStudents(): the open view's filtered rows, or the whole table when the view is
// closed. Change the two together.
int shownStudents(Store &store)
{
    TableView &v = store.teldefteri();
    if (v.isOpen())
        return v.rowCount();
    return store.contacts().scalar(QStringLiteral("SELECT count(*) FROM teldefteri")).toInt();
}

void deleteShownStudents(Store &store)
{
    TableView &v = store.teldefteri();
    // A closed view or one without a filter gives an empty condition, and then the whole table is
    // deleted.
    const filter::Sql where = v.isOpen() ? v.activeFilterSql() : filter::Sql{};
    Database::Transaction tx(store.contacts());
    store.contacts().exec(QStringLiteral("DELETE FROM teldefteri") +
                              (where.where.isEmpty() ? QString() : QStringLiteral(" WHERE (") + where.where + u')'),
                          where.params);
    // Runs after the DELETE and before the commit, so the students and their marks go in one step.
    Marks(store.contacts()).forgetRemoved(schema::teldefteri);
    tx.commit();
    if (v.isOpen())
        v.refresh();
}

// ---------------------------------------------------------------------------------------------
// Class lists and the parents report

PasteOutcome importClassLists(const QString &boxText, Store &store, Prompter &prompter)
{
    PasteOutcome out;
    const QStringList lines = splitLines(normaliseSpaces(boxText));
    const ClassListRead read = readClassLists(lines);
    out.counted = read.counted;
    out.problems = read.unread;
    store.contacts().beforeBulkChange(QStringLiteral("Yapıştırılan sınıf listelerini aktarma"));
    {
        PhoneBookWriter writer(store);
        for (const StudentLine &s : read.students) {
            // A record the phone book refuses is dropped without a word, as the list goes on.
            if (writer.add(s, false)) {
                ++out.stored;
                out.storedLines << studentText(s);
            } else
                out.problems << LineProblem{s.line, lines.value(s.line),
                                            s.ogrencino + QStringLiteral(" numaralı öğrenci zaten kayıtlı.")};
        }
        writer.finish();
    }
    std::sort(out.problems.begin(), out.problems.end(),
              [](const LineProblem &a, const LineProblem &b) { return a.line < b.line; });
    // Depends on the lines counted, not on the records stored: 20 give no message, 21 do.
    if (read.counted > 20)
        prompter.info(MsgClassListsSaved);
    return out;
}

namespace {
// Stores one reader's record, telling the user when the phone book refuses it.
bool storeStudent(PhoneBookWriter &writer, const StudentLine &s, const QStringList &lines, PasteOutcome &out,
                  RunMessages &told)
{
    // A number is required here, so a record is refused when it is missing or not whole as well as
    // when it is taken. The result lets the parents walk know how each record fared.
    if (writer.add(s, true)) {
        ++out.stored;
        out.storedLines << studentText(s);
        return true;
    }
    const QString message = notAddedText(s.ogrencino, s.adiSoyadi);
    told.add(MsgNotAddedList, message);
    out.problems << LineProblem{s.line, lines.value(s.line), message};
    return false;
}

// Asks only when there is somebody to delete. The deletion commits by itself before the caller
// opens its writer, so it stands whatever the import stores afterwards.
void askToDelete(Store &store, Prompter &prompter, bool manual)
{
    const int shown = shownStudents(store);
    if (shown > 0 && prompter.ask(deleteQuestion(shown, manual), DeleteTitle))
        deleteShownStudents(store);
}
} // namespace

PasteOutcome importParents(const QString &boxText, ParentMethod method, const ParentMarks &marks, Store &store,
                           Prompter &prompter)
{
    PasteOutcome out;
    store.contacts().beforeBulkChange(QStringLiteral("Yapıştırılan veli listesini aktarma"));
    askToDelete(store, prompter, false);
    // M2004 walks the text just as it was pasted; the other methods get it after
    // normaliseSpaces(). The problems quote these same lines, so they show what the walk saw.
    const QStringList lines = splitLines(method == ParentMethod::M2004 ? boxText : normaliseSpaces(boxText));
    ParentWalk walk;
    RunMessages told(prompter);
    {
        PhoneBookWriter writer(store);
        // The walk finds the records and calls back for the rest: the first function stores one
        // and says whether it went in, the second passes on the user's answer to whether to
        // cancel. Records stored before a cancel are kept, as finish() follows either way.
        walk = walkParents(
            lines, method, marks, [&](const StudentLine &s) { return storeStudent(writer, s, lines, out, told); },
            [&] {
                told.show(); // the failures come before the question about them
                return prompter.ask(MsgTooManyFailures, TooManyFailuresTitle);
            });
        writer.finish();
    }
    told.show();
    out.counted = walk.processed;
    out.stopped = walk.stopped;
    prompter.info(parentsDoneText(walk.processed));
    return out;
}

PasteOutcome importManualList(const QString &boxText, Store &store, Prompter &prompter)
{
    PasteOutcome out;
    store.contacts().beforeBulkChange(QStringLiteral("Yapıştırılan sınıf listesini aktarma"));
    askToDelete(store, prompter, true);
    const auto cls = prompter.input(ManualTitle, ManualPrompt, ManualPreset);
    // Only an input without a value ends the import; an empty answer is still passed to the
    // reader.
    if (!cls) {
        out.stopped = true;
        return out;
    }
    const QStringList lines = splitLines(normaliseSpaces(boxText));
    const ManualListRead read = readManualList(lines, *cls);
    RunMessages told(prompter);
    {
        PhoneBookWriter writer(store);
        // The result is not needed: a refused student is told and the list goes on.
        for (const StudentLine &s : read.students)
            storeStudent(writer, s, lines, out, told);
        writer.finish();
    }
    told.show();
    out.counted = read.counted;
    prompter.info(manualDoneText(read.counted));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Absence totals

PasteOutcome importTotals(const QString &boxText, TotalsKind kind, int year, Store &store, Prompter &prompter)
{
    PasteOutcome out;
    const QStringList lines = splitLines(normaliseSpaces(boxText));
    const TotalsRead read = readTotals(lines, kind, year);
    store.contacts().beforeBulkChange(QStringLiteral("Yapıştırılan devamsızlık toplamlarını aktarma"));
    RunMessages told(prompter);
    auto tell = [&](int line, const QString &message, const QString &kindOf) {
        told.add(kindOf, message);
        out.problems << LineProblem{line, lines.value(line), message};
    };
    {
        PhoneBookWriter writer(store);
        for (const TotalsLine &t : read.lines) {
            ++out.counted;
            // Counted and told, but the student's stored totals stay as they are.
            if (t.unreadable) {
                tell(t.line, totalsUnreadableText(t), MsgTotalsUnreadableList);
                continue;
            }
            const auto no = wholeNumber(t.ogrencino);
            // A school number that is not whole ends the whole run. The failures so far are shown
            // first, to keep the order of the lines, and the return leaves the commit of the
            // earlier totals to the writer's destructor.
            if (!no) {
                told.show();
                const QString stop = notWholeNumberText(t.ogrencino, t.line, lines.value(t.line));
                prompter.info(stop);
                out.problems << LineProblem{t.line, lines.value(t.line), stop};
                out.stopped = true;
                return out;
            }
            if (writer.setTotals(*no, t.excused, t.unexcused, t.overall)) {
                ++out.stored;
                out.storedLines << QStringList{QString::number(*no), totalText(t.excused, t.separator),
                                               totalText(t.unexcused, t.separator), totalText(t.overall, t.separator)}
                                       .join(u'|');
            } else {
                tell(t.line, totalsNotFoundText(t, kind), MsgTotalsNotFoundList);
                // Set only for a student missing from the phone book, not for totals that could
                // not be read.
                out.notFound = true;
            }
        }
        writer.finish();
    }
    told.show();
    // The lines read before the stop have been handled and committed by now.
    if (read.stop) {
        prompter.info(read.stop->message);
        out.problems << *read.stop;
        out.stopped = true;
    }
    return out;
}

} // namespace lumo
