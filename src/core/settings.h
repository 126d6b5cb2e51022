#pragma once

#include "paths.h"

#include <QHash>
#include <QString>
#include <memory>

#include <QSettings>

namespace lumo {

class Prompter;
class Shell;

// Names of the program's own settings (personal value files) with their defaults.
namespace setting {
inline const QString BagNo = QStringLiteral("bagNO");              // connection template number
inline const QString DatabasePassword = QStringLiteral("vtSifre"); // replaces "#SIFRE#"
inline const QString GatewayUrl = QStringLiteral("smsSunucusu");   // gateway base address
inline const QString StatusUrl = QStringLiteral("durumSunucusu");  // delivery-state address
inline const QString SmsServiceSite = QStringLiteral("smsSitesi"); // the SMS service's web site
inline const QString WebPanel = QStringLiteral("webPaneli");       // the SMS service's web panel
inline const QString MakerSite = QStringLiteral("ureticiSitesi");  // the maker's site (report pages)
inline const QString ProductSite = QStringLiteral("urunSitesi");   // the product web site
inline const QString BankAccountsPage = QStringLiteral("bankaHesaplari");
inline const QString HelpSite = QStringLiteral("yardimSitesi");
inline const QString SupportPhone = QStringLiteral("destekTelefonu");
inline const QString MakerContact = QStringLiteral("ureticiIletisim"); // shown in the About box
inline const QString DownloadPage = QStringLiteral("indirmeSayfasi");  // where updates are fetched by hand
inline const QString KkFactor = QStringLiteral("kkCarpani");
inline const QString KkOffset = QStringLiteral("kkFarki");
inline const QString TransportTimeout = QStringLiteral("zamanAsimi"); // seconds
// The pasted-report window's instructions: where to get a PDF printer and reader, the video guide.
inline const QString PdfPrinterPage = QStringLiteral("pdfYaziciSayfasi");
inline const QString PdfReaderPage = QStringLiteral("pdfOkuyucuSayfasi");
inline const QString PdfVideoPage = QStringLiteral("pdfVideoSayfasi");
inline const QString EokulTimeout = QStringLiteral("eokulZamanAsimi"); // seconds a page of e-Okul may take
inline const QString EokulHost = QStringLiteral("eokulSunucusu");      // the host phones are taken from
// Sendings that take fewer credits than this go without the cost question (0: always asked).
inline const QString CostQuestionFrom = QStringLiteral("kontorSorusuSiniri");
// "-1": a marked student without a valid mobile in the chosen column gets the first valid of Telefon1..3.
inline const QString FirstValidPhone = QStringLiteral("ilkGecerliTelefon");
// The school's own mobile that "Önce bana gönder" sends the first message to.
inline const QString TestNumber = QStringLiteral("testNumarasi");
inline const QString SecondBackupPlace = QStringLiteral("ikinciYedekYeri"); // a USB stick or network folder

struct Known {
    QString name;
    QString defaultValue;
    QString meaning;
};
// Every setting the program reads through `DegerDeposu::setting`, in a stable order.
const QList<Known> &known();
} // namespace setting

// The settings store: personal value files, registry values and temporary one-line files.
class DegerDeposu {
public:
    inline static const QString ProgramName = QStringLiteral("sms_gonderme");
    inline static const QString MakerName = QStringLiteral("Lumo Yazılım");
    inline static const QString EndMark = QStringLiteral("##$00TR");

    // `registry` defaults to QSettings(MakerName, ProgramName).
    DegerDeposu(ProgramFolder folder, Shell &shell, Prompter &prompter, std::unique_ptr<QSettings> registry = {});
    ~DegerDeposu();

    const ProgramFolder &folder() const { return m_folder; }
    QString anadizin() const { return m_folder.root(); }

    // Personal value files: documents folder / "sms_gonderme" / NAME ".mts".
    QString personalDir() const;
    void writePersonal(const QString &name, const QString &value);
    QString readPersonal(const QString &name) const;
    bool personalExists(const QString &name) const;

    // Registry values: "0" when never written; failures show the "Bildirim" notice.
    bool writeRegistry(const QString &name, const QString &value);
    QString readRegistry(const QString &name);
    bool readRegistryBool(const QString &name) { return readRegistry(name) == QLatin1String("-1"); }
    bool writeRegistryBool(const QString &name, bool value)
    {
        return writeRegistry(name, value ? QStringLiteral("-1") : QStringLiteral("0"));
    }

    // Temporary one-line files: temp folder / NAME ".mts".
    void writeTempLine(const QString &name, const QString &text);

    // Named settings (personal values) with their defaults; a value set for this run only
    // (command-line options) wins over the stored one and is never written.
    QString setting(const QString &name) const;
    void setSetting(const QString &name, const QString &value);
    void overrideForRun(const QString &name, const QString &value) { m_overrides.insert(name, value); }

private:
    void notifyRegistryFailure(const QString &name);
    QString personalFile(const QString &name) const;

    ProgramFolder m_folder;
    Shell &m_shell;
    Prompter &m_prompter;
    std::unique_ptr<QSettings> m_registry;
    QHash<QString, QString> m_overrides;
};

} // namespace lumo
