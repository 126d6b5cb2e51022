#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lumo::answer {

inline const QString Accepted = QStringLiteral("3409");
inline const QString OriginatorPrefix = QStringLiteral("3421 ");
inline const QString CreditPrefix = QStringLiteral("kalan:");
inline const QString DeliveryNone = QStringLiteral("3442");
inline const QString CreditMark = QStringLiteral("kalan sms adedi: ");

// Send answers. Every function takes any text (empty, short, binary, very long) safely.
// Accepted: the first four characters are "3409".
bool isAccepted(const QString &a);
// The gateway's id of the sending: from the sixth character to the first CR, or to the end
// (at most `maxLength` characters when there is no CR; -1: no limit).
QString gatewayId(const QString &a, qsizetype maxLength = -1);
// The text after the last CR; the whole answer when it has none (at most `maxLength`).
QString closingLine(const QString &a, qsizetype maxLength = -1);
// The compose window's credit: the text between the first ", " and the space before "adet"
// after it. Empty optional when the closing line does not have that shape.
std::optional<QString> creditBetween(const QString &closing);
// The absence windows' credit: the 12 characters after "kalan sms adedi: ".
std::optional<QString> creditAfterMark(const QString &closing);

// Originator list: every "3421 " removed, lines split at CR and LF, blank lines skipped.
QStringList originatorNames(const QString &a);

// Credit balance: characters 7 to 518 when the answer starts with "kalan:".
std::optional<QString> creditBalance(const QString &a);

// Delivery state: "3442" at the start says nothing is in that state; otherwise the count is
// one more than the number of ";".
struct DeliveryAnswer {
    bool negative = true;
    int count = 0;
};
DeliveryAnswer deliveryState(const QString &a);

} // namespace lumo::answer
