/*
 * Turns a spreadsheet, and on the matching path a student table, into paired lists of phone
 * numbers and filled-in messages. A sheet is opened first, then StudentBook::read loads the fields
 * that studentFieldsFor names, and buildSerbestRun walks the rows. RowBuilder resolves columns and
 * fields up front, and its MessageFiller cuts the template into parts, so the work per row is a
 * hash lookup and some concatenation. The row being handled is the sheet's own cursor: the caller
 * moves it and RowBuilder reads from wherever it stands. The finished SerbestRun feeds the
 * question asked before sending and serbestSending, which makes the request.
 */
#include "serbestexcel.h"

#include "sheetinternal.h"

#include "core/database.h"
#include "core/errors.h"
#include "core/marks.h"
#include "core/schema.h"
#include "core/seams.h"
#include "core/startup.h"
#include "core/values.h"
#include "messaging/numbers.h"
#include "messaging/sendrun.h"
#include "messaging/textrules.h"

#include <QSet>

#include <algorithm>

namespace lumo {

using namespace serbest;

// ---------------------------------------------------------------------------------------------
// Opening

QString sheetPrompt(const QStringList &sheetNames)
{
    // A CR follows the last name too, so the closing bracket stands on a line of its own. With no
    // names known the prompt simply ends in "(örn: )".
    QString names;
    for (const QString &n : sheetNames)
        names += n + u'\r';
    return QStringLiteral("Sayın kullanıcımız, excel bağlantısı sağlanamadı, Lütfen seçtiğiniz excel belgesini "
                          "dışardan açarak verilerin alınacağı sayfanın adını giriniz(örn: ") +
        names + u')';
}

namespace {
std::unique_ptr<SheetRows> openNamed(const Workbook &book, const QString &name)
{
    // The name found in the workbook takes precedence over the name as typed. When nothing is
    // found the typed name is still passed on, which leaves the outcome for an unknown sheet to
    // book.sheet.
    const QString found = book.findSheet(name);
    return book.sheet(found.isEmpty() ? name : found);
}
} // namespace

// Nothing is caught here, so a failure to open the workbook or the sheet reaches the caller as the
// reader's exception.
OpenedSheet openSerbestSheet(const QString &path, const QString &sheet)
{
    OpenedSheet s;
    s.path = path;
    s.book = Workbook::open(path);
    s.sheetNames = s.book->sheetNames();
    s.rows = openNamed(*s.book, sheet.isEmpty() ? DefaultSheet : sheet);
    return s;
}

std::optional<OpenedSheet> openSerbestSheet(const QString &path, Prompter &prompter)
{
    OpenedSheet s;
    s.path = path;
    QString bookError;
    // One try covers both the workbook and its default sheet. Which of them failed shows
    // afterwards in s.book: an exception from Workbook::open leaves it null, while a failing sheet
    // leaves it set, ready for the second attempt with the user's name.
    try {
        s.book = Workbook::open(path);
        s.sheetNames = s.book->sheetNames();
        s.rows = openNamed(*s.book, DefaultSheet);
        return s;
    } catch (const FileError &e) {
        bookError = e.message();
    } catch (const DataError &e) {
        // With the book open, the error concerns the default sheet, and the prompt below takes the
        // place of a message.
        if (!s.book)
            bookError = e.message();
    }
    const auto name = prompter.input(InputTitle, sheetPrompt(s.sheetNames), PresetSheet);
    if (!name)
        return std::nullopt;
    if (!s.book) {
        // The workbook itself could not be read: its reason is the one to show.
        prompter.info(bookError);
        return std::nullopt;
    }
    try {
        s.rows = openNamed(*s.book, *name);
    } catch (const DataError &e) {
        prompter.info(e.message());
        return std::nullopt;
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Items

QStringList programItems()
{
    QStringList out;
    for (const QString &f : schema::teldefteri.columnNames())
        out << ProgramPrefix + f;
    return out;
}

QStringList excelItems(const SheetRows &rows)
{
    QStringList out;
    for (const QString &c : rows.columnNames())
        out << ExcelPrefix + c;
    return out;
}

QString placeholderOf(const QString &item)
{
    return textrules::PlaceholderOpen + item + textrules::PlaceholderClose;
}

bool isProgramItem(const QString &item)
{
    return item.contains(QStringLiteral("program."), Qt::CaseInsensitive);
}

QString itemName(const QString &item)
{
    // The cut is at the first dot, so a column name may hold dots itself: "Excel.not.1" gives
    // "not.1". An item without a dot gives an empty name.
    const qsizetype dot = item.indexOf(u'.');
    return dot < 0 ? QString() : item.mid(dot + 1, MaxItemName);
}

QString templateText(const QString &boxText)
{
    QString t = boxText;
    // CR LF has to be replaced before the lone CR, or each CR LF would turn into two line ends.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    // A final line end produces one empty last piece, which is dropped so that "a\nb" and "a\nb\n"
    // both become two lines. Just one is dropped: a blank line the user left at the end stays.
    // Empty text gives an empty result.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (const QString &l : lines)
        out += l + QStringLiteral("\r\n");
    return out;
}

// ---------------------------------------------------------------------------------------------
// The student table

StudentBook StudentBook::read(Database &contacts, const QStringList &fields)
{
    const TableDef &t = schema::teldefteri;
    StudentBook b;
    std::vector<const ColumnDef *> columns;
    QStringList quoted;
    QVariantList params;
    for (const ColumnDef &c : t.columns) {
        // The loop runs over the table's columns, not over `fields`, so a name requested twice is
        // read once and the fields keep the table's order.
        if (!fields.isEmpty() && !fields.contains(c.qname(), Qt::CaseInsensitive))
            continue;
        // columns, m_fields, the select list and m_numeric grow together, one entry per kept
        // column. The same index must mean the same field in all four, since the row callback and
        // keyOf rely on it.
        columns.push_back(&c);
        b.m_fields << c.qname();
        if (c.stored()) {
            quoted << Database::quoteIdentifier(c.qname());
        } else {
            // A column that is not stored is selected as an expression with parameters of its own.
            // They are appended in select order to line up with the expressions in the statement.
            const filter::Sql mark = Marks::markValueSql(contacts, t);
            quoted << mark.where;
            params += mark.params;
        }
        b.m_numeric.push_back(c.type == ColumnType::Integer || c.type == ColumnType::ShortInteger ||
                              c.type == ColumnType::Decimal || c.type == ColumnType::AutoNumber);
    }
    const QString key = contacts.rowKey(t);
    // The row key keeps the statement valid when no field is wanted.
    const QString sql = QStringLiteral("SELECT ") + (quoted.isEmpty() ? key : quoted.join(u',')) + QStringLiteral(" FROM ") +
        Database::quoteIdentifier(t.qname()) + QStringLiteral(" ORDER BY ") + key;
    const size_t n = columns.size();
    // Cells are stored row after row in one flat vector, the layout text() computes its index
    // from: with 3 fields, row 2 field 1 is cell 7. m_rows is counted separately, so size() is
    // right even when no field was kept.
    contacts.query(sql, params, [&](const SqlRow &r) {
        for (size_t c = 0; c < n; ++c)
            b.m_cells.push_back(displayText(Database::fromStorage(*columns[c], r.value(int(c)))));
        ++b.m_rows;
        return true;
    });
    return b;
}

// Gives the field list for StudentBook::read. The same name may appear more than once, which read
// tolerates. An empty result, as on the file path with no program item in use, makes read load
// every field.
QStringList studentFieldsFor(const SerbestOptions &o)
{
    QStringList out;
    if (o.path == SerbestOptions::Path::Matching)
        out << o.programField;
    const QString folded = foldCase(o.templateText);
    for (const QString &item : o.items + QStringList{o.numberItem}) {
        if (!isProgramItem(item))
            continue;
        // The number's field is needed whether or not the template mentions it. Other fields are
        // wanted just when their placeholder occurs, compared with letter case folded.
        if (item == o.numberItem || folded.contains(foldCase(placeholderOf(item))))
            out << itemName(item);
    }
    return out;
}

int StudentBook::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Brings a value to the form under which the index stores it. Both the cells and the searched key
// go through here, so a change in the rules applies to both sides at once and they keep meeting.
QString StudentBook::keyOf(int field, const QString &value) const
{
    if (m_numeric[size_t(field)]) {
        // A number field matches by value: "101", " 101", "0101" and "101,0" find student 101.
        const QStringView v = QStringView(value).trimmed();
        // Pure digits are handled as text and not as a double, so that long numbers keep every
        // digit and two that differ only at the end stay apart.
        if (!v.isEmpty() && std::all_of(v.begin(), v.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            qsizetype zeros = 0;
            // Stops before the last character, so "000" becomes "0" and not an empty key; "0101"
            // becomes "101".
            while (zeros + 1 < v.size() && v[zeros] == u'0')
                ++zeros;
            return v.mid(zeros).toString();
        }
        QString t = value.trimmed();
        // A decimal comma is read as a point: "101,0" parses as 101. It meets the digit form "101"
        // only as long as displayText writes a whole double without decimals.
        t.replace(u',', u'.');
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok && !t.isEmpty())
            return displayText(QVariant(d));
    }
    // Text fields end here, as do values of a number field that do not parse, including empty
    // ones. The value is passed on untrimmed.
    return foldCase(value);
}

StudentBook::Match StudentBook::find(const QString &field, const QString &key) const
{
    const int f = fieldIndex(field);
    if (f < 0)
        throw DataError(QStringLiteral("%1 tablosunda %2 alanı yok.").arg(schema::teldefteri.qname(), field));
    return find(f, key);
}

// `f` must be a valid field index; it is not checked here. The first call for a field walks all
// students once, and later calls are a single hash lookup. The index can be kept because the cells
// do not change after read, and copies of the book share the indexes already built.
StudentBook::Match StudentBook::find(int f, const QString &key) const
{
    std::shared_ptr<Index> &index = m_indexes[f];
    if (!index) {
        index = std::make_shared<Index>();
        index->byKey.reserve(m_rows);
        for (int r = 0; r < m_rows; ++r) {
            // Rows are visited in table order and `first` is set only while the count is still 0.
            // Students in rows 3 and 7 with the same key give first 3 and count 2.
            Match &m = index->byKey[keyOf(f, text(r, f))];
            if (m.count++ == 0)
                m.first = r;
        }
    }
    // value() returns a default Match, first -1 and count 0, for an unknown key and adds nothing
    // to the hash.
    return index->byKey.value(keyOf(f, key));
}

// ---------------------------------------------------------------------------------------------
// Building the messages

namespace {

// The template cut into literal text and placeholders, each placeholder bound to a student
// field or a sheet column once, so a row is filled by concatenation alone.
class MessageFiller {
public:
    // Scans the text once from opening marker to opening marker. With the item "Excel.ad", "Sayın
    // <# Excel.ad #>, merhaba" becomes one part, the literal "Sayın " plus that column, and the
    // tail ", merhaba". A column or field that does not exist throws from bind, that is before a
    // row is filled.
    MessageFiller(const QString &text, const QStringList &items, bool useProgramItems, const SheetRows &rows,
                  const StudentBook *book)
    {
        QString literal;
        QSet<QString> unfilled;
        qsizetype pos = 0;
        while (pos < text.size()) {
            const qsizetype open = text.indexOf(textrules::PlaceholderOpen, pos);
            if (open < 0) {
                literal += QStringView(text).mid(pos);
                break;
            }
            literal += QStringView(text).mid(pos, open - pos);
            int matched = -1;
            qsizetype length = 0;
            for (int i = 0; i < items.size() && matched < 0; ++i) {
                // Without program items a "Program." placeholder matches nothing, so it stays in
                // the message as typed and is listed as unfilled.
                if (isProgramItem(items[i]) && !useProgramItems)
                    continue;
                const QString ph = placeholderOf(items[i]);
                if (open + ph.size() <= text.size() && sameText(text.mid(open, ph.size()), ph)) {
                    matched = i;
                    length = ph.size();
                }
            }
            if (matched < 0) {
                const qsizetype close = text.indexOf(textrules::PlaceholderClose, open + 1);
                // An opening marker with no closing one after it is ordinary text and is not
                // reported.
                if (close > open) {
                    const QString ph = text.mid(open, close + textrules::PlaceholderClose.size() - open);
                    if (!unfilled.contains(ph)) {
                        unfilled.insert(ph);
                        m_unfilled << ph;
                    }
                }
                // Only the marker's first character is taken as text and the search resumes right
                // behind it. A real placeholder that begins inside the unmatched stretch is
                // therefore still found.
                literal += text[open];
                pos = open + 1;
                continue;
            }
            m_parts.push_back({literal, bind(items[matched], rows, book)});
            literal.clear();
            pos = open + length;
        }
        // Text after the last placeholder, or the whole template when it has none.
        m_tail = literal;
    }

    // The message for the current sheet row and student row (-1: none); `hadEmpty` tells
    // whether a placeholder was filled with nothing.
    QString fill(const SheetRows &rows, const StudentBook *book, int student, bool &hadEmpty) const
    {
        QString out;
        out.reserve(m_tail.size() + m_parts.size() * 24 + 64);
        hadEmpty = false;
        for (const Part &p : m_parts) {
            out += p.literal;
            // Program values come from the matched student, sheet values from the row the cursor
            // stands on. Without a student a program value is empty and so sets hadEmpty.
            const QString v = p.source.program ? (student >= 0 ? book->text(student, p.source.index) : QString())
                                               : rows.text(p.source.index);
            hadEmpty = hadEmpty || v.isEmpty();
            out += v;
        }
        out += m_tail;
        return out;
    }

    const QStringList &unfilled() const { return m_unfilled; }

private:
    struct Source {
        bool program = false;
        int index = 0; // field index, or sheet column position (from 1)
    };
    struct Part {
        QString literal;
        Source source;
    };

    // Field indexes start at 0 and sheet columns at 1, which is why "missing" is tested as f < 0
    // in one case and c <= 0 in the other.
    static Source bind(const QString &item, const SheetRows &rows, const StudentBook *book)
    {
        const QString name = itemName(item);
        if (isProgramItem(item)) {
            const int f = book ? book->fieldIndex(name) : -1;
            if (f < 0)
                throw DataError(QStringLiteral("%1 tablosunda %2 alanı yok.").arg(schema::teldefteri.qname(), name));
            return {true, f};
        }
        const int c = rows.columnIndex(name);
        if (c <= 0)
            throw DataError(sheetmsg::noColumn(rows.sheetName(), name));
        return {false, c};
    }

    std::vector<Part> m_parts;
    QString m_tail;
    QStringList m_unfilled;
};

int requireSheetColumn(const SheetRows &rows, const QString &name)
{
    const int c = rows.columnIndex(name);
    if (c <= 0)
        throw DataError(sheetmsg::noColumn(rows.sheetName(), name));
    return c;
}

// Everything one row needs, resolved once per run.
class RowBuilder {
public:
    // The matching path strips the template's line ends, so its lines run together and need their
    // own spaces: "matematik " and "dersi " become "matematik dersi ". The file path keeps them,
    // and they count towards the message length.
    RowBuilder(SheetRows &rows, const StudentBook *book, const SerbestOptions &o)
        : m_rows(rows), m_book(book), m_o(o), m_matching(o.path == SerbestOptions::Path::Matching),
          m_filler(m_matching ? QString(o.templateText).remove(QStringLiteral("\r\n")) : o.templateText, o.items, m_matching,
                   rows, book)
    {
        if (m_matching) {
            if (!book)
                throw DataError(QStringLiteral("%1 tablosu okunamadı.").arg(schema::teldefteri.qname()));
            m_programField = book->fieldIndex(o.programField);
            if (m_programField < 0)
                throw DataError(
                    QStringLiteral("%1 tablosunda %2 alanı yok.").arg(schema::teldefteri.qname(), o.programField));
            m_match = requireSheetColumn(rows, o.matchColumn);
            if (!o.secondColumn.isEmpty())
                m_second = requireSheetColumn(rows, o.secondColumn);
            // On this path a missing number field or column does not throw. The index stays out of
            // range, and number() reports it for each row that found a student.
            m_numberFromProgram = isProgramItem(o.numberItem);
            m_numberIndex = m_numberFromProgram ? book->fieldIndex(itemName(o.numberItem))
                                                : rows.columnIndex(itemName(o.numberItem));
        } else {
            // The file path reads the number column on every row: a missing one ends the run.
            m_numberIndex = requireSheetColumn(rows, itemName(o.numberItem));
        }
    }

    const QStringList &unfilled() const { return m_filler.unfilled(); }

    // The value searched for among the students. "Ali" and "Kaya" give "AliKaya", or "Ali Kaya"
    // with spaceBetween. m_second stays 0 when no second column was chosen.
    QString key() const
    {
        QString k = m_rows.text(m_match);
        if (m_second > 0)
            k += (m_o.spaceBetween ? QStringLiteral(" ") : QString()) + m_rows.text(m_second);
        return k;
    }

    // The number of the current row; a missing field or column is told and reads empty.
    QString number(int student, Prompter &prompter) const
    {
        if (!m_matching)
            return m_rows.text(m_numberIndex);
        if (m_numberFromProgram ? m_numberIndex < 0 : m_numberIndex <= 0) {
            prompter.info(itemName(m_o.numberItem) + MsgNoField);
            return {};
        }
        return m_numberFromProgram ? m_book->text(student, m_numberIndex) : m_rows.text(m_numberIndex);
    }

    QString message(int student, bool &hadEmpty) const
    {
        QString m = m_filler.fill(m_rows, m_book, student, hadEmpty);
        // A signature at the end follows a space, one in front is followed by CR. It is added
        // before the callers measure the message, so it uses up part of the 153 characters.
        if (m_o.addSignature)
            m = m_o.signatureAtEnd ? m + u' ' + m_o.signature : m_o.signature + u'\r' + m;
        return m;
    }

    bool matching() const { return m_matching; }
    int programField() const { return m_programField; }

private:
    // Rows, book and options are referred to and not copied, so they must outlive the builder, and
    // the options must not change while it is in use.
    SheetRows &m_rows;
    const StudentBook *m_book;
    const SerbestOptions &m_o;
    // Must stay declared before m_filler: members are initialised in declaration order, and the
    // filler's arguments read it.
    bool m_matching;
    MessageFiller m_filler;
    int m_programField = -1;
    int m_match = 0;
    int m_second = 0;
    bool m_numberFromProgram = false;
    int m_numberIndex = -1;
};

// A number the "#" list can carry: valid, and free of the list's own separators.
bool usableNumber(const QString &n)
{
    return gecerlimi(n) && !n.contains(u'#') && !n.contains(u';');
}

// The first few of `total` values, "..." when there are more.
QString examples(const QStringList &l, int total)
{
    // `l` holds at most the first few values and `total` the true count: 5 values of 8 end in ",
    // ...", 5 of 5 do not.
    return l.join(QStringLiteral(", ")) + (total > l.size() ? QStringLiteral(", ...") : QString());
}

} // namespace

QString SerbestRun::messageList() const
{
    QString s;
    for (const QString &m : messages)
        s += u'|' + m;
    return s;
}

QString SerbestRun::numberList() const
{
    QString s;
    for (const QString &n : numbers)
        s += u'#' + n;
    return s;
}

QString SerbestRun::kime() const
{
    return numbers.join(u';');
}

QString SerbestRun::notice() const
{
    QStringList lines;
    if (duplicateKeys > 0)
        lines << MsgDuplicates.arg(duplicateKeys).arg(examples(duplicateExamples, duplicateKeys));
    if (rowsWithEmptyValues > 0)
        lines << MsgEmptyValues.arg(rowsWithEmptyValues)
                     .arg(QStringLiteral("Excel satırı: ") + examples(emptyValueExamples, rowsWithEmptyValues));
    if (!unfilled.isEmpty())
        lines << MsgUnfilled.arg(unfilled.join(QStringLiteral(", ")));
    // An empty result means there is no question to ask.
    if (lines.isEmpty())
        return {};
    return MsgCheckFirst + u'\r' + lines.join(u'\r') + QStringLiteral("\r\r") + MsgSendAnyway;
}

SerbestRun buildSerbestRun(SheetRows &rows, const StudentBook *book, const SerbestOptions &options, Prompter &prompter)
{
    // Built before the loop, so a missing column or field throws while the run is still empty.
    const RowBuilder b(rows, book, options);
    SerbestRun run;
    run.unfilled = b.unfilled();
    QSet<QString> duplicates;
    for (rows.first(); !rows.eof(); rows.next()) {
        ++run.rowsRead;
        int student = -1;
        QString key;
        if (b.matching()) {
            key = b.key();
            const StudentBook::Match m = book->find(b.programField(), key);
            if (m.count == 0) {
                // A row with an empty key that finds no student is skipped without a message; only
                // a key with content is reported.
                if (!key.isEmpty())
                    prompter.info(key + MsgNotFound);
                continue;
            }
            student = m.first;
            // Each ambiguous key is counted once however many rows repeat it, and even if its row
            // is rejected further down. Keys are compared as folded text here, so "101" and "0101"
            // count as two although they find the same student.
            if (m.count > 1 && !duplicates.contains(foldCase(key))) {
                duplicates.insert(foldCase(key));
                if (run.duplicateExamples.size() < 5)
                    run.duplicateExamples << key;
            }
        }
        const QString number = b.number(student, prompter);
        if (!usableNumber(number)) {
            // On the file path a row with an unusable number is left out silently, as there is no
            // key to name it by.
            if (b.matching())
                prompter.info(key + MsgInvalidFor + number + MsgInvalidNumber);
            continue;
        }
        bool hadEmpty = false;
        const QString message = b.message(student, hadEmpty);
        // The limit applies to the finished message with values and signature: 153 passes, 154
        // stops the run. The messages accepted so far remain in the returned run, so a caller must
        // look at `stopped` before using its lists.
        if (message.size() > MaxLength) {
            prompter.info(MsgTooLong);
            run.stopped = true;
            return run;
        }
        if (message.contains(u'|')) {
            prompter.info(MsgBar.arg(rows.sheetRowNumber()));
            run.stopped = true;
            return run;
        }
        if (message.isEmpty()) {
            prompter.info(MsgEmptyMessage.arg(rows.sheetRowNumber()));
            continue;
        }
        // Reached by accepted rows only, so skipped rows do not add to the count. The count goes
        // on after five while the examples stop there.
        if (hadEmpty && ++run.rowsWithEmptyValues <= 5)
            run.emptyValueExamples << QString::number(rows.sheetRowNumber());
        // Both lists grow together, because serbestSending pairs them by index.
        run.messages << message;
        run.numbers << number;
    }
    run.duplicateKeys = int(duplicates.size());
    return run;
}

QString previewSerbestRow(SheetRows &rows, const StudentBook *book, const SerbestOptions &options, int row,
                          Prompter &prompter)
{
    const RowBuilder b(rows, book, options);
    // Rows count from 0: with 10 rows, 0 to 9 are valid. The builder comes first, so a missing
    // column throws even for a row that is out of range.
    if (row < 0 || row >= rows.rowCount()) {
        const QString text = MsgNoRow.arg(row).arg(rows.rowCount());
        prompter.info(text);
        return text;
    }
    // The cursor is rewound and stepped to the wanted row, and it is left there afterwards.
    // buildSerbestRun is not affected, as it starts with first() itself.
    rows.first();
    for (int i = 0; i < row; ++i)
        rows.next();
    int student = -1;
    if (b.matching()) {
        const StudentBook::Match m = book->find(b.programField(), b.key());
        if (m.count == 0) {
            prompter.info(MsgStudentNotFound);
            return MsgStudentNotFound;
        }
        student = m.first;
    }
    const QString number = b.number(student, prompter);
    QString message;
    if (!usableNumber(number)) {
        // An invalid number does not end the preview: it is reported, then the usual text follows
        // with the message part empty.
        prompter.info(MsgPreviewInvalid + number);
    } else {
        bool hadEmpty = false;
        message = b.message(student, hadEmpty);
        if (message.size() > MaxLength) {
            prompter.info(MsgTooLong);
            return MsgTooLong;
        }
    }
    const QString text = PreviewNumber + number + u'\r' + PreviewMessage + message;
    prompter.info(text);
    return text;
}

QString numberPreview(const QString &item, SheetRows &rows, const StudentBook &book)
{
    // An item of neither kind, or one whose column or field does not exist, gives an empty string.
    // Otherwise a comma follows each value, the last included: "12,15,".
    QString out;
    const QString name = itemName(item);
    if (item.contains(ExcelPrefix, Qt::CaseInsensitive)) {
        const int c = rows.columnIndex(name);
        if (c <= 0)
            return out;
        for (int r = 0; r < rows.rowCount() && r < PreviewValues; ++r)
            out += rows.cellAtRow(r, c).toText() + u',';
    } else if (item.contains(ProgramPrefix, Qt::CaseInsensitive)) {
        const int f = book.fieldIndex(name);
        if (f < 0)
            return out;
        for (int r = 0; r < book.size() && r < PreviewValues; ++r)
            out += book.text(r, f) + u',';
    }
    return out;
}

ListSending serbestSending(const SerbestRun &run, const AccountValues &account, const QString &originator,
                           const QString &logMessage)
{
    // run.stopped is not examined here, so the caller has to rule out a stopped run first. An
    // empty run gives a request without entries.
    ListSending sending;
    sending.form = ListSending::Form::Spreadsheet;
    sending.request.kadi = account.kullaniciAdi;
    sending.request.sf = account.sifre;
    sending.request.gonderen = originator;
    sending.request.ack = serbest::Ack;
    sending.request.tur = serbest::Tur;
    sending.logMessage = logMessage;
    sending.entries.reserve(run.count());
    for (int i = 0; i < run.count(); ++i)
        sending.entries.append({run.numbers[i], run.messages[i]});
    return sending;
}

} // namespace lumo
