#pragma once

#include <QString>
#include <QStringList>

namespace lumo {

class Clock;
class DegerDeposu;
class Database;
class ProgramFolder;
class Prompter;
class Shell;
class Store;
class TableView;

// The five account values held for the whole run.
struct AccountValues {
    QString gonderen;     // sender definition
    QString kullaniciAdi; // gateway user name
    QString sifre;        // gateway password
    QString weburl;
    QString kadi;      // program user name
    qint64 satir = -1; // key of that user's own row of `kullanicilar` (-1: none yet)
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
// The connection template file named by the personal setting `bagNO` (empty when the setting is
// not a number); the file may not exist.
QString templatePath(DegerDeposu &settings);

// Files and folders of the program folder that another user of the computer could change: the
// program folder, "veriler" and the connection templates, when others may write them (group or
// other write; a sticky folder and the owner's own private group excepted) or another user owns
// them (root excepted). Always empty on Windows, where these checks do not apply.
struct UnsafePath {
    QString path;
    bool othersMayWrite = false;
    QString otherOwner; // the owner's name when it is not the user running the program
};
QList<UnsafePath> unsafePaths(const QStringList &paths);

inline const QString MsgUnsafeFolder = QStringLiteral(
    "GÜVENLİK UYARISI: Program klasöründeki şu dosya ve klasörleri bu bilgisayarın başka kullanıcıları da "
    "değiştirebilir:\r%1\rBiri bağlantı şablonunu (bag0.vtb) değiştirirse, SMS hesabınızın şifresi onun veri tabanına "
    "yazılabilir. Bilgisayarın yöneticisinden şu komutları çalıştırmasını isteyiniz:\r%2");
inline const QString MsgUnsafeTemplate = QStringLiteral(
    "SMS hesap ayarları kaydedilmedi: veri tabanına %1 bağlantı şablonuyla bağlanılıyor ve şu dosya ya da klasörleri "
    "bu bilgisayarın başka kullanıcıları da değiştirebilir:\r%2\rŞifreniz başka birinin veri tabanına yazılabilir. "
    "Bilgisayarın yöneticisinden şu komutları çalıştırmasını isteyip ayarları yeniden kaydediniz:\r%3");

// The start-up warning about the program folder, "veriler" and every "bag*.vtb" in it; empty
// when none of them is unsafe.
QString folderWarning(const ProgramFolder &folder);
// Why the account's password must not be written through the connection template in use (the
// template, or the program folder that holds it, is unsafe); empty when it may.
QString accountWriteRefusal(DegerDeposu &settings);

// The connection text: the template file "bag" + bagNO + ".vtb" with its placeholders filled,
// or (with the message, and bagNO reset to "0") the default SQLite text.
QString connectionText(DegerDeposu &settings, Prompter &prompter);

enum class Outcome { Ready, MustEnd };

// Opens the contact database and the views of `teldefteri`, `kullanicilar` and `mesajlar`,
// with the messages and the one repair of the start-up. A damaged SQLite file is offered the
// newest sound backup first. The engine's errors are shown; the start goes on without a
// connection when it cannot be made. `clock` (the system's when null) dates the backups.
Outcome openContactDatabase(Store &store, DegerDeposu &settings, Prompter &prompter, Shell &shell,
                            const Clock *clock = nullptr);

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

// Called first in main, before any thread: with TZ unset, the C library re-reads the zone file at
// every local-time conversion (a stat call each), which every date a grid page or an import
// turns costs. Naming the system's own zone file keeps it read once, with the same zone. A TZ
// the user set stays as it is.
void settleLocalTimeZone();

} // namespace startup
} // namespace lumo
