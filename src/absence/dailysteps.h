#pragma once

#include "dailyimport.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>

namespace lumo {

class AbsenceList;
class Database;
class Prompter;
class SheetRows;

// The first steps of the detailed-report window: the report opened and kept between the steps,
// then one day of it imported into the absence list. The window only shows what they return.
class DetailedReportSteps {
public:
    DetailedReportSteps(AbsenceList &list, Database &contacts, Prompter &prompter);
    ~DetailedReportSteps();

    // "1/4 Devam >> >": opens the report, restricts it to `today` (telling when the sheet has no
    // "TARİHİ", and going on) and opens the absence list. The number of rows shown (today's, or
    // all when the restriction failed); empty when the step stopped with its message.
    std::optional<int> open(const QString &path, const QDate &today);
    // "2/4 Tarihi Onaylıyorum >> >>": imports `day`. Empty when no report is open or the import
    // stopped with the reader's message (the rows stored before it stay in the list).
    std::optional<ImportCounts> confirm(const QDate &day, const DayImportProgress &progress = {});

    SheetRows *sheet() const { return m_sheet.get(); }

private:
    AbsenceList &m_list;
    Database &m_contacts;
    Prompter &m_prompter;
    std::unique_ptr<SheetRows> m_sheet;
};

// The first step of the in-day window: the report opened for the run, its first row's day.
class InDayReportSteps {
public:
    explicit InDayReportSteps(Prompter &prompter);
    ~InDayReportSteps();

    struct Opened {
        int rows = 0;
        QString day; // the first row's "Tarihi" as "d mmmm yyyy dddd"; empty when it has none
    };
    // "Devam >> >": tells the missing file or the reader's message and returns empty; else tells
    // the row count + " adet kayıt alındı...".
    std::optional<Opened> open(const QString &path);
    SheetRows *sheet() const { return m_sheet.get(); }

private:
    Prompter &m_prompter;
    std::unique_ptr<SheetRows> m_sheet;
};

} // namespace lumo
