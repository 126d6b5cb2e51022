#pragma once

#include "core/seams.h"

class QWidget;

namespace lumo {

// Real dialogs. A "\r" inside a text is a line break.
class QtPrompter final : public Prompter {
public:
    void info(const QString &text, const QString &title = {}) override;
    bool ask(const QString &text, const QString &title = {}) override;
    bool askDefaultNo(const QString &text, const QString &title = {}) override;
    Choice choose(const QString &text, const QString &third, const QString &title = {}) override;
    std::optional<QString> input(const QString &title, const QString &prompt, const QString &preset = {}) override;
    QString openFile(const QString &filter, const QString &dir, const QString &title = {}) override;
    QString saveFile(const QString &filter, const QString &dir, const QString &defaultSuffix = {},
                     const QString &title = {}) override;

    // "Excel ve Calc dosyaları|*.xls;*.xlsx;*.ods;*.fods|Tüm dosyalar|*.*" in Qt's own filter form.
    static QString qtFilter(const QString &pipeFilter);
};

class QtShell final : public StandardShell {
public:
    void openUrl(const QString &url) override;
    void openPath(const QString &path) override;
};

class QtClipboard final : public Clipboard {
public:
    QString text() const override;
    void setText(const QString &text) override;
};

} // namespace lumo
