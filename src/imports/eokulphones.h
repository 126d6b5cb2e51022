#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <stdexcept>

class QTimer;

namespace lumo {

class Prompter;
class TableView;

namespace eokul {

// Element ids of the e-Okul pages; matched without regard to letter case.
inline const QString SearchBox = QStringLiteral("OGRMenu1_txtTC");
inline const QString SearchButton = QStringLiteral("OGRMenu1_btnAra");
inline const QString MobilePhone = QStringLiteral("txtTelCep");
// How the login page's security-code image shows in its HTML.
inline const QString SecurityCodeMark = QStringLiteral("guvenlikkod.aspx?id=");

// The main window opens the window only for a list that e-Okul's class lists have filled.
inline constexpr int MinStudents = 16;
inline const QString MsgOpenWindow = QStringLiteral(
    "Açılan ekranda, web adresini giriniz kutusuna eokulun tam adresini girerek 1. AÇ düğmesine basınız\rAdımları "
    "takip Ediniz.");
inline const QString MsgTooFewStudents = QStringLiteral(
    "Lütfen önce eokuldan sınıf listelerini yükleyiniz.\rAna ekrandan ÖĞRENCİ BİLGİLERİNİ AL(eokuldan) yazısına "
    "tıklayarak yönergeleri takip ediniz.\rEn az 16 öğrenci eklenmiş olmalıdır");
inline const QString MsgOpen = QStringLiteral(
    "Giriş Yaparak(okul yonetici girişi), herhangi bir öğrencinin telefon bilgisini ekranda görün(BABA bilgileri "
    "sayfasını)\rEkranda gördükten sonra, hangi telefona aktarılacağını seçin(1. Telefon, 2. Telefon, 3. "
    "Telefon...)2... düğmesine basarak işlemlerin tamamlanmasını bekleyin, baba telefonları 1. telefona "
    "kaydedilecektir, internet hızınıza ve öğrenci sayınıza göre bu işlem biraz zaman alabilir.\r\r Aynı işlemi anne "
    "için de, başka bir hane(2. telefon, 3. telefon) seçerek yapabilirsiniz.");
inline const QString MsgDone = QStringLiteral("İşlem Tamamlandı. lütfen kontrol ediniz...");
inline const QString MsgPageError = QStringLiteral("Hata 67767");
inline const QString MsgSelectError = QStringLiteral("Hata:412251, işlem devam ediyor.....");
inline const QString MsgTakeError = QStringLiteral("Bir öğrenci kaydında hata oluştu. İşlemm devam ediyor...");
inline const QString MsgOpenTimeout = QStringLiteral(
    "Sayfa %1 saniyede açılmadı.\rAdresi ve internet bağlantınızı kontrol edip 1) Aç düğmesine yeniden basınız.");
// A run that cannot go on: what happened, then where it stopped and how to go on from there.
inline const QString MsgRunTimeout = QStringLiteral("e-Okul sayfası %1 saniyede yüklenmedi; işlem durduruldu.");
inline const QString MsgRunLoadFailed = QStringLiteral("e-Okul sayfası açılamadı; işlem durduruldu.");
inline const QString MsgRunNoSearch = QStringLiteral(
    "Sayfada öğrenci arama kutusu bulunamadı (e-Okul oturumu kapanmış ya da başka bir sayfa açılmış olabilir); "
    "işlem durduruldu.");
inline const QString MsgRunListChanged = QStringLiteral(
    "Öğrenci listesi işlem sırasında değiştirildi (süzgeç ya da sıralama); işlem durduruldu.");
inline const QString MsgRunStoppedAt = QStringLiteral(
    "%1 numaralı %2 öğrencisinde kalındı; o ana kadar alınan telefonlar kaydedildi.\rBağlantınızı ve e-Okul "
    "oturumunuzu kontrol ediniz. Herhangi bir öğrencinin telefon sayfasını açıp \"EN Baştan\" kutusunu boşaltarak "
    "2) düğmesiyle bu öğrenciden devam edebilirsiniz.");
inline const QString MsgRunListError = QStringLiteral("Öğrenci listesi okunamadı; işlem durduruldu.");
inline const QString MsgStopped = QStringLiteral("İşlem durduruldu; o ana kadar alınan telefonlar kaydedildi.");
inline const QString MsgTally = QStringLiteral("%1 öğrencinin telefonu alındı, %2 öğrenci atlandı:");
inline const QString MsgMoreSkipped = QStringLiteral("... ve %1 öğrenci daha (tamamı ilerleme penceresinde)");
// Asked before a run whose phone page is not an https page of the e-Okul host.
inline const QString MsgAddressNotHttps = QStringLiteral(
    "Adres şifreli (https) bir bağlantı değil: sayfa yolda değiştirilebilir.");
inline const QString MsgAddressOtherHost = QStringLiteral(
    "Adres e-Okul'un adresi (%1) değil: adı benzeyen başka bir site olabilir.");
inline const QString MsgAddressAsk = QStringLiteral(
    "Telefonlar %1 adresinden alınacak.\r%2\rBu sayfadaki numaralar öğrencilerin telefon alanlarına yazılacak. "
    "Adresi kontrol ediniz; yine de devam edilsin mi?");
// Why a student was skipped.
inline const QString SkipNotShown = QStringLiteral(
    "e-Okul bu numarayla öğrenci göstermedi (telefon sayfasında başka bir öğrenci var)");
inline const QString SkipNoPhoneBox = QStringLiteral("veli sayfasında cep telefonu kutusu yok");
inline const QString SkipHiddenPhoneBox = QStringLiteral("veli sayfasındaki cep telefonu kutusu görünmüyor");
inline const QString SkipEmptyPhone = QStringLiteral("e-Okul'da cep telefonu boş, eski numara korundu");
inline const QString SkipNotAPhone = QStringLiteral("cep telefonu kutusundaki \"%1\" bir numara değil");
inline const QString SkipNoNumber = QStringLiteral("okul numarası yok");
inline const QString SkipSelectError = QStringLiteral("e-Okul'da aranamadı");
inline const QString SkipTakeError = QStringLiteral("telefonu kaydedilemedi");

// A page that did not answer as asked (its script failed or did not come back).
class PageError : public std::runtime_error {
public:
    explicit PageError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The embedded browser as the e-Okul steps see it. Element ids are matched without regard to
// letter case; the element calls throw PageError when the page does not answer.
class PageDriver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void navigate(const QString &address) = 0;
    virtual void stop() = 0; // stops loading
    virtual QString currentAddress() const = 0;
    // The document's outer HTML; empty when no document is loaded.
    virtual QString pageHtml() = 0;
    // The text the page shows (not the values of its input boxes).
    virtual QString pageText() = 0;
    virtual bool hasElement(const QString &id) = 0;
    // The element's "value" attribute as the page's HTML gave it, not a value a script set later.
    virtual QString elementValue(const QString &id) = 0;
    // True when the page shows the element: not a hidden input, not hidden by its style or an
    // ancestor's, and laid out with a box.
    virtual bool elementShown(const QString &id) = 0;
    virtual void setElementValue(const QString &id, const QString &value) = 0;
    virtual void click(const QString &id) = 0;
    // While quiet, the page's own message boxes are not shown; their texts come as pageMessage.
    virtual void setQuiet(bool quiet) = 0;

Q_SIGNALS:
    // Once for every document the main frame finished; `ok` is false when it could not be loaded.
    void pageCompleted(bool ok);
    void pageMessage(const QString &text);
};

// The security-code image's address in the login page's HTML, resolved against the page's own
// address as the browser does; empty when the page has none.
QString securityCodeAddress(const QString &html, const QString &pageAddress);
// True when the text shows `number` as a whole number (not inside a longer run of digits).
bool showsNumber(const QString &text, qint64 number);
// A phone box value as people write numbers: digits, with blanks, brackets, "+", "-", "." or "/".
bool isPhoneText(const QString &value);
// Two page addresses name the same page.
bool samePage(const QString &a, const QString &b);
// The question to ask before phones are taken from `address`: empty when it is an https address
// of `host` or of a host below it (compared in their ASCII form, so look-alike letters differ).
QString addressQuestion(const QString &address, const QString &host);

// The steps that take parents' phone numbers from e-Okul pages into a phone column of the
// students, driven by page completion: open (O) and the login phase, then a run over the
// students from the current or the first row: select the student on e-Okul (S), go to the phone
// page (G), take the phone (T). A phone is written only when the page shows the student just
// searched for; anything else skips the student and says why. Every wait for a page has a
// time-out.
class PhoneSteps : public QObject {
    Q_OBJECT
public:
    enum class Step { None, Open, RunStart, Select, GoToPhonePage, TakePhone };
    enum class Ending { Completed, Stopped, Failed };
    Q_ENUM(Step)
    Q_ENUM(Ending)
    struct Tally {
        int position = 0; // 1-based place of the current student in the run
        int total = 0;
        int done = 0;
        int skipped = 0;
        QString student; // "number name" of the current student
    };

    PhoneSteps(PageDriver &page, TableView &students, Prompter &prompter, QObject *parent = nullptr);
    ~PhoneSteps() override;

    void setStepTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds stepTimeout() const { return m_timeout; }

    // O: loads the address; the completed pages of the login phase show the security code.
    void open(const QString &address);
    // R (after the window has closed itself): `slot` 1..3 picks Telefon1..Telefon3; from the
    // first student or the current one; the phones are read at `phonePageAddress`.
    void run(int slot, bool fromFirst, const QString &phonePageAddress);
    // Ends a run at once; what was written stays. No message.
    void stop();

    bool running() const { return m_running; }
    Step lastStep() const { return m_last; }
    Step nextStep() const { return m_next; }
    const Tally &tally() const { return m_tally; }
    // "number name: reason" of every student skipped in the last run.
    const QStringList &skippedStudents() const { return m_skipped; }

Q_SIGNALS:
    void addressShown(const QString &address); // the address box follows the browser
    void securityCodeShown(const QString &imageAddress);
    void securityCodeHidden();
    void progressed(const lumo::eokul::PhoneSteps::Tally &tally);
    void studentSkipped(const QString &line);
    void runEnded(lumo::eokul::PhoneSteps::Ending ending, const QString &message);

private:
    void pageCompleted(bool ok);
    void handleCompletion(bool ok);
    void select();
    void goToPhonePage();
    void takePhone();
    void next();
    void skip(const QString &reason);
    void errorOnce(const QString &text, const QString &detail);
    void fail(const QString &reason);
    void finish(Ending ending, const QString &message);
    void waitForPage();
    void timedOut();
    bool holdStudent();
    void queue(void (PhoneSteps::*step)());

    PageDriver &m_page;
    TableView &m_students;
    Prompter &m_prompter;
    QTimer *m_wait;
    std::chrono::milliseconds m_timeout{60000};

    Step m_last = Step::None;
    Step m_next = Step::None;
    bool m_running = false;
    int m_runId = 0;
    bool m_inStep = false;
    QList<bool> m_pendingCompletions;

    QString m_column;
    QString m_phonePage;
    int m_startIndex = 0;
    int m_cursor = 0; // the row of the run's current or next student
    int m_index = -1;
    qint64 m_key = -1;
    qint64 m_number = 0;
    qint64 m_lastShown = 0; // the student the phone page showed last
    QString m_name;
    QString m_pageMessage;
    QSet<QString> m_errorsShown; // each kind of error is told once a run, then only listed
    Tally m_tally;
    QStringList m_skipped;
};

} // namespace eokul
} // namespace lumo
