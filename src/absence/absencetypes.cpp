/*
 * Keeps an ordered list of absence types with one tick per item, finds items by their short code,
 * and carries the ticks to and from small text files. Item and tick are tied together by position
 * alone, in memory and in the files, so the order of the standard items is part of the file
 * format. Choices read back are optional values, which lets a short file leave some ticks
 * undecided.
 */
#include "absencetypes.h"

#include "core/paths.h"
#include "core/seams.h"
#include "core/textfile.h"

namespace lumo {

AbsenceTypes::AbsenceTypes() : AbsenceTypes(standardItems()) {}

// The tick list takes its size from m_items, not from the parameter, which has been moved from by
// then; this depends on m_items being declared before m_ticks.
AbsenceTypes::AbsenceTypes(QStringList items) : m_items(std::move(items)), m_ticks(m_items.size(), false) {}

const QStringList &AbsenceTypes::standardItems()
{
    static const QStringList items = {
        QStringLiteral("Özürsüz-ÖY: Öğleden Sonra Yarım Gün"),
        QStringLiteral("Özürsüz-SY: Sabahtan Yarım Gün"),
        QStringLiteral("Özürsüz-D: Tam Gün"),
        QStringLiteral("Özürsüz-Y: Yarım Gün"),
        QStringLiteral("Özürlü-GÖ: Göz Altına Alınma"),
        QStringLiteral("Özürlü-İ: İzinli"),
        QStringLiteral("Özürlü-S: Raporlu"),
        QStringLiteral("Özürlü-SV: Sevkli"),
        QStringLiteral("Özürlü-DA: Doğal Afet"),
        QStringLiteral("Özürlü-F: Faaliyet"),
        QStringLiteral("Özürlü-G: Geç"),
        QStringLiteral("Özürlü-N: Nöbetçi"),
        QStringLiteral("Özürlü-C: Okuldan Uzaklaştırma"),
        QStringLiteral("Özürlü-SH: Sağlık Kurulu"),
        QStringLiteral("Özürlü-TU: Tutuklanma"),
        QStringLiteral("Özürlü-YA: Yangın"),
    };
    return items;
}

void AbsenceTypes::setTicked(int i, bool on)
{
    if (i >= 0 && i < m_ticks.size())
        m_ticks[i] = on;
}

void AbsenceTypes::setTicks(const QList<bool> &ticks)
{
    for (int i = 0; i < m_ticks.size() && i < ticks.size(); ++i)
        m_ticks[i] = ticks[i];
}

bool AbsenceTypes::anyTicked() const
{
    return m_ticks.contains(true);
}

// The hyphen and colon around the code keep short codes apart: D gives "-D:", which is in
// "Özürsüz-D: Tam Gün" but not in "Özürlü-DA: Doğal Afet".
int AbsenceTypes::find(const QString &code) const
{
    const QString needle = u'-' + code + u':';
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].contains(needle))
            return i;
    return -1;
}

bool AbsenceTypes::isaretlimi(const QString &code) const
{
    const int i = find(code);
    return i >= 0 && m_ticks[i];
}

QString AbsenceTypes::uzunNeden(const QString &code, Prompter *prompter) const
{
    const int i = find(code);
    if (i < 0)
        return {};
    const QString &item = m_items[i];
    const qsizetype at = item.indexOf(QStringLiteral(": "));
    if (at < 0) {
        if (prompter)
            prompter->info(absence::MsgNoColon);
        return {};
    }
    // Skips the colon and the space, so code S yields "Raporlu".
    return item.mid(at + 2, 500);
}

const ChoiceFile ChoiceFile::InDay{QStringLiteral("lst.lst"), true};
const ChoiceFile ChoiceFile::Detailed{QStringLiteral("lst3.lst"), true};
const ChoiceFile ChoiceFile::Pasted{QStringLiteral("lst35.lst"), false};

bool choiceTruth(const QString &line)
{
    const QString t = line.trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        return n != 0;
    // Text that is neither a whole number nor "true", an empty line included, counts as unticked.
    return t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

std::optional<ChoiceContent> readChoiceFile(const ProgramFolder &folder, const ChoiceFile &file)
{
    const auto text = textfile::readIfExists(folder.dataFile(file.name));
    if (!text)
        return std::nullopt;
    const QStringList lines = textfile::splitLines(*text);
    ChoiceContent c;
    int first = 0;
    if (file.hasReportPath) {
        if (!lines.isEmpty())
            c.reportPath = lines.front();
        first = 1;
    }
    // Stops at whichever ends first. With a report path line and 10 lines in all, ticks 0 to 8 are
    // set and 9 to 15 stay empty.
    for (int k = 0; k < absence::TypeCount && first + k < lines.size(); ++k)
        c.ticks[size_t(k)] = choiceTruth(lines[first + k]);
    return c;
}

void writeChoiceFile(const ProgramFolder &folder, const ChoiceFile &file, const QString &reportPath,
                     const AbsenceTypes &types)
{
    QStringList lines;
    if (file.hasReportPath)
        lines << reportPath;
    // Writes TypeCount lines whatever the list's length, since ticked() gives false past its end;
    // reading relies on these fixed positions.
    for (int k = 0; k < absence::TypeCount; ++k)
        lines << (types.ticked(k) ? QStringLiteral("-1") : QStringLiteral("0"));
    // UTF-8 with its mark: a report path may hold letters the Turkish code page lacks.
    textfile::writeLines(folder.dataFile(file.name), lines, textfile::Encoding::Utf8Bom);
}

} // namespace lumo
