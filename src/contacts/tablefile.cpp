#include "tablefile.h"

#include "core/database.h"
#include "core/errors.h"
#include "core/marks.h"
#include "core/seams.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "core/values.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace lumo::tablefile {

namespace {

// A stored value as the program shows it (displayText of what it reads), the stored date text
// turned round without building a date.
QString shown(const ColumnDef &def, const QVariant &stored)
{
    if (stored.isNull())
        return {};
    if (def.type == ColumnType::DateTime && stored.typeId() == QMetaType::QString) {
        const QString s = stored.toString();
        if (s.size() == 19 && s.at(4) == u'-' && s.at(7) == u'-' && s.at(10) == u' ') {
            QString out = s.mid(8, 2) + u'.' + s.mid(5, 2) + u'.' + s.left(4);
            if (QStringView(s).mid(11) != u"00:00:00")
                out += u' ' + s.mid(11);
            return out;
        }
    }
    return displayText(Database::fromStorage(def, stored));
}

// A value into a line: ";" written "[#]"; a line break inside a value would split its row in
// two, so it becomes a space.
void appendField(QString &line, const QString &value)
{
    const auto special = [](QChar ch) { return ch == u';' || ch == u'\r' || ch == u'\n'; };
    if (std::none_of(value.begin(), value.end(), special)) {
        line += value;
        return;
    }
    for (const QChar ch : value) {
        if (ch == u';')
            line += Semicolon;
        else if (ch == u'\r' || ch == u'\n')
            line += u' ';
        else
            line += ch;
    }
}

// A value appended to a line from `from` on, made as appendField makes it.
void escapeSince(QString &line, qsizetype from)
{
    const QStringView added = QStringView(line).mid(from);
    if (std::none_of(added.begin(), added.end(), [](QChar ch) { return ch == u';' || ch == u'\r' || ch == u'\n'; }))
        return;
    const QString value = added.toString();
    line.truncate(from);
    appendField(line, value);
}

// A whole number as QString::number writes it.
void appendNumber(QString &line, qint64 v)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    line += QLatin1StringView(digits, end - digits);
}

// The stored date text appended from `from` in the shown form (shown() above), in place; false
// when it is not of the stored form.
bool turnStoredDate(QString &line, qsizetype from)
{
    const QStringView s = QStringView(line).mid(from);
    if (s.size() != 19 || s.at(4) != u'-' || s.at(7) != u'-' || s.at(10) != u' ')
        return false;
    QChar out[19];
    const QChar *in = s.data();
    const auto put = [&](qsizetype at, qsizetype start, qsizetype n) { std::copy(in + start, in + start + n, out + at); };
    put(0, 8, 2);
    out[2] = u'.';
    put(3, 5, 2);
    out[5] = u'.';
    put(6, 0, 4);
    qsizetype n = 10;
    if (s.mid(11) != u"00:00:00") {
        out[10] = u' ';
        put(11, 11, 8);
        n = 19;
    }
    line.truncate(from);
    line.append(out, n);
    return true;
}

// The file's text in the encoding textfile::decode finds (LibreOffice on Pardus writes UTF-8
// without a mark). Bytes of zero outside UTF-16 mean a file of another kind (a workbook, a
// picture) and are refused before any row is added.
QString readText(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        throw FileError(MsgNoFile.arg(QDir::toNativeSeparators(path)));
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(MsgCannotRead.arg(QDir::toNativeSeparators(path), f.errorString()));
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF") && bytes.contains('\0'))
        throw DataError(MsgNotText);
    return textfile::decode(bytes);
}

// Calc in Turkish writes a yes/no cell as it shows it.
QString fieldText(const ColumnDef &def, const QString &value)
{
    if (def.type != ColumnType::YesNo)
        return value;
    if (value.compare(u"DOĞRU", Qt::CaseInsensitive) == 0)
        return QStringLiteral("True");
    if (value.compare(u"YANLIŞ", Qt::CaseInsensitive) == 0)
        return QStringLiteral("False");
    return value;
}

// The engine's refusal of a second student with the same number, in words a user follows.
QString explain(Database &db, const TableDef &table, const QVariant &ogrencino, const DataError &e)
{
    const ColumnDef *no = table.column(u"ogrencino");
    if (!no || !ogrencino.isValid() || ogrencino.isNull())
        return e.message();
    try {
        const QVariant n = db.scalar(QStringLiteral("SELECT count(*) FROM ") + Database::quoteIdentifier(table.qname()) +
                                         QStringLiteral(" WHERE ") + Database::quoteIdentifier(no->qname()) +
                                         QStringLiteral(" = ?"),
                                     {ogrencino});
        if (n.toLongLong() > 0)
            return MsgStudentExists.arg(ogrencino.toString());
    } catch (const DataError &) {}
    return e.message();
}

} // namespace

int exportTable(TableView &view, const QString &path)
{
    if (!view.isOpen())
        view.open();
    if (view.state() != TableView::State::Browse)
        view.post();
    const auto &columns = view.table().columns;
    const int n = int(columns.size());
    QString text;
    text.reserve(qsizetype(view.rowCount()) * 96);
    int rows = 0;
    view.scan([&](const SqlRow &r) {
        const qsizetype start = text.size();
        for (int c = 0; c < n; ++c) {
            if (c > 0)
                text += u';';
            const ColumnDef &def = columns[size_t(c)];
            switch (def.type) {
            case ColumnType::Integer:
            case ColumnType::ShortInteger:
            case ColumnType::AutoNumber:
            case ColumnType::YesNo: {
                if (r.isNull(c))
                    break;
                if (def.type == ColumnType::YesNo) {
                    text += r.int64(c) != 0 ? QLatin1StringView("True") : QLatin1StringView("False");
                } else {
                    appendNumber(text, r.int64(c));
                }
                break;
            }
            case ColumnType::Text:
            case ColumnType::Memo: {
                // Read straight into the line, without a QString of its own.
                const qsizetype from = text.size();
                r.appendText(c, text);
                escapeSince(text, from);
                break;
            }
            case ColumnType::Decimal: {
                // A whole count, what nearly every row holds, written as displayText writes it.
                const QVariant v = r.value(c);
                const double d = v.toDouble();
                if ((v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) && std::isfinite(d) &&
                    d == std::floor(d) && std::fabs(d) < 1e15) {
                    appendNumber(text, qint64(d));
                    break;
                }
                appendField(text, shown(def, v));
                break;
            }
            case ColumnType::DateTime: {
                // The stored "yyyy-MM-dd hh:mm:ss" turned round in the line, as shown() does.
                const qsizetype from = text.size();
                if (!r.isNull(c)) {
                    r.appendText(c, text);
                    if (!turnStoredDate(text, from)) {
                        text.truncate(from);
                        appendField(text, shown(def, r.value(c)));
                        break;
                    }
                    escapeSince(text, from);
                }
                break;
            }
            default:
                appendField(text, shown(def, r.value(c)));
                break;
            }
        }
        if (text.size() - start > MaxLineLength)
            text.truncate(start + MaxLineLength);
        text += QStringLiteral("\r\n");
        ++rows;
        return true;
    });
    // The lines end in CR LF already and no value holds a line break: written as they stand.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(textfile::encode(text)) < 0 || !f.commit())
        throw FileError(QStringLiteral("\"%1\" dosyası yazılamadı: %2").arg(QDir::toNativeSeparators(path), f.errorString()) +
                        MsgCannotWrite);
    if (rows > 0)
        view.last();
    return rows;
}

QStringList splitLine(const QString &line)
{
    const QList<Record> records = splitRecords(line);
    return records.isEmpty() ? QStringList{QString()} : records.first().values;
}

namespace {
bool isBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Past the line end at `i` (CR LF, LF or a lone CR).
qsizetype skipBreak(const QString &text, qsizetype i)
{
    return text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n' ? i + 2 : i + 1;
}

// A value written in quotes from the quote at `from`: "" is one quote, separators and line
// breaks inside belong to the value, text between the closing quote and the separator is kept
// as it stands. Empty when no closing quote follows: then the quote is the value's own letter.
std::optional<qsizetype> readQuoted(const QString &text, qsizetype from, QChar separator, QString &value, int &lines)
{
    QString v;
    int breaks = 0;
    qsizetype i = from + 1;
    for (;;) {
        const qsizetype quote = text.indexOf(u'"', i);
        if (quote < 0)
            return std::nullopt;
        for (qsizetype k = i; k < quote; ++k) {
            const QChar c = text.at(k);
            if (c == u'\r') {
                v += u'\n';
                ++breaks;
                if (k + 1 < quote && text.at(k + 1) == u'\n')
                    ++k;
            } else {
                breaks += c == u'\n' ? 1 : 0;
                v += c;
            }
        }
        if (quote + 1 < text.size() && text.at(quote + 1) == u'"') {
            v += u'"';
            i = quote + 2;
            continue;
        }
        i = quote + 1;
        break;
    }
    // Over a line break only as a spreadsheet writes it, the closing quote ending the value.
    if (breaks > 0 && i < text.size() && text.at(i) != separator && !isBreak(text.at(i)))
        return std::nullopt;
    while (i < text.size() && text.at(i) != separator && !isBreak(text.at(i)))
        v += text.at(i++);
    value = std::move(v);
    lines += breaks;
    return i;
}

QList<Record> splitRecords(const QString &text, QChar separator)
{
    QList<Record> records;
    qsizetype i = 0;
    int line = 1;
    while (i < text.size()) {
        Record r;
        r.line = line;
        for (;;) {
            QString value;
            bool quoted = false;
            if (text.at(i) == u'"') {
                if (const auto end = readQuoted(text, i, separator, value, line)) {
                    i = *end;
                    quoted = true;
                }
            }
            if (!quoted) {
                qsizetype end = i;
                while (end < text.size() && text.at(end) != separator && !isBreak(text.at(end)))
                    ++end;
                value = text.mid(i, end - i);
                i = end;
            }
            if (value.contains(Semicolon))
                value.replace(Semicolon, QStringLiteral(";"));
            r.values << std::move(value);
            if (i < text.size() && text.at(i) == separator) {
                ++i;
                if (i < text.size())
                    continue;
                r.values << QString();
            }
            break;
        }
        if (i < text.size()) {
            i = skipBreak(text, i);
            ++line;
        }
        r.blank = std::all_of(r.values.cbegin(), r.values.cend(), [](const QString &v) { return v.trimmed().isEmpty(); });
        records << std::move(r);
    }
    return records;
}

// A first line that holds no ";" but another separator: the file was saved with the wrong one.
void refuseOtherSeparator(const QString &text, const QList<Record> &records)
{
    const auto first = std::find_if(records.cbegin(), records.cend(), [](const Record &r) { return !r.blank; });
    if (first == records.cend() || first->values.size() > 1)
        return;
    static const struct {
        QChar separator;
        const char16_t *name;
    } others[] = {{u',', u"virgül (,)"}, {u'\t', u"sekme (Tab)"}};
    for (const auto &o : others) {
        const QList<Record> again = splitRecords(text, o.separator);
        const auto same = std::find_if(again.cbegin(), again.cend(), [&](const Record &r) { return r.line == first->line; });
        if (same != again.cend() && same->values.size() > 1)
            throw DataError(MsgOtherSeparator.arg(QString::fromUtf16(o.name)));
    }
}
} // namespace

QList<Record> splitRecords(const QString &text)
{
    return splitRecords(text, u';');
}

QString receivedText(int rows, int blankLines)
{
    return blankLines > 0 ? MsgReceivedSkipped.arg(rows).arg(blankLines) : MsgReceived.arg(rows);
}

int importTable(TableView &view, const QString &path, int *blankLines)
{
    const QString text = readText(path);
    QList<Record> lines = splitRecords(text);
    refuseOtherSeparator(text, lines);
    const qsizetype all = lines.size();
    lines.removeIf([](const Record &r) { return r.blank; });
    if (blankLines)
        *blankLines = int(all - lines.size());
    if (!view.isOpen())
        view.open();
    if (view.state() != TableView::State::Browse)
        view.post();

    Database &db = view.database();
    db.beforeBulkChange(QStringLiteral("%1 dosyasından kayıt alma").arg(QFileInfo(path).fileName()));
    const TableDef &table = view.table();
    QStringList columns;                 // written into the table
    std::vector<const ColumnDef *> defs; // the fields of a line
    int markField = -1;                  // the mark is this workstation's, written after the row
    for (const ColumnDef &c : table.columns) {
        if (c.type == ColumnType::AutoNumber)
            continue;
        if (c.stored())
            columns << c.qname();
        else
            markField = int(defs.size());
        defs.push_back(&c);
    }
    const int fieldCount = int(defs.size());
    // One statement text for every line but the last, whose key the view needs.
    QStringList quotedColumns, marks;
    for (const QString &c : std::as_const(columns)) {
        quotedColumns << Database::quoteIdentifier(c);
        marks << QStringLiteral("?");
    }
    const QString insertSql = QStringLiteral("INSERT INTO ") + Database::quoteIdentifier(table.qname()) +
        QStringLiteral(" (") + quotedColumns.join(u',') + QStringLiteral(") VALUES (") + marks.join(u',') + u')';
    // PostgreSQL ends the whole transaction at a refused row; a save point per row keeps the
    // rows before it.
    const bool savepoints = db.dialect() == Dialect::Postgres;
    int noIndex = -1;
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[i].compare(u"ogrencino", Qt::CaseInsensitive) == 0)
            noIndex = i;
    Marks ownMarks(db);
    qint64 lastKey = -1;
    int lineNo = 0;
    {
        Database::Transaction tx(db);
        bool inSavepoint = false;
        bool inserting = false;
        QVariantList stored;
        try {
            for (const Record &line : std::as_const(lines)) {
                lineNo = line.line;
                const QStringList &values = line.values;
                if (values.size() > fieldCount)
                    throw DataError(MsgTooManyValues.arg(fieldCount).arg(values.size()));
                stored.clear();
                for (int i = 0; i < fieldCount; ++i)
                    stored << db.toWritten(*defs[size_t(i)],
                                           i < values.size() && !values[i].isEmpty()
                                               ? QVariant(fieldText(*defs[size_t(i)], values[i]))
                                               : QVariant());
                const bool marked = markField >= 0 && stored.at(markField).toBool();
                if (markField >= 0)
                    stored.removeAt(markField);
                if (savepoints) {
                    db.exec(QStringLiteral("SAVEPOINT lumo_satir"));
                    inSavepoint = true;
                }
                inserting = true;
                if (&line == &lines.constLast() || marked) {
                    const qint64 key = db.insert(table, columns, stored);
                    if (marked)
                        ownMarks.set(table, key, true);
                    if (&line == &lines.constLast())
                        lastKey = key;
                } else {
                    db.exec(insertSql, stored);
                }
                inserting = false;
                if (savepoints) {
                    db.exec(QStringLiteral("RELEASE SAVEPOINT lumo_satir"));
                    inSavepoint = false;
                }
            }
        } catch (const DataError &e) {
            QString why = e.message();
            try {
                if (inSavepoint)
                    db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT lumo_satir"));
                if (inserting && noIndex >= 0)
                    why = explain(db, table, stored.value(noIndex), e);
                tx.commit();
            } catch (const DataError &) {
                // The engine gave up the transaction itself; the view shows what is stored.
            }
            try {
                view.refresh();
                view.locateKey(lastKey);
            } catch (const DataError &) {}
            throw DataError(why + MsgStoppedAt.arg(lineNo));
        }
        tx.commit();
    }
    view.refresh();
    view.locateKey(lastKey);
    return int(lines.size());
}

bool tabloyuKaydetExcel(TableView &view, Prompter &prompter, const QString &dir)
{
    const QString path = prompter.saveFile(SaveFilter, dir, QStringLiteral("csv"));
    if (path.isEmpty())
        return false;
    exportTable(view, path);
    prompter.info(MsgSaved);
    return true;
}

bool tabloyuAlCSV(TableView &view, Prompter &prompter, const QString &dir)
{
    const QString path = prompter.openFile(OpenFilter, dir);
    if (path.isEmpty())
        return false;
    int blank = 0;
    const int rows = importTable(view, path, &blank);
    prompter.info(receivedText(rows, blank));
    return true;
}

} // namespace lumo::tablefile
