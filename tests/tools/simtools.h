#pragma once

#include "support/gatewaysim.h"

#include <QString>

class QDateTime;

namespace lumo::test {

// "3409 <id>\r<closing line>" taken apart the way the program's two readers do.
struct Acceptance {
    bool accepted = false;
    QString id;                    // from the sixth character to the first CR
    QString closingLine;           // after the last CR
    QString composeCredit() const; // between ", " and the space before "adet"
    QString absenceCredit() const; // the 12 characters after "kalan sms adedi: "
};
Acceptance readAcceptance(const QString &answer);

// Fields of a plain send with sensible values; `overrides` replace or (when new) append.
Fields plainSend(const QString &msjj, const QString &to, const Fields &overrides = {});

// Local time in the gateway's DDMMYYYYHHMM form.
QString ilktarih(const QDateTime &t);

// The simulator started with only these arguments after "--port 0 --journal <file>".
inline GatewaySim::Options simArguments(const QStringList &args)
{
    GatewaySim::Options o;
    o.arguments = args;
    return o;
}

} // namespace lumo::test
