// Checks of the outside services' addresses and of the SMS account against the gateway.
#pragma once

#include <QString>
#include <QStringList>

namespace lumo {

class HttpClient;

namespace connection {

inline const QString MsgAddressMalformed = QStringLiteral(
    "Adres anlaşılamadı. Adresi örnekteki gibi yazınız: https://sms.ornek.com.tr");
inline const QString MsgAddressScheme = QStringLiteral(
    "Adres http:// ya da https:// ile başlamalıdır (örnek: https://sms.ornek.com.tr).");
inline const QString MsgAddressHost = QStringLiteral(
    "Adreste sunucu adı yok. Adresi örnekteki gibi yazınız: https://sms.ornek.com.tr");
inline const QString MsgAddressCredentials = QStringLiteral(
    "Adrese kullanıcı adı ya da şifre yazılmamalıdır; bu bilgiler adresle birlikte görünür ve kaydedilir.\r"
    "Kullanıcı adını ve şifreyi SMS Gönderim Ayarları sekmesindeki kutulara yazınız.");

inline const QString MsgNoGatewayAddress = QStringLiteral(
    "SMS sunucusunun adresi girilmemiş.\rSMS hizmet sağlayıcınızın verdiği adresi \"Sunucu Adresleri\" sekmesindeki "
    "\"SMS sunucusu\" kutusuna yazınız.");
inline const QString MsgNoUser = QStringLiteral(
    "SMS hesabının kullanıcı adı girilmemiş.\rSMS hizmet sağlayıcınızdan aldığınız kullanıcı adını ve şifreyi \"S M S  "
    "Gönderim Ayarları\" sekmesine yazınız.");
inline const QString MsgUnreachable = QStringLiteral("SMS sunucusuna ulaşılamadı.\r%1");
inline const QString MsgNotAGateway = QStringLiteral(
    "Bu adresteki sunucu bir SMS sunucusu gibi cevap vermedi; adres yanlış olabilir.\rSMS hizmet sağlayıcınızın "
    "verdiği adresi kontrol ediniz.\rSunucunun cevabı: %1");
inline const QString MsgUserRefused = QStringLiteral(
    "SMS sunucusu kullanıcı adını kabul etmedi.\rKullanıcı adını kontrol ediniz.\rSunucunun cevabı: %1");
inline const QString MsgPasswordRefused = QStringLiteral(
    "SMS sunucusu kullanıcı adını tanıdı ama şifreyi kabul etmedi.\rŞifreyi kontrol ediniz.\rSunucunun cevabı: %1");
inline const QString MsgConnected = QStringLiteral(
    "Bağlantı başarılı: SMS sunucusu kullanıcı adınızı ve şifrenizi kabul etti.\rKalan kontör: %1");

// The settings that hold an outside service's address (checked as they are typed or set).
const QStringList &serviceAddressSettings();

// Why an address typed for an outside service cannot be used, or empty when it can (an empty
// address is left to the caller: not every service must be set).
QString addressProblem(const QString &address);

struct Outcome {
    bool ok = false;
    QString message;
};

// Asks the gateway at `baseUrl` for the credit and the originators of the account, and says in
// Turkish what worked or what is wrong: address missing or unusable, gateway unreachable, not a
// gateway, user name or password refused.
Outcome tryGateway(HttpClient &http, const QString &baseUrl, const QString &user, const QString &password);

} // namespace connection
} // namespace lumo
