/*
 * Answers a browser's HTTP requests from data held in the object itself. Bytes gather per socket
 * until a request's head and body are both whole; they are then parsed into a Request, and a chain
 * of path checks picks the page to send. What outlives a connection is the session map, which
 * later requests reach through the cookie handed out at login. The public fields are read afresh
 * for each request, so a test may change them between page loads. Everything runs on socket
 * signals: start() must come first, and the event loop must keep turning.
 */
#include "ui/web/fakeeokul.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace lumo::test {

namespace {
// Decodes a query string or a posted form. QUrlQuery leaves a plus sign as it is, so pluses become
// spaces first, before percent-decoding: "a=1+2%2B3" gives "1 2+3". When a name comes twice, the
// last value stays.
QMap<QString, QString> fields(const QByteArray &encoded)
{
    QMap<QString, QString> out;
    QByteArray plus = encoded;
    plus.replace('+', ' ');
    const QUrlQuery q(QString::fromUtf8(plus));
    for (const auto &[k, v] : q.queryItems(QUrl::FullyDecoded))
        out.insert(k, v);
    return out;
}

QByteArray codeImage(const QString &text)
{
    QImage image(160, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    // The painter has to let go of the image before it is saved.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Content-Length counts bytes, so the body must already be encoded. Each header line in extra has
// to end with its own CRLF, because the blank line that closes the head follows it directly.
QByteArray response(const QByteArray &status, const QByteArray &type, const QByteArray &body, const QByteArray &extra = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nCache-Control: no-store\r\nConnection: close\r\n" + extra + "\r\n" + body;
}
} // namespace

FakeEokul::FakeEokul()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                m_buffers.remove(s);
                // The socket is still emitting its own signal here, so its deletion waits for the
                // event loop.
                s->deleteLater();
            });
        }
    });
}

bool FakeEokul::start()
{
    // Port 0 lets the system choose a free port. url() reads it back, so addresses are usable only
    // after this has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString FakeEokul::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void FakeEokul::serve(QTcpSocket *socket)
{
    // A request may arrive in pieces, so each call adds to what the socket sent before and returns
    // until the rest is there.
    QByteArray &buf = m_buffers[socket];
    buf += socket->readAll();
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Request r;
    const QList<QByteArray> lines = buf.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    const QByteArray target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Without this header the value is empty and reads as 0, so a plain GET is whole as soon as
    // its head is.
    const qsizetype length = r.headers.value("content-length").toLongLong();
    // The 4 is the blank line's CRLF pair: a head of 100 bytes with a body of 20 needs 124 bytes.
    if (buf.size() < end + 4 + length)
        return;
    const qsizetype q = target.indexOf('?');
    r.path = q < 0 ? target : target.left(q);
    if (q >= 0)
        r.form = fields(target.mid(q + 1));
    const auto posted = fields(buf.mid(end + 4, length));
    // Posted fields go in after the query's, so a posted value wins over a query value of the same
    // name.
    for (auto it = posted.begin(); it != posted.end(); ++it)
        r.form.insert(it.key(), it.value());
    // Cleared before answering: closing the socket can run the disconnected handler, which removes
    // the entry buf refers to.
    buf.clear();
    answer(socket, r);
}

void FakeEokul::answer(QTcpSocket *socket, const Request &r)
{
    QString session;
    // From "a=1; oturum=s3" this takes "s3", the text after the 7 characters of the name and
    // equals sign.
    for (const QByteArray &c : r.headers.value("cookie").split(';'))
        if (c.trimmed().startsWith("oturum="))
            session = QString::fromLatin1(c.trimmed().mid(7));
    const bool loggedIn = m_sessions.contains(session);
    const auto send = [socket](const QByteArray &bytes) {
        socket->write(bytes);
        socket->disconnectFromHost();
    };
    const auto redirect = [&](const QString &to, const QByteArray &cookie = {}) {
        send(response("302 Found", "text/html", {}, "Location: " + to.toUtf8() + "\r\n" + cookie));
    };

    if (r.path == "/guvenlikkod.aspx") {
        ++codeImageLoads;
        send(response("200 OK", "image/png", codeImage(code)));
        return;
    }
    if (r.path == "/" || r.path == "/giris.aspx") {
        if (r.method == "POST" && r.form.value(QStringLiteral("kadi")) == user &&
            r.form.value(QStringLiteral("sifre")) == password && r.form.value(QStringLiteral("kod")) == code) {
            // The first login gets "s1", the next "s2". The new session starts at 0, with no
            // student shown.
            const QString id = QStringLiteral("s%1").arg(m_nextSession++);
            m_sessions.insert(id, 0);
            redirect(studentPage(), "Set-Cookie: oturum=" + id.toLatin1() + "; Path=/; HttpOnly\r\n");
            return;
        }
        const QString wrong = r.method == "POST" ? QStringLiteral("<p class=hata>Kullanıcı adı, şifre ya da "
                                                                  "güvenlik kodu hatalı.</p>")
                                                 : QString();
        // The relative addresses work from both "/" and "/giris.aspx". The picture's number is
        // 7919 at first and 15838 after one successful login; the query plays no part in choosing
        // the picture's answer.
        send(response("200 OK", "text/html; charset=utf-8",
                      page(QStringLiteral("e-Okul Giriş"),
                           wrong +
                               QStringLiteral("<form method=\"post\" action=\"giris.aspx\">"
                                              "<input id=\"txtKullaniciAd\" name=\"kadi\">"
                                              "<input id=\"txtSifre\" name=\"sifre\" type=\"password\">"
                                              "<img id=\"imgGuvenlik\" src=\"guvenlikkod.aspx?id=%1\" alt=\"\">"
                                              "<input id=\"txtGuvenlikKod\" name=\"kod\">"
                                              "<input type=\"submit\" id=\"btnGiris\" value=\"Giriş\"></form>")
                                   .arg(m_nextSession * 7919))));
        return;
    }
    if (!r.path.startsWith("/OOK/")) {
        send(response("404 Not Found", "text/html; charset=utf-8", page(QStringLiteral("Yok"), QStringLiteral("Yok"))));
        return;
    }
    if (!loggedIn) {
        redirect(loginPage());
        return;
    }
    // A reference into the map, so a student found now is still shown on the session's next
    // request. The login check above guarantees that the entry exists.
    qint64 &shown = m_sessions[session];
    QString searched;
    QString script;
    if (r.method == "POST" && r.form.contains(QStringLiteral("OGRMenu1$txtTC"))) {
        searched = r.form.value(QStringLiteral("OGRMenu1$txtTC"));
        // Text that is not a number reads as 0 and normally ends in the message box, like an
        // unknown number.
        const qint64 no = searched.trimmed().toLongLong();
        if (students.count(no))
            shown = no;
        else
            script = QStringLiteral("<script>alert('Öğrenci bulunamadı!');</script>");
    }
    if (r.path == "/OOK/ogrenci/ogrenci.aspx") {
        send(response("200 OK", "text/html; charset=utf-8",
                      page(QStringLiteral("Öğrenci Bilgileri"), menu(searched) + header(shown) + script)));
        return;
    }
    if (r.path == "/OOK/ogrenci/veli.aspx") {
        // Counted before the hang check, so loads that get no answer count too.
        ++phonePageLoads;
        if (hangOnPhonePage.contains(shown))
            return; // the socket stays open, no answer ever comes
        QString body = menu(searched) + header(shown) + script;
        if (shown) {
            // Both values go in with one arg call, so a "%2" inside the phone text is not taken
            // for the attributes' place. at() throws for a missing key: a student being shown must
            // stay in the students map.
            body += QStringLiteral("<h3>Veli Bilgileri</h3><table><tr><td>Cep Telefonu</td><td><input id=\"txtTelCep\" "
                                   "name=\"txtTelCep\" value=\"%1\" %2></td></tr><tr><td>Ev Telefonu</td><td><input "
                                   "id=\"txtTelEv\" value=\"0312 000 00 00\"></td></tr></table>")
                        .arg(students.at(shown).mobile.toHtmlEscaped(), hiddenPhoneBox.value(shown));
            // The script comes after the box because it runs as soon as it is read, and the
            // element must exist by then.
            if (scriptedPhone.contains(shown))
                body += QStringLiteral("<script>document.getElementById('txtTelCep').value = '%1';</script>")
                            .arg(scriptedPhone.value(shown));
        }
        send(response("200 OK", "text/html; charset=utf-8", page(QStringLiteral("Veli Bilgileri"), body)));
        return;
    }
    send(response("404 Not Found", "text/html; charset=utf-8", page(QStringLiteral("Yok"), QStringLiteral("Yok"))));
}

QByteArray FakeEokul::page(const QString &title, const QString &body) const
{
    // Joined with plus signs rather than arg, so percent signs in the body stay as they are.
    return (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title +
            QStringLiteral("</title></head><body>") + body + QStringLiteral("</body></html>"))
        .toUtf8();
}

// e-Okul's menu: the search posts back and shows the number typed, found or not.
QString FakeEokul::menu(const QString &searched) const
{
    // The relative action leads to ogrenci.aspx even from the parents' page, so a search made
    // there lands on the student page.
    return QStringLiteral("<form method=\"post\" action=\"ogrenci.aspx\"><span>Öğrenci Ara</span>"
                          "<input id=\"OGRMenu1_txtTC\" name=\"OGRMenu1$txtTC\" value=\"%1\">"
                          "<input type=\"submit\" id=\"OGRMenu1_btnAra\" name=\"OGRMenu1$btnAra\" value=\"Ara\"></form>")
        .arg(searched.toHtmlEscaped());
}

QString FakeEokul::header(qint64 shown) const
{
    // 0 means that no student is chosen, so it cannot serve as a school number.
    if (!shown)
        return QStringLiteral("<p>Öğrenci seçiniz.</p>");
    return QStringLiteral("<div class=\"ogrenci\">Öğrenci No: <b>%1</b> Adı Soyadı: <b>%2</b> Sınıfı: 9. Sınıf / A "
                          "Şubesi</div>")
        .arg(shown)
        .arg(students.at(shown).name.toHtmlEscaped());
}

} // namespace lumo::test
