#pragma once

#include "core/seams.h"

#include <QRect>
#include <memory>

class QDialog;
class QWidget;

namespace lumo {

// The prompter's dialogs, built to fit `room` (the screen's available area): a text too long
// for a plain box goes into a scrolling view, so the buttons stay on the screen.
namespace promptbox {
enum class Kind { Info, Question };
// `defaultNo`: a question whose default (and Escape) button is "Hayır".
std::unique_ptr<QDialog> message(Kind kind, const QString &text, const QString &title, const QRect &room,
                                 QWidget *parent = nullptr, bool defaultNo = false);
// True when the dialog `message` made was closed with "Evet" (or "Tamam").
bool accepted(QDialog &dialog, int execResult);
// A list of messages with "Kopyala", "Yazdır" and "Kapat".
std::unique_ptr<QDialog> report(const QString &title, const QString &heading, const QStringList &lines, const QRect &room,
                                QWidget *parent = nullptr);
// The available area of the screen the active window is on.
QRect screenRoom();
} // namespace promptbox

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
    void report(const QString &title, const QString &heading, const QStringList &lines) override;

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
