#include "tablefile.h"

#include "core/database.h"
#include "core/errors.h"
#include "core/seams.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "core/values.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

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

// The file's text: a byte-order mark names UTF-8 or UTF-16. Without one, a text that is valid
// UTF-8 and not plain ASCII is UTF-8 (what LibreOffice writes on Pardus; Turkish Windows-1254
// text is never valid UTF-8), anything else is Windows-1254. Bytes of zero mean a file of
// another kind (a workbook, a picture) and are refused before any row is added.
QString readText(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        throw FileError(MsgNoFile.arg(QDir::toNativeSeparators(path)));
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(MsgCannotRead.arg(QDir::toNativeSeparators(path), f.errorString()));
    const QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return textfile::decode(bytes);
    if (bytes.contains('\0'))
        throw DataError(MsgNotText);
    bool ascii = true;
    for (const char c : bytes) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    return textfile::decode(bytes);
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
    } catch (const DataError &) {
    }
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
                const QVariant v = r.value(c);
                if (!v.isNull())
                    text += def.type == ColumnType::YesNo ? (r.int64(c) != 0 ? QStringLiteral("True") : QStringLiteral("False"))
                                                          : QString::number(r.int64(c));
                break;
            }
            case ColumnType::Text:
            case ColumnType::Memo:
                appendField(text, r.value(c).toString());
                break;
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
    QStringList values;
    values.reserve(16);
    qsizetype from = 0;
    for (;;) {
        const qsizetype semi = line.indexOf(u';', from);
        QString v = line.mid(from, semi < 0 ? -1 : semi - from);
        if (v.contains(Semicolon))
            v.replace(Semicolon, QStringLiteral(";"));
        values << std::move(v);
        if (semi < 0)
            return values;
        from = semi + 1;
    }
}

int importTable(TableView &view, const QString &path)
{
    const QStringList lines = textfile::splitLines(readText(path));
    if (!view.isOpen())
        view.open();
    if (view.state() != TableView::State::Browse)
        view.post();

    Database &db = view.database();
    db.beforeBulkChange(QStringLiteral("%1 dosyasından kayıt alma").arg(QFileInfo(path).fileName()));
    const TableDef &table = view.table();
    QStringList columns;
    std::vector<const ColumnDef *> defs;
    for (const ColumnDef &c : table.columns) {
        if (c.type == ColumnType::AutoNumber)
            continue;
        columns << c.qname();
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
                              QStringLiteral(" (") + quotedColumns.join(u',') + QStringLiteral(") VALUES (") +
                              marks.join(u',') + u')';
    // PostgreSQL ends the whole transaction at a refused row; a save point per row keeps the
    // rows before it.
    const bool savepoints = db.dialect() == Dialect::Postgres;
    int noIndex = -1;
    for (int i = 0; i < fieldCount; ++i)
        if (defs[size_t(i)]->qname().compare(u"ogrencino", Qt::CaseInsensitive) == 0)
            noIndex = i;
    qint64 lastKey = -1;
    int lineNo = 0;
    {
        Database::Transaction tx(db);
        bool inSavepoint = false;
        bool inserting = false;
        QVariantList stored;
        try {
            for (const QString &line : lines) {
                ++lineNo;
                const QStringList values = splitLine(line);
                if (values.size() > fieldCount)
                    throw DataError(MsgTooManyValues.arg(fieldCount).arg(values.size()));
                stored.clear();
                for (int i = 0; i < fieldCount; ++i)
                    stored << db.toStorage(*defs[size_t(i)], i < values.size() && !values[i].isEmpty()
                                                                  ? QVariant(values[i])
                                                                  : QVariant());
                if (savepoints) {
                    db.exec(QStringLiteral("SAVEPOINT lumo_satir"));
                    inSavepoint = true;
                }
                inserting = true;
                if (lineNo == lines.size())
                    lastKey = db.insert(table, columns, stored);
                else
                    db.exec(insertSql, stored);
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
            } catch (const DataError &) {
            }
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
    const int lines = importTable(view, path);
    prompter.info(MsgReceived.arg(lines));
    return true;
}

} // namespace lumo::tablefile
