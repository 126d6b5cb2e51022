#include "letters.h"

#include "noticesender.h"

#include "contacts/selection.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/seams.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "core/values.h"
#include "messaging/gateway.h"
#include "messaging/numbers.h"
#include "messaging/sendrun.h"

#include <QScopeGuard>

namespace lumo {

const QList<AbsenceLetter> &absenceLetters()
{
    static const QList<AbsenceLetter> letters = {
        {QStringLiteral("1. Devamsızlık Mektubu"), 5, 10, 1},
        {QStringLiteral("2. Devamsızlık Mektubu"), 10, 15, 2},
        {QStringLiteral("3. Devamsızlık Mektubu"), 15, absence::LetterBoundMax, 3},
    };
    return letters;
}

QString letterTemplatePath(const ProgramFolder &folder, int number)
{
    return folder.file(QStringLiteral("veriler/devambildirim/mektup%1.hmj").arg(number));
}

// The lower bound belongs to the range and the upper does not, so with the standard letters a
// total of 10 falls to the second letter (10 to 15) and not to the first (5 to 10).
QString letterCondition(int lower, int upper)
{
    return QStringLiteral("(ozursuzdevamsizlik>=%1) and (ozursuzdevamsizlik<%2)").arg(lower).arg(upper);
}

NoticeBuild buildLetters(TableView &students, const QString &templateText, const SenderText &sender, Prompter &prompter)
{
    NoticeBuild b;
    if (!students.isOpen())
        return b;
    const int no = students.requireColumn(u"ogrencino");
    const int name = students.requireColumn(u"AdiSoyadi");
    const int phone = students.requireColumn(u"Telefon1");
    const int total = students.requireColumn(u"ozursuzDevamsizlik");
    b.walked = students.rowCount();
    b.lists.reserve(b.walked);
    for (int row = 0; row < b.walked; ++row) {
        const QString adiSoyadi = displayText(students.valueAt(row, name));
        const QString telefon1 = displayText(students.valueAt(row, phone));
        if (!gecerlimi(telefon1)) {
            prompter.info(absence::badPhoneText(adiSoyadi));
            continue;
        }
        const QString letter = buildNotice(templateText, letterValues(adiSoyadi, displayText(students.valueAt(row, total))),
                                           sender);
        if (letter.size() > absence::OneSms) {
            prompter.info(absence::MsgTooLongDetailed);
            b.stopped = true;
            b.lists = NoticeLists();
            return b;
        }
        b.lists.add(letter, NoticeLists::entry(telefon1, displayText(students.valueAt(row, no)), adiSoyadi));
    }
    return b;
}

AbsenceLetters::AbsenceLetters(Store &store, Secim &secim, DegerDeposu &settings, Prompter &prompter,
                               const AccountValues &account, SendRun &sendRun, QObject *parent)
    : QObject(parent), m_store(store), m_secim(secim), m_settings(settings), m_prompter(prompter), m_account(account),
      m_sendRun(sendRun)
{}

AbsenceLetters::Listing AbsenceLetters::list(int letter, int lower, int upper)
{
    Listing out;
    // letter is a zero-based index, while the file name uses the letter's own number: 0 leads to
    // mektup1.hmj. The bounds come from the caller and need not match that letter's standard ones.
    if (letter < 0 || letter >= absenceLetters().size()) {
        m_prompter.info(absence::MsgChooseLetter);
        return out;
    }
    // An empty range would list nobody without saying why.
    if (lower >= upper) {
        m_prompter.info(absence::MsgBoundsReversed);
        return out;
    }
    TableView &students = m_store.teldefteri();
    if (!students.isOpen())
        students.open();
    students.applyFilter(letterCondition(lower, upper));
    m_secim.tumunuSec(students);
    // Set before the template is read, so a missing or unreadable template still returns the
    // student count.
    out.listed = true;
    out.count = students.rowCount();
    const QString path = letterTemplatePath(m_settings.folder(), absenceLetters().at(letter).number);
    try {
        out.templateText = textfile::readIfExists(path);
        if (!out.templateText)
            m_prompter.info(absence::MsgNoLetterTemplate);
    } catch (const FileError &e) {
        m_prompter.info(e.message());
    }
    return out;
}

AbsenceLetters::Outcome AbsenceLetters::send(const QString &templateText, const SenderText &sender)
{
    Outcome out;
    if (m_running || m_sendRun.running()) {
        m_prompter.info(sendrun::MsgBusy);
        return out;
    }
    if (templateText.trimmed().isEmpty()) {
        m_prompter.info(absence::MsgEmptyTemplate);
        return out;
    }
    // Raised before the letters are built, because m_sendRun starts only further down; a second
    // call during the building is turned away.
    m_running = true;
    Q_EMIT started();
    // Runs on every way out below, so started() is followed by ended() and the flag drops even
    // when building or sending throws.
    const auto end = qScopeGuard([this] {
        m_running = false;
        Q_EMIT ended();
    });
    m_settings.writeRegistryBool(QStringLiteral("gond_ekle2"), sender.atEnd);

    const NoticeBuild build = buildLetters(m_store.teldefteri(), templateText, sender, m_prompter);
    if (build.stopped)
        return out;
    out.notified = build.lists.count();
    out.recipients = build.lists.recipients();
    // A request without a single letter would only come back refused and logged as a failure.
    if (build.lists.isEmpty()) {
        m_prompter.info(absence::MsgNoLetterStudents);
        return out;
    }

    const ListSending sending = absence::noticeSending(m_account, absence::AckLetter, build.lists, templateText);

    // Tied to this one call: left connected, the next send would emit each progress step twice.
    const auto connection = connect(&m_sendRun, &SendRun::progress, this, &AbsenceLetters::progress);
    const SendResult result = m_sendRun.list(sending);
    disconnect(connection);
    out.requested = !result.parts.isEmpty();
    out.accepted = result.anyAccepted();
    return out;
}

} // namespace lumo
