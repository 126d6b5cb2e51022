#pragma once

#include <QString>
#include <QStringList>

namespace lumo {

class Prompter;
class TableView;

// The student and staff lists saved to a semicolon-separated text file that Excel opens, and
// read back: one line per row, every field in table order, ";" inside a value written "[#]",
// yes/no as "True"/"False", numbers and dates in the Turkish form; Windows-1254, CR LF, no
// header. Reading takes UTF-8 and UTF-16 files by their byte-order mark.
namespace tablefile {
inline const QString SaveFilter = QStringLiteral("Excel Dosyası (*.csv);;Yedek Dosyası (*.tr1)");
inline const QString OpenFilter = QStringLiteral("CSV Excel dosyaları (*.csv);;Program Yedekleri (*.tr1)");
inline const QString MsgSaved = QStringLiteral("Dosya kaydedildi..");
inline const QString MsgReceived = QStringLiteral("%1 adet kayıt alındı");
inline const QString MsgNotText = QStringLiteral(
    "Seçilen dosya bir metin (CSV) dosyası değil, hiçbir kayıt alınmadı.\rLütfen programın kaydettiği ya da Excel'de "
    "\"CSV (noktalı virgülle ayrılmış)\" olarak kaydedilmiş bir dosya seçiniz.");
// Most often the other list's file picked by mistake (the students' lines hold 14 values, the
// staff's 6), so the text says which file the command wants.
inline const QString MsgTooManyValues = QStringLiteral(
    "Satırda tablonun alan sayısından (%1) fazla değer var (%2 değer).\rSeçilen dosya başka bir listenin kaydı olabilir "
    "(örneğin öğrenci listesi personel listesine alınıyor); lütfen bu listeden kaydedilmiş dosyayı seçiniz.");
inline const QString MsgStudentExists = QStringLiteral("%1 numaralı öğrenci zaten kayıtlı.");
inline const QString MsgStoppedAt = QStringLiteral(
    "\rAktarım dosyanın %1. satırında durdu; önceki satırlardaki kayıtlar alındı, bu satır ve sonrakiler alınmadı.");
inline const QString MsgNoFile = QStringLiteral("\"%1\" dosyası bulunamadı.");
inline const QString MsgCannotRead = QStringLiteral(
    "\"%1\" dosyası okunamadı (%2).\rDosya başka bir programda açıksa kapatıp yeniden deneyiniz.");
inline const QString MsgCannotWrite = QStringLiteral("\rLütfen yazma izniniz olan başka bir klasör seçiniz.");

constexpr int MaxLineLength = 5096;
inline const QString Semicolon = QStringLiteral("[#]");

// Writes every row of the view (its filter and order) to `path`; opens the view when it is
// closed and leaves it on its last row. Throws FileError (with advice) or DataError.
int exportTable(TableView &view, const QString &path);

// The values of one line, "[#]" turned back into ";".
QStringList splitLine(const QString &line);
// Adds one row per line of `path` through the view and returns the line count. A line that
// cannot be saved stops the reading with a DataError naming the line; the rows before stay.
int importTable(TableView &view, const QString &path);

// The commands with their file dialogs and closing messages. False when the user cancelled
// or an error was shown.
bool tabloyuKaydetExcel(TableView &view, Prompter &prompter, const QString &dir);
bool tabloyuAlCSV(TableView &view, Prompter &prompter, const QString &dir);
} // namespace tablefile

} // namespace lumo
