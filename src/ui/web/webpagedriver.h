#pragma once

#include "imports/eokulphones.h"

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QWebEnginePage>

class QWebEngineView;

namespace lumo {

// A page whose own message boxes (alert, confirm, prompt) can be held back while a run drives
// it, so that no box waits for a click in the middle of a run; their texts are passed on.
class QuietWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;
    void setQuiet(bool quiet) { m_quiet = quiet; }

Q_SIGNALS:
    void heldMessage(const QString &text);

protected:
    void javaScriptAlert(const QUrl &origin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &origin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &defaultValue, QString *result) override;

private:
    bool m_quiet = false;
};

// The e-Okul page driver over Qt WebEngine. When the main frame has loaded a document, one
// script (in a world of its own, out of the page scripts' reach) reads its HTML, its text and
// the value of every element with an id; the completion is reported once that reading is in,
// and the questions of the steps are answered from it. Setting a value and clicking are sent
// to the page in order without waiting: a step never waits for the browser inside an event of
// the browser's, where its answers could not arrive.
class WebPageDriver final : public eokul::PageDriver {
    Q_OBJECT
public:
    WebPageDriver(QWebEngineView *view, QuietWebPage *page, QObject *parent = nullptr);

    void navigate(const QString &address) override;
    void stop() override;
    QString currentAddress() const override;
    QString pageHtml() override;
    QString pageText() override;
    bool hasElement(const QString &id) override;
    QString elementValue(const QString &id) override;
    bool elementShown(const QString &id) override;
    void setElementValue(const QString &id, const QString &value) override;
    void click(const QString &id) override;
    void setQuiet(bool quiet) override;

private:
    void loaded(bool ok);
    void read(const QVariant &answer);
    // Runs `body` (which sees `args` and `find(id)`) in the page; nothing comes back.
    void send(const QString &body, const QJsonArray &args);

    QWebEngineView *m_view;
    QuietWebPage *m_page;
    int m_load = 0; // counts started loads, so a late reading of an older document is dropped
    QString m_html;
    QString m_text;
    QHash<QString, QString> m_values; // lower-case id -> value of the first element with it
    QSet<QString> m_shown;            // lower-case ids whose first element the page shows
};

} // namespace lumo
