#include "collector.h"

#include "core/seams.h"
#include "core/tableview.h"
#include "core/values.h"

#include <QRegularExpression>
#include <optional>

namespace lumo {

namespace collector {
QString line(const QString &telefon1, const QString &adiSoyadi)
{
    return telefon1 + Separator + adiSoyadi;
}

QStringList lines(const QString &boxText)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList out = boxText.split(breaks);
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

QString missingText(const QStringList &missing, int found)
{
    QString text;
    for (const QString &m : missing)
        text += u'\r' + m;
    return text + QStringLiteral(" numaralı öğrenciler bulunamadı(") + QString::number(missing.size()) +
        QStringLiteral(" öge), lütfen öğrenci listesinde var olduğundan emin olunuz.") + u'\r' + QString::number(found) +
        QStringLiteral(" numara, eşleştirildi ve seçildi.");
}
} // namespace collector

namespace {
// A school number as typed or pasted: a whole number, blanks around it allowed.
std::optional<qint64> schoolNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// The student with that school number becomes current; false when there is none.
bool findStudent(TableView &v, const QString &text)
{
    const auto n = schoolNumber(text);
    return n && v.locate(QStringLiteral("ogrencino"), *n);
}
} // namespace

int addStudents(QStringList &box, const TableView &v, const QList<int> &rows, Prompter &prompter)
{
    const int phone = v.requireColumn(u"Telefon1"), name = v.requireColumn(u"AdiSoyadi");
    int added = 0;
    for (const int row : rows) {
        if (row < 0 || row >= v.rowCount())
            continue;
        const QString l = collector::line(displayText(v.valueAt(row, phone)), displayText(v.valueAt(row, name)));
        // Lines added earlier in this loop count as well, so a row given twice is added once and
        // told once.
        if (box.contains(l)) {
            prompter.info(collector::MsgAlreadyListed);
            continue;
        }
        box << l;
        ++added;
    }
    return added;
}

CollectorSend tumuneGonder(const QStringList &box, TableView &v, Prompter &prompter,
                           const std::function<void(const QString &list)> &openCompose)
{
    const QString filterText = v.filter();
    const bool filtered = v.isFiltered();
    v.setFiltered(false);
    CollectorSend out;
    out.box = box;
    for (QString &l : out.box) {
        const QString trimmed = l.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (l.startsWith(collector::NotRegistered)) {
            out.changed = true; // marked by an earlier press and still there
        } else if (trimmed.size() < collector::SchoolNumberLength) {
            if (findStudent(v, trimmed)) {
                l = v.text(u"Telefon1") + collector::Separator + trimmed + u',' + v.text(u"AdiSoyadi");
            } else {
                l = collector::NotRegistered + trimmed;
                out.changed = true;
            }
        }
        const qsizetype cut = l.indexOf(collector::Separator);
        out.list += (cut >= 0 ? l.left(cut) : l).trimmed() + u';';
    }
    if (out.changed) {
        prompter.info(collector::MsgListChanged);
        return out;
    }
    struct Restore {
        TableView &v;
        const QString &text;
        bool on;
        ~Restore()
        {
            try {
                if (on)
                    v.applyFilter(text);
                else
                    v.setFilter(text);
            } catch (...) {}
        }
    } restore{v, filterText, filtered};
    openCompose(out.list);
    return out;
}

NumberSearch numaralaribul(const QStringList &box, TableView &v, Prompter &prompter)
{
    v.setFiltered(false);
    QStringList conditions;
    QStringList missing;
    for (const QString &l : box) {
        const auto n = schoolNumber(l);
        if (!n)
            continue;
        // A number that stands twice in the box gives two conditions and counts twice in the
        // result.
        if (v.locate(QStringLiteral("ogrencino"), *n))
            conditions << QStringLiteral("(ogrencino=") + QString::number(*n) + u')';
        else
            missing << l.trimmed();
    }
    if (!missing.isEmpty())
        prompter.info(collector::missingText(missing, int(conditions.size())));
    if (!conditions.isEmpty())
        v.applyFilter(conditions.join(QStringLiteral(" or ")));
    return {int(conditions.size()), int(missing.size())};
}

} // namespace lumo
