#include "dailysteps.h"

#include "absencelist.h"
#include "notice.h"
#include "students.h"

#include "core/errors.h"
#include "core/seams.h"
#include "imports/sheetreader.h"

#include <QFileInfo>

namespace lumo {

namespace {
// The report, or empty with the message told.
std::unique_ptr<SheetRows> openTold(const QString &path, Prompter &prompter)
{
    if (!QFileInfo(path).isFile()) {
        prompter.info(absence::MsgFileMissing);
        return {};
    }
    try {
        return openReportSheet(path);
    } catch (const FileError &e) {
        prompter.info(e.message());
    } catch (const DataError &e) {
        prompter.info(e.message());
    }
    return {};
}
} // namespace

DetailedReportSteps::DetailedReportSteps(AbsenceList &list, Database &contacts, Prompter &prompter)
    : m_list(list), m_contacts(contacts), m_prompter(prompter)
{}

// Defined here because deleting the held SheetRows needs its full type, which the header only
// declares.
DetailedReportSteps::~DetailedReportSteps() = default;

std::optional<int> DetailedReportSteps::open(const QString &path, const QDate &today)
{
    auto sheet = openTold(path, m_prompter);
    if (!sheet)
        return std::nullopt;
    // Replaced only once the new report is open, so a failed attempt leaves the earlier sheet in
    // place.
    m_sheet = std::move(sheet);
    if (!restrictToDay(*m_sheet, today))
        m_prompter.info(absence::MsgNoDateColumn);
    if (!m_list.connect(m_prompter))
        return std::nullopt;
    return m_sheet->rowCount();
}

std::optional<ImportCounts> DetailedReportSteps::confirm(const QDate &day, const DayImportProgress &progress)
{
    // Connecting again covers the case where open() kept the sheet but the list failed to open.
    if (!m_sheet || !m_list.connect(m_prompter))
        return std::nullopt;
    try {
        // The directory is loaded anew for each import, inside the try, so a DataError from
        // loading it is told the same way.
        return importDetailedReport(*m_sheet, day, m_list, StudentDirectory::load(m_contacts), m_prompter, progress);
    } catch (const DataError &e) {
        m_prompter.info(e.message());
    }
    return std::nullopt;
}

InDayReportSteps::InDayReportSteps(Prompter &prompter) : m_prompter(prompter) {}

InDayReportSteps::~InDayReportSteps() = default;

std::optional<InDayReportSteps::Opened> InDayReportSteps::open(const QString &path)
{
    auto sheet = openTold(path, m_prompter);
    if (!sheet)
        return std::nullopt;
    m_sheet = std::move(sheet);
    Opened o;
    o.rows = m_sheet->rowCount();
    try {
        if (const auto day = firstRowDay(*m_sheet))
            o.day = dayTextWithYear(*day);
    } catch (const DataError &) {
        // A first row without a readable day shows an empty date for the user to judge.
    }
    m_prompter.info(QString::number(o.rows) + absence::MsgRowsTaken);
    return o;
}

} // namespace lumo
