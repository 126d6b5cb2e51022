/*
 * Carries a daily notice run from the window's options to the sent request and its closing steps.
 * run() turns the source's rows into notice lists, lets the user's answers narrow or stop them,
 * and passes what is left to send(), which makes the request through the shared SendRun and hands
 * the result to NotifiedAbsences. askAgain() reads that same record before a later run, so keeping
 * it after a sending is what makes the repeat question possible. A test number or a dry run leaves
 * run() before send() is reached. The m_running flag covers the whole run, questions included, and
 * not just the request.
 */
#include "noticesender.h"

#include "dailyimport.h"
#include "notifiedabsences.h"
#include "students.h"

#include "core/errors.h"
#include "core/seams.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/schema.h"
#include "core/store.h"
#include "core/tableview.h"
#include "messaging/gateway.h"
#include "messaging/sendrun.h"
#include "messaging/sentlog.h"
#include "messaging/testsend.h"

#include <QScopeGuard>

namespace lumo {

namespace absence {
QString alreadyNotifiedText(int again, int notices)
{
    QString text = QStringLiteral("Gidecek ") + QString::number(notices) + QStringLiteral(" bildirimden ") +
        QString::number(again) +
        QStringLiteral(" tanesinin devamsızlığı için veliye bugün bildirim zaten gönderildi; tekrar "
                       "gönderirseniz aynı bildirimi ikinci kez alacaklar.\rGönderilenleri Gönderilen "
                       "Mesajlar bölümünden görebilirsiniz.\r");
    // With every notice already told there is nothing new to offer, so the third answer is left
    // out; askAgain() shows a plain yes/no question in the same case. With 2 told of 5, the longer
    // text below offers the remaining 3.
    if (again >= notices)
        return text + QStringLiteral("Yine de tekrar göndermek istiyor musunuz?");
    return text + QStringLiteral("Hepsini göndermek için \"Evet\", yalnız bildirilmemiş ") +
        QString::number(notices - again) + QStringLiteral(" bildirimi göndermek için \"") + ChoiceOnlyNew +
        QStringLiteral("\", göndermemek için \"Hayır\" düğmesine basınız.");
}

QString otherDayText(int rows, const QDate &today)
{
    // The button's label is taken from the constant that run() also passes to choose(), so the
    // text and the button cannot drift apart.
    return QStringLiteral("Listede bugünden (") + today.toString(QStringLiteral("dd.MM.yyyy")) +
        QStringLiteral(") başka bir güne ait ") + QString::number(rows) +
        QStringLiteral(" devamsızlık kaydı var; bunlar gönderilirse veliler o günlerin devamsızlığı için bugün "
                       "bildirim alacak.\rHepsini göndermek için \"Evet\", yalnız bugünküleri göndermek için \"") +
        ChoiceOnlyToday + QStringLiteral("\", göndermemek için \"Hayır\" düğmesine basınız.");
}
} // namespace absence

namespace {
// run() dereferences the result without a check, so each window value needs its own case here.
const ChoiceFile *choiceFileOf(NoticeWindow w)
{
    switch (w) {
    case NoticeWindow::InDay:
        return &ChoiceFile::InDay;
    case NoticeWindow::Detailed:
        return &ChoiceFile::Detailed;
    case NoticeWindow::Pasted:
        return &ChoiceFile::Pasted;
    }
    return nullptr;
}

// Both the test sending and the real one take their `ack` from here, so a window sends the same
// value either way.
QString ackOf(NoticeWindow w)
{
    switch (w) {
    case NoticeWindow::InDay:
        return absence::AckInDay;
    case NoticeWindow::Detailed:
        return absence::AckDetailed;
    case NoticeWindow::Pasted:
        return absence::AckPasted;
    }
    return {};
}
} // namespace

NoticeSender::NoticeSender(Store &store, DegerDeposu &settings, Prompter &prompter, const Clock &clock,
                           const AccountValues &account, SendRun &sendRun, QObject *parent)
    : QObject(parent), m_store(store), m_settings(settings), m_prompter(prompter), m_clock(clock), m_account(account),
      m_sendRun(sendRun)
{}

NoticeSender::Outcome NoticeSender::run(NoticeSource &source, const Request &request)
{
    Outcome out;
    // The sending run is shared, so it can be busy with a sending that did not start here;
    // m_running adds the time this object spends building and asking before its own request.
    // Returning here emits neither started() nor ended().
    if (m_running || m_sendRun.running()) {
        m_prompter.info(sendrun::MsgBusy);
        return out;
    }
    const NoticeOptions &o = request.options;
    const ChoiceFile &choices = *choiceFileOf(o.window);
    auto writeChoices = [&] {
        try {
            // A choice file that cannot be written is reported and the run goes on, since the
            // choices are not needed for the sending.
            writeChoiceFile(m_settings.folder(), choices, request.reportPath, o.types);
        } catch (const FileError &e) {
            m_prompter.info(e.message());
        }
    };
    if (o.window == NoticeWindow::Pasted) {
        if (!o.types.anyTicked()) {
            m_prompter.info(absence::MsgNoTypeTicked);
            return out;
        }
        // The pasted window keeps its ticked types before the later checks, so they stay written
        // even when the run then stops. The other two windows write theirs near the end of run().
        if (!request.dryRun && request.testNumber.isEmpty())
            writeChoices();
    }
    if (o.templateText.trimmed().isEmpty()) {
        m_prompter.info(absence::MsgEmptyTemplate);
        return out;
    }

    m_running = true;
    Q_EMIT started();
    // Covers every return below, so each started() gets its ended(). The flag is cleared first, so
    // a slot called directly by ended() already sees running() as false.
    const auto end = qScopeGuard([this] {
        m_running = false;
        Q_EMIT ended();
    });
    if (!request.dryRun && request.testNumber.isEmpty())
        m_settings.writeRegistryBool(o.window == NoticeWindow::InDay ? QStringLiteral("gond_ekle2")
                                                                     : QStringLiteral("gond_ekle3"),
                                     o.sender.atEnd);
    if (!source.isRightReport()) {
        m_prompter.info(absence::MsgWrongInDaySheet);
        return out;
    }
    // A copy, because the answer about other days may narrow it to today while the request's own
    // options stay as they were.
    NoticeOptions options = o;
    if (o.window == NoticeWindow::InDay) {
        // The in-day report holds the whole term: a row of another day would tell an old absence again.
        const QDate today = m_clock.today();
        // Yes keeps all rows, the third answer limits the build to today, and No ends the run
        // before any notice is built.
        if (const int other = rowsOfAnotherDay(source, o, today); other > 0) {
            const Choice c = m_prompter.choose(absence::otherDayText(other, today), absence::ChoiceOnlyToday,
                                               absence::MsgAskTitle);
            if (c == Choice::No)
                return out;
            if (c == Choice::Third)
                options.onlyDay = today;
        }
    }
    TableView &students = m_store.teldefteri();
    if (students.isOpen())
        students.setFiltered(false);
    const NoticeBuild build = buildNotices(source, options, StudentDirectory::load(m_store.contacts()), m_prompter);
    out.walked = build.walked;
    out.notified = build.lists.count();
    // The outcome still tells how many rows were walked and notices built, but carries no lists
    // and no request.
    if (build.stopped)
        return out;
    out.recipients = build.lists.recipients();
    // askAgain() may take entries out of this copy.
    NoticeLists lists = build.lists;
    // The test leaves before askAgain() and send(), so it neither asks about repeats nor records
    // an absence as told. The counts set above from the full build are replaced: at most one
    // notice went, and the recipient list is emptied.
    if (!request.testNumber.isEmpty()) {
        ListSending sending = absence::noticeSending(m_account, ackOf(o.window), lists, o.templateText);
        out.result = testsend::firstOfList(m_sendRun, sending, request.testNumber, m_prompter);
        out.requested = !out.result.parts.isEmpty();
        out.accepted = out.result.anyAccepted();
        out.notified = out.requested ? 1 : 0;
        out.recipients.clear();
        if (o.window != NoticeWindow::InDay)
            out.credit = out.result.credit;
        return out;
    }

    // The in-day window is not asked because send() ignores the send time there. A dry run is
    // asked too, as it returns only after the questions.
    if (o.window != NoticeWindow::InDay && !lists.isEmpty() && gateway::farAhead(request.sendAt, m_clock) &&
        !m_prompter.askDefaultNo(gateway::farAheadText(request.sendAt), absence::MsgAskTitle))
        return out;
    if (!askAgain(lists))
        return out;
    // Taken again because the answer may have shortened the lists: of 5 built with 2 already told,
    // the third answer leaves 3.
    out.notified = lists.count();
    out.recipients = lists.recipients();
    out.lists = lists;
    if (request.dryRun)
        return out;

    if (o.window == NoticeWindow::InDay) {
        // A request without a single notice would only come back refused and logged as a failure.
        if (!lists.isEmpty())
            out = send(lists, request);
        // send() returns a fresh Outcome that knows nothing of the walked rows, so the count is
        // put back after the assignment.
        out.walked = build.walked;
        // Here the count message follows the sending and, like the choice file, also comes when
        // there was nothing to send; the other windows show it before the request.
        m_prompter.info(absence::countText(build.walked, lists.count(), true));
        writeChoices();
        return out;
    }
    m_prompter.info(absence::countText(build.walked, lists.count(), false));
    if (lists.isEmpty())
        return out;
    out = send(lists, request);
    out.walked = build.walked;
    // The pasted window has already written its choices at the start of the run.
    if (o.window == NoticeWindow::Detailed)
        writeChoices();
    return out;
}

bool NoticeSender::askAgain(NoticeLists &lists)
{
    // One flag per entry, in the order of `lists`; without() below depends on that match. An empty
    // list gives no flags and so no question.
    const QList<bool> told = NotifiedAbsences(m_settings.folder(), m_store, m_clock).toldToday(lists);
    const int again = int(told.count(true));
    if (again == 0)
        return true;
    const QString text = absence::alreadyNotifiedText(again, lists.count());
    // Leaving out the told ones would leave nothing to send, so only yes or no is asked, with no
    // as the default.
    if (again == lists.count())
        return m_prompter.askDefaultNo(text, absence::MsgAskTitle);
    switch (m_prompter.choose(text, absence::ChoiceOnlyNew, absence::MsgAskTitle)) {
    case Choice::Yes:
        return true;
    case Choice::Third:
        lists = lists.without(told);
        return true;
    case Choice::No:
        break;
    }
    return false;
}

ListSending absence::noticeSending(const AccountValues &account, const QString &ack, const NoticeLists &lists,
                                   const QString &logMessage)
{
    ListSending sending;
    sending.form = ListSending::Form::Notices;
    sending.request.kadi = account.kullaniciAdi;
    sending.request.sf = account.sifre;
    sending.request.ack = ack;
    sending.request.tur = QStringLiteral("nn");
    sending.logMessage = logMessage;
    sending.entries.reserve(lists.count());
    // Entries keep the order of `lists`, because NotifiedAbsences::keep() later uses the result's
    // input indexes to look up entries in those lists.
    for (const NoticeLists::Entry &e : lists.entries())
        sending.entries.append({e.recipient, e.notice});
    return sending;
}

NoticeSender::Outcome NoticeSender::send(const NoticeLists &lists, const Request &request)
{
    const NoticeOptions &o = request.options;
    Outcome out;
    out.notified = lists.count();
    out.recipients = lists.recipients();
    out.lists = lists;

    ListSending sending = absence::noticeSending(m_account, ackOf(o.window), lists, o.templateText);
    if (o.window != NoticeWindow::InDay && request.sendAt.isValid()) {
        // When no time comes back, the request goes without one and no scheduling message is
        // shown.
        if (const auto at = gateway::ilktarih(request.sendAt, m_clock)) {
            sending.request.ilktarih = *at;
            m_prompter.info(gateway::scheduledMessage(request.sendAt));
        }
    }

    // Connected just for this call: the sending run is shared, and a lasting connection would pass
    // on the progress of sendings started elsewhere.
    const auto connection = connect(&m_sendRun, &SendRun::progress, this, &NoticeSender::progress);
    const SendResult result = m_sendRun.list(sending);
    disconnect(connection);
    out.result = result;
    out.requested = !result.parts.isEmpty();
    out.accepted = result.anyAccepted();
    // The request has already been made, so a failed write is only reported and the result stands.
    // Absences that could not be kept raise no repeat question in a later run.
    try {
        NotifiedAbsences(m_settings.folder(), m_store, m_clock).keep(lists, result);
    } catch (const FileError &e) {
        m_prompter.info(e.message());
    }
    if (o.window != NoticeWindow::InDay)
        out.credit = result.credit;
    return out;
}

} // namespace lumo
