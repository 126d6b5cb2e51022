#pragma once

#include <QDate>
#include <QString>

namespace lumo {

class Database;

// A made-up school for trying the program: about 600 students in 24 classes, 40 staff, 20 other
// contacts and 5 groups. Every name is invented; every mobile number is in 0599 99x, a range no
// subscriber has. Some parents' numbers are empty or invalid on purpose, some birthdays are
// today. Fills only an empty student table; returns the number of students added.
struct DemoAccount {
    QString user = QStringLiteral("demo");
    QString password = QStringLiteral("demo1234");
    QString sender = QStringLiteral("ATATÜRK AL");
};
int fillDemoSchool(Database &contacts, const QDate &today, const DemoAccount &account = {});

} // namespace lumo
