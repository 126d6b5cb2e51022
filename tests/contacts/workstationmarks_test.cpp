// Two PCs on one database: each marks, counts, selects all and builds its lists from its own
// marks. Runs on SQLite (two connections to one file) and on the test cluster.
#include "contactsfixture.h"

#include "contacts/records.h"
#include "core/installation.h"
#include "core/marks.h"
#include "core/tableview.h"
#include "support/marking.h"

using namespace lumo;

namespace {
class TwoWorkstations : public test::ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        other.setWorkstation(QStringLiteral("rehberlik-pc"));
        other.contacts().open(fx.store->contacts().settings());
        for (TableView *v : {&other.teldefteri(), &other.personel(), &other.diger()})
            v->open();
        QObject::connect(&otherSecim, &Secim::countChanged,
                         [this](ContactTab tab, const QString &l) { otherLabels[int(tab)] = l; });
    }
    QVariantList markedOn(Store &store)
    {
        return store.contacts().firstColumn(QStringLiteral("SELECT ogrencino FROM teldefteri WHERE ") +
                                            test::markedHere(store.contacts(), QStringLiteral("teldefteri")) +
                                            QStringLiteral(" ORDER BY 1"));
    }
    QVariantList shown(TableView &v)
    {
        QVariantList out;
        for (int row = 0; row < v.rowCount(); ++row)
            out << v.valueAt(row, v.columnIndex(u"ogrencino"));
        return out;
    }
    int rowOf(TableView &v, int ogrencino) { return int(shown(v).indexOf(QVariant(ogrencino))); }

    Store other{QStringLiteral("lumo_rehberlik_pc")};
    Secim otherSecim{other, fx.prompter, fx.clock};
    QString otherLabels[4];
};
} // namespace

TEST_F(TwoWorkstations, MarksCountsSelectAllAndListsAreEachPcsOwn)
{
    TableView &mine = fx.store->teldefteri();
    TableView &theirs = other.teldefteri();
    secim.toggleMark(ContactTab::Students, rowOf(mine, 101));
    otherSecim.toggleMark(ContactTab::Students, rowOf(theirs, 104));
    EXPECT_EQ(markedOn(*fx.store), QVariantList{101});
    EXPECT_EQ(markedOn(other), QVariantList{104});
    EXPECT_EQ(labels[0], QStringLiteral("1 adet kayıt seçildi(5)..."));
    EXPECT_EQ(otherLabels[0], QStringLiteral("1 adet kayıt seçildi(5)..."));
    // The grids' tick column shows the click at once, and read anew each PC's own mark.
    const int sec = mine.columnIndex(u"sec");
    EXPECT_TRUE(mine.valueAt(rowOf(mine, 101), sec).toBool());
    EXPECT_TRUE(theirs.valueAt(rowOf(theirs, 104), sec).toBool());
    mine.refresh();
    theirs.refresh();
    EXPECT_TRUE(mine.valueAt(rowOf(mine, 101), sec).toBool());
    EXPECT_FALSE(mine.valueAt(rowOf(mine, 104), sec).toBool());
    EXPECT_FALSE(theirs.valueAt(rowOf(theirs, 101), sec).toBool());
    EXPECT_TRUE(theirs.valueAt(rowOf(theirs, 104), sec).toBool());

    // Select all of a class, one class on each PC.
    secim.checkListChanged(CheckListKind::StudentClass, {"10B", "11C", "9A"}, {false, false, true});
    secim.tumunuSec(mine);
    otherSecim.checkListChanged(CheckListKind::StudentClass, {"10B", "11C", "9A"}, {true, false, false});
    otherSecim.tumunuSec(theirs);
    EXPECT_EQ(markedOn(*fx.store), (QVariantList{101, 102}));
    EXPECT_EQ(markedOn(other), (QVariantList{103, 104}));
    secim.label1iYenile();
    otherSecim.label1iYenile();
    EXPECT_EQ(labels[0], QStringLiteral("2 adet kayıt seçildi(2)..."));
    EXPECT_EQ(otherLabels[0], QStringLiteral("2 adet kayıt seçildi(2)..."));
    // A tick change of the check list clears this PC's marks only.
    secim.checkListChanged(CheckListKind::StudentClass, {"9A"}, {false});
    EXPECT_EQ(markedOn(*fx.store), QVariantList{});
    EXPECT_EQ(markedOn(other), (QVariantList{103, 104}));
    secim.checkListChanged(CheckListKind::StudentClass, {"9A"}, {true});
    secim.tumunuSec(mine);

    // "Seçili kayıtları göster" on each PC.
    secim.showSelected(true);
    otherSecim.showSelected(true);
    EXPECT_EQ(shown(mine), (QVariantList{101, 102}));
    EXPECT_EQ(shown(theirs), (QVariantList{103, 104}));
    secim.showSelected(false);
    otherSecim.showSelected(false);
    EXPECT_EQ(shown(mine), (QVariantList{101, 102})); // the class filter back

    // The recipient lists.
    EXPECT_EQ(composeList([&](auto open) { secim.dizeyiHazirla(QStringLiteral("telefon1"), open); }),
              QStringLiteral("05321112233\"101_Ali Yılmaz\";5441112233\"102_Ayşe Kaya\";"));
    QString theirList;
    otherSecim.dizeyiHazirla(QStringLiteral("telefon2"), [&](const QString &l) { theirList = l; });
    EXPECT_EQ(theirList, QStringLiteral("05331112233\"104_Mehmet Öz\";"));

    // Clearing on one PC leaves the other's marks.
    secim.hicbiriClick();
    EXPECT_EQ(markedOn(*fx.store), QVariantList{});
    EXPECT_EQ(markedOn(other), (QVariantList{103, 104}));
    otherSecim.label1iYenile();
    EXPECT_EQ(otherLabels[0], QStringLiteral("2 adet kayıt seçildi(2)..."));

    // Staff and others too.
    secim.staffSelectAll(true);
    EXPECT_EQ(statements::countMarked(fx.store->contacts(), schema::personel), 3);
    EXPECT_EQ(statements::countMarked(other.contacts(), schema::personel), 0);
    otherSecim.othersSelectAll(true);
    secim.othersSelectAll(false);
    EXPECT_EQ(statements::countMarked(other.contacts(), schema::diger), 2);
}

TEST_F(TwoWorkstations, ARemovedRowTakesItsMarksAlongOnEveryPc)
{
    // Both PCs marked the last student; one deletes it and a new student takes its place.
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino=105"));
    test::setMarks(other.contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino IN (103, 105)"));
    TableView &mine = fx.store->teldefteri();
    mine.refresh();
    mine.setCurrentIndex(rowOf(mine, 105));
    mine.remove();
    fx.exec(
        QStringLiteral("INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\", \"Sinifi\") VALUES (106, 'Yeni Öğrenci', '11C')"));
    EXPECT_EQ(markedOn(*fx.store), QVariantList{});
    EXPECT_EQ(markedOn(other), QVariantList{103});
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM secimler")).toInt(), 1);

    // Deleting one PC's marked rows takes the other PC's marks of those rows too, and only those.
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino IN (101, 102)"));
    test::setMarks(other.contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino=102"));
    fx.prompter.queueAsk(true);
    EXPECT_EQ(kayit::seciliOgrencileriSil(mine, fx.prompter), 2);
    EXPECT_EQ(markedOn(other), QVariantList{103});
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM secimler")).toInt(), 1);

    // A row removed by other means than the program loses its marks when the database opens.
    fx.exec(QStringLiteral("DELETE FROM teldefteri WHERE ogrencino=103"));
    createMissingTables(fx.store->contacts(), false);
    EXPECT_EQ(statements::countMarked(other.contacts(), schema::teldefteri), 0);
}

TEST_F(TwoWorkstations, AnOlderFilesOwnMarksBecomeThisPcsOnce)
{
    // A database made by an older version keeps its marks in a column of each table.
    Database &db = fx.store->contacts();
    db.exec(db.dialect() == Dialect::Sqlite
                ? QStringLiteral("ALTER TABLE teldefteri ADD COLUMN sec BOOLEAN NOT NULL DEFAULT 0")
                : QStringLiteral("ALTER TABLE teldefteri ADD COLUMN sec smallint NOT NULL DEFAULT 0"));
    db.exec(QStringLiteral("UPDATE teldefteri SET sec=1 WHERE ogrencino IN (102, 105)"));
    createMissingTables(db, false);
    EXPECT_EQ(markedOn(*fx.store), (QVariantList{102, 105}));
    EXPECT_EQ(markedOn(other), QVariantList{});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM teldefteri WHERE sec<>0")).toInt(), 0);
    // Opened again: nothing more, and this PC's later choices stand.
    test::setMarks(db, QStringLiteral("teldefteri"), false, QStringLiteral("ogrencino=105"));
    createMissingTables(db, false);
    EXPECT_EQ(markedOn(*fx.store), QVariantList{102});
    TableView &mine = fx.store->teldefteri();
    mine.applyFilter(QStringLiteral("sec=1"));
    EXPECT_EQ(shown(mine), QVariantList{102});
}
