#pragma once

#include "core/installation.h"
#include "core/settings.h"
#include "core/store.h"
#include "testseams.h"

#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace lumo::test {

// A fresh program folder in a temporary directory, with its own documents, desktop and
// temporary folders and its own registry file, so no test touches the user's settings.
class ProgramFixture {
public:
    // Sendings under this many credits go without the cost question in tests, unless a test
    // asks for it again with `askBeforeEverySending`.
    static constexpr qint64 NoCostQuestionBelow = 1000000000;
    // The workstation id of the fixture's store and of the command-line runs of its tests.
    inline static const QString TestWorkstation = QStringLiteral("test-pc");
    void askBeforeEverySending() { settings->setSetting(setting::CostQuestionFrom, QStringLiteral("0")); }

    // `folderName`: the program folder's name inside the temporary directory.
    explicit ProgramFixture(bool prepare = true, const QString &folderName = QStringLiteral("program"));
    ~ProgramFixture();

    QString root() const { return m_dir.path() + u'/' + m_folderName; }
    QString path(const QString &relative) const { return m_dir.path() + u'/' + relative; }
    const ProgramFolder &folder() const { return m_folder; }

    // Opens the contact database directly (no start-up messages): the folder's SQLite file, or a
    // fresh database of the test cluster when the tests run on PostgreSQL (see pgcluster.h).
    void openContacts();
    // Runs a statement on the contact database.
    void exec(const QString &sql, const QVariantList &params = {});
    // From now on the engine refuses every `event` ("INSERT", "UPDATE", "DELETE") on `table` of
    // the contact database with an error, on either engine.
    void refuse(const QString &event, const QString &table);

    TestPrompter prompter;
    TestShell shell;
    TestClipboard clipboard;
    FixedClock clock;
    std::unique_ptr<DegerDeposu> settings;
    std::unique_ptr<Store> store;

private:
    QTemporaryDir m_dir;
    QString m_folderName;
    ProgramFolder m_folder;
    QString m_pgDatabase;
};

} // namespace lumo::test
