#include "paste_cmd.h"

#include "cli.h"
#include "cliprogram.h"

#include "absence/absencelist.h"
#include "absence/pasteimport.h"
#include "core/errors.h"

#include <array>

namespace lumo::cli {

namespace {
using namespace lumo::pasted;

const QString Usage = QStringLiteral(
    "Kullanım: lumosms-cli paste --flow absence|students|parents|totals DOSYA [--day YYYY-AA-GG]\n"
    "          [--layout a|b|c|auto] [--dash METİN] [--class-mark METİN] [--block-end METİN]\n"
    "          [--method 1|2|3|4|2004|manual|auto] [--lines T,Ş,V] [--class SINIF] [--kind full|2014]");

// Answers the class question of the manual list with the class given on the command line.
class ClassAnswer final : public Prompter {
public:
    ClassAnswer(Prompter &inner, QString cls) : m_inner(inner), m_class(std::move(cls)) {}
    void info(const QString &text, const QString &title) override { m_inner.info(text, title); }
    bool ask(const QString &text, const QString &title) override { return m_inner.ask(text, title); }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return m_class; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    void report(const QString &title, const QString &heading, const QStringList &lines) override
    {
        m_inner.report(title, heading, lines);
    }

private:
    Prompter &m_inner;
    QString m_class;
};

const QString LayoutNames = QStringLiteral("ABC");

QString layoutList(const QList<Layout> &layouts)
{
    QStringList names;
    for (const Layout l : layouts)
        names << QString(LayoutNames.at(int(l)));
    return names.join(QStringLiteral(", "));
}

// The guess refused: no layout or more than one reads the text consistently.
QString layoutNotGuessed(const QList<Layout> &fitting)
{
    if (fitting.isEmpty())
        return QStringLiteral("Yapıştırılan metin A, B ve C düzenlerinin hiçbirine uymuyor: hiçbirinde seçilen günün "
                              "devamsızlıkları ad, tür ve miktarlarıyla okunamadı. Hiçbir kayıt aktarılmadı.\rGünü "
                              "(--day YYYY-AA-GG) ve raporun düzenini (--layout a, --layout b ya da --layout c) kendiniz "
                              "vererek yeniden deneyiniz.");
    return QStringLiteral("Yapıştırılan metin birden fazla düzene uyuyor (%1); hangisi olduğu kestirilemedi. Hiçbir "
                          "kayıt aktarılmadı.\rRaporun düzenini kendiniz veriniz, örneğin --layout %2.")
        .arg(layoutList(fitting), QString(LayoutNames.at(int(fitting.first()))).toLower());
}

// The first line of each kind the line picker looks for.
LinePick findPick(const QStringList &lines)
{
    // -1 means that no line of that kind was found. It survives the loop and is passed on to
    // marksFromPick, which has the say on it.
    LinePick pick{-1, -1, -1};
    for (int i = 0; i < lines.size(); ++i) {
        // The three tests are independent, so one line may serve as the first of more than one
        // kind. The numbers 0, 1 and 2 select the tc, sube and veli tests of pickMatches.
        if (pick.tc < 0 && pickMatches(lines[i], 0))
            pick.tc = i;
        if (pick.sube < 0 && pickMatches(lines[i], 1))
            pick.sube = i;
        if (pick.veli < 0 && pickMatches(lines[i], 2))
            pick.veli = i;
    }
    return pick;
}

// Takes exactly three whole numbers from 0 up, in the order tc, sube, veli, with spaces around
// them allowed: "4, 5,6" gives 4, 5 and 6, while "4,5" and "4,-1,6" give an empty optional. They
// count from 0 like the indexes of findPick. Whether such lines exist in the text is not checked
// here, as the text has not been read when the options are checked.
std::optional<LinePick> parsePick(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 3)
        return std::nullopt;
    std::array<int, 3> n{};
    for (int k = 0; k < 3; ++k) {
        bool ok = false;
        n[size_t(k)] = parts[k].trimmed().toInt(&ok);
        if (!ok || n[size_t(k)] < 0)
            return std::nullopt;
    }
    return LinePick{n[0], n[1], n[2]};
}

const QHash<QString, ParentMethod> &methodNames()
{
    static const QHash<QString, ParentMethod> methods{
        {QStringLiteral("1"), ParentMethod::M1},       {QStringLiteral("2"), ParentMethod::M2},
        {QStringLiteral("3"), ParentMethod::M3},       {QStringLiteral("4"), ParentMethod::M4},
        {QStringLiteral("2004"), ParentMethod::M2004},
    };
    return methods;
}

// The guess refused: no method or more than one reads the report consistently.
QString methodNotGuessed(const QList<ParentMethod> &fitting)
{
    if (fitting.isEmpty())
        return QStringLiteral("Veli bilgileri raporu 1, 2, 3, 4 ve 2004 yöntemlerinin hiçbirine uymuyor: hiçbirinde "
                              "okul numaraları ve sıra numaraları tutarlı okunamadı. Hiçbir kayıt aktarılmadı.\r"
                              "Yöntemi kendiniz vererek (örneğin --method 2) yeniden deneyiniz.");
    QStringList names;
    for (const ParentMethod m : fitting)
        names << methodNames().key(m);
    return QStringLiteral("Veli bilgileri raporu birden fazla yönteme uyuyor (%1); hangisi olduğu kestirilemedi. "
                          "Hiçbir kayıt aktarılmadı.\rYöntemi kendiniz veriniz, örneğin --method %2.")
        .arg(names.join(QStringLiteral(", ")), names.first());
}

int parents(Program &p, const Parsed &a, const QString &text, PasteOutcome &o, QTextStream &err)
{
    const QString method = a.has(QStringLiteral("method")) ? a.value(QStringLiteral("method")) : QStringLiteral("auto");
    if (method == u"manual") {
        ClassAnswer prompter(p.prompter, a.value(QStringLiteral("class")));
        o = importManualList(text, p.store, prompter);
        return o.stopped ? BadInput : Ok;
    }
    const QHash<QString, ParentMethod> &methods = methodNames();
    if (method != u"auto" && !methods.contains(method))
        throw UsageError{Usage};
    const QStringList lines = splitLines(text);
    LinePick pick = findPick(lines);
    if (a.has(QStringLiteral("lines"))) {
        const auto given = parsePick(a.value(QStringLiteral("lines")));
        if (!given)
            throw UsageError{Usage};
        pick = *given;
    }
    const auto marks = marksFromPick(lines, pick);
    if (!marks) {
        p.prompter.info(MsgPickNotGreen);
        return BadInput;
    }
    ParentMethod chosen = methods.value(method);
    if (method == u"auto") {
        const QList<ParentMethod> fitting = fittingMethods(text, *marks);
        if (fitting.size() != 1) {
            p.prompter.info(methodNotGuessed(fitting));
            return BadInput;
        }
        chosen = fitting.first();
        err << QStringLiteral("Yöntem: ") << methods.key(chosen) << Qt::endl;
    }
    o = importParents(text, chosen, *marks, p.store, p.prompter);
    return o.counted > 0 ? Ok : BadInput;
}
} // namespace

int pasteCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Parsed a = parse(args,
                           {QStringLiteral("flow"), QStringLiteral("day"), QStringLiteral("layout"), QStringLiteral("method"),
                            QStringLiteral("lines"), QStringLiteral("class"), QStringLiteral("kind"), QStringLiteral("dash"),
                            QStringLiteral("class-mark"), QStringLiteral("block-end")},
                           {});
    const QString flow = a.value(QStringLiteral("flow"));
    if (a.words.size() != 1 ||
        !QStringList{QStringLiteral("absence"), QStringLiteral("students"), QStringLiteral("parents"),
                     QStringLiteral("totals")}
             .contains(flow))
        throw UsageError{Usage};
    // Options are checked before the file is read.
    static const QStringList layouts{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("auto")};
    static const QStringList methods{QStringLiteral("1"),   QStringLiteral("2"),    QStringLiteral("3"),
                                     QStringLiteral("4"),   QStringLiteral("2004"), QStringLiteral("manual"),
                                     QStringLiteral("auto")};
    if ((a.has(QStringLiteral("layout")) && !layouts.contains(a.value(QStringLiteral("layout")).toLower())) ||
        (a.has(QStringLiteral("method")) && !methods.contains(a.value(QStringLiteral("method")))) ||
        (a.has(QStringLiteral("lines")) && !parsePick(a.value(QStringLiteral("lines")))) ||
        (a.has(QStringLiteral("kind")) && a.value(QStringLiteral("kind")) != u"full" &&
         a.value(QStringLiteral("kind")) != u"2014"))
        throw UsageError{Usage};
    QDate day = p.clock.today();
    if (a.has(QStringLiteral("day"))) {
        day = QDate::fromString(a.value(QStringLiteral("day")), Qt::ISODate);
        if (!day.isValid()) {
            err << QStringLiteral("Gün YYYY-AA-GG biçiminde olmalıdır (örnek: 2026-12-15).") << Qt::endl;
            return BadInput;
        }
    }

    QString text;
    QList<int> glyphLines;
    try {
        text = fromClipboard(readPastedFile(a.words.first()), &glyphLines);
    } catch (const FileError &e) {
        p.prompter.info(e.message());
        return BadInput;
    }
    if (splitLines(text).size() < MinimumLines) {
        p.prompter.info(MsgTooShort);
        return BadInput;
    }
    if (!glyphLines.isEmpty())
        p.prompter.info(glyphNote(glyphLines));

    p.openDatabase();
    PasteOutcome o;
    int code = Ok;
    try {
        if (flow == u"absence") {
            Markers markers;
            if (a.has(QStringLiteral("dash")))
                markers.dash = a.value(QStringLiteral("dash"));
            if (a.has(QStringLiteral("class-mark")))
                markers.classMark = a.value(QStringLiteral("class-mark"));
            if (a.has(QStringLiteral("block-end")))
                markers.blockEnd = a.value(QStringLiteral("block-end"));
            const QString name = a.has(QStringLiteral("layout")) ? a.value(QStringLiteral("layout")).toLower()
                                                                 : QStringLiteral("auto");
            Layout layout = Layout::C;
            if (name == u"a")
                layout = Layout::A;
            else if (name == u"b")
                layout = Layout::B;
            else if (name != u"c" && name != u"auto")
                throw UsageError{Usage};
            if (name == u"auto") {
                const QList<Layout> fitting = fittingLayouts(text, day, markers);
                if (fitting.size() != 1) {
                    p.prompter.info(layoutNotGuessed(fitting));
                    return BadInput;
                }
                layout = fitting.first();
                err << QStringLiteral("Düzen: ") << LayoutNames.at(int(layout)) << Qt::endl;
            }
            AbsenceList list(p.store, *p.settings);
            o = importPastedAbsences(text, layout, day, markers, list, p.prompter);
            code = o.stopped || o.stored == 0 ? BadInput : Ok;
        } else if (flow == u"students") {
            o = importClassLists(text, p.store, p.prompter);
            code = o.counted > 0 ? Ok : BadInput;
        } else if (flow == u"parents") {
            code = parents(p, a, text, o, err);
        } else {
            const QString kind = a.has(QStringLiteral("kind")) ? a.value(QStringLiteral("kind")) : QStringLiteral("full");
            if (kind != u"full" && kind != u"2014")
                throw UsageError{Usage};
            o = importTotals(text, kind == u"full" ? TotalsKind::Full : TotalsKind::TwoNumbers, day.year(), p.store,
                             p.prompter);
            code = o.stopped ? BadInput : Ok;
        }
    } catch (const DataError &e) {
        // Rows stored before the error stay, as in the window.
        p.prompter.info(e.message());
        code = DataFailure;
    }

    for (const QString &line : std::as_const(o.storedLines))
        out << line << Qt::endl;
    err << QStringLiteral("%1 kayıt aktarıldı, %2 satır okunamadı ya da aktarılamadı.").arg(o.stored).arg(o.problems.size())
        << Qt::endl;
    for (const LineProblem &pr : std::as_const(o.problems))
        err << QStringLiteral("  %1. satır: ").arg(pr.line + 1) << pr.text << Qt::endl;
    return code;
}

} // namespace lumo::cli
