/*
 * Keeps the program's settings as small text files in the user's documents folder, as registry
 * values through QSettings, and as one-line files in the temporary folder. Names that become file
 * names pass one check before a path is made from them, and a refused name throws FileError. A
 * lookup goes from the values given for this run to the personal file and then to the default
 * table, so a value stored meanwhile stays hidden behind a run-only one. Registry failures are
 * shown to the user and told through the return value.
 */
#include "settings.h"

#include "errors.h"
#include "seams.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace lumo {

namespace setting {
// Built on the first call and kept until the program ends, so references to it stay usable. An
// empty default reads the same through setting() as a name that is not listed.
const QList<Known> &known()
{
    static const QList<Known> list = {
        {BagNo, QStringLiteral("0"), QStringLiteral("bağlantı şablonu numarası (bag<N>.vtb)")},
        {DatabasePassword, QStringLiteral("kestane8152"), QStringLiteral("veri tabanı şifresi (#SIFRE#)")},
        {GatewayUrl, {}, QStringLiteral("SMS sunucusunun adresi")},
        {StatusUrl, {}, QStringLiteral("iletim durumu sorgu adresi")},
        {SmsServiceSite, {}, QStringLiteral("SMS hizmetinin web sitesi")},
        {WebPanel, {}, QStringLiteral("SMS hizmetinin web paneli")},
        {MakerSite, {}, QStringLiteral("üreticinin sitesi (rapor sayfaları)")},
        {ProductSite, {}, QStringLiteral("ürünün web sitesi")},
        {BankAccountsPage, {}, QStringLiteral("banka hesapları sayfası")},
        {HelpSite, {}, QStringLiteral("yardım sitesi")},
        {SupportPhone, {}, QStringLiteral("destek telefonu")},
        {MakerContact, {}, QStringLiteral("üreticinin iletişim adresi")},
        {DownloadPage, {}, QStringLiteral("güncel sürümün indirme sayfası")},
        {KkFactor, {}, QStringLiteral("k_k çarpanı")},
        {KkOffset, {}, QStringLiteral("k_k farkı")},
        {TransportTimeout, QStringLiteral("60"), QStringLiteral("sunucu zaman aşımı (saniye)")},
        {PdfPrinterPage, QStringLiteral("https://www.rarefind.com/paperlessprinter/"),
         QStringLiteral("PDF yazıcısının (Paperless Printer) indirme sayfası")},
        {PdfReaderPage, QStringLiteral("https://www.foxit.com/pdf-reader/"),
         QStringLiteral("PDF okuyucusunun (Foxit Reader) indirme sayfası")},
        {PdfVideoPage, {}, QStringLiteral("PDF'ten aktarmanın görüntülü anlatım sayfası")},
        {EokulTimeout, QStringLiteral("60"), QStringLiteral("e-Okul sayfalarının zaman aşımı (saniye)")},
        {EokulHost, QStringLiteral("e-okul.meb.gov.tr"),
         QStringLiteral("e-Okul'un sunucu adı (telefonlar başka bir adresten alınmadan önce sorulur)")},
        {CostQuestionFrom, QStringLiteral("0"),
         QStringLiteral("bundan az kontör tutan gönderimlerde \"Gönderilsin mi?\" sorusu sorulmaz (0: her gönderimde "
                        "sorulur; kontör yetmediğinde her zaman sorulur)")},
        {FirstValidPhone, QStringLiteral("0"),
         QStringLiteral("-1: öğrencinin seçilen telefon sütununda geçerli numara yoksa Telefon1-Telefon3'ün ilk geçerli cep "
                        "numarasına gönderilir")},
        {TestNumber, {}, QStringLiteral("\"Önce bana gönder\" ile ilk mesajın gideceği okulun kendi cep telefonu")},
        {SecondBackupPlace,
         {},
         QStringLiteral("yedeklerin ikinci yeri: takılı olduğunda her yedeğin kopyasını alan USB bellek ya da ağ klasörü")},
    };
    return list;
}
} // namespace setting

namespace {
// A setting name becomes a file name: letters, digits, "_" and "." only, never a path.
bool isSafeName(const QString &name)
{
    // With Unicode properties on, the pattern takes Turkish letters too, while path separators do
    // not match. The leading dot is refused separately, since ".." would pass the pattern.
    static const QRegularExpression re(QStringLiteral("^[\\w.]+$"), QRegularExpression::UseUnicodePropertiesOption);
    return !name.isEmpty() && re.match(name).hasMatch() && !name.startsWith(u'.');
}

void requireSafeName(const QString &name)
{
    if (!isSafeName(name))
        throw FileError(QStringLiteral("Geçersiz ayar adı: \"%1\"").arg(name));
}
} // namespace

DegerDeposu::DegerDeposu(ProgramFolder folder, Shell &shell, Prompter &prompter, std::unique_ptr<QSettings> registry)
    : m_folder(std::move(folder)), m_shell(shell), m_prompter(prompter), m_registry(std::move(registry))
{
    // A null registry is replaced here, so the other methods use m_registry without checking it.
    if (!m_registry)
        m_registry = std::make_unique<QSettings>(MakerName, ProgramName);
}

DegerDeposu::~DegerDeposu() = default;

QString DegerDeposu::personalDir() const
{
    QString docs = m_shell.documentsDir();
    if (docs.isEmpty())
        docs = QDir::homePath() + QStringLiteral("/appData"); // stands in when the desktop names no documents folder
    return resolvePath(docs, ProgramName);
}

QString DegerDeposu::personalFile(const QString &name) const
{
    requireSafeName(name);
    return resolvePath(personalDir(), name + QStringLiteral(".mts"));
}

void DegerDeposu::writePersonal(const QString &name, const QString &value)
{
    const QString path = personalFile(name);
    // The values (the database password among them) are the user's alone.
    makePrivateDir(QFileInfo(path).absolutePath());
    // The end mark stands between the value and the line end, so reading gives the value back
    // without the CRLF. A value must not hold the mark itself, because reading stops at its first
    // occurrence.
    textfile::writePrivate(path, value + EndMark + QStringLiteral("\r\n"));
}

QString DegerDeposu::readPersonal(const QString &name) const
{
    const auto text = textfile::readIfExists(personalFile(name));
    if (!text)
        return {};
    // "3##$00TR" and a line end give "3". A file without the mark comes back whole, which is why a
    // caller that needs a bare number trims it.
    const qsizetype mark = text->indexOf(EndMark);
    return mark < 0 ? *text : text->left(mark);
}

bool DegerDeposu::personalExists(const QString &name) const
{
    return QFileInfo::exists(personalFile(name));
}

void DegerDeposu::notifyRegistryFailure(const QString &name)
{
    m_prompter.info(QStringLiteral("\"%1\" ayarı kayıt defterine yazılamadı ya da okunamadı.\r"
                                   "Programı çalıştırırken üzerine sağ tıklayıp yönetici olarak çalıştır deyiniz")
                        .arg(name),
                    QStringLiteral("Bildirim"));
}

bool DegerDeposu::writeRegistry(const QString &name, const QString &value)
{
    m_registry->setValue(name, value);
    // QSettings writes lazily; without sync() the status below would not yet tell whether the
    // value reached its storage.
    m_registry->sync();
    if (m_registry->status() != QSettings::NoError) {
        notifyRegistryFailure(name);
        return false;
    }
    // The value is read back, so storing an empty text returns false although no notice is shown.
    return !m_registry->value(name).toString().isEmpty();
}

QString DegerDeposu::readRegistry(const QString &name)
{
    // A failed read gives an empty text and a value never written gives "0"; readRegistryBool()
    // takes both as false, since it accepts nothing but "-1" as true.
    if (m_registry->status() == QSettings::AccessError) {
        notifyRegistryFailure(name);
        return {};
    }
    if (!m_registry->contains(name))
        return QStringLiteral("0");
    return m_registry->value(name).toString();
}

void DegerDeposu::writeTempLine(const QString &name, const QString &text)
{
    requireSafeName(name);
    // The temporary folder is shared with other users: never write through what they put there.
    textfile::writePrivate(m_shell.tempDir() + u'/' + name + QStringLiteral(".mts"), text + QStringLiteral("\r\n"));
}

QString DegerDeposu::setting(const QString &name) const
{
    // The iterator tells an empty run-only value from one that was not given. Likewise an existing
    // personal file wins over the default even when it holds nothing: for the transport timeout,
    // no file gives "60" and an empty value gives "".
    if (auto it = m_overrides.constFind(name); it != m_overrides.constEnd())
        return *it;
    if (personalExists(name))
        return readPersonal(name);
    for (const auto &k : setting::known())
        if (k.name == name)
            return k.defaultValue;
    return {};
}

void DegerDeposu::setSetting(const QString &name, const QString &value)
{
    writePersonal(name, value);
}

} // namespace lumo
