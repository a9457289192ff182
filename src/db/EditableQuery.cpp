/*
 * Provides an editable table model over a SELECT. Rows are read in batches through a forward-only
 * cursor, and the current row is edited in a buffer that post() writes back to the base table as
 * an INSERT, or as an UPDATE guarded by the values first read. Column facts come from the query's
 * record and from system tables cached per connection and table. Labels, hidden, read-only, kind
 * and default settings are kept by upper-case name, so they outlive a new reading of the columns.
 * A master's current row restricts a detail's rows through column and parameter links, and
 * leaveRow finishes the details before the master. The state decides what is allowed: edits start
 * only from Browse, and in Search, values are criteria.
 */
#include "EditableQuery.h"

#include "Connection.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "Query.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <exception>
#include <limits>

namespace {
// Criteria on columns of these domains are searched with LIKE '%text%' in buildSql, so any part of
// the stored text matches.
const QStringList kPartialMatchDomains = {
    QStringLiteral("AM_1024"), QStringLiteral("AM_2048"), QStringLiteral("AM_4096"), QStringLiteral("AN_INT"),
    QStringLiteral("AS_10"),   QStringLiteral("AS_100"),  QStringLiteral("AS_20"),   QStringLiteral("AS_255"),
    QStringLiteral("AS_35"),   QStringLiteral("AS_5"),    QStringLiteral("AS_50"),
};

// Compared in readColumns with a field's type id after its lowest bit is masked off; a match marks
// a text column whose trailing blanks readRow strips.
constexpr int kSqlText = 452;

// What the system tables tell about one table column: its domain (empty for domains named RDB$…),
// whether it is computed, and its length in characters.
struct TableColumn {
    QString domain;
    bool computed = false;
    // Stays -1 when the system table gives no length; readColumns uses it only when it is
    // positive.
    int characters = -1; // length of a text column in characters
};

bool IsIntegerType(QMetaType::Type t)
{
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Short || t == QMetaType::UInt
        || t == QMetaType::ULongLong;
}

bool IsFloatType(QMetaType::Type t)
{
    return t == QMetaType::Double || t == QMetaType::Float;
}

// Table metadata, read once per connection and table.
QHash<QString, QHash<QString, TableColumn>> &MetadataCache()
{
    // A function-local static, so every EditableQuery shares one cache. It is filled by
    // loadTableColumns and emptied only by ClearTableColumnCache.
    static QHash<QString, QHash<QString, TableColumn>> cache;
    return cache;
}
} // namespace

void ClearTableColumnCache()
{
    // After this, readColumns reads the system tables again for each table it meets.
    MetadataCache().clear();
}

namespace {

// Masked and compared like kSqlText. Fields of this type are not comparable, so they get no length
// and post() leaves them out of the check that a row is unchanged.
constexpr int kSqlBlob = 520;

QString ParamName(int i)
{
    // Generated parameter names. execSelect recognises them by the TNX_P prefix and uses the
    // number after it as the index into its values: TNX_P3 binds values[3].
    return QStringLiteral("TNX_P%1").arg(i);
}
} // namespace

bool EditableQuery::isIntegerType(QMetaType::Type t)
{
    return IsIntegerType(t);
}

bool EditableQuery::isFloatType(QMetaType::Type t)
{
    return IsFloatType(t);
}

EditableQuery::EditableQuery(Connection &connection, QObject *parent)
    : QAbstractTableModel(parent)
    , m_connection(connection)
{
}

EditableQuery::~EditableQuery() = default;

// ---------------------------------------------------------------- set-up

void EditableQuery::setSql(const QString &select)
{
    // close() runs first so the old SQL's rows leave the views. The parsed SELECT is rebuilt
    // lazily by select(), and the columns are read again at the next opening.
    close();
    m_selectText = select;
    m_select.reset();
    m_columns.clear();
}

const SelectSql &EditableQuery::select() const
{
    // Parsed on first use and kept until setSql.
    if (!m_select)
        m_select.emplace(m_selectText);
    return *m_select;
}

void EditableQuery::setKeyLink(const QString &table, const QString &keyColumn)
{
    // Upper-cased because readColumns compares upper-case relation and column names. Dropping the
    // columns makes the next opening read them again with the new base table for the writable
    // rule.
    m_baseTable = table.toUpper();
    m_keyColumnName = keyColumn.toUpper();
    m_columns.clear();
}

void EditableQuery::setGeneratorLink(const QString &generator)
{
    // insertAt draws the key of each new row from this generator.
    m_generator = generator;
}

void EditableQuery::setParam(const QString &name, const QVariant &value)
{
    // Kept by upper-case name, so param() finds the value whatever case it is asked in.
    m_params.insert(name.toUpper(), value);
}

QVariant EditableQuery::param(const QString &name) const
{
    return m_params.value(name.toUpper());
}

void EditableQuery::addOrdering(const QString &name, const QString &orderBy)
{
    m_orderings.push_back({name, orderBy});
}

void EditableQuery::setOrdering(int index)
{
    // -1 means no ordering; other indexes out of range are ignored. The rows are read again at
    // once only in Browse, keeping the current row by its key. While editing or searching, the
    // ordering takes effect at the next opening.
    if (index < -1 || index >= int(m_orderings.size()))
        return;
    m_ordering = index;
    if (isOpen() && !isEditing() && m_state != State::Search)
        reopen(keyOf(m_current));
}

void EditableQuery::setMaster(EditableQuery *master, const QHash<QString, QString> &paramLinks,
                              const QHash<QString, QString> &columnLinks)
{
    // The old master's signals and its detail list let go of this query before the new links are
    // set.
    if (m_master) {
        disconnect(m_master, nullptr, this, nullptr);
        m_master->m_details.removeAll(QPointer<EditableQuery>(this));
    }
    m_master = master;
    m_paramLinks.clear();
    for (auto it = paramLinks.begin(); it != paramLinks.end(); ++it)
        m_paramLinks.insert(it.key().toUpper(), it.value().toUpper());
    m_columnLinks.clear();
    for (auto it = columnLinks.begin(); it != columnLinks.end(); ++it)
        m_columnLinks.insert(it.key().toUpper(), it.value().toUpper());
    if (!m_master)
        return;
    m_master->m_details.append(this);
    // The detail reads its rows again when the master's current row changes, and when the master
    // returns to Browse or closes (for example after post or cancel).
    GuardedConnect(master, &EditableQuery::currentRowChanged, this, [this] { followMaster(); });
    GuardedConnect(master, &EditableQuery::stateChanged, this, [this](State s) {
        if (s == State::Browse || s == State::Inactive)
            followMaster();
    });
}

void EditableQuery::addDetail(EditableQuery *detail)
{
    // A null detail, or one already listed, is ignored.
    if (detail && !m_details.contains(detail))
        m_details.append(detail);
}

void EditableQuery::followMaster()
{
    // A closed detail keeps its state, and so does one that is editing or searching. Any other is
    // read again without keeping a row, because the master's new row gives it other rows.
    if (!isOpen() || isEditing())
        return;
    if (m_state == State::Search)
        return;
    reopen(QVariant());
}

void EditableQuery::setDisplayLabel(const QString &column, const QString &label)
{
    // Kept by name for columns read later, and applied at once to a column already read; the view
    // is told that the header changed.
    m_labels.insert(column.toUpper(), label);
    const int i = columnIndex(column);
    if (i >= 0) {
        m_columns[size_t(i)].label = label;
        emit headerDataChanged(Qt::Horizontal, i, i);
    }
}

void EditableQuery::setColumnHint(const QString &column, const QString &hint)
{
    m_hints.insert(column.toUpper(), hint);
    const int i = columnIndex(column);
    if (i >= 0)
        emit headerDataChanged(Qt::Horizontal, i, i);
}

void EditableQuery::setColumnHidden(const QString &column, bool hidden)
{
    m_hidden.insert(column.toUpper(), hidden);
    const int i = columnIndex(column);
    if (i >= 0)
        m_columns[size_t(i)].hidden = hidden;
}

void EditableQuery::setColumnReadOnly(const QString &column, bool readOnly)
{
    m_readOnly.insert(column.toUpper(), readOnly);
    const int i = columnIndex(column);
    if (i >= 0)
        m_columns[size_t(i)].readOnly = readOnly;
}

void EditableQuery::setColumnKind(const QString &column, ColumnKind kind)
{
    m_kinds.insert(column.toUpper(), kind);
    const int i = columnIndex(column);
    if (i >= 0)
        m_columns[size_t(i)].kind = kind;
}

void EditableQuery::setDefaultValue(const QString &column, const QVariant &value)
{
    m_defaults.insert(column.toUpper(), value);
    const int i = columnIndex(column);
    if (i >= 0)
        m_columns[size_t(i)].defaultValue = value;
}

void EditableQuery::setFieldCaption(const QString &column, const QString &caption)
{
    // The caption is cleaned to a field name. Example: "&Name:" becomes "Name".
    QString text = caption.trimmed();
    text.remove(QLatin1Char('&'));
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    m_captions.insert(column.toUpper(), text.trimmed());
}

QString EditableQuery::fieldCaption(const QString &column) const
{
    // Order of choice: the cleaned caption, then the column's label, then the upper-case name
    // itself.
    const QString upper = column.toUpper();
    const QString caption = m_captions.value(upper);
    if (!caption.isEmpty())
        return caption;
    const int i = columnIndex(upper);
    if (i >= 0 && !m_columns[size_t(i)].label.isEmpty())
        return m_columns[size_t(i)].label;
    return upper;
}

// ---------------------------------------------------------------- columns

QString EditableQuery::tableColumnsKey(const QString &table) const
{
    // Cache key made of connection name, database name and table, so the same table on another
    // database is read separately.
    return m_connection.database().connectionName() + QLatin1Char('|') + m_connection.params().databaseName()
        + QLatin1Char('|') + table;
}

void EditableQuery::loadTableColumns(const QStringList &tables)
{
    // The tables not yet known are read in one query: a statement over several tables would
    // otherwise cost one query each.
    QStringList missing;
    // Duplicate tables and tables already cached are skipped.
    for (const QString &table : tables)
        if (!missing.contains(table) && !MetadataCache().contains(tableColumnsKey(table)))
            missing.append(table);
    if (missing.isEmpty())
        return;
    // One named parameter per table: two missing tables give the list (:T0, :T1), bound in the
    // loop below.
    QStringList names;
    for (qsizetype i = 0; i < missing.size(); ++i)
        names.append(QStringLiteral(":T%1").arg(i));
    Query q(m_connection, QStringLiteral(
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), TRIM(RF.RDB$FIELD_SOURCE), F.RDB$COMPUTED_BLR, "
        "F.RDB$CHARACTER_LENGTH "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME IN (%1)").arg(names.join(QStringLiteral(", "))));
    for (qsizetype i = 0; i < missing.size(); ++i)
        q.setParam(QStringLiteral("T%1").arg(i), missing[i]);
    q.open();
    QHash<QString, QHash<QString, TableColumn>> columns;
    // Each requested table gets an entry even when no column rows come back, so it is not asked
    // for again.
    for (const QString &table : missing)
        columns.insert(table, {});
    while (q.next()) {
        TableColumn c;
        const QString source = q.value(2).toString();
        // A source named RDB$… is a domain the server made for the column itself, and it counts as
        // no domain.
        c.domain = source.startsWith(QLatin1String("RDB$")) ? QString() : source;
        // Columns with a computed source are never writable.
        c.computed = !q.value(3).isNull();
        if (!q.value(4).isNull())
            c.characters = q.value(4).toInt();
        columns[q.value(0).toString()].insert(q.value(1).toString(), c);
    }
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        MetadataCache().insert(tableColumnsKey(it.key()), it.value());
}

void EditableQuery::ensureColumns()
{
    if (!m_columns.empty())
        return;
    // A run that yields no rows tells the columns.
    QSqlQuery probe(m_connection.database());
    // The condition 1 = 0, with no criteria, runs the select without yielding a row, only for its
    // record. The single null value keeps the values aligned with the one condition, which has no
    // %P.
    execSelect(probe, {QStringLiteral("1 = 0")}, {QVariant()}, false);
    readColumns(probe.record());
}

void EditableQuery::readColumns(const QSqlRecord &record)
{
    m_columns.clear();
    // All relations are gathered first so loadTableColumns reads every missing table in one query.
    QStringList relations;
    for (int i = 0; i < record.count(); ++i)
        if (const QString relation = record.field(i).tableName().toUpper(); !relation.isEmpty())
            relations.append(relation);
    loadTableColumns(relations);
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        Column c;
        c.name = field.name().toUpper();
        c.relation = field.tableName().toUpper();
        c.type = QMetaType::Type(field.metaType().id());
        // The lowest bit of the type id is masked off, so kSqlText and kSqlText + 1 both match.
        c.isChar = (field.typeID() & ~1) == kSqlText;
        c.comparable = (field.typeID() & ~1) != kSqlBlob;
        // A field without a relation, or one missing from the cached metadata, keeps no domain, no
        // length and stays not writable.
        if (!c.relation.isEmpty()) {
            const auto &tableColumns = MetadataCache().value(tableColumnsKey(c.relation));
            const auto it = tableColumns.find(c.name);
            if (it != tableColumns.end()) {
                c.domain = it->domain;
                // Only comparable string columns get a length; refusalOf checks texts against it.
                if (c.type == QMetaType::QString && c.comparable && it->characters > 0)
                    c.length = it->characters;
                // Writable only when the column comes from the base table, is not computed, and
                // the select gives it by its own name, table-qualified or not. Example: T.NAME for
                // column NAME passes, UPPER(NAME) or another column aliased as NAME does not.
                c.writable = c.relation == m_baseTable && !it->computed
                    && select().expressionOf(c.name, c.relation).section(QLatin1Char('.'), -1).compare(c.name, Qt::CaseInsensitive) == 0;
            }
        }
        // Domain kinds are set before the stored settings, so setColumnKind and setDefaultValue
        // override them. AS_BOOL columns start a new row with N.
        if (c.domain == QLatin1String("AS_BOOL")) {
            c.kind = ColumnKind::Bool;
            c.defaultValue = QStringLiteral("N");
        } else if (c.domain == QLatin1String("AS_BOOLHG")) {
            c.kind = ColumnKind::HomeGuest;
        }
        c.partialMatch = kPartialMatchDomains.contains(c.domain);
        c.searchExpression = select().expressionOf(c.name, c.relation);
        // Settings stored by name, including those made before the columns existed, are applied to
        // each new reading.
        if (m_labels.contains(c.name))
            c.label = m_labels.value(c.name);
        if (m_hidden.contains(c.name))
            c.hidden = m_hidden.value(c.name);
        if (m_readOnly.contains(c.name))
            c.readOnly = m_readOnly.value(c.name);
        if (m_kinds.contains(c.name))
            c.kind = m_kinds.value(c.name);
        if (m_defaults.contains(c.name))
            c.defaultValue = m_defaults.value(c.name);
        m_columns.push_back(c);
    }
}

int EditableQuery::columnIndex(const QString &name) const
{
    // A linear, case-insensitive search by upper-case name; -1 until the columns are read or when
    // the name is not among them.
    const QString upper = name.toUpper();
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name == upper)
            return int(i);
    return -1;
}

QStringList EditableQuery::columnNames() const
{
    QStringList names;
    for (const Column &c : m_columns)
        names.append(c.name);
    return names;
}

int EditableQuery::keyColumn() const
{
    // -1 without a key link or when the select lacks the key column.
    return m_keyColumnName.isEmpty() ? -1 : columnIndex(m_keyColumnName);
}

// ---------------------------------------------------------------- reading

QString EditableQuery::buildSql(QStringList &conditions, std::vector<QVariant> &conditionValues) const
{
    auto addCondition = [&](const QString &condition, const QVariant &v) {
        // Each %P becomes the next generated parameter, numbered by the value's position, so
        // conditions and values stay aligned: the third condition gets :TNX_P2.
        conditions.append(QString(condition).replace(QLatin1String("%P"), QLatin1Char(':') + ParamName(int(conditionValues.size()))));
        conditionValues.push_back(v);
    };
    // Master columns restrict the rows.
    if (m_master) {
        for (auto it = m_columnLinks.begin(); it != m_columnLinks.end(); ++it) {
            const int i = columnIndex(it.key());
            // A linked column missing from the select is compared through its expression in the
            // base table.
            const QString expr = i >= 0 ? m_columns[size_t(i)].searchExpression : select().expressionOf(it.key(), m_baseTable);
            addCondition(expr + QStringLiteral(" = %P"), m_master->value(it.value()));
        }
    }
    // The database gives a parameter compared with a column that column's length: a typed text
    // (or the pattern around it) longer than the field would fail as too long instead of
    // matching nothing. Text parameters therefore carry a length of their own.
    auto addTextCondition = [&](const QString &left, const QString &op, const QString &value) {
        constexpr qsizetype kLongestText = 32765;
        // Longer texts match nothing; the always-false condition still takes a null value so the
        // numbering stays aligned.
        if (value.size() > kLongestText) {
            addCondition(QStringLiteral("1 = 0 AND %P IS NULL"), QVariant());
            return;
        }
        // Example: the value 'Ma%' gives CAST(:TNX_P0 AS VARCHAR(3)). An empty value still gets a
        // length of 1.
        addCondition(left + op + QStringLiteral("CAST(%P AS VARCHAR(%1))").arg(std::max<qsizetype>(1, value.size())), value);
    };
    for (auto it = m_criteria.begin(); it != m_criteria.end(); ++it) {
        const QString text = it.value();
        const int i = columnIndex(it.key());
        // Empty criteria, unknown columns and columns without a search expression add no
        // condition.
        if (text.isEmpty() || i < 0 || m_columns[size_t(i)].searchExpression.isEmpty())
            continue;
        const Column &c = m_columns[size_t(i)];
        const bool hasWildcards = text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_'));
        const bool numeric = IsIntegerType(c.type) || IsFloatType(c.type);
        // Numeric columns are cast to text so LIKE can match digits within them.
        const QString asText = numeric ? QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(c.searchExpression) : c.searchExpression;
        // Order of cases: a column kind compares the trimmed upper-case text exactly. A
        // partial-match domain puts % around the text, and typed wildcards use LIKE as given.
        // Integers, floats (in the current locale) and dates compare by value, and anything else
        // compares the text exactly.
        if (c.kind != ColumnKind::Plain) {
            addTextCondition(c.searchExpression, QStringLiteral(" = "), text.trimmed().toUpper());
        } else if (c.partialMatch) {
            addTextCondition(asText, QStringLiteral(" LIKE "), QLatin1Char('%') + text + QLatin1Char('%'));
        } else if (hasWildcards) {
            addTextCondition(asText, QStringLiteral(" LIKE "), text);
        } else if (IsIntegerType(c.type)) {
            bool ok = false;
            const qlonglong n = text.trimmed().toLongLong(&ok);
            // A text that does not parse as the column's type matches no row instead of raising a
            // database error.
            addCondition(ok ? c.searchExpression + QStringLiteral(" = %P") : QStringLiteral("1 = 0 AND %P IS NULL"),
                         ok ? QVariant(n) : QVariant());
        } else if (IsFloatType(c.type)) {
            bool ok = false;
            const double d = QLocale().toDouble(text.trimmed(), &ok);
            addCondition(ok ? c.searchExpression + QStringLiteral(" = %P") : QStringLiteral("1 = 0 AND %P IS NULL"),
                         ok ? QVariant(d) : QVariant());
        } else if (c.type == QMetaType::QDate || c.type == QMetaType::QDateTime) {
            const QDate d = StrToDate(text);
            // Casting to DATE lets a timestamp match any time on the given day.
            addCondition(d.isValid() ? QStringLiteral("CAST(%1 AS DATE) = %P").arg(c.searchExpression)
                                     : QStringLiteral("1 = 0 AND %P IS NULL"),
                         d.isValid() ? QVariant(d) : QVariant());
        } else {
            addTextCondition(c.searchExpression, QStringLiteral(" = "), text);
        }
    }
    const QString orderBy = m_ordering >= 0 ? m_orderings[size_t(m_ordering)].orderBy : QString();
    return select().build(conditions, orderBy);
}

void EditableQuery::execSelect(QSqlQuery &query, const QStringList &extraConditions,
                               const std::vector<QVariant> &extraValues, bool withCriteria) const
{
    QStringList conditions;
    std::vector<QVariant> values;
    QString sql;
    if (withCriteria) {
        sql = buildSql(conditions, values);
    } else {
        // Without criteria, neither conditions nor an ordering are used.
        sql = select().build({}, QString());
    }
    if (!extraConditions.isEmpty()) {
        // Extra conditions (the key of one row) replace criteria: one row is read back.
        conditions.clear();
        values.clear();
        QStringList named;
        // extraValues needs one value per condition, and the generated names start at TNX_P0
        // again.
        for (int i = 0; i < extraConditions.size(); ++i) {
            named.append(QString(extraConditions[i]).replace(QLatin1String("%P"), QLatin1Char(':') + ParamName(i)));
            values.push_back(extraValues[size_t(i)]);
        }
        sql = select().build(named, QString());
    }
    QStringList names;
    // The named parameters become positional ones; each entry of names is bound at its own
    // position below.
    const QString positional = ToPositionalSql(sql, names);
    m_connection.requireOpenUntilTheEnd();
    query.setForwardOnly(true);
    if (!query.prepare(positional))
        ThrowDbError(query.lastError());
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        QVariant v;
        // A generated name takes its value by index. Otherwise a parameter linked to the master
        // takes the master's current value, and any other name takes this query's own parameter,
        // or null when it is unset.
        if (name.startsWith(QLatin1String("TNX_P")))
            v = values[size_t(name.mid(5).toInt())];
        else if (m_master && m_paramLinks.contains(name))
            v = m_master->value(m_paramLinks.value(name));
        else
            v = m_params.value(name);
        query.bindValue(i, v);
    }
    if (!query.exec())
        ThrowDbError(query.lastError());
}

EditableQuery::Row EditableQuery::readRow(const QSqlQuery &query) const
{
    // Trailing spaces are stripped from fixed-length text columns: "AB  " reads as "AB".
    Row row(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        QVariant v = query.value(int(i));
        if (m_columns[i].isChar && v.typeId() == QMetaType::QString) {
            QString s = v.toString();
            while (s.endsWith(QLatin1Char(' ')))
                s.chop(1);
            v = s;
        }
        row[i] = v;
    }
    return row;
}

bool EditableQuery::fetchBatch(int count)
{
    // Returns false at once when no cursor is open or the rows have all been read.
    if (!m_cursor || m_cursorAtEnd)
        return false;
    std::vector<Row> batch;
    QSqlError failure;
    while (count-- > 0) {
        if (!m_cursor->next()) {
            // A fetch that fails is no end of the rows: it is said, and the rows read stay.
            failure = m_cursor->lastError();
            // End or failure, the cursor is dropped so canFetchMore turns false; lastError is
            // valid only for a failure.
            m_cursorAtEnd = true;
            m_cursor.reset();
            break;
        }
        batch.push_back(readRow(*m_cursor));
    }
    if (!batch.empty()) {
        // The batch enters the model in one insert, before a failure is thrown, so the rows read
        // are kept.
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + batch.size()) - 1);
        for (Row &r : batch)
            m_rows.push_back(std::move(r));
        endInsertRows();
    }
    if (failure.isValid())
        ThrowDbError(failure);
    // True when the batch added a row. A batch that ends exactly on the last row returns true, and
    // the next call returns false.
    return !batch.empty();
}

void EditableQuery::fetchAll()
{
    // Fetches batches until one adds no row.
    while (fetchBatch(kFetchBatch)) {
    }
}

void EditableQuery::reopen(const QVariant &keyToKeep, bool readNewColumns)
{
    // The new select runs before the reset, so a failing SQL throws with the old rows, cursor and
    // state untouched.
    auto cursor = std::make_unique<QSqlQuery>(m_connection.database());
    execSelect(*cursor, {}, {}, true);
    beginResetModel();
    // Columns are read again only when asked, or when none are known yet.
    if (readNewColumns || m_columns.empty())
        readColumns(cursor->record());
    m_rows.clear();
    m_cursor.reset();
    m_cursorAtEnd = true;
    m_current = -1;
    m_buffer.clear();
    m_insertedAt = -1;
    endResetModel();
    // Views may ask for more rows while they take the reset in; the cursor joins after it.
    m_cursor = std::move(cursor);
    m_cursorAtEnd = false;
    std::exception_ptr failure;
    try {
        // Only a database error of the first fetch is held, and it is rethrown after the state and
        // the current row are set.
        fetchBatch(kFetchBatch);
    } catch (const DbError &) {
        failure = std::current_exception();
    }
    setState(State::Browse);
    // The kept key may need more batches, since rowOfKey fetches until it is found. A null or
    // vanished key falls back to the first row, or to -1 without rows.
    if (keyToKeep.isNull() || !locateKey(keyToKeep))
        m_current = m_rows.empty() ? -1 : 0;
    emitRowChanged(m_current);
    if (failure)
        std::rethrow_exception(failure);
}

void EditableQuery::open()
{
    // Always reads the columns anew, unlike refresh.
    if (isOpen())
        close();
    // The structure may have changed since the last opening (a structure update at login).
    reopen(QVariant(), true);
}

void EditableQuery::close()
{
    // A closed query emits nothing.
    if (m_state == State::Inactive)
        return;
    beginResetModel();
    m_rows.clear();
    m_cursor.reset();
    m_cursorAtEnd = true;
    m_current = -1;
    m_buffer.clear();
    endResetModel();
    setState(State::Inactive);
    emitRowChanged(-1);
}

void EditableQuery::refresh()
{
    // A closed query is opened, and an editing one is left as it is. Otherwise the rows are read
    // again, keeping the current row by its key.
    if (!isOpen())
        return open();
    if (isEditing())
        return;
    reopen(keyOf(m_current));
}

void EditableQuery::setState(State state)
{
    // Signals only a real change of state.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void EditableQuery::emitRowChanged(int row)
{
    emit currentRowChanged(row);
    emit currentValuesChanged();
}

// ---------------------------------------------------------------- rows

bool EditableQuery::isEmpty() const
{
    return m_rows.empty();
}

void EditableQuery::setCurrentRow(int row)
{
    // Ignored while editing or searching. A row past those read fetches batches until it exists or
    // the rows end, then it is clamped: last() passes INT_MAX, which fetches all rows and lands on
    // the last.
    if (isEditing() || m_state == State::Search)
        return;
    std::exception_ptr failure;
    try {
        while (row >= int(m_rows.size()) && fetchBatch(kFetchBatch)) {
        }
    } catch (const DbError &) {
        // The move ends on the last row read; then the error is told.
        failure = std::current_exception();
    }
    if (m_rows.empty())
        row = -1;
    else
        row = std::clamp(row, 0, int(m_rows.size()) - 1);
    // currentRowChanged and currentValuesChanged fire only when the row really changes.
    if (row != m_current) {
        m_current = row;
        emitRowChanged(row);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void EditableQuery::clearCurrentRow()
{
    // Only in Browse with a current row; views then show no row as current.
    if (m_state != State::Browse || m_current < 0)
        return;
    m_current = -1;
    emitRowChanged(-1);
}

void EditableQuery::first() { setCurrentRow(0); }
// prior stays on row 0. next on the last row is clamped back to it by setCurrentRow.
void EditableQuery::prior() { setCurrentRow(std::max(0, m_current - 1)); }
void EditableQuery::next() { setCurrentRow(m_current + 1); }

void EditableQuery::last()
{
    setCurrentRow(std::numeric_limits<int>::max());
}

bool EditableQuery::atEnd() const
{
    // True without rows, or on the last row read once the cursor has no more.
    return m_rows.empty() || (m_current >= int(m_rows.size()) - 1 && m_cursorAtEnd);
}

QVariant EditableQuery::keyOf(int row) const
{
    const int k = keyColumn();
    // A null key when there is no key column or the row is out of range.
    if (k < 0 || row < 0 || row >= int(m_rows.size()))
        return QVariant();
    return m_rows[size_t(row)][size_t(k)];
}

bool EditableQuery::locateKey(const QVariant &key)
{
    const int row = rowOfKey(key);
    if (row < 0)
        return false;
    if (m_current != row) {
        m_current = row;
        emitRowChanged(m_current);
    }
    return true;
}

// Searches the rows read, then fetches batch by batch and searches only the new ones; -1 once all
// rows are read without a match, or for a null key.
int EditableQuery::rowOfKey(const QVariant &key)
{
    const int k = keyColumn();
    if (k < 0 || key.isNull())
        return -1;
    for (size_t start = 0;;) {
        for (size_t i = start; i < m_rows.size(); ++i)
            if (m_rows[i][size_t(k)] == key)
                return int(i);
        start = m_rows.size();
        if (!fetchBatch(kFetchBatch))
            return -1;
    }
}

QVariant EditableQuery::value(const QString &column) const
{
    const int i = columnIndex(column);
    if (i < 0)
        return QVariant();
    // In Search, a column's value is its criterion text.
    if (m_state == State::Search)
        return m_criteria.value(m_columns[size_t(i)].name);
    return valueAt(m_current, i);
}

QVariant EditableQuery::valueAt(int row, int column) const
{
    if (column < 0 || column >= int(m_columns.size()) || row < 0 || row >= int(m_rows.size()))
        return QVariant();
    // While editing, the current row shows the buffer, so views and value() see what was typed
    // before it is posted.
    if (isEditing() && row == m_current)
        return m_buffer[size_t(column)];
    return m_rows[size_t(row)][size_t(column)];
}

QVariant EditableQuery::normalizeForStore(int column, const QVariant &value) const
{
    const Column &c = m_columns[size_t(column)];
    // Typed text is converted to the column's type; blank text becomes null. Text that does not
    // convert stays text so refusalOf can name it. Example: "12" in an integer column gives 12,
    // "12a" stays "12a", "  " gives null.
    if (value.isNull())
        return value;
    // A checkbox's bool is stored as J or N.
    if (c.kind == ColumnKind::Bool && value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("J") : QStringLiteral("N");
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (IsIntegerType(c.type)) {
        if (text.trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : value;
    }
    if (IsFloatType(c.type)) {
        if (text.trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const double d = QLocale().toDouble(text.trimmed(), &ok);
        return ok ? QVariant(d) : value;
    }
    if (c.type == QMetaType::QDate) {
        if (text.trimmed().isEmpty())
            return QVariant();
        const QDate d = StrToDate(text);
        return d.isValid() ? QVariant(d) : value;
    }
    if (c.type == QMetaType::QDateTime) {
        if (text.trimmed().isEmpty())
            return QVariant();
        const QDateTime d = StrToDateTime(text);
        return d.isValid() ? QVariant(d) : value;
    }
    if (c.type == QMetaType::QTime) {
        if (text.trimmed().isEmpty())
            return QVariant();
        // Seconds are optional: "8:05:30" and then "8:05" are tried.
        QTime t = QTime::fromString(text.trimmed(), QStringLiteral("h:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(text.trimmed(), QStringLiteral("h:mm"));
        return t.isValid() ? QVariant(t) : value;
    }
    return value;
}

void EditableQuery::setValue(const QString &column, const QVariant &value)
{
    const int i = columnIndex(column);
    // An unknown column throws even in Search.
    if (i < 0)
        throw AppError(QStringLiteral("Feld %1 nicht gefunden").arg(column));
    if (m_state == State::Search) {
        setCriterion(column, value.toString());
        return;
    }
    // Outside Search, a value can be set only while editing.
    if (!isEditing())
        throw AppError(QStringLiteral("Der Datensatz ist nicht im Bearbeitungsmodus"));
    const QVariant stored = normalizeForStore(i, value);
    // A value counts as unchanged only when both the value and its nullness agree, so no signals
    // fire for a repeated value.
    if (m_buffer[size_t(i)] == stored && m_buffer[size_t(i)].isNull() == stored.isNull())
        return;
    m_buffer[size_t(i)] = stored;
    emit dataChanged(index(m_current, i), index(m_current, i));
    emit currentValuesChanged();
}

// ---------------------------------------------------------------- editing

void EditableQuery::requireBrowse(const char *what) const
{
    if (m_state != State::Browse)
        throw AppError(QStringLiteral("%1 ist nur im Anzeigemodus möglich").arg(QString::fromLatin1(what)));
}

bool EditableQuery::hasChanges() const
{
    // A new row always counts as changed. An edited row counts as changed when the buffer differs
    // from the row read in any column, including nullness.
    if (m_state == State::Insert)
        return true;
    if (m_state != State::Edit || m_current < 0)
        return false;
    const Row &read = m_rows[size_t(m_current)];
    for (size_t i = 0; i < m_buffer.size() && i < read.size(); ++i)
        if (m_buffer[i] != read[i] || m_buffer[i].isNull() != read[i].isNull())
            return true;
    return false;
}

bool EditableQuery::isUntouched() const
{
    // A new row is untouched while it holds what it was begun with: defaults, master values and
    // what onNewRecord filled in.
    if (m_state == State::Insert)
        return m_buffer == m_newRowBegun;
    return !hasChanges();
}

void EditableQuery::edit()
{
    // No-op while already editing. Outside Browse it throws, and without a current row it does
    // nothing. beforeEdit runs before the buffer exists, so a throw from it leaves the row
    // unedited.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    requireBrowse("Bearbeiten");
    if (m_current < 0)
        return;
    if (beforeEdit)
        beforeEdit(*this);
    m_buffer = m_rows[size_t(m_current)];
    setState(State::Edit);
    // The whole row is announced as changed, so views fetch its new flags and edit values.
    emit dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
}

void EditableQuery::applyMasterColumnValues(Row &row) const
{
    if (!m_master)
        return;
    for (auto it = m_columnLinks.begin(); it != m_columnLinks.end(); ++it) {
        const int i = columnIndex(it.key());
        // Linked columns missing from the select are skipped.
        if (i >= 0)
            row[size_t(i)] = m_master->value(it.value());
    }
}

void EditableQuery::insert()
{
    if (isEditing())
        return;
    requireBrowse("Einfügen");
    // The new row goes before the current one, or at 0 without a current row.
    insertAt(std::max(0, m_current));
}

void EditableQuery::append()
{
    if (isEditing())
        return;
    requireBrowse("Einfügen");
    // All rows are fetched first, so the new row really lands after the last one.
    fetchAll();
    insertAt(int(m_rows.size()));
}

void EditableQuery::insertAt(int at)
{
    Row row(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i)
        row[i] = m_columns[i].defaultValue;
    applyMasterColumnValues(row);
    const int k = keyColumn();
    // The key comes from the generator at once, so the new row holds a key before it is stored.
    if (k >= 0 && !m_generator.isEmpty())
        row[size_t(k)] = m_connection.genId(m_generator);
    // The row enters the model before the state turns to Insert, and it is current when
    // onNewRecord runs.
    beginInsertRows(QModelIndex(), at, at);
    m_rows.insert(m_rows.begin() + at, row);
    endInsertRows();
    m_buffer = row;
    m_insertedAt = at;
    m_current = at;
    setState(State::Insert);
    emitRowChanged(m_current);
    // Set before onNewRecord as well, so the new row already has a baseline while the callback
    // runs.
    m_newRowBegun = m_buffer;
    if (onNewRecord)
        onNewRecord(*this);
    // What the window fills in for a new row is no typing of the user's.
    m_newRowBegun = m_buffer;
}

EditableQuery::Row EditableQuery::reReadRow(const QVariant &key)
{
    const int k = keyColumn();
    // An empty Row means no key column, a null key, or a row no longer in the table.
    if (k < 0 || key.isNull())
        return {};
    QSqlQuery q(m_connection.database());
    // A one-row select by key, without criteria or ordering.
    execSelect(q, {m_columns[size_t(k)].searchExpression + QStringLiteral(" = %P")}, {key}, false);
    if (!q.next())
        return {};
    return readRow(q);
}

QString EditableQuery::refusalOf(int column, const QVariant &stored) const
{
    const Column &c = m_columns[size_t(column)];
    // Only text that normalizeForStore could not convert can be refused; nulls and converted
    // values pass.
    if (stored.isNull() || stored.typeId() != QMetaType::QString)
        return QString();
    const QString text = stored.toString();
    if (IsIntegerType(c.type) || IsFloatType(c.type))
        return NotANumberMessage(fieldCaption(c.name), text);
    if (c.type == QMetaType::QDate || c.type == QMetaType::QDateTime)
        return NotADateMessage(fieldCaption(c.name), text);
    if (c.type == QMetaType::QTime)
        return NotATimeMessage(fieldCaption(c.name), text);
    // Fixed-length columns ignore blanks at either end. Example: length 5 refuses "ABCDEF" but a
    // fixed-length column takes " ABC ".
    if (c.length > 0 && (c.isChar ? text.trimmed().size() : text.size()) > c.length)
        return TooLongMessage(fieldCaption(c.name), c.length);
    return QString();
}

QString EditableQuery::inputRefusal(int column, const QString &text) const
{
    // A column out of range is never refused.
    if (column < 0 || column >= int(m_columns.size()))
        return QString();
    return refusalOf(column, normalizeForStore(column, text));
}

void EditableQuery::validateBuffer() const
{
    // Only writable columns are checked; the first refusal is thrown.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (!m_columns[i].writable)
            continue;
        const QString refusal = refusalOf(int(i), m_buffer[i]);
        if (!refusal.isEmpty())
            throw AppError(refusal);
    }
}

void EditableQuery::setUniqueColumn(const QString &column, const QString &describeExpression)
{
    m_uniqueColumns.emplace_back(column.toUpper(), describeExpression);
}

void EditableQuery::checkUniqueColumns()
{
    // Null values are skipped, and so are values an edit left unchanged.
    const int k = keyColumn();
    for (const auto &[column, describe] : m_uniqueColumns) {
        const int i = columnIndex(column);
        if (i < 0 || m_buffer[size_t(i)].isNull())
            continue;
        if (m_state == State::Edit && m_rows[size_t(m_current)][size_t(i)] == m_buffer[size_t(i)])
            continue;
        // The key condition fills %4 after :V. Example: describe NAME, table T, column CODE, key
        // ID gives SELECT FIRST 1 NAME FROM T WHERE CODE = :V AND ID <> :K, so the row's own
        // record never counts as a duplicate.
        Query q(m_connection, QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE %3 = :V%4")
                                  .arg(describe, m_baseTable, column,
                                       k >= 0 && !m_buffer[size_t(k)].isNull()
                                           ? QStringLiteral(" AND %1 <> :K").arg(m_keyColumnName)
                                           : QString()));
        q.setParam(QStringLiteral("V"), m_buffer[size_t(i)]);
        if (k >= 0 && !m_buffer[size_t(k)].isNull())
            q.setParam(QStringLiteral("K"), m_buffer[size_t(k)]);
        q.open();
        if (q.next())
            throw AppError(QStringLiteral("„%1“ %2 ist schon vergeben an „%3“.")
                               .arg(fieldCaption(column), VariantText(m_buffer[size_t(i)]), q.value(0).toString().trimmed()));
    }
}

void EditableQuery::executeTranslated(Query &statement)
{
    try {
        statement.execute();
    } catch (const DbError &e) {
        // Columns are named by fieldCaption. An error without a German reading is rethrown
        // unchanged; a translated one keeps the driver's text beside the German message.
        const QString german = GermanDbMessage(e.driverText(), [this](const QString &column) { return fieldCaption(column); });
        if (german.isEmpty())
            throw;
        throw DbError(german, e.driverText());
    }
}

void EditableQuery::post()
{
    if (!isEditing())
        return;
    // beforePost, the refusals and the uniqueness checks all run before any statement, so a throw
    // from any of them leaves the row in edit.
    if (beforePost)
        beforePost(*this);
    validateBuffer();
    checkUniqueColumns();
    if (m_baseTable.isEmpty())
        throw AppError(QStringLiteral("Die Abfrage ist nicht änderbar"));

    const int k = keyColumn();
    QStringList assignments, columns, placeholders;
    Query statement(m_connection);
    int n = 0;
    if (m_state == State::Insert) {
        // Only writable columns holding a value are inserted, so the table's own defaults fill the
        // rest. When no column holds a value, no statement runs.
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (!m_columns[i].writable || m_buffer[i].isNull())
                continue;
            columns.append(m_columns[i].name);
            placeholders.append(QLatin1Char(':') + ParamName(n));
            statement.setParam(ParamName(n++), m_buffer[i]);
        }
        if (!columns.isEmpty()) {
            statement.setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(m_baseTable, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))));
            executeTranslated(statement);
        }
    } else {
        const Row &original = m_rows[size_t(m_current)];
        // The edited columns must still hold what this user saw, or another user changed the row.
        QStringList unchanged;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            // The key is never assigned, only matched, and only changed writable columns are set.
            if (!m_columns[i].writable || int(i) == k)
                continue;
            if (m_buffer[i] == original[i] && m_buffer[i].isNull() == original[i].isNull())
                continue;
            assignments.append(m_columns[i].name + QStringLiteral(" = :") + ParamName(n));
            statement.setParam(ParamName(n++), m_buffer[i]);
            // Comparable columns are also matched against the values read, with IS NOT DISTINCT
            // FROM so nulls match. Example: NAME changed from A to B gives SET NAME = :TNX_P0
            // WHERE ID = :TNX_KEY AND NAME IS NOT DISTINCT FROM :TNX_P1.
            if (m_columns[i].comparable) {
                unchanged.append(m_columns[i].name + QStringLiteral(" IS NOT DISTINCT FROM :") + ParamName(n));
                statement.setParam(ParamName(n++), original[i]);
            }
        }
        // An edit without changes runs no statement but still returns to Browse below.
        if (!assignments.isEmpty()) {
            if (k < 0)
                throw AppError(QStringLiteral("Die Abfrage hat keinen Schlüssel"));
            unchanged.prepend(m_keyColumnName + QStringLiteral(" = :TNX_KEY"));
            statement.setSql(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                 .arg(m_baseTable, assignments.join(QStringLiteral(", ")), unchanged.join(QStringLiteral(" AND "))));
            statement.setParam(QStringLiteral("TNX_KEY"), original[size_t(k)]);
            executeTranslated(statement);
            // No row matched: another user changed or deleted it since it was read.
            if (statement.numRowsAffected() == 0)
                rejectStaleEdit();
        }
    }

    // Reading the row back shows what the server stored. When it is not found, the buffer stands
    // in.
    Row stored = reReadRow(k >= 0 ? m_buffer[size_t(k)] : QVariant());
    m_rows[size_t(m_current)] = stored.empty() ? m_buffer : stored;
    m_buffer.clear();
    m_newRowBegun.clear();
    m_insertedAt = -1;
    setState(State::Browse);
    emit dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
    emit currentValuesChanged();
    if (afterPost)
        afterPost(*this);
}

void EditableQuery::rejectStaleEdit()
{
    // The edit is dropped and the row shows what the table holds now (or leaves when it is gone).
    const int row = m_current;
    // Throws in every case; afterPost does not run.
    const Row stored = reReadRow(keyOf(row));
    m_buffer.clear();
    // The state is set directly and announced only after the row is updated or removed, so views
    // see the stored row, not the buffer.
    m_state = State::Browse;
    if (stored.empty()) {
        m_current = -1;
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
        // The current row moves to the same position, or to the last row when the removed row was
        // last.
        m_current = m_rows.empty() ? -1 : std::min(row, int(m_rows.size()) - 1);
    } else {
        m_rows[size_t(row)] = stored;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    emit stateChanged(m_state);
    emitRowChanged(m_current);
    throw AppError(kRowChangedByOther);
}

void EditableQuery::cancel()
{
    // Leaving Search keeps the criteria and the current row, but the values shown switch back to
    // the row.
    if (m_state == State::Search) {
        setState(State::Browse);
        emitRowChanged(m_current);
        return;
    }
    if (!isEditing())
        return;
    const bool inserted = m_state == State::Insert;
    const int at = m_insertedAt;
    // The edit buffer goes first, so views see the stored rows while the new one leaves.
    m_buffer.clear();
    m_newRowBegun.clear();
    m_insertedAt = -1;
    m_state = State::Browse;
    // A new row leaves the model and the cursor goes to the row now at its place. An edited row
    // only shows its read values again.
    if (inserted) {
        m_current = -1;
        beginRemoveRows(QModelIndex(), at, at);
        m_rows.erase(m_rows.begin() + at);
        endRemoveRows();
        m_current = m_rows.empty() ? -1 : std::min(at, int(m_rows.size()) - 1);
    } else if (m_current >= 0) {
        emit dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
    }
    emit stateChanged(m_state);
    emitRowChanged(m_current);
}

void EditableQuery::remove()
{
    requireBrowse("Löschen");
    // Outside Browse this throws; without a current row it does nothing.
    if (m_current < 0)
        return;
    const int k = keyColumn();
    if (k < 0 || m_baseTable.isEmpty())
        throw AppError(QStringLiteral("Die Abfrage ist nicht änderbar"));
    // beforeDelete can throw to keep the row.
    if (beforeDelete)
        beforeDelete(*this);
    Query statement(m_connection, QStringLiteral("DELETE FROM %1 WHERE %2 = :TNX_KEY").arg(m_baseTable, m_keyColumnName));
    statement.setParam(QStringLiteral("TNX_KEY"), keyOf(m_current));
    executeTranslated(statement);
    const int row = m_current;
    // The row leaves the model only after the delete has succeeded.
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    m_current = m_rows.empty() ? -1 : std::min(row, int(m_rows.size()) - 1);
    emitRowChanged(m_current);
    if (afterDelete)
        afterDelete(*this);
}

// ---------------------------------------------------------------- leaving a row

void EditableQuery::addPendingInput(QObject *holder, std::function<void()> take)
{
    // Each holder's take function writes its unfinished input into the query before the row is
    // left.
    m_pendingInput.emplace_back(holder, std::move(take));
}

void EditableQuery::removePendingInput(QObject *holder)
{
    // Entries whose holder has been destroyed go too.
    std::erase_if(m_pendingInput, [holder](const auto &entry) { return entry.first.isNull() || entry.first == holder; });
}

void EditableQuery::takePendingInput()
{
    std::erase_if(m_pendingInput, [](const auto &entry) { return entry.first.isNull(); });
    // A copy is iterated, because a take function may add or remove entries.
    const auto holders = m_pendingInput;
    for (const auto &[holder, take] : holders)
        if (holder)
            take();
}

bool EditableQuery::editsRow() const
{
    if (isEditing())
        return true;
    // Searches the details recursively, so a nested detail in edit counts too.
    for (const QPointer<EditableQuery> &detail : m_details)
        if (detail && detail->editsRow())
            return true;
    return false;
}

void EditableQuery::leaveRow()
{
    // A master's row is left only once its details' rows are: they belong to it.
    for (const QPointer<EditableQuery> &detail : QList<QPointer<EditableQuery>>(m_details))
        if (detail)
            detail->leaveRow();
    if (!isEditing())
        return;
    try {
        takePendingInput();
        // onLeaveRow replaces the default. Otherwise an untouched row is cancelled and a changed
        // one is posted.
        if (onLeaveRow)
            onLeaveRow(*this);
        else if (isUntouched())
            cancel();
        else
            post();
    } catch (...) {
        // Views learn that the row stays, then the caller gets the error.
        emit leaveRefused();
        throw;
    }
    // A row still in edit after a leave that did not throw (for example onLeaveRow kept it) stops
    // the caller silently.
    if (isEditing()) {
        emit leaveRefused();
        throw SilentAbort();
    }
}

void EditableQuery::userMoveTo(int row)
{
    const int target = std::max(row, 0);
    // The target by its key: storing may read the rows anew, or drop a new row before it.
    const QVariant key = keyOf(target);
    leaveRow();
    const int found = rowOfKey(key);
    // The target is found again by its key. If it is gone, the same position is used, and
    // setCurrentRow clamps it.
    setCurrentRow(found >= 0 ? found : target);
}

void EditableQuery::userFirst()
{
    leaveRow();
    first();
}

void EditableQuery::userPrior()
{
    // On the first row, or without one, the row is left and the cursor goes to the first row.
    if (m_current <= 0) {
        leaveRow();
        first();
        return;
    }
    userMoveTo(m_current - 1);
}

void EditableQuery::userNext()
{
    // On the last row the row is left and stays the current one.
    const bool last = m_current + 1 >= int(m_rows.size()) && !canFetchMore();
    userMoveTo(last ? m_current : m_current + 1);
}

void EditableQuery::userLast()
{
    leaveRow();
    last();
}

// ---------------------------------------------------------------- search

void EditableQuery::enterSearch()
{
    // Search needs a row posted or cancelled first.
    if (isEditing())
        throw AppError(QStringLiteral("Bitte zuerst den Datensatz speichern oder verwerfen"));
    // The columns are read without opening, so criteria can be keyed by column even on a closed
    // query.
    ensureColumns();
    setState(State::Search);
    emit currentValuesChanged();
}

void EditableQuery::setCriterion(const QString &column, const QString &text)
{
    const int i = columnIndex(column);
    // The column's own name when known, otherwise the upper-case text, so criteria match
    // buildSql's lookup.
    const QString key = i >= 0 ? m_columns[size_t(i)].name : column.toUpper();
    if (text.isEmpty())
        m_criteria.remove(key);
    else
        m_criteria.insert(key, text);
    if (m_state == State::Search)
        emit currentValuesChanged();
}

QString EditableQuery::criterion(const QString &column) const
{
    const int i = columnIndex(column);
    return m_criteria.value(i >= 0 ? m_columns[size_t(i)].name : column.toUpper());
}

void EditableQuery::clearCriteria()
{
    m_criteria.clear();
    if (m_state == State::Search)
        emit currentValuesChanged();
}

void EditableQuery::runSearch()
{
    reopen(QVariant());
}

int EditableQuery::countRows()
{
    ensureColumns();
    QStringList conditions;
    std::vector<QVariant> values;
    // The built SQL is parsed again and rebuilt without its ordering, then wrapped in COUNT(*).
    const SelectSql withoutOrder(buildSql(conditions, values));
    Query count(m_connection, QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(withoutOrder.build({}, QString())));
    // Derived tables keep their ORDER BY; counting does not need it.
    for (size_t i = 0; i < values.size(); ++i)
        count.setParam(ParamName(int(i)), values[i]);
    // Own parameters are set before the master-linked ones, so a name in both takes the master's
    // value.
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        count.setParam(it.key(), it.value());
    if (m_master)
        for (auto it = m_paramLinks.begin(); it != m_paramLinks.end(); ++it)
            count.setParam(it.key(), m_master->value(it.value()));
    return count.scalar().toInt();
}

// ---------------------------------------------------------------- the table model

int EditableQuery::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int EditableQuery::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant EditableQuery::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Column &c = m_columns[size_t(index.column())];
    const QVariant v = valueAt(index.row(), index.column());
    // A bool column shows only its checkbox, checked for J; its display text is empty.
    if (c.kind == ColumnKind::Bool) {
        if (role == Qt::CheckStateRole)
            return v.toString() == QLatin1String("J") ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return QVariant();
    }
    if (role == Qt::DisplayRole) {
        if (v.isNull())
            return QVariant();
        // Integers and strings go to the view as they are; other types are formatted by
        // VariantText.
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::QString)
            return v;
        return VariantText(v);
    }
    if (role == Qt::EditRole)
        return v;
    return QVariant();
}

bool EditableQuery::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the current row while editing, and only writable columns that are not read-only, take
    // data; anything else returns false.
    if (!index.isValid() || !isEditing() || index.row() != m_current)
        return false;
    const Column &c = m_columns[size_t(index.column())];
    if (!c.writable || c.readOnly)
        return false;
    if (role == Qt::CheckStateRole && c.kind == ColumnKind::Bool) {
        // A checkbox stores J or N.
        setValue(c.name, value.toInt() == Qt::Checked ? QStringLiteral("J") : QStringLiteral("N"));
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    setValue(c.name, value);
    return true;
}

Qt::ItemFlags EditableQuery::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Column &c = m_columns[size_t(index.column())];
    // Bool columns become checkable, the other columns editable, and only in the row being edited.
    if (isEditing() && index.row() == m_current && c.writable && !c.readOnly)
        f |= c.kind == ColumnKind::Bool ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

QVariant EditableQuery::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section >= 0 && section < int(m_columns.size())) {
        // The tooltip is the hint set by setColumnHint, or none.
        const QString hint = m_hints.value(m_columns[size_t(section)].name);
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(m_columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column &c = m_columns[size_t(section)];
    // The header shows the label, or the upper-case name when no label is set.
    return c.label.isEmpty() ? c.name : c.label;
}

bool EditableQuery::canFetchMore(const QModelIndex &parent) const
{
    // True while a cursor is open and not all of its rows are read.
    return !parent.isValid() && m_cursor && !m_cursorAtEnd;
}

void EditableQuery::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    try {
        fetchBatch(kFetchBatch);
    } catch (const DbError &) {
        // A view asks while it lays itself out or scrolls: the error is told once it is done.
        const std::exception_ptr failure = std::current_exception();
        // A view calls this while it lays itself out or scrolls. The error is held and rethrown
        // from the event loop later, inside RunGuarded.
        QMetaObject::invokeMethod(
            this, [failure] { RunGuarded([&] { std::rethrow_exception(failure); }); }, Qt::QueuedConnection);
    }
}
