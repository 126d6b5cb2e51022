#pragma once

#include "messaging/gateway.h"
#include "messaging/textrules.h"

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QBoxLayout;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace lumo {

struct AppContext;
class Gateway;
class TFGrupSec;
class TForm1;
class ComposeChecks;
class SendChecks;
class SendRun;
struct PersonalisedWalk;
struct SendResult;

// "SMS Gönderme Formu": one message to a list of numbers, plain or personalised.
class TsmsForm : public QDialog {
    Q_OBJECT
public:
    TsmsForm(AppContext &ctx, Gateway &gateway, TForm1 *main, QWidget *parent = nullptr);
    ~TsmsForm() override;

    // The way in for every opener with a recipient list; shows the window modally. Returns 0.
    // `onBirthdays`: the marked students get the message on their next birthdays, one sending
    // per birth day at the time of day chosen in the delivery-time box.
    int smsHazirla(const QString &no, bool onBirthdays = false);
    bool onBirthdays() const { return m_birthdays; }
    // Openers without a list: the boxes keep their content.
    void showWithCurrentContent();

    void setAciklama(const QString &text) { m_aciklama = text; }
    // The sent log's resend: the numbers box and the message box, without the list check.
    void setResend(const QString &numbers, const QString &message);
    const QString &aciklama() const { return m_aciklama; }
    void loadMessageFile(const QString &path);
    void enableFieldMenus(bool students, bool staff);

    // Handlers (the window's own names).
    void BitBtn1Click();       // send
    void numbersCheck();       // leaving the numbers box
    void SpeedButton12Click(); // refresh originators
    void SpeedButton4Click();  // last message
    void Memo1Change();
    void pasteNumbers(bool second);
    void saveAsNewGroup();
    void addToGroup();
    void takeFromGroup();
    void insertPlaceholder(const QString &name);
    void previewPressed();
    void previewReleased();

    qint64 sonsmsno() const { return m_sonsmsno; }
    const QString &orjinalgonderim() const { return m_orjinalgonderim; }
    const QString &gecmis() const { return m_gecmis; }
    SendRun &sendRun() const { return *m_sendRun; }
    TFGrupSec *groupChooser() const { return m_groupChooser; }
    QMenu *numbersMenu() const { return m_numbersMenu; }
    QMenu *messageMenu() const { return m_messageMenu; }
    QMenu *readyMenu() const { return m_readyMenu; }
    QMenu *historyMenu() const { return m_historyMenu; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    // The window's bands, top to bottom, each added to `column`.
    void buildHeader(QVBoxLayout *column);
    void addOriginRow(QGridLayout *header);
    void addSenderRow(QGridLayout *header);
    void addDeliveryRow(QGridLayout *header);
    void buildNumbers(QVBoxLayout *column);
    void buildCountRow(QVBoxLayout *column);
    void buildMessage(QVBoxLayout *column);
    void buildOptions(QVBoxLayout *column);
    void buildSendRow(QVBoxLayout *column);
    void buildStatusRow(QVBoxLayout *column);
    void buildSendingPanel(QVBoxLayout *column);
    void buildHelpLabel(QBoxLayout *outer);
    void buildMenus();
    void buildPlaceholderMenu();
    void fillReadyMenu();
    void saveReady(); // "Kaydet": the message among the ready messages
    void fillHistoryMenu();
    void saveOnClose();
    void saveHistory();
    void personalisedSend();
    // The coded text and the walk of the marked rows of a personalised message; false: stopped (told).
    bool walkPersonalised(CodedMessage &coded, PersonalisedWalk &walk);
    void testClick(); // "Önce bana gönder"
    void setBirthdayMode(bool on);
    void birthdaySend(); // tsmsform_birthday.cpp
    void setNumbers(const QString &text);
    QString numbers() const;
    QString message() const;
    void setMessage(const QString &text);
    int secilenAdet() const;
    // Normalises and validates the numbers box (or `from`); returns true when entries were dropped.
    bool normaliseAndValidate(bool showChangedMessage, const QString &from = QString());
    void showSending(bool on);
    void setStatus(const QString &text);
    void showWaiting(); // the sending panel and "Lütfen bekleyin. Cevap bekleniyor."
    bool requireFile(const std::function<void()> &job);
    QString deliveryPart();
    // Writes the last message; without a gateway password tells so and closes the window.
    bool keepLastMessageAndCheckPassword();
    // After a sending: the last log row, the pending label and delivery-state timer when a part
    // was accepted, the credit labels, the status line; the sending panel hides.
    void showResult(const SendResult &result);
    // The requests as the window's account, originator and options make them.
    gateway::PlainSend plainRequest(const QString &text, const QString &to, const QString &ilktarih) const;
    gateway::PersonalisedSend personalisedRequest(const QString &text, const QString &to, const QString &ilktarih,
                                                  const CodedMessage &coded) const;
    // "gond_ekle1"/"gond_ekle2": the header choices of a plain sending, kept for the next one.
    void rememberHeaderChoice();

    AppContext &m_ctx;
    Gateway &m_gateway;
    TForm1 *m_main;
    TFGrupSec *m_groupChooser;

    QString m_ms;
    qint64 m_sonsmsno = 0;
    QString m_gecmis;
    // What the note and history files were last read or written with (none: not yet).
    std::optional<QString> m_writtenNote;
    std::optional<QString> m_writtenHistory;
    QString m_ayrac = QStringLiteral("##");
    QString m_aciklama;
    bool m_cevaplandi = false;
    QString m_orjinalgonderim;
    bool m_inChange = false;
    bool m_birthdays = false;

    QComboBox *m_comboBox1;
    QCheckBox *m_checkBox1;
    QLineEdit *m_edit3;
    QRadioButton *m_radioButton1;
    QRadioButton *m_radioButton2;
    QRadioButton *m_radioButton3;
    QDateTimeEdit *m_dateTimePicker1;
    QPushButton *m_speedButton11;
    QPlainTextEdit *m_memo3;
    QLabel *m_label12;
    QPlainTextEdit *m_memo1;
    QLabel *m_label9;
    QCheckBox *m_checkBox2;
    QCheckBox *m_checkBox3;
    QCheckBox *m_checkBox4;
    QPushButton *m_bitBtn1;
    QLabel *m_label7;
    QLabel *m_label1;
    QWidget *m_panel1;
    QPlainTextEdit *m_memo2;
    SendRun *m_sendRun;
    std::unique_ptr<ComposeChecks> m_checks;
    std::unique_ptr<SendChecks> m_sendChecks; // before every sending of the shared run
    QPushButton *m_previewButton;
    QLabel *m_birthdayNote;

    QMenu *m_numbersMenu = nullptr;
    QMenu *m_messageMenu = nullptr;
    QMenu *m_readyMenu = nullptr;
    QMenu *m_historyMenu = nullptr;
    QMenu *m_studentFields = nullptr;
    QMenu *m_staffFields = nullptr;
};

} // namespace lumo
