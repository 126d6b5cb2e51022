#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace lumo {

class Prompter;
class TableView;

namespace collector {
// A collected student: Telefon1 + " // " + AdiSoyadi.
inline const QString Separator = QStringLiteral(" // ");
// Lines shorter than this are school numbers.
inline constexpr int SchoolNumberLength = 5;

inline const QString MsgAlreadyListed = QStringLiteral("Numara zaten listede...");
inline const QString MsgListChanged = QStringLiteral("Liste değişti, lütfen kontrol ederek tekrar Gönderiniz...");
inline const QString NotRegistered = QStringLiteral(" // kayıtlı değil? OgrNo:");
inline const QString MsgNothingMatched = QStringLiteral(
    "Kutudaki numaralarla eşleşen öğrenci bulunamadı, hiçbir öğrenci seçilmedi.\rLütfen öğrenci numaralarını satır "
    "satır yazınız ya da yapıştırınız.");
inline const QString Instruction = QStringLiteral(
    "Göndermek istediğiniz öğrencilerin numarasını satır satır yazınız. Yada bu ekran açıkken ogrenci seçerek EKLE "
    "yada SMS Biriktir deyiniz. Excel ya da Wordden kopyalanmış öğrenci numaralarını, yukarıdaki boşluğa sağ "
    "tıklayarak YAPIŞTIRabilirsiniz.");

QString line(const QString &telefon1, const QString &adiSoyadi);
// The box's text as lines: CR LF, CR or LF end a line; a last empty line is no line.
QStringList lines(const QString &boxText);
// The missing-numbers message of the school-number search.
QString missingText(const QStringList &missing, int found);
} // namespace collector

// Adding students ("Biriktirme Listesine Ekle", "Ekle"): the line of each row of `teldefteri`
// (by position, in the order given) is appended unless `box` already holds exactly that line,
// which is told instead. Returns the lines added.
int addStudents(QStringList &box, const TableView &teldefteri, const QList<int> &rows, Prompter &prompter);

// "Tümüne SMS Gönder". The student view's filter is switched off for the look-ups. A line of a
// school number (shorter than 5 characters once its blanks are trimmed) is replaced by the
// student's Telefon1 + " // " + number + "," + AdiSoyadi, or marked " // kayıtlı değil? OgrNo:"
// + number when no student has it; every line gives the text before its " // " to the list.
// Blank lines are passed over. With a marked line (marked now or by an earlier press and left in
// the box) the list is not handed on: the change is told
// and the filter stays off. Otherwise `openCompose` gets the list and the filter comes back after
// it (also when it fails).
struct CollectorSend {
    QStringList box; // the box as it now stands
    bool changed = false;
    QString list; // entries, each ended by ";"
};
CollectorSend tumuneGonder(const QStringList &box, TableView &teldefteri, Prompter &prompter,
                           const std::function<void(const QString &list)> &openCompose);

// `numaralaribul`: the lines that read as whole numbers are looked up as school numbers (other
// lines are passed over); the missing ones are told; the found ones become the student view's
// filter "(ogrencino=N) or ...", switched on. The view's filter is off afterwards when none was
// found.
struct NumberSearch {
    int found = 0;
    int missing = 0;
};
NumberSearch numaralaribul(const QStringList &box, TableView &teldefteri, Prompter &prompter);

} // namespace lumo
