#include "programfixture.h"

#include "pgcluster.h"

#include "core/database.h"
#include "core/marks.h"

#include <QDir>

namespace lumo::test {

ProgramFixture::ProgramFixture(bool prepare, const QString &folderName) : m_folderName(folderName)
{
    QDir().mkpath(root());
    m_folder = ProgramFolder(root());
    for (const char *d : {"documents", "desktop", "temp"})
        QDir().mkpath(path(QString::fromLatin1(d)));
    shell = TestShell(path(QStringLiteral("documents")), path(QStringLiteral("desktop")), path(QStringLiteral("temp")));
    settings = std::make_unique<DegerDeposu>(m_folder, shell, prompter,
                                             std::make_unique<QSettings>(path(QStringLiteral("registry.ini")),
                                                                         QSettings::IniFormat));
    // The question before every paid sending is the tests' own subject where they ask for it
    // (`askBeforeEverySending`); elsewhere the sendings go as they did before it.
    settings->setSetting(setting::CostQuestionFrom, QString::number(NoCostQuestionBelow));
    // One PC: the fixture and the command-line runs it starts mark as the same workstation.
    settings->writePersonal(workstation::Setting, TestWorkstation);
    store = std::make_unique<Store>();
    store->setWorkstation(workstation::id(*settings));
    if (prepare)
        prepareProgramFolder(m_folder);
}

ProgramFixture::~ProgramFixture()
{
    // The store goes first, so that its connection is gone before the database is dropped.
    store.reset();
    // Empty on SQLite, so no cluster is started just to clean up.
    if (!m_pgDatabase.isEmpty()) {
        try {
            PgCluster::instance().dropDatabase(m_pgDatabase);
        } catch (const std::exception &) {
            // The cluster and its folder go at the end of the run anyway.
        }
    }
}

void ProgramFixture::openContacts()
{
    if (testEngine() == Engine::Postgres) {
        const ConnectionSettings s = PgCluster::instance().createDatabase();
        // Noted before the open, so the destructor drops the database even when opening it fails.
        m_pgDatabase = s.database;
        store->contacts().open(s);
        initialiseContactDatabase(store->contacts());
        return;
    }
    ConnectionSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.database = m_folder.contactDatabase();
    store->contacts().open(s);
}

void ProgramFixture::exec(const QString &sql, const QVariantList &params)
{
    store->contacts().exec(sql, params);
}

void ProgramFixture::refuse(const QString &event, const QString &table)
{
    // The name is built from event and table, so refusing the same pair twice fails on the
    // existing trigger.
    const QString name = QStringLiteral("lumo_refuse_") + event.toLower() + u'_' + table;
    if (store->contacts().dialect() == Dialect::Sqlite) {
        exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                 .arg(name, event, table));
        return;
    }
    // PostgreSQL triggers need a function; all refusals share this one, and OR REPLACE lets later
    // calls pass.
    exec(QStringLiteral("CREATE OR REPLACE FUNCTION lumo_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                        "'refused'; END $$ LANGUAGE plpgsql"));
    exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION lumo_refuse()")
             .arg(name, event, table));
}

} // namespace lumo::test
