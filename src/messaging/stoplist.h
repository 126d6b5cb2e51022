#pragma once

// Numbers that asked not to receive messages ("Mesaj almak istemeyenler"), kept in the contact
// database (`karaliste`) with the day they were added and a note. Every sending leaves them out.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace lumo {

class Database;

namespace stoplist {
inline const QString Caption = QStringLiteral("Mesaj Almak İstemeyenler");
inline const QString MsgInvalid = QStringLiteral("%1 geçerli bir cep telefonu numarası değil, listeye eklenmedi.");
inline const QString MsgExists = QStringLiteral("%1 zaten listede.");
inline const QString MsgAdded = QStringLiteral("%1 listeye eklendi.");
inline const QString MsgRemoved = QStringLiteral("%1 listeden çıkarıldı.");
inline const QString MsgNotListed = QStringLiteral("%1 listede yok.");
// After an import: added, already there, invalid texts.
QString importSummary(int added, int existing, const QStringList &invalid);
} // namespace stoplist

struct StopEntry {
    QString numara; // the ten digits "5xxxxxxxxx"
    QDateTime tarih;
    QString aciklama;
};

// The key every list compares by: the number's last ten digits when it is a valid mobile number
// in any form ("0532…", "+90532…", "532…", spaces and a name tag allowed), else empty.
QString stopKey(const QString &text);

// The numbers of a text file or a pasted block: one per line, the first field of a line (up to
// ";", a tab or ",") with its spaces, dashes, dots and brackets removed; blank lines skipped.
QStringList numbersInText(const QString &text);
// One cell of a spreadsheet column made into a number text as above.
QString cleanNumber(const QString &cell);

class StopList {
public:
    explicit StopList(Database &db) : m_db(db) {}

    enum class Added { Added, Exists, Invalid };
    Added add(const QString &number, const QString &note, const QDateTime &when);
    // True when the number was on the list.
    bool remove(const QString &number);

    struct Imported {
        int added = 0;
        int existing = 0;
        QStringList invalid; // the texts that are no mobile number
    };
    // Every text, in one transaction; a number twice in `texts` is added once.
    Imported addAll(const QStringList &texts, const QString &note, const QDateTime &when);

    // In number order.
    QList<StopEntry> entries();
    // The keys alone: what a sending reads, once.
    QSet<QString> numbers();
    // "numara;gg.aa.yyyy ss:dd;açıklama" per entry, the form `numbersInText` reads back.
    QStringList exportLines();

private:
    Database &m_db;
};

} // namespace lumo
