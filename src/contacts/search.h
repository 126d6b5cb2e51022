#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lumo {

class TableView;
struct TableDef;

// The advanced search window's work (`TFAra`): it filters and sorts the view it was handed as
// the user types, and on confirmation leaves the view on the chosen row. It keeps no rows of
// its own.
class AdvancedSearch {
public:
    // The entry after the table's fields: a search over the three phone fields.
    static inline const QString PhoneEntry = QStringLiteral("#TELEFON NUMARALARI");
    static const QStringList &operators();
    static inline const QString OpStartsWith = QStringLiteral("Başlayan");
    static inline const QString OpContains = QStringLiteral("İçeren");
    static inline const QString OpLike = QStringLiteral("Benzer");

    // `ara`: takes the view, fills the field list and chooses `requestedField` when the list has
    // it (field names without regard to case), otherwise the second entry. Switches the view's
    // filter off and removes its text, so the whole table shows. Throws DataError
    // (MsgInternal12453) without a view.
    void ara(TableView *view, const QString &requestedField, quint8 ilkKaciAnahtar);

    TableView *view() const { return m_view; }
    QStringList fields() const { return m_fields; }
    int fieldIndex() const { return m_fieldIndex; }
    QString field() const { return m_fieldIndex >= 0 ? m_fields.value(m_fieldIndex) : QString(); }
    // The field the result grid shows (the first phone field for the phone entry); empty when
    // no field is chosen.
    QString gridField() const;
    QString op() const { return m_op; }

    // A field chosen (index in fields(); -1 leaves none): sets the operator to "Başlayan" for a
    // text field, "=" otherwise, and returns the grid's field.
    QString chooseField(int index);
    // Selects a field by name (F2, F3); false (and no field chosen) when the list lacks it.
    bool chooseFieldNamed(const QString &name);
    void setOperator(const QString &op) { m_op = op; }
    // Whether closing the operator list searches: a value is typed and the grid's field is no
    // date.
    bool searchesOnOperatorClose(const QString &value) const;

    // The search: with an empty value the filter is removed and switched off; otherwise the
    // filter of the chosen field, operator and value is set and switched on, the view sorted by
    // the grid's field (descending for "<>", "<", "<=") and put on its first row. A value the
    // filter cannot use throws DataError; the view then keeps its rows.
    void search(const QString &value);

    // The filter text of a search (empty for an empty value).
    QString filterText(const QString &value) const;
    QString sortText() const;

    // Confirmation: positions the view on the first row with the current row's `ogrencino` and
    // gives the grid's text of that row; nothing when there is no row or no number (bulunamayan
    // then holds the value).
    std::optional<QString> confirm(const QString &value);

    QString bulunan;
    QString bulunamayan;

    // The previous search, kept and not offered anywhere.
    struct Previous {
        QString table, field, value, op;
        quint8 keyCount = 0;
    };
    const Previous &previous() const { return m_previous; }

private:
    TableView *m_view = nullptr;
    QStringList m_fields;
    int m_fieldIndex = -1;
    QString m_op = OpStartsWith;
    quint8 m_keyCount = 0;
    Previous m_previous;
};

namespace search {
inline const QString MsgInternal12453 = QStringLiteral("Icsel hata..12453");
inline const QString MsgNotFound = QStringLiteral("Aradığınız kayıt bulunamadı...");

// "Telefon Numarası Ara": the digits a user typed, without the trunk 0 or the country code 90
// ("0532 111 22 33", "+90 532 1112233" and "5321112233" all give "5321112233"); empty when the
// text holds no digit.
QString phoneDigits(const QString &typed);
// The filter that finds those digits in Telefon1 to Telefon3, however the numbers are written
// there; empty when the text holds no digit.
QString phoneFilter(const QString &typed);
// Filters the students by it. Returns the rows found; with none found (or no digit typed) the
// previous filter stays.
int phoneSearch(TableView &students, const QString &typed);

inline const QString PhoneTitle = QStringLiteral("Telefon Numarası Ara");
inline const QString PhonePrompt = QStringLiteral(
    "Aradığınız telefon numarasını yazınız (0, 90 ya da boşluk olsa da olmasa da bulunur; birkaç rakam "
    "da yeter):");
inline const QString MsgPhoneNoDigits = QStringLiteral("Aranacak numarayı rakamlarla yazınız.");
inline const QString MsgPhoneNotFound = QStringLiteral("Bu telefon numarası hiçbir öğrencinin kaydında yok.");
} // namespace search

} // namespace lumo
