/*
 * Copies students' phones from e-Okul pages into one column of the student table, one student at a
 * time. A run is a chain of short steps: select searches for the school number, goToPhonePage
 * opens the phone page, takePhone checks and stores the value, and next moves on and queues select
 * again. Between steps control returns to the event loop; m_next names the step a page completion
 * should start, and a timer bounds the wait. A problem with one student is recorded as a skip,
 * while a changed list, a failed load or a timeout ends the run through finish.
 */
#include "eokulphones.h"

#include "core/errors.h"
#include "core/seams.h"
#include "core/tableview.h"

#include <QTimer>
#include <QUrl>

namespace lumo::eokul {

namespace {
const QString NumberColumn = QStringLiteral("ogrencino");
const QString NameColumn = QStringLiteral("AdiSoyadi");
// The end message lists this many skipped students; the progress window keeps them all.
constexpr int ListedSkips = 30;

QString detailOf(const std::exception &e)
{
    if (auto *p = dynamic_cast<const PageError *>(&e))
        return p->message();
    if (auto *d = dynamic_cast<const DataError *>(&e))
        return d->message();
    return QString::fromStdString(e.what());
}
} // namespace

// Gives an empty text when there is nothing to ask. An address typed without a scheme is normally
// read as http, so it gets the first reason.
QString addressQuestion(const QString &address, const QString &host)
{
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    // Both hosts are brought to their ASCII form, so a name with Turkish letters equals its
    // encoded spelling.
    const QByteArray wanted = QUrl::toAce(host.trimmed()).toLower();
    const QByteArray actual = QUrl::toAce(url.host()).toLower();
    QStringList reasons;
    if (url.scheme().compare(u"https", Qt::CaseInsensitive) != 0)
        reasons << MsgAddressNotHttps;
    // The dot put before the wanted host admits its subdomains but not a different host that
    // merely ends in the same letters. An empty host on either side counts as different.
    const bool sameHost = !actual.isEmpty() && !wanted.isEmpty() && (actual == wanted || actual.endsWith('.' + wanted));
    if (!sameHost)
        reasons << MsgAddressOtherHost.arg(host.trimmed());
    if (reasons.isEmpty())
        return {};
    // Both values go into one arg call: with two chained calls, a "%2" inside the address would be
    // taken for a place marker.
    return MsgAddressAsk.arg(address.trimmed(), reasons.join(u'\r'));
}

QString securityCodeAddress(const QString &html, const QString &pageAddress)
{
    const qsizetype at = html.indexOf(SecurityCodeMark, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    // The address starts at the mark itself and ends at the first quote, angle bracket or space,
    // at most 120 characters on. It comes from HTML source, hence the &amp; replaced below, and
    // may be relative, hence resolved.
    QString part = html.mid(at, 120);
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part.at(i);
        if (c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c.isSpace()) {
            part.truncate(i);
            break;
        }
    }
    part.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
    return QUrl::fromUserInput(pageAddress).resolved(QUrl(part)).toString();
}

// Compares whole runs of digits, not substrings: 123 is found in "No: 00123" but not in "1234".
// Zero and negative numbers are never found.
bool showsNumber(const QString &text, qint64 number)
{
    if (number <= 0)
        return false;
    const QString wanted = QString::number(number);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!(text.at(i) >= u'0' && text.at(i) <= u'9')) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && text.at(end) >= u'0' && text.at(end) <= u'9')
            ++end;
        qsizetype start = i;
        while (start < end - 1 && text.at(start) == u'0')
            ++start;
        if (QStringView(text).mid(start, end - start) == wanted)
            return true;
        i = end;
    }
    return false;
}

bool isPhoneText(const QString &value)
{
    static const QString allowed = QStringLiteral("+()-./");
    int digits = 0;
    for (const QChar c : value) {
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (!c.isSpace() && !allowed.contains(c))
            return false;
    }
    // From a local fixed line without its area code up to the longest international number.
    return digits >= 7 && digits <= 15;
}

// A closing slash, dot segments and the fragment make no difference; the query does, so the same
// path with other parameters is another page.
bool samePage(const QString &a, const QString &b)
{
    const auto norm = [](const QString &s) {
        return QUrl::fromUserInput(s.trimmed())
            .adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments | QUrl::RemoveFragment);
    };
    return norm(a) == norm(b);
}

// Page completions that arrive while a step is running (its calls into the page wait for the
// page) are handled after it, in order.
class StepScope {
public:
    explicit StepScope(bool &flag) : m_flag(flag) { m_flag = true; }
    // Runs on early returns and exceptions too; a flag left set would make queue put its step off
    // forever. Scopes must not nest, since the inner one would clear the flag for the outer: both
    // users test the flag first.
    ~StepScope() { m_flag = false; }

private:
    bool &m_flag;
};

PhoneSteps::PhoneSteps(PageDriver &page, TableView &students, Prompter &prompter, QObject *parent)
    : QObject(parent), m_page(page), m_students(students), m_prompter(prompter), m_wait(new QTimer(this))
{
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, this, &PhoneSteps::timedOut);
    connect(&m_page, &PageDriver::pageCompleted, this, &PhoneSteps::pageCompleted);
    connect(&m_page, &PageDriver::pageMessage, this, [this](const QString &text) {
        // Only the latest message is kept, on one line; select clears it, so a message is not
        // blamed on the next student.
        if (m_running)
            m_pageMessage = text.simplified();
    });
}

PhoneSteps::~PhoneSteps() = default;

void PhoneSteps::setStepTimeout(std::chrono::milliseconds timeout)
{
    m_timeout = timeout;
}

void PhoneSteps::open(const QString &address)
{
    if (m_running)
        stop();
    m_last = Step::Open;
    m_next = Step::None;
    m_page.navigate(address);
    waitForPage();
    m_prompter.info(MsgOpen);
}

void PhoneSteps::run(int slot, bool fromFirst, const QString &phonePageAddress)
{
    if (m_running)
        return;
    m_last = Step::RunStart;
    if (fromFirst)
        m_students.first();
    // Slots outside 1 to 3 are pulled into range, so the column is Telefon1, Telefon2 or Telefon3.
    m_column = QStringLiteral("Telefon") + QString::number(std::clamp(slot, 1, 3));
    m_phonePage = phonePageAddress;
    // Past the end the cursor equals the row count, and the first select completes the run at
    // once. Otherwise, with 30 rows and row index 10 current, the total is 20 and that row gets
    // position 1.
    m_cursor = m_students.eof() ? m_students.rowCount() : std::max(0, m_students.currentIndex());
    m_startIndex = m_cursor;
    m_tally = Tally{};
    m_tally.total = m_students.rowCount() - m_startIndex;
    m_skipped.clear();
    m_errorsShown.clear();
    m_lastShown = 0;
    // -1 means no student has been taken up yet: holdStudent then has nothing to restore and fail
    // names nobody.
    m_key = -1;
    m_running = true;
    ++m_runId;
    m_page.setQuiet(true);
    queue(&PhoneSteps::select);
}

void PhoneSteps::stop()
{
    m_next = Step::None;
    if (!m_running)
        return;
    m_page.stop();
    finish(Ending::Stopped, MsgStopped);
}

// Runs the step from the event loop, so a long row of skipped students does not deepen the call
// stack. The run id is captured because m_running alone cannot tell a step left over from an ended
// run once a new run has started.
void PhoneSteps::queue(void (PhoneSteps::*step)())
{
    QTimer::singleShot(0, this, [this, step, id = m_runId] {
        if (!m_running || id != m_runId)
            return;
        if (m_inStep) { // after the step under way
            queue(step);
            return;
        }
        StepScope scope(m_inStep);
        (this->*step)();
    });
}

void PhoneSteps::pageCompleted(bool ok)
{
    if (m_inStep) {
        m_pendingCompletions << ok;
        return;
    }
    {
        StepScope scope(m_inStep);
        handleCompletion(ok);
    }
    // Takes the oldest stored completion on a later turn of the event loop; that call schedules
    // the one after it. The flag is tested again there because another step may be under way by
    // then.
    if (!m_pendingCompletions.isEmpty())
        QTimer::singleShot(0, this, [this] {
            if (!m_pendingCompletions.isEmpty() && !m_inStep)
                pageCompleted(m_pendingCompletions.takeFirst());
        });
}

// C: a page has completed.
void PhoneSteps::handleCompletion(bool ok)
{
    m_wait->stop();
    try {
        if (m_last == Step::Open) {
            const QString image = securityCodeAddress(m_page.pageHtml(), m_page.currentAddress());
            if (!image.isEmpty()) {
                Q_EMIT securityCodeShown(image);
            } else {
                Q_EMIT securityCodeHidden();
                // While a page shows a code, m_last stays Open, so the next completion looks for a
                // code again; the first page without one ends this watching.
                m_last = Step::None;
            }
            return;
        }
        const Step step = m_next;
        // Cleared before the step runs, because goToPhonePage sets m_next itself and clearing
        // afterwards would erase it. A completion nobody waits for finds None and only reports the
        // address.
        m_next = Step::None;
        if (m_running && step != Step::None && !ok)
            fail(MsgRunLoadFailed);
        else if (step == Step::GoToPhonePage)
            goToPhonePage();
        else if (step == Step::TakePhone)
            takePhone();
        Q_EMIT addressShown(m_page.currentAddress());
    } catch (const std::exception &) {
        m_prompter.info(MsgPageError);
    }
}

// S: e-Okul selects the current student by school number.
void PhoneSteps::select()
{
    m_last = Step::Select;
    try {
        if (m_cursor >= m_students.rowCount()) {
            QString text = MsgDone;
            if (m_tally.skipped > 0) {
                text += u'\r' + MsgTally.arg(m_tally.done).arg(m_tally.skipped);
                for (int i = 0; i < m_skipped.size() && i < ListedSkips; ++i)
                    text += u'\r' + m_skipped.at(i);
                if (m_skipped.size() > ListedSkips)
                    text += u'\r' + MsgMoreSkipped.arg(m_skipped.size() - ListedSkips);
            }
            finish(Ending::Completed, text);
            return;
        }
        // The run keeps its own place: the user may have moved the shared view meanwhile.
        if (m_students.currentIndex() != m_cursor || m_students.eof())
            m_students.setCurrentIndex(m_cursor);
        m_index = m_cursor;
        // The key, not the row index, identifies the student later: holdStudent compares it to
        // notice that rows were added, removed or reordered.
        m_key = m_students.currentKey();
        m_number = m_students.isNull(NumberColumn) ? 0 : m_students.integer(NumberColumn);
        m_name = m_students.text(NameColumn);
        m_pageMessage.clear();
        m_tally.position = m_index - m_startIndex + 1;
        m_tally.student = QString::number(m_number) + u' ' + m_name;
        Q_EMIT progressed(m_tally);
    } catch (const std::exception &e) {
        fail(withDetail(MsgRunListError, detailOf(e)));
        return;
    }
    if (m_number <= 0) {
        // skip only records the reason; each path that gives up on a student must also call next,
        // or the run would stand still.
        skip(SkipNoNumber);
        next();
        return;
    }
    m_next = Step::GoToPhonePage;
    try {
        if (!m_page.hasElement(SearchBox) || !m_page.hasElement(SearchButton)) {
            fail(MsgRunNoSearch);
            return;
        }
        m_page.setElementValue(SearchBox, QString::number(m_number));
        m_page.click(SearchButton);
        waitForPage();
    } catch (const std::exception &e) {
        // Without this, a late completion from the failed search would start the phone step for
        // the following student.
        m_next = Step::None;
        errorOnce(MsgSelectError, detailOf(e));
        skip(SkipSelectError);
        next();
    }
}

// G: the phone page, loaded anew unless the search already landed on it.
void PhoneSteps::goToPhonePage()
{
    m_last = Step::GoToPhonePage;
    if (!samePage(m_page.currentAddress(), m_phonePage)) {
        m_next = Step::TakePhone;
        m_page.navigate(m_phonePage);
        waitForPage();
    } else {
        takePhone();
    }
}

// T: the phone into the chosen column, only when the page shows the student searched for: when
// e-Okul does not know a number it keeps showing the previous student.
void PhoneSteps::takePhone()
{
    m_last = Step::TakePhone;
    try {
        // The user may have moved the view during the page wait; writing without this check would
        // put the phone in another student's row.
        if (!holdStudent()) {
            fail(MsgRunListChanged);
            return;
        }
    } catch (const std::exception &e) {
        fail(withDetail(MsgRunListError, detailOf(e)));
        return;
    }
    try {
        const QString text = m_page.pageText();
        // Finding the number is not enough if the previous student's number is there too: after
        // 120, a page showing both 120 and 125 is refused for 125. The first student, with
        // m_lastShown still 0, needs only their own number.
        const bool shown = showsNumber(text, m_number) &&
            (m_lastShown == 0 || m_lastShown == m_number || !showsNumber(text, m_lastShown));
        if (!shown) {
            skip(SkipNotShown);
        } else {
            // Set before the phone is examined, since the page shows this student even when no
            // phone can be taken.
            m_lastShown = m_number;
            if (!m_page.hasElement(MobilePhone)) {
                skip(SkipNoPhoneBox);
            } else if (!m_page.elementShown(MobilePhone)) {
                // What the page hides is not the phone e-Okul shows the school.
                skip(SkipHiddenPhoneBox);
            } else {
                const QString phone = m_page.elementValue(MobilePhone);
                // This and the other skips leave the column untouched, so a phone already stored
                // is not overwritten by an empty or unusable value.
                if (phone.trimmed().isEmpty()) {
                    skip(SkipEmptyPhone);
                } else if (!isPhoneText(phone)) {
                    skip(SkipNotAPhone.arg(phone.simplified().left(40)));
                } else {
                    m_students.edit();
                    m_students.setValue(m_column, phone);
                    m_students.post();
                    ++m_tally.done;
                    Q_EMIT progressed(m_tally);
                }
            }
        }
    } catch (const std::exception &e) {
        // An error between edit and post leaves the row in editing; the change is dropped before
        // next moves the view.
        if (m_students.state() != TableView::State::Browse)
            m_students.cancel();
        errorOnce(MsgTakeError, detailOf(e));
        skip(SkipTakeError);
    }
    next();
}

void PhoneSteps::next()
{
    // A prompt or a slot called during the step may have stopped the run.
    if (!m_running)
        return;
    try {
        if (!holdStudent()) {
            fail(MsgRunListChanged);
            return;
        }
        m_cursor = m_index + 1;
        m_students.next(); // the main window's grid follows the run
    } catch (const std::exception &e) {
        fail(withDetail(MsgRunListError, detailOf(e)));
        return;
    }
    queue(&PhoneSteps::select);
}

// The shared view may have been moved by the user while the run waited for a page: the run's
// student becomes current again; false when the rows themselves changed.
bool PhoneSteps::holdStudent()
{
    if (m_key < 0 || m_students.currentKey() == m_key)
        return true;
    // Returns to the remembered row. If another key stands there, the rows have shifted and the
    // caller ends the run rather than guess.
    m_students.setCurrentIndex(m_index);
    return m_students.currentKey() == m_key;
}

void PhoneSteps::skip(const QString &reason)
{
    QString line = m_tally.student + QStringLiteral(": ") + reason;
    if (!m_pageMessage.isEmpty())
        line += QStringLiteral(" (e-Okul: ") + m_pageMessage + u')';
    m_skipped << line;
    ++m_tally.skipped;
    Q_EMIT studentSkipped(line);
    Q_EMIT progressed(m_tally);
}

void PhoneSteps::errorOnce(const QString &text, const QString &detail)
{
    // Keyed by the general text, not the detail: the same kind of error on 200 students prompts
    // once per run, while each of them still gets a skip line.
    if (m_errorsShown.contains(text))
        return;
    m_errorsShown.insert(text);
    m_prompter.info(withDetail(text, detail));
}

void PhoneSteps::fail(const QString &reason)
{
    QString text = reason;
    if (!m_pageMessage.isEmpty())
        text += QStringLiteral("\re-Okul: ") + m_pageMessage;
    // Puts the view back on the student where the run stopped. An error while doing so is
    // swallowed, so that the original reason still reaches the user.
    if (m_key >= 0) {
        try {
            holdStudent();
        } catch (const std::exception &) {}
        text += u'\r' + MsgRunStoppedAt.arg(m_number).arg(m_name);
    }
    finish(Ending::Failed, text);
}

void PhoneSteps::finish(Ending ending, const QString &message)
{
    m_wait->stop();
    // The run is marked as over and its id changed before the signal, so queued steps are dropped
    // and a slot of runEnded sees no run in progress. All three endings come through here, which
    // pairs setQuiet(false) with the call in run.
    m_running = false;
    m_next = Step::None;
    ++m_runId;
    m_page.setQuiet(false);
    Q_EMIT runEnded(ending, message);
    if (ending != Ending::Stopped)
        m_prompter.info(message);
}

void PhoneSteps::waitForPage()
{
    // Starting a running timer restarts it, so each page gets the full time.
    m_wait->start(m_timeout);
}

void PhoneSteps::timedOut()
{
    // Rounded up to whole seconds: 1500 ms is reported as 2, and 2000 ms also as 2.
    const qint64 seconds = (m_timeout.count() + 999) / 1000;
    if (m_running) {
        m_page.stop();
        fail(MsgRunTimeout.arg(seconds));
    } else if (m_last == Step::Open) {
        m_page.stop();
        m_prompter.info(MsgOpenTimeout.arg(seconds));
    }
}

} // namespace lumo::eokul
