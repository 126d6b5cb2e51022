/*
 * Shows the messages a run has gathered, one by one or as a list for a kind that repeats, and
 * finds the user's folders through Qt. The heading is the key that groups messages. Showing
 * empties the store, so the destructor adds nothing after an explicit call.
 */
#include "seams.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

namespace lumo {

RunMessages::RunMessages(Prompter &prompter, QString title) : m_prompter(prompter), m_title(std::move(title)) {}

RunMessages::~RunMessages()
{
    try {
        show();
    } catch (...) {
        // Unwinding already: the error that ended the run is the one to show.
    }
}

void RunMessages::add(const QString &heading, const QString &message)
{
    m_held.push_back({heading, message});
}

void RunMessages::show()
{
    // Emptied before the first box opens, so a prompter that throws midway leaves nothing for the
    // destructor to show twice.
    std::vector<Held> held;
    held.swap(m_held);
    QHash<QString, QStringList> byKind;
    for (const Held &h : held)
        byKind[h.heading] << h.message;
    QSet<QString> listed;
    for (const Held &h : held) {
        const QStringList &all = byKind[h.heading];
        if (all.size() <= Few) {
            m_prompter.info(h.message, m_title);
        } else if (!listed.contains(h.heading)) {
            listed.insert(h.heading);
            m_prompter.report(m_title, h.heading.arg(all.size()), all);
        }
    }
}

QString StandardShell::documentsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString StandardShell::desktopDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString StandardShell::tempDir() const
{
    return QDir::tempPath();
}

} // namespace lumo
