#pragma once

#include "core/database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace lumo {

class DegerDeposu;
class Prompter;
class Store;
class TableView;

namespace absence {
inline const QString MsgOpenFailed = QStringLiteral("4653, İçsel hata. Hat acik2");
inline const QString MsgStillClosed = QStringLiteral("4647,İçsel hata. Hat acik3");
inline const QString MsgRowsLeft = QStringLiteral(" adet kayıt kaldı...");
inline const QString MsgRowsChosen = QStringLiteral(" adet kayıt seçildi...");

// The refusal of one absence row: "Sayın kullanıcı;" ... with the school number twice.
QString refusedRowMessage(qint64 ogrencino);
} // namespace absence

// One absence entry as the imports store it.
struct AbsenceRow {
    bool sec = true;
    qint64 ogrencino = 0;
    QString adisoyadi;
    QString sinifi; // empty: the student is not in the phone book
    QString tarihi; // the day as text (dd.mm.yyyy for the workbook imports)
    QString turu;   // the e-Okul absence code
    QString miktari;
};

// The daily absence list `devamBuffer` (vt1.db) and its operations, shared by every window that
// fills or shows it. The list's view is the store's one view of the table, so its filter and
// current row are the same for all of them.
class AbsenceList {
public:
    AbsenceList(Store &store, DegerDeposu &settings);

    // Opens the list's database (created on first use) and its view. Tells the numbered
    // messages and returns false when that fails.
    bool connect(Prompter &prompter);
    bool isOpen() const;
    TableView &view() const;

    // Removes every row, whatever filter the view has.
    void clear();

    // Adds rows in one transaction; the view is read anew once at the end (also when a row
    // stops the batch with an error: the rows stored before it stay).
    class Batch {
    public:
        explicit Batch(AbsenceList &list);
        ~Batch(); // finishes when not finished
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        // False when the list refuses the row: the same student on the same day is there already.
        // Any other failure of the database throws DataError.
        bool add(const AbsenceRow &row);
        // Commits the rows added so far and reads the view anew.
        void finish();

    private:
        AbsenceList &m_list;
        std::unique_ptr<Database::Transaction> m_tx;
        std::unique_ptr<Database::Repeated> m_insert;
    };

    // The view's rows as a class filter sets them: "sinifi like 'text%'".
    int filterByClassPrefix(const QString &text);
    // Only the rows whose class is known: "sinifi<>''".
    int hideUnknownClass();
    // The ticked classes: "((sinifi='9A') or (sinifi='9B'))"; none ticked lifts the filter.
    int filterByClasses(const QStringList &classes);
    void clearFilter();
    int visibleCount() const;

    // Flips the tick of the visible row at `index` and stores it at once.
    void toggle(int index);
    // "select distinct(sinifi) from devambuffer".
    QStringList classes() const;

    // The header lines the windows show.
    static QString rowsLeftText(int count) { return QString::number(count) + absence::MsgRowsLeft; }
    static QString rowsChosenText(int count) { return QString::number(count) + absence::MsgRowsChosen; }

private:
    Store &m_store;
    DegerDeposu &m_settings;
};

// Every row of the list as stored, in table order (the command line's listing).
QList<AbsenceRow> allAbsenceRows(TableView &view);
// One line "ogrencino|adisoyadi|sinifi|tarihi|turu|miktari".
QString absenceRowLine(const AbsenceRow &row);

} // namespace lumo
