/*
 * Parses report expressions, and texts with bracketed placeholders, into trees of ReportExprNode,
 * and evaluates them against a ReportExprContext that supplies field values, names and aggregate
 * results. The recursive-descent Parser goes from "or" down to "and", "not", comparison, sum,
 * product, unary minus and primary. It builds shared, immutable nodes and checks both its own
 * recursion and each node's depth against kMaxExprDepth. Evaluation runs nulls, numbers, dates and
 * texts through Compare, Comparison and Arithmetic; division by zero and non-finite results give
 * an unset value. ReportText splits a text into literal and expression segments and joins their
 * formatted results.
 */
#include "ReportExpression.h"

#include "ReportData.h"
#include "ReportFormat.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

// One struct serves every kind; the fields a kind does not use stay empty. Nodes are held as
// shared pointers to const, so subtrees can be shared once built.
struct ReportExprNode {
    enum class Kind { Literal, Field, Name, Unary, Binary, Iif, Format, Greatest, Pos, Copy, Upper, Aggregate };
    Kind kind = Kind::Literal;
    QVariant literal;
    QString dataset, field; // Field
    QString name;           // Name, and the operator of Unary and Binary
    std::vector<std::shared_ptr<const ReportExprNode>> args;
    ReportAggregate aggregate;
    // Set by measured(); literals and other leaves keep 1.
    int depth = 1; // of the tree below and including this node
};

namespace {

using Node = ReportExprNode;
using NodePtr = std::shared_ptr<const Node>;

bool IsNameStart(QChar ch)
{
    return ch.isLetter() || ch == QLatin1Char('_');
}

bool IsNameChar(QChar ch)
{
    // Names start with a letter of any script, or an underscore. Digits and "#" may follow but
    // cannot start a name.
    return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('#');
}

bool IsKeyword(const QString &word)
{
    // Keywords match regardless of case, so "AND" or "Not" cannot serve as names.
    const QString w = word.toLower();
    return w == QLatin1String("and") || w == QLatin1String("or") || w == QLatin1String("not");
}

// Parsing, evaluating and freeing recurse along the tree: its depth is bounded so that a
// hostile template cannot exhaust the stack ("------1", thousands of brackets, "1+1+1...").
constexpr int kMaxExprDepth = 200;

// One Parser per text. m_pos is the read position that error messages report, and every failure
// throws ReportExprError.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    NodePtr parseAll()
    {
        skipSpace();
        // A text of only blanks is refused here. ReportExpr::parse never passes one, because it
        // trims first and skips empty text.
        if (atEnd())
            fail(QStringLiteral("Ausdruck erwartet"));
        NodePtr node = parseOr();
        skipSpace();
        // Anything left after a complete expression is an error: "1 2" fails at the "2".
        if (!atEnd())
            fail(QStringLiteral("unerwartetes Zeichen '%1'").arg(m_text.at(m_pos)));
        return node;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        // A huge expression is named by its start only.
        const QString shown = m_text.size() > 100 ? m_text.left(100) + QStringLiteral("...") : m_text;
        // The position is shown counting from one: m_pos 0 is reported as place 1.
        throw ReportExprError(QStringLiteral("Fehler im Ausdruck \"%1\" an Stelle %2: %3")
                                  .arg(shown).arg(m_pos + 1).arg(what));
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek(int ahead = 0) const
    {
        const qsizetype i = m_pos + ahead;
        // Past the end this gives a null QChar, which no character test matches, so lookahead
        // needs no bounds checks.
        return i < m_text.size() ? m_text.at(i) : QChar();
    }
    void skipSpace()
    {
        while (!atEnd() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    bool accept(const QString &symbol)
    {
        skipSpace();
        // The position only moves when the symbol matches; blanks before it are skipped either
        // way.
        if (m_text.mid(m_pos, symbol.size()) != symbol)
            return false;
        m_pos += symbol.size();
        return true;
    }
    bool acceptKeyword(const QString &word)
    {
        skipSpace();
        const qsizetype end = m_pos + word.size();
        if (m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        // A keyword must not run on into a name: "order" does not match "or", and "and_x" stays a
        // name.
        if (end < m_text.size() && IsNameChar(m_text.at(end)))
            return false;
        m_pos = end;
        return true;
    }
    void expect(const QString &symbol)
    {
        if (!accept(symbol))
            fail(QStringLiteral("'%1' erwartet").arg(symbol));
    }

    // Counts one level of the parser's own recursion while it lives.
    class Nesting
    {
    public:
        explicit Nesting(Parser &parser) : m_parser(parser)
        {
            // Counts one level on construction and throws past the limit. The destructor undoes
            // the count, also while an exception unwinds.
            if (++m_parser.m_nesting > kMaxExprDepth)
                m_parser.tooDeep();
        }
        ~Nesting() { --m_parser.m_nesting; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Parser &m_parser;
    };

    [[noreturn]] void tooDeep() const
    {
        fail(QStringLiteral("zu tief geschachtelt (höchstens %1 Ebenen)").arg(kMaxExprDepth));
    }
    // Sets the node's depth from its children and refuses a tree that grew too deep.
    std::shared_ptr<Node> measured(std::shared_ptr<Node> node) const
    {
        // Depth is the deepest child plus one, including an aggregate's argument, which is not
        // kept in args. For "1+2*3" the "*" node has depth 2 and the "+" node depth 3.
        int below = 0;
        for (const NodePtr &arg : node->args)
            below = std::max(below, arg->depth);
        if (node->aggregate.argument)
            below = std::max(below, node->aggregate.argument->depth);
        node->depth = below + 1;
        // This catches long flat chains built by the loops, such as "1+1+1…". Those loops do not
        // recurse, so the Nesting count alone would not see them.
        if (node->depth > kMaxExprDepth)
            tooDeep();
        return node;
    }

    NodePtr makeBinary(const QString &op, NodePtr left, NodePtr right) const
    {
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Binary;
        node->name = op;
        node->args = {std::move(left), std::move(right)};
        return measured(std::move(node));
    }
    NodePtr makeUnary(const QString &op, NodePtr operand) const
    {
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Unary;
        node->name = op;
        node->args = {std::move(operand)};
        return measured(std::move(node));
    }

    NodePtr parseOr()
    {
        // Only parseOr and the recursive prefix operators count nesting. Every bracket and
        // argument passes through parseOr, so "((1))" counts one level per bracket.
        const Nesting nesting(*this);
        NodePtr left = parseAnd();
        // The loop makes "a or b or c" group as (a or b) or c; "and", "+" and "*" group the same
        // way.
        while (acceptKeyword(QStringLiteral("or")))
            left = makeBinary(QStringLiteral("or"), left, parseAnd());
        return left;
    }
    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (acceptKeyword(QStringLiteral("and")))
            left = makeBinary(QStringLiteral("and"), left, parseNot());
        return left;
    }
    NodePtr parseNot()
    {
        // "not not x" recurses once per "not", and each level is counted.
        if (acceptKeyword(QStringLiteral("not"))) {
            const Nesting nesting(*this);
            return makeUnary(QStringLiteral("not"), parseNot());
        }
        return parseComparison();
    }
    NodePtr parseComparison()
    {
        NodePtr left = parseSum();
        // Two-character operators are tried first, so "<=" is not read as "<" then "=". Only one
        // comparison is taken per level: in "a < b < c" the "< c" is left over and parseAll fails.
        static const QStringList ops = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                        QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral(">")};
        for (const QString &op : ops)
            if (accept(op))
                return makeBinary(op, left, parseSum());
        return left;
    }
    NodePtr parseSum()
    {
        NodePtr left = parseProduct();
        for (;;) {
            if (accept(QStringLiteral("+")))
                left = makeBinary(QStringLiteral("+"), left, parseProduct());
            else if (accept(QStringLiteral("-")))
                left = makeBinary(QStringLiteral("-"), left, parseProduct());
            else
                return left;
        }
    }
    NodePtr parseProduct()
    {
        NodePtr left = parseUnary();
        for (;;) {
            if (accept(QStringLiteral("*")))
                left = makeBinary(QStringLiteral("*"), left, parseUnary());
            else if (accept(QStringLiteral("/")))
                left = makeBinary(QStringLiteral("/"), left, parseUnary());
            else
                return left;
        }
    }
    NodePtr parseUnary()
    {
        // Unary minus binds tighter than "*" and "/", so "-2*3" is (-2)*3, and "--1" recurses once
        // per sign.
        if (accept(QStringLiteral("-"))) {
            const Nesting nesting(*this);
            return makeUnary(QStringLiteral("-"), parseUnary());
        }
        return parsePrimary();
    }

    NodePtr parsePrimary()
    {
        skipSpace();
        if (atEnd())
            fail(QStringLiteral("unerwartetes Ende"));
        const QChar ch = peek();
        // A bracket returns the inner node itself; no node marks it in the tree.
        if (accept(QStringLiteral("("))) {
            NodePtr inner = parseOr();
            expect(QStringLiteral(")"));
            return inner;
        }
        // Number literals have no sign and no exponent; a leading minus is the unary operator.
        if (ch.isDigit())
            return parseNumber();
        if (ch == QLatin1Char('\''))
            return literal(readQuoted(QLatin1Char('\'')));
        // Double quotes are only valid after a dataset name and a dot, so a leading one gets a
        // hint about quoting instead.
        if (ch == QLatin1Char('"'))
            fail(QStringLiteral("Texte stehen in einfachen Anführungszeichen, Feldnamen hinter Datenmenge und Punkt"));
        if (IsNameStart(ch))
            return parseName();
        fail(QStringLiteral("unerwartetes Zeichen '%1'").arg(ch));
    }

    static NodePtr literal(const QVariant &value)
    {
        auto node = std::make_shared<Node>();
        node->literal = value;
        return node;
    }

    NodePtr parseNumber()
    {
        const qsizetype start = m_pos;
        // A dot belongs to the number only when a digit follows: "3.5" is one number, while "3."
        // stops before the dot.
        while (!atEnd() && (peek().isDigit() || (peek() == QLatin1Char('.') && peek(1).isDigit())))
            ++m_pos;
        const QString digits = m_text.mid(start, m_pos - start);
        // With a dot the literal is a double, otherwise a 64-bit integer: "42" gives 42, "4.20"
        // gives 4.2.
        if (digits.contains(QLatin1Char('.')))
            return literal(digits.toDouble());
        return literal(digits.toLongLong());
    }

    // A quoted text; the quote doubled stands for itself.
    QString readQuoted(QChar quote)
    {
        // Steps over the opening quote, so m_pos rests on the first character of the text.
        ++m_pos;
        QString out;
        for (;;) {
            if (atEnd())
                fail(QStringLiteral("Anführungszeichen nicht geschlossen"));
            const QChar c = m_text.at(m_pos++);
            if (c == quote) {
                // A doubled quote adds one quote and reading goes on: 'it''s' reads as it's.
                if (peek() != quote)
                    return out;
                ++m_pos;
            }
            out += c;
        }
    }

    QString readWord()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && IsNameChar(peek()))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // A dataset name may contain blanks ("Gespärte Pässe"."NR") as long as no word is a keyword.
    bool tryDatasetName(QString &name)
    {
        // The start is saved so the position can go back fully when the words turn out not to be a
        // dataset name.
        const qsizetype start = m_pos;
        QString words = readWord();
        if (IsKeyword(words)) {
            m_pos = start;
            return false;
        }
        for (;;) {
            // The name ends where a dot followed by a double quote comes right after a word. The
            // dot is consumed and m_pos rests on the quote for readQuoted.
            if (peek() == QLatin1Char('.') && peek(1) == QLatin1Char('"')) {
                name = words;
                ++m_pos;
                return true;
            }
            const qsizetype save = m_pos;
            skipSpace();
            // Words must be separated by blanks, and the next one must start a name. Otherwise the
            // words are no dataset name: the position returns to the first word, and parseName
            // reads it as a plain name.
            if (m_pos == save || atEnd() || !IsNameStart(peek())) {
                m_pos = start;
                return false;
            }
            const QString word = readWord();
            // A keyword stops the attempt: in "x and y", the "and" ends it and "x" is read as a
            // plain name.
            if (IsKeyword(word)) {
                m_pos = start;
                return false;
            }
            // Blanks between words become a single space, so A   B."F" names the dataset "A B".
            words += QLatin1Char(' ') + word;
        }
    }

    NodePtr parseName()
    {
        QString dataset;
        if (tryDatasetName(dataset)) {
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::Field;
            node->dataset = dataset;
            node->field = readQuoted(QLatin1Char('"'));
            return node;
        }
        const QString name = readWord();
        if (IsKeyword(name))
            fail(QStringLiteral("Ausdruck erwartet"));
        skipSpace();
        // Blanks may stand between a name and its bracket, so "SUM (x)" is a call.
        if (peek() == QLatin1Char('('))
            return parseCall(name);
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Name;
        node->name = name;
        return node;
    }

    std::vector<NodePtr> parseArguments()
    {
        expect(QStringLiteral("("));
        std::vector<NodePtr> args;
        // An empty list is accepted here; checkCount decides for each function whether that is
        // allowed.
        if (accept(QStringLiteral(")")))
            return args;
        do {
            args.push_back(parseOr());
        } while (accept(QStringLiteral(",")));
        expect(QStringLiteral(")"));
        return args;
    }

    void checkCount(const QString &function, size_t count, size_t min, size_t max)
    {
        if (count < min || count > max)
            fail(QStringLiteral("falsche Zahl von Argumenten für %1").arg(function));
    }

    NodePtr parseCall(const QString &name)
    {
        const QString upper = name.toUpper();
        // The position of the opening bracket is kept, so an unknown function is reported there
        // and not after its arguments.
        const qsizetype namePos = m_pos;
        std::vector<NodePtr> args = parseArguments();
        auto node = std::make_shared<Node>();
        if (upper == QLatin1String("IIF")) {
            checkCount(name, args.size(), 3, 3);
            node->kind = Node::Kind::Iif;
        } else if (upper == QLatin1String("FORMAT")) {
            checkCount(name, args.size(), 2, 2);
            node->kind = Node::Kind::Format;
        } else if (upper == QLatin1String("GREATEST")) {
            checkCount(name, args.size(), 1, 64);
            node->kind = Node::Kind::Greatest;
        } else if (upper == QLatin1String("UPPER")) {
            checkCount(name, args.size(), 1, 1);
            node->kind = Node::Kind::Upper;
        } else if (upper == QLatin1String("POS")) {
            checkCount(name, args.size(), 2, 2);
            node->kind = Node::Kind::Pos;
        } else if (upper == QLatin1String("COPY")) {
            checkCount(name, args.size(), 2, 3);
            node->kind = Node::Kind::Copy;
        } else {
            static const QStringList aggregates = {QStringLiteral("SUM"), QStringLiteral("COUNT"),
                                                   QStringLiteral("MIN"), QStringLiteral("MAX"),
                                                   QStringLiteral("AVG")};
            const qsizetype which = aggregates.indexOf(upper);
            if (which < 0) {
                m_pos = namePos;
                fail(QStringLiteral("unbekannte Funktion %1").arg(name));
            }
            node->kind = Node::Kind::Aggregate;
            // The index in this list is cast to ReportAggregateKind, so the list's order must
            // match that enum's order.
            node->aggregate.kind = static_cast<ReportAggregateKind>(which);
            const bool isCount = node->aggregate.kind == ReportAggregateKind::Count;
            // COUNT takes only an optional band name; the others take a value and an optional band
            // name, as in SUM(x), SUM(x, Detail), COUNT() and COUNT(Detail).
            checkCount(name, args.size(), isCount ? 0 : 1, isCount ? 1 : 2);
            const size_t bandArg = isCount ? 0 : 1;
            if (args.size() > bandArg) {
                // The band must be a bare name, so SUM(x, 'Detail') fails.
                if (args[bandArg]->kind != Node::Kind::Name)
                    fail(QStringLiteral("Name eines Datenbands erwartet in %1").arg(name));
                node->aggregate.band = args[bandArg]->name;
                // The band argument is always the last one, so pop_back removes exactly it.
                args.pop_back();
            }
            // The value moves into aggregate.argument and args is cleared, so measured() and Walk
            // reach it only through the aggregate.
            if (!isCount)
                node->aggregate.argument = args.front();
            args.clear();
        }
        node->args = std::move(args);
        return measured(std::move(node));
    }

    QString m_text;
    qsizetype m_pos = 0;
    int m_nesting = 0;
};

// ---------------------------------------------------------------- evaluation

bool IsNull(const QVariant &v)
{
    // Both an invalid QVariant and a null typed one count as unset.
    return !v.isValid() || v.isNull();
}

bool IsDateLike(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

QDateTime AsDateTime(const QVariant &v)
{
    // A date becomes midnight of that day, so it equals a date-time only at 00:00.
    return v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
}

// Negative, zero or positive; numbers numerically when both sides read as numbers and one is a
// number, dates by time, anything else as text.
int Compare(const QVariant &a, const QVariant &b)
{
    if (IsDateLike(a) && IsDateLike(b)) {
        const QDateTime x = AsDateTime(a), y = AsDateTime(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    bool okA = false, okB = false;
    const double x = ReportNumber(a, &okA);
    const double y = ReportNumber(b, &okB);
    // '10' against '9' as two texts compares as text, so '10' is smaller; 10 against '9' compares
    // as numbers, so 10 is larger.
    if (okA && okB && (IsReportNumber(a) || IsReportNumber(b)))
        return x < y ? -1 : (x > y ? 1 : 0);
    // QString::compare works on UTF-16 code units and is case-sensitive by default.
    return ReportValueText(a).compare(ReportValueText(b));
}

// Null equals Null and the empty text; ordered against anything it is false.
QVariant Comparison(const QString &op, const QVariant &a, const QVariant &b)
{
    if (IsNull(a) || IsNull(b)) {
        // null = '' and null = null are true, null = 'x' is false, and every ordering that
        // involves a null is false, including null <= null.
        const bool same = (IsNull(a) && IsNull(b)) || ReportValueText(IsNull(a) ? b : a).isEmpty();
        if (op == QLatin1String("="))
            return same;
        if (op == QLatin1String("<>"))
            return !same;
        return false;
    }
    const int c = Compare(a, b);
    if (op == QLatin1String("="))
        return c == 0;
    if (op == QLatin1String("<>"))
        return c != 0;
    if (op == QLatin1String("<"))
        return c < 0;
    if (op == QLatin1String(">"))
        return c > 0;
    if (op == QLatin1String("<="))
        return c <= 0;
    // The only operator left from the parser's list is ">=".
    return c >= 0;
}

QVariant Number(double value)
{
    // NaN and infinities become unset, so an overflowing product gives no value instead of inf.
    if (std::isnan(value) || std::isinf(value))
        return {};
    return value;
}

QVariant Arithmetic(const QString &op, const QVariant &a, const QVariant &b)
{
    // "+" joins texts; a text that reads as a number counts as one next to a number.
    const auto isText = [](const QVariant &v, const QVariant &other) {
        bool number = false;
        ReportNumber(v, &number);
        // A string counts as text unless it reads as a number and the other side is a number:
        // 'A'+1 gives "A1", '2'+1 gives 3, and '2'+'1' gives "21".
        return v.typeId() == QMetaType::QString && (!number || !IsReportNumber(other));
    };
    if (op == QLatin1String("+") && (isText(a, b) || isText(b, a)))
        return ReportValueText(a) + ReportValueText(b);
    // For "-", "*" and "/", both sides are read as numbers through ReportNumber, whatever their
    // type.
    const double x = ReportNumber(a), y = ReportNumber(b);
    if (op == QLatin1String("+"))
        return Number(x + y);
    if (op == QLatin1String("-"))
        return Number(x - y);
    if (op == QLatin1String("*"))
        return Number(x * y);
    // Division by zero gives an unset value.
    return y == 0 ? QVariant() : Number(x / y);
}

QVariant Evaluate(const Node &node, ReportExprContext &ctx)
{
    switch (node.kind) {
    case Node::Kind::Literal:
        return node.literal;
    case Node::Kind::Field:
        return ctx.fieldValue(node.dataset, node.field);
    case Node::Kind::Name:
        return ctx.nameValue(node.name);
    case Node::Kind::Aggregate:
        return ctx.aggregateValue(node.aggregate);
    case Node::Kind::Iif:
        // Only the chosen branch is evaluated.
        return ReportTruth(Evaluate(*node.args[0], ctx)) ? Evaluate(*node.args[1], ctx)
                                                        : Evaluate(*node.args[2], ctx);
    case Node::Kind::Greatest: {
        // The largest of the values that are set; unset when none is.
        QVariant best;
        // Greatest compares through Compare, so mixed arguments follow the same rules as "<" and
        // ">".
        for (const NodePtr &arg : node.args) {
            const QVariant v = Evaluate(*arg, ctx);
            if (!IsNull(v) && (IsNull(best) || Compare(v, best) > 0))
                best = v;
        }
        return best;
    }
    case Node::Kind::Upper:
        return ReportValueText(Evaluate(*node.args[0], ctx)).toUpper();
    case Node::Kind::Pos:
        // POS(needle, haystack) counts from one and gives 0 when the needle is not found, since
        // indexOf's -1 plus 1 is 0: POS('b', 'abc') is 2.
        return Number(ReportValueText(Evaluate(*node.args[1], ctx)).indexOf(ReportValueText(Evaluate(*node.args[0], ctx))) + 1);
    case Node::Kind::Copy: {
        const QString text = ReportValueText(Evaluate(*node.args[0], ctx));
        // The start counts from one and is held at 1 at least, so COPY('Hello', 0, 2) and
        // COPY('Hello', 1, 2) both give "He". A start past the end gives empty text.
        const qsizetype from = std::max<qsizetype>(1, static_cast<qsizetype>(ReportNumber(Evaluate(*node.args[1], ctx)))) - 1;
        if (from >= text.size())
            return QString();
        if (node.args.size() < 3)
            return text.mid(from);
        // A negative count is held at 0 and gives empty text.
        const qsizetype count = std::max<qsizetype>(0, static_cast<qsizetype>(ReportNumber(Evaluate(*node.args[2], ctx))));
        return text.mid(from, count);
    }
    case Node::Kind::Format:
        // The first argument is the format text and the second the value: FORMAT(format, value).
        return FormatReportValue(Evaluate(*node.args[1], ctx), Evaluate(*node.args[0], ctx).toString());
    case Node::Kind::Unary: {
        const QVariant v = Evaluate(*node.args[0], ctx);
        if (node.name == QLatin1String("not"))
            return !ReportTruth(v);
        // Negating an unset value keeps it unset; anything else is negated as a number.
        return IsNull(v) ? QVariant() : Number(-ReportNumber(v));
    }
    case Node::Kind::Binary: {
        if (node.name == QLatin1String("and"))
            return ReportTruth(Evaluate(*node.args[0], ctx)) && ReportTruth(Evaluate(*node.args[1], ctx));
        if (node.name == QLatin1String("or"))
            return ReportTruth(Evaluate(*node.args[0], ctx)) || ReportTruth(Evaluate(*node.args[1], ctx));
        const QVariant a = Evaluate(*node.args[0], ctx);
        const QVariant b = Evaluate(*node.args[1], ctx);
        // The operator's first character tells comparison from arithmetic; "<>" starts with "<".
        const QChar first = node.name.at(0);
        if (first == QLatin1Char('=') || first == QLatin1Char('<') || first == QLatin1Char('>'))
            return Comparison(node.name, a, b);
        return Arithmetic(node.name, a, b);
    }
    }
    // Reached only for a kind outside the enum; it gives an unset value.
    return {};
}

template<typename Visit>
void Walk(const Node &node, Visit &&visit)
{
    visit(node);
    for (const NodePtr &arg : node.args)
        Walk(*arg, visit);
    // The aggregate's argument is not among args, so it is visited separately, after the children.
    if (node.aggregate.argument && node.kind == Node::Kind::Aggregate)
        Walk(*node.aggregate.argument, visit);
}

} // namespace

ReportExpr ReportExpr::parse(const QString &text)
{
    ReportExpr expr;
    // The text is trimmed, and an empty text leaves m_root null: evaluate then gives an unset
    // value, and every query answers empty or false.
    expr.m_text = text.trimmed();
    if (!expr.m_text.isEmpty())
        expr.m_root = Parser(expr.m_text).parseAll();
    return expr;
}

QVariant ReportExpr::evaluate(ReportExprContext &context) const
{
    return m_root ? Evaluate(*m_root, context) : QVariant();
}

bool ReportExpr::isField(QString *dataset, QString *field) const
{
    // Only a bare field at the root counts: "DS"."F" does, "DS"."F" + 0 does not.
    if (!m_root || m_root->kind != Node::Kind::Field)
        return false;
    if (dataset)
        *dataset = m_root->dataset;
    if (field)
        *field = m_root->field;
    return true;
}

std::vector<const ReportAggregate *> ReportExpr::aggregates() const
{
    std::vector<const ReportAggregate *> out;
    if (m_root)
        Walk(*m_root, [&out](const Node &n) {
            if (n.kind == Node::Kind::Aggregate)
                out.push_back(&n.aggregate);
        });
    return out;
}

std::vector<std::pair<QString, QString>> ReportExpr::fields() const
{
    std::vector<std::pair<QString, QString>> out;
    if (m_root)
        Walk(*m_root, [&out](const Node &n) {
            if (n.kind == Node::Kind::Field)
                out.emplace_back(n.dataset, n.field);
        });
    return out;
}

bool ReportExpr::usesName(const QString &name) const
{
    bool found = false;
    if (m_root)
        Walk(*m_root, [&](const Node &n) {
            // The name is matched regardless of case.
            if (n.kind == Node::Kind::Name && n.name.compare(name, Qt::CaseInsensitive) == 0)
                found = true;
        });
    return found;
}

QVariant ReportExpr::evaluateArgument(const ReportAggregate &aggregate, ReportExprContext &context)
{
    // Evaluates an aggregate's value expression in the given context. COUNT has no argument and
    // gives an unset value.
    return aggregate.argument ? Evaluate(*aggregate.argument, context) : QVariant();
}

bool ReportTruth(const QVariant &value)
{
    if (IsNull(value))
        return false;
    // Numbers are true when non-zero. Texts are false when empty, "0" or "false" in any case after
    // trimming: ' False ' is false, 'no' is true.
    if (IsReportNumber(value))
        return value.toDouble() != 0;
    const QString text = ReportValueText(value).trimmed();
    return !text.isEmpty() && text != QLatin1String("0") && text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// ---------------------------------------------------------------- texts with placeholders

namespace {
// The end of a placeholder: the first "]" outside quotes, or -1.
qsizetype PlaceholderEnd(const QString &text, qsizetype from)
{
    // Quotes of either kind hide "]": in [IIF(x, ']', 'y')] the quoted bracket does not end the
    // placeholder. A quote closes only at the same character.
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(']')) {
            return i;
        }
    }
    return -1;
}
} // namespace

ReportText ReportText::parse(const QString &text)
{
    ReportText result;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // "[[" stands for a literal "[", so "a [[b" gives "a [b". A lone "]" outside a placeholder
        // is kept as it is.
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        const qsizetype end = PlaceholderEnd(text, i + 1);
        // An unclosed placeholder fails the whole text.
        if (end < 0)
            throw ReportExprError(QStringLiteral("Fehler im Text \"%1\": \"]\" fehlt").arg(text));
        if (!literal.isEmpty())
            result.m_segments.push_back(Segment{literal, {}});
        literal.clear();
        // The placeholder's content is parsed as an expression. "[]" or "[ ]" gives an empty
        // expression whose segment adds nothing to the output.
        result.m_segments.push_back(Segment{QString(), ReportExpr::parse(text.mid(i + 1, end - i - 1))});
        i = end + 1;
    }
    if (!literal.isEmpty())
        result.m_segments.push_back(Segment{literal, {}});
    return result;
}

QString ReportText::evaluate(ReportExprContext &context, const QString &format) const
{
    QString out;
    for (const Segment &s : m_segments) {
        if (s.expr.isEmpty()) {
            out += s.literal;
            continue;
        }
        QString dataset, field;
        // Without a format, a bare field is taken as the context's own text for it. Any other
        // expression, or any format, goes through FormatReportValue.
        if (format.isEmpty() && s.expr.isField(&dataset, &field))
            out += context.fieldText(dataset, field);
        else
            out += FormatReportValue(s.expr.evaluate(context), format);
    }
    return out;
}

QVariant ReportText::singleValue(ReportExprContext &context) const
{
    // Only a text that is exactly one placeholder has a single value: "[x]" does, while "[x] " and
    // "a[x]" do not.
    if (m_segments.size() != 1 || m_segments.front().expr.isEmpty())
        return {};
    return m_segments.front().expr.evaluate(context);
}

bool ReportText::usesName(const QString &name) const
{
    for (const Segment &s : m_segments)
        if (s.expr.usesName(name))
            return true;
    return false;
}
