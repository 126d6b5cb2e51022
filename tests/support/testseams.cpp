/*
 * Answers the program's dialogs from prepared queues and keeps a record of what was shown. A
 * question is recorded first, then onShow runs, and only then is the front of the matching queue
 * taken, so onShow can still queue the answer. Yes/no answers, three-way choices, inputs and files
 * wait in separate queues.
 */
#include "testseams.h"

namespace lumo::test {

void TestPrompter::record(Kind kind, const QString &title, const QString &text, bool defaultNo, const QString &third)
{
    m_records.push_back({kind, title, text, defaultNo, third});
    // The callback gets a reference into m_records, which holds only until another message is
    // recorded or clear() is called.
    if (onShow)
        onShow(m_records.back());
}

void TestPrompter::info(const QString &text, const QString &title)
{
    record(Kind::Info, title, text);
}

bool TestPrompter::ask(const QString &text, const QString &title)
{
    return answer(text, title, false);
}

bool TestPrompter::askDefaultNo(const QString &text, const QString &title)
{
    return answer(text, title, true);
}

bool TestPrompter::answer(const QString &text, const QString &title, bool defaultNo)
{
    record(Kind::Ask, title, text, defaultNo);
    if (m_asks.empty())
        return false;
    const bool a = m_asks.front();
    m_asks.pop_front();
    return a;
}

Choice TestPrompter::choose(const QString &text, const QString &third, const QString &title)
{
    // Recorded with defaultNo set, like askDefaultNo(), but answered from m_choices.
    record(Kind::Ask, title, text, true, third);
    if (m_choices.empty())
        return Choice::No;
    const Choice c = m_choices.front();
    m_choices.pop_front();
    return c;
}

std::optional<QString> TestPrompter::input(const QString &title, const QString &prompt, const QString &preset)
{
    record(Kind::Input, title, prompt);
    if (m_inputs.empty())
        return std::nullopt;
    // A queued nullopt is a cancel too, which lets a test cancel one input and answer the next.
    auto a = m_inputs.front();
    m_inputs.pop_front();
    return a;
}

QString TestPrompter::openFile(const QString &filter, const QString &dir, const QString &title)
{
    record(Kind::OpenFile, title, filter);
    if (m_files.empty())
        return {};
    const QString f = m_files.front();
    m_files.pop_front();
    return f;
}

QString TestPrompter::saveFile(const QString &filter, const QString &dir, const QString &defaultSuffix, const QString &title)
{
    record(Kind::SaveFile, title, filter);
    // Shares m_files with openFile(), so paths must be queued in the order the dialogs appear.
    if (m_files.empty())
        return {};
    const QString f = m_files.front();
    m_files.pop_front();
    return f;
}

void TestPrompter::report(const QString &title, const QString &heading, const QStringList &lines)
{
    // Stored directly because record() has no parameter for the lines.
    m_records.push_back({Kind::Report, title, heading, false, {}, lines});
    if (onShow)
        onShow(m_records.back());
}

std::vector<TestPrompter::Record> TestPrompter::reports() const
{
    std::vector<Record> out;
    for (const auto &r : m_records)
        if (r.kind == Kind::Report)
            out.push_back(r);
    return out;
}

QStringList TestPrompter::infos() const
{
    QStringList out;
    for (const auto &r : m_records)
        if (r.kind == Kind::Info)
            out << r.text;
    return out;
}

QStringList TestPrompter::texts() const
{
    QStringList out;
    for (const auto &r : m_records)
        out << r.text;
    return out;
}

} // namespace lumo::test
