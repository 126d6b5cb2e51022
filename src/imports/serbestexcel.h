#pragma once

// Personalised messages from any spreadsheet: one message per sheet row, its number taken from
// the row or from the student it matches, its placeholders filled from the row's cells and the
// student's fields. The window "Serbest Excel Kullanımı" and the command line both run this.

#include "sheetreader.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace lumo {

class Database;
class Prompter;
struct AccountValues;
struct ListSending;

namespace serbest {
inline const QString Caption = QStringLiteral("Serbest Excel Kullanımı");
inline const QString Ack = QStringLiteral("SerbestEXCEL");
inline const QString Tur = QStringLiteral("2");
inline const QString FileFilter = QStringLiteral("Excel ve Calc dosyaları|*.xls;*.xlsx;*.ods;*.fods|Tüm dosyalar|*.*");
inline const QString DefaultSheet = QStringLiteral("Sayfa1");
inline const QString PresetSheet = QStringLiteral("Sheet1");
inline const QString InputTitle = QStringLiteral("Bilgi İsteği");
inline const QString ProgramPrefix = QStringLiteral("Program.");
inline const QString ExcelPrefix = QStringLiteral("Excel.");
inline const QString SampleFolder = QStringLiteral("ornekexcel");
inline constexpr int MaxLength = 153;    // characters of one finished message
inline constexpr int PreviewValues = 41; // values shown by the number preview
inline constexpr int MaxItemName = 200;  // characters of the name after an item's first "."
inline const QStringList InitialTemplate = {QStringLiteral("Sayın Veli; öğrenciniz <# program.adisoyadi #>, "),
                                            QStringLiteral("matematik "), QStringLiteral("dersi "),
                                            QStringLiteral("sınavından <# excel.yazili1 #> almıştır, bilgilerinize")};
inline const QString InitialSignature = QStringLiteral("...");

inline const QString MsgNoFile = QStringLiteral(
    "Dosya Açılamadı, Lütfen önce yandaki düğmeden devamsızlık dosyasını seçiniz.");
inline const QString MsgTooLong = QStringLiteral("Mesaj uzunlugu cok fazla, lütfen 153 karakterden fazla yazmayınız");
inline const QString MsgNotFound = QStringLiteral(" değeri için programda eşleştirme bulunamadı");
inline const QString MsgNoField = QStringLiteral(" alanı bulunamadı, lütfen var olduğundan emin olunuz.");
inline const QString MsgInvalidFor = QStringLiteral(" için ");
inline const QString MsgInvalidNumber = QStringLiteral(" numarası geçersiz...");
inline const QString MsgStudentNotFound = QStringLiteral("Öğrenci bulunamadı...");
inline const QString MsgPreviewInvalid = QStringLiteral("numara geçersiz: ");
inline const QString PreviewNumber = QStringLiteral("gönderilecek no:");
inline const QString PreviewMessage = QStringLiteral("Mesaj:");
// The "|" list cannot carry a message that holds "|": every later message would reach the
// number before it.
inline const QString MsgBar = QStringLiteral(
    "%1. satırın mesajı \"|\" karakteri içeriyor; bu karakter toplu bildirimde kullanılamaz.\rLütfen mesajdan ve "
    "exceldeki verilerden \"|\" karakterini siliniz. Hiçbir mesaj gönderilmedi.");
// An empty message would drop out of the "|" list the same way.
inline const QString MsgEmptyMessage = QStringLiteral(
    "%1. satır için gönderilecek mesaj boş, bu satıra mesaj gönderilmeyecek.");
inline const QString MsgNothingToSend = QStringLiteral("Gönderilecek geçerli satır bulunamadı, hiçbir mesaj gönderilmedi...");
inline const QString MsgNoRow = QStringLiteral("Önizleme için dosyada %1. satır yok; dosyada %2 satır var (ilk satır 0).");
inline const QString MsgCheckFirst = QStringLiteral("Gönderimden önce lütfen kontrol ediniz:");
inline const QString MsgDuplicates = QStringLiteral(
    "- %1 eşleştirme değeri programda birden fazla kayda uyuyor, bunlarda programdaki ilk kayıt esas alındı (%2)");
inline const QString MsgEmptyValues = QStringLiteral(
    "- %1 satırın mesajında kullanılan bir sütun ya da alan boş, mesajda o bilgi boş kalacak (%2)");
inline const QString MsgUnfilled = QStringLiteral("- Mesajdaki şu alanlar doldurulamayacak, mesajda olduğu gibi gidecek: %1");
inline const QString MsgSendAnyway = QStringLiteral("Yine de gönderilsin mi?");
} // namespace serbest

// The sheet the window works on.
struct OpenedSheet {
    QString path;
    QStringList sheetNames;
    std::unique_ptr<Workbook> book;
    std::unique_ptr<SheetRows> rows;
};

// "Sayın kullanıcımız, excel bağlantısı sağlanamadı, ..." with the sheet names, one a line.
QString sheetPrompt(const QStringList &sheetNames);

// Opening a sheet: the workbook at `path`, its sheet "Sayfa1"; when that fails, the input box
// asks for the sheet's name (the workbook's sheet names in the prompt, "Sheet1" preset) and that
// sheet is opened; a second failure is shown as the reader's message. Empty when the user
// cancels or the sheet cannot be opened.
std::optional<OpenedSheet> openSerbestSheet(const QString &path, Prompter &prompter);
// The same without asking: `sheet` (or "Sayfa1" when empty). Throws FileError or DataError.
OpenedSheet openSerbestSheet(const QString &path, const QString &sheet);

// Items: "Program." + every field of the student table, "Excel." + every column of the sheet.
QStringList programItems();
QStringList excelItems(const SheetRows &rows);
// A placeholder: "<# " + item + " #>".
QString placeholderOf(const QString &item);
// Whether an item reads the student table (it contains "program.", any letter case).
bool isProgramItem(const QString &item);
// The field or column an item reads: what follows its first ".", at most 200 characters.
QString itemName(const QString &item);

// The template's text as the message box holds it: its lines, each ended by CR LF.
QString templateText(const QString &boxText);

// The student table read once in table order, with a hash index per matching field, so that a
// sheet of any size is matched without a scan per row.
class StudentBook {
public:
    // The named fields of every student (all fields when `fields` is empty); names the table
    // lacks are left out. Throws DataError with the engine's message.
    static StudentBook read(Database &contacts, const QStringList &fields = {});

    int size() const { return m_rows; }
    const QStringList &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const; // -1 when the table has no such field
    // The value as the program shows it ("" for empty).
    const QString &text(int row, int field) const { return m_cells[size_t(row) * size_t(m_fields.size()) + size_t(field)]; }

    // Rows whose `field` equals `key` without regard to letter case (numbers by value), in
    // table order; the first is the one a match takes.
    struct Match {
        int first = -1;
        int count = 0;
    };
    // Builds the index of `field` on first use. Throws DataError when the table lacks it.
    Match find(const QString &field, const QString &key) const;
    Match find(int field, const QString &key) const;

private:
    QString keyOf(int field, const QString &value) const;

    QStringList m_fields;
    std::vector<bool> m_numeric;
    int m_rows = 0;
    std::vector<QString> m_cells;
    struct Index {
        QHash<QString, Match> byKey;
    };
    mutable QHash<int, std::shared_ptr<Index>> m_indexes;
};

struct SerbestOptions;
// The student fields a run reads: the matching field, the number's field, and the fields whose
// placeholders the template holds.
QStringList studentFieldsFor(const SerbestOptions &options);

// What the window's pages chose.
struct SerbestOptions {
    enum class Path { File, Matching };
    Path path = Path::Matching;
    // Matching path: the student field and the sheet column(s) whose value finds the student.
    QString programField;
    QString matchColumn;
    QString secondColumn;      // "2 alanı birleştir": joined to the first column's value
    bool spaceBetween = false; // with a space between the two
    // The number: an item of the number selector (page 4 or, on the file path, page 5).
    QString numberItem;
    // The number selector's items: the placeholders a message may hold.
    QStringList items;
    QString templateText; // lines each ended by CR LF
    bool addSignature = false;
    bool signatureAtEnd = true; // "Sonuna"; else "Önüne"
    QString signature;
};

// One run over the sheet: the messages and numbers of the accepted rows, in row order.
struct SerbestRun {
    QStringList messages;
    QStringList numbers;
    bool stopped = false; // a message too long (or holding "|"): nothing may be sent
    int rowsRead = 0;
    // What the user should know before anything is sent.
    int duplicateKeys = 0;
    QStringList duplicateExamples;
    int rowsWithEmptyValues = 0;
    QStringList emptyValueExamples; // sheet row numbers
    QStringList unfilled;           // placeholders of the template that nothing fills

    int count() const { return int(messages.size()); }
    QString messageList() const; // "|" + message for every accepted row
    QString numberList() const;  // "#" + number for every accepted row
    QString kime() const;        // the numbers separated by ";"
    // The question asked before sending, or empty when there is nothing to tell.
    QString notice() const;
};

// Builds the run row by row. Rows whose key finds no student, whose number is missing or
// invalid are told through `prompter` and left out; a message over 153 characters is told and
// stops the run. A matching field or a placeholder column that does not exist throws DataError
// before any row is read. `book` is needed on the matching path and for "Program." items.
SerbestRun buildSerbestRun(SheetRows &rows, const StudentBook *book, const SerbestOptions &options, Prompter &prompter);

// The run's one request in list form: the account, `originator`, "SerbestEXCEL", type "2", one
// entry per accepted row; the log rows keep `logMessage` (the template).
ListSending serbestSending(const SerbestRun &run, const AccountValues &account, const QString &originator,
                           const QString &logMessage);

// The preview of row `row` (0 is the first): the message "gönderilecek no:" + number + CR +
// "Mesaj:" + message, exactly as the run would build it, or the reason there is none. Returns
// the text shown.
QString previewSerbestRow(SheetRows &rows, const StudentBook *book, const SerbestOptions &options, int row,
                          Prompter &prompter);

// The values of an item: the first 41 of its column or field, each followed by ",".
QString numberPreview(const QString &item, SheetRows &rows, const StudentBook &book);

} // namespace lumo
