#pragma once

#include "core/seams.h"

#include <QDateTime>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace lumo::test {

// Records every text the program shows and answers its questions from queues.
class TestPrompter : public Prompter {
public:
    enum class Kind { Info, Ask, Input, OpenFile, SaveFile, Report };
    struct Record {
        Kind kind;
        QString title;
        QString text;           // a report's heading for a report
        bool defaultNo = false; // a question whose default button is "Hayır"
        QString third;          // the third button of a three-choice question
        QStringList lines{};    // a report's lines
    };

    void info(const QString &text, const QString &title = {}) override;
    bool ask(const QString &text, const QString &title = {}) override;
    bool askDefaultNo(const QString &text, const QString &title = {}) override;
    // Recorded as a question (Kind::Ask).
    Choice choose(const QString &text, const QString &third, const QString &title = {}) override;
    std::optional<QString> input(const QString &title, const QString &prompt, const QString &preset = {}) override;
    QString openFile(const QString &filter, const QString &dir, const QString &title = {}) override;
    QString saveFile(const QString &filter, const QString &dir, const QString &defaultSuffix = {},
                     const QString &title = {}) override;
    void report(const QString &title, const QString &heading, const QStringList &lines) override;

    // Answers, used in order; an empty queue answers "no", cancel, or no file.
    void queueAsk(bool answer) { m_asks.push_back(answer); }
    // Answers of the three-choice questions, apart from the Yes/No ones; an empty queue: "Hayır".
    void queueChoice(Choice answer) { m_choices.push_back(answer); }
    void queueInput(std::optional<QString> answer) { m_inputs.push_back(std::move(answer)); }
    void queueFile(const QString &path) { m_files.push_back(path); }

    const std::vector<Record> &records() const { return m_records; }
    // The texts of the info boxes, in order.
    QStringList infos() const;
    QStringList texts() const;
    // The lists shown with `report`, in order.
    std::vector<Record> reports() const;
    void clear() { m_records.clear(); }
    // Runs whenever a message is shown (for example to close a window from inside it).
    std::function<void(const Record &)> onShow;

private:
    void record(Kind kind, const QString &title, const QString &text, bool defaultNo = false, const QString &third = {});
    bool answer(const QString &text, const QString &title, bool defaultNo);
    std::vector<Record> m_records;
    std::deque<bool> m_asks;
    std::deque<Choice> m_choices;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<QString> m_files;
};

class TestShell : public Shell {
public:
    TestShell() = default;
    TestShell(QString documents, QString desktop, QString temp)
        : documents(std::move(documents)), desktop(std::move(desktop)), temp(std::move(temp))
    {}
    void openUrl(const QString &url) override { opened << url; }
    void openPath(const QString &path) override { opened << path; }
    QString documentsDir() const override { return documents; }
    QString desktopDir() const override { return desktop; }
    QString tempDir() const override { return temp; }

    QString documents, desktop, temp;
    QStringList opened;
};

class TestClipboard : public Clipboard {
public:
    QString text() const override { return content; }
    void setText(const QString &t) override { content = t; }
    QString content;
};

class FixedClock : public Clock {
public:
    // Time stands still until a test assigns current; the default is local time.
    explicit FixedClock(QDateTime t = QDateTime(QDate(2026, 12, 15), QTime(10, 0))) : current(std::move(t)) {}
    QDateTime now() const override { return current; }
    QDateTime current;
};

} // namespace lumo::test
