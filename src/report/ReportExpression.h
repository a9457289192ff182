#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

// Expressions of the report templates: numbers, 'texts', Dataset."FIELD", variable and built-in
// names, + - * /, = <> < > <= >=, and/or/not, parentheses and the functions
// IIF(condition, then, else), FORMAT('format', value), GREATEST(a, b, ...) (the largest value
// that is set), POS(part, text) (1-based, 0 when not found), COPY(text, from [, count]) (1-based),
// UPPER(text)
// and the aggregates SUM, MIN, MAX, AVG
// (expression [, band]) and COUNT([band]).

struct ReportExprNode;

enum class ReportAggregateKind { Sum, Count, Min, Max, Avg };

// One aggregate call: what it adds up and over the rows of which data band.
struct ReportAggregate {
    ReportAggregateKind kind = ReportAggregateKind::Sum;
    std::shared_ptr<const ReportExprNode> argument; // none for COUNT
    QString band;                                   // empty: the band the footer belongs to
};

// What an expression reads from the running report.
class ReportExprContext
{
public:
    virtual ~ReportExprContext() = default;
    virtual QVariant fieldValue(const QString &dataset, const QString &field) = 0;
    virtual QString fieldText(const QString &dataset, const QString &field) = 0;
    // Built-in names (Page, TotalPages, Line, Date, Time) and report variables.
    virtual QVariant nameValue(const QString &name) = 0;
    virtual QVariant aggregateValue(const ReportAggregate &aggregate) = 0;
};

// A syntax error; message is German and names the expression.
class ReportExprError : public std::runtime_error
{
public:
    explicit ReportExprError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

class ReportExpr
{
public:
    ReportExpr() = default;
    // Throws ReportExprError.
    static ReportExpr parse(const QString &text);

    bool isEmpty() const { return !m_root; }
    const QString &text() const { return m_text; }
    QVariant evaluate(ReportExprContext &context) const;
    // True for a bare Dataset."FIELD": printing then uses the dataset's display text.
    bool isField(QString *dataset = nullptr, QString *field = nullptr) const;
    std::vector<const ReportAggregate *> aggregates() const;
    // Every Dataset."FIELD" the expression reads, aggregate arguments included.
    std::vector<std::pair<QString, QString>> fields() const;
    bool usesName(const QString &name) const;

    // The value an aggregate adds for the current row.
    static QVariant evaluateArgument(const ReportAggregate &aggregate, ReportExprContext &context);

private:
    std::shared_ptr<const ReportExprNode> m_root;
    QString m_text;
};

// True for a condition's result: non-zero numbers, true, texts other than "", "0" and "false".
bool ReportTruth(const QVariant &value);

// A text with [expression] placeholders; "[[" stands for a literal "[".
class ReportText
{
public:
    struct Segment {
        QString literal;
        ReportExpr expr; // set for a placeholder
    };

    // Throws ReportExprError.
    static ReportText parse(const QString &text);

    // Placeholders print with format when given, else bare fields with their display text and
    // other values as ReportValueText.
    QString evaluate(ReportExprContext &context, const QString &format) const;
    // The value of a text that is exactly one placeholder, for spreadsheets; invalid otherwise.
    QVariant singleValue(ReportExprContext &context) const;
    const std::vector<Segment> &segments() const { return m_segments; }
    bool usesName(const QString &name) const;

private:
    std::vector<Segment> m_segments;
};
