#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lumo {

// The answer to a question with a third button beside "Evet" and "Hayır".
enum class Choice { Yes, No, Third };

// Every message box, question, input box and file dialog goes through a Prompter, so that tests
// can read the exact texts and answer the questions. A "\r" inside a text is a line break.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void info(const QString &text, const QString &title = {}) = 0;
    virtual bool ask(const QString &text, const QString &title = {}) = 0;
    // A question before something paid that may repeat: "Hayır" is the default button, so Enter
    // or a hasty click sends nothing.
    virtual bool askDefaultNo(const QString &text, const QString &title = {}) { return ask(text, title); }
    // "Evet", `third` and "Hayır", the last the default button. A prompter that has no third
    // button asks Yes/No.
    virtual Choice choose(const QString &text, const QString &third, const QString &title = {})
    {
        return ask(text, title) ? Choice::Yes : Choice::No;
    }
    virtual std::optional<QString> input(const QString &title, const QString &prompt, const QString &preset = {}) = 0;
    // Empty text when cancelled.
    virtual QString openFile(const QString &filter, const QString &dir, const QString &title = {}) = 0;
    virtual QString saveFile(const QString &filter, const QString &dir, const QString &defaultSuffix = {},
                             const QString &title = {}) = 0;
    // Many messages of one run as one list the user can read, copy, print and close: `heading`
    // says what they are and how many, `lines` are the messages themselves.
    virtual void report(const QString &title, const QString &heading, const QStringList &lines) = 0;
};

// The messages of a run that may meet many rows. Each is held until the run ends (or `show`):
// a kind met at most `Few` times is shown box by box as before, a kind met more often is shown
// as one list whose heading gives the count. The first message of a kind leads its list.
class RunMessages {
public:
    static constexpr int Few = 3;
    explicit RunMessages(Prompter &prompter, QString title = {});
    ~RunMessages(); // shows what is still held
    RunMessages(const RunMessages &) = delete;
    RunMessages &operator=(const RunMessages &) = delete;

    // `heading` names the kind and holds "%1" for the count ("%1 kayıt aktarılamadı:").
    void add(const QString &heading, const QString &message);
    // Shows the messages held, in the order met; a list stands where its kind was first met.
    void show();
    int count() const { return int(m_held.size()); }

private:
    struct Held {
        QString heading;
        QString message;
    };
    Prompter &m_prompter;
    QString m_title;
    std::vector<Held> m_held;
};

// The desktop: web addresses, files and folders opened with their default programs, and the
// user's folders.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void openUrl(const QString &url) = 0;
    virtual void openPath(const QString &path) = 0; // a file with its program, a folder in the file browser
    virtual QString documentsDir() const = 0;
    virtual QString desktopDir() const = 0;
    virtual QString tempDir() const = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
};

// Everything that reads "now" or "today" asks the clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// Folders from QStandardPaths; opening pages and files is left to the windowing layer, so this
// one only records the last request (used by the command-line companion).
class StandardShell : public Shell {
public:
    void openUrl(const QString &url) override { m_lastOpened = url; }
    void openPath(const QString &path) override { m_lastOpened = path; }
    QString documentsDir() const override;
    QString desktopDir() const override;
    QString tempDir() const override;
    const QString &lastOpened() const { return m_lastOpened; }

private:
    QString m_lastOpened;
};

} // namespace lumo
