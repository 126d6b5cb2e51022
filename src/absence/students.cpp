/*
 * Reads the numbered students of the phone book once into a hash and answers lookups from memory.
 * The result is a snapshot: changes made to the table after load() are not seen until it is loaded
 * again.
 */
#include "students.h"

#include "core/database.h"
#include "core/values.h"

namespace lumo {

StudentDirectory StudentDirectory::load(Database &contacts)
{
    StudentDirectory d;
    if (!contacts.isOpen())
        return d;
    // Students without a number are left out, as there would be no key to find them by.
    contacts.query(QStringLiteral("SELECT \"ogrencino\",\"AdiSoyadi\",\"Sinifi\",\"Telefon1\" FROM teldefteri "
                                  "WHERE \"ogrencino\" IS NOT NULL"),
                   {}, [&](const SqlRow &r) {
                       Student s;
                       s.ogrencino = r.int64(0);
                       s.adiSoyadi = displayText(r.value(1));
                       s.sinifi = displayText(r.value(2));
                       s.telefon1 = displayText(r.value(3));
                       // The first row wins, as a search from the top would find it.
                       if (!d.m_students.contains(s.ogrencino))
                           d.m_students.insert(s.ogrencino, std::move(s));
                       return true;
                   });
    return d;
}

// The pointer leads into the hash, so it must not be kept beyond the directory's life or past a
// change to it.
const StudentDirectory::Student *StudentDirectory::find(qint64 ogrencino) const
{
    auto it = m_students.constFind(ogrencino);
    return it == m_students.constEnd() ? nullptr : &*it;
}

const StudentDirectory::Student *StudentDirectory::find(const QString &ogrencino) const
{
    bool ok = false;
    // " 42 " finds student 42; "42a" and blank text fail to parse and give null, the same answer
    // as an unknown number.
    const qint64 n = ogrencino.trimmed().toLongLong(&ok);
    return ok ? find(n) : nullptr;
}

} // namespace lumo
