#include "actionstatements.h"

namespace lumo::bench {

namespace {
using P = Statement::Params;

const char *const kStudentKeysPg =
    "SELECT lumo_rowid FROM \"teldefteri\" ORDER BY lumo_rowid";
const char *const kStudentKeysLite =
    "SELECT rowid FROM \"teldefteri\" ORDER BY rowid";
const char *const kStudentPagePg =
    "SELECT lumo_rowid,\"ogrencino\",\"AdiSoyadi\",\"Sinifi\",\"Aciklama\",\"Telefon1\",\"Telefon2\","
    "\"Telefon3\",\"toplamDevamsizlik\",\"ozurluDevamsizlik\",\"ozursuzDevamsizlik\",\"dogumgunu\","
    "\"Cinsiyeti\",\"EkNot\",\"sec\" FROM \"teldefteri\" WHERE lumo_rowid IN ($1,$2,$3,$4,$5,$6,$7,$8,$9,"
    "$10,$11,$12,$13,$14,$15,$16,$17,$18,$19,$20,$21,$22,$23,$24,$25,$26,$27,$28,$29,$30,$31,$32,$33,$34,"
    "$35,$36,$37,$38,$39,$40,$41,$42,$43,$44,$45,$46,$47,$48,$49,$50,$51,$52,$53,$54,$55,$56,$57,$58,$59,"
    "$60,$61,$62,$63,$64,$65,$66,$67,$68,$69,$70,$71,$72,$73,$74,$75,$76,$77,$78,$79,$80,$81,$82,$83,$84,"
    "$85,$86,$87,$88,$89,$90,$91,$92,$93,$94,$95,$96,$97,$98,$99,$100,$101,$102,$103,$104,$105,$106,$107,"
    "$108,$109,$110,$111,$112,$113,$114,$115,$116,$117,$118,$119,$120,$121,$122,$123,$124,$125,$126,$127,"
    "$128)";
const char *const kStudentPageLite =
    "SELECT rowid,\"ogrencino\",\"AdiSoyadi\",\"Sinifi\",\"Aciklama\",\"Telefon1\",\"Telefon2\","
    "\"Telefon3\",\"toplamDevamsizlik\",\"ozurluDevamsizlik\",\"ozursuzDevamsizlik\",\"dogumgunu\","
    "\"Cinsiyeti\",\"EkNot\",\"sec\" FROM \"teldefteri\" WHERE rowid IN (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
    "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
    "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
    "?,?,?,?,?,?,?,?,?,?,?,?)";
const char *const kCountMarkedPg =
    "SELECT count(*) FROM \"teldefteri\" WHERE (\"sec\"=1)";
const char *const kCountMarkedLite =
    "SELECT count(*) FROM \"teldefteri\" WHERE (\"sec\"=1)";
const char *const kClearMarksPg =
    "UPDATE \"teldefteri\" SET \"sec\"=0 WHERE \"sec\"=1";
const char *const kClearMarksLite =
    "UPDATE \"teldefteri\" SET \"sec\"=0 WHERE \"sec\"=1";
const char *const kSetMarkPg =
    "UPDATE \"teldefteri\" SET \"sec\" = $1 WHERE lumo_rowid = $2";
const char *const kSetMarkLite =
    "UPDATE \"teldefteri\" SET \"sec\" = ? WHERE rowid = ?";
const char *const kTwoClassKeysPg =
    "SELECT lumo_rowid FROM \"teldefteri\" WHERE ((lower(translate(\"Sinifi\", "
    "'ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZı', 'abcçdefgğhiijklmnoöpqrsştuüvwxyzi')) = $1) OR "
    "(lower(translate(\"Sinifi\", 'ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZı', "
    "'abcçdefgğhiijklmnoöpqrsştuüvwxyzi')) = $2)) ORDER BY lumo_rowid";
const char *const kTwoClassKeysLite =
    "SELECT rowid FROM \"teldefteri\" WHERE ((\"Sinifi\" = ? COLLATE NOCASE) OR (\"Sinifi\" = ? COLLATE "
    "NOCASE)) ORDER BY rowid";
const char *const kMarkTwoClassesPg =
    "UPDATE \"teldefteri\" SET \"sec\"=1 WHERE (((lower(translate(\"Sinifi\", "
    "'ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZı', 'abcçdefgğhiijklmnoöpqrsştuüvwxyzi')) = $1) OR "
    "(lower(translate(\"Sinifi\", 'ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZı', "
    "'abcçdefgğhiijklmnoöpqrsştuüvwxyzi')) = $2)))";
const char *const kMarkTwoClassesLite =
    "UPDATE \"teldefteri\" SET \"sec\"=1 WHERE (((\"Sinifi\" = ? COLLATE NOCASE) OR (\"Sinifi\" = ? "
    "COLLATE NOCASE)))";
const char *const kNameKeysPg =
    "SELECT lumo_rowid FROM \"teldefteri\" WHERE (lower(translate(\"AdiSoyadi\", "
    "'ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZı', 'abcçdefgğhiijklmnoöpqrsştuüvwxyzi')) LIKE $1 ESCAPE '\\') "
    "ORDER BY lumo_rowid";
const char *const kNameKeysLite =
    "SELECT rowid FROM \"teldefteri\" WHERE (\"AdiSoyadi\" LIKE ? ESCAPE '\\') ORDER BY rowid";
const char *const kMarkedKeysPg =
    "SELECT lumo_rowid FROM \"teldefteri\" WHERE (\"sec\" = $1) ORDER BY lumo_rowid";
const char *const kMarkedKeysLite =
    "SELECT rowid FROM \"teldefteri\" WHERE (\"sec\" = ?) ORDER BY rowid";
const char *const kMarkedRowsPg =
    "SELECT \"ogrencino\",\"AdiSoyadi\",\"Sinifi\",\"Aciklama\",\"Telefon1\",\"Telefon2\",\"Telefon3\","
    "\"toplamDevamsizlik\",\"ozurluDevamsizlik\",\"ozursuzDevamsizlik\",\"dogumgunu\",\"Cinsiyeti\","
    "\"EkNot\",\"sec\" FROM \"teldefteri\" WHERE (\"sec\" = $1) ORDER BY lumo_rowid";
const char *const kMarkedRowsLite =
    "SELECT \"ogrencino\",\"AdiSoyadi\",\"Sinifi\",\"Aciklama\",\"Telefon1\",\"Telefon2\",\"Telefon3\","
    "\"toplamDevamsizlik\",\"ozurluDevamsizlik\",\"ozursuzDevamsizlik\",\"dogumgunu\",\"Cinsiyeti\","
    "\"EkNot\",\"sec\" FROM \"teldefteri\" WHERE (\"sec\" = ?) ORDER BY rowid";
const char *const kLogKeysPg =
    "SELECT \"id\" FROM \"mesajlar\" ORDER BY \"id\"";
const char *const kLogKeysLite =
    "SELECT \"id\" FROM \"mesajlar\" ORDER BY \"id\"";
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

#define BOTH(name) name##Pg, name##Lite

// The view's reads: its keys in order, then a page of rows by key.
const Statement kOpenStudents[] = {
    {BOTH(kStudentKeys), P::None, {}, 0, true},
    {BOTH(kStudentPage), P::Page, {}, 0},
    {BOTH(kCountMarked)},
};
// Secim::toggleMark: the row written, the marks counted, the row's page read again.
const Statement kMarkClick[] = {
    {BOTH(kSetMark), P::Toggle, {}, 3},
    {BOTH(kCountMarked)},
    {BOTH(kStudentPage), P::Page, {}, 0},
};
// The class list's ticks (Secim::checkListChanged), then Secim::tumunuSec and the count.
const Statement kSelectTwoClasses[] = {
    {BOTH(kClearMarks)},
    {BOTH(kTwoClassKeys), P::Values, {"10b", "11c"}, 0, true},
    {BOTH(kCountMarked)},
    {BOTH(kClearMarks)},
    {BOTH(kMarkTwoClasses), P::Values, {"10b", "11c"}},
    {BOTH(kTwoClassKeys), P::Values, {"10b", "11c"}, 0, true},
    {BOTH(kCountMarked)},
    {BOTH(kStudentPage), P::Page, {}, 0},
};
// The name quick search: the filter, the count, the first page.
const Statement kFilterByName[] = {
    {BOTH(kNameKeys), P::Values, {"%ayşe%"}, 0, true},
    {BOTH(kCountMarked)},
    {BOTH(kStudentPage), P::Page, {}, 0},
};
// Secim::dizeyiHazirla: the view filtered to the marked rows and counted, the marked rows read
// in one statement, the view put back and counted, its first page painted.
const Statement kRecipientList[] = {
    {BOTH(kMarkedKeys), P::Values, {"1"}, 0, true},
    {BOTH(kCountMarked)},
    {BOTH(kMarkedRows), P::Values, {"1"}},
    {BOTH(kStudentKeys), P::None, {}, 0, true},
    {BOTH(kCountMarked)},
    {BOTH(kStudentPage), P::Page, {}, 0},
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

const Statement &studentKeys()
{
    static const Statement keys{kStudentKeysPg, kStudentKeysLite, P::None, {}, 0, true};
    return keys;
}

std::span<const Statement> statementsOf(Action action)
{
    switch (action) {
    case Action::OpenStudents:
        return kOpenStudents;
    case Action::MarkClick:
        return kMarkClick;
    case Action::SelectTwoClasses:
        return kSelectTwoClasses;
    case Action::FilterByName:
        return kFilterByName;
    case Action::RecipientList:
        return kRecipientList;
    case Action::OpenSentLog:
        return kOpenSentLog;
    }
    return {};
}

} // namespace lumo::bench
