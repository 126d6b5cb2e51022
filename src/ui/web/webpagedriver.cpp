/*
 * Drives a web page for the phone steps and answers their questions from a stored copy of the
 * loaded document. A finished load goes from loaded() through a reading script to read(), which
 * fills the copy and then reports pageCompleted; a new load empties it. Lookups use that copy,
 * while value changes and clicks are sent to the live page as scripts. The load counter ties each
 * reading to its document, and callers should wait for pageCompleted before asking about elements.
 */
#include "webpagedriver.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace lumo {

namespace {
const QString MsgNoElement = QStringLiteral("Sayfada \"%1\" öğesi yok.");

// The whole reading of a loaded document. An element's value is the one the HTML gave it (a box's
// default value, else its "value" attribute), never one a page script set afterwards; it is
// shown when it is no hidden input, has a box inside the page and no style of its own or of an
// ancestor hides it or makes it transparent.
const QString ReadPage = QStringLiteral(R"((function () {
  function shown(e) {
    if (e.tagName === 'INPUT' && String(e.type).toLowerCase() === 'hidden') return false;
    if (e.getClientRects().length === 0) return false;
    var r = e.getBoundingClientRect();
    if (r.width < 1 || r.height < 1 || r.right + window.scrollX <= 0 || r.bottom + window.scrollY <= 0) return false;
    var s = getComputedStyle(e);
    if (s.visibility !== 'visible') return false;
    for (var p = e; p && p.nodeType === 1; p = p.parentElement)
      if (parseFloat(getComputedStyle(p).opacity) === 0) return false;
    return true;
  }
  var values = [];
  var all = document.querySelectorAll('[id]');
  for (var i = 0; i < all.length; i++) {
    var e = all[i];
    var given = ('defaultValue' in e) ? String(e.defaultValue) : (e.getAttribute('value') || '');
    values.push([String(e.id), given, shown(e)]);
  }
  var root = document.documentElement;
  return { html: root ? root.outerHTML : '', text: document.body ? document.body.innerText : '', values: values };
})())");

// `find` is the first element whose id matches without regard to letter case, in document order.
const QString Wrapper = QStringLiteral(R"((function (args) {
  function find(id) {
    var wanted = String(id).toLowerCase();
    var all = document.querySelectorAll('[id]');
    for (var i = 0; i < all.length; i++)
      if (String(all[i].id).toLowerCase() === wanted) return all[i];
    return null;
  }
  %1
})(%2))");
} // namespace

void QuietWebPage::javaScriptAlert(const QUrl &origin, const QString &msg)
{
    if (m_quiet)
        Q_EMIT heldMessage(msg);
    else
        QWebEnginePage::javaScriptAlert(origin, msg);
}

bool QuietWebPage::javaScriptConfirm(const QUrl &origin, const QString &msg)
{
    if (!m_quiet)
        return QWebEnginePage::javaScriptConfirm(origin, msg);
    Q_EMIT heldMessage(msg);
    // The page's script receives false, the same answer as a press on Cancel.
    return false;
}

bool QuietWebPage::javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &defaultValue, QString *result)
{
    if (!m_quiet)
        return QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
    Q_EMIT heldMessage(msg);
    // `result` is left untouched; with false the page's script gets null, as after Cancel.
    return false;
}

WebPageDriver::WebPageDriver(QWebEngineView *view, QuietWebPage *page, QObject *parent)
    : eokul::PageDriver(parent), m_view(view), m_page(page)
{
    // The main frame's loads only: a load cut short by the next one completes nothing.
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            // Raising the counter makes pending answers of the previous document stale. With the
            // copy emptied as well, a question asked during the load finds no element rather than
            // one from the old page.
            ++m_load;
            m_html.clear();
            m_text.clear();
            m_values.clear();
            m_shown.clear();
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            loaded(true);
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            loaded(false);
            break;
        // A stopped load ends up here and reports no completion.
        default:
            break;
        }
    });
    connect(m_page, &QuietWebPage::heldMessage, this, &eokul::PageDriver::pageMessage);
}

// Reports a failed load without reading anything, so the copy stays as empty as the load's start
// left it. The report is queued, and the counter is compared again when it runs: if load 3 failed
// but load 4 has started meanwhile, the report for 3 is dropped.
void WebPageDriver::loaded(bool ok)
{
    // The script's callback is not tied to this object's lifetime and may come after its deletion;
    // the guarded pointer is then null.
    QPointer<WebPageDriver> self(this);
    const int load = m_load;
    if (!ok) {
        QTimer::singleShot(0, this, [this, load] {
            if (load == m_load)
                Q_EMIT pageCompleted(false);
        });
        return;
    }
    m_page->runJavaScript(ReadPage, QWebEngineScript::ApplicationWorld, [self, load](const QVariant &answer) {
        // Checked here and once more in the queued call, because another load may start or the
        // driver may be deleted between the two.
        if (!self || load != self->m_load)
            return;
        // Reported from the event loop, not from inside the browser's own callback.
        QTimer::singleShot(0, self.data(), [self, load, answer] {
            if (self && load == self->m_load)
                self->read(answer);
        });
    });
}

void WebPageDriver::read(const QVariant &answer)
{
    const QVariantMap page = answer.toMap();
    m_html = page.value(QStringLiteral("html")).toString();
    m_text = page.value(QStringLiteral("text")).toString();
    m_values.clear();
    m_shown.clear();
    // Each entry is id, value, shown. Ids are stored in lower case and the first one wins, as in
    // the wrapper's find(): of "Ad" followed by "AD", the first is kept under "ad". Both sides
    // must follow the same rule, or a value would be read from one element and a click sent to
    // another.
    for (const QVariant &pair : page.value(QStringLiteral("values")).toList()) {
        const QVariantList p = pair.toList();
        const QString id = p.value(0).toString().toLower();
        if (!id.isEmpty() && !m_values.contains(id)) {
            m_values.insert(id, p.value(1).toString());
            if (p.value(2).toBool())
                m_shown.insert(id);
        }
    }
    Q_EMIT pageCompleted(true);
}

void WebPageDriver::navigate(const QString &address)
{
    // fromUserInput() supplies a scheme when the user typed an address without one.
    m_view->setUrl(QUrl::fromUserInput(address.trimmed()));
}

void WebPageDriver::stop()
{
    m_page->triggerAction(QWebEnginePage::Stop);
}

QString WebPageDriver::currentAddress() const
{
    return m_page->url().toString();
}

QString WebPageDriver::pageHtml()
{
    // This is the HTML as it was at the reading; later changes by page scripts or
    // setElementValue() do not appear in it.
    return m_html;
}

QString WebPageDriver::pageText()
{
    return m_text;
}

bool WebPageDriver::hasElement(const QString &id)
{
    return m_values.contains(id.toLower());
}

QString WebPageDriver::elementValue(const QString &id)
{
    const auto it = m_values.constFind(id.toLower());
    if (it == m_values.cend())
        throw eokul::PageError(MsgNoElement.arg(id));
    return *it;
}

bool WebPageDriver::elementShown(const QString &id)
{
    if (!hasElement(id))
        throw eokul::PageError(MsgNoElement.arg(id));
    return m_shown.contains(id.toLower());
}

// Changes the copy at once, so a following elementValue() returns the new value although the
// script has only been sent. An id absent from the copy throws before anything reaches the page.
void WebPageDriver::setElementValue(const QString &id, const QString &value)
{
    const auto it = m_values.find(id.toLower());
    if (it == m_values.end())
        throw eokul::PageError(MsgNoElement.arg(id));
    *it = value;
    send(QStringLiteral("var e = find(args[0]); if (e) { e.value = args[1]; e.setAttribute('value', args[1]); }"),
         {id, value});
}

void WebPageDriver::click(const QString &id)
{
    if (!hasElement(id))
        throw eokul::PageError(MsgNoElement.arg(id));
    // The script looks the element up again in the live page and does nothing if it has gone since
    // the reading.
    send(QStringLiteral("var e = find(args[0]); if (e) e.click();"), {id});
}

void WebPageDriver::setQuiet(bool quiet)
{
    m_page->setQuiet(quiet);
}

// Both placeholders are filled by one arg() call, which does not search the inserted text again,
// so a value such as "50%2" stays as it is. The compact JSON array is also a valid script literal
// and becomes `args`.
void WebPageDriver::send(const QString &body, const QJsonArray &args)
{
    // Values reach the script as JSON, never as script text.
    m_page->runJavaScript(Wrapper.arg(body, QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))),
                          QWebEngineScript::ApplicationWorld);
}

} // namespace lumo
