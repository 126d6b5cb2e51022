#pragma once

#include "absence/noticerun.h"
#include "absence/noticesender.h"

#include <QDateTime>
#include <QWidget>
#include <array>
#include <optional>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QVBoxLayout;

namespace lumo {

struct AppContext;
struct ChoiceFile;
class NoticeSender;
class SendRun;

// Step 1 of the daily absence windows: the heading, the help link, the report file box with its
// browse button, the note on which report it must be, and the button to go on.
struct ReportFileStep {
    QWidget *panel;
    QLabel *help;
    QLineEdit *edit1;
    QPushButton *browse;
    QPushButton *next;
};
ReportFileStep makeReportFileStep(QWidget *parent, const QString &note, const QString &nextCaption);
// A step's bold heading.
QLabel *stepHeading(const QString &text, QWidget *parent);

// The sending step of the daily absence windows: the absence-type list, the template box, the
// sender controls, the ready templates and the template save, the window's own choices and the
// send button, with the sending panel shown over them while a run works.
class NoticeStep : public QWidget {
    Q_OBJECT
public:
    struct Features {
        bool typesList = true;      // the letter window sends no absence types
        bool typesNote = false;     // "Seçilen devamsızlık türlerine göre ..." beside the list
        bool oneSmsChoice = false;  // CheckBox3
        bool askEachChoice = false; // CheckBox2
        bool sendTime = false;      // DateTimePicker2 and DateTimePicker3
        QString saveCaption;        // empty: the unlabelled save button
        QString sendCaption;
        QString templateName = QStringLiteral("Memo1"); // the pasted-report window's is "Memo2"
        bool testSend = true;                           // "Önce bana gönder" (the letter window sends no notices)
    };
    NoticeStep(AppContext &ctx, const Features &features, QWidget *parent = nullptr);

    // The window's choice file (its ticks) and sender position as the last run left them; the
    // report path of the file, empty when there is none.
    QString restoreChoices(const ChoiceFile &file, const QString &senderSetting);

    AbsenceTypes types() const;
    // Ticks read from a choice file; a missing line leaves its tick.
    void setTicks(const std::array<std::optional<bool>, 16> &ticks);
    // The template box's lines joined with CR LF.
    QString templateText() const;
    void setTemplateText(const QString &text);
    SenderText sender() const;
    void setSenderAtEnd(bool atEnd);
    bool senderAtEnd() const;
    NoticeOptions options(NoticeWindow window) const;
    // A sending of this step: its options and send time, and for "Önce bana gönder" (`test`) the
    // school's test number; none when that number was not given.
    std::optional<NoticeSender::Request> request(NoticeWindow window, bool test) const;

    // The moment of the two send-time boxes.
    QDateTime sendTime() const;
    void setSendTime(const QDateTime &when);

    // Shows the sending panel and its progress while `sender` runs, with the stop button of its
    // sending run.
    void follow(NoticeSender &sender);
    // The sending panel's "Durdur", stopping `run` before its next part.
    void setStopTarget(SendRun &run);
    void showSending(bool on);
    bool sending() const;
    void setProgress(int done, int total);
    // The hidden recipient box the sent-log row takes its list from.
    void setRecipientBox(const QString &text);
    QString recipientBox() const;

    QMenu *readyMenu() const { return m_readyMenu; }
    QPushButton *sendButton() const { return m_send; }

Q_SIGNALS:
    void sendClicked();
    // "Önce bana gönder": the first notice to the school's own phone.
    void testClicked();

private:
    // The step's sections, left to right and top to bottom.
    QVBoxLayout *buildTypesColumn(const Features &f);
    // The template's caption row and box; the ready-messages button, for its menu.
    QPushButton *addTemplateBox(QVBoxLayout *column, const Features &f);
    void addSenderRows(QVBoxLayout *column);
    void addChoices(QVBoxLayout *column, const Features &f);
    QGroupBox *buildSendTimeBox();
    void addSendButtons(QVBoxLayout *column, const Features &f);
    void buildSendingPanel();
    void loadTemplate(const QString &caption);
    void saveTemplate();
    QString templateFolder() const;

    AppContext &m_ctx;
    QListWidget *m_types;
    QPlainTextEdit *m_memo1;
    QCheckBox *m_addSender;
    QLineEdit *m_edit3;
    QRadioButton *m_atEnd;
    QRadioButton *m_atStart;
    QCheckBox *m_oneSms = nullptr;
    QCheckBox *m_askEach = nullptr;
    QDateEdit *m_date = nullptr;
    QTimeEdit *m_time = nullptr;
    QPushButton *m_send;
    QPlainTextEdit *m_memo3;
    QWidget *m_sendingPanel;
    QProgressBar *m_progress;
    QPushButton *m_stop = nullptr;
    QMenu *m_readyMenu;
};

} // namespace lumo
