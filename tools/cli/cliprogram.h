#pragma once

// What every lumosms-cli command shares: the console prompter, option parsing and the program
// folder opened as the windows open it.

#include "core/seams.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/store.h"
#include "messaging/sendchecks.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace lumo::cli {

// Messages go to standard error, "\r" as a line break; questions are answered "no". A question
// whose default is "Hayır" (a paid sending that would repeat) is answered yes with `--yes`, by the
// user on a terminal, and otherwise no, which `declined()` then tells.
class ConsolePrompter : public Prompter {
public:
    explicit ConsolePrompter(QTextStream &err) : m_err(err) {}
    void info(const QString &text, const QString &title = {}) override { print(text, title); }
    bool ask(const QString &text, const QString &title = {}) override;
    bool askDefaultNo(const QString &text, const QString &title = {}) override;
    void setAssumeYes(bool on) { m_assumeYes = on; }
    bool declined() const { return m_declined; }
    std::optional<QString> input(const QString &title, const QString &prompt, const QString &) override;
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    // The heading, then one message per line.
    void report(const QString &title, const QString &heading, const QStringList &lines) override;

private:
    void print(QString text, const QString &title);
    QTextStream &m_err;
    bool m_assumeYes = false;
    bool m_declined = false;
};

// After a question of a sending was answered no without a terminal to ask on.
inline const QString MsgUseYes = QStringLiteral("Gönderilmedi; yine de göndermek için --yes ekleyiniz.");

struct UsageError {
    QString text;
};

// Options of the form "--name value" and flags "--name"; the rest are positional words.
struct Parsed {
    QStringList words;
    QHash<QString, QString> values;
    QSet<QString> flags;
    bool has(const QString &n) const { return values.contains(n) || flags.contains(n); }
    QString value(const QString &n) const { return values.value(n); }
};

// Throws UsageError for an unknown option or a missing value.
Parsed parse(const QStringList &args, const QSet<QString> &valueOptions, const QSet<QString> &flagOptions);

// The program folder, its settings and its contact database, opened as the program opens them.
class Program {
public:
    Program(const Parsed &global, QTextStream &err, const QString &executableDir);

    void openDatabase();
    AccountValues account() { return accountFromRow(store.kullanicilar()); }
    // The checks before a sending, as the windows run them, with the credit kept in "buff.txt";
    // their questions go to `answers` and need `--yes`.
    std::unique_ptr<SendChecks> sendChecks(Prompter &answers);

    ConsolePrompter prompter;
    StandardShell shell;
    SystemClock clock;
    ProgramFolder folder;
    std::unique_ptr<DegerDeposu> settings;
    Store store;
};

} // namespace lumo::cli
