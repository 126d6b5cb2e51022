/*
 * Checks the login, the password lock and the hiding of classes from a user. A successful login
 * fills the account values and moves the students of the user's hidden classes from teldefteri to
 * teldefteri2; the next login brings waiting students back before hiding its own classes. A second
 * Login object on the same store therefore stands for the next user. Two tests make the database
 * refuse inserts to see what happens when either move fails.
 */
#include "contactsfixture.h"

#include "contacts/login.h"
#include "core/startup.h"
#include "core/tableview.h"

using namespace lumo;
using lumo::test::ContactsTest;

namespace {
class LoginTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        // There is one user row at this point, so no WHERE is needed. It has to run before the
        // insert below, or both users would get the same name and password.
        fx.exec(QStringLiteral("UPDATE kullanicilar SET \"KAdi\"='Mudur', sifre='Gizli1', \"Gonderen\"='OKUL', "
                               "\"nilosms_kullaniciAdi\"='okul1', nilosms_sifresi='p1'"));
        // yasak lists the classes hidden from this user, separated by semicolons.
        fx.exec(
            QStringLiteral("INSERT INTO kullanicilar (\"KAdi\", sifre, \"Gonderen\", \"nilosms_kullaniciAdi\", yasak) VALUES "
                           "('ogretmen', 'x', 'OGR', 'okul2', '9A;10B;')"));
        // ContactsTest opens only the student, staff and other views; this one is opened here,
        // after its rows are in place.
        fx.store->kullanicilar().open();
    }
    // The classes in teldefteri are those the user can see, the ones in teldefteri2 those waiting.
    // They sort as text, so 10B comes before 9A.
    QVariantList classes(const char *table)
    {
        return fx.store->contacts().firstColumn(
            QStringLiteral("SELECT DISTINCT \"Sinifi\" FROM %1 ORDER BY 1").arg(QString::fromLatin1(table)));
    }
    Login login{*fx.store, *fx.settings, fx.prompter};
    AccountValues account;
};
} // namespace

TEST_F(LoginTest, FirstRowDecidesAndUserNamesIgnoreCase)
{
    // The first user row has a password, and that switches the lock on.
    EXPECT_TRUE(login.required());
    EXPECT_EQ(login.tamam(QStringLiteral("yok"), QStringLiteral("Gizli1"), account), Login::Result::Stay);
    EXPECT_EQ(fx.prompter.infos().last(), login::MsgUnknownUser);
    // An unknown name is not counted as a wrong password, so it does not bring the end of the
    // program nearer.
    EXPECT_EQ(login.wrongPasswords(), 0);
    // The name matches in any case; the password does not, and gizli1 is refused for Gizli1.
    EXPECT_EQ(login.tamam(QStringLiteral("MUDUR"), QStringLiteral("gizli1"), account), Login::Result::Stay);
    EXPECT_EQ(fx.prompter.infos().last(), login::MsgWrongPassword);
    EXPECT_EQ(login.tamam(QStringLiteral("mudur"), QStringLiteral("Gizli1"), account), Login::Result::LoggedIn);
    EXPECT_EQ(account.kullaniciAdi, QStringLiteral("okul1"));
    // The name is kept as typed, mudur, and not as stored, Mudur.
    EXPECT_EQ(account.kadi, QStringLiteral("mudur"));
    EXPECT_EQ(fx.settings->readRegistry(QStringLiteral("kadi")), QStringLiteral("mudur"));
}

TEST_F(LoginTest, TheFourthWrongPasswordEndsTheProgram)
{
    // Three wrong passwords are tolerated; the fourth, checked after the loop, ends the program.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(login.tamam(QStringLiteral("Mudur"), QStringLiteral("yanlis"), account), Login::Result::Stay);
    EXPECT_EQ(login.tamam(QStringLiteral("Mudur"), QStringLiteral("yanlis"), account), Login::Result::EndProgram);
    EXPECT_FALSE(login.loggedIn());
}

TEST_F(LoginTest, ThreeWrongThenRightLogsIn)
{
    for (int i = 0; i < 3; ++i)
        login.tamam(QStringLiteral("Mudur"), QStringLiteral("yanlis"), account);
    // The limit is reached by a fourth wrong password, not by a fourth attempt.
    EXPECT_EQ(login.tamam(QStringLiteral("Mudur"), QStringLiteral("Gizli1"), account), Login::Result::LoggedIn);
}

TEST_F(LoginTest, HiddenClassesMoveAndComeBack)
{
    EXPECT_EQ(login.tamam(QStringLiteral("ogretmen"), QStringLiteral("x"), account), Login::Result::LoggedIn);
    // 9A and 10B hold two students each; those four move away and only Elif in 11C stays.
    EXPECT_EQ(classes("teldefteri"), QVariantList{QStringLiteral("11C")});
    EXPECT_EQ(classes("teldefteri2"), (QVariantList{QStringLiteral("10B"), QStringLiteral("9A")}));
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 1);
    // The rows have really left the table. Were they only filtered out, clearing the filter would
    // show them again.
    EXPECT_FALSE(fx.store->teldefteri().isFiltered());
    // A user with no hidden classes brings every row back, values intact.
    Login other(*fx.store, *fx.settings, fx.prompter);
    EXPECT_EQ(other.tamam(QStringLiteral("Mudur"), QStringLiteral("Gizli1"), account), Login::Result::LoggedIn);
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 5);
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM teldefteri2")).toInt(), 0);
    // The second phone has been through both moves, out and back, and must arrive unchanged.
    EXPECT_EQ(
        fx.store->contacts().scalar(QStringLiteral("SELECT \"Telefon2\" FROM teldefteri WHERE ogrencino=102")).toString(),
        QStringLiteral("05051112233"));
}

TEST_F(LoginTest, AWaitingStudentWhoIsBackAgainYieldsAndTheClassesStayHidden)
{
    ASSERT_EQ(login.tamam(QStringLiteral("ogretmen"), QStringLiteral("x"), account), Login::Result::LoggedIn);
    // While 9A was hidden, student 101 was imported again with a new number and no remark.
    fx.exec(QStringLiteral("UPDATE teldefteri2 SET \"Aciklama\"='veli ayrı' WHERE ogrencino=101"));
    // Now 101 exists twice: the waiting row with a remark and the old phone, the new row with a
    // new phone and no remark.
    fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\", \"Sinifi\", \"Telefon1\") "
                           "VALUES (101, 'Ali Yılmaz', '9A', '05329998877')"));
    fx.store->teldefteri().refresh();
    // A user who hides 10B and 11C sees 9A again: one row for 101, the imported one, keeping
    // the remark typed while it waited.
    fx.exec(QStringLiteral("UPDATE kullanicilar SET yasak='10B;11C' WHERE \"KAdi\"='Mudur'"));
    // Forgets what the first login showed, so the check for silence covers the second login only.
    fx.prompter.clear();
    Login other(*fx.store, *fx.settings, fx.prompter);
    ASSERT_EQ(other.tamam(QStringLiteral("Mudur"), QStringLiteral("Gizli1"), account), Login::Result::LoggedIn);
    EXPECT_TRUE(fx.prompter.records().empty()) << fx.prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(classes("teldefteri"), QVariantList{QStringLiteral("9A")});
    // In SQL, joining with a NULL gives NULL, so the match proves that the one row has both the
    // imported phone and the old remark.
    EXPECT_EQ(fx.store->contacts().firstColumn(QStringLiteral("SELECT \"Telefon1\" || '/' || \"Aciklama\" FROM "
                                                              "teldefteri WHERE ogrencino=101")),
              QVariantList{QStringLiteral("05329998877/veli ayrı")});
    // 101 and 102, both in 9A. The 10B students go on waiting and 11C joins them.
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 2);
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM teldefteri2 WHERE ogrencino=101")).toInt(), 0);
}

TEST_F(LoginTest, WhenTheClassesCannotBeHiddenTheUserDoesNotGetIn)
{
    // Hiding works by inserting into teldefteri2, so refusing that insert makes it fail.
    fx.refuse(QStringLiteral("INSERT"), QStringLiteral("teldefteri2"));
    // Name and password are right, yet the login is refused: letting the user in would show the
    // very classes meant to be hidden.
    EXPECT_EQ(login.tamam(QStringLiteral("ogretmen"), QStringLiteral("x"), account), Login::Result::Stay);
    EXPECT_FALSE(login.loggedIn());
    ASSERT_EQ(fx.prompter.infos().size(), 1);
    EXPECT_TRUE(fx.prompter.infos().front().startsWith(login::MsgNotHidden));
    // The account values must not be filled by a login that did not succeed.
    EXPECT_TRUE(account.kadi.isEmpty());
    // Nothing moved, and the view holds no row that is not in the table.
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 5);
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM teldefteri2")).toInt(), 0);
}

TEST_F(LoginTest, AFailedReturnLeavesThoseStudentsHiddenAndStillHidesTheUsersClasses)
{
    ASSERT_EQ(login.tamam(QStringLiteral("ogretmen"), QStringLiteral("x"), account), Login::Result::LoggedIn);
    fx.exec(QStringLiteral("UPDATE kullanicilar SET yasak='11C' WHERE \"KAdi\"='Mudur'"));
    // Only the way back is blocked; moving rows into teldefteri2 still works.
    fx.refuse(QStringLiteral("INSERT"), QStringLiteral("teldefteri"));
    fx.prompter.clear();
    Login other(*fx.store, *fx.settings, fx.prompter);
    // Unlike a failed hiding, a failed return does not keep the user out: too few students are
    // shown, not too many, and a message says so.
    EXPECT_EQ(other.tamam(QStringLiteral("Mudur"), QStringLiteral("Gizli1"), account), Login::Result::LoggedIn);
    ASSERT_EQ(fx.prompter.infos().size(), 1);
    EXPECT_TRUE(fx.prompter.infos().front().startsWith(login::MsgNotReturned));
    // 9A and 10B could not come back, and 11C was hidden for this user, so nothing is left to
    // show.
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 0);
    EXPECT_EQ(classes("teldefteri2"), (QVariantList{QStringLiteral("10B"), QStringLiteral("11C"), QStringLiteral("9A")}));
}

#include "contacts/password.h"

TEST(Password, DigestIsSaltedAndVerifies)
{
    const QString a = password::hash(QStringLiteral("Gizli1"));
    const QString b = password::hash(QStringLiteral("Gizli1"));
    // The same password gives two different digests because of the salt, so digests cannot be
    // compared with each other; verify is needed.
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(QStringLiteral("Gizli1")));
    EXPECT_TRUE(password::verify(a, QStringLiteral("Gizli1")));
    EXPECT_FALSE(password::verify(a, QStringLiteral("gizli1")));
    // An empty password stays empty instead of becoming a digest, so that it can still be
    // recognised as no password.
    EXPECT_TRUE(password::hash(QString()).isEmpty());
    // An older database keeps passwords as they are: compared exactly.
    EXPECT_TRUE(password::verify(QStringLiteral("eski"), QStringLiteral("eski")));
    EXPECT_FALSE(password::verify(QStringLiteral("eski"), QStringLiteral("ESKI")));
    // Values that start like a digest but cannot be used as one: a second field that is not a
    // number, too few fields, and a zero in the second field. Each must fail to verify.
    for (const char *broken : {"pbkdf2-sha256$x$00$00", "pbkdf2-sha256$1", "pbkdf2-sha256$0$aa$bb"})
        EXPECT_FALSE(password::verify(QString::fromLatin1(broken), QStringLiteral("x"))) << broken;
}

TEST_F(LoginTest, APlainPasswordIsKeptAsADigestAfterTheLogin)
{
    ASSERT_EQ(login.tamam(QStringLiteral("Mudur"), QStringLiteral("Gizli1"), account), Login::Result::LoggedIn);
    const QString stored =
        fx.store->contacts().scalar(QStringLiteral("SELECT sifre FROM kullanicilar WHERE \"KAdi\"='Mudur'")).toString();
    // The fixture stored the password in plain text; the login itself replaced it with a digest.
    EXPECT_TRUE(password::isHashed(stored));
    Login again(*fx.store, *fx.settings, fx.prompter);
    // The same password must also open the lock when it is checked against the digest.
    EXPECT_EQ(again.tamam(QStringLiteral("Mudur"), QStringLiteral("Gizli1"), account), Login::Result::LoggedIn);
}

TEST_F(LoginTest, ChangingThePassword)
{
    // The arguments are the present name, the new name, the password and its repetition. The
    // repetition differs, so nothing may change.
    EXPECT_EQ(login.changePassword(QStringLiteral("mudur"), QStringLiteral("Mudur"), QStringLiteral("a"),
                                   QStringLiteral("b")),
              Login::ChangeResult::Differ);
    EXPECT_EQ(fx.prompter.infos().last(), login::MsgPasswordsDiffer);
    // The present name is found whatever its case, and the row gets both the new name and the new
    // password, as the login below proves.
    EXPECT_EQ(login.changePassword(QStringLiteral("mudur"), QStringLiteral("Yeni"), QStringLiteral("s2"),
                                   QStringLiteral("s2")),
              Login::ChangeResult::Changed);
    EXPECT_EQ(fx.prompter.infos().last(), login::MsgPasswordChanged);
    EXPECT_EQ(login.tamam(QStringLiteral("yeni"), QStringLiteral("s2"), account), Login::Result::LoggedIn);
    // A name not in the table adds a row; the first row still decides the lock.
    login.changePassword(QStringLiteral("kimse"), QStringLiteral("misafir"), QStringLiteral("m"), QStringLiteral("m"));
    // Mudur, now Yeni, ogretmen and the added misafir.
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM kullanicilar")).toInt(), 3);
    // An empty password in the first row switches the lock off.
    login.changePassword(QStringLiteral("Yeni"), QStringLiteral("Yeni"), QString(), QString());
    // The other rows still have passwords, but only the first one counts.
    EXPECT_FALSE(login.required());
}
