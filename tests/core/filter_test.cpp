#include "core/errors.h"
#include "core/filter.h"
#include "core/schema.h"
#include "support/programfixture.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace lumo;

namespace {
// Built on the first call and then reused, so the 20000 rounds of the random test do not construct
// a Database each time.
Database &sqliteDb()
{
    static Database db(QStringLiteral("filter_test_unopened")); // dialect only; never opened
    return db;
}
} // namespace

TEST(Filter, CompilesTheFormsTheProgramBuilds)
{
    struct Case {
        const char *text;
        const char *where;
        QVariantList params;
    } cases[] = {
        // The mark is this workstation's row of `secimler`.
        {"sec=1",
         R"((EXISTS (SELECT 1 FROM secimler WHERE "tablo" = ? AND "istasyon" = ? AND "kayit" = "teldefteri".rowid)))",
         {QStringLiteral("teldefteri"), QString()}},
        {"(sec=1)",
         R"((EXISTS (SELECT 1 FROM secimler WHERE "tablo" = ? AND "istasyon" = ? AND "kayit" = "teldefteri".rowid)))",
         {QStringLiteral("teldefteri"), QString()}},
        {"sec=-1",
         R"((EXISTS (SELECT 1 FROM secimler WHERE "tablo" = ? AND "istasyon" = ? AND "kayit" = "teldefteri".rowid)))",
         {QStringLiteral("teldefteri"), QString()}},
        {"sec=0",
         R"((NOT EXISTS (SELECT 1 FROM secimler WHERE "tablo" = ? AND "istasyon" = ? AND "kayit" = "teldefteri".rowid)))",
         {QStringLiteral("teldefteri"), QString()}},
        {"(sinifi='9A')", R"(("Sinifi" = ? COLLATE NOCASE))", {QStringLiteral("9A")}},
        {"((sinifi='9A') or (sinifi='10B'))",
         R"((("Sinifi" = ? COLLATE NOCASE) OR ("Sinifi" = ? COLLATE NOCASE)))",
         {QStringLiteral("9A"), QStringLiteral("10B")}},
        {"(ozursuzDevamsizlik=2.5)", R"(("ozursuzDevamsizlik" = ?))", {2.5}},
        {"telefon1=NULL", R"(("Telefon1" IS NULL OR "Telefon1" = ''))", {}},
        {"ogrencino=NULL", R"(("ogrencino" IS NULL))", {}},
        {"sinifi<>''", R"(("Sinifi" IS NOT NULL AND "Sinifi" <> ''))", {}},
        {"sinifi like '9%'", R"(("Sinifi" LIKE ? ESCAPE '\'))", {QStringLiteral("9%")}},
        {"AdiSoyadi LIKE '%a_b%'", R"(("AdiSoyadi" LIKE ? ESCAPE '\'))", {QStringLiteral("%a\\_b%")}},
        {"ogrencino like '12%'", R"((CAST("ogrencino" AS TEXT) LIKE ? ESCAPE '\'))", {QStringLiteral("12%")}},
        {"dogumgunu>=#05.03.2026#", R"(("dogumgunu" >= ?))", {QStringLiteral("2026-03-05 00:00:00")}},
        {"ogrencino>=100 AND ogrencino<200", R"((("ogrencino" >= ?) AND ("ogrencino" < ?)))", {100, 200}},
        {"AdiSoyadi='O''Neil'", R"(("AdiSoyadi" = ? COLLATE NOCASE))", {QStringLiteral("O'Neil")}},
        {"  ", "", {}},
    };
    for (const auto &c : cases) {
        const filter::Sql sql = filter::compile(QString::fromUtf8(c.text), schema::teldefteri, sqliteDb());
        EXPECT_EQ(sql.where, QString::fromUtf8(c.where)) << c.text;
        ASSERT_EQ(sql.params.size(), c.params.size()) << c.text;
        for (int i = 0; i < sql.params.size(); ++i)
            EXPECT_EQ(sql.params[i].toString(), c.params[i].toString()) << c.text;
    }
}

TEST(Filter, RefusesWhatDoesNotParseWithAReadableMessage)
{
    // Only a fragment of the message is required, so the wording around it may change. In
    // "sinifi='x' or 1=1" the refusal comes from the second comparison, which has a number where a
    // field name has to stand.
    struct Case {
        const char *text;
        const char *messagePart;
    } cases[] = {
        {"yokalan=1", "yokalan"},
        {"sinifi='9A", "kapanmayan tırnak"},
        {"(sinifi='9A'", "\")\" bekleniyordu"},
        {"sinifi='9A')", "fazladan ifade"},
        {"sinifi='9A' and", "alan adı bekleniyordu"},
        {"sinifi", "karşılaştırma işleci bekleniyordu"},
        {"dogumgunu>=#2026-03-05#", "gün.ay.yıl"},
        {"ogrencino='abc'", "tür uyuşmazlığı"},
        {"sinifi='x'; drop table teldefteri", "beklenmeyen karakter"},
        {"sinifi='x' or 1=1", "alan adı bekleniyordu"},
        {"sinifi<NULL", "NULL yalnızca"},
    };
    for (const auto &c : cases) {
        try {
            // The result is dropped on purpose: getting past this call at all means the text was
            // accepted, which the next line records as a failure.
            filter::compile(QString::fromUtf8(c.text), schema::teldefteri, sqliteDb());
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const DataError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.messagePart)))
                << c.text << " -> " << e.message().toStdString();
        }
    }
}

TEST(Filter, QuoteTricksStayInsideTheValue)
{
    // A value taken from a file, quoted as the program quotes it, never changes the condition.
    for (const char *value : {"x' or '1'='1", "'; drop table teldefteri; --", "a''b", "%' or sinifi like '%"}) {
        // The literal parts hold no quote marks, so filter::quote has to supply the outer ones as
        // well as protect those inside the value.
        const QString text = QStringLiteral("(sinifi=") + filter::quote(QString::fromUtf8(value)) + u')';
        const filter::Sql sql = filter::compile(text, schema::teldefteri, sqliteDb());
        // The same single comparison is expected for each value. Had a quote ended the value
        // early, the rest would show up here as another condition or make the compile throw.
        EXPECT_EQ(sql.where, QStringLiteral(R"(("Sinifi" = ? COLLATE NOCASE))"));
        ASSERT_EQ(sql.params.size(), 1);
        EXPECT_EQ(sql.params[0].toString(), QString::fromUtf8(value));
    }
}

// Random and mutated texts: the parser never crashes, and whatever it accepts reaches SQL only in
// the bound form (column names quoted by us, every value a parameter).
TEST(Filter, RandomAndMutatedTextsNeverReachSqlAsText)
{
    const QStringList seeds = {QStringLiteral("(sinifi='9A') or (sinifi='10B')"), QStringLiteral("sec=1"),
                               QStringLiteral("dogumgunu>=#01.02.2026# and telefon1=NULL"),
                               QStringLiteral("AdiSoyadi like '%Ay''şe%'"), QStringLiteral("((sec=0))")};
    const QString alphabet = QStringLiteral("()'#=<>%;-_ .,0123456789aAsSeEcCİıŞş\"\\\n\torandlikeNULL");
    auto *rng = QRandomGenerator::global();
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        QString t = seeds[int(rng->bounded(seeds.size()))];
        const int edits = 1 + int(rng->bounded(4));
        for (int e = 0; e < edits; ++e) {
            const int pos = t.isEmpty() ? 0 : int(rng->bounded(t.size()));
            switch (rng->bounded(3)) {
            case 0:
                t.insert(pos, alphabet.at(int(rng->bounded(alphabet.size()))));
                break;
            case 1:
                if (!t.isEmpty())
                    t.remove(pos, 1);
                break;
            default:
                if (!t.isEmpty())
                    t[pos] = alphabet.at(int(rng->bounded(alphabet.size())));
            }
        }
        try {
            const filter::Sql sql = filter::compile(t, schema::teldefteri, sqliteDb());
            ++accepted;
            QString stripped = sql.where;
            stripped.remove(QStringLiteral("ESCAPE '\\'"));
            stripped.remove(QStringLiteral("''"));
            EXPECT_FALSE(stripped.contains(u'\'')) << t.toStdString() << " -> " << sql.where.toStdString();
            EXPECT_FALSE(stripped.contains(u';')) << t.toStdString();
            EXPECT_EQ(sql.where.count(u'?'), sql.params.size()) << t.toStdString();
        } catch (const DataError &) {}
    }
    EXPECT_GT(accepted, 0);
}
