/*
 * Fills a contacts database that has no students yet with a made-up school: students, staff, other
 * contacts and phone groups, then sender and account values on one user row. The loops share one
 * seeded random generator and one number counter, so what a loop gets depends on the draws made
 * before it. The inserts and the account update lie in one transaction, committed at the very end.
 */
#include "demo.h"

#include "core/database.h"
#include "core/schema.h"

#include <QRandomGenerator>
#include <QStringList>

namespace lumo {

namespace {
const QStringList girls = {"Ayşe", "Fatma", "Zeynep", "Elif", "Merve", "Büşra",  "Esra", "Şeyma", "Özge",   "İrem",
                           "Gül",  "Ceren", "Derya",  "Ebru", "Tuğçe", "Yağmur", "Sıla", "Nur",   "Çiğdem", "Ümran"};
const QStringList boys = {"Mehmet", "Mustafa", "Ahmet", "Ali",  "Hüseyin", "Hasan",  "İbrahim", "Murat", "Ömer",  "Yusuf",
                          "Emre",   "Burak",   "Çağrı", "Oğuz", "Serkan",  "Gökhan", "Uğur",    "Tolga", "Şahin", "Eren"};
const QStringList surnames = {"Yılmaz", "Kaya",    "Demir",  "Şahin",  "Çelik", "Yıldız",  "Yıldırım", "Öztürk",
                              "Aydın",  "Özdemir", "Arslan", "Doğan",  "Kılıç", "Aslan",   "Çetin",    "Kara",
                              "Koç",    "Kurt",    "Özkan",  "Şimşek", "Polat", "Korkmaz", "Erdoğan",  "Güneş"};
// The staff loop indexes this list with a literal 12, so the list's length and that number must
// change together.
const QStringList branches = {
    "Türk Dili ve Edebiyatı", "Matematik", "Fizik",           "Kimya",     "Biyoloji", "Tarih", "Coğrafya",
    "Beden Eğitimi",          "Müzik",     "Görsel Sanatlar", "İngilizce", "Rehberlik"};
const QStringList groups = {"Veli Derneği", "Servis", "Kantin", "Belediye"};

// The multiplier 7919 shares no factor with 900000, so the six-digit tails differ for as long as
// the product fits an int, about 271,000 calls. The first number is 05999100000, the second
// 05999107919.
class Numbers {
public:
    // 0599 99x xx xx: seven digits after the prefix, handed out without repeats.
    QString next() { return QStringLiteral("05999") + QString::number(100000 + (m_n++ * 7919) % 900000); }

private:
    int m_n = 0;
};
} // namespace

int fillDemoSchool(Database &db, const QDate &today, const DemoAccount &account)
{
    // Only students are counted: a database with staff or groups but no students is still filled,
    // beside the rows it has.
    if (db.scalar(QStringLiteral("SELECT count(*) FROM teldefteri")).toInt() > 0)
        return 0;
    // The constant seed repeats the same series of draws on each run; an extra draw shifts the
    // ones after it.
    QRandomGenerator rng(20261215);
    Numbers numbers;
    auto pick = [&](const QStringList &l) { return l.at(int(rng.bounded(l.size()))); };
    Database::Transaction tx(db);

    int added = 0;
    int no = 101;
    const QString branchLetters = QStringLiteral("ABCDEF");
    for (int grade = 9; grade <= 12; ++grade) {
        for (QChar letter : branchLetters) {
            const QString cls = QString::number(grade) + letter;
            // Both counters run on across the classes: 4 grades by 6 letters by 25 gives student
            // numbers 101 to 700 without repeats.
            for (int i = 0; i < 25; ++i, ++no, ++added) {
                const bool girl = rng.bounded(2) == 0;
                const QString name = pick(girl ? girls : boys) + u' ' + pick(surnames);
                QVariant phone1 = numbers.next();
                // Of the 100 values, 0 to 3 leave the number empty and 4 to 6 give a landline; the
                // rest keep the mobile number, which was taken from the counter beforehand in each
                // case.
                const quint32 r = rng.bounded(100);
                if (r < 4)
                    phone1 = QVariant(); // no number given
                else if (r < 7)
                    phone1 = QStringLiteral("0312 4") + QString::number(100000 + rng.bounded(900000)); // a landline
                const QVariant phone2 = rng.bounded(3) == 0 ? QVariant(numbers.next()) : QVariant();
                const int age = 26 - grade + int(rng.bounded(2));
                // Days stop at 28, so the drawn day exists in whichever month is drawn.
                QDate born(today.year() - age - 2, 1 + int(rng.bounded(12)), 1 + int(rng.bounded(28)));
                if (added % 97 == 0)
                    born = QDate(today.year() - age - 2, today.month(), today.day()); // birthday today
                const double unexcused = rng.bounded(12) + (rng.bounded(4) == 0 ? 0.5 : 0.0);
                const double excused = rng.bounded(5);
                db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1, Telefon2, "
                                       "toplamDevamsizlik, ozurluDevamsizlik, ozursuzDevamsizlik, dogumgunu, Cinsiyeti) "
                                       "VALUES (?,?,?,?,?,?,?,?,?,?)"),
                        {no, name, cls, phone1, phone2, unexcused + excused, excused, unexcused,
                         Database::dateTimeText(born.startOfDay()), girl ? QStringLiteral("Kız") : QStringLiteral("Erkek")});
            }
        }
    }
    for (int i = 0; i < 40; ++i) {
        const QString duty = i == 0 ? QStringLiteral("Müdür")
            : i < 3                 ? QStringLiteral("Müdür Yardımcısı")
            : i < 36                ? QStringLiteral("Öğretmen")
                                    : QStringLiteral("Memur");
        QString phones = numbers.next();
        if (i % 7 == 0)
            phones += u';' + numbers.next();
        // Staff 3 to 26 are spread one to a class: 3 gives 9A, 8 gives 9F, 9 gives 10A and 26
        // gives 12F. The others get no class.
        const QString cls = i >= 3 && i < 27 ? QString::number(9 + (i - 3) / 6) + branchLetters.at((i - 3) % 6) : QString();
        db.exec(QStringLiteral("INSERT INTO personel (AdiSoyadi, Bransi, Gorevi, Sinifi, Telefonlar) VALUES (?,?,?,?,?)"),
                {pick(rng.bounded(2) ? girls : boys) + u' ' + pick(surnames), i < 3 ? QString() : branches.at(i % 12), duty,
                 cls, phones});
    }
    for (int i = 0; i < 20; ++i)
        db.exec(QStringLiteral("INSERT INTO diger (adisoyadi, grubu, Telefonlar) VALUES (?,?,?)"),
                {pick(rng.bounded(2) ? girls : boys) + u' ' + pick(surnames), groups.at(i % groups.size()), numbers.next()});
    const QStringList groupNames = {QStringLiteral("Okul Aile Birliği"), QStringLiteral("Servis Şoförleri"),
                                    QStringLiteral("Rehberlik Servisi"), QStringLiteral("Nöbetçi Öğretmenler"),
                                    QStringLiteral("Mezunlar")};
    for (int g = 0; g < groupNames.size(); ++g) {
        QString list;
        // Gives 3, 5, 7, 9 and 11 numbers; the same count is stored in telAdedi, so it must match
        // the entries in the list.
        const int count = 3 + g * 2;
        for (int i = 0; i < count; ++i)
            list += numbers.next() + u';';
        db.exec(QStringLiteral("INSERT INTO gruplar (Grupadi, Telefonlar, telAdedi, Aciklamalar) VALUES (?,?,?,?)"),
                {groupNames[g], list, count, QStringLiteral("Deneme grubu")});
    }
    // The key's column name is joined into the text because a bound parameter can only stand for a
    // value. The row with the smallest key is updated; without user rows min gives NULL and
    // nothing changes.
    const QString key = db.rowKey(schema::kullanicilar);
    db.exec(QStringLiteral("UPDATE kullanicilar SET \"Gonderen\"=?, \"nilosms_kullaniciAdi\"=?, \"nilosms_sifresi\"=? "
                           "WHERE ") +
                key + QStringLiteral("=(SELECT min(") + key + QStringLiteral(") FROM kullanicilar)"),
            {account.sender, account.user, account.password});
    tx.commit();
    return added;
}

} // namespace lumo
