/*
 * Turns an opening password into one string of four fields joined by "$" (scheme, iteration count,
 * hex salt, hex digest) and checks typed text against it. Checking takes the salt and the count
 * from the stored string, so digests made with another count still verify. Text without the scheme
 * prefix is compared directly.
 */
#include "password.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace lumo::password {

namespace {
const QString Prefix = QStringLiteral("pbkdf2-sha256");
constexpr int Iterations = 100000;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, 32);
}

// The loop has no early exit, so its duration does not tell where two digests first differ.
bool equalTimes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

QString hash(const QString &password)
{
    if (password.isEmpty())
        return {};
    // The 16 bytes are filled as four 32-bit words; a size that is not a multiple of 4 would leave
    // its last bytes uninitialized.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return Prefix + u'$' + QString::number(Iterations) + u'$' + QString::fromLatin1(salt.toHex()) + u'$' +
        QString::fromLatin1(derive(password, salt, Iterations).toHex());
}

bool isHashed(const QString &stored)
{
    return stored.startsWith(Prefix + u'$');
}

bool verify(const QString &stored, const QString &typed)
{
    if (!isHashed(stored))
        return stored == typed;
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The count decides how long the derivation runs, so a damaged value is refused before use.
    if (!ok || iterations <= 0 || iterations > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    return equalTimes(derive(typed, salt, iterations), expected);
}

} // namespace lumo::password
