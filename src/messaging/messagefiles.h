#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace lumo {

class ProgramFolder;
class Prompter;

namespace messagefiles {
inline const QString Extension = QStringLiteral(".hmj");
inline const QString SaveFilter = QStringLiteral("Hazır Mesajlar|*.hmj");
inline const QString SaveSuffix = QStringLiteral("hmj");
inline const QString HistorySeparator = QStringLiteral("##"); // `ayrac`
inline constexpr int HistoryMenuSize = 13;
inline const QString MsgSaved = QStringLiteral(
    "Belirttiğiniz siimle kayıt yapıldı.\rBu mesaja sag ust koşedeki hazır mesajlardan ulaşabilirsiniz.");
// A menu caption that does not name a file of the folder.
inline const QString MsgBadReadyMessageName = QStringLiteral("\"%1\" hazır mesajı açılamadı: geçersiz mesaj adı.");

// Fixed ready messages of the main window's commands (in the data folder).
inline const QString TotalAbsenceMessage = QStringLiteral("Toplam devamsızlık bildirimi.hmj");
inline const QString AbsenceLetterMessage = QStringLiteral("devamsızlık mektubu bildirimi.hmj");
} // namespace messagefiles

// One entry of a ready-message menu: a folder (with its entries) or a message file.
struct ReadyMessageItem {
    QString caption; // file name less ".hmj", or the folder's name
    QString hint;    // full path of the file (items only)
    bool isFolder = false;
    QList<ReadyMessageItem> children;
};
// `Menuduzenle2`: the entries of `folder` whose names match "*.hmj" (hidden ones included), in
// the order the file system lists them; a matching folder becomes a submenu filled the same way.
QList<ReadyMessageItem> readyMessageMenu(const QString &folder);

// `hmj`: the file a menu caption names: "&" removed, then folder + "/" + caption + ".hmj".
// Empty when the caption would lead outside the folder ("..", "/", "\", ":" or nothing).
QString readyMessagePath(const QString &folder, const QString &caption);
// Reads that file. Throws FileError (a refused caption or a file that cannot be read).
QString loadReadyMessage(const QString &folder, const QString &caption);

// The save button: the save dialog in the data folder; on confirmation the text is written and
// the saved message is told. Returns the path written, empty when cancelled. Throws FileError.
QString saveReadyMessage(const ProgramFolder &program, const QString &text, Prompter &prompter);
// The save dialog starting in `startDir`; on confirmation the text is written (".hmj" added when
// the name has no extension). Returns the path written, empty when cancelled. Throws FileError.
QString saveMessageFile(const QString &startDir, const QString &text, Prompter &prompter);

// `ayir`: the texts before each "##", from the start, at most 13 (newest first).
QStringList ayir(const QString &s);
// The history after a send: message + "##" + previous history.
QString addToHistory(const QString &gecmis, const QString &message);
// veriler/gcms.gcm.
std::optional<QString> readHistory(const ProgramFolder &program);
void writeHistory(const ProgramFolder &program, const QString &gecmis);

// sonmesaj.mss in the program folder.
std::optional<QString> readLastMessage(const ProgramFolder &program);
void writeLastMessage(const ProgramFolder &program, const QString &text);

// veriler/yndn.mtr.
std::optional<QString> readNote(const ProgramFolder &program);
void writeNote(const ProgramFolder &program, const QString &text);

} // namespace lumo
