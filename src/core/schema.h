#pragma once

#include <QString>
#include <QStringList>
#include <span>

namespace lumo {

enum class ColumnType {
    Integer,      // 32-bit signed
    ShortInteger, // 16-bit signed
    Text,         // at most `width` characters (Database::toWritten)
    Memo,         // long text
    Decimal,      // absence day counts; fractions are kept
    DateTime,
    YesNo,      // stored as 1/0
    AutoNumber, // assigned by the engine, read-only
};

struct ColumnDef {
    const char16_t *name;
    ColumnType type;
    int width = 0;
    // Whether a longer text is refused. Off where the program itself writes longer values than
    // the declared width: whole messages and gateway states into the sent log, a password digest.
    bool widthEnforced = true;
    // The selection mark: read and written through `Marks` (table `secimler`, one set of marks
    // per workstation), never a column of the table itself.
    bool workstationMark = false;
    QString qname() const { return QString::fromUtf16(name); }
    bool stored() const { return !workstationMark; }
};

enum class DatabaseFile { Contacts, Absence };

struct TableDef {
    const char16_t *name;
    std::span<const ColumnDef> columns;
    DatabaseFile file;
    // Whether rows carry the hidden version column `surum` (the tables the record forms edit).
    bool versioned = false;

    QString qname() const { return QString::fromUtf16(name); }
    // Index of a column by name, without regard to letter case; -1 when the table lacks it.
    int indexOf(QStringView column) const;
    const ColumnDef *column(QStringView name) const;
    QStringList columnNames() const;
    bool hasAutoNumber() const;
};

namespace schema {
// A row's version: 0 when written first, one more at every change of its values, so a save
// can tell that another connection changed the row since it was read. Not one of the view's
// columns.
inline const QString VersionColumn = QStringLiteral("surum");

extern const TableDef teldefteri;
extern const TableDef teldefteri2;
extern const TableDef personel;
extern const TableDef diger;
extern const TableDef gruplar;
extern const TableDef mesajlar;
extern const TableDef kullanicilar;
extern const TableDef karaliste;
extern const TableDef devamBuffer;
extern const TableDef secimler;

// The nine tables of the contact database, in creation order (a database made before the
// newest of them gets it when it is opened).
std::span<const TableDef *const> contactTables();
// Any of the ten tables by name, without regard to letter case; nullptr when unknown.
const TableDef *find(QStringView name);
} // namespace schema

} // namespace lumo
