#include "noticesender.h"

#include "dailyimport.h"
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

#include <QScopeGuard>
#include <QSet>

namespace lumo {

namespace absence {
QString alreadyNotifiedText(int students, int notified)
{
    return QStringLiteral("Bildirim gidecek ") + QString::number(notified) + QStringLiteral(" öğrenciden ") +
           QString::number(students) +
           QStringLiteral(" öğrencinin velisine bugün bildirim zaten gönderildi; tekrar gönderirseniz aynı bildirimi "
                          "ikinci kez alacaklar.\rGönderilenleri Gönderilen Mesajlar bölümünden görebilirsiniz.\rYine "
                          "de tekrar göndermek istiyor musunuz?");
}
} // namespace absence

namespace {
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
{
}

NoticeSender::Outcome NoticeSender::run(NoticeSource &source, const Request &request)
{
    Outcome out;
    if (m_running || m_sendRun.running()) {
        m_prompter.info(sendrun::MsgBusy);
        return out;
    }
    const NoticeOptions &o = request.options;
    const ChoiceFile &choices = *choiceFileOf(o.window);
    auto writeChoices = [&] {
        try {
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
        writeChoices();
    }
    if (o.templateText.trimmed().isEmpty()) {
        m_prompter.info(absence::MsgEmptyTemplate);
        return out;
    }

    m_running = true;
    Q_EMIT started();
    const auto end = qScopeGuard([this] {
        m_running = false;
        Q_EMIT ended();
    });
    m_settings.writeRegistryBool(o.window == NoticeWindow::InDay ? QStringLiteral("gond_ekle2") : QStringLiteral("gond_ekle3"),
                                 o.sender.atEnd);
    if (!source.isRightReport()) {
        m_prompter.info(absence::MsgWrongInDaySheet);
        return out;
    }
    TableView &students = m_store.teldefteri();
    if (students.isOpen())
        students.setFiltered(false);
    const NoticeBuild build = buildNotices(source, o, StudentDirectory::load(m_store.contacts()), m_prompter);
    out.walked = build.walked;
    out.notified = build.lists.count();
    if (build.stopped)
        return out;
    out.recipients = build.lists.recipients();

    if (o.window == NoticeWindow::InDay) {
        if (const int again = notifiedToday(build.lists);
            again > 0 && !m_prompter.ask(absence::alreadyNotifiedText(again, build.lists.count()), absence::MsgAskTitle))
            return out;
        // A request without a single notice would only come back refused and logged as a failure.
        if (!build.lists.isEmpty())
            out = send(build, request);
        m_prompter.info(absence::countText(build.walked, build.lists.count(), true));
        writeChoices();
        return out;
    }
    if (const int again = notifiedToday(build.lists);
        again > 0 && !m_prompter.ask(absence::alreadyNotifiedText(again, build.lists.count()), absence::MsgAskTitle))
        return out;
    m_prompter.info(absence::countText(build.walked, build.lists.count(), false));
    if (build.lists.isEmpty())
        return out;
    out = send(build, request);
    if (o.window == NoticeWindow::Detailed)
        writeChoices();
    return out;
}

int NoticeSender::notifiedToday(const NoticeLists &lists) const
{
    if (lists.isEmpty())
        return 0;
    const QSet<QString> reached = reachedToday(m_store, m_clock);
    int n = 0;
    for (const NoticeLists::Entry &e : lists.entries())
        if (reached.contains(e.recipient))
            ++n;
    return n;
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
    for (const NoticeLists::Entry &e : lists.entries())
        sending.entries.append({e.recipient, e.notice});
    return sending;
}

NoticeSender::Outcome NoticeSender::send(const NoticeBuild &build, const Request &request)
{
    const NoticeOptions &o = request.options;
    Outcome out;
    out.walked = build.walked;
    out.notified = build.lists.count();
    out.recipients = build.lists.recipients();

    ListSending sending = absence::noticeSending(m_account, ackOf(o.window), build.lists, o.templateText);
    if (o.window != NoticeWindow::InDay && request.sendAt.isValid()) {
        if (const auto at = gateway::ilktarih(request.sendAt, m_clock)) {
            sending.request.ilktarih = *at;
            m_prompter.info(gateway::scheduledMessage(request.sendAt));
        }
    }

    const auto connection = connect(&m_sendRun, &SendRun::progress, this, &NoticeSender::progress);
    const SendResult result = m_sendRun.list(sending);
    disconnect(connection);
    out.requested = !result.parts.isEmpty();
    out.accepted = result.anyAccepted();
    if (o.window != NoticeWindow::InDay)
        out.credit = result.credit;
    return out;
}

} // namespace lumo
