// Two workstations on one contact database: a form's save of a row another PC changed or
// deleted meanwhile asks, and the bulk changes leave a consistent phone book.
#include "contactsfixture.h"

#include "contacts/records.h"
#include "core/values.h"
#include "support/marking.h"

using namespace lumo;
using namespace lumo::test;

namespace {

// The fixture's store is this PC; `other` is a second PC on the same database.
class WorkstationsTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        other.setWorkstation(QStringLiteral("ikinci-pc"));
        other.contacts().open(fx.store->contacts().settings());
        for (TableView *v : {&other.teldefteri(), &mine()})
            v->open();
    }
    TableView &mine() { return fx.store->teldefteri(); }
    // Makes the row of the school number current in `view`.
    static void onStudent(TableView &view, int no) { ASSERT_TRUE(view.locate(QStringLiteral("ogrencino"), no)) << no; }
    // What the database holds for a student, whoever reads it.
    QString stored(int no, const char *column)
    {
        return displayText(fx.store->contacts().scalar(
            QStringLiteral("SELECT \"%1\" FROM teldefteri WHERE ogrencino=?").arg(QLatin1String(column)), {no}));
    }
    // The other PC changes a student's field and saves it, as its form would.
    void otherSaves(int no, const char *column, const QString &value)
    {
        onStudent(other.teldefteri(), no);
        ASSERT_TRUE(kayit::duzenlemeyeBasla(other.teldefteri(), fx.prompter));
        other.teldefteri().setValue(QString::fromLatin1(column), value);
        ASSERT_EQ(kayit::kaydet(other.teldefteri(), fx.prompter), kayit::SaveOutcome::Saved);
    }
    // This PC's form opened on a student and a field typed.
    void iType(int no, const char *column, const QString &value)
    {
        onStudent(mine(), no);
        ASSERT_TRUE(kayit::duzenlemeyeBasla(mine(), fx.prompter));
        mine().setValue(QString::fromLatin1(column), value);
    }

    Store other{QStringLiteral("lumo_ikinci_pc")};
};

QString changedQuestion(const QString &fields)
{
    return kayit::AskChangedElsewhere.arg(fields.isEmpty() ? QString() : kayit::FieldsChangedThere.arg(fields));
}

} // namespace

TEST_F(WorkstationsTest, ASaveOfARowNobodyElseChangedAsksNothing)
{
    iType(101, "Telefon1", QStringLiteral("05320000001"));
    EXPECT_EQ(kayit::kaydet(mine(), fx.prompter), kayit::SaveOutcome::Saved);
    // The other PC's form opens after that save: it reads the new row and saves without a question.
    otherSaves(101, "Sinifi", QStringLiteral("9B"));
    iType(101, "Aciklama", QStringLiteral("servisle gelir"));
    EXPECT_EQ(kayit::kaydet(mine(), fx.prompter), kayit::SaveOutcome::Saved);
    EXPECT_TRUE(fx.prompter.records().empty());
    EXPECT_EQ(stored(101, "Telefon1"), QStringLiteral("05320000001"));
    EXPECT_EQ(stored(101, "Sinifi"), QStringLiteral("9B"));
    EXPECT_EQ(stored(101, "Aciklama"), QStringLiteral("servisle gelir"));
}

TEST_F(WorkstationsTest, TheSecondSaveOfAChangedRowAsksAndDoesWhatTheAnswerSays)
{
    struct Case {
        const char *name;
        const char *theirColumn;
        bool overwrite;
        QString sinifi, telefon1; // stored afterwards
        kayit::SaveOutcome outcome;
        QString fields; // named in the question
    } cases[] = {
        // Both changed the class: "Evet" puts mine over theirs.
        {"same field, mine", "Sinifi", true, QStringLiteral("12D"), QStringLiteral("05321112233"), kayit::SaveOutcome::Saved,
         QStringLiteral("Sinifi")},
        // "Hayır", the default: theirs stays and the form gets the row as they saved it.
        {"same field, theirs", "Sinifi", false, QStringLiteral("11A"), QStringLiteral("05321112233"),
         kayit::SaveOutcome::TheirsKept, QStringLiteral("Sinifi")},
        // They changed the phone, I the class: "Evet" writes my field and keeps theirs.
        {"other field, mine", "Telefon1", true, QStringLiteral("12D"), QStringLiteral("05559998877"),
         kayit::SaveOutcome::Saved, QStringLiteral("Telefon1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fx.exec(QStringLiteral("UPDATE teldefteri SET \"Sinifi\"='9A', \"Telefon1\"='05321112233' WHERE ogrencino=101"));
        mine().refresh();
        fx.prompter.clear();
        iType(101, "Sinifi", QStringLiteral("12D"));
        otherSaves(101, c.theirColumn,
                   QString::fromLatin1(c.theirColumn) == u"Sinifi" ? QStringLiteral("11A") : QStringLiteral("05559998877"));
        fx.prompter.queueAsk(c.overwrite);
        EXPECT_EQ(kayit::kaydet(mine(), fx.prompter), c.outcome);
        ASSERT_EQ(fx.prompter.records().size(), 1u);
        EXPECT_EQ(fx.prompter.records()[0].text, changedQuestion(c.fields));
        EXPECT_EQ(fx.prompter.records()[0].title, kayit::TitleWarning);
        EXPECT_TRUE(fx.prompter.records()[0].defaultNo);
        EXPECT_EQ(stored(101, "Sinifi"), c.sinifi);
        EXPECT_EQ(stored(101, "Telefon1"), c.telefon1);
        if (c.outcome == kayit::SaveOutcome::TheirsKept) {
            // The form edits the row as it is now; saving it again asks nothing.
            EXPECT_EQ(mine().state(), TableView::State::Edit);
            EXPECT_EQ(mine().text(u"Sinifi"), QStringLiteral("11A"));
            mine().setValue(u"Aciklama", QStringLiteral("yeniden"));
            EXPECT_EQ(kayit::kaydet(mine(), fx.prompter), kayit::SaveOutcome::Saved);
            EXPECT_EQ(fx.prompter.records().size(), 1u);
            EXPECT_EQ(stored(101, "Sinifi"), QStringLiteral("11A"));
        } else {
            EXPECT_EQ(mine().state(), TableView::State::Browse);
        }
    }
}

TEST_F(WorkstationsTest, ARowDeletedElsewhereIsAddedAgainOnlyWhenAskedTo)
{
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again);
        fx.prompter.clear();
        iType(103, "Telefon1", QStringLiteral("05327776655"));
        other.contacts().exec(QStringLiteral("DELETE FROM teldefteri WHERE ogrencino=103"));
        fx.prompter.queueAsk(again);
        EXPECT_EQ(kayit::kaydet(mine(), fx.prompter), again ? kayit::SaveOutcome::Saved : kayit::SaveOutcome::Dropped);
        ASSERT_EQ(fx.prompter.texts(), QStringList{kayit::AskDeletedElsewhere});
        EXPECT_TRUE(fx.prompter.records()[0].defaultNo);
        EXPECT_EQ(mine().state(), TableView::State::Browse);
        if (again) {
            EXPECT_EQ(stored(103, "Telefon1"), QStringLiteral("05327776655"));
            EXPECT_EQ(stored(103, "AdiSoyadi"), QStringLiteral("Zeynep Şahin")); // the whole row as the form had it
            EXPECT_EQ(mine().integer(u"ogrencino"), 103);
        } else {
            EXPECT_EQ(
                fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM teldefteri WHERE ogrencino=103")).toInt(),
                0);
            EXPECT_FALSE(mine().locate(QStringLiteral("ogrencino"), 103));
            // Put back for the next round.
            fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\", \"Telefon1\") VALUES "
                                   "(103, 'Zeynep Şahin', '0312 444 55 66')"));
            mine().refresh();
        }
    }
}

TEST_F(WorkstationsTest, OpeningAFormOnARowDeletedElsewhereSaysSo)
{
    onStudent(mine(), 104);
    other.contacts().exec(QStringLiteral("DELETE FROM teldefteri WHERE ogrencino=104"));
    EXPECT_FALSE(kayit::duzenlemeyeBasla(mine(), fx.prompter));
    EXPECT_EQ(fx.prompter.infos(), QStringList{kayit::MsgDeletedElsewhere});
    EXPECT_EQ(mine().state(), TableView::State::Browse);
    EXPECT_EQ(mine().rowCount(), 4);
}

TEST_F(WorkstationsTest, OtherTablesOfTheFormsAreGuardedToo)
{
    struct Case {
        const TableDef *table;
        const char *column;
    } cases[] = {{&schema::personel, "Telefonlar"}, {&schema::diger, "Telefonlar"}, {&schema::gruplar, "Aciklamalar"}};
    fx.exec(QStringLiteral("INSERT INTO gruplar (\"Grupadi\", \"Telefonlar\") VALUES ('Veliler', '05321112233;')"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table->qname().toStdString());
        fx.prompter.clear();
        TableView &a = fx.store->view(*c.table);
        TableView &b = other.view(*c.table);
        for (TableView *v : {&a, &b}) {
            v->open();
            v->refresh();
            v->first();
            ASSERT_TRUE(kayit::duzenlemeyeBasla(*v, fx.prompter));
        }
        b.setValue(QString::fromLatin1(c.column), QStringLiteral("05320001122"));
        ASSERT_EQ(kayit::kaydet(b, fx.prompter), kayit::SaveOutcome::Saved);
        a.setValue(QString::fromLatin1(c.column), QStringLiteral("05440001122"));
        EXPECT_EQ(kayit::kaydet(a, fx.prompter), kayit::SaveOutcome::TheirsKept);
        EXPECT_EQ(fx.prompter.texts(), QStringList{changedQuestion(QString::fromLatin1(c.column))});
        EXPECT_EQ(a.text(QString::fromLatin1(c.column)), QStringLiteral("05320001122"));
        a.cancel();
    }
}

TEST_F(WorkstationsTest, MarksAreNoChangeOfTheRecord)
{
    iType(102, "Aciklama", QStringLiteral("veli toplantısı"));
    // The other PC marks and unmarks the row: the form's save is not asked about.
    onStudent(other.teldefteri(), 102);
    other.teldefteri().edit();
    other.teldefteri().setValue(u"sec", true);
    other.teldefteri().post();
    statements::clearMarks(other.contacts(), schema::teldefteri);
    EXPECT_EQ(kayit::kaydet(mine(), fx.prompter), kayit::SaveOutcome::Saved);
    EXPECT_TRUE(fx.prompter.records().empty());
    EXPECT_EQ(stored(102, "Aciklama"), QStringLiteral("veli toplantısı"));
}

TEST_F(WorkstationsTest, AClassChangeRacingAnEditLeavesBothOrAsks)
{
    // The other PC marks the class it moves.
    test::setMarks(other.contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("\"Sinifi\"='9A'"));
    // The class change comes between the form's reading and its save: the save asks, and keeping
    // theirs shows the new class with the phone still to be typed again.
    iType(101, "Telefon1", QStringLiteral("05320000009"));
    other.teldefteri().refresh();
    fx.prompter.queueInput(QStringLiteral("10A"));
    ASSERT_EQ(kayit::sinifDegistir(other.teldefteri(), fx.prompter), 2);
    EXPECT_EQ(kayit::kaydet(mine(), fx.prompter), kayit::SaveOutcome::TheirsKept);
    EXPECT_EQ(fx.prompter.records().back().text, changedQuestion(QStringLiteral("Sinifi")));
    EXPECT_EQ(mine().text(u"Sinifi"), QStringLiteral("10A"));
    EXPECT_EQ(stored(101, "Telefon1"), QStringLiteral("05321112233"));
    // Saved the other way round, the class change takes the saved row: both changes stay.
    mine().setValue(u"Telefon1", QStringLiteral("05320000009"));
    EXPECT_EQ(kayit::kaydet(mine(), fx.prompter), kayit::SaveOutcome::Saved);
    fx.prompter.queueInput(QStringLiteral("11A"));
    EXPECT_EQ(kayit::sinifDegistir(other.teldefteri(), fx.prompter), 2);
    EXPECT_EQ(stored(101, "Sinifi"), QStringLiteral("11A"));
    EXPECT_EQ(stored(101, "Telefon1"), QStringLiteral("05320000009"));
    EXPECT_EQ(stored(102, "Sinifi"), QStringLiteral("11A"));
}

TEST_F(WorkstationsTest, ANumberFixIsAChangeOfTheRowsItSwaps)
{
    iType(104, "Aciklama", QStringLiteral("not"));
    other.teldefteri().refresh();
    EXPECT_EQ(kayit::ogrenciNumaralariniDuzenle(other.teldefteri()), 1); // 104 alone has its mobile second
    EXPECT_EQ(kayit::kaydet(mine(), fx.prompter), kayit::SaveOutcome::TheirsKept);
    EXPECT_EQ(fx.prompter.texts(), QStringList{changedQuestion(QStringLiteral("Telefon1, Telefon2"))});
    EXPECT_EQ(mine().text(u"Telefon1"), QStringLiteral("05331112233"));
}

TEST_F(WorkstationsTest, APostOutsideTheFormsIsRefusedAndTheRowThenReadsAsStored)
{
    // A save that does not ask (a group filled from the compose window, a walk over the
    // students) gets the refusal as its error; cancelled, the row shows the other PC's values.
    onStudent(mine(), 105);
    mine().edit();
    mine().setValue(u"Telefon1", QStringLiteral("05320000005"));
    otherSaves(105, "Telefon1", QStringLiteral("05440000005"));
    try {
        mine().post();
        ADD_FAILURE() << "saved over the other PC's change";
    } catch (const RowConflict &e) {
        EXPECT_EQ(e.kind(), RowConflict::Kind::Changed);
        EXPECT_EQ(e.message(),
                  QStringLiteral("Bu kayıt başka bir bilgisayarda değiştirildi; değişiklikleriniz kaydedilmedi."));
    }
    EXPECT_EQ(mine().state(), TableView::State::Edit);
    mine().cancel();
    EXPECT_EQ(mine().text(u"Telefon1"), QStringLiteral("05440000005"));
    EXPECT_EQ(stored(105, "Telefon1"), QStringLiteral("05440000005"));
}
