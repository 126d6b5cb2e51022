#pragma once

#include "messaging/pieces.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace lumo::test {

using Fields = Pieces;

struct HttpResult {
    int status = 0; // 0: no HTTP answer at all
    QByteArray body;
    QString error; // transport error, if any
    QString text() const { return QString::fromUtf8(body); }
};

// A raw answer read from a plain TCP socket until the server closed it.
struct RawResult {
    QByteArray bytes;
    bool closedByServer = false;
    int status() const;      // from the status line; 0 when there is none
    QByteArray body() const; // after the header section
    QString text() const { return QString::fromUtf8(body()); }
};

// A run of the simulator program that ends by itself: exit code, stdout and stderr.
struct RunResult {
    int exitCode = -1;
    bool normalExit = false;
    QString out;
    QString err;
};

// The one helper every test and benchmark uses for the gateway simulator: gateway-sim started on
// a free port of 127.0.0.1 with a journal in its own temporary folder, stopped when the helper
// goes out of scope. Should the test program die first, the kernel ends the simulator too
// (parent-death signal), so no simulator outlives the program that started it.
class GatewaySim {
public:
    struct Options {
        QString user = QStringLiteral("okul");
        QString password = QStringLiteral("gizli");
        qint64 credit = 1000;
        QStringList originators;    // empty: the simulator's defaults
        double deliveryDelay = 0;   // seconds until waiting numbers are delivered
        QStringList extraArguments; // passed as they stand
        bool journal = true;        // false: requests are not recorded (benchmarks)
        // When set, the simulator gets only "--port 0 --journal <file>" and these (the
        // simulator's own tests); the fields above are not used.
        std::optional<QStringList> arguments;
    };

    // One request as the simulator received it.
    struct Request {
        QString method;
        QString path;
        QJsonObject query;              // GET parameters
        Pieces fields;                  // form fields in arrival order
        QList<QJsonObject> partHeaders; // header names lower-cased, one object per field
        int status = 0;
        QString answer;
    };

    GatewaySim();
    explicit GatewaySim(Options options);
    ~GatewaySim();
    GatewaySim(const GatewaySim &) = delete;
    GatewaySim &operator=(const GatewaySim &) = delete;

    // The simulator program: $LUMO_GATEWAY_SIM, else the one built with the tests.
    static QString executable();
    // Runs the program with `args` until it ends by itself (at most 15 s).
    static RunResult runOnce(const QStringList &args);

    // Starts it and reads its port; false (with `error()`) when it does not come up. Tests
    // assert on it: a simulator that cannot start fails the test.
    bool start();
    void stop();
    const QString &error() const { return m_error; }
    bool started() const { return m_port != 0; }
    QProcess *process() const { return m_process.get(); }

    const Options &options() const { return m_options; }
    int port() const { return m_port; }
    QString baseUrl() const;   // "http://127.0.0.1:<port>"
    QString statusUrl() const; // baseUrl + "/durum.php"
    QString url(const QString &pathAndQuery) const { return baseUrl() + pathAndQuery; }
    QString tempPath(const QString &name) const { return m_dir.filePath(name); }

    QString journalPath() const;
    QList<Request> journal() const;
    QList<QJsonObject> journalObjects() const; // the journal lines as written
    // Fields as the journal keeps them: the password ("sf", "parola") reads "***".
    static Pieces journalled(Pieces pieces);
    // The last request to `path` (any path when empty); a default Request when none.
    Request last(const QString &path = {}) const;

    // Plain HTTP from the test, like the program's client: one text part per field, utf-8,
    // 8bit, in the given order; or form-encoded; or a GET; or bytes on a bare socket.
    HttpResult post(const QString &path, const Fields &fields) const;
    HttpResult postUrlEncoded(const QString &path, const Fields &fields) const;
    HttpResult get(const QString &pathAndQuery) const;
    RawResult raw(const QByteArray &request) const;

    // The gateway's own answers and the simulator's debug pages.
    QString creditAnswer(const QString &user) const; // the credit request's answer text
    QString state(const QString &user, const QString &password, const QString &id, const QString &durum) const;
    QJsonObject sending(const QString &id) const;
    QJsonArray sendings() const;
    // The account's credit as the simulator holds it; -1 when unknown.
    qint64 credit(const QString &user = {}) const;
    void setCredit(qint64 credit, const QString &user = {}) const;
    // Holds back the answer to every later send for `ms` after the sending was accepted (charged).
    void setAnswerDelay(qint64 ms) const;
    // Spoils every later answer but the debug pages after the request was taken (and a send
    // charged): "bad-gzip", "cut", "endless"; "none" ends it.
    void setFault(const QString &mode) const;

    // The exact body and content type that HttpClient sends for `pieces` (posted to a local
    // listener), so another tool can post the same bytes.
    struct Captured {
        QByteArray body, contentType;
    };
    static Captured captureRequest(const Pieces &pieces);

private:
    HttpResult wait(QNetworkReply *reply) const;

    Options m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QNetworkAccessManager> m_nam;
    int m_port = 0;
    QString m_error;
};

// A request's form field by name ("<yok>" when it did not come), and the names in arrival order.
QString field(const Pieces &fields, const QString &name);
QStringList names(const Pieces &fields);

} // namespace lumo::test
