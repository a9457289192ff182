#pragma once

#include "DbMessages.h"
#include "SelectSql.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class Connection;
class Query;

// Forgets what the queries learnt about the tables' columns (domains, lengths, computed
// columns); a connection that opens calls it, since the database may be another one or of
// another structure now.
void ClearTableColumnCache();


// A live query over one SELECT, editable on one base table: the grids and edits of every
// list window stand on it. Joined tables' columns are read-only. States follow the usual
// data-set life: browse, edit, insert, search. Events may veto by throwing SilentAbort.
class EditableQuery : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert, Search };
    enum class ColumnKind { Plain, Bool, HomeGuest };

    struct Column {
        QString name;        // result column name (upper case as the database reports it)
        QString relation;    // table the driver reports for it
        QString domain;      // domain of the table column, when known
        QMetaType::Type type = QMetaType::UnknownType;
        bool isChar = false;     // CHAR: the client pads it with blanks
        bool comparable = true;  // not a blob: an update can check that it still holds the value read
        bool writable = false;   // a stored column of the base table
        bool readOnly = false;   // set by the window
        bool hidden = false;
        ColumnKind kind = ColumnKind::Plain;
        QString label;
        QVariant defaultValue;
        QString searchExpression; // expression a criterion on this column filters
        bool partialMatch = false;
        int length = -1;          // most characters a text column holds; -1 when not text
    };

    struct Ordering {
        QString name;
        QString orderBy;
    };

    explicit EditableQuery(Connection &connection, QObject *parent = nullptr);
    ~EditableQuery() override;

    // ---- set-up ----
    void setSql(const QString &select);
    // The table rows are written to and its key column.
    void setKeyLink(const QString &table, const QString &keyColumn);
    const QString &baseTable() const { return m_baseTable; }
    const QString &keyColumnName() const { return m_keyColumnName; }
    // The generator a new row's key is drawn from when the insert begins.
    void setGeneratorLink(const QString &generator);
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    // Orderings the user may choose from; the SQL's own ORDER BY holds until one is chosen.
    void addOrdering(const QString &name, const QString &orderBy);
    const std::vector<Ordering> &orderings() const { return m_orderings; }
    // -1: the SQL's own order. Reopens an open query, keeping the current row.
    void setOrdering(int index);
    int ordering() const { return m_ordering; }

    // Master-detail: whenever the master's current row changes, the detail takes the
    // master's column values into its parameters (paramLinks: detail parameter -> master
    // column) or filters its columns by them (columnLinks: detail column -> master column;
    // new detail rows get the values), and re-opens.
    void setMaster(EditableQuery *master, const QHash<QString, QString> &paramLinks,
                   const QHash<QString, QString> &columnLinks = {});
    // A query whose rows belong to this one's current row though the window reads them itself
    // (no master link): its edited row is left before this one's row is (leaveRow).
    void addDetail(EditableQuery *detail);

    // Column attributes; a column named here is matched without regard to case.
    void setDisplayLabel(const QString &column, const QString &label);
    // The hint the column's title shows.
    void setColumnHint(const QString &column, const QString &hint);
    void setColumnHidden(const QString &column, bool hidden);
    void setColumnReadOnly(const QString &column, bool readOnly);
    void setColumnKind(const QString &column, ColumnKind kind);
    void setDefaultValue(const QString &column, const QVariant &value);
    // No two rows of the base table may hold the same value in this column: a row that would
    // repeat one is refused naming the row that holds it (describeExpression over the table).
    void setUniqueColumn(const QString &column, const QString &describeExpression);
    // The name a message gives the field (the detail view's caption); else its label, else its name.
    void setFieldCaption(const QString &column, const QString &caption);
    QString fieldCaption(const QString &column) const;

    // ---- life ----
    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    // Re-reads the rows and stands on the same row (by key) again.
    void refresh();
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    // Something would be lost by cancelling: a new row, or an edited row that differs from the row read.
    bool hasChanges() const;
    // Nothing typed since the row began: an edit equal to the row read, a new row holding only
    // what it began with (defaults, master values, what the new-row event set).
    bool isUntouched() const;

    // ---- columns ----
    int columnIndex(const QString &name) const;
    const Column &column(int index) const { return m_columns[size_t(index)]; }
    int columnCountTotal() const { return int(m_columns.size()); }
    QStringList columnNames() const;

    // ---- rows ----
    // Rows fetched so far; fetchAll reads the rest.
    int fetchedRows() const { return int(m_rows.size()); }
    void fetchAll();
    bool isEmpty() const;
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    // Stands on no row (while browsing): the values read as empty.
    void clearCurrentRow();
    void first();
    void prior();
    void next();
    void last();
    bool atEnd() const; // on the last row, or no rows
    // Moves to the row whose key has this value; false when it is not there.
    bool locateKey(const QVariant &key);
    // The row whose key has this value (fetched as far as needed), without moving; -1 when none.
    int rowOfKey(const QVariant &key);
    // The key of a row; null without a key link or for no row.
    QVariant rowKey(int row) const { return keyOf(row); }

    // Value of the current row (the edit buffer while editing, criteria while searching).
    QVariant value(const QString &column) const;
    QVariant valueAt(int row, int column) const;
    QString text(const QString &column) const { return value(column).toString(); }
    // Changes the current row's column; only while editing or searching.
    void setValue(const QString &column, const QVariant &value);
    // Why the column cannot take a typed text (no number, no date, too long), naming the field;
    // empty when it can.
    QString inputRefusal(int column, const QString &text) const;

    // ---- editing ----
    void edit();
    void insert();
    // A new row after the last one.
    void append();
    void post();
    void cancel();
    void remove();

    // ---- leaving a row: the user's moves ----
    // Text typed but not yet in the row (a grid's open cell): its holder hands it over before
    // the row is left, throwing when the row cannot take it (the refusal shown).
    void addPendingInput(QObject *holder, std::function<void()> take);
    void removePendingInput(QObject *holder);
    void takePendingInput();
    // A row is being edited here or in a detail (or a detail's detail) of this query.
    bool editsRow() const;
    // Leaves the rows being edited as the user's move to another row does, the details' first:
    // each takes its pending input, then the window's onLeaveRow decides, or else a changed row
    // is stored and an untouched one given up. Throws when a row stays in edit (refused, the
    // reason shown or to be shown); what was left before stays left, nothing has moved.
    void leaveRow();
    // The user goes to another row: the edited rows are left first, then the row that was the
    // target is found again by its key (storing may have read the rows anew). Throws as leaveRow.
    void userMoveTo(int row);
    void userFirst();
    void userPrior();
    void userNext();
    void userLast();

    // ---- search ----
    void enterSearch();
    // Criteria typed into the search fields; text only, always bound as parameters.
    void setCriterion(const QString &column, const QString &text);
    QString criterion(const QString &column) const;
    void clearCriteria();
    // Leaves search mode and re-opens with the criteria.
    void runSearch();
    // Rows that the current criteria select.
    int countRows();

    // ---- events ----
    std::function<void(EditableQuery &)> onNewRecord;   // insert began, defaults set
    std::function<void(EditableQuery &)> beforePost;
    std::function<void(EditableQuery &)> afterPost;
    std::function<void(EditableQuery &)> beforeDelete;
    std::function<void(EditableQuery &)> afterDelete;
    std::function<void(EditableQuery &)> beforeEdit;
    // What leaving the edited row for another one does, where the window decides it itself (it
    // stores with its own checks, asks before discarding); throws the silent abort to stay.
    std::function<void(EditableQuery &)> onLeaveRow;

    // ---- the table model ----
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

    // Rows fetched per step.
    static constexpr int kFetchBatch = 256;

    Connection &connection() { return m_connection; }

    static bool isIntegerType(QMetaType::Type t);
    static bool isFloatType(QMetaType::Type t);

signals:
    void stateChanged(EditableQuery::State state);
    void currentRowChanged(int row);
    // A value of the current row changed (edit buffer, criteria or a re-read row).
    void currentValuesChanged();
    // The user's move to another row was refused: the edited row stays.
    void leaveRefused();

private:
    using Row = std::vector<QVariant>;

    void setState(State state);
    void ensureColumns();
    void readColumns(const QSqlRecord &record);
    QString tableColumnsKey(const QString &table) const;
    void loadTableColumns(const QStringList &tables);
    QString buildSql(QStringList &conditions, std::vector<QVariant> &conditionValues) const;
    void execSelect(QSqlQuery &query, const QStringList &extraConditions, const std::vector<QVariant> &extraValues,
                    bool withCriteria) const;
    // Re-reads the rows; the column list too when asked or not yet known.
    void reopen(const QVariant &keyToKeep, bool readNewColumns = false);
    Row readRow(const QSqlQuery &query) const;
    bool fetchBatch(int count);
    int keyColumn() const;
    QVariant keyOf(int row) const;
    Row reReadRow(const QVariant &key);
    void insertAt(int at);
    void requireBrowse(const char *what) const;
    void followMaster();
    void applyMasterColumnValues(Row &row) const;
    QVariant normalizeForStore(int column, const QVariant &value) const;
    void emitRowChanged(int row);
    [[noreturn]] void rejectStaleEdit();
    // Refuses a buffer holding text that is no number, date or time, or too long for its column.
    void validateBuffer() const;
    QString refusalOf(int column, const QVariant &stored) const;
    void checkUniqueColumns();
    // Runs a writing statement; a server error comes back in German naming the field.
    void executeTranslated(Query &statement);

    Connection &m_connection;
    // Parsed at the first use: the data module sets dozens of statements at the program's
    // start, most of which a session never opens.
    const SelectSql &select() const;
    QString m_selectText;
    mutable std::optional<SelectSql> m_select;
    QString m_baseTable;
    QString m_keyColumnName;
    QString m_generator;
    QHash<QString, QVariant> m_params;
    std::vector<Ordering> m_orderings;
    int m_ordering = -1;

    QPointer<EditableQuery> m_master;
    QList<QPointer<EditableQuery>> m_details;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_pendingInput;
    QHash<QString, QString> m_paramLinks;
    QHash<QString, QString> m_columnLinks;

    // Attributes set before the columns are known.
    QHash<QString, QString> m_labels;
    QHash<QString, QString> m_hints;
    QHash<QString, bool> m_hidden;
    QHash<QString, bool> m_readOnly;
    QHash<QString, ColumnKind> m_kinds;
    QHash<QString, QVariant> m_defaults;
    QHash<QString, QString> m_captions;
    std::vector<std::pair<QString, QString>> m_uniqueColumns; // column, description of a row

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    std::unique_ptr<QSqlQuery> m_cursor;
    bool m_cursorAtEnd = true;
    int m_current = -1;

    State m_state = State::Inactive;
    Row m_buffer;       // the row being edited or inserted
    Row m_newRowBegun;  // a new row as it began, for isUntouched
    int m_insertedAt = -1;
    QHash<QString, QString> m_criteria; // upper column -> typed text
};
