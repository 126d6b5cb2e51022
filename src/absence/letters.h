#pragma once

#include "noticerun.h"
#include "notice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace lumo {

struct AccountValues;
class DegerDeposu;
class ProgramFolder;
class Prompter;
class Secim;
class SendRun;
class Store;
class TableView;

namespace absence {
inline const QString MsgChooseLetter = QStringLiteral("lütfen bir mektup seçiniz...");
inline const QString MsgNoLetterTemplate = QStringLiteral(
    "Hazır mesaj bulunamadı, lütfen geçerli mektup seçtiğinizden emin olunuz.");
inline const QString MsgBoundsReversed = QStringLiteral(
    "Gün aralığının birinci değeri ikinci değerinden küçük olmalıdır, lütfen aralığı düzeltip tekrar listeleyiniz.");
inline const QString MsgNoLetterStudents = QStringLiteral("Listede telefonu geçerli öğrenci yok, mektup gönderilmedi.");
inline constexpr int LetterBoundMax = 300;
} // namespace absence

// One of the three absence letters: its range of unexcused days (lower included, upper
// excluded) and its template "mektup<n>.hmj" in the absence template folder.
struct AbsenceLetter {
    QString caption;
    int lower;
    int upper;
    int number;
};
const QList<AbsenceLetter> &absenceLetters();
// The letter's template file under the program folder.
QString letterTemplatePath(const ProgramFolder &folder, int number);
// The phone book condition of a range; bounds are whole numbers, so nothing typed reaches it.
QString letterCondition(int lower, int upper);

// The students of a range turned into letters: each student of the view with a valid first
// phone gets the template with the name and the unexcused total filled in. A letter longer
// than one SMS stops the run with nothing to send; a bad phone is told and passed over.
NoticeBuild buildLetters(TableView &students, const QString &templateText, const SenderText &sender, Prompter &prompter);

// The absence letter window's work: listing a range of the phone book with every listed student
// marked, and sending one letter per listed student in one request through the sending run.
class AbsenceLetters : public QObject {
    Q_OBJECT
public:
    AbsenceLetters(Store &store, Secim &secim, DegerDeposu &settings, Prompter &prompter, const AccountValues &account,
                   SendRun &sendRun, QObject *parent = nullptr);

    struct Listing {
        bool listed = false;                 // the phone book shows the range
        int count = 0;                       // the students listed (and marked)
        std::optional<QString> templateText; // the letter's template, when its file is there
    };
    // `letter` is an index of absenceLetters(), -1 when none is chosen.
    Listing list(int letter, int lower, int upper);

    struct Outcome {
        bool requested = false;
        bool accepted = false;
        int notified = 0;
        QString recipients;
    };
    // The students the phone book shows (the range stays in force) each get their letter.
    Outcome send(const QString &templateText, const SenderText &sender);

    bool running() const { return m_running; }

Q_SIGNALS:
    void started();
    void progress(int done, int total);
    void ended();

private:
    Store &m_store;
    Secim &m_secim;
    DegerDeposu &m_settings;
    Prompter &m_prompter;
    const AccountValues &m_account;
    SendRun &m_sendRun;
    bool m_running = false;
};

} // namespace lumo
