/*
 * Turns the text of a filter, such as name like 'a%' and amount >= 5, into an SQL condition with
 * its values kept apart as parameters. The text passes through three stages: the lexer cuts it
 * into tokens, the parser builds a tree of conditions with columns resolved to indexes of the
 * table, and the emitter walks that tree, appending to one Sql whose where text and params must
 * stay in step. Anything that cannot be understood ends in a DataError, so no partial result is
 * returned. The helpers at the end go the other way and write what a user typed as text that this
 * same lexer and parser read back.
 */
#include "filter.h"

#include "errors.h"
#include "marks.h"
#include "turkish.h"

#include <QDate>
#include <QRegularExpression>

namespace lumo::filter {

namespace {

// One piece of the filter text. The text is already freed of its delimiters (quotes, # signs,
// square brackets), and pos is the zero-based place where the piece began, kept for error
// messages. A default token is End, which is how the end of the input is reported.
struct Token {
    enum class Type { End, Ident, Number, String, Date, Op, LParen, RParen } type = Type::End;
    QString text;
    qsizetype pos = 0;
};

// Cuts the filter text into tokens on demand, one per call of next(). It keeps a reference to the
// text, so the string must outlive the lexer.
class Lexer {
public:
    explicit Lexer(const QString &s) : m_s(s) {}

    // Decides the kind of token from its first character and leaves m_i just behind the token, so
    // the next call continues there. Calling it again at the end of the text gives End again.
    Token next()
    {
        while (m_i < m_s.size() && m_s.at(m_i).isSpace())
            ++m_i;
        Token t;
        t.pos = m_i;
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s.at(m_i);
        if (c == u'(') {
            ++m_i;
            t.type = Token::Type::LParen;
            return t;
        }
        if (c == u')') {
            ++m_i;
            t.type = Token::Type::RParen;
            return t;
        }
        if (c == u'\'') {
            t.type = Token::Type::String;
            ++m_i;
            // A doubled quote inside the text stands for one quote, so 'it''s' gives it's. A
            // single quote ends the token, and '' alone gives an empty text.
            for (;;) {
                if (m_i >= m_s.size())
                    fail(t.pos, QStringLiteral("kapanmayan tırnak"));
                const QChar d = m_s.at(m_i++);
                if (d == u'\'') {
                    if (m_i < m_s.size() && m_s.at(m_i) == u'\'') {
                        t.text += u'\'';
                        ++m_i;
                        continue;
                    }
                    break;
                }
                t.text += d;
            }
            return t;
        }
        if (c == u'#') {
            t.type = Token::Type::Date;
            // Takes everything up to the next # without looking at it; whether it is a real date
            // is checked in parseComparison, which can still name the position.
            const qsizetype close = m_s.indexOf(u'#', m_i + 1);
            if (close < 0)
                fail(t.pos, QStringLiteral("kapanmayan tarih (#)"));
            t.text = m_s.mid(m_i + 1, close - m_i - 1).trimmed();
            m_i = close + 1;
            return t;
        }
        if (c == u'=' || c == u'<' || c == u'>') {
            t.type = Token::Type::Op;
            t.text = c;
            ++m_i;
            if (m_i < m_s.size()) {
                const QChar d = m_s.at(m_i);
                // The longer operators are tried before settling for one character; otherwise "<="
                // would arrive as "<" followed by a stray "=". The operators that can come out are
                // =, <, >, <>, <= and >=.
                if ((c == u'<' && (d == u'>' || d == u'=')) || (c == u'>' && d == u'=')) {
                    t.text += d;
                    ++m_i;
                }
            }
            return t;
        }
        // A sign or a point begins a number only when a digit or a point follows, so "a=-5" gives
        // the operator "=" and the number "-5". Digits and points are collected loosely: "1.2.3"
        // becomes one token, which the parser refuses when it converts it.
        if (c.isDigit() ||
            ((c == u'-' || c == u'+' || c == u'.') && m_i + 1 < m_s.size() &&
             (m_s.at(m_i + 1).isDigit() || m_s.at(m_i + 1) == u'.'))) {
            t.type = Token::Type::Number;
            qsizetype j = m_i + 1;
            while (j < m_s.size() && (m_s.at(j).isDigit() || m_s.at(j) == u'.'))
                ++j;
            t.text = m_s.mid(m_i, j - m_i);
            m_i = j;
            return t;
        }
        if (c.isLetter() || c == u'_') {
            t.type = Token::Type::Ident;
            qsizetype j = m_i + 1;
            while (j < m_s.size() && (m_s.at(j).isLetterOrNumber() || m_s.at(j) == u'_'))
                ++j;
            t.text = m_s.mid(m_i, j - m_i);
            m_i = j;
            return t;
        }
        // Brackets allow column names with spaces or other characters that a bare word cannot
        // hold. The token is an ordinary Ident without the brackets.
        if (c == u'[') { // [column name]
            const qsizetype close = m_s.indexOf(u']', m_i + 1);
            if (close < 0)
                fail(t.pos, QStringLiteral("kapanmayan köşeli parantez"));
            t.type = Token::Type::Ident;
            t.text = m_s.mid(m_i + 1, close - m_i - 1);
            m_i = close + 1;
            return t;
        }
        fail(t.pos, QStringLiteral("beklenmeyen karakter \"%1\"").arg(c));
    }

    [[noreturn]] void fail(qsizetype pos, const QString &why) const
    {
        // The two texts go in with a single arg() call after the position. Chained calls would
        // also replace a "%3" that is part of the filter text itself, and percent signs are common
        // there because of like.
        throw DataError(QStringLiteral("Süzgeç metni anlaşılamadı (%1. karakter: %2): %3").arg(pos + 1).arg(why, m_s));
    }

private:
    const QString &m_s;
    qsizetype m_i = 0;
};

// Recursive descent over the tokens with one token of lookahead: m_tok is the first token not yet
// consumed, and each parse method leaves it on the token after its own part. Or calls and, and
// calls primary, so "a=1 or b=2 and c=3" groups as a=1 or (b=2 and c=3).
class Parser {
public:
    Parser(const QString &text, const TableDef &table) : m_text(text), m_table(table), m_lex(text) { advance(); }

    std::unique_ptr<Node> parseAll()
    {
        // Blank text means no filter and gives a null tree, which toSql accepts.
        if (m_tok.type == Token::Type::End)
            return nullptr;
        auto n = parseOr(0);
        // parseOr stops at the first token it cannot use. Without this check "a=1 b=2" would be
        // accepted and its second half silently dropped.
        if (m_tok.type != Token::Type::End)
            m_lex.fail(m_tok.pos, QStringLiteral("fazladan ifade"));
        return n;
    }

private:
    void advance() { m_tok = m_lex.next(); }

    bool isWord(const char *w) const
    {
        // The comparison ignores case and does not depend on the locale, so LIKE and IS match
        // their lower-case forms under Turkish settings too.
        return m_tok.type == Token::Type::Ident && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    std::unique_ptr<Node> parseOr(int depth)
    {
        auto left = parseAnd(depth);
        // A single operand is passed up unwrapped, so an Or node has at least two children;
        // parseAnd does the same. A chain such as a or b or c becomes one node with three children
        // and does not deepen the tree.
        if (!isWord("or"))
            return left;
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::Or;
        n->children.push_back(std::move(left));
        while (isWord("or")) {
            advance();
            n->children.push_back(parseAnd(depth));
        }
        return n;
    }

    std::unique_ptr<Node> parseAnd(int depth)
    {
        auto left = parsePrimary(depth);
        if (!isWord("and"))
            return left;
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::And;
        n->children.push_back(std::move(left));
        while (isWord("and")) {
            advance();
            n->children.push_back(parsePrimary(depth));
        }
        return n;
    }

    std::unique_ptr<Node> parsePrimary(int depth)
    {
        // Depth grows by one per open parenthesis, so 64 nested levels pass and the 65th is
        // refused. This bounds the recursion here and also in emit, which follows the same
        // nesting.
        if (depth > 64)
            m_lex.fail(m_tok.pos, QStringLiteral("çok derin parantez"));
        if (m_tok.type == Token::Type::LParen) {
            advance();
            auto n = parseOr(depth + 1);
            if (m_tok.type != Token::Type::RParen)
                m_lex.fail(m_tok.pos, QStringLiteral("\")\" bekleniyordu"));
            advance();
            return n;
        }
        return parseComparison();
    }

    std::unique_ptr<Node> parseComparison()
    {
        if (m_tok.type != Token::Type::Ident || isWord("and") || isWord("or") || isWord("like"))
            m_lex.fail(m_tok.pos, QStringLiteral("alan adı bekleniyordu"));
        auto n = std::make_unique<Node>();
        // "digits" is a function only when the table has no column of that name; an existing
        // column wins and is then read like any other name. The function form takes one column and
        // must be followed by like.
        if (isWord("digits") && m_table.indexOf(m_tok.text) < 0) {
            advance();
            if (m_tok.type != Token::Type::LParen)
                m_lex.fail(m_tok.pos, QStringLiteral("\"(\" bekleniyordu"));
            advance();
            if (m_tok.type != Token::Type::Ident)
                m_lex.fail(m_tok.pos, QStringLiteral("alan adı bekleniyordu"));
            n->column = columnOf(m_tok.text);
            advance();
            if (m_tok.type != Token::Type::RParen)
                m_lex.fail(m_tok.pos, QStringLiteral("\")\" bekleniyordu"));
            advance();
            if (!isWord("like"))
                m_lex.fail(m_tok.pos, QStringLiteral("digits() sonrasında like bekleniyordu"));
            n->digits = true;
        } else {
            n->column = columnOf(m_tok.text);
            advance();
        }
        if (isWord("like")) {
            advance();
            if (m_tok.type != Token::Type::String)
                m_lex.fail(m_tok.pos, QStringLiteral("like sonrasında tırnak içinde metin bekleniyordu"));
            n->kind = Node::Kind::Like;
            n->value = m_tok.text;
            advance();
            return n;
        }
        if (isWord("is")) { // "column is null" / "column is not null"
            advance();
            bool negate = false;
            if (isWord("not")) {
                negate = true;
                advance();
            }
            if (!isWord("null"))
                m_lex.fail(m_tok.pos, QStringLiteral("NULL bekleniyordu"));
            advance();
            n->kind = negate ? Node::Kind::NotNull : Node::Kind::IsNull;
            return n;
        }
        if (m_tok.type != Token::Type::Op)
            m_lex.fail(m_tok.pos, QStringLiteral("karşılaştırma işleci bekleniyordu"));
        n->op = m_tok.text;
        advance();
        switch (m_tok.type) {
        case Token::Type::Number: {
            bool ok = false;
            // A number without a point stays an integer if it fits 64 bits. A larger one, such as
            // 9223372036854775808, fails toLongLong and is kept as a double, as are numbers with a
            // point; emit later treats the two types differently.
            if (!m_tok.text.contains(u'.')) {
                const qlonglong v = m_tok.text.toLongLong(&ok);
                if (ok)
                    n->value = v;
            }
            if (!ok) {
                const double d = m_tok.text.toDouble(&ok);
                if (!ok)
                    m_lex.fail(m_tok.pos, QStringLiteral("sayı okunamadı"));
                n->value = d;
            }
            break;
        }
        case Token::Type::String:
            n->value = m_tok.text;
            break;
        case Token::Type::Date: {
            const QDate d = QDate::fromString(m_tok.text, QStringLiteral("d.M.yyyy"));
            if (!d.isValid())
                m_lex.fail(m_tok.pos, QStringLiteral("tarih gün.ay.yıl biçiminde olmalı"));
            n->value = d;
            break;
        }
        case Token::Type::Ident:
            // "= null" and "<> null" are turned into null tests, because in SQL a comparison with
            // NULL holds for no row. The other operators have no sensible meaning here and are
            // refused.
            if (isWord("null")) {
                if (n->op == u"=")
                    n->kind = Node::Kind::IsNull;
                else if (n->op == u"<>")
                    n->kind = Node::Kind::NotNull;
                else
                    m_lex.fail(m_tok.pos, QStringLiteral("NULL yalnızca = ya da <> ile karşılaştırılır"));
            } else if (isWord("true") || isWord("false")) {
                n->value = isWord("true");
            } else {
                m_lex.fail(m_tok.pos, QStringLiteral("değer bekleniyordu"));
            }
            break;
        default:
            m_lex.fail(m_tok.pos, QStringLiteral("değer bekleniyordu"));
        }
        advance();
        return n;
    }

    // Resolves the name while parsing, so an unknown column is reported before any SQL is built
    // and the tree carries only an index into this table.
    int columnOf(const QString &name) const
    {
        const int col = m_table.indexOf(name);
        if (col < 0)
            throw DataError(QStringLiteral("Süzgeçte adı geçen alan %1 tablosunda yok: %2").arg(m_table.qname(), name));
        return col;
    }

    const QString &m_text;
    const TableDef &m_table;
    Lexer m_lex;
    Token m_tok;
};

bool isTextColumn(const ColumnDef &c)
{
    return c.type == ColumnType::Text || c.type == ColumnType::Memo;
}

// The like text as the engine's pattern with a backslash as its escape: "%" is the wildcard, "[%]" and
// "[[]" stand for a percent sign and an opening bracket, every other character for itself.
QString likePattern(const QString &value)
{
    QString p;
    for (qsizetype i = 0; i < value.size(); ++i) {
        QChar ch = value.at(i);
        // Recognizes exactly three characters, a bracketed %, [ or _, and emits the middle one
        // escaped. Any other "[" is copied as it is. Thus 50[%]_a% becomes 50\%\_a%, where only
        // the last % is still a wildcard.
        if (ch == u'[' && i + 2 < value.size() && value.at(i + 2) == u']' &&
            (value.at(i + 1) == u'%' || value.at(i + 1) == u'[' || value.at(i + 1) == u'_')) {
            ch = value.at(i + 1);
            i += 2;
            p += u'\\';
            p += ch;
            continue;
        }
        // An underscore would match any single character in SQL and a backslash would act as the
        // escape, so both are escaped to stand for themselves.
        if (ch == u'_' || ch == u'\\')
            p += u'\\';
        p += ch;
    }
    return p;
}

// A condition on the workstation's mark, never null: "sec=1" and "sec<>0" as an EXISTS, their
// opposites as a NOT EXISTS (which both engines run as a semi- or anti-join), any other
// comparison on its 1/0 value.
void emitMark(const Node &n, const ColumnDef &c, const TableDef &table, const Database &db, Sql &out)
{
    // The mark always has a value, so asking whether it is null has a constant answer and needs no
    // look at the data.
    if (n.kind == Node::Kind::IsNull || n.kind == Node::Kind::NotNull) {
        out.where += n.kind == Node::Kind::IsNull ? QStringLiteral("(1 = 0)") : QStringLiteral("(1 = 1)");
        return;
    }
    if (n.kind == Node::Kind::Like) {
        const Sql value = Marks::markValueSql(db, table);
        out.where += QStringLiteral("(CAST(%1 AS TEXT) LIKE ? ESCAPE '\\')").arg(value.where);
        // Parameters are matched to the ? signs by position. The mark's own parameters belong to
        // SQL that stands before this ?, so they have to be appended first.
        out.params += value.params;
        out.params << likePattern(n.value.toString());
        return;
    }
    // Brings the value to 0 or 1 from whatever was written: true or false directly, text through
    // the column's storage form, and any number other than zero as 1, so -1 counts as set.
    int v = 0;
    if (n.value.typeId() == QMetaType::Bool)
        v = n.value.toBool() ? 1 : 0;
    else if (n.value.typeId() == QMetaType::QString) {
        try {
            v = db.toStorage(c, n.value).toInt();
        } catch (const DataError &) {
            throw DataError(QStringLiteral("Süzgeçte tür uyuşmazlığı: %1 alanı ile '%2'").arg(c.qname(), n.value.toString()));
        }
    } else
        v = n.value.toDouble() != 0 ? 1 : 0;
    if (n.op == u"=" || n.op == u"<>") {
        const Sql marked = Marks::markedSql(db, table);
        // True when the condition asks for marked rows: "=1" gives true == true and "<>0" gives
        // false == false, both marked; "=0" and "<>1" come out as false and use NOT.
        const bool wantMarked = (n.op == u"=") == (v == 1);
        out.where += wantMarked ? u'(' + marked.where + u')' : QStringLiteral("(NOT ") + marked.where + u')';
        out.params += marked.params;
        return;
    }
    const Sql value = Marks::markValueSql(db, table);
    out.where += QStringLiteral("(%1 %2 ?)").arg(value.where, n.op);
    out.params += value.params;
    out.params << v;
}

// Appends the SQL of one node and its children to out. Text and parameters are written in the same
// left-to-right order, which keeps each ? with its value.
void emit(const Node &n, const TableDef &table, const Database &db, Sql &out)
{
    switch (n.kind) {
    case Node::Kind::And:
    case Node::Kind::Or: {
        // Each group gets its own parentheses, so the grouping of the tree survives whatever
        // precedence the surrounding SQL has.
        out.where += u'(';
        for (size_t i = 0; i < n.children.size(); ++i) {
            if (i)
                out.where += n.kind == Node::Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
            emit(*n.children[i], table, db, out);
        }
        out.where += u')';
        return;
    }
    default:
        break;
    }
    // From here on the node is a condition on one column. The index is used unchecked, so the tree
    // must have been parsed against this same table definition.
    const ColumnDef &c = table.columns[size_t(n.column)];
    if (c.workstationMark) {
        emitMark(n, c, table, db, out);
        return;
    }
    const QString col = Database::quoteIdentifier(c.qname());
    const bool text = isTextColumn(c);
    const Database::TextRule rule = db.textRule();
    switch (n.kind) {
    case Node::Kind::IsNull:
        // A text column counts as empty both when it is NULL and when it holds '', so both forms
        // are tested; other types only know NULL.
        out.where += text ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col) : QStringLiteral("(%1 IS NULL)").arg(col);
        return;
    case Node::Kind::NotNull:
        out.where += text ? QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(col)
                          : QStringLiteral("(%1 IS NOT NULL)").arg(col);
        return;
    case Node::Kind::Like: {
        // LIKE works on text, so other column types are compared through their text form as the
        // engine writes it.
        QString target = text ? col : QStringLiteral("CAST(%1 AS TEXT)").arg(col);
        if (n.digits)
            target = db.digitsSql(target);
        // On SQLite the connection's own LIKE folds the letters (Database::TextRule).
        QString pattern = likePattern(n.value.toString());
        // Here the engine's LIKE does not fold letters by itself, so column and pattern must go
        // through the same folding; folding only one side would lose matches.
        if (rule == Database::TextRule::FoldInSql) {
            target = Database::foldSql(target);
            pattern = turkish::foldText(pattern);
        }
        out.where += QStringLiteral("(%1 LIKE ? ESCAPE '\\')").arg(target);
        out.params << pattern;
        return;
    }
    default:
        break;
    }
    // Comparison: the value is turned into the column's own kind; a value the column cannot
    // hold is a type mismatch, as the engine would report it.
    QVariant v;
    if (c.type == ColumnType::YesNo) {
        if (n.value.typeId() == QMetaType::Bool)
            v = n.value.toBool() ? 1 : 0;
        else if (n.value.typeId() == QMetaType::QString) {
            try {
                v = db.toStorage(c, n.value);
            } catch (const DataError &) {
                throw DataError(
                    QStringLiteral("Süzgeçte tür uyuşmazlığı: %1 alanı ile '%2'").arg(c.qname(), n.value.toString()));
            }
        } else
            v = n.value.toDouble() != 0 ? 1 : 0;
    } else if (text) {
        // Text columns compare as text. A date takes the two-digit form, so #1.2.2024# becomes
        // 01.02.2024, and a bare number is written out from its value, so 007 without quotes
        // compares as "7".
        if (n.value.typeId() == QMetaType::QDate)
            v = n.value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        else
            v = n.value.toString();
        if (v.toString().isEmpty() && (n.op == u"=" || n.op == u"<>")) {
            // An empty text and an empty (null) column are the same to the program.
            out.where += n.op == u"=" ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col)
                                      : QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(col);
            return;
        }
    } else {
        try {
            // A date without a time stands for the start of that day. Against a column that is
            // neither text nor a date it is a mismatch.
            if (c.type == ColumnType::DateTime && n.value.typeId() == QMetaType::QDate)
                v = db.toStorage(c, n.value.toDate().startOfDay());
            else if (c.type != ColumnType::DateTime && n.value.typeId() == QMetaType::QDate)
                throw DataError({});
            else if (c.type == ColumnType::Decimal || n.value.typeId() == QMetaType::Double) {
                // Decimals keep fractions; an integer column compared with 2.5 compares as a number.
                bool ok = false;
                QString s = n.value.toString();
                // Quoted numbers may use a decimal comma: '2,5' is read as 2.5. Values that are
                // not text are already numeric and need no check.
                const double d = n.value.typeId() == QMetaType::QString ? s.replace(u',', u'.').trimmed().toDouble(&ok)
                                                                        : (ok = true, n.value.toDouble());
                if (!ok)
                    throw DataError({});
                v = d;
            } else
                v = db.toStorage(c, n.value);
        } catch (const DataError &) {
            throw DataError(QStringLiteral("Süzgeçte tür uyuşmazlığı: %1 alanı ile '%2'").arg(c.qname(), n.value.toString()));
        }
        // Binding a null would make the comparison unknown for every row, so it is rewritten as a
        // null test.
        if (v.isNull()) { // an empty text against a number or a date column
            out.where += n.op == u"<>" ? QStringLiteral("(%1 IS NOT NULL)").arg(col)
                                       : QStringLiteral("(%1 IS NULL)").arg(col);
            return;
        }
    }
    // Letter case is handled according to what the connection offers. The operator is inserted as
    // text, which works because the parser stores only operators the lexer produced; the value
    // itself is bound.
    if (text) {
        switch (rule) {
        case Database::TextRule::Turkish:
            // An explicit COLLATE on one operand decides the whole comparison in SQLite.
            // LUMO_NOCASE is not built into SQLite, so the connection must have registered it
            // before such a statement is prepared.
            out.where += QStringLiteral("(%1 %2 ? COLLATE LUMO_NOCASE)").arg(col, n.op);
            break;
        case Database::TextRule::AsciiOnly:
            // SQLite's built-in NOCASE folds only the 26 ASCII letters, so ç and Ç stay different
            // under this rule.
            out.where += QStringLiteral("(%1 %2 ? COLLATE NOCASE)").arg(col, n.op);
            break;
        case Database::TextRule::FoldInSql:
            // The folding is applied to both sides, the column in SQL and the value here, so that
            // they meet in the same form.
            out.where += QStringLiteral("(%1 %2 ?)").arg(Database::foldSql(col), n.op);
            v = turkish::foldText(v.toString());
            break;
        }
        out.params << v;
        return;
    }
    out.where += QStringLiteral("(%1 %2 ?)").arg(col, n.op);
    out.params << v;
}

} // namespace

// The returned tree owns its nodes and copies of its values, so neither the text nor the parser
// needs to live on. It is null for blank text.
std::unique_ptr<Node> parse(const QString &text, const TableDef &table)
{
    return Parser(text, table).parseAll();
}

// A null tree gives an Sql to which no condition has been added. Pass the table the tree was
// parsed with, since the nodes hold column indexes.
Sql toSql(const Node *tree, const TableDef &table, const Database &db)
{
    Sql out;
    if (tree)
        emit(*tree, table, db, out);
    return out;
}

Sql compile(const QString &text, const TableDef &table, const Database &db)
{
    const auto tree = parse(text, table);
    return toSql(tree.get(), table, db);
}

// Makes typed characters literal inside a like text, in the bracket form that likePattern undoes:
// 50%[a] becomes 50[%][[]a]. Underscores and backslashes need nothing here because likePattern
// escapes them. Apostrophes are left alone, so the result still has to go through quote().
QString likeLiteral(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    for (const QChar c : typed) {
        if (c == u'%')
            out += QStringLiteral("[%]");
        else if (c == u'[')
            out += QStringLiteral("[[]");
        else
            out += c;
    }
    return out;
}

// Writes a typed value in the form the parser expects for the column's type. Input that does not
// look like a number or date is quoted instead of refused here, and a mismatch then surfaces when
// the filter is compiled.
QString literal(const ColumnDef &column, const QString &typed)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+([.,][0-9]+)?$"));
    static const QRegularExpression date(QStringLiteral("^[0-9]{1,2}\\.[0-9]{1,2}\\.[0-9]{4}$"));
    const QString t = typed.trimmed();
    switch (column.type) {
    case ColumnType::Integer:
    case ColumnType::ShortInteger:
    case ColumnType::Decimal:
    case ColumnType::AutoNumber:
    case ColumnType::YesNo:
        // The decimal comma becomes a point, 12,50 to 12.50, because the lexer has no token for a
        // comma.
        if (number.match(t).hasMatch())
            return QString(t).replace(u',', u'.');
        break;
    case ColumnType::DateTime:
        // Only the shape is checked. 99.99.2024 passes as #99.99.2024# and is refused by the
        // parser, which tests for a real calendar date.
        if (date.match(t).hasMatch())
            return u'#' + t + u'#';
        break;
    // Text is quoted even when it looks like a number, which keeps the leading zeros of a value
    // such as 007.
    case ColumnType::Text:
    case ColumnType::Memo:
        break;
    }
    return quote(typed);
}

QString quote(const QString &value)
{
    QString v = value;
    // Doubling the apostrophes is what the lexer reverses: it's becomes 'it''s' and is read back
    // unchanged. Without it the text would end at the first apostrophe.
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

} // namespace lumo::filter
