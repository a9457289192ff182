#pragma once

#include "ReportData.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class EditableQuery;
class QIODevice;

enum TfrxRangeBegin { rbFirst, rbCurrent };
enum TfrxRangeEnd { reLast, reCurrent, reCount };
enum class TfrxFieldType { String, Boolean, Numeric };

// Hands one query to the report engine under a dataset name. It opens the query when the run
// first needs it, walks its rows within the range, and answers for the fields it offers.
class TfrxIBODataset : public ReportDataset
{
public:
    using CalculatedField = std::function<QVariant(const EditableQuery &query)>;

    explicit TfrxIBODataset(const QString &userName = QString(), EditableQuery *query = nullptr);

    // ---- settings ----
    void setDataSet(EditableQuery *query) { m_query = query; }
    EditableQuery *dataSet() const { return m_query; }
    QString UserName;
    // Close the query when the run is finished.
    bool CloseDataSource = false;
    // Lines "FIELD" or "FIELD=ALIAS"; empty offers every column of the query.
    QStringList FieldAliases;
    TfrxRangeBegin RangeBegin = rbFirst;
    TfrxRangeEnd RangeEnd = reLast;
    int RangeEndCount = 0;
    // Prefixes the lines this dataset adds to the run's error list.
    QString ReportName;
    // A field the query has no column for, computed from the query's current row.
    void setCalculatedField(const QString &name, CalculatedField compute);

    // ---- the run ----
    void beginReport() override;
    void endReport() override;
    void first() override;
    void next() override;
    void prior();
    bool eof() override;
    QStringList fieldNames() override;
    QVariant value(const QString &field) override;
    QString displayText(const QString &field) override;
    QStringList errors() const override { return m_errors; }

    TfrxFieldType fieldType(const QString &field) const;
    bool isBlobField(const QString &field);
    // The large-object column's bytes as text lines or into a device (positioned back at 0).
    void assignBlobTo(const QString &field, QStringList &lines);
    void assignBlobTo(const QString &field, QIODevice &device);

    // The text the engine shows for a field the dataset does not offer.
    static QString NotFoundText(const QString &userName, const QString &field);

    void open();
    void close();

private:
    struct Field {
        QString name;
        QString column;
        CalculatedField calculated;
    };

    void openIfNeeded();
    void buildFieldList();
    const Field *findField(const QString &name) const;
    int columnOf(const QString &column) const;
    QVariant columnValue(const Field &field) const;
    QByteArray blobBytes(const QString &field);
    void moveTo(int row);
    void advance();
    void returnToRememberedRow();
    void notFound(const QString &field);

    QPointer<EditableQuery> m_query;
    std::vector<std::pair<QString, CalculatedField>> m_calculated;
    std::vector<Field> m_fields;
    QStringList m_errors;
    bool m_opened = false;
    bool m_endReached = false;
    bool m_pastLastRow = false;
    int m_remembered = -1;
    int m_recNo = 0;
};
