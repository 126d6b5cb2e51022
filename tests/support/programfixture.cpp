#include "programfixture.h"

#include "core/database.h"

#include <QDir>

namespace lumo::test {

ProgramFixture::ProgramFixture(bool prepare)
{
    QDir().mkpath(root());
    m_folder = ProgramFolder(root());
    for (const char *d : {"documents", "desktop", "temp"})
        QDir().mkpath(path(QString::fromLatin1(d)));
    shell = TestShell(path(QStringLiteral("documents")), path(QStringLiteral("desktop")), path(QStringLiteral("temp")));
    settings = std::make_unique<DegerDeposu>(
        m_folder, shell, prompter, std::make_unique<QSettings>(path(QStringLiteral("registry.ini")), QSettings::IniFormat));
    store = std::make_unique<Store>();
    if (prepare)
        prepareProgramFolder(m_folder);
}

ProgramFixture::~ProgramFixture()
{
    store.reset();
}

void ProgramFixture::openContacts()
{
    ConnectionSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.database = m_folder.contactDatabase();
    store->contacts().open(s);
}

void ProgramFixture::exec(const QString &sql, const QVariantList &params)
{
    store->contacts().exec(sql, params);
}

} // namespace lumo::test
