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
    explicit ProgramFixture(bool prepare = true);
    ~ProgramFixture();

    QString root() const { return m_dir.path() + QStringLiteral("/program"); }
    QString path(const QString &relative) const { return m_dir.path() + u'/' + relative; }
    const ProgramFolder &folder() const { return m_folder; }

    // Opens the contact database directly (no start-up messages).
    void openContacts();
    // Runs a statement on the contact database.
    void exec(const QString &sql, const QVariantList &params = {});

    TestPrompter prompter;
    TestShell shell;
    TestClipboard clipboard;
    FixedClock clock;
    std::unique_ptr<DegerDeposu> settings;
    std::unique_ptr<Store> store;

private:
    QTemporaryDir m_dir;
    ProgramFolder m_folder;
};

} // namespace lumo::test
