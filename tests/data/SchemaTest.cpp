// The empty database: structure, keys, defaults, constraints and texts.
#include "EmptyDatabase.h"
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "QtPrinters.h"
#include "Query.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace {

// One expected column of the empty database. The table is compared in both directions against
// ActualColumns, so adding a column to the schema means adding a row here, and dropping one means
// removing its row.
struct ExpectedColumn {
    const char *table;
    const char *column;
    const char *type; // a domain, or the plain type
    // True when the column, or the domain it uses, refuses NULL. ActualColumns takes the column's
    // own flag first and the domain's second.
    bool notNull;
};

// clang-format off
const ExpectedColumn kColumns[] = {
    {"EINSTELLUNGEN", "EINSTELLUNGEN_ID", "INTEGER", true},
    {"EINSTELLUNGEN", "DBVERSION", "INTEGER", false},
    {"EINSTELLUNGEN", "ACTIVESAISON_ID", "AN_INT", false},
    {"EINSTELLUNGEN", "CHECKINNERHALBLIGA", "AS_BOOL", true},
    {"EINSTELLUNGEN", "CHECKSTARTTIEFER_V2", "AS_BOOL", true},
    {"EINSTELLUNGEN", "CHECKFESTLIGAQUER", "AS_BOOL", true},

    {"BENUTZER", "BENUTZERID", "INTEGER", true},
    {"BENUTZER", "PASSWORT", "AS_255", false},
    {"BENUTZER", "USERNAME", "AS_50", false},
    {"BENUTZER", "KURZZEICHEN", "AS_10", false},
    {"BENUTZER", "PRGKEY", "INTEGER", false},
    {"BENUTZER", "EMAIL", "AS_255", false},

    {"DRUCKER", "DRUCKER_ID", "INTEGER", true},
    {"DRUCKER", "FORMULAR", "AS_50", false},
    {"DRUCKER", "DRUCKERNAME", "AS_255", false},
    {"DRUCKER", "STARTPAPIERFACH", "AS_100", false},
    {"DRUCKER", "STARTPAPIERFACHINDEX", "INTEGER", false},
    {"DRUCKER", "FOLGEPAPIERFACH", "AS_100", false},
    {"DRUCKER", "FOLGEPAPIERFACHINDEX", "INTEGER", false},
    {"DRUCKER", "PAPIERFORMAT", "AS_100", false},
    {"DRUCKER", "PAPIERINDEX", "INTEGER", false},
    {"DRUCKER", "RAND_LINKS", "DOUBLE PRECISION", false},
    {"DRUCKER", "RAND_RECHTS", "DOUBLE PRECISION", false},
    {"DRUCKER", "RAND_OBEN", "DOUBLE PRECISION", false},
    {"DRUCKER", "RAND_UNTEN", "DOUBLE PRECISION", false},
    {"DRUCKER", "DUPLIKATE", "INTEGER", false},
    {"DRUCKER", "DUPLEX", "INTEGER", false},
    {"DRUCKER", "FAXDRUCKER", "AS_255", false},
    {"DRUCKER", "AUSRICHTUNG", "INTEGER", false},

    {"HILFE", "HILFEID", "INTEGER", true},
    {"HILFE", "OBJEKTID", "AS_100", false},
    {"HILFE", "SYSTEMHILFE", "AM_2048", false},
    {"HILFE", "BETRIEBSHILFE", "AM_2048", false},
    {"HILFE", "BENUTZERHILFE", "AM_2048", false},

    {"GAUE", "GAU_ID", "INTEGER", true},
    {"GAUE", "BEZIRKNR", "INTEGER", false},
    {"GAUE", "GAUNR", "INTEGER", false},
    {"GAUE", "GAU", "AS_50", false},
    {"GAUE", "CHECKSUM", "INTEGER", false},
    {"GAUE", "DBASECHECKSUM", "INTEGER", false},
    {"GAUE", "DBASEABGLEICH", "AS_BOOL", false},

    {"DISZIPLINEN", "DISZIPLIN_ID", "INTEGER", true},
    {"DISZIPLINEN", "WETTKAMPFNR", "AS_5", false},
    {"DISZIPLINEN", "ABKUERZUNG", "AS_20", false},
    {"DISZIPLINEN", "DISZIPLIN", "AS_50", false},
    {"DISZIPLINEN", "VERWENDUNG", "AS_BOOL", false},
    {"DISZIPLINEN", "SCHEIBENTYP", "AN_INT", false},
    {"DISZIPLINEN", "ZENTELWERTUNG", "AS_BOOL", true},
    {"DISZIPLINEN", "CHECKSUM", "INTEGER", false},
    {"DISZIPLINEN", "DBASECHECKSUM", "INTEGER", false},
    {"DISZIPLINEN", "DBASEABGLEICH", "AS_BOOL", false},

    {"VEREINE", "VEREIN_ID", "INTEGER", true},
    {"VEREINE", "GAU_ID", "INTEGER", false},
    {"VEREINE", "VEREINSNR", "INTEGER", false},
    {"VEREINE", "VEREIN", "AS_50", false},
    {"VEREINE", "KURZNAME", "AS_50", false},
    {"VEREINE", "ZWEITNAME", "AS_50", false},
    {"VEREINE", "STAENDE_10M", "INTEGER", false},
    {"VEREINE", "STAENDE_25M", "INTEGER", false},
    {"VEREINE", "OFFLINEMELDERPASSWORT", "AS_20", false},
    {"VEREINE", "SPERREN_MD", "AS_BOOL", true},
    {"VEREINE", "MANUELLENEUANLAGE", "AS_BOOL", true},
    {"VEREINE", "MAXDURCHGAENGE", "AN_INT", false},
    {"VEREINE", "CHECKSUM", "INTEGER", false},
    {"VEREINE", "DBASECHECKSUM", "INTEGER", false},
    {"VEREINE", "DBASEABGLEICH", "AS_BOOL", false},

    {"PASS", "PASS_ID", "INTEGER", true},
    {"PASS", "PASSNR", "INTEGER", false},
    {"PASS", "VEREIN_ID", "INTEGER", false},
    {"PASS", "NAMEN", "AS_50", false},
    {"PASS", "VORNAME", "AS_50", false},
    {"PASS", "SCHUETZE", "VARCHAR(105) COMPUTED", false},
    {"PASS", "GEBURTSDATUM", "DATE", false},
    {"PASS", "GESCHLECHT", "CHAR(1)", false},
    {"PASS", "MANUELLENEUANLAGE", "AS_BOOL", true},
    {"PASS", "CHECKSUM", "INTEGER", false},
    {"PASS", "DBASECHECKSUM", "INTEGER", false},
    {"PASS", "DBASEABGLEICH", "AS_BOOL", false},

    {"ZWEITVEREINE", "ZWEITVEREIN_ID", "INTEGER", true},
    {"ZWEITVEREINE", "PASS_ID", "INTEGER", false},
    {"ZWEITVEREINE", "VEREIN_ID", "INTEGER", false},
    {"ZWEITVEREINE", "DISZIPLIN_ID", "INTEGER", false},
    {"ZWEITVEREINE", "CHECKSUM", "INTEGER", false},
    {"ZWEITVEREINE", "DBASECHECKSUM", "INTEGER", false},
    {"ZWEITVEREINE", "DBASEABGLEICH", "AS_BOOL", false},

    {"GESPERRTEPAESSE", "GESPERRTEPAESSE_ID", "INTEGER", true},
    {"GESPERRTEPAESSE", "PASSNR", "INTEGER", false},
    {"GESPERRTEPAESSE", "SPERRGRUND", "AS_100", false},

    {"SAISONEN", "SAISON_ID", "INTEGER", true},
    {"SAISONEN", "DISZIPLIN_ID", "INTEGER", false},
    {"SAISONEN", "GAU_ID", "INTEGER", false},
    {"SAISONEN", "BEZEICHNUNG", "AS_50", false},
    {"SAISONEN", "SPORTJAHR", "INTEGER", false},
    {"SAISONEN", "DIREKTVERGLEICH", "AS_BOOL", false},
    {"SAISONEN", "AUSBLENDEN", "AS_BOOL", false},
    {"SAISONEN", "STARTZEIT", "TIME", false},
    {"SAISONEN", "TORNALBEX", "AM_1024", false},
    {"SAISONEN", "PROZENTREGELUNG", "INTEGER", false},
    {"SAISONEN", "ERGEBNIS1ABRINGE", "AN_FLOAT", false},
    {"SAISONEN", "ERGEBNIS2ABRINGE", "AN_FLOAT", false},
    {"SAISONEN", "ERGEBNIS1MAXRINGE", "AN_FLOAT", false},
    {"SAISONEN", "ERGEBNIS2MAXRINGE", "AN_FLOAT", false},
    {"SAISONEN", "OFFLINEDBERZEUGT", "AS_BOOL", true},
    {"SAISONEN", "FTP_DISZIPLIN", "AS_50", false},
    {"SAISONEN", "FTP_DISZIPLINKZ", "AS_20", false},

    {"LIGEN", "LIGEN_ID", "INTEGER", true},
    {"LIGEN", "SAISON_ID", "INTEGER", false},
    {"LIGEN", "BEZEICHNUNG", "AS_50", false},
    {"LIGEN", "KURZNAME", "AS_5", true},
    {"LIGEN", "REIHENFOLGE", "INTEGER", false},
    {"LIGEN", "GRUPPENANZAHL", "INTEGER", false},
    {"LIGEN", "TERMINLISTEFUSSTEXT", "AM_4096", false},
    {"LIGEN", "MAXRINGE", "AN_FLOAT", false},
    {"LIGEN", "MAXST", "INTEGER", false},
    {"LIGEN", "MINST", "AN_INT", true},
    {"LIGEN", "MINDESTSTARTS", "AN_INT", true},

    {"LIGENGRUPPEN", "LIGAGRUPPE_ID", "INTEGER", true},
    {"LIGENGRUPPEN", "LIGEN_ID", "INTEGER", false},
    {"LIGENGRUPPEN", "BEZEICHNUNG", "AS_50", false},
    {"LIGENGRUPPEN", "KURZNAME", "AS_5", true},
    {"LIGENGRUPPEN", "REIHENFOLGE", "INTEGER", false},
    {"LIGENGRUPPEN", "WOCHENTAG", "INTEGER", false},
    {"LIGENGRUPPEN", "ANZAHLVEREINE", "INTEGER", false},

    {"MANNSCHAFTEN", "MANNSCHAFT_ID", "INTEGER", true},
    {"MANNSCHAFTEN", "LIGAGRUPPE_ID", "INTEGER", false},
    {"MANNSCHAFTEN", "VEREIN_ID", "INTEGER", false},
    {"MANNSCHAFTEN", "MANNSCHAFTSNR", "INTEGER", false},
    {"MANNSCHAFTEN", "SETZNR", "INTEGER", false},

    {"GRUPPEN", "GRUPPEN_ID", "INTEGER", true},
    {"GRUPPEN", "DISZIPLIN_ID", "INTEGER", false},
    {"GRUPPEN", "GRUPPENZAHL", "INTEGER", false},

    {"PAARUNGSSCHLUESSEL", "PAARSCHLUESSEL_ID", "INTEGER", true},
    {"PAARUNGSSCHLUESSEL", "GRUPPEN_ID", "INTEGER", false},
    {"PAARUNGSSCHLUESSEL", "DURCHGANGNR", "INTEGER", false},
    {"PAARUNGSSCHLUESSEL", "PAARUNGNR", "INTEGER", false},
    {"PAARUNGSSCHLUESSEL", "HEIMSETZNR", "INTEGER", false},
    {"PAARUNGSSCHLUESSEL", "GASTSETZNR", "INTEGER", false},

    {"TERMINDURCHGANG", "TERMINDURCHGANG_ID", "INTEGER", true},
    {"TERMINDURCHGANG", "GRUPPEN_ID", "INTEGER", false},
    {"TERMINDURCHGANG", "DURCHGANG", "INTEGER", false},
    {"TERMINDURCHGANG", "KW", "INTEGER", false},
    {"TERMINDURCHGANG", "JAHR", "INTEGER", false},
    {"TERMINDURCHGANG", "WOCHENTAG", "INTEGER", false},
    {"TERMINDURCHGANG", "VONWOCHENTAG", "AN_INT", false},
    {"TERMINDURCHGANG", "NACHWOCHENTAG", "AN_INT", false},

    {"WETTKAMPF", "WETTKAMPF_ID", "INTEGER", true},
    {"WETTKAMPF", "SAISON_ID", "INTEGER", false},
    {"WETTKAMPF", "LIGAGRUPPE_ID", "INTEGER", false},
    {"WETTKAMPF", "DURCHGANGNR", "INTEGER", false},
    {"WETTKAMPF", "WETTKAMPFTAG", "DATE", false},
    {"WETTKAMPF", "HEIM_MANNSCHAFT_ID", "INTEGER", false},
    {"WETTKAMPF", "GAST_MANNSCHAFT_ID", "INTEGER", false},
    {"WETTKAMPF", "TAUSCHEN", "AS_BOOL", false},

    {"ERGEBNISMELDUNGHEADER", "ERGEBNISHEADER_ID", "INTEGER", true},
    {"ERGEBNISMELDUNGHEADER", "SAISON_ID", "INTEGER", false},
    {"ERGEBNISMELDUNGHEADER", "WETTKAMPF_ID", "INTEGER", false},
    {"ERGEBNISMELDUNGHEADER", "HEIM_MANNSCHAFT_ID", "INTEGER", false},
    {"ERGEBNISMELDUNGHEADER", "GAST_MANNSCHAFT_ID", "INTEGER", false},
    {"ERGEBNISMELDUNGHEADER", "LIGEN_ID", "INTEGER", false},
    {"ERGEBNISMELDUNGHEADER", "LIGAGRUPPE_ID", "INTEGER", false},
    {"ERGEBNISMELDUNGHEADER", "WETTKAMPFTAG", "DATE", false},
    {"ERGEBNISMELDUNGHEADER", "HEIM_RINGE", "AN_FLOAT", false},
    {"ERGEBNISMELDUNGHEADER", "GAST_RINGE", "AN_FLOAT", false},
    {"ERGEBNISMELDUNGHEADER", "HEIM_STRAFPUNKTE", "INTEGER", false},
    {"ERGEBNISMELDUNGHEADER", "GAST_STRAFPUNKTE", "INTEGER", false},
    {"ERGEBNISMELDUNGHEADER", "HEIM_STRAFPUNKTETEXT", "AS_255", false},
    {"ERGEBNISMELDUNGHEADER", "GAST_STRAFPUNKTETEXT", "AS_255", false},
    {"ERGEBNISMELDUNGHEADER", "HEIM_PUNKTE", "INTEGER", false},
    {"ERGEBNISMELDUNGHEADER", "GAST_PUNKTE", "INTEGER", false},
    {"ERGEBNISMELDUNGHEADER", "HEIM_NICHTANGETRETTEN", "AS_BOOL", false},
    {"ERGEBNISMELDUNGHEADER", "GAST_NICHTANGETRETTEN", "AS_BOOL", false},
    {"ERGEBNISMELDUNGHEADER", "GEPRUEFT", "AS_BOOL", false},
    {"ERGEBNISMELDUNGHEADER", "HEIM_DURCHSCHNITT", "AS_BOOL", true},
    {"ERGEBNISMELDUNGHEADER", "GAST_DURCHSCHNITT", "AS_BOOL", true},
    {"ERGEBNISMELDUNGHEADER", "ERFASSUNGSMETHODE", "AN_INT", false},

    {"ERGEBNISMELDUNG", "ERGEBNISMELDUNG_ID", "INTEGER", true},
    {"ERGEBNISMELDUNG", "ERGEBNISHEADER_ID", "INTEGER", false},
    {"ERGEBNISMELDUNG", "PASS_ID", "INTEGER", false},
    {"ERGEBNISMELDUNG", "TEMP_PASSNR", "INTEGER", false},
    {"ERGEBNISMELDUNG", "ERGEBNISTYP", "AS_BOOLHG", false},
    {"ERGEBNISMELDUNG", "HEIM_MANNSCHAFT_ID", "INTEGER", false},
    {"ERGEBNISMELDUNG", "GAST_MANNSCHAFT_ID", "INTEGER", false},
    {"ERGEBNISMELDUNG", "AK", "AS_BOOL", false},
    {"ERGEBNISMELDUNG", "ST", "AS_BOOL", false},
    {"ERGEBNISMELDUNG", "MW", "AS_BOOL", false},
    {"ERGEBNISMELDUNG", "RINGE", "AN_FLOAT", false},
    {"ERGEBNISMELDUNG", "GEAENDERT", "AS_BOOL", true},
    {"ERGEBNISMELDUNG", "AENDERUNGSGRUND", "AS_50", false},

    {"IMPORTMLDHEADER", "IMPORTHEADER_ID", "INTEGER", true},
    {"IMPORTMLDHEADER", "WETTKAMPF_ID", "INTEGER", false},
    {"IMPORTMLDHEADER", "VEREINNR", "INTEGER", false},
    {"IMPORTMLDHEADER", "ERGEBNISTYP", "AS_BOOLHG", false},
    {"IMPORTMLDHEADER", "UNTERSCHRIFT", "AS_100", false},
    {"IMPORTMLDHEADER", "DURCHGANG", "INTEGER", false},
    {"IMPORTMLDHEADER", "WETTKAMPFTAG", "TIMESTAMP", false},
    {"IMPORTMLDHEADER", "HEIM_NICHTANGETRETTEN", "AS_BOOL", false},
    {"IMPORTMLDHEADER", "GAST_NICHTANGETRETTEN", "AS_BOOL", false},
    {"IMPORTMLDHEADER", "SENDE_ID", "INTEGER", false},
    {"IMPORTMLDHEADER", "BEMERKUNG", "AM_1024", false},
    {"IMPORTMLDHEADER", "PRGVERSION", "AS_20", false},
    {"IMPORTMLDHEADER", "DATENVERSION", "AS_20", false},
    {"IMPORTMLDHEADER", "HEIM_RINGE", "AN_FLOAT", false},
    {"IMPORTMLDHEADER", "GAST_RINGE", "AN_FLOAT", false},
    {"IMPORTMLDHEADER", "HEADEREQUEL", "AS_BOOL", false},
    {"IMPORTMLDHEADER", "HEIMEQUEL", "AS_BOOL", false},
    {"IMPORTMLDHEADER", "GASTEQUEL", "AS_BOOL", false},
    {"IMPORTMLDHEADER", "IMPORTFREIGABE", "AS_BOOL", false},
    {"IMPORTMLDHEADER", "EXPORTFEHLER", "AS_255", false},
    {"IMPORTMLDHEADER", "PRUEFUNG", "AS_255", false},
    {"IMPORTMLDHEADER", "ZENTELWERTUNG", "AS_BOOL", true},

    {"IMPORTMELDUNG", "IMPORTMELDUNG_ID", "INTEGER", true},
    {"IMPORTMELDUNG", "IMPORTHEADER_ID", "INTEGER", false},
    {"IMPORTMELDUNG", "PASSNR", "INTEGER", false},
    {"IMPORTMELDUNG", "RINGE", "AN_FLOAT", false},
    {"IMPORTMELDUNG", "AK", "AS_BOOL", true},
    {"IMPORTMELDUNG", "ST", "AS_BOOL", true},
    {"IMPORTMELDUNG", "MW", "AS_BOOL", true},
    {"IMPORTMELDUNG", "SE", "AS_BOOL", true},
    {"IMPORTMELDUNG", "ERGEBNISTYP", "AS_BOOLHG", true},
};
// clang-format on

QString PlainType(int fieldType, int length)
{
    // Turns the engine's field type code into the text that kColumns and the domain table use. The
    // length is only used for CHAR and VARCHAR; for example, code 37 with length 50 gives
    // "VARCHAR(50)". An unmapped code comes back as "type N", so a mismatch shows the raw code
    // instead of some other valid-looking type.
    switch (fieldType) {
    case 8: return QStringLiteral("INTEGER");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 35: return QStringLiteral("TIMESTAMP");
    case 14: return QStringLiteral("CHAR(%1)").arg(length);
    case 37: return QStringLiteral("VARCHAR(%1)").arg(length);
    default: return QStringLiteral("type %1").arg(fieldType);
    }
}

// "TABLE.COLUMN" -> "type|notnull" for every column of the user tables.
QMap<QString, QString> ActualColumns(Connection &connection)
{
    // The joins pair each column of a non-system table with its field definition. The NULL flag
    // falls back from the column to its domain and then to 0, so a NOT NULL declared on the domain
    // also counts. A column counts as computed when the engine holds computed BLR for its source.
    Query q(connection,
            "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), TRIM(RF.RDB$FIELD_SOURCE), "
            "F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
            "IIF(F.RDB$COMPUTED_BLR IS NULL, 0, 1) "
            "FROM RDB$RELATION_FIELDS RF "
            "JOIN RDB$FIELDS F ON (F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE) "
            "JOIN RDB$RELATIONS R ON (R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME) "
            "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0");
    q.open();
    QMap<QString, QString> columns;
    while (q.next()) {
        const QString source = q.value(2).toString();
        // Sources starting with "RDB$" are names the engine made for columns declared with a plain
        // type, so these are described by PlainType. Any other source is a domain and is reported
        // by its name, as kColumns lists it.
        QString type = source.startsWith(QLatin1String("RDB$")) ? PlainType(q.value(3).toInt(), q.value(4).toInt())
                                                               : source;
        // This is what yields "VARCHAR(105) COMPUTED" for PASS.SCHUETZE, whose value comes from
        // NAMEN and VORNAME.
        if (q.value(6).toInt() == 1)
            type += QStringLiteral(" COMPUTED");
        // The value uses the same format as the expected map, for example "AS_BOOL|NOT NULL" or
        // "INTEGER|". The trailing "|" keeps the nullable and not-null forms of one type distinct.
        columns.insert(q.value(0).toString() + QLatin1Char('.') + q.value(1).toString(),
                       type + (q.value(5).toInt() == 1 ? QStringLiteral("|NOT NULL") : QStringLiteral("|")));
    }
    return columns;
}

// Each test gets a new database and a LeagueData helper on its connection. db is declared before
// data, so it is constructed first; data's initializer calls db.connection() and relies on that
// order.
class SchemaTest : public ::testing::Test
{
protected:
    FreshDatabase db;
    LeagueData data{db.connection()};
};

// The first loop finds columns that are missing or have the wrong type or nullability. The second
// finds columns that exist in the database but not in kColumns. Together they demand the exact
// set.
TEST_F(SchemaTest, EveryTableHasExactlyItsColumnsWithTypeAndNullability)
{
    // The expected map is built as "TABLE.COLUMN" -> "type|NOT NULL" or "type|", the same format
    // ActualColumns produces, so the two maps can be compared as strings.
    QMap<QString, QString> expected;
    for (const ExpectedColumn &c : kColumns)
        expected.insert(QStringLiteral("%1.%2").arg(QLatin1String(c.table), QLatin1String(c.column)),
                        QLatin1String(c.type) + (c.notNull ? QStringLiteral("|NOT NULL") : QStringLiteral("|")));
    const QMap<QString, QString> actual = ActualColumns(db.connection());

    // An absent column reads as "missing" instead of an empty string, so the failure message says
    // what went wrong.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(actual.value(it.key(), QStringLiteral("missing")).toStdString(), it.value().toStdString())
            << it.key().toStdString();
    // The reverse check only tests the key; any type mismatch was already reported by the first
    // loop.
    for (auto it = actual.cbegin(); it != actual.cend(); ++it)
        EXPECT_TRUE(expected.contains(it.key())) << "unexpected column " << it.key().toStdString();
}

// Every domain is resolved through PlainType, so a domain whose type or length changes fails here.
// AS_BOOL must carry the default 'N'; every other domain listed must have no default at all.
TEST_F(SchemaTest, DomainsHaveTheirTypesAndTheBooleanDefaultsToN)
{
    const struct {
        const char *domain;
        const char *type;
    } domains[] = {
        {"AS_BOOL", "CHAR(1)"},       {"AS_BOOLHG", "CHAR(1)"},     {"AS_5", "VARCHAR(5)"},
        {"AS_10", "VARCHAR(10)"},     {"AS_20", "VARCHAR(20)"},     {"AS_35", "VARCHAR(35)"},
        {"AS_50", "VARCHAR(50)"},     {"AS_100", "VARCHAR(100)"},   {"AS_255", "VARCHAR(255)"},
        {"AM_1024", "VARCHAR(1024)"}, {"AM_2048", "VARCHAR(2048)"}, {"AM_4096", "VARCHAR(4096)"},
        {"AN_INT", "INTEGER"},        {"AN_FLOAT", "DOUBLE PRECISION"},
    };
    for (const auto &d : domains) {
        // The query is made once per domain, and the name is bound as a parameter.
        Query q(db.connection(), "SELECT RDB$FIELD_TYPE, RDB$CHARACTER_LENGTH, RDB$DEFAULT_SOURCE FROM RDB$FIELDS "
                                 "WHERE RDB$FIELD_NAME = :NAME");
        q.setParam("NAME", QString::fromLatin1(d.domain));
        q.open();
        // A domain missing from the database ends the test at once, because reading the columns of
        // an empty result would mean nothing.
        ASSERT_TRUE(q.next()) << d.domain;
        EXPECT_EQ(PlainType(q.value(0).toInt(), q.value(1).toInt()).toStdString(), d.type) << d.domain;
        // simplified() collapses the whitespace of the stored default clause, so "DEFAULT  'N'"
        // with extra spaces still matches.
        const QString defaultSource = q.value(2).toString().simplified();
        EXPECT_EQ(defaultSource.toStdString(), QLatin1String(d.domain) == QLatin1String("AS_BOOL") ? "DEFAULT 'N'" : "")
            << d.domain;
    }
}

// Every character column of the user tables must use the ISO8859_1 character set and a collation
// of the same name.
TEST_F(SchemaTest, EveryCharacterColumnIsIso8859_1WithItsCollation)
{
    // Field types 14 and 37 are the codes PlainType maps to CHAR and VARCHAR. A column's own
    // collation id takes precedence over its domain's, with 0 as the fallback. The LEFT JOINs keep
    // a column whose character set or collation has no match; that yields NULL, which reads as an
    // empty string and fails the check instead of dropping the row.
    Query q(db.connection(),
            "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME), TRIM(CS.RDB$CHARACTER_SET_NAME), "
            "TRIM(CO.RDB$COLLATION_NAME) "
            "FROM RDB$RELATION_FIELDS RF "
            "JOIN RDB$RELATIONS R ON (R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME) "
            "JOIN RDB$FIELDS F ON (F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE) "
            "LEFT JOIN RDB$CHARACTER_SETS CS ON (CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID) "
            "LEFT JOIN RDB$COLLATIONS CO ON (CO.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
            "  AND CO.RDB$COLLATION_ID = COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0)) "
            "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND F.RDB$FIELD_TYPE IN (14, 37)");
    q.open();
    int count = 0;
    while (q.next()) {
        ++count;
        EXPECT_EQ(q.value(1).toString().toStdString(), "ISO8859_1") << q.value(0).toString().toStdString();
        EXPECT_EQ(q.value(2).toString().toStdString(), "ISO8859_1") << q.value(0).toString().toStdString();
    }
    // The lower bound guards against the query matching no columns, which would let the loop pass
    // without checking anything.
    EXPECT_GT(count, 80);
}

// The empty database holds exactly one settings row: version 51, no active season,
// CHECKINNERHALBLIGA on ('J') and the other two switches off ('N').
TEST_F(SchemaTest, HasTheSettingsRowAtVersion51WithNoActiveSeasonAndDefaultSwitches)
{
    Query q(db.connection(), "SELECT EINSTELLUNGEN_ID, DBVERSION, ACTIVESAISON_ID, CHECKINNERHALBLIGA, "
                             "CHECKSTARTTIEFER_V2, CHECKFESTLIGAQUER FROM EINSTELLUNGEN");
    q.open();
    // ASSERT stops the test when the row is absent, since the reads that follow would be
    // meaningless.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toInt(), 51);
    // The active season must be NULL, not 0. A fresh database has no season to point at.
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_EQ(q.value(3).toString(), "J");
    EXPECT_EQ(q.value(4).toString(), "N");
    EXPECT_EQ(q.value(5).toString(), "N");
    // A second row would make the settings ambiguous, so the table must hold exactly one.
    EXPECT_FALSE(q.next());
}

// One generator per table, named GEN_<table>_ID. The size check together with the 22 membership
// checks proves the set is exactly these names.
TEST_F(SchemaTest, HasTheTwentyTwoGeneratorsAndNoOthers)
{
    Query q(db.connection(), "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    q.open();
    QSet<QString> generators;
    while (q.next())
        generators.insert(q.value(0).toString());
    EXPECT_EQ(generators.size(), 22);
    for (const char *table : {"BENUTZER", "DISZIPLINEN", "DRUCKER", "EINSTELLUNGEN", "ERGEBNISMELDUNG",
                              "ERGEBNISMELDUNGHEADER", "GAUE", "GESPERRTEPAESSE", "GRUPPEN", "HILFE", "IMPORTMELDUNG",
                              "IMPORTMLDHEADER", "LIGEN", "LIGENGRUPPEN", "MANNSCHAFTEN", "PAARUNGSSCHLUESSEL", "PASS",
                              "SAISONEN", "TERMINDURCHGANG", "VEREINE", "WETTKAMPF", "ZWEITVEREINE"})
        EXPECT_TRUE(generators.contains(QStringLiteral("GEN_%1_ID").arg(QLatin1String(table)))) << table;
}

// An insert without key: the key comes from the table's generator.
struct KeyCase {
    // The table whose generator is read, named without the GEN_ prefix and _ID suffix.
    const char *table;
    // The key column whose highest value must equal the generator's new value.
    const char *key;
    // An insert that leaves out the key and supplies every column that refuses NULL, so that only
    // the key has to come from the trigger.
    const char *insert;
};

// Parameterized over KeyCase. It reuses SchemaTest, so each case runs on its own new database.
class KeyTriggerTest : public SchemaTest, public ::testing::WithParamInterface<KeyCase>
{
};

// For example, if the generator stands at 5 before the insert, it must stand at 6 afterwards, and
// MAX(key) must be 6. That shows the trigger took exactly one value and stored it as the key.
TEST_P(KeyTriggerTest, InsertWithoutKeyTakesTheNextGeneratorValue)
{
    const KeyCase &c = GetParam();
    const QString generator = QStringLiteral("GEN_%1_ID").arg(QLatin1String(c.table));
    // Step 0 is taken as reading the generator's current value without advancing it. Otherwise
    // "before + 1" would be off by one.
    const qint64 before = db.connection().genId(generator, 0);

    data.exec(QString::fromLatin1(c.insert));

    EXPECT_EQ(db.connection().genId(generator, 0), before + 1);
    // MAX equals the new key only if no existing row has a larger key. EINSTELLUNGEN already has
    // its settings row, so that row's key must not be ahead of the generator.
    const QVariant key = data.value(QStringLiteral("SELECT MAX(%1) FROM %2").arg(QLatin1String(c.key), QLatin1String(c.table)));
    EXPECT_EQ(key.toLongLong(), before + 1);
}

// The 22 cases match the 22 generators of the previous test. The name generator uses the table
// name, so a failing case names its table.
INSTANTIATE_TEST_SUITE_P(
    AllTables, KeyTriggerTest,
    ::testing::Values(
        KeyCase{"BENUTZER", "BENUTZERID", "INSERT INTO BENUTZER (USERNAME) VALUES ('Admin')"},
        KeyCase{"DISZIPLINEN", "DISZIPLIN_ID", "INSERT INTO DISZIPLINEN (DISZIPLIN) VALUES ('Luftgewehr')"},
        KeyCase{"DRUCKER", "DRUCKER_ID", "INSERT INTO DRUCKER (FORMULAR) VALUES ('rfStandartdrucker')"},
        KeyCase{"EINSTELLUNGEN", "EINSTELLUNGEN_ID", "INSERT INTO EINSTELLUNGEN (DBVERSION) VALUES (51)"},
        KeyCase{"ERGEBNISMELDUNG", "ERGEBNISMELDUNG_ID", "INSERT INTO ERGEBNISMELDUNG (RINGE) VALUES (0)"},
        KeyCase{"ERGEBNISMELDUNGHEADER", "ERGEBNISHEADER_ID", "INSERT INTO ERGEBNISMELDUNGHEADER (GEPRUEFT) VALUES ('N')"},
        KeyCase{"GAUE", "GAU_ID", "INSERT INTO GAUE (GAUNR) VALUES (7)"},
        KeyCase{"GESPERRTEPAESSE", "GESPERRTEPAESSE_ID",
                "INSERT INTO GESPERRTEPAESSE (PASSNR, SPERRGRUND) VALUES (70001, 'PassNr nicht in DBase enthalten!')"},
        KeyCase{"GRUPPEN", "GRUPPEN_ID", "INSERT INTO GRUPPEN (GRUPPENZAHL) VALUES (6)"},
        KeyCase{"HILFE", "HILFEID", "INSERT INTO HILFE (OBJEKTID) VALUES ('frMain1')"},
        KeyCase{"IMPORTMELDUNG", "IMPORTMELDUNG_ID", "INSERT INTO IMPORTMELDUNG (PASSNR, ERGEBNISTYP) VALUES (70001, 'H')"},
        KeyCase{"IMPORTMLDHEADER", "IMPORTHEADER_ID", "INSERT INTO IMPORTMLDHEADER (VEREINNR) VALUES (7001)"},
        KeyCase{"LIGEN", "LIGEN_ID", "INSERT INTO LIGEN (KURZNAME, MINST, MINDESTSTARTS) VALUES ('OL', 4, 0)"},
        KeyCase{"LIGENGRUPPEN", "LIGAGRUPPE_ID", "INSERT INTO LIGENGRUPPEN (KURZNAME) VALUES ('A')"},
        KeyCase{"MANNSCHAFTEN", "MANNSCHAFT_ID", "INSERT INTO MANNSCHAFTEN (MANNSCHAFTSNR) VALUES (1)"},
        KeyCase{"PAARUNGSSCHLUESSEL", "PAARSCHLUESSEL_ID", "INSERT INTO PAARUNGSSCHLUESSEL (DURCHGANGNR) VALUES (1)"},
        KeyCase{"PASS", "PASS_ID", "INSERT INTO PASS (PASSNR) VALUES (70001)"},
        KeyCase{"SAISONEN", "SAISON_ID", "INSERT INTO SAISONEN (BEZEICHNUNG) VALUES ('Saison')"},
        KeyCase{"TERMINDURCHGANG", "TERMINDURCHGANG_ID", "INSERT INTO TERMINDURCHGANG (DURCHGANG) VALUES (1)"},
        KeyCase{"VEREINE", "VEREIN_ID", "INSERT INTO VEREINE (VEREINSNR) VALUES (7001)"},
        KeyCase{"WETTKAMPF", "WETTKAMPF_ID", "INSERT INTO WETTKAMPF (DURCHGANGNR) VALUES (1)"},
        KeyCase{"ZWEITVEREINE", "ZWEITVEREIN_ID", "INSERT INTO ZWEITVEREINE (DBASEABGLEICH) VALUES ('N')"}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.table); });

// Each insert sets an explicit key of 500, so it does not depend on the generator, and leaves the
// defaulted columns out. The read concatenates those columns, so one NULL makes the whole result
// NULL and the comparison fails.
TEST_F(SchemaTest, InsertsGetTheDeclaredDefaults)
{
    const struct {
        const char *insert;
        const char *read;
        const char *expected;
    } cases[] = {
        {"INSERT INTO IMPORTMLDHEADER (IMPORTHEADER_ID) VALUES (500)",
         "SELECT IMPORTFREIGABE || ZENTELWERTUNG FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = 500", "NN"},
        {"INSERT INTO IMPORTMELDUNG (IMPORTMELDUNG_ID, ERGEBNISTYP) VALUES (500, 'G')",
         "SELECT AK || ST || MW || SE FROM IMPORTMELDUNG WHERE IMPORTMELDUNG_ID = 500", "NNNN"},
        {"INSERT INTO DISZIPLINEN (DISZIPLIN_ID) VALUES (500)",
         "SELECT ZENTELWERTUNG FROM DISZIPLINEN WHERE DISZIPLIN_ID = 500", "N"},
        {"INSERT INTO VEREINE (VEREIN_ID) VALUES (500)",
         "SELECT SPERREN_MD || MANUELLENEUANLAGE FROM VEREINE WHERE VEREIN_ID = 500", "NN"},
        {"INSERT INTO EINSTELLUNGEN (EINSTELLUNGEN_ID) VALUES (500)",
         "SELECT CHECKINNERHALBLIGA || CHECKSTARTTIEFER_V2 || CHECKFESTLIGAQUER FROM EINSTELLUNGEN "
         "WHERE EINSTELLUNGEN_ID = 500",
         "JNN"},
        {"INSERT INTO ERGEBNISMELDUNG (ERGEBNISMELDUNG_ID) VALUES (500)",
         "SELECT GEAENDERT FROM ERGEBNISMELDUNG WHERE ERGEBNISMELDUNG_ID = 500", "N"},
        {"INSERT INTO ERGEBNISMELDUNGHEADER (ERGEBNISHEADER_ID) VALUES (500)",
         "SELECT HEIM_DURCHSCHNITT || GAST_DURCHSCHNITT FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = 500", "NN"},
    };
    // The EINSTELLUNGEN case expects "JNN". CHECKINNERHALBLIGA defaults to 'J' even though its
    // domain AS_BOOL defaults to 'N', so the column's own default must win.
    for (const auto &c : cases) {
        data.exec(QString::fromLatin1(c.insert));
        EXPECT_EQ(data.value(QString::fromLatin1(c.read)).toString().toStdString(), c.expected) << c.insert;
    }
}

// Each statement in "refused" leaves out a column that kColumns marks NOT NULL, or points at a
// header id that no row has. Each one must throw DbError.
TEST_F(SchemaTest, RefusesWhatTheConstraintsForbid)
{
    // A full chain is built first (season, league, group, club, two teams of that club, one match
    // and its report header), so the last check can insert a second header for a match that really
    // exists.
    const int saison = data.saison();
    const int gruppe = data.gruppe(data.liga(saison, "Oberliga", 1), "Gruppe A", 1);
    const int verein = data.verein(7001, "SV Nord");
    const int wettkampf = data.wettkampf(gruppe, 1, QDate(2025, 10, 3), data.mannschaft(gruppe, verein, 1),
                                         data.mannschaft(gruppe, verein, 2));
    data.header(wettkampf);

    const char *refused[] = {
        "INSERT INTO LIGEN (SAISON_ID, BEZEICHNUNG, MINST, MINDESTSTARTS) VALUES (1, 'ohne Kurzname', 4, 0)",
        "INSERT INTO LIGENGRUPPEN (LIGEN_ID, BEZEICHNUNG) VALUES (1, 'ohne Kurzname')",
        "INSERT INTO IMPORTMELDUNG (PASSNR) VALUES (70001)",
        "INSERT INTO ERGEBNISMELDUNG (ERGEBNISHEADER_ID, RINGE) VALUES (9999, 380)",
    };
    // The statements run in order on the same database. A statement that is wrongly accepted
    // leaves its row behind, but the later statements do not depend on it.
    for (const char *sql : refused)
        EXPECT_THROW(data.exec(QString::fromLatin1(sql)), DbError) << sql;
    // A second report for the same match.
    EXPECT_THROW(data.header(wettkampf), DbError);
}

// Removing a report header, an import header or a group must also remove its result rows, import
// rows or pairing keys. Afterwards each child table is expected to be empty.
TEST_F(SchemaTest, DeletingAMasterDeletesTheRowsThatBelongToIt)
{
    const int saison = data.saison();
    const int gruppe = data.gruppe(data.liga(saison, "Oberliga", 1), "Gruppe A", 1);
    const int verein = data.verein(7001, "SV Nord");
    const int pass = data.pass(70001, verein);
    const int header = data.header(data.wettkampf(gruppe, 1, QDate(2025, 10, 3), data.mannschaft(gruppe, verein, 1),
                                                  data.mannschaft(gruppe, verein, 2)));
    // Two result rows are made, one with type 'H' and one with 'G', so the delete must remove
    // every child row, not just one.
    data.start(header, pass, 'H', 380);
    data.start(header, pass, 'G', 370);
    data.exec("INSERT INTO IMPORTMLDHEADER (IMPORTHEADER_ID) VALUES (1)");
    data.exec("INSERT INTO IMPORTMELDUNG (IMPORTHEADER_ID, PASSNR, ERGEBNISTYP) VALUES (1, 70001, 'H')");
    data.exec("INSERT INTO GRUPPEN (GRUPPEN_ID, GRUPPENZAHL) VALUES (1, 4)");
    data.exec("INSERT INTO PAARUNGSSCHLUESSEL (GRUPPEN_ID, DURCHGANGNR, PAARUNGNR, HEIMSETZNR, GASTSETZNR) "
              "VALUES (1, 1, 1, 1, 4)");

    // The parameter binds the header id that LeagueData returned, since that key came from the
    // generator.
    data.exec("DELETE FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1", {header});
    data.exec("DELETE FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = 1");
    data.exec("DELETE FROM GRUPPEN WHERE GRUPPEN_ID = 1");

    EXPECT_EQ(data.value("SELECT COUNT(*) FROM ERGEBNISMELDUNG").toInt(), 0);
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM IMPORTMELDUNG").toInt(), 0);
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM PAARUNGSSCHLUESSEL").toInt(), 0);
}

// SCHUETZE is computed as "surname, first name". Reading it again after the UPDATE shows it is
// computed on read, not stored once at insert.
TEST_F(SchemaTest, ShooterNameIsComputedFromSurnameAndFirstName)
{
    data.exec("INSERT INTO PASS (PASS_ID, PASSNR, NAMEN, VORNAME) VALUES (1, 70001, 'Huber', 'Anna')");
    EXPECT_EQ(data.value("SELECT SCHUETZE FROM PASS WHERE PASS_ID = 1").toString(), "Huber, Anna");
    data.exec("UPDATE PASS SET VORNAME = 'Berta' WHERE PASS_ID = 1");
    EXPECT_EQ(data.value("SELECT SCHUETZE FROM PASS WHERE PASS_ID = 1").toString(), "Huber, Berta");
}

// OCTET_LENGTH must equal the number of characters: "Müßig-Öztürk" has 12 characters and must take
// 12 bytes, one byte per umlaut. The parameterized COUNT shows that a lookup with the same text
// finds the row.
TEST_F(SchemaTest, UmlautsRoundTripAsSingleBytes)
{
    const QString namen = QStringLiteral("Müßig-Öztürk");
    const QString vorname = QStringLiteral("Jürgen Ä");
    data.exec("INSERT INTO PASS (PASS_ID, PASSNR, NAMEN, VORNAME) VALUES (1, 70001, :P1, :P2)", {namen, vorname});

    EXPECT_EQ(data.value("SELECT SCHUETZE FROM PASS WHERE PASS_ID = 1").toString(), namen + ", " + vorname);
    EXPECT_EQ(data.value("SELECT OCTET_LENGTH(NAMEN) FROM PASS WHERE PASS_ID = 1").toInt(), namen.size());
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM PASS WHERE NAMEN = :P1", {namen}).toInt(), 1);
}

// The euro sign cannot be stored in ISO8859_1. The insert must fail with the engine's
// transliteration error instead of storing a substitute character, and the final count shows no
// row was left.
TEST_F(SchemaTest, TextOutsideTheCharacterSetIsRefusedNotAltered)
{
    try {
        data.exec("INSERT INTO PASS (PASS_ID, PASSNR, NAMEN) VALUES (1, 70001, :P1)", {QStringLiteral("5 €")});
        // Reached only when the insert did not throw.
        FAIL() << "the euro sign was stored";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.driverText().contains("transliterate")) << e.message().toStdString();
    }
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM PASS").toInt(), 0);
}

// The command-line tool and the builder's failure.

QString NewDbTool()
{
    // The tool's path comes from a compile-time macro.
    return QStringLiteral(TNX_NEWDB_TOOL);
}

// Runs the tool on a path that does not exist yet, then opens the result and expects DBVERSION 51.
TEST(NewDbTool, CreatesAnEmptyDatabaseAtVersion51)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Neu.FDB");
    QProcess tool;
    tool.start(NewDbTool(), {path});
    // The 60-second limit keeps a tool that hangs from stalling the run; ASSERT stops the test if
    // it times out.
    ASSERT_TRUE(tool.waitForFinished(60000));
    // On failure, the tool's error output is shown with the exit code.
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    Connection connection;
    ConnectionParams params;
    params.path = path;
    connection.open(params);
    Query q(connection, "SELECT DBVERSION FROM EINSTELLUNGEN");
    EXPECT_EQ(q.scalar().toInt(), 51);
}

// An existing file must not be overwritten. The tool exits with 1 and prints its German error line
// on stderr, and the file keeps its exact bytes.
TEST(NewDbTool, LeavesAnExistingFileAloneAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Liga.FDB");
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    QProcess tool;
    tool.start(NewDbTool(), {path});
    ASSERT_TRUE(tool.waitForFinished(60000));
    // Exit code 1 means a database could not be created. Option errors use 2, as the next test
    // checks.
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(tool.readAllStandardError()).contains("Die Datenbank konnte nicht angelegt werden"));
    // The file is reopened read-only to compare its content with what was written.
    EXPECT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
}

// Options are no file names: help is printed, any other option refused, and the working folder
// gets no file either way.
TEST(NewDbTool, PrintsItsUsageForHelpAndRefusesOtherOptions)
{
    // Each case gives an argument, the exit code expected for it, and whether usage goes to stdout
    // (help) or an error goes to stderr (any other option).
    struct Case {
        const char *argument;
        int exitCode;
        bool usageOnStdout;
    };
    // A lone "-" also counts as an unknown option, not as a file name.
    const Case cases[] = {
        {"--help", 0, true}, {"-h", 0, true}, {"-x", 2, false}, {"--force", 2, false}, {"-", 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        QTemporaryDir dir;
        QProcess tool;
        // Each case runs in its own empty temporary folder, so the final check can see any file
        // the tool created there.
        tool.setWorkingDirectory(dir.path());
        tool.start(NewDbTool(), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), c.exitCode);
        const QString out = QString::fromLocal8Bit(tool.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
        if (c.usageOnStdout) {
            EXPECT_TRUE(out.startsWith(QStringLiteral("Aufruf: tornalbex-newdb DATEI\n"))) << out.toStdString();
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        } else {
            // The error line names the refused option and is followed by the same usage line that
            // help prints.
            EXPECT_TRUE(err.startsWith(QStringLiteral("Unbekannte Option: %1\nAufruf: tornalbex-newdb DATEI\n")
                                           .arg(QString::fromLatin1(c.argument))))
                << err.toStdString();
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        }
        // Hidden entries are listed too, so even a dot-file left in the working folder fails the
        // case.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
}

// The first script succeeds and the first statement of the second fails. The error must start with
// the German failure message and name the script together with the failing statement. The
// following statement in the second script has no effect on the outcome, and the partly built file
// must be gone.
TEST(EmptyDatabaseBuilder, AFailingScriptNamesItsStatementAndLeavesNoFile)
{
    QTemporaryDir dir;
    ConnectionParams params;
    params.path = dir.filePath("Kaputt.FDB");
    // The scripts are given in the order they run, and each one is named so that its name can
    // appear in the error.
    const QList<SchemaScript> scripts = {
        {"010_ok.sql", "CREATE TABLE A (X INTEGER);"},
        {"020_bad.sql", "CREATE TABLE B (Y NOSUCHTYPE);\nCREATE TABLE C (Z INTEGER);"},
    };
    try {
        CreateDatabaseFromScripts(params, scripts);
        FAIL() << "the broken script went through";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().startsWith("Die Datenbank konnte nicht angelegt werden:"));
        // The driver text must carry the script name and the statement text without its semicolon,
        // so the statement is identified exactly.
        EXPECT_TRUE(e.driverText().contains("020_bad.sql: CREATE TABLE B (Y NOSUCHTYPE)")) << e.message().toStdString();
    }
    // Even though the first script created a table, no file may remain at the target path after
    // the failure.
    EXPECT_FALSE(QFile::exists(params.path));
}

} // namespace
