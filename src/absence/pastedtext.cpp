#include "pastedtext.h"

#include <QRegularExpression>

#include <QSet>

#include <algorithm>

namespace lumo::pasted {

namespace {

// Tests for 0 to 9 alone; QChar::isDigit would also accept the digits of other scripts, which the
// number conversions here are not meant to meet.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qsizetype firstDigit(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (isDigit(s[i]))
            return i;
    return -1;
}

// The text before position `at` less its last character (the space in front of a digit or a
// word); empty when there is nothing before it.
QString beforeLessOne(const QString &s, qsizetype at)
{
    // A failed search (-1) is handled like position 0, so callers can pass the result of
    // firstDigit or indexOf unchecked.
    return at > 0 ? s.left(at - 1) : QString();
}

// The text up to the next space; `rest` continues behind that space, at most `keep` characters
// of it. Without a space the whole rest is the token.
QString takeToken(QString &rest, qsizetype keep = -1)
{
    // Two spaces in a row would give an empty token and shift the fields behind it, hence the need
    // for normalised spaces. With keep at -1, mid takes everything that is left.
    const qsizetype p = rest.indexOf(u' ');
    if (p < 0) {
        QString t = rest;
        rest.clear();
        return t;
    }
    QString t = rest.left(p);
    rest = rest.mid(p + 1, keep);
    return t;
}

// A line as the readers take it: a space at its end.
QString withEndSpace(const QString &line)
{
    // The end space lets the last field be cut like the others, and readers that take a name up to
    // the line's end rely on it when they chop one character.
    return line.endsWith(u' ') ? line : line + u' ';
}

// True for an empty string as well.
bool allDigits(const QString &s)
{
    for (QChar c : s)
        if (!isDigit(c))
            return false;
    return true;
}

bool startsWithText(const QString &line, const QString &mark)
{
    // Any string starts with an empty one, so without the first test an unset end mark would
    // switch collecting off at once.
    return !mark.isEmpty() && line.startsWith(mark);
}

bool isHeading(const QString &line, qsizetype width)
{
    // The width matters: the two texts are 6 and 4 characters long, so with layout A's width of 10
    // they must fill the whole head, as in "ASI AD TAR". The wider head of the other layouts lets
    // them stand apart.
    const QString head = upperAscii(line.left(width));
    return head.contains(QLatin1String("ASI AD")) && head.contains(QLatin1String(" TAR"));
}

// The class of a layout C class line: from just after the dash marker's first character, as long
// as (class marker position - dash marker position + 4).
QString layoutCClass(const QString &line, const Markers &m)
{
    const qsizetype dash = m.dash.isEmpty() ? -1 : line.indexOf(m.dash);
    const qsizetype mark = line.indexOf(m.classMark);
    // For "- 9/A ubesi" with the default markers, dash is 0 and mark is 6, so length is 10 and the
    // class is " 9/A ubesi". Without a dash the cut starts at the line's beginning; a dash four or
    // more places behind the class marker gives an empty class.
    const qsizetype length = mark - dash + 4;
    return length > 0 ? line.mid(dash + 1, length) : QString();
}

} // namespace

std::optional<qint64> wholeNumber(const QString &token)
{
    // Qt's conversion skips blanks around a number, so they are refused here first. Twelve
    // characters leave room for a sign and the ten digits of the largest 32-bit value.
    if (token.isEmpty() || token.size() > 12 || token.front().isSpace() || token.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const qint64 n = token.toLongLong(&ok, 10);
    if (!ok || n < -2147483648LL || n > 2147483647LL)
        return std::nullopt;
    return n;
}

// ---------------------------------------------------------------------------------------------
// The paste box

QString removeBoarding(const QString &text)
{
    // Compared with the dotted and dotless i taken as one letter, so any spelling of the word goes.
    static const QString word = QStringLiteral("yatili ");
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // The comparison includes the word's trailing space, so the word at the very end of the
        // text, or right before a line break, stays.
        bool match = i + word.size() <= text.size();
        for (qsizetype k = 0; match && k < word.size(); ++k) {
            QChar c = text[i + k];
            if (c == u'ı' || c == u'İ' || c == u'I')
                c = u'i';
            else if (c.unicode() < 128)
                c = c.toLower();
            match = c == word[k];
        }
        if (match) {
            // Skips the word together with its space, so "9-A YATILI ERKEK" becomes "9-A ERKEK".
            // No space is required in front of the word.
            i += word.size();
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

QString fromClipboard(const QString &text, QList<int> *glyphLines)
{
    QString out;
    out.reserve(text.size());
    int line = 0;
    // Line numbers only rise during the walk, so comparing with the last entry is enough to list a
    // line once, however many glyphs it lost.
    auto glyph = [&] {
        if (glyphLines && (glyphLines->isEmpty() || glyphLines->back() != line))
            glyphLines->append(line);
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // "(cid:NN)": a glyph the PDF viewer could not map to a letter. Its digits would be taken
        // for numbers by the readers, so it goes, and the line is told.
        if (u == u'(' && QStringView(text).sliced(i).startsWith(u"(cid:")) {
            // Starts behind the five characters of "(cid:". For "(cid:12)" at i = 0, k stops at 7
            // on the closing bracket; setting i to k lets the loop's own step move past it.
            // Without digits or a closing bracket the text is kept as it is.
            qsizetype k = i + 5;
            while (k < n && isDigit(text[k]))
                ++k;
            if (k > i + 5 && k < n && text[k] == u')') {
                glyph();
                i = k;
                continue;
            }
        }
        if (u >= 0xE000 && u <= 0xF8FF) { // private-use glyphs of the PDF's fonts
            glyph();
            continue;
        }
        switch (u) {
        case 0xFEFF: // byte-order mark
        case 0x200B: // zero-width space
        case 0x200C:
        case 0x200D:
        case 0x2060:
        case 0x00AD: // soft hyphen
            break;
        case u'\t':
        case 0x00A0: // no-break spaces, as PDF viewers copy the gaps between columns
        case 0x2007:
        case 0x202F:
            out += u' ';
            break;
        case u'\r':
            // CR LF is copied as a pair but counted as one line, so that the numbers in glyphLines
            // agree with those of splitLines.
            if (i + 1 < n && text[i + 1] == u'\n')
                out += text[i++];
            out += text[i];
            ++line;
            break;
        case u'\n':
        case 0x2028:
        case 0x2029:
            out += c;
            ++line;
            break;
        default:
            out += c;
        }
    }
    // Runs last, because a tab or no-break space behind the word has become a plain space by now
    // and the word can be matched. It removes no line breaks, so the glyph line numbers still
    // hold.
    return removeBoarding(out);
}

QString glyphNote(const QList<int> &glyphLines)
{
    if (glyphLines.isEmpty())
        return {};
    return QStringLiteral("Yapıştırdığınız metnin ") + QString::number(glyphLines.size()) +
        QStringLiteral(" satırında PDF belgesinden okunamayan karakterler vardı ve çıkarıldı (ilki ") +
        QString::number(glyphLines.front() + 1) +
        QStringLiteral(". satırda).\rAktarımdan sonra bu satırlardaki isimleri kontrol ediniz; gerekirse raporu "
                       "başka bir PDF okuyucusuyla açıp yeniden kopyalayınız.");
}

QString normaliseSpaces(const QString &text)
{
    // One pass a run of blanks, with the count that replacing every 7, then 6, ... then 2 blanks
    // by one (each pass left to right, as the original did) leaves of it: six passes over the
    // whole text cost an import a tenth of its time.
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i] != u' ') {
            const qsizetype start = i;
            while (i < n && text[i] != u' ')
                ++i;
            out += QStringView(text).mid(start, i - start);
            continue;
        }
        qsizetype run = 0;
        while (i < n && text[i] == u' ') {
            ++run;
            ++i;
        }
        for (qsizetype width = 7; width >= 2; --width)
            run = run / width + run % width;
        out += QString(run, u' ');
    }
    return out;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // Breaks at the same characters that fromClipboard counts as line ends. Empty lines in
        // between are kept, so an index always points to the line the user sees under that number.
        if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029) {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString upperAscii(const QString &text)
{
    // Letters such as ş and ı stay as they are, which is why the marks searched for leave out the
    // Turkish letter ("UBES" for "Şubesi"). The length never changes, so a position found in the
    // result is also valid in the source text; marksFromPick depends on that.
    QString out = text;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

QString lowerAscii(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
        else if (c.unicode() >= 128 && !c.isSurrogate())
            c = c.toLower();
    }
    return out;
}

QString cleanLine(const QString &line)
{
    static const QString turkish = QStringLiteral("ÇçĞğİıÖöŞşÜü");
    QString out;
    out.reserve(line.size());
    for (QChar c : line) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || isDigit(c) || u == u' ' || u == u'.' || u == u'/' ||
            (u >= 0xC7 && turkish.contains(c)))
            out += c;
    }
    return out;
}

QString foldLetters(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        switch (c.unicode()) {
        case u'ı':
        case u'İ':
            c = u'i';
            break;
        case u'ş':
        case u'Ş':
            c = u's';
            break;
        case u'ö':
        case u'Ö':
            c = u'o';
            break;
        case u'ü':
        case u'Ü':
            c = u'u';
            break;
        case u'ç':
        case u'Ç':
            c = u'c';
            break;
        case u'ğ':
        case u'Ğ':
            c = u'g';
            break;
        default:
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        }
    }
    return out;
}

QString notWholeNumberText(const QString &token, int line, const QString &lineText)
{
    return u'"' + token + QStringLiteral("\" geçerli bir tam sayı değil; işlem bu satırda durduruldu.\r") +
        QString::number(line + 1) + QStringLiteral(". satır: ") + lineText.trimmed();
}

QString notNumberText(const QString &token, int line, const QString &lineText)
{
    return u'"' + token.trimmed() + QStringLiteral("\" geçerli bir sayı değil; işlem bu satırda durduruldu.\r") +
        QString::number(line + 1) + QStringLiteral(". satır: ") + lineText.trimmed();
}

// ---------------------------------------------------------------------------------------------
// One day's absences

QString reportDay(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

AbsenceRead readAbsences(const QStringList &lines, Layout layout, const QDate &day, const Markers &markers)
{
    AbsenceRead out;
    const QString dayText = reportDay(day);
    const qsizetype headWidth = layout == Layout::A ? 10 : 64;
    const QString blockEnd = layout == Layout::C ? markers.blockEnd : QStringLiteral("T.C.");
    QString currentClass;
    QSet<qint64> numbers; // layout C: the numbers the list holds so far
    const qsizetype n = lines.size();
    // Copied in drawing order (pdf.js, Chromium), a page's titles and headings follow its rows:
    // the day's entries then stand before the first heading and none after the last one, and
    // every line is read. (Entries before the first heading of a text that goes on with
    // entries after its headings stay unread.)
    qsizetype firstHeading = -1, lastHeading = -1;
    for (qsizetype i = 0; i < n; ++i)
        if (isHeading(lines[i], headWidth)) {
            if (firstHeading < 0)
                firstHeading = i;
            lastHeading = i;
        }
    const auto holdsDay = [&](qsizetype i) { return lines[i].split(u' ').contains(dayText); };
    bool titlesAfter = false;
    if (firstHeading >= 0) {
        for (qsizetype i = 0; i < firstHeading && !titlesAfter; ++i)
            titlesAfter = holdsDay(i);
        for (qsizetype i = lastHeading + 1; i < n && titlesAfter; ++i)
            titlesAfter = !holdsDay(i);
    }
    bool collecting = titlesAfter;
    for (qsizetype i = 0; i < n; ++i) {
        const QString &line = lines[i];
        if (layout == Layout::C && !markers.classMark.isEmpty() && line.contains(markers.classMark))
            currentClass = layoutCClass(line, markers);
        if (isHeading(line, headWidth)) {
            collecting = true;
            ++out.headings;
            continue;
        }
        if (collecting && !line.isEmpty()) {
            QString rest = withEndSpace(line);
            QString number, name, date, type, amount;
            switch (layout) {
            case Layout::A: {
                const qsizetype d = firstDigit(rest);
                name = d < 0 ? rest : rest.left(d);
                rest = d < 0 ? QString() : rest.mid(d, 1024);
                number = takeToken(rest, 1024);
                date = takeToken(rest, 1024);
                type = takeToken(rest, 1024);
                amount = takeToken(rest, 1024);
                break;
            }
            case Layout::B: {
                number = takeToken(rest, 1024);
                date = takeToken(rest, 1024);
                amount = takeToken(rest, 1024);
                type = takeToken(rest, 1024);
                const QString first = takeToken(rest, 1024);
                QString last = takeToken(rest, 1024);
                // The surname on a line of its own, as poppler copies a cell set apart from its row.
                for (qsizetype k = i + 1; last.isEmpty() && !first.isEmpty() && k < n && k <= i + 2; ++k) {
                    const QString next = lines[k].trimmed();
                    if (next.isEmpty())
                        continue;
                    if (!next.contains(u' ') && firstDigit(next) < 0 && next.front().isLetter())
                        last = next;
                    break;
                }
                name = first + u' ' + last;
                break;
            }
            case Layout::C: {
                const qsizetype term = rest.indexOf(QStringLiteral("Dönem"));
                if (term >= 0)
                    rest = rest.mid(term + 6, 255);
                number = takeToken(rest, 1024);
                const qsizetype d = firstDigit(rest);
                if (d < 0) {
                    name = rest.isEmpty() ? QString() : rest.chopped(1);
                    rest.clear();
                } else {
                    name = beforeLessOne(rest, d);
                    rest = rest.mid(d, 1024);
                }
                date = takeToken(rest, 1024);
                type = takeToken(rest, 1024);
                amount = takeToken(rest, 1024);
                break;
            }
            }
            if (date == dayText) {
                AbsenceLine row;
                row.line = int(i);
                row.row.adisoyadi = name;
                row.row.tarihi = date;
                row.row.turu = type;
                row.row.miktari = amount;
                const auto no = wholeNumber(number);
                if (layout == Layout::C) {
                    row.failMessage = number + u' ' + name + u' ' + type + u' ' + amount +
                        QStringLiteral("işlenemedi lütfen elle yapmayı deneyiniz.!");
                    qint64 value = no.value_or(0);
                    if (no && numbers.contains(value))
                        value += 20140000;
                    if (!no || value > 2147483647LL) {
                        out.unread << LineProblem{int(i), line, row.failMessage};
                    } else {
                        numbers.insert(value);
                        row.row.ogrencino = value;
                        row.row.sinifi = currentClass;
                        out.rows << row;
                    }
                } else {
                    if (!no) {
                        out.stop = LineProblem{int(i), line, notWholeNumberText(number, int(i), line)};
                        return out;
                    }
                    row.row.ogrencino = *no;
                    out.rows << row;
                }
            }
        }
        if (i + 2 >= n)
            break;
        if (!titlesAfter && startsWithText(lines[i + 2], blockEnd))
            collecting = false;
    }
    return out;
}

namespace {
bool hasLetter(const QString &s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

// An amount as the reports write it: "1", "0,5", "2.5".
bool isAmount(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    if (i == 0)
        return false;
    if (i < s.size() && (s[i] == u',' || s[i] == u'.')) {
        const qsizetype at = ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        if (i == at)
            return false;
    }
    return i == s.size();
}

bool fitsLayout(const AbsenceRow &r)
{
    return hasLetter(r.adisoyadi) && !r.turu.isEmpty() && firstDigit(r.turu) < 0 && isAmount(r.miktari);
}
} // namespace

QList<Layout> fittingLayouts(const QString &text, const QDate &day, const Markers &markers)
{
    const QStringList lines = splitLines(normaliseSpaces(text));
    QList<Layout> out;
    for (const Layout l : {Layout::A, Layout::B, Layout::C}) {
        const AbsenceRead r = readAbsences(lines, l, day, markers);
        if (!r.rows.isEmpty() &&
            std::all_of(r.rows.cbegin(), r.rows.cend(), [](const AbsenceLine &a) { return fitsLayout(a.row); }))
            out << l;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Class lists

namespace {
// The first occurrence of `word` standing as a word (a space or the start before it, a space or
// the end after it), so that a name holding the letters (KIZILTAŞ, ERKEKLİ) is not cut there.
qsizetype findWord(const QString &text, const QString &word)
{
    qsizetype from = 0;
    while ((from = text.indexOf(word, from)) >= 0) {
        const qsizetype end = from + word.size();
        if ((from == 0 || text[from - 1] == u' ') && (end == text.size() || text[end] == u' '))
            return from;
        // Moves on by one character and searches again, so in "KIZILTAŞ KIZ" the hit at 0 is
        // refused and 9 is returned.
        ++from;
    }
    return -1;
}
} // namespace

namespace {
// Gender words glued to a neighbour as PDF viewers copy cells drawn out of order ("ErkekYILMAZ",
// "YILMAZErkek") and a sequence number glued to the surname ("YILMAZ1") are set apart.
QString unglued(const QString &line)
{
    static const QRegularExpression before(QStringLiteral("(?<=\\p{Lu})(?=(Erkek|Kız)(\\P{L}|$))"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression after(QStringLiteral("(^|\\P{L})(Erkek|Kız)(?=\\p{Lu})"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression number(QStringLiteral("(?<=\\p{L})(?=\\d+$)"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString s = line.trimmed();
    s.replace(before, QStringLiteral(" "));
    s.replace(after, QStringLiteral("\\1\\2 "));
    s.replace(number, QStringLiteral(" "));
    return s;
}

bool isSequence(const QString &token)
{
    const auto n = wholeNumber(token);
    return n && *n >= 1 && *n <= 80 && token.front() != u'0' && token.size() <= 2;
}

enum class ClassLine { None, Student, Unread };

// One line of a class list: the sequence number, the school number, the name and the gender,
// in the order of the report's columns ("1 301 ALİ YILMAZ Erkek") or in the order the cells
// were drawn ("301 ALİ Erkek YILMAZ 1").
ClassLine readClassLine(const QString &line, StudentLine &s)
{
    static const QString erkek = QStringLiteral("ERKEK");
    static const QString kiz = QStringLiteral("KIZ");
    QString u = upperAscii(line);
    u.replace(u'ı', u'I');
    // As the report's columns stand: the name ends with the space before the gender word.
    const qsizetype from = u.startsWith(u' ') ? 1 : 0;
    qsizetype end = from;
    while (end < u.size() && end - from < 3 && isDigit(u[end]))
        ++end;
    const int seq = end > from && u[from] != u'0' ? QStringView(u).sliced(from, end - from).toInt() : 0;
    if (seq >= 1 && seq <= 80 && end < u.size() && u[end] == u' ') {
        QString after = u.mid(end + 1);
        after.replace(QStringLiteral("KıZ"), kiz);
        QString rest = after;
        const QString number = takeToken(rest);
        const qsizetype space = after.indexOf(u' ');
        for (const QString *word : {&erkek, &kiz}) {
            const qsizetype at = findWord(after, *word);
            if (at > space && wholeNumber(number)) {
                s.ogrencino = number;
                s.adiSoyadi = after.mid(space + 1, at - space - 1);
                s.cinsiyeti = *word;
                if (!s.adiSoyadi.trimmed().isEmpty())
                    return ClassLine::Student;
            }
        }
    }
    // Tokens, whatever the order: two numbers (the sequence number and the school number), the
    // gender word, and the name's words in the order met.
    QStringList tokens = unglued(line).split(u' ', Qt::SkipEmptyParts);
    if (tokens.isEmpty() || !wholeNumber(tokens.front()))
        return ClassLine::None;
    QString number;
    if (tokens.size() >= 2 && isSequence(tokens[0]) && wholeNumber(tokens[1])) {
        number = tokens[1];
        tokens = tokens.mid(2);
    } else if (tokens.size() >= 2 && isSequence(tokens.back())) {
        number = tokens[0];
        tokens = tokens.mid(1, tokens.size() - 2);
    } else {
        return ClassLine::Unread;
    }
    QString gender;
    QStringList name;
    for (const QString &t : std::as_const(tokens)) {
        QString w = upperAscii(t);
        w.replace(u'ı', u'I');
        if (gender.isEmpty() && (w == erkek || w == kiz))
            gender = w;
        else if (firstDigit(t) < 0 && std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isLetter(); }))
            name << upperAscii(t);
        else
            break; // a birth date, a page number's "/" or another figure ends the name
    }
    if (name.isEmpty())
        return ClassLine::Unread;
    s.ogrencino = number;
    s.adiSoyadi = name.join(u' ') + u' ';
    s.cinsiyeti = gender;
    return ClassLine::Student;
}
// poppler copies cells set apart from their row onto lines of their own ("1 301 ALİ", "YILMAZ",
// "Erkek"): a row without its gender takes the following lines of letters only, up to the
// gender word, as the rest of its name. Without a gender word within three lines nothing is
// taken. Returns the last line taken.
qsizetype continuation(const QStringList &lines, qsizetype at, StudentLine &s)
{
    QStringList words;
    for (qsizetype k = at + 1, taken = 0; k < lines.size() && taken < 3; ++k) {
        const QString next = lines[k].trimmed();
        if (next.isEmpty())
            continue;
        if (firstDigit(next) >= 0 || next.contains(u'.') || next.contains(u'/'))
            return at;
        ++taken;
        for (const QString &t : next.split(u' ', Qt::SkipEmptyParts)) {
            QString w = upperAscii(t);
            w.replace(u'ı', u'I');
            if (w == u"ERKEK" || w == u"KIZ") {
                if (!words.isEmpty())
                    s.adiSoyadi += words.join(u' ') + u' ';
                s.cinsiyeti = w;
                return k;
            }
            words << upperAscii(t);
        }
    }
    return at;
}
} // namespace

ClassListRead readClassLists(const QStringList &lines)
{
    ClassListRead out;
    // The class lines and the students, each with the index of the last class line before it.
    QStringList classes;
    QList<int> firstStudentAt; // per class line: where the first student after it stands, or -1
    QList<std::pair<StudentLine, int>> read;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString u = upperAscii(lines[i]);
        u.replace(u'ı', u'I');
        const qsizetype ubes = u.indexOf(QLatin1String("UBES"));
        if (ubes >= 0 && u.contains(QLatin1String("SINIF"))) {
            classes << (ubes >= 2 ? u.left(ubes - 2) : QString());
            continue;
        }
        StudentLine s;
        s.line = int(i);
        switch (readClassLine(lines[i], s)) {
        case ClassLine::None:
            continue;
        case ClassLine::Unread:
            ++out.counted;
            out.unread << LineProblem{int(i), lines[i], QStringLiteral("Öğrenci numarası ve adı okunamadı.")};
            continue;
        case ClassLine::Student:
            ++out.counted;
            if (s.cinsiyeti.isEmpty())
                i = continuation(lines, i, s);
            read << std::pair{s, int(classes.size()) - 1};
            break;
        }
    }
    // Copied in drawing order, a page's titles follow its rows: a class line then closes the
    // students before it instead of opening those after it.
    const bool titlesAfter = !read.isEmpty() && !classes.isEmpty() && read.front().second < 0;
    for (auto &[s, before] : read) {
        const int at = titlesAfter ? before + 1 : before;
        s.sinifi = at >= 0 && at < classes.size() ? classes[at] : QStringLiteral("Tanımsız");
        out.students << s;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The parents report

bool pickMatches(const QString &line, int box)
{
    static const QString marks[] = {QStringLiteral("t.c."), QStringLiteral("ubes"), QStringLiteral(" soyad")};
    // The marks are in lower case and the line is lowered to match. A box outside 0 to 2 never
    // matches.
    return box >= 0 && box < 3 && lowerAscii(line).contains(marks[box]);
}

PickCheck checkPick(const QStringList &lines, const LinePick &pick)
{
    PickCheck c;
    // value() gives an empty string for a line number outside the text, so such a pick fails its
    // check instead of reading past the list.
    c.tc = pickMatches(lines.value(pick.tc), 0);
    c.sube = pickMatches(lines.value(pick.sube), 1);
    c.veli = pickMatches(lines.value(pick.veli), 2);
    return c;
}

std::optional<ParentMarks> marksFromPick(const QStringList &lines, const LinePick &pick)
{
    // Passing this check also proves that the three line numbers exist, which the direct indexing
    // below needs.
    if (!checkPick(lines, pick).allGreen())
        return std::nullopt;
    ParentMarks m;
    const QString &sube = lines[pick.sube];
    const qsizetype at = upperAscii(sube).indexOf(QLatin1String("UBES"));
    // Starts one character early to include the Ş, giving "Şubesi"; qMax covers a line that begins
    // with "ubes".
    m.subebilgisi = sube.mid(qMax<qsizetype>(0, at - 1), 6);
    m.velibilgisi = lines[pick.veli].left(15);
    m.bitisbilgisi = lines[pick.tc].left(10);
    return m;
}

namespace {
struct Relation {
    QString name;
    QString rest;
};

// The student's name before the first "ANNE" (or "BABA" without one), the rest after the word.
Relation relationSplit(const QString &rest)
{
    // "ANNE" is preferred even when "BABA" stands earlier in the line. Both words have four
    // letters, so the same + 4 skips either one; the space behind the word stays at the front of
    // the rest.
    qsizetype at = rest.indexOf(QLatin1String("ANNE"));
    if (at < 0)
        at = rest.indexOf(QLatin1String("BABA"));
    if (at < 0)
        return {QString(), rest};
    return {beforeLessOne(rest, at), rest.mid(at + 4)};
}

// The parent's name before the first digit, then up to three phone numbers.
void parentAndPhones(QString rest, StudentLine &s)
{
    const qsizetype d = firstDigit(rest);
    // Without a digit there is no end for the parent's name, so both the name and the phones stay
    // empty.
    if (d < 0)
        return;
    s.aciklama = beforeLessOne(rest, d);
    rest = rest.mid(d);
    for (int k = 0; k < 3 && !rest.isEmpty(); ++k)
        s.phones << takeToken(rest);
}

std::optional<QString> readerLine(const QString &line)
{
    if (line.isEmpty())
        return std::nullopt;
    // Upper-casing first lets relationSplit find "ANNE" and "BABA" in any ASCII letter case.
    return withEndSpace(upperAscii(line));
}
} // namespace

std::optional<StudentLine> readR1(const QString &line, int sequence, const QString &sinifi)
{
    auto text = readerLine(line);
    if (!text)
        return std::nullopt;
    StudentLine s;
    s.sinifi = sinifi;
    const QString joined = takeToken(*text);
    // In this form the school number and the sequence number are one token. With sequence 12,
    // "45612" loses its last two characters and gives "456". The digits cut off are not compared
    // with the sequence, so only its length counts, and a wrong count does harm where it changes
    // from 9 to 10.
    const qsizetype cut = QString::number(sequence).size();
    s.ogrencino = joined.size() > cut ? joined.left(joined.size() - cut) : QString();
    const Relation r = relationSplit(*text);
    s.adiSoyadi = r.name;
    parentAndPhones(r.rest, s);
    return s;
}

// Expects the school number, the sequence number, the student's name, the relation word, the
// parent's name and the phones. The sequence argument is unnamed and kept so that the function
// fits walkParents' Reader type.
std::optional<StudentLine> readR2(const QString &line, int, const QString &sinifi)
{
    auto text = readerLine(line);
    if (!text)
        return std::nullopt;
    StudentLine s;
    s.sinifi = sinifi;
    s.ogrencino = takeToken(*text);
    takeToken(*text); // the sequence number
    const Relation r = relationSplit(*text);
    s.adiSoyadi = r.name;
    parentAndPhones(r.rest, s);
    return s;
}

// Like readR2 but with the sequence number in front of the school number.
std::optional<StudentLine> readR4(const QString &line, int, const QString &sinifi)
{
    auto text = readerLine(line);
    if (!text)
        return std::nullopt;
    StudentLine s;
    s.sinifi = sinifi;
    takeToken(*text); // the sequence number
    s.ogrencino = takeToken(*text);
    const Relation r = relationSplit(*text);
    s.adiSoyadi = r.name;
    parentAndPhones(r.rest, s);
    return s;
}

// Works without a relation word: the name ends at the first digit, which is taken as the start of
// the class. That class replaces the one passed in; a line with no digit behind the name keeps the
// passed one and has no parent or phones.
std::optional<StudentLine> readR6(const QString &line, int, const QString &sinifi)
{
    auto text = readerLine(line);
    if (!text)
        return std::nullopt;
    StudentLine s;
    s.sinifi = sinifi;
    s.ogrencino = takeToken(*text);
    const qsizetype d = firstDigit(*text);
    if (d < 0) {
        s.adiSoyadi = text->isEmpty() ? QString() : text->chopped(1);
        return s;
    }
    s.adiSoyadi = beforeLessOne(*text, d);
    QString rest = text->mid(d);
    s.sinifi = takeToken(rest);
    parentAndPhones(rest, s);
    return s;
}

namespace {
// Where each method's form writes the sequence number: joined to the end of the school number
// (methods 1 and 3, cut by the number the method counted), second (method 2) or first (methods 4
// and 2004), equal there to the record's place in its class.
bool sequenceFits(const QString &line, ParentMethod method, int counted, int place)
{
    auto text = readerLine(line);
    if (!text)
        return false;
    const QString first = takeToken(*text);
    switch (method) {
    case ParentMethod::M1:
    case ParentMethod::M3: {
        const QString n = QString::number(counted);
        return first.size() > n.size() && first.endsWith(n);
    }
    case ParentMethod::M2:
        return takeToken(*text) == QString::number(place);
    case ParentMethod::M4:
    case ParentMethod::M2004:
        return first == QString::number(place);
    }
    return false;
}
} // namespace

ParentWalk walkParents(const QStringList &lines, ParentMethod method, const ParentMarks &marks, const StudentSink &store,
                       const StopQuestion &askStop)
{
    using Reader = std::optional<StudentLine> (*)(const QString &, int, const QString &);
    Reader reader = &readR1;
    switch (method) {
    case ParentMethod::M1:
    case ParentMethod::M3:
        reader = &readR1;
        break;
    case ParentMethod::M2:
        reader = &readR2;
        break;
    case ParentMethod::M4:
    case ParentMethod::M2004:
        reader = &readR4;
        break;
    }
    const bool countFirst = method == ParentMethod::M1 || method == ParentMethod::M2004;
    ParentWalk w;
    bool collecting = false;
    QString cls, headingClass;
    int sequence = 0;
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        QString line = cleanLine(lines[i]);
        const QString head = method == ParentMethod::M2004 ? line.left(15) : foldLetters(line.left(15));
        if (!marks.subebilgisi.isEmpty() && line.contains(marks.subebilgisi)) {
            const qsizetype slash = line.indexOf(u'/');
            if (line.contains(u'.'))
                cls = line.left(line.indexOf(u'.'));
            else
                cls = beforeLessOne(line, slash);
            if (slash >= 0)
                line = line.mid(slash + 2);
            cls += beforeLessOne(line, line.indexOf(marks.subebilgisi));
        }
        if (head == marks.velibilgisi) {
            collecting = true;
            if (cls != headingClass)
                sequence = 1;
            headingClass = cls;
            continue;
        }
        if (collecting) {
            if (countFirst)
                ++sequence;
            const auto record = reader(line, sequence, cls);
            ++w.processed;
            if (record) {
                StudentLine s = *record;
                s.line = int(i);
                s.sequenceFits = sequenceFits(line, method, sequence, countFirst ? sequence - 1 : sequence);
                if (!store(s))
                    ++w.failures;
            }
            if (!countFirst)
                ++sequence;
        }
        if (i + 3 >= n)
            break;
        if (startsWithText(lines[i + 3], marks.bitisbilgisi))
            collecting = false;
        if (w.failures == 12 && askStop()) {
            w.stopped = true;
            break;
        }
    }
    return w;
}

QList<ParentMethod> fittingMethods(const QString &text, const ParentMarks &marks)
{
    QList<ParentMethod> out;
    for (const ParentMethod m :
         {ParentMethod::M1, ParentMethod::M2, ParentMethod::M3, ParentMethod::M4, ParentMethod::M2004}) {
        int records = 0;
        bool fits = true;
        walkParents(
            splitLines(m == ParentMethod::M2004 ? text : normaliseSpaces(text)), m, marks,
            [&](const StudentLine &s) {
                ++records;
                fits = fits && s.sequenceFits && wholeNumber(s.ogrencino);
                return true;
            },
            [] { return false; });
        if (records > 0 && fits)
            out << m;
    }
    return out;
}

ManualListRead readManualList(const QStringList &lines, const QString &sinifi)
{
    ManualListRead out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = cleanLine(lines[i]);
        // Tested after cleaning, so a sign that cleanLine drops from the front does not hide the
        // number.
        if (line.isEmpty() || !isDigit(line.front()))
            continue;
        ++out.counted;
        if (auto s = readR6(line, 0, sinifi)) {
            s->line = int(i);
            out.students << *s;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Absence totals

namespace {
// A number with the space that ends it; none when no space follows.
QString takeNumber(QString &rest)
{
    const qsizetype p = rest.indexOf(u' ');
    // A number not followed by a space counts as missing. In a Full line the sixth number
    // therefore needs a space behind it, or the read stops there.
    if (p < 0) {
        rest.clear();
        return {};
    }
    QString t = rest.left(p + 1);
    rest = rest.mid(p + 1);
    return t;
}

// Digits with one decimal separator and an optional sign; blanks around it are allowed.
std::optional<double> readNumber(const QString &text, QChar separator)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 40)
        return std::nullopt;
    qsizetype i = 0;
    if (t[0] == u'-' || t[0] == u'+')
        ++i;
    bool digits = false, point = false;
    QString plain = t.left(i);
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isDigit(c)) {
            digits = true;
            plain += c;
        } else if (c == separator && !point) {
            point = true;
            plain += u'.';
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}
} // namespace

QString totalText(double value, QChar separator)
{
    // Fifteen significant digits hide the rounding noise of binary sums: 0.1 + 0.2 is written as
    // 0.3, not 0.30000000000000004.
    QString s = QString::number(value, 'g', 15);
    s.replace(u'.', separator);
    return s;
}

TotalsRead readTotals(const QStringList &lines, TotalsKind kind, int year)
{
    TotalsRead out;
    // The dot in front ties the year to a date, as in "05.03.2014", so a plain 2014 among the
    // numbers does not exclude the line.
    const QString yearMark = u'.' + QString::number(year);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const qsizetype space = line.indexOf(u' ');
        if (space < 0 || !allDigits(line.left(space)) || line.contains(yearMark)) {
            ++out.blanked;
            continue;
        }
        TotalsLine t;
        t.line = int(i);
        t.ogrencino = line.left(space);
        QString rest = line.mid(space + 1);
        const qsizetype d = firstDigit(rest);
        t.name = beforeLessOne(rest, d);
        QString numbers = d < 0 ? QString() : rest.mid(d);
        // Chosen per line from the number part alone, so a dot in the name has no effect. If both
        // signs occur, the dot is taken and a needed number with a comma fails.
        t.separator = numbers.contains(u'.') ? u'.' : u',';
        if (kind == TotalsKind::Full) {
            QString texts[6];
            // All six are cut off to reach the last one; the third to fifth are not checked. In
            // this kind the overall total is read from the line rather than added up.
            for (QString &x : texts)
                x = takeNumber(numbers);
            const QString *needed[] = {&texts[0], &texts[1], &texts[5]};
            double *into[] = {&t.unexcused, &t.excused, &t.overall};
            for (int k = 0; k < 3; ++k) {
                const auto v = readNumber(*needed[k], t.separator);
                if (!v) {
                    out.stop = LineProblem{int(i), line, notNumberText(*needed[k], int(i), line)};
                    return out;
                }
                *into[k] = *v;
            }
        } else {
            const auto unexcused = readNumber(takeNumber(numbers), t.separator);
            // What is left must be one single number, as readNumber allows no blank inside. "152
            // ALİ KAYA 3,5 2" gives 3.5 and 2, and the overall total is their sum, 5.5.
            const auto excused = readNumber(numbers.left(500), t.separator);
            if (unexcused && excused) {
                t.unexcused = *unexcused;
                t.excused = *excused;
                t.overall = *unexcused + *excused;
            } else {
                // The line stays in the result with all totals at 0, so a caller must check this
                // flag before using them.
                t.unreadable = true;
            }
        }
        out.lines << t;
    }
    return out;
}

} // namespace lumo::pasted
