/*
 * Delivers a parsed key sequence to a widget as press and release events, one stroke at a time.
 */
#include "ui/widgets/keysender.h"

#include "core/keys.h"
#include "core/seams.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace lumo {

void sendKeys(const QString &sequence, Prompter &prompter, QWidget *target)
{
    const keys::Parsed parsed = keys::parse(sequence);
    QWidget *w = target ? target : QApplication::focusWidget();
    if (w) {
        for (const keys::Stroke &s : parsed.strokes) {
            const auto mods = Qt::KeyboardModifiers(s.modifiers);
            QKeyEvent press(QEvent::KeyPress, s.key, mods, s.text);
            QKeyEvent release(QEvent::KeyRelease, s.key, mods, s.text);
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    }
    // Shown last: strokes that were parsed are sent even when there is an error, and it appears
    // even without a widget.
    if (!parsed.error.isEmpty())
        prompter.info(parsed.error, keys::Title);
}

} // namespace lumo
