#include "selection.h"

#include "core/errors.h"
#include "core/filter.h"
#include "core/marks.h"
#include "core/schema.h"
#include "core/seams.h"
#include "core/store.h"
#include "core/tableview.h"
#include "core/values.h"
#include "messaging/numbers.h"

namespace lumo {

// The enum value is the index into the array, so the entries must stand in the order
// `CheckListKind` declares them: StaffClass is 4 and takes the fifth entry. A kind added in the
// middle of one has to be added at the same place in the other.
const CheckListOpener &checkListOpener(CheckListKind kind)
{
    static const CheckListOpener openers[] = {
        {CheckListKind::StudentClass, &schema::teldefteri, QStringLiteral("select distinct(sinifi) from teldefteri"),
         QStringLiteral("Sinifi"), QStringLiteral("Sınıfa Sms")},
        {CheckListKind::StudentAbsence, &schema::teldefteri,
         QStringLiteral("select distinct(ozursuzdevamsizlik) from teldefteri"), QStringLiteral("ozursuzDevamsizlik"),
         QStringLiteral("Devama göre sms")},
        {CheckListKind::StaffBranch, &schema::personel, QStringLiteral("select distinct(bransi) from personel"),
         QStringLiteral("Bransi"), QStringLiteral("Personel, Branşa göre sms")},
        {CheckListKind::StaffDuty, &schema::personel, QStringLiteral("select distinct(gorevi) from personel"),
         QStringLiteral("Gorevi"), QStringLiteral("Personel, Göreve göre sms")},
        {CheckListKind::StaffClass, &schema::personel, QStringLiteral("select distinct(sinifi) from personel"),
         QStringLiteral("Sinifi"), QStringLiteral("Personel, sınıfa göre sms")},
        {CheckListKind::OthersGroup, &schema::diger, QStringLiteral("select distinct(grubu) from diger"),
         QStringLiteral("grubu"), QStringLiteral("Özel, Gruba göre sms")},
    };
    return openers[int(kind)];
}

Secim::Secim(Store &store, Prompter &prompter, Clock &clock, QObject *parent)
    : QObject(parent), m_store(store), m_prompter(prompter), m_clock(clock)
{}

QString Secim::countLabel(int marked, int rows)
{
    return QString::number(marked) + QStringLiteral(" adet kayıt seçildi(") + QString::number(rows) + QStringLiteral(")...");
}

void Secim::count(ContactTab tab)
{
    const TableDef &table = tab == ContactTab::Students ? schema::teldefteri
        : tab == ContactTab::Staff                      ? schema::personel
                                                        : schema::diger;
    secilenAdet = statements::countMarked(m_store.contacts(), table);
    Q_EMIT countChanged(tab, countLabel(secilenAdet, m_store.view(table).rowCount()));
}

void Secim::label1iYenile()
{
    count(ContactTab::Students);
}

void Secim::label8iYenile()
{
    count(ContactTab::Staff);
}

void Secim::label9uYenile()
{
    count(ContactTab::Others);
}

void Secim::toggleMark(ContactTab tab, int row)
{
    TableView &v = tab == ContactTab::Students ? m_store.teldefteri()
        : tab == ContactTab::Staff             ? m_store.personel()
                                               : m_store.diger();
    if (v.state() == TableView::State::Browse) {
        v.setCurrentIndex(row);
        v.edit();
    }
    v.setValue(u"sec", !v.boolean(u"sec"));
    try {
        v.post();
    } catch (...) {
        v.cancel();
        throw;
    }
    count(tab);
}

// Tables are told apart by the address of their schema definition. An unknown name and a table
// without marks both give null, which callers must check.
TableView *Secim::viewOf(const QString &table)
{
    const TableDef *t = schema::find(table);
    if (t == &schema::teldefteri || t == &schema::personel || t == &schema::diger)
        return &m_store.view(*t);
    return nullptr;
}

void Secim::hicbiriClick()
{
    statements::clearMarks(m_store.contacts(), schema::teldefteri);
    m_store.teldefteri().refresh();
    label1iYenile();
}

// Old marks go first, so those left by an earlier selection do not mix with the new ones. The
// label is signalled twice, once after clearing and once after marking.
void Secim::butonHepsiClick()
{
    hicbiriClick();
    statements::markView(m_store.teldefteri());
    m_store.teldefteri().refresh();
    label1iYenile();
}

// An unknown table name throws before anything is written. The re-read is left to the caller when
// `refresh` is false, and `secilenAdet` is not counted again here.
void Secim::tumunuTemizle(const QString &table, bool refresh)
{
    const TableDef *t = schema::find(table);
    if (!t)
        throw DataError(QStringLiteral("Tablo bulunamadı: %1").arg(table));
    statements::clearMarks(m_store.contacts(), *t);
    if (refresh)
        if (TableView *v = viewOf(table); v && v->isOpen())
            v->refresh();
    Q_EMIT syncSelectAllPicture();
}

void Secim::tumunuSec(TableView &view)
{
    // No refresh at this point: the view is re-read once, after the new marks are written.
    tumunuTemizle(view.tableName(), false);
    statements::markView(view);
    view.refresh();
    if (&view.table() == &schema::teldefteri)
        Q_EMIT studentSelectAllTicked();
    else if (&view.table() == &schema::personel)
        Q_EMIT staffSelectAllTicked();
    else
        m_prompter.info(secim::MsgInternal78542);
}

void Secim::staffSelectAll(bool ticked)
{
    if (ticked)
        statements::markView(m_store.personel());
    else
        statements::clearMarks(m_store.contacts(), schema::personel);
    m_store.personel().refresh();
    label8iYenile();
}

void Secim::othersSelectAll(bool ticked)
{
    if (ticked)
        statements::markView(m_store.diger());
    else
        statements::clearMarks(m_store.contacts(), schema::diger);
    m_store.diger().refresh();
    label9uYenile();
}

// There is a single slot, used by both `showSelected` and `dizeyiHazirla`; each save replaces the
// one before.
void Secim::filtreyiSakla()
{
    m_savedFilter = m_store.teldefteri().filter();
    m_savedFiltered = m_store.teldefteri().isFiltered();
}

void Secim::filtreyiGeriGetir()
{
    TableView &v = m_store.teldefteri();
    // One re-read: the saved text and switch together.
    if (m_savedFiltered)
        v.applyFilter(m_savedFilter);
    else {
        // Switched off first, so that the saved text is put back without filtering the rows by it.
        v.setFiltered(false);
        v.setFilter(m_savedFilter);
    }
}

void Secim::showSelected(bool pressed)
{
    if (pressed) {
        filtreyiSakla();
        m_store.teldefteri().applyFilter(QStringLiteral("(sec=1)"));
        label1iYenile();
    } else {
        filtreyiGeriGetir();
    }
}

// The order of the items matters: `checkListChanged` pairs them with their ticks by position.
QStringList Secim::checkListItems(CheckListKind kind)
{
    const CheckListOpener &o = checkListOpener(kind);
    return statements::distinctValues(m_store.contacts(), *o.table, o.column);
}

void Secim::checkListChanged(CheckListKind kind, const QStringList &items, const QList<bool> &ticked)
{
    const CheckListOpener &o = checkListOpener(kind);
    TableView &view = m_store.view(*o.table);
    // The view is read again below, once: read here too, 50,000 keys crossed the network twice.
    tumunuTemizle(o.table->qname(), false);
    QStringList conditions;
    for (int i = 0; i < items.size() && i < ticked.size(); ++i) {
        if (!ticked[i])
            continue;
        if (kind == CheckListKind::StudentAbsence) {
            QString number = items[i];
            number.replace(u',', u'.');
            // An empty value stands for the rows without a figure.
            conditions << (number.isEmpty() ? QStringLiteral("(ozursuzDevamsizlik=NULL)")
                                            : QStringLiteral("(ozursuzDevamsizlik=") + number + u')');
        } else {
            conditions << u'(' + o.column.toLower() + u'=' + filter::quote(items[i]) + u')';
        }
    }
    const QString joined = conditions.join(QStringLiteral(" or "));
    if (o.table == &schema::teldefteri) {
        if (conditions.isEmpty()) {
            // Every student again, without the marks just cleared.
            if (view.isFiltered())
                view.setFiltered(false);
            else if (view.isOpen())
                view.refresh();
            return;
        }
        view.applyFilter(u'(' + joined + u')');
        label1iYenile();
    } else {
        view.applyFilter(joined);
    }
}

void Secim::unmarkWithoutAbsence()
{
    // The view's marked rows without any absence, in one statement.
    TableView &v = m_store.teldefteri();
    if (v.state() != TableView::State::Browse)
        v.post();
    filter::Sql where = v.activeFilterSql();
    const QString total = Database::quoteIdentifier(QStringLiteral("toplamDevamsizlik"));
    const QString none = QStringLiteral("(") + total + QStringLiteral(" IS NULL OR ") + total + QStringLiteral(" = 0)");
    where.where = where.where.isEmpty() ? none : u'(' + where.where + QStringLiteral(") AND ") + none;
    Marks(m_store.contacts()).unmarkWhere(schema::teldefteri, where);
    v.refresh();
}

int Secim::markTodaysBirthdays()
{
    TableView &v = m_store.teldefteri();
    v.setFiltered(false);
    hicbiriClick();
    const QDate today = m_clock.today();
    // The birth dates read once, the day compared here on every engine alike; the marks in a
    // few statements.
    Database &db = m_store.contacts();
    const ColumnDef &column = *schema::teldefteri.column(u"dogumgunu");
    std::vector<qint64> keys;
    const QString key = db.rowKey(schema::teldefteri);
    db.query(QStringLiteral("SELECT ") + key + QStringLiteral(", \"dogumgunu\" FROM teldefteri ORDER BY ") + key, {},
             [&](const SqlRow &r) {
                 const QDateTime born = Database::fromStorage(column, r.value(1)).toDateTime();
                 // A student without a birth date has no birthday.
                 if (born.isValid() && born.date().month() == today.month() && born.date().day() == today.day())
                     keys.push_back(r.int64(0));
                 return true;
             });
    Marks(db).markKeys(schema::teldefteri, keys);
    v.refresh();
    label1iYenile();
    return int(keys.size());
}

void Secim::showComingBirthdays()
{
    TableView &v = m_store.teldefteri();
    v.setFiltered(false);
    v.applyFilter(QStringLiteral("dogumgunu>=#") + m_clock.today().toString(QStringLiteral("dd.MM.yyyy")) + u'#');
}

void Secim::showMissingNumbers()
{
    TableView &v = m_store.teldefteri();
    v.close();
    v.setFilter(QStringLiteral("telefon1=NULL"));
    v.open();
    v.setFiltered(true);
    // Counted after the filter is on, so the message gives the listed rows. Only telefon1 is
    // tested; a number in another phone field does not keep a student off the list.
    m_prompter.info(QString::number(v.rowCount()) + secim::MsgListed);
}

// ---------------------------------------------------------------------------------------------
// Recipient lists

QString Secim::studentTag(const QString &ogrencino, const QString &adiSoyadi)
{
    // The number in front keeps students of the same name apart: 1204 and Ad Soyad give "1204_Ad
    // Soyad", quotes included.
    return u'"' + ogrencino + u'_' + adiSoyadi + u'"';
}

QString Secim::staffTag(const QString &adiSoyadi)
{
    // No blank before the tag: the compose window's number check keeps such an entry exactly as
    // it is, so a personalised sending to staff finds the list it was handed.
    return QStringLiteral("\"Per:") + adiSoyadi + u'"';
}

QString Secim::othersTag(const QString &adiSoyadi)
{
    return QStringLiteral(" \"") + adiSoyadi + u'"';
}

namespace {
// Reads rows by position, so walking a large selection moves neither the cursor nor a grid.
class RowReader {
public:
    explicit RowReader(const TableView &v) : m_v(v) {}
    int col(QStringView name) const { return m_v.requireColumn(name); }
    QString text(int row, int c) const { return displayText(m_v.valueAt(row, c)); }
    bool marked(int row, int c) const { return m_v.valueAt(row, c).toBool(); }

private:
    // Row numbers and column positions refer to the view as it stands; filtering or re-reading it
    // during a walk would shift the rows.
    const TableView &m_v;
};
} // namespace

void Secim::dizeyiHazirla(const QString &column, const ComposeOpener &openCompose)
{
    aktiftelefon = column;
    filtreyiSakla();
    struct Restore {
        Secim *s;
        ~Restore()
        {
            try {
                s->filtreyiGeriGetir();
                s->label1iYenile(); // the label counts the rows shown again
            } catch (...) {}
        }
    } restore{this};
    TableView &v = m_store.teldefteri();
    v.applyFilter(QStringLiteral("sec=1"));
    // Counted afresh: a select-all just before does not count, and the walk must see its marks.
    label1iYenile();
    QString list;
    QStringList skipped;
    if (secilenAdet > 0) {
        // The whole list in one statement: read page by page, 5,000 students were 40 round
        // trips to a school's server.
        const TableDef &t = v.table();
        auto text = [&t](const SqlRow &row, int c) {
            return displayText(Database::fromStorage(t.columns[size_t(c)], row.value(c)));
        };
        const int sec = v.requireColumn(u"sec"), phone = v.requireColumn(column), no = v.requireColumn(u"ogrencino");
        const int name = v.requireColumn(u"AdiSoyadi"), cls = v.requireColumn(u"Sinifi");
        const int phones[] = {v.requireColumn(u"Telefon1"), v.requireColumn(u"Telefon2"), v.requireColumn(u"Telefon3")};
        v.scan([&](const SqlRow &row) {
            if (!Database::fromStorage(t.columns[size_t(sec)], row.value(sec)).toBool())
                return true;
            QString number = text(row, phone);
            number.remove(u';');
            bool valid = gecerlimi(number);
            for (int k = 0; !valid && ilkGecerliTelefon && k < 3; ++k) {
                number = text(row, phones[k]);
                number.remove(u';');
                valid = gecerlimi(number);
            }
            if (valid) {
                list += number;
                if (detayliRapor)
                    list += studentTag(text(row, no), text(row, name));
                list += u';';
            } else {
                skipped << skippedLine(text(row, no), text(row, name), text(row, cls),
                                       {text(row, phones[0]), text(row, phones[1]), text(row, phones[2])});
            }
            return true;
        });
    }
    if (!skipped.isEmpty()) {
        m_prompter.info(secim::MsgBadNumbers.arg(skipped.size()));
        // The count alone does not say whom to fix: the students follow as a list to copy or print.
        QString heading = ilkGecerliTelefon
            ? secim::SkippedHeadingFallback.arg(skipped.size())
            : secim::SkippedHeading.arg(QString::number(skipped.size()), QStringLiteral("T") + column.mid(1));
        if (!ilkGecerliTelefon)
            heading += QStringLiteral("\n") + secim::SkippedHint.arg(secim::FallbackCaption);
        m_prompter.report(secim::SkippedTitle, heading, skipped);
    }
    openCompose(list);
}

QString Secim::skippedLine(const QString &ogrencino, const QString &adiSoyadi, const QString &sinifi,
                           const QStringList &phones)
{
    QString line = ogrencino + u' ' + adiSoyadi + QStringLiteral(" (") + sinifi + QStringLiteral("):");
    for (int k = 0; k < phones.size(); ++k) {
        const QString p = phones.at(k).trimmed();
        line += QStringLiteral(" Telefon%1: ").arg(k + 1) + (p.isEmpty() ? secim::EmptyPhone : p) +
            (k + 1 < phones.size() ? QStringLiteral(",") : QString());
    }
    return line;
}

void Secim::dizeyiHazirla2(const QString &column, const ComposeOpener &openCompose)
{
    aktiftelefon = column;
    TableView &v = m_store.personel();
    const QString remembered = v.filter();
    struct Restore {
        TableView &v;
        QString text;
        ~Restore()
        {
            try {
                v.applyFilter(text);
            } catch (...) {}
        }
    } restore{v, remembered};
    v.applyFilter(QStringLiteral("sec=1"));
    secilenAdet = v.rowCount();
    QString list;
    if (secilenAdet > 0) {
        const RowReader r(v);
        const int sec = r.col(u"sec"), phones = r.col(column), name = r.col(u"AdiSoyadi");
        for (int i = 0; i < v.rowCount(); ++i) {
            if (!r.marked(i, sec))
                continue;
            const QString tag = detayliRapor ? staffTag(r.text(i, name)) : QString();
            for (const QString &part : r.text(i, phones).split(u';')) {
                if (part.isEmpty())
                    continue;
                list += part + tag + u';';
            }
        }
    }
    while (list.contains(QStringLiteral(";;")))
        list.replace(QStringLiteral(";;"), QStringLiteral(";"));
    openCompose(list);
}

// Sets no filter: the count over the table only decides whether to walk, and the list takes the
// marked rows the view currently shows. The cell's text goes in whole, followed by one tag.
void Secim::dizeyiHazirla3(const QString &column, const ComposeOpener &openCompose)
{
    aktiftelefon = column;
    TableView &v = m_store.diger();
    QString list;
    if (statements::countMarked(m_store.contacts(), schema::diger) > 0) {
        const RowReader r(v);
        const int sec = r.col(u"sec"), phones = r.col(column), name = r.col(u"adisoyadi");
        for (int i = 0; i < v.rowCount(); ++i) {
            if (!r.marked(i, sec))
                continue;
            const QString numbers = r.text(i, phones);
            if (!numbers.isEmpty())
                list += numbers + othersTag(r.text(i, name)) + u';';
        }
    }
    openCompose(list);
}

} // namespace lumo
