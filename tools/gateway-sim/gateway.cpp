#include "gateway.h"

#include "params.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace gatewaysim {

namespace {

// One text for an unknown user and for a wrong password, since authenticate() returns null for
// both.
const QString WrongLogin = QStringLiteral("Hatalı kullanıcı adı ya da şifre");

// The HTTP status stays 200, so a client has to read the code at the start of the body, as in
// "3402 Eksik alan: kadi".
Response refuse(int code, const QString &reason)
{
    return Gateway::plain(200, QString::number(code) + u' ' + reason);
}

// Takes an array or an object; any other kind of value would come out as an empty object.
Response json(const QJsonValue &value, int status = 200)
{
    Response r;
    r.status = status;
    r.contentType = QByteArrayLiteral("application/json; charset=utf-8");
    r.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return r;
}

// Gives "a1" to "a16". The count has to stay in step with the 16 slots that personalSend() reads.
QStringList slotNames()
{
    QStringList names;
    for (int n = 1; n <= 16; ++n)
        names << QStringLiteral("a%1").arg(n);
    return names;
}

} // namespace

Gateway::Gateway(QList<Account> accounts, GatewayOptions options)
    : m_accounts(std::move(accounts)), m_options(std::move(options)), m_nextId(m_options.firstId)
{
    const QList<QByteArray> post{QByteArrayLiteral("POST")};
    const QList<QByteArray> get{QByteArrayLiteral("GET")};
    const QList<QByteArray> both{QByteArrayLiteral("GET"), QByteArrayLiteral("POST")};
    m_routes = {
        {QStringLiteral("/zzz_get60.php"), post, &Gateway::plainSend},
        {QStringLiteral("/zzz_get62.php"), post, &Gateway::personalSend},
        // Read-only account queries also answer GET, handy from a browser or curl.
        {QStringLiteral("/orgsms.php"), both, &Gateway::originators},
        {QStringLiteral("/zzz_kln.php"), both, &Gateway::credit},
        {m_options.statusPath, get, &Gateway::deliveryState},
        {QStringLiteral("/smsrapor_.php"), get, &Gateway::reportSendings},
        {QStringLiteral("/smsrapor2_.php"), get, &Gateway::reportNumbers},
        {QStringLiteral("/durumsms.php"), get, &Gateway::reportMessage},
        {QStringLiteral("/sip.php"), get, &Gateway::pageOrder},
        {QStringLiteral("/onsaal.php"), get, &Gateway::pageBuy},
        {QStringLiteral("/osmekle.php"), get, &Gateway::pageWrite},
        {QStringLiteral("/destek.php"), get, &Gateway::pageSupport},
        {QStringLiteral("/default.asp"), get, &Gateway::pagePanel},
        {QStringLiteral("/kullaniciekle.php"), get, &Gateway::pageRegister},
        {QStringLiteral("/"), get, &Gateway::pageHome},
        {QStringLiteral("/_sim/messages"), get, &Gateway::debugMessages},
        {QStringLiteral("/_sim/accounts"), get, &Gateway::debugAccounts},
        {QStringLiteral("/_sim/credit"), both, &Gateway::debugCredit},
        {QStringLiteral("/_sim/answer-delay"), both, &Gateway::debugAnswerDelay},
        {QStringLiteral("/_sim/fault"), both, &Gateway::debugFault},
    };
}

// The one clock for sending times, release times and delivery states, so changing the offset
// shifts all of them together.
QDateTime Gateway::now() const
{
    return QDateTime::currentDateTime().addMSecs(m_options.clockOffsetMs);
}

QStringList Gateway::paths() const
{
    QStringList out;
    for (const Route &r : m_routes)
        out << r.path;
    return out;
}

Response Gateway::plain(int status, const QString &text)
{
    Response r;
    r.status = status;
    r.body = text.toUtf8();
    return r;
}

Exchange Gateway::handle(const HttpRequest &request)
{
    Exchange ex;
    ex.time = now();
    ex.method = QString::fromLatin1(request.method);
    ex.contentType = request.header("Content-Type");

    QByteArray target = request.target;
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const qsizetype slash = target.indexOf('/', target.indexOf("://") + 3);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    const qsizetype q = target.indexOf('?');
    const QByteArray rawPath = q < 0 ? target : target.left(q);
    const QByteArray rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    const std::optional<QString> path = decodeUtf8(percentDecode(rawPath, false));
    if (!path) {
        ex.path = QString::fromLatin1(rawPath);
        ex.response = plain(400, QStringLiteral("İstek adresi geçerli UTF-8 değil."));
        return ex;
    }
    ex.path = *path;
    const FormData query = parseUrlEncoded(rawQuery, m_options.maxFields);
    for (const FormField &f : query.fields)
        ex.query.append({f.name, f.value});
    if (!query.ok()) {
        ex.response = plain(400, query.error);
        return ex;
    }

    const Route *route = nullptr;
    for (const Route &r : m_routes)
        if (r.path == ex.path)
            route = &r;
    if (!route) {
        ex.response = plain(404, QStringLiteral("Sayfa bulunamadı: %1").arg(ex.path));
        return ex;
    }
    QList<QByteArray> allowed = route->methods;
    if (allowed.contains("GET"))
        allowed << QByteArrayLiteral("HEAD");
    if (!allowed.contains(request.method)) {
        ex.response = plain(405,
                            QStringLiteral("Bu adres %1 isteği kabul etmiyor; %2 ile gönderiniz.")
                                .arg(ex.method, QString::fromLatin1(route->methods.join(" ya da "))));
        ex.response.headers.append({QByteArrayLiteral("Allow"), allowed.join(", ")});
        return ex;
    }

    if (request.method == "POST") {
        const HeaderValue ct = parseHeaderValue(ex.contentType);
        FormData form;
        if (ct.value == "multipart/form-data") {
            const std::optional<QByteArray> boundary = ct.param("boundary");
            if (!boundary || boundary->isEmpty()) {
                ex.response = plain(400, QStringLiteral("Content-Type başlığında boundary değeri yok."));
                return ex;
            }
            form = parseMultipart(request.body, *boundary, m_options.maxFields);
        } else if (ct.value == "application/x-www-form-urlencoded") {
            form = parseUrlEncoded(request.body, m_options.maxFields);
        } else if (!request.body.isEmpty()) {
            ex.response = plain(415,
                                QStringLiteral("Desteklenmeyen içerik türü: %1 (multipart/form-data bekleniyor).")
                                    .arg(QString::fromLatin1(ex.contentType)));
            return ex;
        }
        ex.fields = form.fields;
        if (!form.ok()) {
            ex.response = plain(400, form.error);
            return ex;
        }
    }

    const Params params(ex.fields, ex.query);
    ex.response = (this->*(route->handler))(params);
    ex.response.headOnly = request.method == "HEAD";
    return ex;
}

std::optional<Response> Gateway::checkFields(const Params &p, const QStringList &required, const QStringList &optional) const
{
    for (const QString &name : required)
        if (!p.has(name))
            return refuse(3402, QStringLiteral("Eksik alan: %1").arg(name));
    for (const QString &name : required + optional)
        if (p.count(name) > 1)
            return refuse(3412, QStringLiteral("'%1' alanı birden çok kez gönderilmiş.").arg(name));
    for (const FormField &f : p.fields())
        if (f.value.size() > m_options.maxFieldChars)
            return refuse(3413,
                          QStringLiteral("'%1' alanı çok uzun (%2 karakter; en çok %3).")
                              .arg(f.name)
                              .arg(f.value.size())
                              .arg(m_options.maxFieldChars));
    return std::nullopt;
}

// The pointer goes into m_accounts, so changes made through it, such as a new credit, are changes
// to the stored account. User names are compared exactly.
Account *Gateway::findAccount(const QString &user)
{
    for (Account &a : m_accounts)
        if (a.user == user)
            return &a;
    return nullptr;
}

Account *Gateway::authenticate(const QString &user, const QString &password)
{
    Account *a = findAccount(user);
    return a && a->password == password ? a : nullptr;
}

// m_byId holds positions in m_sendings and not pointers, because appending may move the elements.
// For the same reason the returned pointer must not be kept across a later accept().
const Sending *Gateway::findSending(qint64 id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.constEnd() ? nullptr : &m_sendings[*it];
}

namespace {

// ilktarih, when sent, must be a real moment; one later than now holds the sending until then.
std::optional<Response> schedule(const std::optional<QString> &ilktarih, const QDateTime &now, Sending &s)
{
    // Both times start as now, so a sending without ilktarih, or with a moment that is not in the
    // future, is released at once and not marked as scheduled.
    s.time = now;
    s.release = now;
    if (!ilktarih)
        return std::nullopt;
    const std::optional<QDateTime> moment = parseDeliveryTime(*ilktarih);
    if (!moment)
        return refuse(3408, QStringLiteral("ilktarih değeri geçersiz (GGAAYYYYSSDD olmalı): \"%1\"").arg(*ilktarih));
    if (*moment > now) {
        s.scheduled = true;
        s.release = *moment;
    }
    return std::nullopt;
}

// One bad entry refuses the whole sending with that entry's error. The output may then already
// hold the entries before it, so it must not be used after a refusal.
std::optional<Response> readRecipients(const QStringList &entries, QList<Recipient> &out)
{
    if (entries.isEmpty())
        return refuse(3403, QStringLiteral("Alıcı listesi boş."));
    for (const QString &entry : entries) {
        QString error;
        const std::optional<Recipient> r = parseRecipient(entry, &error);
        if (!r)
            return refuse(3405, error);
        out << *r;
    }
    return std::nullopt;
}

std::optional<Response> checkChoice(const Gateway::Params &p, const QString &name, const QStringList &allowed)
{
    const std::optional<QString> v = p.value(name);
    if (!v || allowed.contains(*v))
        return std::nullopt;
    QStringList quoted;
    for (const QString &a : allowed)
        quoted << u'"' + a + u'"';
    return refuse(3412,
                  QStringLiteral("'%1' alanının değeri geçersiz (%2 olmalı): \"%3\"")
                      .arg(name, quoted.join(QStringLiteral(" ya da ")), *v));
}

} // namespace

// Sends one text to every number in the list. The checks run in a fixed order: fields, login,
// choices, time, recipients and, in accept(), credit. With several mistakes the first in that
// order gives the answer, and nothing is stored or charged before the last check.
Response Gateway::plainSend(const Params &p)
{
    if (auto r = checkFields(p,
                             {QStringLiteral("kadi"), QStringLiteral("sf"), QStringLiteral("gonderen"), QStringLiteral("ack"),
                              QStringLiteral("cay"), QStringLiteral("msjj"), QStringLiteral("to")},
                             {QStringLiteral("ilktarih"), QStringLiteral("tur"), QStringLiteral("dil")}))
        return *r;
    Account *account = authenticate(p.get(QStringLiteral("kadi")), p.get(QStringLiteral("sf")));
    if (!account)
        return refuse(3401, WrongLogin);
    if (auto r = checkChoice(p, QStringLiteral("cay"), {QStringLiteral("-1"), QStringLiteral("0")}))
        return *r;
    if (auto r = checkChoice(p, QStringLiteral("tur"), {QStringLiteral("2")}))
        return *r;
    if (auto r = checkChoice(p, QStringLiteral("dil"), {QStringLiteral("tr")}))
        return *r;

    Sending s;
    s.kind = QStringLiteral("tekli");
    s.path = QStringLiteral("/zzz_get60.php");
    s.originator = p.get(QStringLiteral("gonderen"));
    s.description = p.get(QStringLiteral("ack"));
    if (auto r = schedule(p.value(QStringLiteral("ilktarih")), now(), s))
        return *r;
    QList<Recipient> recipients;
    if (auto r = readRecipients(splitEntries(p.get(QStringLiteral("to")), QStringLiteral(";")), recipients))
        return *r;
    const QString text = p.get(QStringLiteral("msjj"));
    // Each recipient gets its own message with its own units, so a text of 2 units sent to 3
    // numbers costs 6.
    for (const Recipient &rc : recipients)
        s.messages.append({rc, text, smsUnits(text)});
    return accept(*account, std::move(s));
}

Response Gateway::personalSend(const Params &p)
{
    QStringList optional{QStringLiteral("ack"), QStringLiteral("ilktarih"), QStringLiteral("dil"), QStringLiteral("a")};
    optional += slotNames();
    if (auto r = checkFields(p,
                             {QStringLiteral("kadi"), QStringLiteral("sf"), QStringLiteral("gonderen"),
                              QStringLiteral("msjj"), QStringLiteral("to"), QStringLiteral("tur")},
                             optional))
        return *r;
    Account *account = authenticate(p.get(QStringLiteral("kadi")), p.get(QStringLiteral("sf")));
    if (!account)
        return refuse(3401, WrongLogin);
    if (auto r = checkChoice(p, QStringLiteral("tur"), {QStringLiteral("nn"), QStringLiteral("2")}))
        return *r;
    if (auto r = checkChoice(p, QStringLiteral("dil"), {QStringLiteral("tr")}))
        return *r;

    Sending s;
    s.path = QStringLiteral("/zzz_get62.php");
    s.originator = p.get(QStringLiteral("gonderen"));
    s.description = p.get(QStringLiteral("ack"));
    if (auto r = schedule(p.value(QStringLiteral("ilktarih")), now(), s))
        return *r;
    const QString msjj = p.get(QStringLiteral("msjj"));
    QList<Recipient> recipients;

    if (const std::optional<QString> names = p.value(QStringLiteral("a"))) {
        // Placeholder form: "#aN#" in the text, the N-th slot's values "#"-joined in recipient order.
        s.kind = QStringLiteral("kisisel");
        const qsizetype nameCount = names->split(u'#').size();
        if (nameCount != 16)
            return refuse(3412,
                          QStringLiteral("'a' alanı '#' ile ayrılmış 16 alan adı içermeli; %1 ad bulundu.").arg(nameCount));
        if (auto r = readRecipients(splitEntries(p.get(QStringLiteral("to")), QStringLiteral(";")), recipients))
            return *r;
        QList<QStringList> slotValues(16);
        QList<bool> present(16, false);
        for (int n = 1; n <= 16; ++n) {
            const std::optional<QString> v = p.value(QStringLiteral("a%1").arg(n));
            if (!v)
                continue;
            present[n - 1] = true;
            slotValues[n - 1] = v->split(u'#');
            if (slotValues[n - 1].size() != recipients.size())
                return refuse(3406,
                              QStringLiteral("Kişisel değer sayısı alıcı sayısıyla uyuşmuyor: a%1 alanında %2 değer var, "
                                             "alıcı sayısı %3.")
                                  .arg(n)
                                  .arg(slotValues[n - 1].size())
                                  .arg(recipients.size()));
        }
        for (int slot : placeholderSlots(msjj))
            if (!present[slot - 1])
                return refuse(3406, QStringLiteral("Mesajdaki #a%1# için a%1 alanı gönderilmemiş.").arg(slot));
        for (qsizetype i = 0; i < recipients.size(); ++i) {
            QStringList values;
            for (int n = 0; n < 16; ++n)
                values << (present[n] ? slotValues[n][i] : QString());
            const QString text = fillPlaceholders(msjj, values);
            s.messages.append({recipients[i], text, smsUnits(text)});
        }
    } else {
        // List form: message i of the "|" list goes to number i of the "#" list.
        s.kind = QStringLiteral("liste");
        const QStringList messages = splitMessages(msjj);
        if (auto r = readRecipients(splitEntries(p.get(QStringLiteral("to")), QStringLiteral("#;")), recipients))
            return *r;
        if (messages.size() != recipients.size())
            return refuse(3407,
                          QStringLiteral("Mesaj sayısı (%1) ile numara sayısı (%2) uyuşmuyor.")
                              .arg(messages.size())
                              .arg(recipients.size()));
        for (qsizetype i = 0; i < recipients.size(); ++i)
            s.messages.append({recipients[i], messages[i], smsUnits(messages[i])});
    }
    return accept(*account, std::move(s));
}

Response Gateway::accept(Account &account, Sending s)
{
    qint64 units = 0;
    for (const SentMessage &m : s.messages)
        units += m.units;
    if (account.credit < units)
        return refuse(3404,
                      QStringLiteral("Yetersiz kontör: bu gönderim %1 kontör tutuyor, hesabınızda %2 kontör var.")
                          .arg(units)
                          .arg(account.credit));
    account.credit -= units;
    s.id = m_nextId++;
    s.user = account.user;
    s.units = units;
    s.creditAfter = account.credit;
    const QString credit = QString::number(account.credit);
    const QString answer = QStringLiteral("3409 ") + QString::number(s.id) + u'\r' +
        QStringLiteral("Mesajınız kabul edildi, %1 adet kontörünüz kaldı. kalan sms adedi: %2")
            .arg(credit, credit.leftJustified(12, u' '));
    m_byId.insert(s.id, m_sendings.size());
    m_sendings.append(std::move(s));
    return plain(200, answer);
}

// Lists the account's originators one per line, each with the code 3421 in front. The operation is
// checked before the login, and an account without originators gets an empty body.
Response Gateway::originators(const Params &p)
{
    if (auto r = checkFields(p,
                             {QStringLiteral("kullanici"), QStringLiteral("parola"), QStringLiteral("gonderen"),
                              QStringLiteral("islem")},
                             {}))
        return *r;
    if (p.get(QStringLiteral("islem")) != u"liste")
        return refuse(3412, QStringLiteral("Geçersiz işlem: \"%1\"").arg(p.get(QStringLiteral("islem"))));
    Account *account = authenticate(p.get(QStringLiteral("kullanici")), p.get(QStringLiteral("parola")));
    if (!account)
        return refuse(3401, WrongLogin);
    QStringList lines;
    for (const QString &name : account->originators)
        lines << QStringLiteral("3421 ") + name;
    return plain(200, lines.join(QStringLiteral("\r\n")));
}

// Looks the account up by kadi alone, so an unknown user gets a text of its own under code 3401. A
// good answer has no code, just "kalan:250".
Response Gateway::credit(const Params &p)
{
    if (auto r = checkFields(p, {QStringLiteral("kadi")}, {}))
        return *r;
    const Account *account = findAccount(p.get(QStringLiteral("kadi")));
    if (!account)
        return refuse(3401, QStringLiteral("Kullanıcı bulunamadı: %1").arg(p.get(QStringLiteral("kadi"))));
    return plain(200, QStringLiteral("kalan:") + QString::number(account->credit));
}

// Works out the state for the moment given. Before the release everything waits, whatever the
// number. From then on numbers ending in 00 are closed and those ending in 99 failed, without
// delay. Others are delivered once deliveryDelayMs has passed: with 5000 and a release at
// 10:00:00, from 10:00:05 on.
DeliveryState Gateway::stateOf(const Sending &sending, const SentMessage &message, const QDateTime &at) const
{
    if (at < sending.release)
        return DeliveryState::Waiting;
    const QString &digits = message.recipient.digits;
    if (digits.endsWith(QStringLiteral("00")))
        return DeliveryState::Closed;
    if (digits.endsWith(QStringLiteral("99")))
        return DeliveryState::Failed;
    return sending.release.msecsTo(at) >= m_options.deliveryDelayMs ? DeliveryState::Delivered : DeliveryState::Waiting;
}

QString Gateway::stateName(DeliveryState state)
{
    switch (state) {
    case DeliveryState::Waiting:
        return QStringLiteral("Beklemede");
    case DeliveryState::Delivered:
        return QStringLiteral("İletildi");
    case DeliveryState::Closed:
        return QStringLiteral("Numara kapalı");
    case DeliveryState::Failed:
        return QStringLiteral("Numara geçersiz ya da hatalı");
    }
    // Reached only for a value outside the enumeration; it gives an empty name.
    return {};
}

// Answers which numbers of one sending are in the one state asked for, joined with ";". It tests
// the fields itself because checkFields() would answer with other codes.
Response Gateway::deliveryState(const Params &p)
{
    // Every negative answer starts with "3442", the one prefix the client tells apart.
    for (const QString &name :
         {QStringLiteral("kullanici"), QStringLiteral("parola"), QStringLiteral("onaykodu"), QStringLiteral("durum")})
        if (!p.has(name))
            return plain(200, QStringLiteral("3442 Eksik alan: %1").arg(name));
    bool ok = false;
    const int code = p.get(QStringLiteral("durum")).toInt(&ok);
    // The code is later compared with the numeric value of DeliveryState, so this range and the
    // enumeration have to change together.
    if (!ok || code < 3490 || code > 3493)
        return plain(200, QStringLiteral("3442 Geçersiz durum kodu: \"%1\"").arg(p.get(QStringLiteral("durum"))));
    const Account *account = authenticate(p.get(QStringLiteral("kullanici")), p.get(QStringLiteral("parola")));
    if (!account)
        return plain(200, QStringLiteral("3442 ") + WrongLogin);
    const qint64 id = p.get(QStringLiteral("onaykodu")).trimmed().toLongLong(&ok);
    const Sending *s = ok ? findSending(id) : nullptr;
    // A sending of another account gets the same answer as one that does not exist.
    if (!s || s->user != account->user)
        return plain(200, QStringLiteral("3442 Mesaj bulunamadı: \"%1\"").arg(p.get(QStringLiteral("onaykodu"))));
    // Taken once, so that all numbers in the answer are judged at the same moment.
    const QDateTime at = now();
    QStringList numbers;
    for (const SentMessage &m : s->messages)
        if (int(stateOf(*s, m, at)) == code)
            numbers << m.recipient.number;
    // The bare code means that the sending exists but has no number in this state; the other
    // refusals add a text after it.
    if (numbers.isEmpty())
        return plain(200, QStringLiteral("3442"));
    return plain(200, numbers.join(u';'));
}

// Adds up the UTF-16 units of the name, multiplies and subtracts, all modulo 2^32, and reads the
// result as signed. For "AB", factor 10 and offset 2000 it is 131 * 10 - 2000 = -690. The unsigned
// arithmetic makes large values wrap around in a defined way.
qint32 Gateway::kkValue(const QString &user, qint64 factor, qint64 offset)
{
    quint32 sum = 0;
    for (QChar c : user)
        sum += c.unicode();
    return qint32(sum * quint32(factor) - quint32(offset));
}

namespace {

// Describes a sending as it stands at the given moment, asking stateOf() for each recipient. The
// id goes out as a string, so a large one is not rounded by readers that keep numbers as doubles.
QJsonObject sendingJson(const Gateway &gateway, const Sending &s, const QDateTime &at)
{
    QJsonArray recipients;
    for (const SentMessage &m : s.messages) {
        const DeliveryState state = gateway.stateOf(s, m, at);
        recipients.append(QJsonObject{
            {QStringLiteral("number"), m.recipient.number},
            {QStringLiteral("tag"), m.recipient.tag},
            {QStringLiteral("message"), m.text},
            {QStringLiteral("units"), m.units},
            {QStringLiteral("state"), QString::number(int(state))},
            {QStringLiteral("stateName"), Gateway::stateName(state)},
        });
    }
    return QJsonObject{
        {QStringLiteral("id"), QString::number(s.id)},
        {QStringLiteral("user"), s.user},
        {QStringLiteral("kind"), s.kind},
        {QStringLiteral("path"), s.path},
        {QStringLiteral("time"), s.time.toString(Qt::ISODateWithMs)},
        {QStringLiteral("release"), s.release.toString(Qt::ISODateWithMs)},
        {QStringLiteral("scheduled"), s.scheduled},
        {QStringLiteral("originator"), s.originator},
        {QStringLiteral("description"), s.description},
        {QStringLiteral("units"), s.units},
        {QStringLiteral("creditAfter"), s.creditAfter},
        {QStringLiteral("recipients"), recipients},
    };
}

} // namespace

// With an id it returns that one sending as an object, or 404; without one, all sendings of all
// accounts as an array in the order they were accepted.
Response Gateway::debugMessages(const Params &p)
{
    const QDateTime at = now();
    if (p.has(QStringLiteral("id"))) {
        bool ok = false;
        const qint64 id = p.get(QStringLiteral("id")).toLongLong(&ok);
        const Sending *s = ok ? findSending(id) : nullptr;
        if (!s)
            return json(QJsonObject{{QStringLiteral("hata"), QStringLiteral("Mesaj bulunamadı")}}, 404);
        return json(sendingJson(*this, *s, at));
    }
    QJsonArray all;
    for (const Sending &s : m_sendings)
        all.append(sendingJson(*this, s, at));
    return json(all);
}

// Shows the present credit, after all charges and manual changes; the password is left out.
Response Gateway::debugAccounts(const Params &)
{
    QJsonArray all;
    for (const Account &a : m_accounts)
        all.append(QJsonObject{{QStringLiteral("user"), a.user},
                               {QStringLiteral("credit"), a.credit},
                               {QStringLiteral("originators"), QJsonArray::fromStringList(a.originators)}});
    return json(all);
}

// Only the two send paths are delayed, and they must match the ones in the route table. The value
// is just reported: handle() itself does not wait.
qint64 Gateway::answerDelayFor(const QString &path) const
{
    return path == u"/zzz_get60.php" || path == u"/zzz_get62.php" ? m_options.answerDelayMs : 0;
}

Response Gateway::debugAnswerDelay(const Params &p)
{
    bool ok = false;
    const qint64 ms = p.get(QStringLiteral("ms")).toLongLong(&ok);
    // Allows 0, which turns the delay off, up to 86,400,000 ms, which is 24 hours. A refused value
    // leaves the old delay in place.
    if (!ok || ms < 0 || ms > 86'400'000)
        return json(QJsonObject{{QStringLiteral("hata"), QStringLiteral("Geçersiz bekleme değeri")}}, 400);
    m_options.answerDelayMs = ms;
    return json(QJsonObject{{QStringLiteral("ms"), ms}});
}

bool fault::known(const QString &mode)
{
    return mode == None || mode == BadGzip || mode == Cut || mode == Endless;
}

QString Gateway::faultFor(const QString &path) const
{
    if (path.startsWith(u"/_sim/") || m_options.fault.isEmpty())
        return fault::None;
    return m_options.fault;
}

Response Gateway::debugFault(const Params &p)
{
    const QString mode = p.get(QStringLiteral("mode"));
    if (!fault::known(mode))
        return json(QJsonObject{{QStringLiteral("hata"), QStringLiteral("Bilinmeyen hata türü")}}, 400);
    m_options.fault = mode;
    return json(QJsonObject{{QStringLiteral("mode"), mode}});
}

// Sets the credit to the given number instead of adding to it; 0 is allowed. Sendings already
// stored keep the creditAfter they were accepted with.
Response Gateway::debugCredit(const Params &p)
{
    Account *account = findAccount(p.get(QStringLiteral("user")));
    if (!account)
        return json(QJsonObject{{QStringLiteral("hata"), QStringLiteral("Kullanıcı bulunamadı")}}, 404);
    bool ok = false;
    const qint64 credit = p.get(QStringLiteral("credit")).toLongLong(&ok);
    if (!ok || credit < 0)
        return json(QJsonObject{{QStringLiteral("hata"), QStringLiteral("Geçersiz kontör değeri")}}, 400);
    account->credit = credit;
    return json(QJsonObject{{QStringLiteral("user"), account->user}, {QStringLiteral("credit"), account->credit}});
}

} // namespace gatewaysim
