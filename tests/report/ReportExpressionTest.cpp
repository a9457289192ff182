/*
 * Checks the report expression language, the bracketed text templates built on it, and the German
 * formatting of values. Parameterised suites run tables of cases through ReportExpr::parse and
 * evaluate against FakeContext, which answers fields, names and aggregates from fixed data. Error
 * cases expect a ReportExprError whose message has a fixed German prefix and a phrase naming the
 * problem. Values are compared through ReportValueText on both sides, so a case passes when
 * expected and actual print alike, whatever their variant types. A last case checks that deep
 * nesting is refused with a short message while moderate nesting still evaluates.
 */
#include "ReportData.h"
#include "ReportExpression.h"
#include "ReportFormat.h"
#include "ReportTestData.h" // one QString printer for every file of the binary
#include "TestNames.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QHash>

namespace {

// Fields of two datasets and a few variables, as a running report would answer them.
class FakeContext : public ReportExprContext
{
public:
    // The umlaut key is already lower case, so 'Gespärte Pässe' in an expression finds it only
    // through toLower in fieldValue. The blank in it checks that the parser keeps a dataset name
    // with a space whole.
    QHash<QString, QVariant> fields{
        {"tab.liga", "A"},
        {"tab.ringe", 1450},
        {"tab.schnitt", 95.5},
        {"gespärte pässe.passnr", "20815"},
        {"tab.datum", QDate(2024, 3, 9)},
    };
    // 'leer' holds a null QString: present but empty, unlike 'Unbekannt', which is absent.
    // EmptyNameEqualsUnknownName relies on the two comparing equal.
    QHash<QString, QVariant> names{{"typ", 3}, {"stichtag", QDate(2024, 4, 1)}, {"leer", QString()}};

    QVariant fieldValue(const QString &dataset, const QString &field) override
    {
        return fields.value(dataset.toLower() + '.' + field.toLower());
    }
    QString fieldText(const QString &dataset, const QString &field) override
    {
        // The angle brackets mark display text. A bare field in a ReportText prints as '<1450>',
        // while a formatted one prints the value, which lets the text-template case tell the two
        // paths apart.
        return "<" + ReportValueText(fieldValue(dataset, field)) + ">";
    }
    QVariant nameValue(const QString &name) override { return names.value(name.toLower()); }
    // Every aggregate answers 42, whatever its kind or band, so SUM(Tab."RINGE") + 1 gives 43 and
    // COUNT() gives 42 without any rows.
    QVariant aggregateValue(const ReportAggregate &) override { return 42; }
};

struct ExprCase {
    const char *name;
    const char *expression;
    QVariant expected; // compared by its text; an invalid variant means Null
};

class ExpressionValues : public ::testing::TestWithParam<ExprCase>
{
};

TEST_P(ExpressionValues, Evaluate)
{
    FakeContext ctx;
    const ExprCase &c = GetParam();
    // Any exception here fails the case, since every expression in this table is meant to parse.
    const QVariant value = ReportExpr::parse(QString::fromUtf8(c.expression)).evaluate(ctx);
    // A Null expectation accepts either an invalid variant or a valid null one, so 10 / 0 and an
    // unknown name pass whichever the evaluator returns.
    if (!c.expected.isValid())
        EXPECT_TRUE(!value.isValid() || value.isNull()) << c.expression << " gave " << value.toString().toStdString();
    else
        EXPECT_EQ(ReportValueText(value).toStdString(), ReportValueText(c.expected).toStdString()) << c.expression;
}

// The table pins the rules of the language. Numeric text plus a number adds ('10' + 5 is 15),
// while other text concatenates ('Ringe: ' + 1450). An unknown name equals '' but not 0, and
// GREATEST skips Null, giving Null when nothing is left. POS counts from 1 and gives 0 when not
// found, and COPY gives '' for a negative length or a start past the end. Worked: POS('/',
// '32768/1/0') is 6, so COPY(..., 1, 6 - 1) is '32768' and COPY(..., 6 + 1) is '1/0'.
INSTANTIATE_TEST_SUITE_P(
    Report, ExpressionValues,
    ::testing::Values(
        ExprCase{"TimesBeforePlus", "1 + 2 * 3", 7.0},
        ExprCase{"ParenthesesFirst", "(1 + 2) * 3", 9.0},
        ExprCase{"DivisionGivesAFraction", "10 / 4", 2.5},
        ExprCase{"DivisionByZeroIsNull", "10 / 0", QVariant()},
        ExprCase{"NegatedField", "-Tab.\"RINGE\" + 50", -1400.0},
        ExprCase{"TextPlusFieldText", "'Liga ' + Tab.\"LIGA\"", "Liga A"},
        ExprCase{"TextPlusNumberField", "'Ringe: ' + Tab.\"RINGE\"", "Ringe: 1450"},
        ExprCase{"FieldAtLeast", "Tab.\"RINGE\" >= 1400", true},
        ExprCase{"AndNot", "Tab.\"LIGA\" = 'A' and not (Tab.\"RINGE\" < 100)", true},
        ExprCase{"OrWithAName", "Tab.\"LIGA\" <> 'A' or Typ = 3", true},
        ExprCase{"IifTakesTheElseBranch", "IIF(Typ = 2, 'Fehler', 'Warnung')", "Warnung"},
        ExprCase{"FormatWithThousands", "FORMAT('#,##0.00', 1234.5)", "1.234,50"},
        ExprCase{"FormatOfAField", "FORMAT('0.0', Tab.\"SCHNITT\")", "95,5"},
        ExprCase{"UnknownNameEqualsEmptyText", "Unbekannt = ''", true},
        ExprCase{"UnknownNameIsNotZero", "Unbekannt = 0", false},
        ExprCase{"UnknownNameIsNull", "Unbekannt", QVariant()},
        ExprCase{"EmptyNameEqualsUnknownName", "Leer = Unbekannt", true},
        ExprCase{"DatesCompare", "Tab.\"DATUM\" < Stichtag", true},
        ExprCase{"DatasetNameWithUmlautsAndSpace", "Gespärte Pässe.\"PASSNR\"", "20815"},
        ExprCase{"DoubledQuoteInText", "'O''Neill'", "O'Neill"},
        ExprCase{"TextEqualsNumber", "'10' = 10", true},
        ExprCase{"TextsCompare", "'b' > 'a'", true},
        ExprCase{"NumericTextPlusNumberAdds", "'10' + 5", 15.0},
        ExprCase{"TextsConcatenate", "'a' + 'b'", "ab"},
        ExprCase{"AggregateInArithmetic", "SUM(Tab.\"RINGE\") + 1", 43.0},
        ExprCase{"CountWithoutBand", "COUNT()", 42},
        ExprCase{"GreatestSkipsNull", "GREATEST(387, Unbekannt, 380.5)", 387.0},
        ExprCase{"GreatestOfNullOnlyIsNull", "GREATEST(Unbekannt)", QVariant()},
        ExprCase{"GreatestOfFieldAndNumber", "GREATEST(Tab.\"SCHNITT\", 95)", 95.5},
        ExprCase{"PosFindsTheFirst", "POS('/', '32768/1/0')", 6.0},
        ExprCase{"PosNotFoundIsZero", "POS('x', '32768/1/0')", 0.0},
        ExprCase{"CopyUpToTheSlash", "COPY('32768/1/0', 1, POS('/', '32768/1/0') - 1)", "32768"},
        ExprCase{"CopyToTheEnd", "COPY('32768/1/0', POS('/', '32768/1/0') + 1)", "1/0"},
        ExprCase{"CopyOfNegativeLengthIsEmpty", "COPY('', 1, -1)", ""},
        ExprCase{"CopyBeyondTheEndIsEmpty", "COPY('abc', 9)", ""},
        ExprCase{"Upper", "UPPER('Frei')", "FREI"},
        ExprCase{"UpperOfNullIsNoText", "UPPER(Unbekannt) = 'FREI'", false}),
    CaseName);

// The message field need only occur somewhere in the thrown message.
struct ErrorCase {
    const char *name;
    const char *expression;
    const char *message;
};

class ExpressionErrors : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(ExpressionErrors, NameTheProblem)
{
    const ErrorCase &c = GetParam();
    try {
        ReportExpr::parse(QString::fromUtf8(c.expression));
        FAIL() << "no error for " << c.expression;
    } catch (const ReportExprError &e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        // Every parse error begins with this prefix and a double quote, whatever problem is named
        // after it.
        EXPECT_TRUE(e.message().startsWith("Fehler im Ausdruck \"")) << e.message().toStdString();
    }
}

// A field must be written dataset."FIELD": an unquoted name after the dot fails at the dot, and
// double quotes without a dataset are not taken as text. The second argument of an aggregate must
// name a data band, so SUM(1, 2) fails.
INSTANTIATE_TEST_SUITE_P(
    Report, ExpressionErrors,
    ::testing::Values(
        ErrorCase{"UnexpectedEnd", "1 +", "unerwartetes Ende"},
        ErrorCase{"UnknownFunction", "FOO(1)", "unbekannte Funktion FOO"},
        ErrorCase{"UnclosedQuote", "'offen", "Anführungszeichen nicht geschlossen"},
        ErrorCase{"UnquotedField", "Tab.LIGA", "unerwartetes Zeichen '.'"},
        ErrorCase{"AggregateBandNotAName", "SUM(1, 2)", "Name eines Datenbands erwartet"},
        ErrorCase{"WrongArgumentCount", "IIF(1, 2)", "falsche Zahl von Argumenten für IIF"},
        ErrorCase{"DoubleQuotedText", "\"LIGA\"", "einfachen Anführungszeichen"},
        ErrorCase{"MissingClosingParenthesis", "(1 + 2", "')' erwartet"},
        ErrorCase{"TwoValuesInARow", "1 2", "unerwartetes Zeichen '2'"}),
    CaseName);

// aggregates() lists the aggregate calls in the order they occur in the text; a call without a
// band argument, as AVG here, carries an empty band.
TEST(ReportExpression, AggregatesKnowTheirBand)
{
    const ReportExpr e = ReportExpr::parse("SUM(Tab.\"RINGE\", Zeilen) + COUNT(Zeilen) + AVG(Tab.\"SCHNITT\")");
    const auto aggregates = e.aggregates();
    ASSERT_EQ(aggregates.size(), 3u);
    EXPECT_EQ(aggregates[0]->kind, ReportAggregateKind::Sum);
    EXPECT_EQ(aggregates[0]->band, "Zeilen");
    EXPECT_EQ(aggregates[1]->kind, ReportAggregateKind::Count);
    EXPECT_EQ(aggregates[1]->band, "Zeilen");
    EXPECT_EQ(aggregates[2]->band, QString());
    FakeContext ctx;
    // evaluateArgument evaluates the aggregate's argument for the current row rather than the
    // aggregate itself, so it gives the field's 1450 and not the 42 FakeContext answers for
    // aggregates.
    EXPECT_EQ(ReportExpr::evaluateArgument(*aggregates[0], ctx).toInt(), 1450);
}

// Square brackets embed an expression, '[[' prints one literal '[', and a ']' inside a quoted
// string does not close the placeholder.
TEST(ReportText, PlaceholdersLiteralsAndDisplayTexts)
{
    FakeContext ctx;
    ctx.names.insert("page", 2);
    EXPECT_EQ(ReportText::parse("Seite [Page] von [[x]").evaluate(ctx, QString()), "Seite 2 von [x]");
    // A bare field prints its display text, a format prints the value.
    EXPECT_EQ(ReportText::parse("[Tab.\"RINGE\"]").evaluate(ctx, QString()), "<1450>");
    EXPECT_EQ(ReportText::parse("[Tab.\"RINGE\"]").evaluate(ctx, "#,##0"), "1.450");
    EXPECT_EQ(ReportText::parse("[IIF(1 = 1, ']', 'x')]").evaluate(ctx, QString()), "]");
    // singleValue yields the raw value only when the text is nothing but one placeholder; literal
    // text around it makes the result invalid.
    EXPECT_EQ(ReportText::parse("[Tab.\"RINGE\"]").singleValue(ctx).toInt(), 1450);
    EXPECT_FALSE(ReportText::parse("x [Tab.\"RINGE\"]").singleValue(ctx).isValid());
    EXPECT_THROW(ReportText::parse("Seite [Page"), ReportExprError);
}

struct FormatCase {
    const char *name;
    QVariant value;
    const char *format;
    const char *expected;
};

class Formats : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(Formats, GermanWhateverTheLocale)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(FormatReportValue(c.value, QString::fromUtf8(c.format)).toStdString(), std::string(c.expected))
        << c.format << " of " << c.value.toString().toStdString();
}

// Rounding is half away from zero (2.5 gives 3, -2.5 gives -3), and a value that rounds to zero
// loses its sign. A '#' before the point drops the leading zero (0.25 gives ',25'). Text that
// reads as a German number is formatted; other text and date text pass through, and Null gives ''.
// In date formats 'mm' after a day is the month but after 'hh' the minute, and 'nn' gives minutes.
INSTANTIATE_TEST_SUITE_P(
    Report, Formats,
    ::testing::Values(
        FormatCase{"ThousandsAndTwoDecimals", 1234.5, "#,##0.00", "1.234,50"},
        FormatCase{"TwoDecimals", 0.5, "0.00", "0,50"},
        FormatCase{"HalfRoundsUp", 2.5, "0", "3"},
        FormatCase{"NegativeHalfRoundsAwayFromZero", -2.5, "0", "-3"},
        FormatCase{"ThousandsWithoutDecimals", 1234567, "#,##0", "1.234.567"},
        FormatCase{"OptionalDecimalUsed", 95.333333, "0.0#", "95,33"},
        FormatCase{"OptionalDecimalLeftOut", 95.3, "0.0#", "95,3"},
        FormatCase{"TinyNegativeLosesItsSign", -0.001, "0.00", "0,00"},
        FormatCase{"PercentSignIsText", 7, "0.00 %", "7,00 %"},
        FormatCase{"NoLeadingZero", 0.25, "#.##", ",25"},
        FormatCase{"GermanNumberText", "12,5", "0.00", "12,50"},
        FormatCase{"NonNumberTextUnchanged", "abc", "0.00", "abc"},
        FormatCase{"NullIsEmpty", QVariant(), "0.00", ""},
        FormatCase{"NoFormatNumber", 12.5, "", "12,5"},
        FormatCase{"NoFormatWholeNumber", 3.0, "", "3"},
        FormatCase{"DateFormat", QDate(2024, 3, 9), "dd.mm.yyyy", "09.03.2024"},
        FormatCase{"DateWithoutFormat", QDate(2024, 3, 9), "", "09.03.2024"},
        FormatCase{"TimeFormat", QDateTime(QDate(2024, 3, 9), QTime(14, 5)), "hh:mm", "14:05"},
        FormatCase{"DateTimeWithMinutesAsNn", QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7)), "dd.mm.yy hh:nn:ss",
                   "09.03.24 14:05:07"},
        FormatCase{"DateTextUnchanged", "09.03.2024", "dd.mm.yyyy", "09.03.2024"},
        FormatCase{"TrueIsJa", true, "", "Ja"}),
    CaseName);

} // namespace

// Deep nesting is refused with a message instead of exhausting the stack; moderate nesting works.
TEST(ReportExpression, NestingIsBounded)
{
    // Each case must either parse and evaluate to value or be refused. A sum of 50000 terms is
    // refused like 20000 brackets, so the limit also covers a long chain of one operator, while a
    // sum of 100 terms passes.
    const struct {
        const char *what;
        QString text;
        QVariant value; // invalid: refused
    } cases[] = {
        {"60000 signs", QString(60000, QLatin1Char('-')) + QStringLiteral("1"), QVariant()},
        {"20000 brackets", QString(20000, QLatin1Char('(')) + QStringLiteral("1") + QString(20000, QLatin1Char(')')), QVariant()},
        {"long sum", QStringLiteral("1") + QStringLiteral("+1").repeated(50000), QVariant()},
        {"many nots", QStringLiteral("not ").repeated(5000) + QStringLiteral("1"), QVariant()},
        {"nested calls", QStringLiteral("IIF(1, ").repeated(5000) + QStringLiteral("1") + QStringLiteral(", 0)").repeated(5000), QVariant()},
        {"50 signs", QString(50, QLatin1Char('-')) + QStringLiteral("1"), 1.0},
        {"50 brackets", QString(50, QLatin1Char('(')) + QStringLiteral("2") + QString(50, QLatin1Char(')')), 2.0},
        {"sum of 100", QStringLiteral("1") + QStringLiteral("+1").repeated(99), 100.0},
    };
    FakeContext context;
    for (const auto &c : cases) {
        try {
            const ReportExpr expr = ReportExpr::parse(c.text);
            // ASSERT ends the run at once when a case meant to be refused is accepted, so such a
            // deep expression is never evaluated.
            ASSERT_TRUE(c.value.isValid()) << c.what << " accepted";
            // Exact comparison holds: 50 minus signs cancel in pairs to leave 1, and adding 1 a
            // hundred times is exact in double, giving 100.
            EXPECT_EQ(expr.evaluate(context).toDouble(), c.value.toDouble()) << c.what;
        } catch (const ReportExprError &e) {
            EXPECT_FALSE(c.value.isValid()) << c.what << ": " << e.message().left(300).toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("zu tief geschachtelt"))) << c.what;
            // The message must stay under 300 characters although the input runs to tens of
            // thousands, so it cannot quote the whole expression.
            EXPECT_LT(e.message().size(), 300) << c.what;
        }
    }
}
