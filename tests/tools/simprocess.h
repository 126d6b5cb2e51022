#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace lumo::test {

using Fields = QList<QPair<QString, QString>>;

struct HttpResult {
    int status = 0;      // 0: no HTTP answer at all
    QByteArray body;
    QString error;       // transport error, if any
    QString text() const { return QString::fromUtf8(body); }
};

// A raw answer read from a plain TCP socket until the server closed it.
struct RawResult {
    QByteArray bytes;
    bool closedByServer = false;
    int status() const;        // from the status line; 0 when there is none
    QByteArray body() const;   // after the header section
    QString text() const { return QString::fromUtf8(body()); }
};

// The real gateway-sim binary on a free port of 127.0.0.1, with a journal in a temporary folder.
class SimProcess {
public:
    // `args` come after "--port 0 --journal <file>".
    explicit SimProcess(const QStringList &args);
    ~SimProcess();

    bool started() const { return m_port != 0; }
    QString failure() const { return m_failure; }
    quint16 port() const { return m_port; }
    QString url(const QString &pathAndQuery) const;
    QString journalPath() const;
    QString tempPath(const QString &name) const { return m_dir.filePath(name); }
    QProcess &process() { return m_process; }

    // Like the program's client: one text part per field, utf-8, 8bit, in the given order.
    HttpResult post(const QString &path, const Fields &fields);
    HttpResult postUrlEncoded(const QString &path, const Fields &fields);
    HttpResult get(const QString &pathAndQuery);
    RawResult raw(const QByteArray &request) const;

    // Helpers over the gateway's own requests.
    QString credit(const QString &user);
    QJsonObject sending(const QString &id);
    QJsonArray sendings();
    QString state(const QString &user, const QString &password, const QString &id, const QString &durum);
    QList<QJsonObject> journal() const;

private:
    HttpResult run(class QNetworkReply *reply);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_failure;
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

// A quick way to run the binary for its exit behaviour: returns exit code, stdout and stderr.
struct RunResult {
    int exitCode = -1;
    bool normalExit = false;
    QString out;
    QString err;
};
RunResult runSim(const QStringList &args);

// "3409 <id>\r<closing line>" taken apart the way the program's two readers do.
struct Acceptance {
    bool accepted = false;
    QString id;          // from the sixth character to the first CR
    QString closingLine; // after the last CR
    QString composeCredit() const; // between ", " and the space before "adet"
    QString absenceCredit() const; // the 12 characters after "kalan sms adedi: "
};
Acceptance readAcceptance(const QString &answer);

// Fields of a plain send with sensible values; `overrides` replace or (when new) append.
Fields plainSend(const QString &msjj, const QString &to, const Fields &overrides = {});

// Local time in the gateway's DDMMYYYYHHMM form.
QString ilktarih(const class QDateTime &t);

} // namespace lumo::test
