#pragma once

#include "core/seams.h"

namespace lumo::bench {

// Shows nothing, asks the user nothing: every question gets `answer`, every dialog is cancelled.
class SilentPrompter : public Prompter {
public:
    explicit SilentPrompter(bool answer = false) : m_answer(answer) {}
    void info(const QString &, const QString &) override {}
    bool ask(const QString &, const QString &) override { return m_answer; }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return std::nullopt; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    void report(const QString &, const QString &, const QStringList &) override {}

private:
    bool m_answer;
};

} // namespace lumo::bench
