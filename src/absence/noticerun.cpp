#include "noticerun.h"

#include "dailyimport.h"
#include "students.h"

#include "core/seams.h"
#include "core/tableview.h"
#include "core/values.h"
#include "imports/sheetreader.h"
#include "messaging/numbers.h"

namespace lumo {

namespace absence {
QString askText(const QString &number, const QString &secondColumn)
{
    return number + QStringLiteral(" nolu ") + secondColumn + QStringLiteral(" ya/ye bildirim gönderilsinmi?");
}

QString badPhoneText(const QString &name)
{
    return name +
        QStringLiteral(" adlı öğrencinin telefonu(telefon1) geçerli bir numara değil, o nedenle ona gönderim "
                       "yapılamayacak...");
}

QString badPhoneText(const QString &name, const QString &telefon1)
{
    return name + QStringLiteral(" adlı öğrencinin telefonu(telefon1:") + telefon1 +
        QStringLiteral(") geçerli bir numara değil, o nedenle ona gönderim yapılamayacak...");
}

QString tooLongText(const QString &name, bool pastedWindow)
{
    return QStringLiteral("Mesaj uzunlugu 1 SMSden fazla, ") + name + QStringLiteral(" kişisine sms gönderilMEdi!!!") +
        u'\r' +
        (pastedWindow ? QStringLiteral("1 SMSden fazla ise de gönderME, tickini kaldırınız.")
                      : QStringLiteral("1 Sms 13 karakterden fazla olsa da gönderilmesini istiyorsanız Uzun Sms Olsa "
                                       "da gönderi tikleyiniz"));
}

QString nameMismatchText(const QString &number)
{
    return number +
        QStringLiteral(" numaralı öğrencinin, açtığınız dosya ile mevcut kayıtlardaki ismi uyuşmuyor, mesajınız "
                       "gönderileMEZ, lütfen kontrol ederek aynı olmasını sağlayınız..") +
        u'\r' +
        QStringLiteral("Bu iletiyi gereksiz yer aldığınızı düşünüyorsanız? Günlük Devamsızlık Bildir GEÇMİŞ+BUGÜN "
                       "seçeneğini kullanınız");
}

QString unreadableDayText(const QString &name, const QString &tarihi)
{
    return name + QStringLiteral(" adlı öğrencinin devamsızlık tarihi (\"") + tarihi +
        QStringLiteral("\") tarih olarak okunamadı, bildirimler gönderilmedi.\rLütfen raporu ve listedeki tarihi "
                       "kontrol ediniz.");
}

QString countText(int walked, int notified, bool sent)
{
    return QStringLiteral("Listedeki ") + QString::number(walked) + QStringLiteral(" öğrencinin ") +
        QString::number(notified) +
        (sent ? QStringLiteral(" kişisine bildirim gönderildi.") : QStringLiteral(" kişisine bildirim gönderiliyor."));
}
} // namespace absence

// ---------------------------------------------------------------------------------------------
// Sources

int SheetNoticeSource::rowCount() const
{
    return m_sheet.rowCount();
}

void SheetNoticeSource::first()
{
    m_sheet.first();
}

bool SheetNoticeSource::atEnd() const
{
    return m_sheet.eof();
}

void SheetNoticeSource::next()
{
    m_sheet.next();
}

NoticeRow SheetNoticeSource::row() const
{
    // A heading the sheet lacks gives an empty Cell, so the row is still read and the checks of
    // the walk decide about it.
    auto column = [&](const QString &name) { return m_sheet.hasColumn(name) ? m_sheet.cell(name) : Cell(); };
    NoticeRow r;
    // The number and the second column are taken by position, counted from 1; the other fields are
    // found by heading.
    r.number = m_sheet.text(1);
    r.secondColumn = m_sheet.columnCount() >= 2 ? m_sheet.text(2) : QString();
    r.code = column(absence::InDayReason).toText();
    r.name = column(absence::InDayName).toText();
    const Cell day = column(absence::InDayDate);
    r.day = day.toText();
    // The day is kept twice: the value goes into the notice, the text into the message shown when
    // no date could be read.
    r.dayValue = day.toDay();
    r.amount = column(absence::InDayAmount).toText();
    return r;
}

bool SheetNoticeSource::isRightReport() const
{
    return isInDayReport(m_sheet);
}

ListNoticeSource::ListNoticeSource(TableView &list)
    : m_list(list), m_sec(list.requireColumn(u"sec")), m_no(list.requireColumn(u"ogrencino")),
      m_name(list.requireColumn(u"adisoyadi")), m_day(list.requireColumn(u"tarihi")), m_code(list.requireColumn(u"turu")),
      m_amount(list.requireColumn(u"miktari"))
{}

int ListNoticeSource::rowCount() const
{
    // A closed list counts as empty, which makes `atEnd` true at once and keeps `row` from being
    // called.
    return m_list.isOpen() ? m_list.rowCount() : 0;
}

NoticeRow ListNoticeSource::row() const
{
    NoticeRow r;
    r.ticked = m_list.valueAt(m_row, m_sec).toBool();
    r.number = displayText(m_list.valueAt(m_row, m_no));
    r.name = displayText(m_list.valueAt(m_row, m_name));
    r.day = displayText(m_list.valueAt(m_row, m_day));
    // Empty when the text is not a date; the row is still returned, and the walk decides what
    // follows.
    r.dayValue = readDay(r.day);
    r.code = displayText(m_list.valueAt(m_row, m_code));
    r.amount = displayText(m_list.valueAt(m_row, m_amount));
    return r;
}

// ---------------------------------------------------------------------------------------------
// Lists

QString NoticeLists::entry(const QString &telefon1, const QString &ogrencino, const QString &adiSoyadi)
{
    // A quote inside the name would end the tag early and split the list wrongly.
    QString name = adiSoyadi;
    name.replace(u'"', u'\'');
    // The quotes enclose number and name together: number 12 with the name A"B ends as "12,A'B"
    // after the phone.
    return telefon1 + QStringLiteral(" \"") + ogrencino + u',' + name + u'"';
}

QString NoticeLists::absenceKey(qint64 ogrencino, const QDate &day, const QString &code, const QString &amount)
{
    // The sheet gives 0.5 as a number and the list as text: one form for both.
    QString a = amount.trimmed();
    a.replace(u'.', u',');
    return QString::number(ogrencino) + u'|' + day.toString(Qt::ISODate) + u'|' + code.trimmed() + u'|' + a;
}

NoticeLists NoticeLists::without(const QList<bool> &drop) const
{
    NoticeLists out;
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (i >= drop.size() || !drop[i])
            out.m_entries.append(m_entries[i]);
    return out;
}

QString NoticeLists::recipients() const
{
    // The mark stands before each entry, so two entries a and b give "#a#b"; the check for notices
    // already sent today splits the logged text at the same mark.
    QString out;
    for (const Entry &e : m_entries)
        out += u'#' + e.recipient;
    return out;
}

QString NoticeLists::notices() const
{
    // Here the mark follows each notice, the last one too: x and y give "x|y|".
    QString out;
    for (const Entry &e : m_entries)
        out += e.notice + u'|';
    return out;
}

// ---------------------------------------------------------------------------------------------
// The walk

NoticeBuild buildNotices(NoticeSource &source, const NoticeOptions &o, const StudentDirectory &students, Prompter &prompter)
{
    NoticeBuild b;
    b.walked = source.rowCount();
    b.lists.reserve(b.walked);
    const bool inDay = o.window == NoticeWindow::InDay;
    // A day's report against a phone book that lacks many of its students would otherwise be
    // one box per student.
    RunMessages told(prompter);
    auto stop = [&](const QString &message) {
        told.show();
        prompter.info(message);
        b.stopped = true;
        b.lists = NoticeLists();
        return b;
    };
    for (source.first(); !source.atEnd(); source.next()) {
        const NoticeRow r = source.row();
        if (!inDay && !r.ticked)
            continue;
        if (!o.types.isaretlimi(r.code))
            continue;
        if (r.number.trimmed().isEmpty())
            continue;
        if (o.onlyDay && r.dayValue && *r.dayValue != *o.onlyDay)
            continue;
        const StudentDirectory::Student *s = students.find(r.number);
        if (!s) {
            told.add(absence::MsgNotFoundList, r.name + absence::MsgNotFound);
            continue;
        }
        if (inDay && o.askEach) {
            // Asked row by row: what the rows before it met is told before the next question.
            told.show();
            if (!prompter.ask(absence::askText(r.number, r.secondColumn), absence::MsgAskTitle))
                continue;
        }
        if (!gecerlimi(s->telefon1)) {
            told.add(absence::MsgBadPhoneList,
                     inDay ? absence::badPhoneText(r.name) : absence::badPhoneText(r.name, s->telefon1));
            continue;
        }
        if (!r.dayValue)
            return stop(absence::unreadableDayText(r.name, r.day));
        const QString notice = buildNotice(o.templateText,
                                           dailyValues(r.name, *r.dayValue, r.amount, o.types.uzunNeden(r.code, &prompter)),
                                           o.sender);
        if (notice.size() > absence::OneSms) {
            if (o.window == NoticeWindow::Detailed)
                return stop(absence::MsgTooLongDetailed);
            if (o.oneSmsOnly) {
                told.add(absence::MsgTooLongList, absence::tooLongText(r.name, o.window == NoticeWindow::Pasted));
                continue;
            }
        }
        // Spaces around a name are no other name: the pasted class lists keep one at its end.
        if (inDay && r.name.trimmed() != s->adiSoyadi.trimmed())
            return stop(absence::nameMismatchText(r.number));
        b.lists.add(notice, NoticeLists::entry(s->telefon1, QString::number(s->ogrencino), s->adiSoyadi),
                    NoticeLists::absenceKey(s->ogrencino, *r.dayValue, r.code, r.amount));
    }
    told.show();
    return b;
}

int rowsOfAnotherDay(NoticeSource &source, const NoticeOptions &o, const QDate &day)
{
    int n = 0;
    for (source.first(); !source.atEnd(); source.next()) {
        const NoticeRow r = source.row();
        if ((o.window != NoticeWindow::InDay && !r.ticked) || !o.types.isaretlimi(r.code) || r.number.trimmed().isEmpty())
            continue;
        if (r.dayValue && *r.dayValue != day)
            ++n;
    }
    return n;
}

} // namespace lumo
