// The compose window's checks before a sending, as the window and lumosms-cli send run them.
#include "messaging/composechecks.h"

#include "core/startup.h"
#include "support/programfixture.h"

#include <gtest/gtest.h>

using namespace lumo;

TEST(ComposeChecks, NumbersAreCheckedInTheWindowsOrderWithItsMessages)
{
    test::ProgramFixture fx;
    fx.openContacts();
    const ComposeChecks checks(*fx.store, fx.clock, fx.prompter);
    const QString dropped = u" numarası geçersiz, gönderim listesinden çıkartıldı..."_qs;
    struct Case {
        QString box;
        QStringList told;
        bool ok;
        QString list; // what the box holds after the checks
    } cases[] = {
        // Only invalid numbers: the numbers-box check empties the list, the last check says so.
        {u"12345;0312 444 55 66"_qs,
         {u"12345"_qs + dropped, u"03124445566"_qs + dropped, compose::MsgNumbersDropped, compose::MsgNoValidNumber},
         false,
         QString()},
        {u"5321234567;12345"_qs, {u"12345"_qs + dropped, compose::MsgNumbersDropped}, true, u"5321234567;"_qs},
        {u";;"_qs, {compose::MsgNoValidNumber}, false, QString()},
        {u"0532 123 45 67, 5331234567\n+905341234567"_qs, {}, true, u"05321234567;5331234567;+905341234567;"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        fx.prompter.clear();
        const NumbersCheck box = checks.numbersBox(c.box, 0);
        const NumbersCheck last = checks.beforeSend(box.list, 0);
        EXPECT_EQ(fx.prompter.infos(), c.told);
        EXPECT_EQ(last.ok, c.ok);
        EXPECT_EQ(last.list, c.list);
    }
}

TEST(ComposeChecks, AccountAndPassword)
{
    test::ProgramFixture fx;
    fx.openContacts();
    const ComposeChecks checks(*fx.store, fx.clock, fx.prompter);
    AccountValues a;
    EXPECT_FALSE(checks.account(a));
    a.kullaniciAdi = u"okul"_qs;
    EXPECT_TRUE(checks.account(a));
    EXPECT_FALSE(checks.password(a));
    a.sifre = u"gizli"_qs;
    EXPECT_TRUE(checks.password(a));
    EXPECT_EQ(fx.prompter.infos(), (QStringList{compose::MsgNoSettings, compose::MsgNoPassword}));
}
