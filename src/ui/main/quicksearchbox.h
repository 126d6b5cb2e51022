#pragma once

#include "contacts/filterbuilder.h"

#include <QLineEdit>
#include <functional>

class QBoxLayout;
class QToolButton;

namespace lumo {

// A quick-search box: its hint stands in the box in grey; entering empties it, leaving puts the
// hint back. The searches take the typed text, never the hint. Another window taking the focus
// (or the box's own menu) is no leaving: the typed text stays.
class QuickSearchBox : public QLineEdit {
    Q_OBJECT
public:
    // `blackWhileTyping`: the box's text turns black on entering (the side bar's number box and
    // every box of the main menu); the other boxes keep the grey.
    QuickSearchBox(quicksearch::Kind kind, bool blackWhileTyping, const QString &initialHint, QWidget *parent = nullptr);
    quicksearch::Kind kind() const { return m_kind; }
    // What the user typed (or a search wrote back); empty while the box shows a hint.
    QString typedText() const { return m_hintShown ? QString() : text(); }

    // A row of label, box and search button (which takes no focus, so the typed text survives
    // its click); `search` runs on the button and on Enter.
    static QuickSearchBox *addRow(QBoxLayout *layout, quicksearch::Kind kind, bool blackWhileTyping,
                                  const QString &initialHint, QWidget *parent, const QString &objectName,
                                  const std::function<void(QuickSearchBox *)> &search);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setColour(const QColor &c);
    void showHint(const QString &hint);
    quicksearch::Kind m_kind;
    bool m_black;
    bool m_hintShown = false;
    bool m_writingHint = false;
};

} // namespace lumo
