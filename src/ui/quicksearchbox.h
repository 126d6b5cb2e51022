#pragma once

#include "contacts/filterbuilder.h"

#include <QLineEdit>
#include <functional>

class QBoxLayout;
class QToolButton;

namespace lumo {

// A quick-search box: its hint stands in the box in grey; entering empties it, leaving puts the
// hint back. The searches take whatever the box holds.
class QuickSearchBox : public QLineEdit {
    Q_OBJECT
public:
    // `blackWhileTyping`: the box's text turns black on entering (the side bar's number box and
    // every box of the main menu); the other boxes keep the grey.
    QuickSearchBox(quicksearch::Kind kind, bool blackWhileTyping, const QString &initialHint, QWidget *parent = nullptr);
    quicksearch::Kind kind() const { return m_kind; }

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
    quicksearch::Kind m_kind;
    bool m_black;
};

} // namespace lumo
