#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

namespace lumo {

class Prompter;

// One telephone of a contact card, as a phone exports it.
struct VCardPhone {
    QString value;    // the TEL value as written ("+90 (532) 111 22 33", "tel:+905321112233")
    QString number;   // `value` brought to one form (see vcard::normalise); empty when it is no number
    QString name;     // the card's name (FN, else the given and family names of N), cut to vcard::MaxName
    QString tag = {}; // tagName(name), made once per card; null: made from `name` when needed
};

// What a file held: whether it is a vCard at all, its cards and every telephone in card order.
struct VCardContent {
    bool isVCard = false; // at least one BEGIN:VCARD
    int cards = 0;
    QList<VCardPhone> phones;
};

namespace vcard {
// Bytes read at a time; a line longer than this (a photo in one line) is read in pieces.
inline constexpr qint64 ChunkSize = 1 << 16;
// The longest number kept, as the line rule's 512 characters.
inline constexpr int MaxNumber = 512;
// A card's name is cut to the widest name field of the phone book (`AdiSoyadi` of the staff).
inline constexpr int MaxName = 50;
// Of a property that is read (TEL, FN, N...), at most this many characters of its line are kept:
// many times what a quoted-printable name needs. A longer TEL is no number.
inline constexpr qsizetype MaxKeptLine = 4096;

// A telephone value in one form: "tel:" and an extension after ";" dropped, blanks (also the
// no-break ones), brackets, hyphens, dots and slashes removed, a leading "00" written as "+".
// Empty when what is left is not a "+" and digits.
QString normalise(const QString &value);
// A mobile number as phones write it: "05" or "+905" (a number without its leading 0, "5...", is
// not taken), of the length the number rules accept (gecerlimi).
bool isMobile(const QString &number);
// The name made safe as a recipient tag: quotes, list separators and the characters the
// compose window splits at become blanks, runs of blanks one.
QString tagName(const QString &name);
// A result line: the number, and when the card has a name, a blank and the name in quotes.
QString resultLine(const VCardPhone &phone);

inline const QString MsgNoFiles = QStringLiteral(
    "Seçtiğiniz klasörde .vcf dosyası yok.\rLütfen telefonunuzdan dışa aktardığınız rehber dosyasının (.vcf) bulunduğu "
    "klasörden bir dosya seçiniz.");
QString notVCardText(const QString &fileName);
QString nothingFoundText(const QString &fileName); // file name + ": çıkmadı"
} // namespace vcard

// Reads vCard 2.1, 3.0 and 4.0 as phones write them: folded lines, CR LF, LF or CR line ends,
// UTF-8 (with or without a byte-order mark), UTF-16 with its mark, other 8-bit text as Windows-1254,
// grouped properties ("item1.TEL"), TEL parameters in every style, quoted-printable values with
// soft line breaks, every value in its CHARSET (a name unknown to the text codecs is read as
// without one), escaped texts. Reads the device as it goes, long lines in
// pieces: a card's photo is passed over without being kept, so what is held grows with the
// numbers found, never with the length of a line.
VCardContent readVCard(QIODevice &device);
VCardContent readVCard(const QByteArray &bytes);
// Throws FileError naming the file when it cannot be read.
VCardContent readVCardFile(const QString &path);

// The ".vcf" files of a folder (any letter case), sorted by name as a file list shows them.
QStringList vcfFilesIn(const QString &folder);

// "Aktar" of the phone-file window: the mobile numbers of every file, in list order, each
// file's numbers once per card. A file that is not a vCard, or gives no number, is told; one that
// cannot be read is told and passed over.
struct PhoneFileExtract {
    QStringList lines; // one result line per number
    int count = 0;
};
PhoneFileExtract extractMobileNumbers(const QStringList &paths, Prompter &prompter);

} // namespace lumo
