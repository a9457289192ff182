#include "DatabaseCopy.h"

#include "EmptyDatabase.h"
#include "Errors.h"
#include "ProgramEnd.h"
#include "Query.h"
#include "SchemaIndexes.h"
#include "ScriptRunner.h"
#include "StatementHold.h"
#include "TextFiles.h"
#include "Wexllib.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTime>

namespace {

// A value as an SQL literal of the extract: the rows come from our own database, but a quote
// in a text must still not end it.
QString Literal(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return QLatin1Char('\'') + value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    case QMetaType::QTime:
        return QLatin1Char('\'') + value.toTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('\'');
    case QMetaType::QDateTime:
        return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
    default:
        return QLatin1Char('\'') + value.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
}

// The stored (not computed) columns of a table.
QStringList StoredColumns(Connection &db, const QString &table)
{
    Query q(db, QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                               "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = :T AND "
                               "F.RDB$COMPUTED_BLR IS NULL ORDER BY RF.RDB$FIELD_POSITION"));
    q.setParam(QStringLiteral("T"), table);
    q.open();
    QStringList columns;
    while (q.next())
        columns.append(q.value(0).toString());
    return columns;
}

QString TableRows(Connection &db, const QString &table)
{
    const QStringList columns = StoredColumns(db, table);
    QString script = QStringLiteral("DELETE FROM %1;\n").arg(table);
    if (columns.isEmpty())
        return script;
    Query rows(db, QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table));
    rows.open();
    while (rows.next()) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i)
            values.append(Literal(rows.value(i)));
        script += QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);\n")
                      .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    }
    return script;
}

QString GeneratorValues(Connection &db)
{
    Query names(db, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0 "
                                   "ORDER BY RDB$GENERATOR_NAME"));
    names.open();
    QStringList generators;
    while (names.next())
        generators.append(names.value(0).toString());
    QString script;
    for (const QString &generator : generators)
        script += QStringLiteral("SET GENERATOR %1 TO %2;\n").arg(generator).arg(db.genId(generator, 0));
    return script;
}

// Tells the start and, however it is left, the end of a script run.
class ScriptRun
{
public:
    explicit ScriptRun(const std::function<void(bool)> &told)
        : m_told(told)
    {
        if (m_told)
            m_told(true);
    }
    ~ScriptRun()
    {
        if (m_told)
            m_told(false);
    }
    ScriptRun(const ScriptRun &) = delete;
    ScriptRun &operator=(const ScriptRun &) = delete;

private:
    const std::function<void(bool)> &m_told;
};

} // namespace

const QStringList &DatabaseCopy::MasterDataTables()
{
    static const QStringList tables = QStringLiteral(
        "BENUTZER,DISZIPLINEN,DRUCKER,EINSTELLUNGEN,GAUE,HILFE,LIGEN,LIGENGRUPPEN,SAISONEN,VEREINE,GRUPPEN,"
        "PAARUNGSSCHLUESSEL,PASS,ZWEITVEREINE").split(QLatin1Char(','));
    return tables;
}

const QStringList &DatabaseCopy::BaseTables()
{
    static const QStringList tables = QStringLiteral("BENUTZER,DRUCKER,EINSTELLUNGEN,HILFE").split(QLatin1Char(','));
    return tables;
}

DatabaseCopy::DatabaseCopy(Connection &source, const QString &password)
    : m_source(source)
    , m_password(password)
{
    const QFileInfo open(source.params().path);
    const QString folder = open.absolutePath();
    const QString suffix = open.suffix().isEmpty() ? QString() : QLatin1Char('.') + open.suffix();
    m_newPath = UniqueFileName(folder + QLatin1Char('/') + open.completeBaseName() + QStringLiteral("_Neu") + suffix);
    m_extractFile = folder + QStringLiteral("/Extract.sql");
    QFile::remove(m_extractFile);
}

ConnectionParams DatabaseCopy::newDatabaseParams() const
{
    ConnectionParams params = m_source.params();
    params.path = m_newPath;
    params.password = m_password;
    return params;
}

void DatabaseCopy::log(const QString &line)
{
    if (onLog)
        onLog(line);
}

void DatabaseCopy::notice(const QString &text)
{
    if (onNotice)
        onNotice(text);
}

bool DatabaseCopy::removeNewDatabase()
{
    if (!m_created)
        return m_removed;
    const ConnectionParams params = newDatabaseParams();
    if (params.protocol == ConnectionParams::Protocol::Local) {
        if (!QFile::remove(params.path) && QFileInfo::exists(params.path))
            return false;
    } else {
        try {
            Connection::dropDatabase(params);
        } catch (const DbError &e) {
            log(ExceptionText(e));
            return false;
        }
    }
    m_created = false;
    m_removed = true;
    return true;
}

bool DatabaseCopy::exportStructure(const QStringList &tables)
{
    const ScriptRun run(onScriptRun);
    QString script, constraints;
    for (const SchemaScript &s : SchemaScripts()) {
        // The foreign keys follow the rows, which come table by table in no parent-first order.
        QString &part = s.name.contains(QLatin1String("foreign_keys")) ? constraints : script;
        part += QStringLiteral("-- %1\n").arg(s.name);
        part += s.text;
        part += QLatin1Char('\n');
    }
    script += QStringLiteral("\n-- Daten\n");
    for (const QString &table : tables) {
        CheckProgramEnd();
        script += TableRows(m_source, table);
    }
    script += GeneratorValues(m_source);
    script += QStringLiteral("COMMIT WORK;\n");
    script += constraints;
    // An internal file, read back at once: plain UTF-8.
    return WriteFileAtomic(m_extractFile, script.toUtf8(), true);
}

void DatabaseCopy::createDatabase()
{
    const ScriptRun run(onScriptRun);
    QFile file(m_extractFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString script = QString::fromUtf8(file.readAll());
    file.close();
    const ConnectionParams params = newDatabaseParams();
    // A creation that fails or that the program's end breaks off leaves no file that passes for a
    // database; a failing statement is only logged, the build judges the file at its end.
    auto removeUnfinished = qScopeGuard([this] { removeNewDatabase(); });
    // A local file that was not there is this build's own, even when its creation failed half
    // way; on a server only a creation that succeeded says so.
    const bool local = params.protocol == ConnectionParams::Protocol::Local;
    m_created = local && !QFileInfo::exists(params.path) && !QFileInfo(params.path).isSymLink();
    Connection::createDatabase(params);
    m_created = m_created || !local;
    Connection target;
    target.open(params);
    StatementHold hold(ProgramEnding);
    ScriptCallbacks callbacks;
    callbacks.beforeStatement = [this, &hold](const QString &statement) {
        hold.beforeStatement();
        // The program's end stops the build at its next statement.
        CheckProgramEnd();
        log(statement);
    };
    callbacks.onError = [this](const QString &statement, const QString &error) {
        ++m_failed;
        log(QStringLiteral("------- STATEMENT --------"));
        log(statement);
        log(QStringLiteral("-------   ERROR   --------"));
        log(error);
    };
    ScriptRunner runner(target, callbacks);
    runner.run(script);
    removeUnfinished.dismiss();
    // The indexes were made before the rows came: their figures are taken now.
    RefreshIndexStatistics(target);
    QFile::remove(m_extractFile);
}

void DatabaseCopy::resetCompanionFlag(bool withSeasons)
{
    Connection target;
    target.open(newDatabaseParams());
    target.execute(QStringLiteral("UPDATE SAISONEN SET OFFLINEDBERZEUGT = 'N'"));
    // Without the seasons the copied settings row would name a season the new file lacks.
    if (!withSeasons)
        target.execute(QStringLiteral("UPDATE EINSTELLUNGEN SET ACTIVESAISON_ID = NULL"));
}

bool DatabaseCopy::Build(const QStringList &tables)
{
    auto step = [this](int n) {
        if (onStep)
            onStep(n);
    };
    // The rows of every table stand in it: it goes also when the program's end breaks off the
    // build at a step.
    const auto removeExtract = qScopeGuard([this] { QFile::remove(m_extractFile); });
    step(StepExport);
    try {
        exportStructure(tables);
    } catch (const std::exception &e) {
        notice(ExceptionText(e));
    }
    if (!QFileInfo::exists(m_extractFile)) {
        notice(QStringLiteral("Extract.sql wurde nicht angelegt!"));
        return false;
    }
    step(StepCreate);
    m_failed = 0;
    m_created = false;
    m_removed = false;
    try {
        createDatabase();
        resetCompanionFlag(tables.contains(QStringLiteral("SAISONEN")));
    } catch (const std::exception &e) {
        ++m_failed;
        log(ExceptionText(e));
    }
    if (m_failed > 0) {
        judgeFailedBuild();
        return true;
    }
    step(StepEnd);
    return true;
}

void DatabaseCopy::judgeFailedBuild()
{
    bool whole = false;
    if (m_created) {
        try {
            Connection target;
            target.open(newDatabaseParams());
            whole = MissingSchemaObjects(target).isEmpty();
        } catch (const DbError &e) {
            log(ExceptionText(e));
        }
    }
    if (whole) {
        notice(QStringLiteral("Die neue Datenbank wurde angelegt, aber %1 Anweisungen sind fehlgeschlagen; das Protokoll zeigt die Fehler.")
                   .arg(m_failed));
        return;
    }
    if (removeNewDatabase())
        notice(QStringLiteral("Die neue Datenbank ist unvollständig: %1 Anweisungen sind fehlgeschlagen. Die Datei wurde entfernt; das Protokoll zeigt die Fehler.")
                   .arg(m_failed));
    else
        notice(QStringLiteral("Die neue Datenbank ist unvollständig: %1 Anweisungen sind fehlgeschlagen. Die Datei %2 wurde nicht entfernt; das Protokoll zeigt die Fehler.")
                   .arg(m_failed)
                   .arg(QDir::toNativeSeparators(m_newPath)));
}
