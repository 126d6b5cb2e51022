#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <map>

class QTcpSocket;

namespace lumo::test {

// A small e-Okul on 127.0.0.1 for the browser tests: a login page with a security-code image,
// student pages with the search box and button of e-Okul's menu, and the parents' page with the
// mobile phone box. The session (a cookie) remembers the student last found; a school number
// the site does not know leaves that student shown and says so in a message box, as e-Okul does.
class FakeEokul : public QObject {
    Q_OBJECT
public:
    struct Student {
        QString name;
        QString mobile;
    };

    FakeEokul();
    bool start();
    QString url(const QString &path) const;
    QString loginPage() const { return url(QStringLiteral("/giris.aspx")); }
    QString studentPage() const { return url(QStringLiteral("/OOK/ogrenci/ogrenci.aspx")); }
    QString phonePage() const { return url(QStringLiteral("/OOK/ogrenci/veli.aspx")); }

    std::map<qint64, Student> students;
    QString user = QStringLiteral("mudur");
    QString password = QStringLiteral("gizli");
    QString code = QStringLiteral("K7Q2");
    // Requests for the parents' page while these students are shown never get an answer.
    QSet<qint64> hangOnPhonePage;
    // The parents' page of these students hides its phone box with these attributes.
    QHash<qint64, QString> hiddenPhoneBox;
    // The parents' page of these students has a script that writes this into the phone box.
    QHash<qint64, QString> scriptedPhone;
    int phonePageLoads = 0;
    int codeImageLoads = 0;

private:
    struct Request {
        QByteArray method, path;
        QHash<QByteArray, QByteArray> headers;
        QMap<QString, QString> form; // query and posted fields
    };
    void serve(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &r);
    QByteArray page(const QString &title, const QString &body) const;
    QString menu(const QString &searched) const;
    QString header(qint64 shown) const;

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QString, qint64> m_sessions; // cookie -> the student shown (0: none yet)
    int m_nextSession = 1;
};

} // namespace lumo::test
