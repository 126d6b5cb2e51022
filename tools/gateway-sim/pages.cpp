// The gateway's web pages: plain Turkish HTML, everything echoed back escaped.
#include "gateway.h"

#include "params.h"

#include <QUrl>

namespace gatewaysim {

// Relies on toHtmlEscaped() for angle brackets, ampersands and double quotes, then adds the
// apostrophe, so the result also fits inside a single-quoted attribute.
QString htmlEscape(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // Must come after toHtmlEscaped(): done before it, the ampersand of the new entity would
    // itself be escaped and the reader would see the entity as text.
    out.replace(u'\'', QStringLiteral("&#39;"));
    return out;
}

QString formatTime(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// The title is escaped here, but bodyHtml goes in untouched, so each caller must escape whatever
// it echoes before building the fragment.
Response htmlPage(const QString &title, const QString &bodyHtml, int status)
{
    Response r;
    r.status = status;
    r.contentType = QByteArrayLiteral("text/html; charset=utf-8");
    // One arg() call with both values fills the markers in a single pass, so a "%1" that came in
    // with the body stays plain text. Chained calls would substitute inside the inserted text.
    const QString page = QStringLiteral(
                             "<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                             "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
                             "td,th{border:1px solid #999;padding:.25em .5em;text-align:left;vertical-align:top}"
                             "td.mesaj{white-space:pre-wrap}</style>\n</head>\n<body>\n<h1>%1</h1>\n%2\n"
                             "<p><a href=\"/\">Ana sayfa</a></p>\n</body>\n</html>\n")
                             .arg(htmlEscape(title), bodyHtml);
    r.body = page.toUtf8();
    return r;
}

namespace {

QString cell(const QString &text)
{
    return QStringLiteral("<td>") + htmlEscape(text) + QStringLiteral("</td>");
}

QString messageCell(const QString &text)
{
    return QStringLiteral("<td class=\"mesaj\">") + htmlEscape(text) + QStringLiteral("</td>");
}

QString headerRow(const QStringList &titles)
{
    QString row = QStringLiteral("<tr>");
    for (const QString &t : titles)
        row += QStringLiteral("<th>") + htmlEscape(t) + QStringLiteral("</th>");
    return row + QStringLiteral("</tr>\n");
}

// Prepares a value for a query string: "a&b" becomes "a%26b" and cannot start a new parameter. The
// encoded result is pure ASCII, so fromLatin1() loses nothing.
QString enc(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The last ten digits name a mobile line whichever of its written forms was used.
QString lineKey(const QString &number)
{
    // "+90 532 123 45 67" becomes 905321234567 and then 5321234567, the same key as for
    // "05321234567". Fewer than ten digits are all kept; with no digit the key is empty.
    QString digits;
    for (QChar c : number)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits.right(10);
}

} // namespace

std::optional<Response> Gateway::checkReportKey(const Params &p, Account **account)
{
    const QString user = p.get(QStringLiteral("k"));
    if (user.isEmpty())
        return htmlPage(QStringLiteral("Hata"), QStringLiteral("<p>Kullanıcı adı (k) belirtilmemiş.</p>"), 400);
    if (!p.has(QStringLiteral("k_k")))
        return htmlPage(QStringLiteral("Hata"), QStringLiteral("<p>Doğrulama kodu (k_k) belirtilmemiş.</p>"), 400);
    *account = findAccount(user);
    if (!*account)
        return htmlPage(QStringLiteral("Hata"), QStringLiteral("<p>Kullanıcı bulunamadı: %1</p>").arg(htmlEscape(user)), 404);
    if (m_options.kkFactor && m_options.kkOffset) {
        const QString expected = QString::number(kkValue(user, *m_options.kkFactor, *m_options.kkOffset));
        if (p.get(QStringLiteral("k_k")) != expected)
            return htmlPage(QStringLiteral("Hata"), QStringLiteral("<p>Doğrulama kodu (k_k) hatalı.</p>"), 403);
    }
    return std::nullopt;
}

Response Gateway::reportSendings(const Params &p)
{
    Account *account = nullptr;
    if (auto r = checkReportKey(p, &account))
        return *r;
    const QDateTime at = now();
    const QString key = QStringLiteral("&k=") + enc(account->user) + QStringLiteral("&k_k=") +
        enc(p.get(QStringLiteral("k_k")));
    QString body = QStringLiteral("<p>Kullanıcı: <b>%1</b> &mdash; kalan kontör: <b>%2</b></p>\n")
                       .arg(htmlEscape(account->user))
                       .arg(account->credit);
    QString rows;
    int count = 0;
    for (qsizetype i = m_sendings.size() - 1; i >= 0; --i) {
        const Sending &s = m_sendings[i];
        if (s.user != account->user)
            continue;
        ++count;
        int tally[4] = {0, 0, 0, 0};
        for (const SentMessage &m : s.messages)
            ++tally[int(stateOf(s, m, at)) - 3490];
        const QString id = QString::number(s.id);
        rows += QStringLiteral("<tr><td><a href=\"/durumsms.php?kn=%1%2\">%1</a></td>").arg(id, htmlEscape(key));
        rows += cell(formatTime(s.time)) + cell(s.scheduled ? formatTime(s.release) : QString()) + cell(s.kind) +
            cell(s.originator) + cell(s.description) + cell(QString::number(s.messages.size())) +
            cell(QString::number(s.units)) + cell(QString::number(tally[1])) + cell(QString::number(tally[0])) +
            cell(QString::number(tally[2])) + cell(QString::number(tally[3])) +
            messageCell(s.messages.isEmpty() ? QString() : s.messages.first().text) + QStringLiteral("</tr>\n");
    }
    if (count == 0) {
        body += QStringLiteral("<p>Henüz gönderim yok.</p>");
    } else {
        body += QStringLiteral("<table>\n") +
            headerRow({QStringLiteral("Kimlik"), QStringLiteral("Tarih"), QStringLiteral("İleri tarih"),
                       QStringLiteral("Tür"), QStringLiteral("Başlık"), QStringLiteral("Açıklama"), QStringLiteral("Alıcı"),
                       QStringLiteral("Kontör"), QStringLiteral("İletilen"), QStringLiteral("Bekleyen"),
                       QStringLiteral("Kapalı"), QStringLiteral("Hatalı"), QStringLiteral("İlk mesaj")}) +
            rows + QStringLiteral("</table>");
    }
    return htmlPage(QStringLiteral("Gönderilen SMS'ler"), body);
}

Response Gateway::reportNumbers(const Params &p)
{
    Account *account = nullptr;
    if (auto r = checkReportKey(p, &account))
        return *r;
    QStringList wanted;
    QStringList shown;
    for (const QString &name : {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}) {
        const QString key = lineKey(p.get(name));
        if (!key.isEmpty()) {
            wanted << key;
            shown << p.get(name);
        }
    }
    const QDateTime at = now();
    QString rows;
    for (qsizetype i = m_sendings.size() - 1; i >= 0; --i) {
        const Sending &s = m_sendings[i];
        if (s.user != account->user)
            continue;
        for (const SentMessage &m : s.messages) {
            if (!wanted.contains(lineKey(m.recipient.number)))
                continue;
            rows += QStringLiteral("<tr>") + cell(QString::number(s.id)) + cell(formatTime(s.time)) +
                cell(m.recipient.number) + cell(m.recipient.tag) + messageCell(m.text) + cell(stateName(stateOf(s, m, at))) +
                QStringLiteral("</tr>\n");
        }
    }
    QString body = QStringLiteral("<p>Numaralar: %1</p>\n")
                       .arg(shown.isEmpty() ? QStringLiteral("(yok)") : htmlEscape(shown.join(QStringLiteral(", "))));
    if (rows.isEmpty())
        body += QStringLiteral("<p>Bu numaralara gönderim bulunamadı.</p>");
    else
        body += QStringLiteral("<table>\n") +
            headerRow({QStringLiteral("Kimlik"), QStringLiteral("Tarih"), QStringLiteral("Numara"), QStringLiteral("Etiket"),
                       QStringLiteral("Mesaj"), QStringLiteral("Durum")}) +
            rows + QStringLiteral("</table>");
    return htmlPage(QStringLiteral("Öğrenciye Gönderilen SMS'ler"), body);
}

Response Gateway::reportMessage(const Params &p)
{
    Account *account = nullptr;
    if (auto r = checkReportKey(p, &account))
        return *r;
    bool ok = false;
    const qint64 id = p.get(QStringLiteral("kn")).trimmed().toLongLong(&ok);
    const Sending *s = ok ? findSending(id) : nullptr;
    if (!s || s->user != account->user)
        return htmlPage(QStringLiteral("Mesaj Durumu"),
                        QStringLiteral("<p>Mesaj bulunamadı: %1</p>").arg(htmlEscape(p.get(QStringLiteral("kn")))), 404);
    const QDateTime at = now();
    QString body = QStringLiteral("<p>Kimlik: <b>%1</b>, tarih: %2%3, başlık: %4, açıklama: %5, kontör: %6</p>\n")
                       .arg(QString::number(s->id), formatTime(s->time),
                            s->scheduled ? QStringLiteral(", ileri tarih: ") + formatTime(s->release) : QString(),
                            htmlEscape(s->originator), htmlEscape(s->description), QString::number(s->units));
    body += QStringLiteral("<table>\n") +
        headerRow({QStringLiteral("Sıra"), QStringLiteral("Numara"), QStringLiteral("Etiket"), QStringLiteral("Mesaj"),
                   QStringLiteral("Kontör"), QStringLiteral("Durum")});
    int n = 0;
    for (const SentMessage &m : s->messages)
        body += QStringLiteral("<tr>") + cell(QString::number(++n)) + cell(m.recipient.number) + cell(m.recipient.tag) +
            messageCell(m.text) + cell(QString::number(m.units)) + cell(stateName(stateOf(*s, m, at))) +
            QStringLiteral("</tr>\n");
    body += QStringLiteral("</table>");
    return htmlPage(QStringLiteral("Mesaj Durumu"), body);
}

// Needs only a known user name and no k_k, unlike pageBuy(), which goes through checkReportKey().
Response Gateway::pageOrder(const Params &p)
{
    const QString user = p.get(QStringLiteral("kullanici"));
    const Account *account = findAccount(user);
    if (!account)
        return htmlPage(QStringLiteral("SMS Kontör Siparişi"),
                        QStringLiteral("<p>Kullanıcı bulunamadı: %1</p>").arg(htmlEscape(user)), 404);
    return htmlPage(QStringLiteral("SMS Kontör Siparişi"),
                    QStringLiteral("<p>Kullanıcı: <b>%1</b> &mdash; kalan kontör: <b>%2</b></p>\n"
                                   "<p>Bu bir benzetim sunucusudur; sipariş alınmaz.</p>")
                        .arg(htmlEscape(account->user))
                        .arg(account->credit));
}

Response Gateway::pageBuy(const Params &p)
{
    Account *account = nullptr;
    if (auto r = checkReportKey(p, &account))
        return *r;
    return htmlPage(QStringLiteral("SMS Satın Al"),
                    QStringLiteral("<p>Kullanıcı: <b>%1</b> &mdash; kalan kontör: <b>%2</b></p>\n"
                                   "<p>Bu bir benzetim sunucusudur; satış yapılmaz.</p>")
                        .arg(htmlEscape(account->user))
                        .arg(account->credit));
}

// Echoes k without looking the account up, so an unknown or missing name still gets a 200 page.
Response Gateway::pageWrite(const Params &p)
{
    return htmlPage(QStringLiteral("Bize Yazın"),
                    QStringLiteral("<p>Kullanıcı: <b>%1</b></p>\n<p>Bu bir benzetim sunucusudur; ileti alınmaz.</p>")
                        .arg(htmlEscape(p.get(QStringLiteral("k")))));
}

Response Gateway::pageSupport(const Params &p)
{
    return htmlPage(QStringLiteral("Destek"),
                    QStringLiteral("<p>Konu: <b>%1</b></p>\n<p>Bu bir benzetim sunucusudur; bildirim alınmaz.</p>")
                        .arg(htmlEscape(p.get(QStringLiteral("ackk")))));
}

Response Gateway::pagePanel(const Params &p)
{
    return htmlPage(QStringLiteral("SMS Web Paneli"),
                    QStringLiteral(
                        "<p>Sayfa: <b>%1</b></p>\n<form><p><label>Kullanıcı adı <input name=\"kullanici\"></label></p>"
                        "<p><label>Şifre <input name=\"sifre\" type=\"password\"></label></p>"
                        "<p><button type=\"button\" disabled>Giriş</button></p></form>\n"
                        "<p>Bu bir benzetim sunucusudur; giriş yapılamaz.</p>")
                        .arg(htmlEscape(p.get(QStringLiteral("sayfa")))));
}

Response Gateway::pageRegister(const Params &)
{
    return htmlPage(QStringLiteral("Yeni Kullanıcı Kaydı"),
                    QStringLiteral(
                        "<p>Bu bir benzetim sunucusudur; kayıt alınmaz. Hesaplar sunucu başlatılırken verilir.</p>"));
}

// Builds the list from m_routes, so a new route shows up without a change here. The total counts
// the sendings of all accounts together.
Response Gateway::pageHome(const Params &)
{
    QString links;
    for (const Route &r : m_routes)
        if (r.path != u"/")
            links += QStringLiteral("<li><code>%1 %2</code></li>\n")
                         .arg(QString::fromLatin1(r.methods.join('/')), htmlEscape(r.path));
    return htmlPage(QStringLiteral("SMS Ağ Geçidi Benzetimi"),
                    QStringLiteral("<p>Bu sunucu, SMS ağ geçidinin isteklerini ve cevaplarını yerel olarak taklit eder. "
                                   "Gerçek SMS gönderilmez.</p>\n<p>Toplam gönderim: %1</p>\n<ul>\n%2</ul>")
                        .arg(m_sendings.size())
                        .arg(links));
}

} // namespace gatewaysim
