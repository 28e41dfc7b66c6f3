/*
 * Parses the text of a report expression into a tree of ExprNode and works the tree out against an
 * EvalContext, which supplies fields, variables, aggregates and registered functions. The Parser
 * pulls one token at a time from the Lexer; bad syntax ends in a ReportError. Evaluation enters
 * through evaluate or evaluateText and descends through evaluateRef, which hands out values kept
 * in nodes, and evaluateNode, which computes them. Though passed as const, nodes carry caches:
 * operator and call kinds, argument lists, and values steady for one preparation, marked by the
 * context's non-zero stamp. One tree must therefore not be evaluated by two threads at once.
 */
#include "platform/report/Expression.h"
#include "platform/data/Field.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/Decimal.h"
#include "platform/db/DecimalRange.h"
#include <QDate>
#include <QDateTime>
#include <cmath>

namespace tarvo::report {
namespace {

// The position is the zero-based index of the token's first character, after any white space;
// error messages add 1 to it.
struct Token {
    enum Type { End, Ident, Quoted, String, Number, Op, LParen, RParen, Comma, Dot };
    Type type = End;
    QString text;
    int pos = 0;
};

// Keeps a reference to the text, not a copy, so the string must outlive the lexer. Words such as
// "and" or "div" come out as plain Ident tokens; the parser decides by their place whether they
// are operators.
class Lexer {
public:
    explicit Lexer(const QString& s) : s_(s) {}

    Token next()
    {
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
        Token t;
        t.pos = i_;
        // The type is still End here, and a further call at the end of the text gives End again.
        if (i_ >= s_.size()) return t;
        const QChar c = s_[i_];
        if (c.isLetter() || c == QLatin1Char('_')) {
            int b = i_;
            while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == QLatin1Char('_'))) ++i_;
            t.type = Token::Ident;
            t.text = s_.mid(b, i_ - b);
            return t;
        }
        if (c.isDigit()) {
            int b = i_;
            while (i_ < s_.size() && s_[i_].isDigit()) ++i_;
            // The dot belongs to the number only when a digit follows it: "1.5" is one token,
            // while "1." gives the number 1 and then a Dot.
            if (i_ + 1 < s_.size() && s_[i_] == QLatin1Char('.') && s_[i_ + 1].isDigit()) {
                ++i_;
                while (i_ < s_.size() && s_[i_].isDigit()) ++i_;
            }
            t.type = Token::Number;
            t.text = s_.mid(b, i_ - b);
            return t;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // '...' is a text literal, "..." a quoted field name; a doubled quote stands for itself.
            ++i_;
            QString v;
            for (;;) {
                if (i_ >= s_.size()) throw ReportError(QStringLiteral("Niezamknięty cudzysłów w wyrażeniu: %1").arg(s_));
                if (s_[i_] == c) {
                    // A doubled quote has to be tested before the closing one: 'a''b' gives a'b,
                    // while the second quote of '' is followed by no further quote and so closes
                    // an empty text.
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == c) {
                        v += c;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                v += s_[i_++];
            }
            t.type = c == QLatin1Char('\'') ? Token::String : Token::Quoted;
            t.text = v;
            return t;
        }
        // The character is consumed before the switch, so the two-character operators below look
        // at the one right after it.
        ++i_;
        switch (c.unicode()) {
        case '(': t.type = Token::LParen; return t;
        case ')': t.type = Token::RParen; return t;
        case ',': t.type = Token::Comma; return t;
        case '.': t.type = Token::Dot; return t;
        case '+': case '-': case '*': case '/': case '=':
            t.type = Token::Op;
            t.text = c;
            return t;
        case '<': case '>':
            t.type = Token::Op;
            t.text = c;
            // Joins <=, >= and <>. Other pairs stay two tokens: "=<" gives "=" and then "<", which
            // the parser refuses.
            if (i_ < s_.size() && (s_[i_] == QLatin1Char('=') || (c == QLatin1Char('<') && s_[i_] == QLatin1Char('>'))))
                t.text += s_[i_++];
            return t;
        default:
            throw ReportError(QStringLiteral("Niedozwolony znak „%1” w wyrażeniu: %2").arg(c).arg(s_));
        }
    }

private:
    const QString& s_;
    int i_ = 0;
};

// Recursive descent with one token of lookahead. From loosest to tightest the levels are or, and,
// not, comparisons, + and -, then * / div mod, the sign, and a primary. So "a + b * c" multiplies
// first, and "not a = b" negates the whole comparison.
class Parser {
public:
    // The first token is read here, so that tok_ holds the next unread token whenever a parse
    // method starts.
    explicit Parser(const QString& s) : s_(s), lex_(s) { advance(); }

    std::unique_ptr<ExprNode> parseAll()
    {
        auto n = parseOr(0);
        // Text left over after a complete expression, as in "1 2", is an error and not silently
        // dropped.
        if (tok_.type != Token::End) fail();
        return n;
    }

private:
    [[noreturn]] void fail() const
    {
        throw ReportError(QStringLiteral("Błąd składni wyrażenia (znak %1): %2").arg(tok_.pos + 1).arg(s_));
    }
    void advance() { tok_ = lex_.next(); }
    // Matches unquoted words in any case; a name in double quotes is a Quoted token and is never
    // taken for an operator.
    bool isWord(const char* w) const { return tok_.type == Token::Ident && tok_.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }
    void depth(int d) const
    {
        // Counts levels of the grammar and not brackets: from one parseOr to the parseOr inside a
        // bracket the depth grows by 8. This bounds the recursion of the parser on nested input.
        if (d > kMaxExpressionDepth) throw ReportError(QStringLiteral("Wyrażenie jest zbyt głęboko zagnieżdżone: %1").arg(s_.left(200)));
    }
    static std::unique_ptr<ExprNode> binary(const QString& op, std::unique_ptr<ExprNode> a, std::unique_ptr<ExprNode> b)
    {
        auto n = std::make_unique<ExprNode>();
        n->kind = ExprNode::Binary;
        n->name = op;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }

    // One level of left-associative binary operators: operands from `next`, operators that `isOp` accepts.
    template <typename Next, typename IsOp>
    std::unique_ptr<ExprNode> leftAssoc(int d, Next next, IsOp isOp)
    {
        // The operand method runs once and then again after each operator, wrapping what was built
        // so far as the left side: "10 - 3 - 2" becomes (10 - 3) - 2 = 5. The loop passes the same
        // depth each time, so a long chain does not use up the depth limit.
        depth(d);
        auto a = (this->*next)(d + 1);
        while (isOp()) {
            // Copied before advance() replaces the token, and made lower case because binaryOpOf
            // and arith compare with "and", "or", "div" and "mod" exactly.
            const QString op = tok_.text.toLower();
            advance();
            a = binary(op, std::move(a), (this->*next)(d + 1));
        }
        return a;
    }
    bool isOpToken(std::initializer_list<const char*> ops) const
    {
        if (tok_.type != Token::Op) return false;
        for (const char* o : ops)
            if (tok_.text == QLatin1String(o)) return true;
        return false;
    }

    std::unique_ptr<ExprNode> parseOr(int d) { return leftAssoc(d, &Parser::parseAnd, [this] { return isWord("or"); }); }
    std::unique_ptr<ExprNode> parseAnd(int d) { return leftAssoc(d, &Parser::parseNot, [this] { return isWord("and"); }); }
    std::unique_ptr<ExprNode> parseNot(int d)
    {
        depth(d);
        if (isWord("not")) {
            advance();
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Unary;
            n->name = QStringLiteral("not");
            // Calls itself and not parseCompare, so "not not x" is accepted, at one level of depth
            // for each word.
            n->args.push_back(parseNot(d + 1));
            return n;
        }
        return parseCompare(d + 1);
    }
    std::unique_ptr<ExprNode> parseCompare(int d)
    {
        return leftAssoc(d, &Parser::parseAdd, [this] { return isOpToken({"=", "<>", "<", ">", "<=", ">="}); });
    }
    std::unique_ptr<ExprNode> parseAdd(int d)
    {
        return leftAssoc(d, &Parser::parseMul, [this] { return isOpToken({"+", "-"}); });
    }
    std::unique_ptr<ExprNode> parseMul(int d)
    {
        return leftAssoc(d, &Parser::parseUnary, [this] { return isOpToken({"*", "/"}) || isWord("div") || isWord("mod"); });
    }
    // A sign becomes a Unary node over its operand, even before a number: "-2" is the minus of the
    // literal 2. It binds tighter than the binary operators, so "-a * b" is (-a) * b.
    std::unique_ptr<ExprNode> parseUnary(int d)
    {
        depth(d);
        if (tok_.type == Token::Op && (tok_.text == QLatin1String("-") || tok_.text == QLatin1String("+"))) {
            QString op = tok_.text;
            advance();
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Unary;
            n->name = op;
            n->args.push_back(parseUnary(d + 1));
            return n;
        }
        return parsePrimary(d + 1);
    }
    std::unique_ptr<ExprNode> parsePrimary(int d)
    {
        depth(d);
        auto n = std::make_unique<ExprNode>();
        switch (tok_.type) {
        case Token::Number: {
            if (tok_.text.contains(QLatin1Char('.'))) {
                // The number of typed decimals sets the scale: for "12.50" it is 5 - 2 - 1 = 2,
                // capped at 18. A literal with a dot thus becomes a Decimal and not a double,
                // which keeps sums with it exact.
                const int decimals = int(tok_.text.size() - tok_.text.indexOf(QLatin1Char('.')) - 1);
                auto dec = Decimal::parse(tok_.text, std::min(decimals, 18));
                if (!dec) fail();
                n->value = QVariant::fromValue(*dec);
            } else {
                bool ok = false;
                const qint64 v = tok_.text.toLongLong(&ok);
                // A whole number above 9223372036854775807 does not fit qint64 and is reported as
                // a syntax error.
                if (!ok) fail();
                n->value = v;
            }
            advance();
            return n;
        }
        case Token::String:
            n->value = tok_.text;
            advance();
            return n;
        case Token::LParen: {
            advance();
            auto inner = parseOr(d + 1);
            if (tok_.type != Token::RParen) fail();
            advance();
            // Brackets leave no node of their own; the shape of the tree already holds the
            // grouping.
            return inner;
        }
        case Token::Quoted:
        case Token::Ident:
            break;
        default:
            fail();
        }
        // A name: literal word, variable, function call or a dotted field reference.
        const bool quoted = tok_.type == Token::Quoted;
        // Quoting matters from here on: a name in double quotes cannot be a function call nor the
        // words true, false and null, so "true" in quotes is a variable.
        QStringList parts{tok_.text};
        advance();
        if (!quoted && parts.size() == 1 && tok_.type == Token::LParen) {
            n->kind = ExprNode::Call;
            n->name = parts.first();
            // Function names are folded to upper case and variable names (below) to lower case.
            // The comparisons in callKindOf, isAggregateName and builtin rely on the upper-case
            // key; the name keeps its typed form.
            n->key = n->name.toUpper();
            advance();
            // An empty argument list is allowed, but not a trailing comma: in "F(a,)" parseOr
            // meets the closing bracket and fails.
            if (tok_.type != Token::RParen) {
                for (;;) {
                    n->args.push_back(parseOr(d + 1));
                    if (tok_.type == Token::Comma) {
                        advance();
                        continue;
                    }
                    break;
                }
            }
            if (tok_.type != Token::RParen) fail();
            advance();
            return n;
        }
        while (tok_.type == Token::Dot) {
            advance();
            if (tok_.type != Token::Ident && tok_.type != Token::Quoted) fail();
            parts << tok_.text;
            advance();
        }
        if (parts.size() == 1) {
            if (!quoted && parts.first().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                n->value = true;
                return n;
            }
            if (!quoted && parts.first().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                n->value = false;
                return n;
            }
            // The node is returned as it was made, with no value set, and stands for the literal
            // null.
            if (!quoted && parts.first().compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return n;
            n->kind = ExprNode::Variable;
            n->name = parts.first();
            n->key = n->name.toLower();
            return n;
        }
        // The last part is the field and the rest, joined again by dots, its owner: a.b.c gives
        // the name "a.b" and the field "c".
        n->kind = ExprNode::Field;
        n->field = parts.takeLast();
        n->name = parts.join(QLatin1Char('.'));
        return n;
    }

    const QString& s_;
    Lexer lex_;
    Token tok_;
};

bool isIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}
bool isDecimal(const QVariant& v) { return v.metaType() == QMetaType::fromType<Decimal>(); }
double toDouble(const QVariant& v)
{
    if (isDecimal(v)) return v.value<Decimal>().toDouble();
    // Text may carry a decimal comma: "1,5" gives 1.5. Text that is no number counts as 0, without
    // an error.
    if (v.typeId() == QMetaType::QString) return v.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    return v.toDouble();
}
// Meant for integers, Decimals and null, which counts as 0. Callers test the types first, because
// a double would lose its fraction here.
Decimal toDecimal(const QVariant& v)
{
    if (isDecimal(v)) return v.value<Decimal>();
    return Decimal::fromInt(v.toLongLong());
}

QString toText(const QVariant& v)
{
    if (data::isNullValue(v)) return QString();
    if (isDecimal(v) || v.typeId() == QMetaType::Double) {
        // Joined to text, numbers read as typed in Polish: no trailing zeros, a decimal comma.
        QString t = isDecimal(v) ? v.value<Decimal>().toString() : QString::number(v.toDouble(), 'f', 10);
        // Zeros are cut only when there is a decimal point, otherwise 100 would shrink to 1.
        // Examples: 12.50 gives "12,5" and 3.00 gives "3". A double is first rounded to 10 places.
        if (t.contains(QLatin1Char('.'))) {
            while (t.endsWith(QLatin1Char('0'))) t.chop(1);
            if (t.endsWith(QLatin1Char('.'))) t.chop(1);
        }
        return t.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return textOf(v);
}

QVariant arith(const QString& op, const QVariant& a, const QVariant& b)
{
    // Must come before the numeric branches: one text operand turns + into joining, so '5' + 3 is
    // "53", while '5' - 3 is 2. A null joined to text adds nothing.
    if (op == QLatin1String("+") && (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString))
        return toText(a) + toText(b);
    if (op == QLatin1String("+")) return addNumbers(a, b);
    // Two nulls give null for the remaining operators, before any test of the divisor. A single
    // null counts as 0 further down: null - 5 is -5, and 5 / null is a division by zero.
    if (data::isNullValue(a) && data::isNullValue(b)) return QVariant();
    if (op == QLatin1String("-")) {
        if ((isIntegral(a) || isDecimal(a) || data::isNullValue(a)) && (isIntegral(b) || isDecimal(b) || data::isNullValue(b))) {
            // Two integers stay a qint64; a Decimal or a null on either side makes the result a
            // Decimal; any other operand takes the double path below.
            if (isIntegral(a) && isIntegral(b)) return a.toLongLong() - b.toLongLong();
            return QVariant::fromValue(toDecimal(a) - toDecimal(b));
        }
        return toDouble(a) - toDouble(b);
    }
    if (op == QLatin1String("*")) {
        if (isIntegral(a) && isIntegral(b)) return a.toLongLong() * b.toLongLong();
        // Only two integers multiply exactly as whole numbers; with a Decimal operand the product
        // is a double, unlike in addition and subtraction.
        return toDouble(a) * toDouble(b);
    }
    if (op == QLatin1String("div") || op == QLatin1String("mod")) {
        const qint64 y = b.toLongLong();
        if (y == 0) throw ReportError(QStringLiteral("Dzielenie przez zero w wyrażeniu."));
        // Division truncates towards zero and the remainder takes the sign of the left operand: -7
        // div 2 is -3 and -7 mod 2 is -1.
        return op == QLatin1String("div") ? a.toLongLong() / y : a.toLongLong() % y;
    }
    // Only "/" is left here, and it divides as double even for integers: 7 / 2 is 3.5.
    const double y = toDouble(b);
    if (y == 0) throw ReportError(QStringLiteral("Dzielenie przez zero w wyrażeniu."));
    return toDouble(a) / y;
}

// A figure's text as FormatFloat makes it, from its picture and value.
QString formatFloat(const QVariant& picture, const QVariant& value)
{
    // A null figure prints as empty text whatever the picture, instead of as a formatted zero.
    if (data::isNullValue(value)) return QString();
    if (isDecimal(value)) return data::formatNumber(value.value<Decimal>(), textOf(picture));
    return data::formatNumber(toDouble(value), textOf(picture));
}

// The arguments of a built-in function, each read where it stands (a literal, a steady value
// kept by its node, or the value just worked out).
struct Arguments {
    // Points at an array of pointers owned by the caller; both the array and the values must stay
    // alive during the call.
    const QVariant* const* at;
    qsizetype count;
    qsizetype size() const { return count; }
    const QVariant& operator[](qsizetype i) const { return *at[i]; }
};

// Expects the upper-case name. When no branch matches, known becomes false and the caller turns to
// the context. A function added here must also be listed in isBuiltinName, else callKindOf takes
// it for a registered one and this branch is not reached.
QVariant builtin(const QString& f, const Arguments& a, bool& known)
{
    known = true;
    auto need = [&](int n) {
        if (a.size() != n) throw ReportError(QStringLiteral("Funkcja %1 wymaga %2 argumentów.").arg(f).arg(n));
    };
    if (f == QLatin1String("FORMATFLOAT")) {
        need(2);
        return formatFloat(a[0], a[1]);
    }
    if (f == QLatin1String("FORMATDATETIME")) {
        need(2);
        // A QDateTime is formatted as such to keep its time; other values are reduced to a date.
        // The picture goes straight to Qt, so it follows Qt's format letters.
        if (a[1].typeId() == QMetaType::QDateTime) return a[1].toDateTime().toString(a[0].toString());
        return a[1].toDate().toString(a[0].toString());
    }
    if (f == QLatin1String("DATETOSTR")) {
        need(1);
        return a[0].toDate().toString(QStringLiteral("dd.MM.yyyy"));
    }
    if (f == QLatin1String("UPPERCASE")) { need(1); return toText(a[0]).toUpper(); }
    if (f == QLatin1String("LOWERCASE")) { need(1); return toText(a[0]).toLower(); }
    if (f == QLatin1String("TRIM")) { need(1); return toText(a[0]).trimmed(); }
    if (f == QLatin1String("LENGTH")) { need(1); return qint64(toText(a[0]).size()); }
    if (f == QLatin1String("STR") || f == QLatin1String("INTTOSTR")) { need(1); return toText(a[0]); }
    if (f == QLatin1String("COPY")) {
        need(3);
        // Positions count from 1: COPY('Faktura', 2, 3) gives "akt". A start below 1 is raised to
        // 1. A negative length becomes 0, because mid() would take it as "to the end".
        return toText(a[0]).mid(std::max<qint64>(a[1].toLongLong(), 1) - 1, std::max<qint64>(a[2].toLongLong(), 0));
    }
    // The sought text comes first: POS('k', 'Faktura') is 3. When it is not found, indexOf gives
    // -1 and the result is 0. Case matters.
    if (f == QLatin1String("POS")) { need(2); return qint64(toText(a[1]).indexOf(toText(a[0])) + 1); }
    if (f == QLatin1String("ABS")) {
        need(1);
        if (isIntegral(a[0])) return std::llabs(a[0].toLongLong());
        if (isDecimal(a[0])) { Decimal d = a[0].value<Decimal>(); return QVariant::fromValue(d.units() < 0 ? -d : d); }
        return std::fabs(toDouble(a[0]));
    }
    if (f == QLatin1String("ROUND")) {
        // One or two arguments are accepted; with any other count need(1) is certain to throw.
        if (a.size() != 1 && a.size() != 2) need(1);
        const int places = a.size() == 2 ? int(a[1].toLongLong()) : 0;
        // The places are held within 0 to 18, so a negative count rounds to whole units. An
        // integer is returned unchanged whatever the places; a double comes back as a Decimal.
        if (isDecimal(a[0])) return QVariant::fromValue(a[0].value<Decimal>().rescaled(std::clamp(places, 0, 18)));
        if (isIntegral(a[0])) return a[0];
        try {
            return QVariant::fromValue(Decimal::fromDouble(toDouble(a[0]), std::clamp(places, 0, 18)));
        } catch (const DecimalRangeError& e) {
            // Turned into a ReportError so that a figure out of Decimal's range fails in the same
            // way as other expression errors.
            throw ReportError(QStringLiteral("ROUND: %1").arg(e.text()));
        }
    }
    known = false;
    return QVariant();
}

}  // namespace

ExprPtr parseExpression(const QString& text)
{
    // Checked before any parsing, which also keeps the text quoted in later messages within the
    // limit.
    if (text.size() > kMaxExpressionLength)
        throw ReportError(QStringLiteral("Wyrażenie jest zbyt długie (%1 znaków).").arg(text.size()));
    Parser p(text);
    // The tree is handed over by release(), so the ExprPtr becomes its owner. Nodes hold their own
    // strings and do not refer to the text after this returns.
    return ExprPtr(p.parseAll().release());
}

bool isAggregateName(const QString& n)
{
    return n == QLatin1String("SUM") || n == QLatin1String("COUNT") || n == QLatin1String("AVG") || n == QLatin1String("MIN") ||
           n == QLatin1String("MAX");
}

bool isNumber(const QVariant& v) { return isIntegral(v) || isDecimal(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

// Null is false and a number is true unless it is zero. Text is false when empty, "0" or "false"
// in any case; other text is true, even "0,00".
bool toBool(const QVariant& v)
{
    if (data::isNullValue(v)) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isDecimal(v)) return v.value<Decimal>().units() != 0;
    if (isNumber(v)) return toDouble(v) != 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = textOf(v);
        return !s.isEmpty() && s.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 && s != QLatin1String("0");
    }
    return v.toBool();
}

QVariant addNumbers(const QVariant& a, const QVariant& b)
{
    // Null is neutral here: null + 5 gives 5 in its own type, and only null + null stays null.
    // This differs from subtraction, where a null makes the result a Decimal.
    if (data::isNullValue(a)) return data::isNullValue(b) ? QVariant() : b;
    if (data::isNullValue(b)) return a;
    if (isIntegral(a) && isIntegral(b)) return a.toLongLong() + b.toLongLong();
    if ((isIntegral(a) || isDecimal(a)) && (isIntegral(b) || isDecimal(b))) return QVariant::fromValue(toDecimal(a) + toDecimal(b));
    return toDouble(a) + toDouble(b);
}

int compareVariants(const QVariant& a, const QVariant& b)
{
    // Null equals null and sorts before any other value, so "x = null" is a working test and null
    // < 0 is true.
    if (data::isNullValue(a) || data::isNullValue(b)) return data::isNullValue(a) == data::isNullValue(b) ? 0 : (data::isNullValue(a) ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        if (isIntegral(a) && isIntegral(b)) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        // An integer is raised to Decimal for the comparison, so 10 equals 10.00 without passing
        // through double.
        if ((isIntegral(a) || isDecimal(a)) && (isIntegral(b) || isDecimal(b))) {
            const auto c = toDecimal(a) <=> toDecimal(b);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        const double x = toDouble(a), y = toDouble(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate) {
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    }
    // When either side is a truth value, both are read as one: true equals 'abc', since toBool
    // holds that text to be true.
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool) return int(toBool(a)) - int(toBool(b));
    // What is left is compared as text, case included. A number against text is therefore no
    // numeric comparison: 10 < '9' is true because "1" sorts before "9", and 1.50 equals '1,5'
    // through toText.
    return QString::compare(toText(a), toText(b));
}

namespace {

// What a call calls, kept in the node: the name decides it once.
// FormatFloat is a built-in function known apart: a print's figures are made by it.
enum CallKind : qint8 { AggregateCall, IifCall, BuiltinCall, FormatFloatCall, RegisteredCall };
bool isBuiltin(CallKind k) { return k == BuiltinCall || k == FormatFloatCall; }

// Must name the same functions as the branches of builtin. A name listed here without a branch
// there is passed on to the context's call().
bool isBuiltinName(const QString& f)
{
    for (const char* name : {"FORMATFLOAT", "FORMATDATETIME", "DATETOSTR", "UPPERCASE", "LOWERCASE", "TRIM", "LENGTH", "STR", "INTTOSTR",
                             "COPY", "POS", "ABS", "ROUND"})
        if (f == QLatin1String(name)) return true;
    return false;
}

enum BinaryOp { AndOp, OrOp, EqOp, NeOp, LtOp, GtOp, LeOp, GeOp, ArithOp };

int binaryOpOf(const QString& name)
{
    static const std::pair<const char*, BinaryOp> ops[] = {{"and", AndOp}, {"or", OrOp}, {"=", EqOp}, {"<>", NeOp},
                                                           {"<", LtOp},    {">", GtOp}, {"<=", LeOp}, {">=", GeOp}};
    for (const auto& [text, op] : ops)
        if (name == QLatin1String(text)) return op;
    // Any operator not in the table is left to arith, which looks at the name again.
    return ArithOp;
}

CallKind callKindOf(const ExprNode& n)
{
    // A negative kind means not yet decided. The kind depends on the name alone, so it stays valid
    // across preparations. Aggregates, IIF and built-in names are tested first and so win over a
    // registered function of the same name.
    if (n.callKind < 0) {
        const QString& upper = n.key;
        n.callKind = isAggregateName(upper)                  ? AggregateCall
                     : upper == QLatin1String("IIF")         ? IifCall
                     : upper == QLatin1String("FORMATFLOAT") ? FormatFloatCall
                     : isBuiltinName(upper)                  ? BuiltinCall
                                                             : RegisteredCall;
    }
    return CallKind(n.callKind);
}

// Marks a node and its parts steady or not for the preparation of `stamp`.
bool markSteady(const ExprNode& n, EvalContext& ctx, quint64 stamp)
{
    if (n.steadyStamp == stamp) return n.steady;
    bool steady = true;
    // markSteady stands left of && so that every part is visited and its old value dropped, even
    // after another part has proved unsteady.
    for (const auto& a : n.args) steady = markSteady(*a, ctx, stamp) && steady;
    switch (n.kind) {
    case ExprNode::Literal:
    case ExprNode::Unary:
    case ExprNode::Binary:
        break;
    case ExprNode::Field:
        steady = false;
        break;
    case ExprNode::Variable:
        steady = ctx.steadyVariable(n);
        break;
    case ExprNode::Call:
        switch (callKindOf(n)) {
        case AggregateCall: steady = false; break;
        case IifCall:
        case BuiltinCall:
        case FormatFloatCall: break;
        // Steady arguments are not enough: the context must also declare that the function gives
        // the same result throughout the preparation.
        case RegisteredCall: steady = steady && ctx.steadyFunction(n); break;
        }
        break;
    }
    n.steady = steady;
    // A value held from an earlier preparation must not outlive its stamp. The stamp is written
    // last, so when the context throws above, the node is marked anew next time.
    n.steadyHeld = false;
    n.steadyValue = QVariant();
    n.steadyStamp = stamp;
    return steady;
}

QVariant evaluateNode(const ExprNode& n, EvalContext& ctx);
const QVariantList& registeredArguments(const ExprNode& n, EvalContext& ctx);

// Every argument worked out into a new list that the call's node then keeps.
void keepEvaluated(const ExprNode& n, EvalContext& ctx)
{
    QVariantList many;
    many.reserve(qsizetype(n.args.size()));
    for (const auto& a : n.args) many << evaluate(*a, ctx);
    // Swapped in only when complete: if an argument throws, the node keeps its former list.
    n.callArgs.swap(many);
}

// Arguments worked out (`given`; those made into `spare` are taken from there) put into the list
// the call's node keeps.
void keepArguments(const ExprNode& n, const QVariant* const* given, QVariant* spare, size_t count)
{
    QVariantList& args = n.callArgs;
    args.resize(qsizetype(count));
    for (size_t i = 0; i < count; ++i) {
        // The address tells whose value it is. One made into a spare is free to be swapped out;
        // one that belongs to another node must be copied, because that node will be read again.
        if (given[i] == &spare[i]) args[qsizetype(i)].swap(spare[i]);
        else args[qsizetype(i)] = *given[i];
    }
}

// A node's value where it stands when it has one (a literal, a steady value kept for the
// preparation), else worked out into `spare`: read without a copy.
const QVariant& evaluateRef(const ExprNode& n, EvalContext& ctx, QVariant& spare)
{
    if (n.kind == ExprNode::Literal) return n.value;
    // A stamp of 0 means that no preparation is running; nothing is then taken as steady.
    if (const quint64 stamp = ctx.steadyStamp()) {
        if (n.steadyStamp != stamp) markSteady(n, ctx, stamp);
        if (n.steady) {
            // Worked out at first use and not when marked, so a steady part that is never reached
            // is never computed. The flag is set after the value, so a throw leaves nothing held.
            if (!n.steadyHeld) {
                n.steadyValue = evaluateNode(n, ctx);
                n.steadyHeld = true;
            }
            return n.steadyValue;
        }
    }
    spare = evaluateNode(n, ctx);
    return spare;
}

QVariant evaluateNode(const ExprNode& n, EvalContext& ctx)
{
    switch (n.kind) {
    case ExprNode::Literal: return n.value;
    case ExprNode::Field: return ctx.fieldValue(n);
    case ExprNode::Variable: return ctx.variable(n);
    case ExprNode::Unary: {
        QVariant spare;
        const QVariant& v = evaluateRef(*n.args[0], ctx, spare);
        if (n.name == QLatin1String("not")) return !toBool(v);
        if (n.name == QLatin1String("+")) return v;
        // Minus is 0 - v, so the type rules of arith apply: an integer stays an integer, a Decimal
        // a Decimal, and a null becomes a Decimal 0.
        return arith(QStringLiteral("-"), qint64(0), v);
    }
    case ExprNode::Binary: {
        // The operator, told from its name once (kept in the node's cacheB).
        if (n.cacheB < 0) n.cacheB = binaryOpOf(n.name);
        const BinaryOp op = BinaryOp(n.cacheB);
        // Two spares are needed, since the references to both operands are in use at the same
        // time.
        QVariant spareA, spareB;
        // The right side is worked out only when the left one has not settled the result: "x <> 0
        // and 10 / x > 1" does not divide when x is 0.
        if (op == AndOp) return toBool(evaluateRef(*n.args[0], ctx, spareA)) && toBool(evaluateRef(*n.args[1], ctx, spareB));
        if (op == OrOp) return toBool(evaluateRef(*n.args[0], ctx, spareA)) || toBool(evaluateRef(*n.args[1], ctx, spareB));
        const QVariant& a = evaluateRef(*n.args[0], ctx, spareA);
        const QVariant& b = evaluateRef(*n.args[1], ctx, spareB);
        switch (op) {
        case EqOp: return compareVariants(a, b) == 0;
        case NeOp: return compareVariants(a, b) != 0;
        case LtOp: return compareVariants(a, b) < 0;
        case GtOp: return compareVariants(a, b) > 0;
        case LeOp: return compareVariants(a, b) <= 0;
        case GeOp: return compareVariants(a, b) >= 0;
        default: return arith(n.name, a, b);
        }
    }
    case ExprNode::Call: {
        const QString& upper = n.key;
        const CallKind kind = callKindOf(n);
        // The arguments are not worked out here: the context gets the node itself and decides how
        // to use them.
        if (kind == AggregateCall) return ctx.aggregate(n, upper);
        if (kind == IifCall) {
            if (n.args.size() != 3) throw ReportError(QStringLiteral("Funkcja IIF wymaga 3 argumentów."));
            QVariant spare;
            // Only the chosen branch is evaluated, so IIF(x = 0, 0, 10 / x) does not fail for x =
            // 0.
            return evaluate(*n.args[toBool(evaluateRef(*n.args[0], ctx, spare)) ? 1 : 2], ctx);
        }
        // The arguments are worked out first, each read where it stands (a call among them uses
        // its own list); a registered function is then given them in a list its node keeps.
        if (!isBuiltin(kind)) return ctx.call(n, upper, registeredArguments(n, ctx));
        const size_t count = n.args.size();
        QVariantList& args = n.callArgs;
        // Up to four arguments need no heap list: the spares on the stack hold computed values,
        // and the pointers lead either to them or to values kept in nodes.
        if (count <= 4) {
            QVariant spare[4];
            const QVariant* given[4];
            for (size_t i = 0; i < count; ++i) given[i] = &evaluateRef(*n.args[i], ctx, spare[i]);
            bool known = false;
            QVariant v = builtin(upper, Arguments{given, qsizetype(count)}, known);
            if (known) return v;
            keepArguments(n, given, spare, count);
        } else {
            keepEvaluated(n, ctx);
            std::vector<const QVariant*> given;
            for (const QVariant& v : std::as_const(args)) given.push_back(&v);
            bool known = false;
            QVariant v = builtin(upper, Arguments{given.data(), qsizetype(given.size())}, known);
            if (known) return v;
        }
        return ctx.call(n, upper, args);
    }
    }
    return QVariant();
}

// A registered function's arguments worked out into the list its node keeps, as a call of it
// works them out.
const QVariantList& registeredArguments(const ExprNode& n, EvalContext& ctx)
{
    // The reference returned leads to the node's own list, which the next evaluation of the same
    // call overwrites unless its arguments are steady.
    QVariantList& args = n.callArgs;
    const quint64 stamp = ctx.steadyStamp();
    if (stamp && n.callArgsStamp == stamp) return args;
    const size_t count = n.args.size();
    // Arguments that keep their values while the report is prepared (literals, steady parts) are
    // kept in the list for the rest of the preparation: a call on every row asks them once.
    bool steady = stamp != 0;
    // Stops at the first argument that is not steady; evaluateRef marks the remaining ones when it
    // reads them.
    for (size_t i = 0; steady && i < count; ++i) {
        const ExprNode& a = *n.args[i];
        if (a.kind != ExprNode::Literal && a.steadyStamp != stamp) markSteady(a, ctx, stamp);
        steady = a.kind == ExprNode::Literal || a.steady;
    }
    // Cleared before the list is rewritten, so that a throw halfway cannot leave a partly filled
    // list marked as finished.
    n.callArgsStamp = 0;
    if (count <= 4) {
        QVariant spare[4];
        const QVariant* given[4];
        for (size_t i = 0; i < count; ++i) given[i] = &evaluateRef(*n.args[i], ctx, spare[i]);
        keepArguments(n, given, spare, count);
    } else {
        keepEvaluated(n, ctx);
    }
    if (steady) n.callArgsStamp = stamp;
    return args;
}

}  // namespace

// Returns true with the result in text, or false with it in value; the other output is then not
// set. It saves the detour of a figure through QVariant: where the context can give a plain
// double, FormatFloat formats it directly.
bool evaluateText(const ExprNode& n, EvalContext& ctx, QString& text, QVariant& value)
{
    // A value kept for the preparation is read as evaluate() reads it.
    const quint64 stamp = ctx.steadyStamp();
    if (stamp && n.steadyStamp != stamp) markSteady(n, ctx, stamp);
    // A steady node skips the shortcuts below, so that its held value is used instead of being
    // formatted again for each call.
    const bool kept = stamp && n.steady;
    if (!kept && n.kind == ExprNode::Literal && data::isNullValue(n.value)) {
        text = QString();
        return true;
    }
    // With a wrong number of arguments the shortcut is passed over, and evaluate() below reports
    // the error. The same holds for FormatFloat.
    if (!kept && n.kind == ExprNode::Call && n.args.size() == 3 && callKindOf(n) == IifCall) {
        QVariant spare;
        // Recursion into the chosen branch lets a FormatFloat nested in IIF use its shortcut too.
        return evaluateText(*n.args[toBool(evaluateRef(*n.args[0], ctx, spare)) ? 1 : 2], ctx, text, value);
    }
    if (!kept && n.kind == ExprNode::Call && n.args.size() == 2 && callKindOf(n) == FormatFloatCall) {
        QVariant sparePicture, spareValue;
        const QVariant& picture = evaluateRef(*n.args[0], ctx, sparePicture);
        const ExprNode& figure = *n.args[1];
        double real = 0;
        // When fieldReal gives no double, the figure goes through evaluateRef in the last branch,
        // where formatFloat turns a null into empty text.
        if (figure.kind == ExprNode::Field && ctx.fieldReal(figure, real)) {
            text = data::formatNumber(real, textOf(picture));
        } else if (figure.kind == ExprNode::Call && callKindOf(figure) == RegisteredCall && !(stamp && figure.steadyStamp == stamp && figure.steady) &&
                   ctx.hasRealForm(figure)) {
            // Its arguments are worked out once, for either form.
            const QVariantList& args = registeredArguments(figure, ctx);
            if (ctx.callReal(figure, args, real)) text = data::formatNumber(real, textOf(picture));
            else text = formatFloat(picture, ctx.call(figure, figure.key, args));
        } else {
            text = formatFloat(picture, evaluateRef(figure, ctx, spareValue));
        }
        return true;
    }
    value = evaluate(n, ctx);
    return false;
}

QVariant evaluate(const ExprNode& n, EvalContext& ctx)
{
    QVariant spare;
    const QVariant& v = evaluateRef(n, ctx, spare);
    // Returning the local by name lets it be moved; returning v would copy it. A value that
    // belongs to a node has to be copied, since the node keeps it.
    if (&v == &spare) return spare;
    return v;
}

}  // namespace tarvo::report
