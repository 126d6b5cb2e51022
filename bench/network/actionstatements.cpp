/*
 * Holds, as static tables, the SQL a plain client sends to repeat each user action, with a
 * PostgreSQL text using numbered places and an SQLite text using question marks for each
 * statement. statementsOf() picks the table for an action, and the baseline client runs its
 * entries in order, binding an entry's fixed values first and its keys after them. An entry
 * flagged as a key read replaces the client's key list, and later page reads cut their keys from
 * that list, so the order within a table matters. studentKeys() gives the list to start from.
 */
#include "actionstatements.h"

namespace lumo::bench {

namespace {
using P = Statement::Params;

// The order gives a key its row number: page and toggle statements pick keys by position in this
// list, so position 3 is the fourth row.
const char *const kStudentKeysPg = "SELECT lumo_rowid FROM \"teldefteri\" ORDER BY lumo_rowid";
const char *const kStudentKeysLite = "SELECT rowid FROM \"teldefteri\" ORDER BY rowid";
// $1 and $2 are the table and workstation of the marks, $3 to $130 the 128 keys of a page, so a
// change of kPageRows needs this text changed too. A short page fills the spare places with its
// first key, and IN still gives that row once. There is no ORDER BY: the rows may come in any
// order, and the key in the first column tells them apart.
const char *const kStudentPagePg =
    "SELECT lumo_rowid,\"ogrencino\",\"AdiSoyadi\",\"Sinifi\",\"Aciklama\",\"Telefon1\",\"Telefon2\",\"Telefon3\",\"toplamDevamsizlik\","
    "\"ozurluDevamsizlik\",\"ozursuzDevamsizlik\",\"dogumgunu\",\"Cinsiyeti\",\"EkNot\",(CASE WHEN EXISTS (SELECT 1 FROM "
    "secimler WHERE \"tablo\" = $1 AND \"istasyon\" = $2 AND \"kayit\" = \"teldefteri\".lumo_rowid) THEN 1 ELSE 0 END),"
    "\"surum\" FROM \"teldefteri\" WHERE lumo_rowid IN ($3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,$15,$16,$17,$18,"
    "$19,$20,$21,$22,$23,$24,$25,$26,$27,$28,$29,$30,$31,$32,$33,$34,$35,$36,$37,$38,$39,$40,$41,$42,$43,$44,"
    "$45,$46,$47,$48,$49,$50,$51,$52,$53,$54,$55,$56,$57,$58,$59,$60,$61,$62,$63,$64,$65,$66,$67,$68,$69,$70,"
    "$71,$72,$73,$74,$75,$76,$77,$78,$79,$80,$81,$82,$83,$84,$85,$86,$87,$88,$89,$90,$91,$92,$93,$94,$95,$96,"
    "$97,$98,$99,$100,$101,$102,$103,$104,$105,$106,$107,$108,$109,$110,$111,$112,$113,$114,$115,$116,$117,$118,"
    "$119,$120,$121,$122,$123,$124,$125,$126,$127,$128,$129,$130)";
// Question marks are bound by position. The marks' two values come before the keys because the
// EXISTS in the column list stands before the IN list in the text.
const char *const kStudentPageLite =
    "SELECT rowid,\"ogrencino\",\"AdiSoyadi\",\"Sinifi\",\"Aciklama\",\"Telefon1\",\"Telefon2\",\"Telefon3\",\"toplamDevamsizlik\","
    "\"ozurluDevamsizlik\",\"ozursuzDevamsizlik\",\"dogumgunu\",\"Cinsiyeti\",\"EkNot\",(CASE WHEN EXISTS (SELECT 1 FROM "
    "secimler WHERE \"tablo\" = ? AND \"istasyon\" = ? AND \"kayit\" = \"teldefteri\".rowid) THEN 1 ELSE 0 END),\"surum\" "
    "FROM \"teldefteri\" WHERE rowid IN (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
    "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
    "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// With nothing marked this still gives one row, holding 0.
const char *const kCountMarkedPg = "SELECT count(*) FROM secimler WHERE \"tablo\" = $1 AND \"istasyon\" = $2";
const char *const kCountMarkedLite = "SELECT count(*) FROM secimler WHERE \"tablo\" = ? AND \"istasyon\" = ?";
// Limited to one table and one workstation, so the marks of other workstations stay.
const char *const kClearMarksPg = "DELETE FROM secimler WHERE \"tablo\" = $1 AND \"istasyon\" = $2";
const char *const kClearMarksLite = "DELETE FROM secimler WHERE \"tablo\" = ? AND \"istasyon\" = ?";
// Where a unique key already holds the same mark, the insert does nothing instead of failing, so
// marking a marked row is no error.
const char *const kSetMarkPg =
    "INSERT INTO secimler (\"tablo\", \"istasyon\", \"kayit\") VALUES ($1, $2, $3) ON CONFLICT DO NOTHING";
const char *const kSetMarkLite =
    "INSERT INTO secimler (\"tablo\", \"istasyon\", \"kayit\") VALUES (?, ?, ?) ON CONFLICT DO NOTHING";
// Takes the same three values in the same order as the marking statement, so a toggle can swap the
// texts without changing what it binds. A mark that is not there deletes nothing and is no error.
const char *const kUnsetMarkPg = "DELETE FROM secimler WHERE \"tablo\" = $1 AND \"istasyon\" = $2 AND \"kayit\" = $3";
const char *const kUnsetMarkLite = "DELETE FROM secimler WHERE \"tablo\" = ? AND \"istasyon\" = ? AND \"kayit\" = ?";
// translate() swaps letters by position before lower() runs, and I, İ and ı all become i, so these
// letters do not depend on the server's locale. Only the column is folded: the bound class must
// already be in that form, as "10b" is to find "10B".
const char *const kTwoClassKeysPg = "SELECT lumo_rowid FROM \"teldefteri\" WHERE ((lower(translate(\"Sinifi\", "
                                    "'ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZı', 'abcçdefgğhiijklmnoöpqrsştuüvwxyzi')) = $1) OR "
                                    "(lower(translate(\"Sinifi\", 'ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZı', "
                                    "'abcçdefgğhiijklmnoöpqrsştuüvwxyzi')) = $2)) ORDER BY lumo_rowid";
// NOCASE folds the ASCII letters only, which is enough for "10b" to find "10B".
const char *const kTwoClassKeysLite =
    "SELECT rowid FROM \"teldefteri\" WHERE ((\"Sinifi\" = ? COLLATE NOCASE) OR (\"Sinifi\" = ? COLLATE "
    "NOCASE)) ORDER BY rowid";
// $1 and $2 are the values inserted, $3 and $4 the folded classes, $5 and $6 the table and
// workstation again for the test. NOT EXISTS passes over rows already marked. The server picks the
// rows itself, so no keys are sent however many rows match.
const char *const kMarkTwoClassesPg =
    "INSERT INTO secimler (\"tablo\", \"istasyon\", \"kayit\") SELECT $1, $2, \"teldefteri\".lumo_rowid FROM \"teldefteri\" "
    "WHERE (((lower(translate(\"Sinifi\", 'ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZı', 'abcçdefgğhiijklmnoöpqrsştuüvwxyzi')) "
    "= $3) OR (lower(translate(\"Sinifi\", 'ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZı', 'abcçdefgğhiijklmnoöpqrsştuüvwxyzi')) "
    "= $4))) AND NOT EXISTS (SELECT 1 FROM secimler WHERE \"tablo\" = $5 AND \"istasyon\" = $6 AND \"kayit\" = \"teldefteri\".lumo_rowid)";
const char *const kMarkTwoClassesLite =
    "INSERT INTO secimler (\"tablo\", \"istasyon\", \"kayit\") SELECT ?, ?, \"teldefteri\".rowid FROM \"teldefteri\" WHERE "
    "(((\"Sinifi\" = ? COLLATE NOCASE) OR (\"Sinifi\" = ? COLLATE NOCASE))) AND NOT EXISTS (SELECT 1 FROM secimler "
    "WHERE \"tablo\" = ? AND \"istasyon\" = ? AND \"kayit\" = \"teldefteri\".rowid)";
// The pattern must be folded like the column: "%ayşe%" finds "Ayşe Yılmaz 0", which is compared as
// "ayşe yilmaz 0", while a pattern holding ı would find nothing. ESCAPE lets a backslash before %
// or _ stand for the character itself.
const char *const kNameKeysPg =
    "SELECT lumo_rowid FROM \"teldefteri\" WHERE (lower(translate(\"AdiSoyadi\", "
    "'ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZı', 'abcçdefgğhiijklmnoöpqrsştuüvwxyzi')) LIKE $1 ESCAPE '\\') "
    "ORDER BY lumo_rowid";
// SQLite's built-in LIKE ignores case for ASCII letters only: a matches A, but ş matches only ş.
const char *const kNameKeysLite = "SELECT rowid FROM \"teldefteri\" WHERE (\"AdiSoyadi\" LIKE ? ESCAPE '\\') ORDER BY rowid";
// As a key read this narrows the list to the marked rows, and positions count among those until
// the next key read.
const char *const kMarkedKeysPg =
    "SELECT lumo_rowid FROM \"teldefteri\" WHERE (EXISTS (SELECT 1 FROM secimler WHERE \"tablo\" = $1 AND \"istasyon\" "
    "= $2 AND \"kayit\" = \"teldefteri\".lumo_rowid)) ORDER BY lumo_rowid";
const char *const kMarkedKeysLite =
    "SELECT rowid FROM \"teldefteri\" WHERE (EXISTS (SELECT 1 FROM secimler WHERE \"tablo\" = ? AND \"istasyon\" = "
    "? AND \"kayit\" = \"teldefteri\".rowid)) ORDER BY rowid";
// The mark is tested twice, as a column and as the filter. With the same table and workstation
// bound to both, the column is 1 in every row returned.
const char *const kMarkedRowsPg =
    "SELECT \"ogrencino\",\"AdiSoyadi\",\"Sinifi\",\"Aciklama\",\"Telefon1\",\"Telefon2\",\"Telefon3\",\"toplamDevamsizlik\","
    "\"ozurluDevamsizlik\",\"ozursuzDevamsizlik\",\"dogumgunu\",\"Cinsiyeti\",\"EkNot\",(CASE WHEN EXISTS (SELECT 1 FROM "
    "secimler WHERE \"tablo\" = $1 AND \"istasyon\" = $2 AND \"kayit\" = \"teldefteri\".lumo_rowid) THEN 1 ELSE 0 END) "
    "FROM \"teldefteri\" WHERE (EXISTS (SELECT 1 FROM secimler WHERE \"tablo\" = $3 AND \"istasyon\" = $4 AND \"kayit\" "
    "= \"teldefteri\".lumo_rowid)) ORDER BY lumo_rowid";
const char *const kMarkedRowsLite =
    "SELECT \"ogrencino\",\"AdiSoyadi\",\"Sinifi\",\"Aciklama\",\"Telefon1\",\"Telefon2\",\"Telefon3\",\"toplamDevamsizlik\","
    "\"ozurluDevamsizlik\",\"ozursuzDevamsizlik\",\"dogumgunu\",\"Cinsiyeti\",\"EkNot\",(CASE WHEN EXISTS (SELECT 1 FROM "
    "secimler WHERE \"tablo\" = ? AND \"istasyon\" = ? AND \"kayit\" = \"teldefteri\".rowid) THEN 1 ELSE 0 END) FROM "
    "\"teldefteri\" WHERE (EXISTS (SELECT 1 FROM secimler WHERE \"tablo\" = ? AND \"istasyon\" = ? AND \"kayit\" = \"teldefteri\".rowid)) "
    "ORDER BY rowid";
const char *const kLogKeysPg = "SELECT \"id\" FROM \"mesajlar\" ORDER BY \"id\"";
const char *const kLogKeysLite = "SELECT \"id\" FROM \"mesajlar\" ORDER BY \"id\"";
// The id comes twice, first as the row's key, as in the student page, then among the columns. No
// marks are read, so the keys start at $1.
const char *const kLogPagePg =
    "SELECT \"id\",\"id\",\"tarihsaat\",\"mesaj\",\"mesajadedi\",\"durumu\",\"pus_id\",\"iletilen\","
    "\"bekleyen\",\"hatali\",\"kapali\",\"kime\" FROM \"mesajlar\" WHERE \"id\" IN ($1,$2,$3,$4,$5,$6,$7,"
    "$8,$9,$10,$11,$12,$13,$14,$15,$16,$17,$18,$19,$20,$21,$22,$23,$24,$25,$26,$27,$28,$29,$30,$31,$32,"
    "$33,$34,$35,$36,$37,$38,$39,$40,$41,$42,$43,$44,$45,$46,$47,$48,$49,$50,$51,$52,$53,$54,$55,$56,$57,"
    "$58,$59,$60,$61,$62,$63,$64,$65,$66,$67,$68,$69,$70,$71,$72,$73,$74,$75,$76,$77,$78,$79,$80,$81,$82,"
    "$83,$84,$85,$86,$87,$88,$89,$90,$91,$92,$93,$94,$95,$96,$97,$98,$99,$100,$101,$102,$103,$104,$105,"
    "$106,$107,$108,$109,$110,$111,$112,$113,$114,$115,$116,$117,$118,$119,$120,$121,$122,$123,$124,$125,"
    "$126,$127,$128)";
const char *const kLogPageLite =
    "SELECT \"id\",\"id\",\"tarihsaat\",\"mesaj\",\"mesajadedi\",\"durumu\",\"pus_id\",\"iletilen\","
    "\"bekleyen\",\"hatali\",\"kapali\",\"kime\" FROM \"mesajlar\" WHERE \"id\" IN (?,?,?,?,?,?,?,?,?,?,"
    "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
    "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
    "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Gives the two texts in the order of Statement's fields, PostgreSQL then SQLite; swapped, each
// engine would get the other's SQL. A toggle entry uses it a second time for the pair that
// unmarks.
#define BOTH(name) name##Pg, name##Lite

// The table and workstation whose marks every statement on marks names first.
const std::vector<std::string> kOwnMarks = {"teldefteri", kWorkstation};
// The same, twice: a statement on marks that also tests the mark (mark only the unmarked, read
// the mark of the marked rows).
const std::vector<std::string> kOwnMarksTwice = {"teldefteri", kWorkstation, "teldefteri", kWorkstation};

// The view's reads: its keys in order, then a page of rows by key (each row's mark looked up in
// the same statement); the label's count is one range of the marks' index.
const Statement kOpenStudents[] = {
    {BOTH(kStudentKeys), P::None, {}, 0, true},
    {BOTH(kStudentPage), P::Page, kOwnMarks, 0},
    {BOTH(kCountMarked), P::Values, kOwnMarks},
};
// Secim::toggleMark: one mark row written (or taken away in turn) and the marks counted; the
// row's page is not read again.
const Statement kMarkClick[] = {
    {BOTH(kSetMark), P::Toggle, kOwnMarks, 3, false, BOTH(kUnsetMark)},
    {BOTH(kCountMarked), P::Values, kOwnMarks},
};
// The class list's ticks (Secim::checkListChanged), then Secim::tumunuSec and the count.
const Statement kSelectTwoClasses[] = {
    {BOTH(kClearMarks), P::Values, kOwnMarks},
    {BOTH(kTwoClassKeys), P::Values, {"10b", "11c"}, 0, true},
    {BOTH(kCountMarked), P::Values, kOwnMarks},
    {BOTH(kClearMarks), P::Values, kOwnMarks},
    {BOTH(kMarkTwoClasses), P::Values, {"teldefteri", kWorkstation, "10b", "11c", "teldefteri", kWorkstation}},
    {BOTH(kTwoClassKeys), P::Values, {"10b", "11c"}, 0, true},
    {BOTH(kCountMarked), P::Values, kOwnMarks},
    {BOTH(kStudentPage), P::Page, kOwnMarks, 0},
};
// The name quick search: the filter, the count, the first page.
const Statement kFilterByName[] = {
    {BOTH(kNameKeys), P::Values, {"%ayşe%"}, 0, true},
    {BOTH(kCountMarked), P::Values, kOwnMarks},
    {BOTH(kStudentPage), P::Page, kOwnMarks, 0},
};
// Secim::dizeyiHazirla: the view filtered to the marked rows and counted, the marked rows read
// in one statement, the view put back and counted, its first page painted.
const Statement kRecipientList[] = {
    {BOTH(kMarkedKeys), P::Values, kOwnMarks, 0, true}, {BOTH(kCountMarked), P::Values, kOwnMarks},
    {BOTH(kMarkedRows), P::Values, kOwnMarksTwice},     {BOTH(kStudentKeys), P::None, {}, 0, true},
    {BOTH(kCountMarked), P::Values, kOwnMarks},         {BOTH(kStudentPage), P::Page, kOwnMarks, 0},
};
// The sent-messages window: the log's keys, the last row current, the two pages the last rows
// lie on.
const Statement kOpenSentLog[] = {
    {BOTH(kLogKeys), P::None, {}, 0, true},
    {BOTH(kLogPage), P::LastPages, {}, 25},
    {BOTH(kLogPage), P::LastPages, {}, 1},
};
#undef BOTH
} // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. It is the
// same key read that opens the student view, given apart so that a client can fill its key list
// before the timing starts.
const Statement &studentKeys()
{
    static const Statement keys{kStudentKeysPg, kStudentKeysLite, P::None, {}, 0, true};
    return keys;
}

// The span looks into a static array and copies nothing, so it stays valid for the whole run. The
// arrays hold strings and vectors filled at start-up: do not call this from another file's static
// initialiser, which may run earlier.
std::span<const Statement> statementsOf(Action action)
{
    switch (action) {
    case Action::OpenStudents:
        return kOpenStudents;
    case Action::MarkClick:
        return kMarkClick;
    case Action::SelectTwoClasses:
        // With the bench's 50,000 students, 10B is students 125 to 149 and 11C 250 to 274 of every
        // 1,200, so the key list shrinks to 2,100 and the last page read takes the first 128 of
        // those.
        return kSelectTwoClasses;
    case Action::FilterByName:
        return kFilterByName;
    case Action::RecipientList:
        // The full key list must be read again before the closing page read, or that page would be
        // cut from the marked rows.
        return kRecipientList;
    case Action::OpenSentLog:
        // With 5,000 log rows, row 4975 lies in the page starting at 4864 and row 4999 in the one
        // at 4992, which has 8 keys and repeats its first in the other 120 places. With 200 rows
        // both lie in the page at 128, which is read twice.
        return kOpenSentLog;
    }
    // Reached only by a value outside the enum: the empty span makes a caller's loop run nothing.
    return {};
}

} // namespace lumo::bench
