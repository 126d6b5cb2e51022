/*
 * Gives the absence tests a ready-made school: a program folder with six students in its phone
 * book, an absence list connected to that folder's store, and a student directory read from the
 * same phone book. SetUp fills the table before it loads the directory, so lookups by number find
 * the seeded names, classes and phones. Tests then fill the list and compare it as text through
 * lines(). With LUMO_CLI_PATH defined, a derived fixture also runs the command line program on
 * that folder.
 */
#pragma once

#include "absence/absencelist.h"
#include "absence/students.h"
#include "core/store.h"
#include "core/tableview.h"
#include "support/programfixture.h"
#ifdef LUMO_CLI_PATH
#include "core/serverdb.h"
#include "core/textfile.h"
#include "support/cliprocess.h"
#include "support/pgcluster.h"
#endif

#include <gtest/gtest.h>

namespace lumo::test {

inline QString fixture(const QString &name)
{
    return QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/") + name;
}

// The window tests' small school, and the absence list opened on a fresh program folder.
class AbsenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx.openContacts();
        struct S {
            int no;
            const char *name, *cls, *t1;
        } students[] = {
            {101, "Ali Yılmaz", "9A", "05321112233"},    {102, "Ayşe Kaya", "9A", "5441112233"},
            {103, "Zeynep Şahin", "10B", "05051112200"}, {104, "Mehmet Öz", "10B", ""},
            {105, "Elif Çelik", "11C", "905551112299"},  {106, "Ömer Işık", "9A", "0312 444 55 66"},
        };
        // An empty phone, as for 104, goes in as NULL and not as an empty text; several tests
        // count on 104 having no number to send to.
        for (const auto &s : students)
            fx.exec(QStringLiteral(
                        "INSERT INTO teldefteri (\"ogrencino\", \"AdiSoyadi\", \"Sinifi\", \"Telefon1\") VALUES (?,?,?,?)"),
                    {s.no, QString::fromUtf8(s.name), QString::fromUtf8(s.cls),
                     *s.t1 ? QVariant(QString::fromUtf8(s.t1)) : QVariant()});
        ASSERT_TRUE(list.connect(fx.prompter));
        students_ = StudentDirectory::load(fx.store->contacts());
    }

    QStringList lines()
    {
        QStringList out;
        for (const AbsenceRow &r : allAbsenceRows(list.view()))
            out << absenceRowLine(r);
        return out;
    }

    ProgramFixture fx;
    // The initialiser reads fx.store and fx.settings, so fx has to stay declared above: members
    // are built in the order of their declaration.
    AbsenceList list{*fx.store, *fx.settings};
    StudentDirectory students_;
};

#ifdef LUMO_CLI_PATH
// lumosms-cli on the fixture's own program folder, so it finds the same school.
class AbsenceCliTest : public AbsenceTest {
protected:
    void SetUp() override
    {
        // The base comes first: it opens the phone book whose dialect and database name are read
        // below.
        AbsenceTest::SetUp();
        // On the server the command line reaches the same database through the folder's template.
        Database &db = fx.store->contacts();
        if (db.dialect() == Dialect::Postgres)
            textfile::writePrivate(fx.folder().file(QStringLiteral("bag0.vtb")),
                                   serverdb::templateText({QStringLiteral("127.0.0.1"), PgCluster::instance().port(),
                                                           db.databaseName(), QStringLiteral("lumo"),
                                                           QStringLiteral("disable")}));
    }
    struct Result {
        int code = -1;
        QStringList out;
        QString err;
    };
    Result cli(const QStringList &args)
    {
        // --home goes ahead of the caller's arguments, so a test passes just the command and its
        // options.
        const ProcessResult p = runIsolated(QStringLiteral(LUMO_CLI_PATH),
                                            QStringList{QStringLiteral("--home"), fx.root()} + args,
                                            fx.path(QStringLiteral("home")));
        return {p.code, p.outLines(), p.err};
    }
};
#endif

} // namespace lumo::test
