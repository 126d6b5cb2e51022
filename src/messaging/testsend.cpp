/*
 * Sends a trial copy of a message to one number before the real sending. The number comes from the
 * settings or, failing that, from the user; filledFor can build the text one recipient would get.
 * plain and firstOfList work on their own copies of the request, swap in the trial number, clear
 * the start time and mark the log text, so the caller's sending stays as it was.
 */
#include "testsend.h"

#include "core/seams.h"
#include "core/settings.h"
#include "numbers.h"
#include "sendrun.h"

namespace lumo::testsend {

bool isTest(const QString &mesaj)
{
    return mesaj.startsWith(LogMark);
}

QString numberProblem(const QString &value)
{
    return gecerlimi(value.trimmed()) ? QString() : MsgBadNumber.arg(value.trimmed());
}

std::optional<QString> number(DegerDeposu &settings, Prompter &prompter)
{
    const QString kept = settings.setting(setting::TestNumber).trimmed();
    const QString keptProblem = kept.isEmpty() ? MsgNoNumber : numberProblem(kept);
    if (keptProblem.isEmpty())
        return kept;
    const std::optional<QString> typed = prompter.input(Title, keptProblem + MsgTypeNumber, kept);
    if (!typed || typed->trimmed().isEmpty())
        return std::nullopt;
    // One try only, and the setting is written after the check, so an invalid entry leaves the
    // stored value untouched.
    const QString value = typed->trimmed();
    if (const QString problem = numberProblem(value); !problem.isEmpty()) {
        prompter.info(problem + MsgNotSent, Title);
        return std::nullopt;
    }
    settings.setSetting(setting::TestNumber, value);
    return value;
}

QString filledFor(const QString &coded, const AlanDegerleri &values, qsizetype index)
{
    QString text = coded;
    // A slot holding "#Ali#Can" loses its leading "#" and splits into Ali and Can, so index 1
    // gives Can; an index past the end gives an empty text. The closing "#" of the token keeps
    // "#a1#" from matching inside "#a12#".
    for (int s = 0; s < textrules::SlotCount; ++s)
        if (!values.slot(s).isEmpty())
            text.replace(QStringLiteral("#a%1#").arg(s + 1), values.slot(s).mid(1).split(u'#').value(index));
    return text;
}

SendResult plain(SendRun &run, gateway::PlainSend request, const QString &to, const QString &logMessage)
{
    request.to = to + numbers::ListSeparator;
    request.ilktarih.clear(); // read now, not at the sending's own time
    return run.plain(request, LogMark + logMessage);
}

SendResult firstOfList(SendRun &run, ListSending sending, const QString &to, Prompter &prompter)
{
    if (sending.entries.isEmpty()) {
        prompter.info(MsgNothing, Title);
        return {};
    }
    sending.entries = {ListEntry{to, sending.entries.first().message}};
    sending.request.ilktarih.clear();
    sending.logMessage = LogMark + sending.logMessage;
    return run.list(sending);
}

} // namespace lumo::testsend
