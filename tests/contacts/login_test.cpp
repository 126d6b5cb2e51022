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
        fx.exec(QStringLiteral("UPDATE kullanicilar SET KAdi='Mudur', sifre='Gizli1', Gonderen='OKUL', "
                               "nilosms_kullaniciAdi='okul1', nilosms_sifresi='p1'"));
        fx.exec(QStringLiteral("INSERT INTO kullanicilar (KAdi, sifre, Gonderen, nilosms_kullaniciAdi, yasak) VALUES "
                               "('ogretmen', 'x', 'OGR', 'okul2', '9A;10B;')"));
        fx.store->kullanicilar().open();
    }
    QVariantList classes(const char *table)
    {
        return fx.store->contacts().firstColumn(QStringLiteral("SELECT DISTINCT Sinifi FROM %1 ORDER BY 1")
                                                    .arg(QString::fromLatin1(table)));
    }
    Login login{*fx.store, *fx.settings, fx.prompter};
    AccountValues account;
};
} // namespace

TEST_F(LoginTest, FirstRowDecidesAndUserNamesIgnoreCase)
{
    EXPECT_TRUE(login.required());
    EXPECT_EQ(login.tamam(QStringLiteral("yok"), QStringLiteral("Gizli1"), account), Login::Result::Stay);
    EXPECT_EQ(fx.prompter.infos().last(), login::MsgUnknownUser);
    EXPECT_EQ(login.wrongPasswords(), 0);
    EXPECT_EQ(login.tamam(QStringLiteral("MUDUR"), QStringLiteral("gizli1"), account), Login::Result::Stay);
    EXPECT_EQ(fx.prompter.infos().last(), login::MsgWrongPassword);
    EXPECT_EQ(login.tamam(QStringLiteral("mudur"), QStringLiteral("Gizli1"), account), Login::Result::LoggedIn);
    EXPECT_EQ(account.kullaniciAdi, QStringLiteral("okul1"));
    EXPECT_EQ(account.kadi, QStringLiteral("mudur"));
    EXPECT_EQ(fx.settings->readRegistry(QStringLiteral("kadi")), QStringLiteral("mudur"));
}

TEST_F(LoginTest, TheFourthWrongPasswordEndsTheProgram)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(login.tamam(QStringLiteral("Mudur"), QStringLiteral("yanlis"), account), Login::Result::Stay);
    EXPECT_EQ(login.tamam(QStringLiteral("Mudur"), QStringLiteral("yanlis"), account), Login::Result::EndProgram);
    EXPECT_FALSE(login.loggedIn());
}

TEST_F(LoginTest, ThreeWrongThenRightLogsIn)
{
    for (int i = 0; i < 3; ++i)
        login.tamam(QStringLiteral("Mudur"), QStringLiteral("yanlis"), account);
    EXPECT_EQ(login.tamam(QStringLiteral("Mudur"), QStringLiteral("Gizli1"), account), Login::Result::LoggedIn);
}

TEST_F(LoginTest, HiddenClassesMoveAndComeBack)
{
    EXPECT_EQ(login.tamam(QStringLiteral("ogretmen"), QStringLiteral("x"), account), Login::Result::LoggedIn);
    EXPECT_EQ(classes("teldefteri"), QVariantList{QStringLiteral("11C")});
    EXPECT_EQ(classes("teldefteri2"), (QVariantList{QStringLiteral("10B"), QStringLiteral("9A")}));
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 1);
    EXPECT_FALSE(fx.store->teldefteri().isFiltered());
    // A user with no hidden classes brings every row back, values intact.
    Login other(*fx.store, *fx.settings, fx.prompter);
    EXPECT_EQ(other.tamam(QStringLiteral("Mudur"), QStringLiteral("Gizli1"), account), Login::Result::LoggedIn);
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 5);
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM teldefteri2")).toInt(), 0);
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT Telefon2 FROM teldefteri WHERE ogrencino=102")).toString(),
              QStringLiteral("05051112233"));
}

#include "contacts/password.h"

TEST(Password, DigestIsSaltedAndVerifies)
{
    const QString a = password::hash(QStringLiteral("Gizli1"));
    const QString b = password::hash(QStringLiteral("Gizli1"));
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(QStringLiteral("Gizli1")));
    EXPECT_TRUE(password::verify(a, QStringLiteral("Gizli1")));
    EXPECT_FALSE(password::verify(a, QStringLiteral("gizli1")));
    EXPECT_TRUE(password::hash(QString()).isEmpty());
    // An older database keeps passwords as they are: compared exactly.
    EXPECT_TRUE(password::verify(QStringLiteral("eski"), QStringLiteral("eski")));
    EXPECT_FALSE(password::verify(QStringLiteral("eski"), QStringLiteral("ESKI")));
    for (const char *broken : {"pbkdf2-sha256$x$00$00", "pbkdf2-sha256$1", "pbkdf2-sha256$0$aa$bb"})
        EXPECT_FALSE(password::verify(QString::fromLatin1(broken), QStringLiteral("x"))) << broken;
}

TEST_F(LoginTest, APlainPasswordIsKeptAsADigestAfterTheLogin)
{
    ASSERT_EQ(login.tamam(QStringLiteral("Mudur"), QStringLiteral("Gizli1"), account), Login::Result::LoggedIn);
    const QString stored =
        fx.store->contacts().scalar(QStringLiteral("SELECT sifre FROM kullanicilar WHERE KAdi='Mudur'")).toString();
    EXPECT_TRUE(password::isHashed(stored));
    Login again(*fx.store, *fx.settings, fx.prompter);
    EXPECT_EQ(again.tamam(QStringLiteral("Mudur"), QStringLiteral("Gizli1"), account), Login::Result::LoggedIn);
}

TEST_F(LoginTest, ChangingThePassword)
{
    EXPECT_EQ(login.changePassword(QStringLiteral("mudur"), QStringLiteral("Mudur"), QStringLiteral("a"),
                                   QStringLiteral("b")),
              Login::ChangeResult::Differ);
    EXPECT_EQ(fx.prompter.infos().last(), login::MsgPasswordsDiffer);
    EXPECT_EQ(login.changePassword(QStringLiteral("mudur"), QStringLiteral("Yeni"), QStringLiteral("s2"),
                                   QStringLiteral("s2")),
              Login::ChangeResult::Changed);
    EXPECT_EQ(fx.prompter.infos().last(), login::MsgPasswordChanged);
    EXPECT_EQ(login.tamam(QStringLiteral("yeni"), QStringLiteral("s2"), account), Login::Result::LoggedIn);
    // A name not in the table adds a row; the first row still decides the lock.
    login.changePassword(QStringLiteral("kimse"), QStringLiteral("misafir"), QStringLiteral("m"), QStringLiteral("m"));
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM kullanicilar")).toInt(), 3);
    // An empty password in the first row switches the lock off.
    login.changePassword(QStringLiteral("Yeni"), QStringLiteral("Yeni"), QString(), QString());
    EXPECT_FALSE(login.required());
}
