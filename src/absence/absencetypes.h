#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace lumo {

class Prompter;
class ProgramFolder;

namespace absence {
inline constexpr int TypeCount = 16;
inline const QString MsgNoColon = QStringLiteral("içcel hata:1611");
} // namespace absence

// The absence-type list: kind + "-" + code + ": " + long name, in the windows' order, each with
// its tick. Decides which absences are notified and gives each code its long name.
class AbsenceTypes {
public:
    // The sixteen e-Okul types, all unticked.
    AbsenceTypes();
    // Any items (the tests' odd lists); ticks start unticked.
    explicit AbsenceTypes(QStringList items);

    static const QStringList &standardItems();

    const QStringList &items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    bool ticked(int i) const { return m_ticks.value(i); }
    void setTicked(int i, bool on);
    QList<bool> ticks() const { return m_ticks; }
    void setTicks(const QList<bool> &ticks); // extra values ignored, missing ones left as they were
    bool anyTicked() const;

    // The first item whose text holds "-" + code + ":" (letter case exact); -1 when none.
    int find(const QString &code) const;
    // `isaretlimi`: that item's tick; false when there is none.
    bool isaretlimi(const QString &code) const;
    // `uzunNeden`: that item's text after the first ": " (at most 500 characters); empty when
    // there is none. An item without ": " tells "içcel hata:1611" and gives an empty text.
    QString uzunNeden(const QString &code, Prompter *prompter = nullptr) const;

private:
    QStringList m_items;
    QList<bool> m_ticks;
};

// The choice files that keep a window's ticks (and its last report) between runs.
struct ChoiceFile {
    QString name;       // "lst.lst", "lst3.lst", "lst35.lst"
    bool hasReportPath; // line 1 is the report path

    static const ChoiceFile InDay;    // lst.lst
    static const ChoiceFile Detailed; // lst3.lst
    static const ChoiceFile Pasted;   // lst35.lst
};

struct ChoiceContent {
    std::optional<QString> reportPath;         // when the file has a line 1
    std::array<std::optional<bool>, 16> ticks; // a missing line leaves a tick as it was
};

// Reads veriler/<name>; empty optional when the file does not exist or cannot be read.
std::optional<ChoiceContent> readChoiceFile(const ProgramFolder &folder, const ChoiceFile &file);
// Writes the whole file in one go: the report path (when the file has one), then 16 lines of
// "-1" (ticked) or "0". Throws FileError.
void writeChoiceFile(const ProgramFolder &folder, const ChoiceFile &file, const QString &reportPath,
                     const AbsenceTypes &types);
// A tick as written: "-1" and every other non-zero whole number, "true" in any case, are true.
bool choiceTruth(const QString &line);

} // namespace lumo
