#pragma once

#include <QString>
#include <QStringList>

namespace lumo {

class Prompter;
class TableView;

// The student and staff lists saved to a semicolon-separated text file that Excel opens, and
// read back: one line per row, every field in table order, ";" inside a value written "[#]",
// yes/no as "True"/"False", numbers and dates in the Turkish form; Windows-1254, CR LF, no
// header. Reading also takes the file back as a spreadsheet program saves it: UTF-8 or UTF-16
// (textfile::decode), values in double quotes with "" for a quote and line breaks inside, blank
// lines passed over.
namespace tablefile {
inline const QString SaveFilter = QStringLiteral("Excel Dosyası (*.csv);;Yedek Dosyası (*.tr1)");
inline const QString OpenFilter = QStringLiteral("CSV Excel dosyaları (*.csv);;Program Yedekleri (*.tr1)");
inline const QString MsgSaved = QStringLiteral("Dosya kaydedildi..");
inline const QString MsgReceived = QStringLiteral("%1 adet kayıt alındı");
inline const QString MsgReceivedSkipped = QStringLiteral("%1 adet kayıt alındı, %2 boş satır atlandı");
// A file saved from a spreadsheet with another separator (LibreOffice Calc's default is ",").
inline const QString MsgOtherSeparator = QStringLiteral(
    "Seçilen dosyadaki değerler %1 ile ayrılmış, hiçbir kayıt alınmadı.\rLütfen dosyayı LibreOffice Calc'ta ya da "
    "Excel'de açıp \"Farklı Kaydet\" ile CSV biçiminde, alan ayırıcısı olarak noktalı virgülü seçip noktalı virgül (;) "
    "ile ayrılmış olarak kaydediniz.");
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

// One row of a re-import file: its values ("[#]" turned back into ";"), the line it starts on
// (from 1) and whether every value is blank.
struct Record {
    QStringList values;
    int line = 1;
    bool blank = false;
};
// The rows of a file's text, separated by ";": a value that opens with a double quote and has
// its closing quote is read as Calc and Excel write it ("" a quote; ";" and line breaks inside
// belong to the value, a line break as LF); any other value is taken as it stands.
QList<Record> splitRecords(const QString &text);
// The values of one line.
QStringList splitLine(const QString &line);
// Adds one row per non-blank row of `path` through the view and returns how many were added;
// `blankLines` gets the blank ones passed over. A row that cannot be saved stops the reading
// with a DataError naming its line; the rows before stay. A file whose first row holds no ";"
// but "," or a tab is refused before any row is added, with the way to save it.
int importTable(TableView &view, const QString &path, int *blankLines = nullptr);
// The closing message: the rows added, and the blank lines passed over when there were any.
QString receivedText(int rows, int blankLines);

// The commands with their file dialogs and closing messages. False when the user cancelled
// or an error was shown.
bool tabloyuKaydetExcel(TableView &view, Prompter &prompter, const QString &dir);
bool tabloyuAlCSV(TableView &view, Prompter &prompter, const QString &dir);
} // namespace tablefile

} // namespace lumo
