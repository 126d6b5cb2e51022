#pragma once

#include "formdata.h"
#include "httpparser.h"
#include "recipients.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace gatewaysim {

struct Account {
    QString user;
    QString password;
    qint64 credit = 1000;
    QStringList originators;
};

struct GatewayOptions {
    qint64 deliveryDelayMs = 0;
    QString statusPath = QStringLiteral("/durum.php");
    qint64 firstId = 1000001;
    int maxFieldChars = 32000;
    int maxFields = 1000;
    std::optional<qint64> kkFactor;
    std::optional<qint64> kkOffset;
    qint64 clockOffsetMs = 0; // the simulator's clock runs this far ahead of the machine's
    qint64 answerDelayMs = 0; // a send's answer leaves this long after the sending was accepted
    QString fault;            // how the answers (debug pages aside) are spoilt on the way: see faultFor
};

// Ways the answer can be spoilt after the request was taken (and a send charged).
namespace fault {
inline const QString None = QStringLiteral("none");
inline const QString BadGzip = QStringLiteral("bad-gzip"); // "Content-Encoding: gzip" over bytes that do not inflate
inline const QString Cut = QStringLiteral("cut");          // part of the answer, then the connection is reset
inline const QString Endless = QStringLiteral("endless");  // an answer that never ends, sent as fast as it drains
bool known(const QString &mode);
} // namespace fault

// The gateway's delivery-state codes, as the status query takes them.
enum class DeliveryState { Waiting = 3490, Delivered = 3491, Closed = 3492, Failed = 3493 };

struct SentMessage {
    Recipient recipient;
    QString text;
    int units = 1;
};

struct Sending {
    qint64 id = 0;
    QString user;
    QString kind; // "tekli", "kisisel" or "liste"
    QString path;
    QDateTime time;
    QDateTime release; // when the gateway lets it go: the send time, or a later ilktarih
    bool scheduled = false;
    QString originator;
    QString description;
    QList<SentMessage> messages;
    qint64 units = 0;
    qint64 creditAfter = 0;
};

struct Response {
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("text/plain; charset=utf-8");
    QByteArray body;
    QList<HttpHeader> headers;
    bool headOnly = false; // HEAD: the headers of the GET answer without its body

    QString text() const { return QString::fromUtf8(body); }
};

// One request as the journal records it.
struct Exchange {
    QDateTime time;
    QString method;
    QString path;
    QByteArray contentType;
    QList<QPair<QString, QString>> query;
    QList<FormField> fields;
    Response response;
};

// The gateway's behaviour: accounts, sendings, delivery states and the report pages. It sees
// whole requests only; the transport is the server's business.
class Gateway {
public:
    Gateway(QList<Account> accounts, GatewayOptions options);

    Exchange handle(const HttpRequest &request);

    QDateTime now() const;
    QStringList paths() const;
    DeliveryState stateOf(const Sending &sending, const SentMessage &message, const QDateTime &at) const;
    static QString stateName(DeliveryState state);
    static qint32 kkValue(const QString &user, qint64 factor, qint64 offset);
    static Response plain(int status, const QString &text);
    // How long the answer to a request on `path` is held back (sends only).
    qint64 answerDelayFor(const QString &path) const;
    // The fault of the answer to a request on `path` (the debug pages never have one).
    QString faultFor(const QString &path) const;

    class Params;

private:
    using Handler = Response (Gateway::*)(const Params &);
    struct Route {
        QString path;
        QList<QByteArray> methods;
        Handler handler;
    };

    Response plainSend(const Params &p);
    Response personalSend(const Params &p);
    Response originators(const Params &p);
    Response credit(const Params &p);
    Response deliveryState(const Params &p);
    Response reportSendings(const Params &p);
    Response reportNumbers(const Params &p);
    Response reportMessage(const Params &p);
    Response pageOrder(const Params &p);
    Response pageBuy(const Params &p);
    Response pageWrite(const Params &p);
    Response pageSupport(const Params &p);
    Response pagePanel(const Params &p);
    Response pageRegister(const Params &p);
    Response pageHome(const Params &p);
    Response debugMessages(const Params &p);
    Response debugAccounts(const Params &p);
    Response debugCredit(const Params &p);
    Response debugAnswerDelay(const Params &p);
    Response debugFault(const Params &p);

    std::optional<Response> checkFields(const Params &p, const QStringList &required, const QStringList &optional) const;
    Account *authenticate(const QString &user, const QString &password);
    Account *findAccount(const QString &user);
    std::optional<Response> checkReportKey(const Params &p, Account **account);
    Response accept(Account &account, Sending sending);
    const Sending *findSending(qint64 id) const;

    QList<Account> m_accounts;
    GatewayOptions m_options;
    QList<Route> m_routes;
    QList<Sending> m_sendings;
    QHash<qint64, qsizetype> m_byId;
    qint64 m_nextId;
};

} // namespace gatewaysim
