#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace lumo {

class Database;

// The phone book's students by school number, read in one pass, so that an import or a run of
// thousands of rows looks each one up without a query.
class StudentDirectory {
public:
    struct Student {
        qint64 ogrencino = 0;
        QString adiSoyadi;
        QString sinifi;
        QString telefon1;
    };

    StudentDirectory() = default;
    // Every student of `teldefteri`, whatever filter its view has. A closed database gives an
    // empty directory.
    static StudentDirectory load(Database &contacts);

    const Student *find(qint64 ogrencino) const;
    // A school number as a sheet or a list gives it: a whole number, blanks around it allowed.
    const Student *find(const QString &ogrencino) const;
    int size() const { return int(m_students.size()); }

private:
    QHash<qint64, Student> m_students;
};

} // namespace lumo
