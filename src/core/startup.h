#pragma once

#include <QString>

namespace lumo {

class DegerDeposu;
class Database;
class Prompter;
class Shell;
class Store;
class TableView;

// The five account values held for the whole run.
struct AccountValues {
    QString gonderen;      // sender definition
    QString kullaniciAdi;  // gateway user name
    QString sifre;         // gateway password
    QString weburl;
    QString kadi;          // program user name
    qint64 satir = -1;     // key of that user's own row of `kullanicilar` (-1: none yet)
};
// From the current row of `kullanicilar`.
AccountValues accountFromRow(const TableView &kullanicilar);

namespace startup {

inline const QString MsgConnectionOpenBefore = QStringLiteral("içsel hata hat açık 67588");
inline const QString MsgNoTemplate = QStringLiteral(
    "Veri erişim ilgisi bulunamadı. SIFIRLAMA ve varsayılan değerler yklendi. Programı kapatıp yeniden açın");
inline const QString MsgCannotOpen = QStringLiteral(
    "465322, İçsel hata. Hat acik\rVeri erişim nesneleri bilgisayarınızda yüklü değil.\rProgram klasöründeki Ekstra "
    "klasörünü açıyoruz.\rBu hatayı çözmek için açılacak klasördeki, Veri Erisim Nesneleri Kurulumunu çalıştırınız.");
inline const QString MsgStillClosed = QStringLiteral("4647,İçsel hata. Hat acik");
inline const QString MsgRepaired = QStringLiteral("Veri tabanı düzenlendi, programı tekrar başlatınız");
inline const QString MsgNoAccount = QStringLiteral(
    "KULLANICI AYARLARI YAPILMAMIŞ\rProgram tüm işlevleri ile çalışacaktır ancak Kullanıcı ayarları yapılana kadar SMS "
    "göndereMEYECEKSİNİZ\rSMS gönderebilmek için ana ekrandaki SMS GÖNDERİM AYARLARINA tıklayarak, ayarları yapınız.");

inline const QString MsgNoGatewayAddress = QStringLiteral(
    "SMS SUNUCUSU ADRESİ GİRİLMEMİŞ\rProgram tüm işlevleri ile çalışacaktır ancak SMS sunucusunun adresi girilene kadar "
    "SMS göndereMEYECEKSİNİZ\rAçılacak Ayarlar penceresinin \"Sunucu Adresleri\" sekmesine SMS hizmet sağlayıcınızın "
    "verdiği adresi yazıp \"Bağlantıyı Dene\"ye tıklayınız.");

// What a new installation still lacks before it can send: the account comes first, then the
// gateway's address.
enum class SetupGap { None, Account, GatewayAddress };
SetupGap setupGap(const QString &accountUser, const QString &gatewayAddress);

// The connection text: the template file "bag" + bagNO + ".vtb" with its placeholders filled,
// or (with the message, and bagNO reset to "0") the default SQLite text.
QString connectionText(DegerDeposu &settings, Prompter &prompter);

enum class Outcome { Ready, MustEnd };

// Opens the contact database and the views of `teldefteri`, `kullanicilar` and `mesajlar`,
// with the messages and the one repair of the start-up. The engine's errors are shown; the
// start goes on without a connection when it cannot be made.
Outcome openContactDatabase(Store &store, DegerDeposu &settings, Prompter &prompter, Shell &shell);

// True when `mesajlar` lacks a declared column or its `kime` is not a long-text column.
bool mesajlarNeedsRepair(Database &db);
// Rebuilds `mesajlar` with its declared columns, keeping every row.
void repairMesajlar(Database &db);

// Opens the absence list database (vt1.db) when it is not open. Throws DataError.
void openAbsenceDatabase(Store &store, DegerDeposu &settings);

// The remaining-credit text kept between runs in anadizin/buff.txt.
QString readCreditFile(const QString &anadizin);
void writeCreditFile(const QString &anadizin, const QString &credit);

// The desktop launcher ("LumoSmsGonder.desktop" here; ".lnk" on Windows).
QString desktopShortcutPath(const QString &desktopDir);
// Creates or replaces it with the installed icon; names the folder with --home only when a plain
// start would not find it. False when it cannot be written.
bool createDesktopShortcut(const QString &desktopDir, const QString &executable, const QString &anadizin);

} // namespace startup
} // namespace lumo
