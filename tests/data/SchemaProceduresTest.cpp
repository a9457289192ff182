// The stored procedures of a database made by an older installation are brought to the
// program's own when the database is opened; the structure version stays.
#include "FreshDatabase.h"
#include "Query.h"
#include "SchemaIndexes.h"
#include "UpdateScripts.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

QString StoredBody(Connection &connection, const QString &name)
{
    Query q(connection, QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :N"));
    q.setParam(QStringLiteral("N"), name);
    return q.scalar().toString();
}

SchemaProcedure Named(const QString &name)
{
    for (const SchemaProcedure &p : SchemaProcedures())
        if (p.name == name)
            return p;
    return {};
}

} // namespace

// A new database holds every procedure as the program makes it: nothing is replaced, so an
// ordinary login changes nothing.
TEST(SchemaProcedures, ANewDatabaseKeepsEveryProcedure)
{
    FreshDatabase db;
    QSet<QString> inDatabase, known;
    Query q(db.connection(), QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    q.open();
    while (q.next())
        inDatabase.insert(q.value(0).toString());
    for (const SchemaProcedure &p : SchemaProcedures()) {
        known.insert(p.name);
        EXPECT_TRUE(p.statement.startsWith(QStringLiteral("CREATE OR ALTER PROCEDURE ") + p.name)) << p.statement.left(80).toStdString();
    }
    EXPECT_EQ(known, inDatabase);
    // The login tells them apart by the engine's hash alone, without reading a body.
    Query hashes(db.connection(), QStringLiteral("SELECT HASH(RDB$PROCEDURE_SOURCE) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :N"));
    for (const SchemaProcedure &p : SchemaProcedures()) {
        hashes.setParam(QStringLiteral("N"), p.name);
        EXPECT_EQ(quint64(hashes.scalar().toLongLong()), EngineHash(p.body.toUtf8())) << p.name.toStdString();
    }

    const ProcedureResult result = EnsureSchemaProcedures(db.connection());
    EXPECT_EQ(result.replaced, QStringList());
    EXPECT_EQ(result.failed, QStringList());
}

// An older installation's ranking of all shooters (with another body) and a database without
// the missing-senders procedure: both get the program's at the opening, once.
TEST(SchemaProcedures, AnOlderBodyOrAMissingProcedureIsReplacedOnce)
{
    FreshDatabase db;
    Connection &c = db.connection();
    const SchemaProcedure ranking = Named(QStringLiteral("AVG_SCHUETZEALL"));
    ASSERT_FALSE(ranking.body.isEmpty());
    QString older = ranking.statement;
    older.replace(older.lastIndexOf(ranking.body), ranking.body.size(), QStringLiteral("BEGIN\n  EXIT;\nEND"));
    c.execute(older);
    ASSERT_EQ(StoredBody(c, ranking.name).simplified(), QStringLiteral("BEGIN EXIT; END"));
    c.execute(QStringLiteral("DROP PROCEDURE WERHATNICHTGESENDET"));

    const ProcedureResult result = EnsureSchemaProcedures(c);
    EXPECT_EQ(result.replaced, (QStringList{QStringLiteral("AVG_SCHUETZEALL"), QStringLiteral("WERHATNICHTGESENDET")}));
    EXPECT_EQ(result.failed, QStringList());
    EXPECT_EQ(StoredBody(c, ranking.name).simplified(), ranking.body.simplified());
    EXPECT_FALSE(StoredBody(c, QStringLiteral("WERHATNICHTGESENDET")).isEmpty());
    EXPECT_EQ(Query(c, QStringLiteral("SELECT DBVERSION FROM EINSTELLUNGEN")).scalar().toInt(), 51);

    EXPECT_EQ(EnsureSchemaProcedures(c).replaced, QStringList()) << "the next opening finds them as the program makes them";
}

// An older installation's shooter course kept its own body in both procedures, the one of all
// groups with three parameters. The opening gives the program's pair; the one of a group, which
// selects from the other, is replaced after it and answers as before.
TEST(SchemaProcedures, TheShooterCoursePairOfAnOlderInstallationIsReplacedInOrder)
{
    FreshDatabase db;
    Connection &c = db.connection();
    const SchemaProcedure ofGroup = Named(QStringLiteral("AVG_SCHUETZELG"));
    const SchemaProcedure ofSeason = Named(QStringLiteral("AVG_SCHUETZE"));
    c.execute(EmptyBodyStatement(ofGroup.statement));
    QString threeParameters = EmptyBodyStatement(ofSeason.statement);
    ASSERT_TRUE(threeParameters.contains(QStringLiteral(",\n    LIGAGRUPPE_ID INTEGER = NULL)")));
    threeParameters.replace(QStringLiteral(",\n    LIGAGRUPPE_ID INTEGER = NULL)"), QStringLiteral(")"));
    c.execute(threeParameters);

    const ProcedureResult result = EnsureSchemaProcedures(c);
    EXPECT_EQ(result.replaced, (QStringList{QStringLiteral("AVG_SCHUETZE"), QStringLiteral("AVG_SCHUETZELG")}));
    EXPECT_EQ(result.failed, QStringList());
    EXPECT_EQ(Query(c, QStringLiteral("SELECT COUNT(*) FROM AVG_SCHUETZELG(0, 0, 400, 0)")).scalar().toInt(), 1);
    EXPECT_EQ(Query(c, QStringLiteral("SELECT COUNT(*) FROM AVG_SCHUETZE(0, 0, 400)")).scalar().toInt(), 1);
}

// Bodies are compared by their words, a long one as well as a short one: another editor's line
// ends and indentation replace nothing, another word does.
TEST(SchemaProcedures, BodiesOfAnyLengthCompareByTheirWords)
{
    FreshDatabase db;
    Connection &c = db.connection();
    const SchemaProcedure ranking = Named(QStringLiteral("AVG_SCHUETZEALL"));
    ASSERT_FALSE(ranking.body.isEmpty());
    const auto storeBody = [&](const QString &body) {
        QString statement = ranking.statement;
        statement.replace(statement.lastIndexOf(ranking.body), ranking.body.size(), body);
        c.execute(statement);
    };
    QString spread = ranking.body;
    spread.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    spread.replace(QStringLiteral("BEGIN"), QStringLiteral("BEGIN") + QString(9000, QLatin1Char(' ')));
    const QString longer = QStringLiteral("/* %1 */\n").arg(QString(9000, QLatin1Char('x'))) + ranking.body;
    struct Case {
        const char *name;
        QString body;
        QStringList replaced;
    } cases[] = {
        {"other line ends", QString(ranking.body).replace(QLatin1Char('\n'), QStringLiteral("\r\n")), {}},
        {"longer by blanks", spread, {}},
        {"longer by a comment", longer, {ranking.name}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        storeBody(k.body);
        EXPECT_EQ(EnsureSchemaProcedures(c).replaced, k.replaced);
    }
}

// The program's hash of a text is the engine's, for short and long texts, texts with umlauts
// and with the high bits of every byte set.
TEST(SchemaProcedures, TheProgramsHashIsTheEngines)
{
    FreshDatabase db;
    Query q(db.connection(), QStringLiteral("SELECT HASH(CAST(:T AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8)) FROM RDB$DATABASE"));
    QString everyByte;
    for (char16_t u = 0x20; u < 0x800; ++u)
        everyByte.append(QChar(u));
    const QString texts[] = {
        QStringLiteral("a"),
        QStringLiteral("BEGIN\n  EXIT;\nEND"),
        QStringLiteral("Schütze, Müßig: Jürgen Öztürk"),
        QString(70000, QLatin1Char('x')) + QStringLiteral("ende"),
        everyByte,
    };
    for (const QString &text : texts) {
        q.setParam(QStringLiteral("T"), text);
        EXPECT_EQ(quint64(q.scalar().toLongLong()), EngineHash(text.toUtf8())) << text.left(40).toStdString();
    }
}
