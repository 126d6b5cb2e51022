// The settings window's "Bağlantıyı Dene" and its command-line twin.
#include "connectioncheck.h"

#include "gateway.h"

#include "core/settings.h"

#include <QRegularExpression>
#include <QUrl>

namespace lumo::connection {

namespace {
// A gateway refusal starts with its four-digit code ("3401 ..."); anything else (a web page, an
// empty body) came from something that is not a gateway.
bool looksLikeRefusal(const QString &answer)
{
    static const QRegularExpression code(QStringLiteral("^\\d{4}(\\s|$)"));
    return code.match(answer.trimmed()).hasMatch();
}

QString shown(const QString &answer)
{
    QString s = answer.trimmed();
    s.replace(u'\r', u' ').replace(u'\n', u' ');
    if (s.isEmpty())
        return QStringLiteral("(boş)");
    return s.size() > 200 ? s.left(200) + QStringLiteral("…") : s;
}
} // namespace

const QStringList &serviceAddressSettings()
{
    static const QStringList names{setting::GatewayUrl, setting::StatusUrl,   setting::WebPanel, setting::SmsServiceSite,
                                   setting::MakerSite,  setting::ProductSite, setting::HelpSite};
    return names;
}

QString addressProblem(const QString &address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return {};
    const QUrl url(a, QUrl::StrictMode);
    if (!url.isValid())
        return MsgAddressMalformed;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return MsgAddressScheme;
    if (!url.userInfo().isEmpty())
        return MsgAddressCredentials;
    if (url.host().isEmpty())
        return MsgAddressHost;
    return {};
}

Outcome tryGateway(HttpClient &http, const QString &baseUrl, const QString &user, const QString &password)
{
    if (baseUrl.trimmed().isEmpty())
        return {false, MsgNoGatewayAddress};
    if (const QString problem = addressProblem(baseUrl); !problem.isEmpty())
        return {false, problem};
    if (user.trimmed().isEmpty())
        return {false, MsgNoUser};
    Gateway gw(http, baseUrl.trimmed(), QString());
    try {
        const QString credit = gw.credit(user);
        if (!credit.startsWith(QStringLiteral("kalan:")))
            return {false, (looksLikeRefusal(credit) ? MsgUserRefused : MsgNotAGateway).arg(shown(credit))};
        // The credit needs only the user name; the originator list proves the password.
        const QString names = gw.originators(user, password);
        const bool listed = names.trimmed().isEmpty() || names.trimmed().startsWith(QStringLiteral("3421 "));
        if (!listed)
            return {false, (looksLikeRefusal(names) ? MsgPasswordRefused : MsgNotAGateway).arg(shown(names))};
        return {true, MsgConnected.arg(credit.mid(6).trimmed())};
    } catch (const TransportError &e) {
        return {false, MsgUnreachable.arg(e.message())};
    }
}

} // namespace lumo::connection
