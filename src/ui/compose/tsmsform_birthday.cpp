// The compose window's sending on birthdays: one sending per birth day, each delivered on it.
#include "ui/compose/tsmsform.h"

#include "ui/main/tform1.h"

#include "contacts/birthdays.h"
#include "contacts/personalised.h"
#include "core/context.h"
#include "core/errors.h"
#include "messaging/composechecks.h"
#include "messaging/gateway.h"
#include "messaging/sendrun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>

namespace lumo {

// Turns the marked students into one sending per birth day and passes them in turn to the shared
// send run. The checks come first, and each can end the job before anything goes out: password,
// unchanged numbers, birth dates, placeholder values, repeat check, the user's yes. A personalised
// message is coded once and walked again for each day, while a plain one reuses a single text.
// Results are gathered per day for the summary and added up for the window's labels.
void TsmsForm::birthdaySend()
{
    if (!m_main)
        return;
    if (!keepLastMessageAndCheckPassword())
        return;
    // The recipients come from the student table, not from the numbers box, so an edited box would
    // have no effect on who gets the message.
    if (!sameNumbers(numbers(), m_orjinalgonderim)) {
        m_ctx.prompter.info(birthdays::MsgNumbersChanged);
        return;
    }
    TableView &students = m_ctx.store.teldefteri();
    const QString column = m_main->secim().aktiftelefon;
    BirthdayPlan plan;
    try {
        plan = planBirthdays(students, column, m_ctx.clock.now(), m_dateTimePicker1->time(), m_main->secim().detayliRapor);
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
        return;
    }
    // Only a notice: students with a birth date still go on.
    if (!plan.withoutDate.isEmpty())
        m_ctx.prompter.info(birthdays::withoutDateText(plan.withoutDate));
    if (plan.sendings.isEmpty()) {
        m_ctx.prompter.info(birthdays::MsgNoBirthDates);
        return;
    }

    // Personalised: every recipient's values are checked once, before anything is asked or sent.
    const bool personal = message().contains(textrules::PlaceholderOpen);
    CodedMessage coded;
    QString text;
    if (personal) {
        coded = hitapKodla(withSenderDefinition(message(), m_edit3->text(), m_checkBox1->isChecked(), false), m_ctx.clock);
        if (!coded.ok) {
            m_ctx.prompter.info(coded.error);
            return;
        }
        // One walk over the rows of all days, so a stop or a data error ends the job before the
        // first day is sent.
        QList<int> all;
        for (const BirthdaySending &s : std::as_const(plan.sendings))
            all += s.rows;
        try {
            const PersonalisedWalk check = walkStudents(students, column, coded.text, coded.alanAdlari, m_ctx.prompter, &all);
            if (check.stopped)
                return;
            coded.text = check.text; // cut once, told once
        } catch (const DataError &e) {
            m_ctx.prompter.info(e.message());
            return;
        }
    } else {
        text = withSenderDefinition(message(), m_edit3->text(), m_checkBox1->isChecked(), !m_radioButton1->isChecked());
    }
    // The numbers of all days are joined so that the repeat check runs once for the whole plan;
    // the question follows only if it passes.
    QString everyone;
    for (const BirthdaySending &s : std::as_const(plan.sendings))
        everyone += s.to;
    if (!m_checks->notRepeated(message(), everyone) || !m_ctx.prompter.ask(plan.question()))
        return;

    showWaiting();
    m_sendRun->setTellUser(false);
    // Restores the run's own messages on every way out, early breaks included.
    const auto tell = qScopeGuard([this] { m_sendRun->setTellUser(true); });
    QList<SendResult> results;
    SendResult all;
    for (const BirthdaySending &s : std::as_const(plan.sendings)) {
        const QString at = gateway::ilktarih(s.at, m_ctx.clock).value_or(QString());
        SendResult r;
        if (personal) {
            // Walks this day's rows only, so numbers and values belong to the same recipients.
            const PersonalisedWalk walk = walkStudents(students, column, coded.text, coded.alanAdlari, m_ctx.prompter,
                                                       &s.rows);
            r = m_sendRun->personalised(personalisedRequest(walk.text, walk.to, at, coded), walk.values, message());
        } else {
            r = m_sendRun->plain(plainRequest(text, s.to, at), message());
        }
        if (r.declined)
            break; // the user said no to this day's checks: nothing more goes
        all.parts += r.parts;
        // Parts add up but credit is the latest reported: days of 2 and 3 parts give 5, with the
        // second day's credit if it has one.
        if (r.credit)
            all.credit = r.credit;
        // Stored before the acceptance test, so the summary also gets the failing day: if day 2 of
        // 3 fails, it receives two results.
        results << r;
        if (!r.allAccepted())
            break; // the line or the account is at fault: the later days would fail alike
    }
    m_ctx.prompter.info(birthdaySummary(plan, results));
    showResult(all);
    if (!personal)
        rememberHeaderChoice();
}

} // namespace lumo
