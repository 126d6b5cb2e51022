#include "composechecks.h"

#include "numbers.h"
#include "sendrun.h"
#include "sentlog.h"

#include "core/seams.h"
#include "core/startup.h"

namespace lumo {

using namespace compose;

ComposeChecks::ComposeChecks(Store &store, const Clock &clock, Prompter &prompter)
    : m_store(store), m_clock(clock), m_prompter(prompter)
{}

bool ComposeChecks::idle(const SendRun &run) const
{
    if (!run.running())
        return true;
    m_prompter.info(sendrun::MsgBusy);
    return false;
}

bool ComposeChecks::account(const AccountValues &account) const
{
    if (!account.kullaniciAdi.isEmpty())
        return true;
    m_prompter.info(MsgNoSettings);
    return false;
}

bool ComposeChecks::password(const AccountValues &account) const
{
    if (!account.sifre.isEmpty())
        return true;
    m_prompter.info(MsgNoPassword);
    return false;
}

NumbersCheck ComposeChecks::numbersBox(const QString &text, int secilenAdet, bool tell) const
{
    const NormalisedList n = yazimiGecerlihalegetir(text.endsWith(numbers::ListSeparator) ? text
                                                                                          : text + numbers::ListSeparator);
    NumbersCheck c;
    c.label = n.label;
    const ValidatedList v = gecerlinolar(n.list, secilenAdet, m_prompter);
    if (v.leftUnchanged) {
        c.list = n.list;
        return c;
    }
    c.label = v.label;
    c.list = v.list;
    c.dropped = v.gecersizVar;
    if (c.dropped && tell)
        m_prompter.info(MsgNumbersDropped);
    return c;
}

NumbersCheck ComposeChecks::beforeSend(const QString &box, int secilenAdet) const
{
    const ValidatedList v = gecerlinolar(box, secilenAdet, m_prompter);
    NumbersCheck c;
    if (!v.leftUnchanged)
        c.label = v.label;
    c.list = v.list;
    c.dropped = v.gecersizVar;
    if (v.list.isEmpty()) {
        m_prompter.info(MsgNoValidNumber);
        c.ok = false;
        c.list = box; // the box keeps what it holds
    } else if (v.gecersizVar) {
        m_prompter.info(MsgListChanged);
        c.ok = false;
    }
    return c;
}

bool ComposeChecks::notRepeated(const QString &logMessage, const QString &to) const
{
    return askBeforeRepeat(m_store, m_clock, m_prompter, logMessage, listEntries(to));
}

} // namespace lumo
