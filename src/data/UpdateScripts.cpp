/*
 * Finds the procedures and triggers of the embedded schema scripts by name and turns the
 * directives of an update script into the statements those objects have in a new database.
 * ExpandUpdateScript parses the schema scripts only when the source holds an "@". It then replaces
 * each directive line with SET TERM blocks of CREATE OR ALTER statements (full or empty body) or
 * with GRANT lines. RunUpdateScript loads UpdateV<n>, expands it and puts in the quoted database
 * name. It runs the text line by line through RunScript and only then stores n+1 as DBVERSION.
 */
#include "UpdateScripts.h"

#include "EmptyDatabase.h"
#include "Query.h"
#include "ScriptRunner.h"
#include "TextFiles.h"
#include "Wexllib.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString kUpdateFolder = QStringLiteral(":/sql/update");

const QRegularExpression &CreatePattern()
{
    // Anchored at the text's start: group 1 is the kind, group 2 the name, quoted or plain, so
    // "create or alter procedure P_X (" yields "P_X".
    static const QRegularExpression re(
        QStringLiteral(R"(^CREATE\s+(?:OR\s+ALTER\s+)?(PROCEDURE|TRIGGER)\s+("[^"]+"|[A-Za-z0-9_$]+))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &DirectivePattern()
{
    // Group 2 is the rest of the line without outer blanks: "  -- @stub  P_A, P_B " gives kind
    // "stub" and list "P_A, P_B".
    static const QRegularExpression re(QStringLiteral(R"(^\s*--\s*@(include|stub|grant)\s+(.*?)\s*$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Position of the AS that opens the body: the first one outside parentheses, texts and comments.
int BodyStart(const QString &statement)
{
    const int n = int(statement.size());
    int depth = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = statement[i];
        // A quote skips to its closing twin; an unclosed one jumps to the end, and the scan then
        // answers -1.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = statement.indexOf(c, i + 1);
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('-') && i + 1 < n && statement[i + 1] == QLatin1Char('-')) {
            const int end = statement.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && i + 1 < n && statement[i + 1] == QLatin1Char('*')) {
            const int end = statement.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && (c == QLatin1Char('A') || c == QLatin1Char('a')) && i + 1 < n
                   && (statement[i + 1] == QLatin1Char('S') || statement[i + 1] == QLatin1Char('s'))
                   && (i == 0 || !(statement[i - 1].isLetterOrNumber() || statement[i - 1] == QLatin1Char('_')))
                   && (i + 2 >= n || !(statement[i + 2].isLetterOrNumber() || statement[i + 2] == QLatin1Char('_')))) {
            // The neighbours must not be word characters, so "ALIAS" or "AS_X" never match; depth
            // 0 skips an AS inside parentheses such as CAST(x AS INTEGER) in a parameter default.
            return i;
        }
    }
    return -1;
}

// " p_a, ,P_b" gives ["P_A", "P_B"]: blank parts are dropped and the rest upper-cased to match
// SchemaObjectName.
QStringList NamesOf(const QString &list)
{
    QStringList names;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            names.append(part.trimmed().toUpper());
    return names;
}

// The first object of that exact name wins; the pointer stays valid only while the list lives.
const SchemaObject *FindObject(const QList<SchemaObject> &objects, const QString &name)
{
    for (const SchemaObject &object : objects)
        if (object.name == name)
            return &object;
    return nullptr;
}

QString InBlock(const QString &statement)
{
    // Switching the terminator to ^ keeps the semicolons inside a body from ending the statement
    // for the runner; the block restores ";" afterwards.
    return QStringLiteral("SET TERM ^ ;\n") + statement + QStringLiteral("^\nSET TERM ; ^\n");
}

} // namespace

QString SchemaObjectName(const QString &statement)
{
    const QRegularExpressionMatch m = CreatePattern().match(statement);
    // Quotes are dropped before upper-casing, so "My_Proc" and My_Proc both give MY_PROC.
    return m.hasMatch() ? m.captured(2).remove(QLatin1Char('"')).toUpper() : QString();
}

QList<SchemaObject> SchemaObjects()
{
    QList<SchemaObject> objects;
    for (const SchemaScript &script : SchemaScripts()) {
        for (const ScriptStatement &statement : SplitScript(script.text)) {
            const QString name = SchemaObjectName(statement.text);
            if (!name.isEmpty())
                objects.append({name, script.name, statement.text});
        }
    }
    return objects;
}

QString CreateOrAlterStatement(const QString &createStatement)
{
    // Only the leading keyword changes, and \1 keeps the kind: "create trigger T" becomes "CREATE
    // OR ALTER TRIGGER T", and a statement already CREATE OR ALTER comes out the same.
    static const QRegularExpression create(QStringLiteral(R"(^CREATE\s+(?:OR\s+ALTER\s+)?(PROCEDURE|TRIGGER)\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = createStatement;
    return text.replace(create, QStringLiteral("CREATE OR ALTER \\1"));
}

QString EmptyBodyStatement(const QString &createStatement)
{
    const QString text = CreateOrAlterStatement(createStatement);
    const int as = BodyStart(text);
    // Without a body AS the full statement is returned, body included.
    if (as < 0)
        return text;
    // A selectable procedure stays selectable, so that callers selecting from it compile.
    static const QRegularExpression suspend(QStringLiteral("\\bSUSPEND\\b"), QRegularExpression::CaseInsensitiveOption);
    // The search starts at the body; IF (1 = 0) never fires, so the procedure returns no rows yet
    // stays selectable.
    if (suspend.match(text, as).hasMatch())
        return text.left(as) + QStringLiteral("AS\nBEGIN\n  IF (1 = 0) THEN\n    SUSPEND;\nEND");
    return text.left(as) + QStringLiteral("AS\nBEGIN\n  EXIT;\nEND");
}

QString UpdateScriptSource(int version)
{
    QFile file(QStringLiteral("%1/UpdateV%2.sql").arg(kUpdateFolder).arg(version));
    // An empty resource reads the same as a missing one, and RunUpdateScript reports both as
    // missing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList UpdateScriptObjectNames(const QString &source)
{
    QStringList names;
    for (const QString &line : source.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = DirectivePattern().match(line);
        if (m.hasMatch())
            names.append(NamesOf(m.captured(2)));
    }
    return names;
}

QString ExpandUpdateScript(const QString &source)
{
    // A script without "@" cannot hold a directive, so the schema scripts are not parsed.
    if (!source.contains(QLatin1String("@")))
        return source;
    const QList<SchemaObject> objects = SchemaObjects();
    QStringList lines;
    for (const QString &line : source.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = DirectivePattern().match(line);
        if (!m.hasMatch()) {
            lines.append(line);
            continue;
        }
        QString expanded;
        const QString kind = m.captured(1).toLower();
        for (const QString &name : NamesOf(m.captured(2))) {
            const SchemaObject *object = FindObject(objects, name);
            if (!object) {
                // An unknown name aborts the whole expansion; RunUpdateScript turns the message
                // into its log.
                throw AppError(QStringLiteral("Das Update-Script verweist auf %1, das die Datenbankstruktur nicht kennt.")
                                   .arg(name));
            }
            if (kind == QLatin1String("include"))
                expanded += InBlock(CreateOrAlterStatement(object->statement));
            else if (kind == QLatin1String("stub"))
                expanded += InBlock(EmptyBodyStatement(object->statement));
            else
                expanded += QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO SYSDBA;\n").arg(name);
        }
        // Drops the expansion's last newline so the join adds no blank line; a directive naming
        // nothing leaves an empty line.
        expanded.chop(1);
        lines.append(expanded);
    }
    return lines.join(QLatin1Char('\n'));
}

bool RunUpdateScript(Connection &connection, int version, QString &log)
{
    const QString source = UpdateScriptSource(version);
    if (source.isEmpty()) {
        log = QStringLiteral("Das Script UpdateV%1 fehlt im Programm.").arg(version);
        return false;
    }
    QString text;
    try {
        text = ExpandUpdateScript(source);
    } catch (const AppError &e) {
        log = e.message();
        return false;
    }
    // The database as a quoted SQL string: a quote inside the path stays a quote.
    QString database = connection.params().databaseName();
    // Doubling quotes keeps a path such as O'Neil.fdb one SQL string: 'O''Neil.fdb'.
    database.replace(QLatin1Char('\''), QLatin1String("''"));
    text.replace(QLatin1String("[ConnectionString]"), QLatin1Char('\'') + database + QLatin1Char('\''));

    // Only a copy to look at; the run does not depend on it.
    WriteFileAtomic(QDir(ExeDir()).filePath(QStringLiteral("script.sql")), text.toUtf8(), true);

    if (!RunScript(connection, text.split(QLatin1Char('\n')), log))
        return false;
    // Reached only after the whole script ran; any earlier failure leaves DBVERSION at n, so the
    // same script runs again next time.
    Query store(connection, QStringLiteral("UPDATE EINSTELLUNGEN SET DBVERSION = :VERSION"));
    store.setParam(QStringLiteral("VERSION"), version + 1);
    store.execute();
    return true;
}
