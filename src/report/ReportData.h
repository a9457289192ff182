#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// A named source of rows that a report walks. The report engine knows nothing of the database:
// a query adapter, the program's lists and tests all hand their rows over through this interface.
class ReportDataset
{
public:
    virtual ~ReportDataset() = default;

    // Once before a report run starts and once after it ended (also after a failed run).
    virtual void beginReport() {}
    virtual void endReport() {}

    virtual void first() = 0;
    virtual void next() = 0;
    // True past the last row. A dataset should keep its last row readable after that, so that
    // footers and summaries can still show it.
    virtual bool eof() = 0;

    virtual QStringList fieldNames() = 0;
    // The raw value, used for arithmetic, comparisons, groups and formats.
    virtual QVariant value(const QString &field) = 0;
    // The text printed for a field without a format of its own.
    virtual QString displayText(const QString &field);
    // Problems met during the run (a field the dataset lacks, ...); they join the prepared
    // report's error list when the run ends.
    virtual QStringList errors() const { return {}; }
};

// Rows held in memory: for tests and for the program's own lists.
class MemoryDataset : public ReportDataset
{
public:
    explicit MemoryDataset(const QStringList &fields = {});

    // texts, when given, replace the default display text column by column.
    void addRow(const QVariantList &values, const QStringList &texts = {});
    void clear();
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // The row the dataset stands on, counted from 0.
    int currentRow() const { return m_current; }

    void first() override;
    void next() override;
    bool eof() override;
    QStringList fieldNames() override;
    QVariant value(const QString &field) override;
    QString displayText(const QString &field) override;

private:
    struct Row {
        QVariantList values;
        QStringList texts;
    };
    int column(const QString &field) const;
    const Row *readableRow() const;

    QStringList m_fields;
    std::vector<Row> m_rows;
    int m_current = 0;
};

// How a value prints without a format: dates "dd.mm.yyyy", numbers with a decimal comma and
// without thousands separators, Null as nothing.
QString ReportValueText(const QVariant &value);
