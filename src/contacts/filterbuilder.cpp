/*
 * Turns what a user picks, types or clicks in the student view into filter and sort texts for a
 * TableView. The filter builder checks each field name, picks the quoting by column type, writes
 * one condition per value and joins the rows; the quick searches write conditions on fixed
 * columns. build and buildFilterText only make text, while run, apply and titleClick act on the
 * view. Title clicks read the view's current sort text and write back a changed one, so the sort
 * state lives in the view.
 */
#include "filterbuilder.h"

#include "core/errors.h"
#include "core/filter.h"
#include "core/schema.h"
#include "core/tableview.h"

#include <QRegularExpression>

namespace lumo {

namespace filterbuilder {

namespace {
// These texts are both what the lists show and what condition compares, so the lists reuse the
// constants instead of repeating the words.
const QString Contains = QStringLiteral("İçeren");
const QString StartsWith = QStringLiteral("Başlayan");
const QString EndsWith = QStringLiteral("Biten");

// The comparison of a caption ("=.Eşittir" gives "="); empty for the like captions.
QString comparisonOf(const QString &caption)
{
    const qsizetype dot = caption.indexOf(u'.');
    return dot > 0 ? caption.left(dot) : QString();
}

// One value's condition. A quoted row's value is quoted (quotes inside doubled); an unquoted
// row's value stands bare only when it is a number, so no typed text can end the condition.
QString condition(const QString &field, const ColumnDef *column, const QString &quote, const QString &caption,
                  const QString &value)
{
    const QString op = comparisonOf(caption);
    const bool quoted = !quote.isEmpty();
    // quoteFor returns a quote for a name the table lacks, so an unquoted row coming from
    // buildFilterText has a column; the quoting branch covers a null pointer.
    auto bare = [&](const QString &v) { return column ? filter::literal(*column, v) : filter::quote(v); };
    if (!op.isEmpty())
        return u'(' + field + op + (quoted ? filter::quote(value) : bare(value)) + u')';
    // A caption without an operator decides where the percent signs go: with Başlayan the value Ay
    // gives 'Ay%', with İçeren '%Ay%'. Another caption, an empty one included, is refused.
    QString before, after;
    if (caption == StartsWith)
        after = QStringLiteral("%");
    else if (caption == Contains)
        before = after = QStringLiteral("%");
    else if (caption == EndsWith)
        before = QStringLiteral("%");
    else
        throw DataError(MsgApplyError);
    if (quoted)
        return u'(' + field + QStringLiteral(" like ") + filter::quote(before + filter::likeLiteral(value) + after) + u')';
    // A like on a number column, as the rows write it, is refused by the grammar.
    return u'(' + field + QStringLiteral(" like ") + before + bare(value) + after + u')';
}
} // namespace

const QStringList &firstRowCaptions()
{
    // The text before the dot is the operator itself, read back by comparisonOf. The six
    // comparisons must stay first, since laterRowCaptions copies them by position.
    static const QStringList c = {QStringLiteral("=.Eşittir"),
                                  QStringLiteral(">.Büyüktür"),
                                  QStringLiteral(">=.Büyük Eşittir"),
                                  QStringLiteral("<.Küçüktür"),
                                  QStringLiteral("<=.Küçük Eşittir"),
                                  QStringLiteral("<>.Eşit Değildir"),
                                  StartsWith,
                                  Contains,
                                  EndsWith};
    return c;
}

const QStringList &laterRowCaptions()
{
    static const QStringList c = [] {
        QStringList l = firstRowCaptions().mid(0, 6);
        l << Contains << StartsWith << EndsWith;
        return l;
    }();
    return c;
}

QString quoteFor(const TableDef &table, const QString &field)
{
    const ColumnDef *c = table.column(field.trimmed());
    if (!c)
        return QStringLiteral("'");
    switch (c->type) {
    case ColumnType::Integer:
    case ColumnType::ShortInteger:
    case ColumnType::AutoNumber:
        return {};
    default:
        return QStringLiteral("'");
    }
}

QString buildFilterText(const std::vector<Row> &rows, const TableDef &table)
{
    // In this pattern $ also matches before a final line break, so the field is trimmed before the
    // test.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QString r;
    for (size_t i = 0; i < rows.size() && i < 5; ++i) {
        const Row &row = rows[i];
        const QString field = row.field.trimmed();
        // The field box is editable: only a name goes into the text.
        if (!name.match(field).hasMatch())
            throw DataError(MsgApplyError);
        const QString quote = quoteFor(table, field);
        const ColumnDef *column = table.column(field);
        QStringList conditions;
        // With =.Eşittir on sinifi, 9A#9B gives (sinifi='9A') or (sinifi='9B'). split keeps empty
        // parts, so an empty value still makes one condition.
        for (const QString &value : row.value.split(u'#'))
            conditions << condition(field, column, quote, row.caption, value);
        const QString t = conditions.join(QStringLiteral(" or "));
        // Both joiners are six characters long, hence the second space after "or"; the chop below
        // takes five off whichever came last and leaves the closing bracket. The last row's join
        // thus has no effect, and Join::None counts as "or". Without rows the text stays empty.
        r += u'(' + t + (row.join == Join::Ve ? QStringLiteral(") and ") : QStringLiteral(") or  "));
    }
    r.chop(5);
    return r;
}

void apply(TableView &view, const QString &filterText)
{
    try {
        view.applyFilter(filterText);
    } catch (const DataError &) {
        throw DataError(MsgApplyError);
    }
}

QString distinctHeader(const QString &field)
{
    return field + QStringLiteral(" alanı farklı değerleri");
}

} // namespace filterbuilder

namespace quicksearch {

namespace {
// "," becomes ";"; every part before a ";" makes a condition, the part after the last one only
// when it is not empty.
QStringList listParts(QString &box)
{
    box.replace(u',', u';');
    QStringList parts = box.split(u';');
    // Only one empty part is dropped: "9A,9B," gives 9A and 9B. An empty box splits into a single
    // empty part, which goes as well, leaving no conditions and an empty filter.
    if (parts.last().isEmpty())
        parts.removeLast();
    return parts;
}
} // namespace

Result build(Kind kind, const QString &boxText)
{
    Result r{boxText, {}};
    QStringList conditions;
    switch (kind) {
    case Kind::Number: {
        const ColumnDef &no = *schema::teldefteri.column(u"ogrencino");
        for (const QString &part : listParts(r.boxText))
            conditions << QStringLiteral("(ogrencino=") + (part.trimmed().isEmpty() ? part : filter::literal(no, part)) +
                    u')';
        r.filter = conditions.join(QStringLiteral(" or "));
        break;
    }
    case Kind::Name:
        r.filter = QStringLiteral("adisoyadi like ") + filter::quote(u'%' + filter::likeLiteral(boxText) + u'%');
        break;
    case Kind::Branch:
        for (const QString &part : listParts(r.boxText))
            conditions << QStringLiteral("(sinifi=") + filter::quote(part) + u')';
        r.filter = conditions.join(QStringLiteral(" or "));
        break;
    case Kind::Grade:
        // This matches by prefix: 9 finds 9A and 9B, but 1 finds 10A and 12F too.
        for (const QString &part : listParts(r.boxText))
            conditions << QStringLiteral("(sinifi like ") + filter::quote(filter::likeLiteral(part) + u'%') + u')';
        r.filter = conditions.join(QStringLiteral(" or "));
        break;
    case Kind::Phone: {
        const QString pattern = filter::quote(u'%' + filter::likeLiteral(boxText) + u'%');
        for (const char *column : {"telefon1", "telefon2", "telefon3"})
            conditions << u'(' + QLatin1String(column) + QStringLiteral(" like ") + pattern + u')';
        r.filter = u'(' + conditions.join(QStringLiteral(" or ")) + u')';
        break;
    }
    }
    return r;
}

Result run(TableView &students, Kind kind, const QString &boxText)
{
    Result r = build(kind, boxText);
    students.applyFilter(r.filter);
    return r;
}

QString initialHint(Kind kind)
{
    // The number of the Kind is the index, so the order must follow the enum; leaveHint and label
    // rely on the same order.
    static const QString hints[] = {QStringLiteral("ÖğrenciNO(lar)128,210,"), QStringLiteral("ÖğrenciAdı birkaç harf"),
                                    QStringLiteral("Şube(ler)9A,9B,..."), QStringLiteral("Sınıf(lar)7,8,9,10,..."),
                                    QStringLiteral("TelefonNo birkaç rakam")};
    return hints[int(kind)];
}

QString leaveHint(Kind kind)
{
    static const QString hints[] = {QStringLiteral("ÖğrenciNo(lar)126,210,"), QStringLiteral("ÖğrenciAdı"),
                                    QStringLiteral("Şube(ler)9A;9B;..."), QStringLiteral("Sınıf(lar)7;8;9;10;..."),
                                    QStringLiteral("TelefonNo birkaç rakam")};
    return hints[int(kind)];
}

QString label(Kind kind)
{
    static const QString labels[] = {QStringLiteral("No:"), QStringLiteral("Ad:"), QStringLiteral("Şube:"),
                                     QStringLiteral("Sınıf:"), QStringLiteral("Tel:")};
    return labels[int(kind)];
}

} // namespace quicksearch

namespace titlesort {

Toggle siralamayiTersCevir(const QString &sortText, const QString &column)
{
    const qsizetype at = sortText.indexOf(column);
    if (at < 0)
        return {column, false, false};
    // Only the stretch from the column name to the next comma is changed, so the other columns
    // keep their place and direction.
    qsizetype end = sortText.indexOf(u',', at);
    if (end < 0)
        end = sortText.size();
    QString part = sortText.mid(at, end - at);
    bool descending;
    // Clicking AdiSoyadi in "Sinifi,AdiSoyadi" gives "Sinifi,AdiSoyadi DESC"; the next click takes
    // the four letters out again and leaves the space before them.
    if (const qsizetype desc = part.indexOf(QStringLiteral("DESC")); desc >= 0) {
        part.remove(desc, 4);
        descending = false;
    } else {
        part += QStringLiteral(" DESC");
        descending = true;
    }
    return {sortText.left(at) + part + sortText.mid(end), true, descending};
}

Toggle titleClick(TableView &view, const QString &column)
{
    // This test ignores case, while siralamayiTersCevir looks for the column in its exact case.
    if (column.compare(u"sec", Qt::CaseInsensitive) == 0)
        return {view.sort(), false, false};
    Toggle t = siralamayiTersCevir(view.sort(), column);
    view.setSort(t.sortText);
    return t;
}

} // namespace titlesort

} // namespace lumo
