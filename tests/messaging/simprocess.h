#pragma once

#include "messaging/pieces.h"

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace lumo::test {

// gateway-sim started on 127.0.0.1 with a free port for one test, stopped when it goes out of
// scope. Every request it receives is read back from its journal.
class GatewaySim {
public:
    struct Options {
        QString user = QStringLiteral("okul");
        QString password = QStringLiteral("gizli");
        qint64 credit = 1000;
        QStringList originators;     // empty: the simulator's defaults
        double deliveryDelay = 0;    // seconds until waiting numbers are delivered
        QStringList extraArguments;  // passed as they stand
        bool journal = true;         // false: requests are not recorded (benchmarks)
    };

    // One request as the simulator received it.
    struct Request {
        QString method;
        QString path;
        QJsonObject query;           // GET parameters
        Pieces fields;               // form fields in arrival order
        QList<QJsonObject> partHeaders; // header names lower-cased, one object per field
        int status = 0;
        QString answer;
    };

    GatewaySim();
    explicit GatewaySim(Options options);
    ~GatewaySim();
    GatewaySim(const GatewaySim &) = delete;
    GatewaySim &operator=(const GatewaySim &) = delete;

    // The simulator program: $LUMO_GATEWAY_SIM, else the one built with the tests (empty when
    // it was not built).
    static QString executable();

    // Starts it and reads its port; false (with `error()`) when it does not come up.
    bool start();
    void stop();
    const QString &error() const { return m_error; }

    const Options &options() const { return m_options; }
    int port() const { return m_port; }
    QString baseUrl() const;   // "http://127.0.0.1:<port>"
    QString statusUrl() const; // baseUrl + "/durum.php"

    QString journalPath() const;
    QList<Request> journal() const;
    // Fields as the journal keeps them: the password ("sf", "parola") reads "***".
    static Pieces journalled(Pieces pieces);
    // The last request to `path` (any path when empty); a default Request when none.
    Request last(const QString &path = {}) const;

    // The account's credit as the simulator holds it (its debug page); -1 when unknown.
    qint64 credit(const QString &user = {}) const;
    // The exact body and content type that HttpClient sends for `pieces` (posted to a local
    // listener), so another tool can post the same bytes.
    struct Captured {
        QByteArray body, contentType;
    };
    static Captured captureRequest(const Pieces &pieces);

    // Sets the account's credit (its debug page).
    void setCredit(qint64 credit, const QString &user = {}) const;
    // Holds back the answer to every later send for `ms` after the sending was accepted (charged).
    void setAnswerDelay(qint64 ms) const;

private:
    void debugGet(const QString &path, const QString &query) const;

    Options m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};

} // namespace lumo::test
