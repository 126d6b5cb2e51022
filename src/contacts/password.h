#pragma once

#include <QString>

namespace lumo::password {

// The opening password is kept as a salted PBKDF2 digest, never as the password itself.
// An empty password stays empty (no lock).
QString hash(const QString &password);
// A stored digest, or a password stored as it is by an older database (compared exactly).
bool verify(const QString &stored, const QString &typed);
bool isHashed(const QString &stored);

} // namespace lumo::password
