/*
 * Gives the command line its console dialogue, its option parsing and an opened program folder.
 * Arguments go through parse into words, values and flags, and the parsed global options then
 * build a Program, which prepares folder, settings, workstation and backup hook in that order. The
 * contact database stays closed until openDatabase is called, and account() needs that call first.
 * What the prompter prints goes to the error stream, apart from a command's results.
 */
#include "cliprogram.h"

#include "secretinput.h"

#include "core/backup.h"
#include "core/installation.h"
#include "core/marks.h"

namespace lumo::cli {

bool ConsolePrompter::ask(const QString &text, const QString &title)
{
    print(text + QStringLiteral(" (hayır)"), title);
    return false;
}

// The --yes setting is looked at before the terminal, so it also answers when input is piped. On a
// terminal only "e" or "evet" agrees, after trimming and in either case; an empty line or end of
// input counts as no. Once a question is declined, m_declined stays set for the life of the
// prompter, even if a later question gets a yes.
bool ConsolePrompter::askDefaultNo(const QString &text, const QString &title)
{
    if (m_assumeYes) {
        print(text + QStringLiteral(" (evet: --yes)"), title);
        return true;
    }
    if (inputIsTerminal()) {
        print(text + QStringLiteral(" [e/H]"), title);
        const QString answer = readLine().value_or(QString()).trimmed().toLower();
        if (answer == u"e" || answer == u"evet")
            return true;
    } else {
        print(text + QStringLiteral(" (hayır)"), title);
    }
    m_declined = true;
    return false;
}

std::optional<QString> ConsolePrompter::input(const QString &title, const QString &prompt, const QString &)
{
    print(prompt, title);
    return std::nullopt;
}

void ConsolePrompter::report(const QString &title, const QString &heading, const QStringList &lines)
{
    print(heading, title);
    for (QString line : lines) {
        // "\r\n" is replaced before the single characters; otherwise one line end would become two
        // spaces.
        line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
        m_err << line << Qt::endl;
    }
}

void ConsolePrompter::print(QString text, const QString &title)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (!title.isEmpty())
        m_err << title << QStringLiteral(": ");
    m_err << text << Qt::endl;
}

Parsed parse(const QStringList &args, const QSet<QString> &valueOptions, const QSet<QString> &flagOptions)
{
    Parsed p;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--") {
            p.words += args.mid(i + 1);
            break;
        }
        if (!a.startsWith(QStringLiteral("--"))) {
            p.words << a;
            continue;
        }
        QString name = a.mid(2);
        QString inlineValue;
        bool hasInline = false;
        // Only the first "=" separates name from value, so "--url=a?b=c" gives the name "url" and
        // the value "a?b=c".
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name = name.left(eq);
            hasInline = true;
        }
        if (valueOptions.contains(name)) {
            // The increment of i consumes the value, which would otherwise be read again as a word
            // or an option.
            if (hasInline)
                p.values.insert(name, inlineValue);
            else if (i + 1 < args.size())
                p.values.insert(name, args[++i]);
            else
                throw UsageError{QStringLiteral("--%1 bir değer ister.").arg(name)};
        } else if (flagOptions.contains(name) && !hasInline) {
            // A flag takes no value: "--yes=1" fails the test above and is refused as an unknown
            // option.
            p.flags.insert(name);
        } else {
            throw UsageError{QStringLiteral("Bilinmeyen seçenek: %1").arg(a)};
        }
    }
    return p;
}

Program::Program(const Parsed &global, QTextStream &err, const QString &executableDir) : prompter(err)
{
    folder = ProgramFolder(ProgramFolder::choose(global.value(QStringLiteral("home")), executableDir));
    prepareProgramFolder(folder);
    if (const QString warning = startup::folderWarning(folder); !warning.isEmpty())
        prompter.info(warning);
    // The settings keep references from this object, and the workstation id is read from them, so
    // neither can be set up before the folder is chosen.
    settings = std::make_unique<DegerDeposu>(folder, shell, prompter);
    store.setWorkstation(workstation::id(*settings));
    if (global.has(QStringLiteral("gateway")))
        settings->overrideForRun(setting::GatewayUrl, global.value(QStringLiteral("gateway")));
    if (global.has(QStringLiteral("status-url")))
        settings->overrideForRun(setting::StatusUrl, global.value(QStringLiteral("status-url")));
    // Imports and bulk changes back the folder up first, as in the program.
    backup::Backups(store, *settings, clock, prompter).installBeforeChangeHook();
}

void Program::openDatabase()
{
    // The missing tables are created right after the contacts open and before the users table,
    // which is opened next. The final first() puts it on the row that account() reads.
    store.contacts().open(ConnectionSettings::parse(startup::connectionText(*settings, prompter)));
    createMissingTables(store.contacts(), false);
    store.kullanicilar().open();
    store.kullanicilar().first();
}

std::unique_ptr<SendChecks> Program::sendChecks(Prompter &answers)
{
    // The lambda captures this Program, so the returned checks must not outlive it.
    auto checks = std::make_unique<SendChecks>(store, *settings, answers,
                                               [this] { return startup::readCreditFile(folder.root()); });
    checks->setScripted(true);
    return checks;
}

} // namespace lumo::cli
