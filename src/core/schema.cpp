/*
 * Declares the database tables as constant data and looks up tables and columns by name, ignoring
 * letter case. Each column array feeds one TableDef, and contactTables() and find() hand out
 * pointers to these definitions. createMissingTables() and Marks::settle() walk contactTables(),
 * so a contact table has to be in that list to be created. Column order counts too, because
 * indexOf() returns positions.
 */
#include "schema.h"

#include <array>

namespace lumo {

// The position holds for this table alone: Telefon1 is 4 in teldefteri but 3 in teldefteri2. An
// unknown name gives -1.
int TableDef::indexOf(QStringView column) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (QStringView(columns[i].name).compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The pointer leads into the table's own columns and is null for an unknown name, so callers have
// to test it.
const ColumnDef *TableDef::column(QStringView name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &columns[size_t(i)];
}

QStringList TableDef::columnNames() const
{
    QStringList names;
    for (const auto &c : columns)
        names << c.qname();
    return names;
}

// True for mesajlar and karaliste, whose id is an AutoNumber column.
bool TableDef::hasAutoNumber() const
{
    for (const auto &c : columns)
        if (c.type == ColumnType::AutoNumber)
            return true;
    return false;
}

namespace schema {
namespace {
using T = ColumnType;

// Shared by teldefteri, teldefteri2, personel and diger, so that sec is declared alike in each of
// them.
constexpr ColumnDef mark{u"sec", T::YesNo, 0, true, true};

constexpr ColumnDef teldefteriColumns[] = {
    {u"ogrencino", T::Integer},
    {u"AdiSoyadi", T::Text, 36},
    {u"Sinifi", T::Text, 36},
    {u"Aciklama", T::Text, 50},
    {u"Telefon1", T::Text, 255},
    {u"Telefon2", T::Text, 255},
    {u"Telefon3", T::Text, 255},
    {u"toplamDevamsizlik", T::Decimal},
    {u"ozurluDevamsizlik", T::Decimal},
    {u"ozursuzDevamsizlik", T::Decimal},
    {u"dogumgunu", T::DateTime},
    {u"Cinsiyeti", T::Text, 5},
    {u"EkNot", T::Text, 64},
    mark,
};

// The same fourteen columns as teldefteri in another order, so data moved between the two has to
// be matched by name, not by position.
constexpr ColumnDef teldefteri2Columns[] = {
    {u"ogrencino", T::Integer},         {u"AdiSoyadi", T::Text, 36},
    {u"Sinifi", T::Text, 36},           {u"Telefon1", T::Text, 255},
    {u"Telefon2", T::Text, 255},        {u"Telefon3", T::Text, 255},
    {u"Aciklama", T::Text, 50},         mark,
    {u"ozurluDevamsizlik", T::Decimal}, {u"ozursuzDevamsizlik", T::Decimal},
    {u"toplamDevamsizlik", T::Decimal}, {u"dogumgunu", T::DateTime},
    {u"Cinsiyeti", T::Text, 5},         {u"EkNot", T::Text, 64},
};

constexpr ColumnDef personelColumns[] = {
    {u"AdiSoyadi", T::Text, 50}, {u"Bransi", T::Text, 36},      {u"Gorevi", T::Text, 36},
    {u"Sinifi", T::Text, 10},    {u"Telefonlar", T::Text, 254}, mark,
};

// sec comes first here, at position 0, and adisoyadi is written in small letters; indexOf() finds
// it under either spelling.
constexpr ColumnDef digerColumns[] = {
    mark,
    {u"adisoyadi", T::Text, 36},
    {u"grubu", T::Text, 50},
    {u"Telefonlar", T::Text, 254},
};

// There is no mark column, so Marks::settle() passes over this table. Telefonlar is a Memo here,
// while personel and diger declare it as a Text of 254.
constexpr ColumnDef gruplarColumns[] = {
    {u"Grupadi", T::Text, 50},
    {u"Telefonlar", T::Memo},
    {u"telAdedi", T::ShortInteger},
    {u"Aciklamalar", T::Text, 128},
};

constexpr ColumnDef mesajlarColumns[] = {
    {u"id", T::AutoNumber},
    {u"tarihsaat", T::DateTime},
    {u"mesaj", T::Text, 160, false},
    {u"mesajadedi", T::Integer},
    {u"durumu", T::Text, 24, false},
    {u"pus_id", T::Text, 24, false},
    {u"iletilen", T::Integer},
    {u"bekleyen", T::Integer},
    {u"hatali", T::Integer},
    {u"kapali", T::Integer},
    {u"kime", T::Memo},
};

// initialiseContactDatabase() inserts a row with KAdi alone, so every other column has to accept
// being left out.
constexpr ColumnDef kullanicilarColumns[] = {
    {u"KAdi", T::Text, 24},
    {u"sifre", T::Text, 16, false},
    {u"smskota", T::Integer},
    {u"gondSMS", T::Integer},
    {u"sonGiris", T::DateTime},
    {u"Gonderen", T::Text, 24},
    {u"Aciklama", T::Text, 64},
    {u"nilosms_kullaniciAdi", T::Text, 50},
    {u"nilosms_sifresi", T::Text, 50},
    {u"weburl", T::Text, 124},
    {u"yasak", T::Text, 255},
};

// Numbers that asked not to receive messages: the ten digits "5xxxxxxxxx", when and why.
constexpr ColumnDef karalisteColumns[] = {
    {u"id", T::AutoNumber},
    {u"numara", T::Text, 16},
    {u"tarih", T::DateTime},
    {u"aciklama", T::Text, 255},
};

// sec is written out here instead of using the shared mark, and lacks its two trailing flags.
// tarihi and miktari are texts and compare as such: "10" comes before "9".
constexpr ColumnDef devamBufferColumns[] = {
    {u"sec", T::YesNo},       {u"ogrencino", T::Integer}, {u"adisoyadi", T::Text, 50}, {u"sinifi", T::Text, 50},
    {u"tarihi", T::Text, 50}, {u"turu", T::Text, 50},     {u"miktari", T::Text, 50},
};

// The selection marks: which rows of which record table a workstation has marked.
constexpr ColumnDef secimlerColumns[] = {
    {u"istasyon", T::Text, 64},
    {u"tablo", T::Text, 24},
    {u"kayit", T::Integer},
};
} // namespace

const TableDef teldefteri{u"teldefteri", teldefteriColumns, DatabaseFile::Contacts, true};
const TableDef teldefteri2{u"teldefteri2", teldefteri2Columns, DatabaseFile::Contacts};
const TableDef personel{u"personel", personelColumns, DatabaseFile::Contacts, true};
const TableDef diger{u"diger", digerColumns, DatabaseFile::Contacts, true};
const TableDef gruplar{u"gruplar", gruplarColumns, DatabaseFile::Contacts, true};
const TableDef mesajlar{u"mesajlar", mesajlarColumns, DatabaseFile::Contacts};
const TableDef kullanicilar{u"kullanicilar", kullanicilarColumns, DatabaseFile::Contacts};
const TableDef karaliste{u"karaliste", karalisteColumns, DatabaseFile::Contacts};
const TableDef devamBuffer{u"devamBuffer", devamBufferColumns, DatabaseFile::Absence};
// Kept in the contacts file beside the tables it refers to, because statements in marks.cpp name
// both at once.
const TableDef secimler{u"secimler", secimlerColumns, DatabaseFile::Contacts};

std::span<const TableDef *const> contactTables()
{
    // The size has to match the list: a larger number would leave null pointers at the end, which
    // the callers' loops dereference. The array is static because the returned span only points
    // into it.
    static const std::array<const TableDef *, 9> tables = {&teldefteri, &teldefteri2,  &personel,  &diger,   &gruplar,
                                                           &mesajlar,   &kullanicilar, &karaliste, &secimler};
    return tables;
}

const TableDef *find(QStringView name)
{
    // Unlike contactTables() this list includes devamBuffer, which belongs to the absence file. A
    // new table of either file has to be added here to be found by name.
    static const std::array<const TableDef *, 10> all = {&teldefteri, &teldefteri2,  &personel,  &diger,    &gruplar,
                                                         &mesajlar,   &kullanicilar, &karaliste, &secimler, &devamBuffer};
    for (const TableDef *t : all)
        if (QStringView(t->name).compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}
} // namespace schema

} // namespace lumo
