#pragma once

#include "absencetypes.h"
#include "notice.h"

#include <QDate>
#include <QString>
#include <optional>

namespace lumo {

class Prompter;
class SheetRows;
class StudentDirectory;
class TableView;

namespace absence {
inline const QString MsgNotFound = QStringLiteral(" adlı öğrenci kayıtlarda bulunamadı...");
// The headings of the lists that gather many rows' messages of one kind ("%1": how many).
inline const QString MsgNotFoundList = QStringLiteral(
    "%1 öğrenci kayıtlarda bulunamadı, bunlara bildirim gönderilmeyecek; her biri aşağıda listelenmiştir.");
inline const QString MsgBadPhoneList = QStringLiteral(
    "%1 öğrencinin telefon numarası geçersiz, bunlara bildirim gönderilmeyecek; her biri aşağıda listelenmiştir.");
inline const QString MsgTooLongList = QStringLiteral(
    "%1 öğrencinin bildirimi 1 SMS uzunluğunu geçtiği için gönderilmeyecek; her biri aşağıda listelenmiştir.");
inline const QString MsgAskTitle = QStringLiteral("ONAY...");
inline const QString MsgTooLongDetailed = QStringLiteral("Mesaj uzunlugu cok fazla, lütfen 153 karakterden fazla yazmayınız");
inline const QString MsgNoTypeTicked = QStringLiteral(
    "Hiç bildirilecek devamsızlık türü seçmediniz Lütfen soldan hangi tür devamsızlıkların bildirileceğini seçiniz.");
inline const QString MsgEmptyTemplate = QStringLiteral(
    "Bildirim mesajı boş, lütfen önce Bildirim Mesajı kutusuna mesajınızı yazınız ya da hazır mesajlardan seçiniz.");

QString askText(const QString &number, const QString &secondColumn);
QString badPhoneText(const QString &name);                          // the in-day window's
QString badPhoneText(const QString &name, const QString &telefon1); // the list windows'
QString tooLongText(const QString &name, bool pastedWindow);        // with "1 SMS uzunluğunu geçerse" ticked
QString nameMismatchText(const QString &number);
QString unreadableDayText(const QString &name, const QString &tarihi);
QString countText(int walked, int notified, bool sent); // "Listedeki ... gönderildi." / "gönderiliyor."
} // namespace absence

// The three windows that send daily notices; they differ in a few steps of the run.
enum class NoticeWindow {
    InDay,    // from the in-day report's rows
    Detailed, // from the absence list, detailed report
    Pasted,   // from the absence list, pasted report
};

// One row as a run reads it.
struct NoticeRow {
    bool ticked = true;   // the list's `sec`; sheet rows are always taken
    QString code;         // the absence-type code
    QString number;       // the school number as the row gives it
    QString name;         // the row's name (messages, "<# ADI SOYADI #>")
    QString secondColumn; // the in-day question names the sheet's second column
    QString day;          // the absence day as the row gives it
    std::optional<QDate> dayValue;
    QString amount;
};

// The rows a run walks, in order.
class NoticeSource {
public:
    virtual ~NoticeSource() = default;
    virtual int rowCount() const = 0; // the rows walked
    virtual void first() = 0;
    virtual bool atEnd() const = 0;
    virtual void next() = 0;
    virtual NoticeRow row() const = 0;
    // False when the rows cannot be the report the window reads.
    virtual bool isRightReport() const { return true; }
};

// Every row of the in-day report sheet.
class SheetNoticeSource final : public NoticeSource {
public:
    explicit SheetNoticeSource(SheetRows &sheet) : m_sheet(sheet) {}
    int rowCount() const override;
    void first() override;
    bool atEnd() const override;
    void next() override;
    NoticeRow row() const override;
    bool isRightReport() const override; // its first heading is "Öğr# No"

private:
    SheetRows &m_sheet;
};

// Every visible row of the absence list.
class ListNoticeSource final : public NoticeSource {
public:
    explicit ListNoticeSource(TableView &list);
    int rowCount() const override;
    void first() override { m_row = 0; }
    bool atEnd() const override { return m_row >= rowCount(); }
    void next() override { ++m_row; }
    NoticeRow row() const override;

private:
    TableView &m_list;
    int m_row = 0;
    int m_sec, m_no, m_name, m_day, m_code, m_amount;
};

// The recipient and notice lists of one request: "#" + entry for every student, and the
// notices each followed by "|", in the same order.
class NoticeLists {
public:
    struct Entry {
        QString recipient; // telefon1 + ' "' + ogrencino + ',' + AdiSoyadi + '"'
        QString notice;
        QString absence; // daily notices: the absence told (absenceKey); empty for letters
    };
    static QString entry(const QString &telefon1, const QString &ogrencino, const QString &adiSoyadi);
    // One absence as a notice tells it: the student, the day, the type and the amount. Two rows
    // with the same key give the parent the same notice.
    static QString absenceKey(qint64 ogrencino, const QDate &day, const QString &code, const QString &amount);
    void add(const QString &notice, const QString &entry, const QString &absence = {})
    {
        m_entries.append({entry, notice, absence});
    }
    const QList<Entry> &entries() const { return m_entries; }
    // The entries whose flag is false, in order.
    NoticeLists without(const QList<bool> &drop) const;
    QString recipients() const;
    QString notices() const;
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void reserve(qsizetype rows) { m_entries.reserve(rows); }

private:
    QList<Entry> m_entries;
};

// What a run's window gives it.
struct NoticeOptions {
    NoticeWindow window = NoticeWindow::Detailed;
    QString templateText; // the template box, lines joined
    AbsenceTypes types;
    SenderText sender;
    bool oneSmsOnly = false;      // "1 SMS uzunluğunu geçerse(153 karakter) gönderme" (in-day, pasted)
    bool askEach = false;         // "Gidecek öğrenciler tek tek sorulsun" (in-day)
    std::optional<QDate> onlyDay; // rows of another day are passed over without a message
};

struct NoticeBuild {
    bool stopped = false; // the run ended early: nothing may be sent
    int walked = 0;       // the source's rows
    NoticeLists lists;
};

// The rows walked into notices: only ticked rows (list windows) of a ticked absence type with
// a school number, whose student is in the phone book with a valid first phone, each turned
// into a notice under the window's length rule. The messages tell every row passed over; a
// row that ends the run (a too long notice in the detailed window, a name that differs in the
// in-day window, a day that cannot be read) stops with nothing to send.
NoticeBuild buildNotices(NoticeSource &source, const NoticeOptions &options, const StudentDirectory &students,
                         Prompter &prompter);

// The rows a run would notify (a ticked type, a school number) whose readable day is not `day`.
int rowsOfAnotherDay(NoticeSource &source, const NoticeOptions &options, const QDate &day);

} // namespace lumo
