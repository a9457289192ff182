/*
 * Tests the export of a season to the league website, from the value formatting up to the finished
 * window. FixtureSeason builds one season through LeagueData, and most tests feed it to
 * WebsiteExportLines or to the TfrWebseiteExport window. WebsiteWindow points the global FtpVis*
 * and HTTPVisRoot settings at a local FtpTestServer and clears them again after each test. It also
 * records every status text the upload shows. WebsiteLoad adds a MariaDB server that is shared by
 * the whole suite; the uploaded script is loaded into it, and each website table is compared with
 * the rows its procedure gives in the program's database. WebsiteWindowFailures repeats the upload
 * once for each entry of kUploadFailures.
 */
#include "AppFixture.h"
#include "Errors.h"
#include "FreshDatabase.h"
#include "FtpTestServer.h"
#include "GuardedConnect.h"
#include "LeagueData.h"
#include "MariaDbServer.h"
#include "Query.h"
#include "Readini.h"
#include "ServerProcess.h"
#include "UploadFailures.h"
#include "WebseiteExport.h"
#include "WebsiteExport.h"
#include "Wexllib.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QLocale>
#include <QSqlField>
#include <QSqlRecord>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <limits>
#include <memory>

namespace {
// The script for the fixture season must equal this file byte for byte; setting TNX_WRITE_GOLDEN
// rewrites it from the current output.
const QString kGolden = QStringLiteral(TNX_WEBSITE_FIXTURES "/RWKWebseiteExport.golden.sql");
// Creates the website's tables in each new MariaDB database before a script is loaded into it.
const QString kTables = QStringLiteral(TNX_WEBSITE_FIXTURES "/rwk_tables.sql");

// A season of two leagues: "Oberliga" (400 rings) with one group, "Kreisliga" (300 rings) with a
// group of two teams and an empty one. Two of three matches are reported. The shooters include
// "O'Brien\", umlauts and a first name with a line break.
struct FixtureSeason {
    // The export's input; its three fields are only set at the end of the constructor.
    WebsiteSeason season;
    // Pass ids of the four shooters, zero until the constructor has run.
    int huber = 0, obrien = 0, oez = 0, zeile = 0;

    // Each call returns the id that later calls need, so the order is fixed: season, leagues,
    // groups, clubs, teams, passes, matches, then reports and their starts.
    explicit FixtureSeason(LeagueData &data)
    {
        const int saison = data.saison(QStringLiteral("Saison 2024/25"), 2024);
        const int oberliga = data.liga(saison, QStringLiteral("Oberliga"), 1);
        const int kreisliga = data.liga(saison, QStringLiteral("Kreisliga"), 2);
        // Gives the Kreisliga a ring maximum of 300, apart from the 400 that a league keeps when
        // left unchanged (the schedule-only test expects 400.00).
        data.exec(QStringLiteral("UPDATE LIGEN SET MAXRINGE = 300, MINDESTSTARTS = 2, MINST = 3 WHERE LIGEN_ID = :P1"), {kreisliga});
        const int gruppeO = data.gruppe(oberliga, QStringLiteral("Gruppe O"), 1);
        const int gruppeA = data.gruppe(kreisliga, QStringLiteral("Gruppe A"), 1);
        // Gruppe B gets no teams, which makes it the empty group.
        data.gruppe(kreisliga, QStringLiteral("Gruppe B"), 2);
        const int adler = data.verein(7001, QStringLiteral("SV Adler"));
        const int baeren = data.verein(7002, QStringLiteral("SV Bären"));
        data.exec(QStringLiteral("UPDATE VEREINE SET VEREIN = 'Schützenverein Adler', ZWEITNAME = 'Adler' WHERE VEREIN_ID = :P1"), {adler});
        data.exec(QStringLiteral("UPDATE VEREINE SET VEREIN = 'Schützengilde Bären', ZWEITNAME = 'Bären' WHERE VEREIN_ID = :P1"), {baeren});
        const int adler1 = data.mannschaft(gruppeO, adler, 1, 1);
        const int baeren1 = data.mannschaft(gruppeO, baeren, 1, 2);
        const int adler2 = data.mannschaft(gruppeA, adler, 2, 1);
        const int baeren2 = data.mannschaft(gruppeA, baeren, 2, 2);
        huber = data.pass(70001, adler, QStringLiteral("Huber"), QStringLiteral("Anna"));
        // A quote and a trailing backslash, which the script has to double, as the QuoteStr cases
        // show.
        obrien = data.pass(70002, baeren, QStringLiteral("O'Brien\\"), QStringLiteral("Seán"));
        oez = data.pass(70003, baeren, QStringLiteral("Öz"), QStringLiteral("Jörg"));
        // A CR LF inside a value; the script must write it as \r\n so that each script line still
        // ends with one real line break.
        zeile = data.pass(70004, adler, QStringLiteral("Zeile"), QStringLiteral("Eins\r\nZwei"));
        data.exec(QStringLiteral("UPDATE PASS SET GESCHLECHT = 'W' WHERE PASS_ID = :P1"), {huber});
        data.exec(QStringLiteral("UPDATE PASS SET GESCHLECHT = 'M' WHERE PASS_ID = :P1"), {obrien});

        const int w1 = data.wettkampf(gruppeO, 1, QDate(2024, 10, 5), adler1, baeren1);
        const int w2 = data.wettkampf(gruppeO, 2, QDate(2024, 10, 19), baeren1, adler1);
        // The second match loses its date, so the date column falls back to '1899-12-30'; it also
        // gets no report below.
        data.exec(QStringLiteral("UPDATE WETTKAMPF SET WETTKAMPFTAG = NULL, TAUSCHEN = 'J' WHERE WETTKAMPF_ID = :P1"), {w2});
        const int w3 = data.wettkampf(gruppeA, 1, QDate(2024, 10, 12), adler2, baeren2);

        // Only the first and third matches get a header with starts, which makes two of the three
        // matches reported.
        const int h1 = data.header(w1);
        data.start(h1, huber, 'H', 385.5);
        data.start(h1, zeile, 'H', 371.0, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"));
        data.start(h1, obrien, 'G', 380.0);
        // The same shooter starts twice in one match: once with zero rings and once with three
        // extra flags passed.
        data.start(h1, oez, 'G', 0.0);
        data.start(h1, oez, 'G', 360.0, QStringLiteral("J"), QStringLiteral("N"), QStringLiteral("N"));
        const int h3 = data.header(w3);
        data.start(h3, huber, 'H', 290.3);
        data.start(h3, obrien, 'G', 280.7);
        data.start(h3, oez, 'G', 275.0);

        // These three values make up SAISONID as sportjahr-wettkampfNr-saisonId, for example
        // '2024-1.10-' followed by the season id.
        season.saisonId = saison;
        season.sportjahr = 2024;
        season.wettkampfNr = QStringLiteral("1.10");
    }
};

// Canonical text of a value for comparing the main database's rows with the loaded ones: the
// script keeps two decimals and writes NULL as the type's zero.
QString Canonical(const QString &mariaType, const QVariant &value)
{
    if (mariaType == QLatin1String("int"))
        return QString::number(value.isNull() ? 0 : value.toLongLong());
    if (mariaType == QLatin1String("double"))
        return QString::number(value.isNull() ? 0.0 : value.toDouble(), 'f', 2);
    if (mariaType == QLatin1String("date"))
        return value.isNull() ? QStringLiteral("1899-12-30") : value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return value.isNull() ? QString() : value.toString();
}

// Turns the text of a mysql result cell back into a value for Canonical. The literal NULL becomes
// a null variant. Numbers that are not double stay text and only become numbers through
// Canonical's toLongLong.
QVariant MariaValue(const QString &mariaType, const QString &text)
{
    if (text == QLatin1String("NULL"))
        return QVariant();
    if (mariaType == QLatin1String("double"))
        return text.toDouble();
    if (mariaType == QLatin1String("date"))
        return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return text;
}

// FloatStr must write a decimal point even while the default locale is German. The cases also show
// that -0.001 rounds to "0.00" and not "-0.00", that NaN and infinity give "0", and that a null
// value gives "0.00".
TEST(WebsiteValues, EachTypeHasItsFormat)
{
    // The program runs with German number formats; the script must not.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::pair<QVariant, const char *> floats[] = {
        {385.5, "385.50"}, {0.0, "0.00"}, {371.0 + 1.0 / 3.0, "371.33"}, {1234567.891, "1234567.89"},
        {-2.5, "-2.50"}, {-0.001, "0.00"}, {QVariant(), "0.00"},
        {std::numeric_limits<double>::quiet_NaN(), "0"}, {std::numeric_limits<double>::infinity(), "0"}};
    for (const auto &[value, text] : floats)
        EXPECT_EQ(FloatStr(value), QString::fromLatin1(text)) << value.toString().toStdString();
    // The locale is restored before the other checks; EXPECT does not leave the test, so this line
    // always runs.
    QLocale::setDefault(previous);

    // Ints are written plainly, and a null value as 0.
    const std::pair<QVariant, const char *> ints[] = {{42, "42"}, {-7, "-7"}, {0, "0"}, {QVariant(), "0"}};
    for (const auto &[value, text] : ints)
        EXPECT_EQ(IntStr(value), QString::fromLatin1(text));

    EXPECT_EQ(DateStr(QDate(2024, 10, 5)), QStringLiteral("'2024-10-05'"));
    EXPECT_EQ(DateStr(QVariant()), QStringLiteral("'1899-12-30'"));

    // QuoteStr doubles a single quote and a backslash, writes CR and LF as \r and \n, NUL as \0
    // and character 0x1a as \Z, and a null value as ''. Because both the backslash and the quote
    // in the fourth case are escaped, that whole text stays inside one string literal.
    const std::pair<QVariant, const char *> texts[] = {
        {QStringLiteral("Huber"), "'Huber'"},
        {QStringLiteral("O'Brien\\"), "'O''Brien\\\\'"},
        {QStringLiteral("Eins\r\nZwei"), "'Eins\\r\\nZwei'"},
        {QStringLiteral("a\\'); DROP TABLE rwk_ligen; --"), "'a\\\\''); DROP TABLE rwk_ligen; --'"},
        {QString(QChar(0)) + QChar(0x1a), "'\\0\\Z'"},
        {QStringLiteral("Bären"), "'Bären'"},
        {QVariant(), "''"}};
    for (const auto &[value, text] : texts)
        EXPECT_EQ(QuoteStr(value), QString::fromUtf8(text)) << text;
}

// Only an http or https root, in any letter case, gets dataload.twig.php appended; every other
// scheme, a plain path and the empty string give an empty address.
TEST(WebsiteValues, OnlyWebAddressesOpenTheLoadPage)
{
    const std::pair<const char *, const char *> cases[] = {
        {"https://rwk.example.org/", "https://rwk.example.org/dataload.twig.php"},
        {"http://127.0.0.1:8080/vis/", "http://127.0.0.1:8080/vis/dataload.twig.php"},
        {"HTTPS://RWK.example.org/", "HTTPS://RWK.example.org/dataload.twig.php"},
        {"file:///etc/", ""},
        {"/usr/bin/", ""},
        {"javascript:alert(1)//", ""},
        {"smb://server/share/", ""},
        {"", ""}};
    for (const auto &[root, address] : cases)
        EXPECT_EQ(WebsiteLoadAddress(QString::fromLatin1(root)), QString::fromLatin1(address)) << root;
}

// The progress callback receives the numbers 1 to 9, one for each table in the order of
// WebsiteExportTables.
TEST(WebsiteScript, FixtureSeasonMatchesTheGoldenScript)
{
    FreshDatabase db;
    LeagueData data(db.connection());
    const FixtureSeason fixture(data);
    QList<int> steps;
    const QStringList lines = WebsiteExportLines(db.connection(), fixture.season, [&](int n) { steps << n; });
    EXPECT_EQ(steps, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const QByteArray bytes = WebsiteScriptBytes(lines);
    if (qEnvironmentVariableIsSet("TNX_WRITE_GOLDEN"))
        WriteBytes(kGolden, bytes);
    const QByteArray golden = ReadBytes(kGolden);
    // On a mismatch the actual script is written to the working folder for comparison, and the
    // test goes on with the other checks.
    if (bytes != golden) {
        const QString actual = QDir::current().filePath(QStringLiteral("RWKWebseiteExport.actual.sql"));
        WriteBytes(actual, bytes);
        ADD_FAILURE() << "script differs from " << kGolden.toStdString() << "; written to " << actual.toStdString();
    }
    // UTF-8 without byte-order mark, CR LF after every line, the SQL itself plain ASCII.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith(";\r\n"));
    // Equal counts of CR LF and of LF mean every line ends in CR LF and no bare LF remains,
    // including the one from the fixture's first name.
    EXPECT_EQ(bytes.count("\r\n"), lines.size());
    EXPECT_EQ(bytes.count('\n'), lines.size());
    // The umlaut arrives as its two UTF-8 bytes.
    EXPECT_TRUE(bytes.contains("'B\xC3\xA4ren 1'"));
    EXPECT_TRUE(bytes.contains("'O''Brien\\\\'"));
    EXPECT_TRUE(bytes.contains("385.50"));
    EXPECT_TRUE(bytes.contains("'2024-10-05'"));
    EXPECT_TRUE(bytes.contains("'1899-12-30'"));
    // The first line removes the season's earlier row on the website before anything is inserted.
    EXPECT_EQ(lines[0], QStringLiteral("DELETE FROM rwk_saisonen WHERE SAISONID = '2024-1.10-%1';").arg(fixture.season.saisonId));
}

TEST(WebsiteScript, SeasonWithoutReportsHasTheScheduleOnly)
{
    FreshDatabase db;
    LeagueData data(db.connection());
    const int saison = data.saison(QStringLiteral("Leer"), 2025);
    const int liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
    const int gruppe = data.gruppe(liga, QStringLiteral("Gruppe A"), 1);
    const int a = data.mannschaft(gruppe, data.verein(7001, QStringLiteral("Adler")), 1, 1);
    const int b = data.mannschaft(gruppe, data.verein(7002, QStringLiteral("Bären")), 1, 2);
    data.wettkampf(gruppe, 1, QDate(2025, 10, 3), a, b);
    data.wettkampf(gruppe, 2, QDate(2025, 10, 10), b, a);
    // Aggregate order: saisonId, sportjahr, wettkampfNr.
    WebsiteSeason season{saison, 2025, QStringLiteral("1.10")};

    const QStringList lines = WebsiteExportLines(db.connection(), season);
    // The script begins with the DELETE line and an empty line; every section after that is opened
    // by its own empty line.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("DELETE FROM rwk_saisonen WHERE SAISONID = '2025-1.10-%1';").arg(saison));
    EXPECT_EQ(lines[1], QString());
    // The sections, each opened by its empty line.
    QList<QStringList> sections;
    // Starting at index 2 means lines[2] is the empty line that opens the first section.
    for (int i = 2; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            sections.append(QStringList());
        else
            sections.last() << lines[i];
    }
    ASSERT_EQ(sections.size(), 9);
    // Row counts per table, in the order of WebsiteExportTables; tables that depend on reports
    // stay empty.
    const int expectedRows[] = {1, 1, 0, 0, 0, 4, 0, 2, 0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(sections[i].size(), expectedRows[i]) << WebsiteExportTables()[i].table.toStdString();
        for (const QString &line : sections[i])
            EXPECT_TRUE(line.startsWith(QStringLiteral("INSERT INTO %1 (SAISONID,").arg(WebsiteExportTables()[i].table)));
    }
    // With no reports, every count in the season row is 0.
    EXPECT_EQ(sections[0][0], QStringLiteral("INSERT INTO rwk_saisonen (SAISONID,SAISON_ID,SPORTJAHR,BEZEICHNUNG,WETTKAMPFNR,"
                                             "DISZIPLIN,EINZELERGEBNISSECOUNT,WETTKAEMPFECOUNT,DURCHGAENGE,ZENTELWERTUNG) "
                                             "VALUES ('2025-1.10-%1',%1,2025,'Leer','1.10','Luftgewehr',0,0,0,'N');")
                                  .arg(saison));
    // The group row carries the league's default maximum, written as 400.00.
    EXPECT_TRUE(sections[1][0].contains(QStringLiteral("'Kreisliga Gruppe A',0,%1,0,400.00,1,1);").arg(gruppe)))
        << sections[1][0].toStdString();
}

// Each procedure returns SAISONID and one column X of a type the export has no format for. The
// error names the type without its parameters, so "NUMERIC(9,2)" is reported as NUMERIC, and it
// names the procedure. Lines that already hold "vorher" must stay unchanged, so no partial row is
// added before the throw.
TEST(WebsiteScript, AColumnWithoutValueFormatEndsTheExport)
{
    FreshDatabase db;
    const char *types[] = {"SMALLINT", "BIGINT", "NUMERIC(9,2)", "FLOAT", "TIMESTAMP", "TIME"};
    int n = 0;
    for (const char *type : types) {
        // The procedures stay in the database, so each type gets a new name.
        const QString procedure = QStringLiteral("TYPTEST%1").arg(++n);
        db.connection().execute(QStringLiteral("CREATE PROCEDURE %1 (A INTEGER) RETURNS (SAISONID VARCHAR(17), X %2) "
                                               "AS BEGIN SAISONID = 'k'; SUSPEND; END")
                                    .arg(procedure, QString::fromLatin1(type)));
        QStringList lines{QStringLiteral("vorher")};
        try {
            ExportDatasetAsInserts(db.connection(), {procedure, QStringLiteral("rwk_test")}, 1, lines);
            ADD_FAILURE() << type << " accepted";
        } catch (const AppError &e) {
            const QString name = QString::fromLatin1(type).section(QLatin1Char('('), 0, 0);
            EXPECT_EQ(e.message(), QStringLiteral("Feldtyp nicht spezifiziert %1 (Spalte X von %2)").arg(name, procedure));
        }
        EXPECT_EQ(lines, QStringList{QStringLiteral("vorher")}) << type;
    }
}

// The window on a program folder with the fixture season active and the website's FTP account.
class WebsiteWindow : public ::testing::Test
{
protected:
    // The fixture's season must be the active one found in dmH->qrAktiveSaison, and the FTP server
    // must be running before anything is clicked. The tests change the FtpVis* values between
    // clicks, and later runs use the new values.
    void SetUp() override
    {
        app.connect();
        fixture = std::make_unique<FixtureSeason>(data);
        dmH->qrAktiveSaison->refresh();
        ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(fixture->season.saisonId));
        ASSERT_TRUE(server.started()) << server.errors().toStdString();
        FtpVisHost = QStringLiteral("127.0.0.1");
        FtpVisPort = server.port();
        FtpVisUser = server.user;
        FtpVisPasswort = server.password;
        FtpVisRoot = QStringLiteral("/rwk/daten/");
        HTTPVisRoot = QStringLiteral("https://rwk.example.org/");
        window = std::make_unique<TfrWebseiteExport>();
        window->show();
        // Keeps the window's own display callback and calls it after recording the text, so the
        // window behaves as before while status collects every text.
        auto inner = window->upload().display;
        window->upload().display = [this, inner](const QString &text) {
            status << text;
            inner(text);
        };
    }
    // The window is destroyed before the global settings are cleared, so the next test starts from
    // empty settings.
    void TearDown() override
    {
        window.reset();
        FtpVisHost.clear();
        FtpVisPort = 0;
        FtpVisUser.clear();
        FtpVisPasswort.clear();
        FtpVisRoot.clear();
        HTTPVisRoot.clear();
    }
    void click(QAction *action)
    {
        // Actions are clicked through their widgets on the tbBeenden toolbar, the same way a user
        // would trigger them.
        QTest::mouseClick(window->tbBeenden->widgetForAction(action), Qt::LeftButton);
    }
    // The path on the server's disk where FtpVisRoot's script lands.
    QString uploaded() const { return server.root + QStringLiteral("/rwk/daten/RWKWebseiteExport.sql"); }
    QString archiveFolder() const
    {
        // The archive keeps one folder per SAISONID, under the program folder.
        return app.home.file(QStringLiteral("Archiv/RWKWebseiteExport/2024-1.10-%1").arg(fixture->season.saisonId));
    }
    // Assumes the step list has a current item.
    QString currentStep() const { return window->lbSteps->currentItem()->text(); }

    // Members are built in the order they are declared: data takes dmH->coTNLX here, while the
    // connection is opened in SetUp before data is used. The server's folder lies under app.home,
    // so server comes after app.
    AppFixture app;
    LeagueData data{dmH->coTNLX};
    std::unique_ptr<FixtureSeason> fixture;
    FtpTestServer server{app.home.file(QStringLiteral("ftp")), QStringLiteral("web"), QStringLiteral("web-geheim")};
    std::unique_ptr<TfrWebseiteExport> window;
    QStringList status;
};

// The uploaded script loaded into a real MariaDB gives the rows of the nine procedures.
class WebsiteLoad : public WebsiteWindow
{
protected:
    // One MariaDB server serves every test of the suite, and it is only started when it is
    // installed.
    static void SetUpTestSuite()
    {
        if (MariaDbServer::installed())
            maria = new MariaDbServer;
    }
    static void TearDownTestSuite()
    {
        delete maria;
        maria = nullptr;
    }
    // GTEST_SKIP leaves SetUp at once, so neither the window nor the fixture is built when MariaDB
    // is missing.
    void SetUp() override
    {
        if (!MariaDbServer::installed())
            GTEST_SKIP() << "mariadb-server is not installed (scripts/setup installs it)";
        ASSERT_TRUE(maria->started()) << maria->errors().toStdString();
        WebsiteWindow::SetUp();
    }

    // Creates a database with the website's tables.
    QString createWebsiteDatabase()
    {
        // Each call creates a new database, rwk1, rwk2 and so on, within one test.
        const QString name = QStringLiteral("rwk%1").arg(++databases);
        const auto created = maria->run(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4;").arg(name).toUtf8());
        EXPECT_EQ(created.exitCode, 0) << created.errors.toStdString();
        const auto tables = maria->run(ReadBytes(kTables), name);
        EXPECT_EQ(tables.exitCode, 0) << tables.errors.toStdString();
        return name;
    }

    // Compares a website table with the rows its procedure gives for the season, in order.
    // Returns the number of rows.
    int compareTable(const QString &database, const WebsiteExportTable &table)
    {
        // The website columns, in table order, must match the procedure's field names one to one.
        // Only then can the rows be compared column by column.
        const auto columns = MariaDbServer::rows(
            maria->run(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1' "
                                      "AND TABLE_NAME = '%2' ORDER BY ORDINAL_POSITION;")
                           .arg(database, table.table)
                           .toUtf8())
                .out);
        Query query(dmH->coTNLX, QStringLiteral("SELECT * FROM %1(:S)").arg(table.procedure));
        query.setParam(QStringLiteral("S"), fixture->season.saisonId);
        query.open();
        QStringList names, types;
        for (const QStringList &column : columns) {
            names << column.value(0);
            types << column.value(1);
        }
        QStringList procedureNames;
        for (int i = 0; i < query.record().count(); ++i)
            procedureNames << query.record().fieldName(i);
        EXPECT_EQ(procedureNames, names) << table.table.toStdString();

        QList<QStringList> expected;
        while (query.next()) {
            QStringList row;
            // Each procedure value is made canonical with the MariaDB type of the column at the
            // same position.
            for (int i = 0; i < types.size(); ++i)
                row << Canonical(types[i], query.value(i));
            expected << row;
        }
        // The loaded rows are selected with the same column list, in the order the script inserted
        // them.
        const auto loaded = maria->run(QStringLiteral("SELECT %1 FROM %2;").arg(names.join(QLatin1Char(',')), table.table).toUtf8(), database);
        EXPECT_EQ(loaded.exitCode, 0) << loaded.errors.toStdString();
        QList<QStringList> actual;
        for (const QStringList &values : MariaDbServer::rows(loaded.out)) {
            QStringList row;
            for (int i = 0; i < types.size(); ++i)
                row << Canonical(types[i], MariaValue(types[i], values.value(i)));
            actual << row;
        }
        EXPECT_EQ(actual, expected) << table.table.toStdString();
        // Returns the row count; the caller requires more than zero rows for every table.
        return int(actual.size());
    }

    // One value of the loaded website table.
    QString loadedValue(const QString &database, const QString &sql)
    {
        const auto result = maria->run(sql.toUtf8(), database);
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        // Returns an empty string when the query gives no rows.
        return MariaDbServer::rows(result.out).value(0).value(0);
    }

    static MariaDbServer *maria;
    int databases = 0;
};
MariaDbServer *WebsiteLoad::maria = nullptr;

// A full run with upload: no message and no notice, the last step is Ende, and the load page is
// opened. The uploaded script equals the local file, the archived copy and the golden script.
TEST_F(WebsiteLoad, UploadedScriptLoadsTheProceduresRowsIntoTheWebsiteDatabase)
{
    EXPECT_FALSE(window->cbNurExportieren->isChecked());
    EXPECT_EQ(currentStep(), QStringLiteral("Start"));
    click(window->acExport);

    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    EXPECT_EQ(currentStep(), QStringLiteral("Ende"));
    EXPECT_TRUE(status.contains(QStringLiteral("Übertragung abgeschlossen"))) << status.join('|').toStdString();
    EXPECT_EQ(app.user.texts(QStringLiteral("open")), QStringList({"https://rwk.example.org/dataload.twig.php"}));
    EXPECT_EQ(server.files(), QStringList({"rwk/daten/RWKWebseiteExport.sql"}));
    const QByteArray script = ReadBytes(uploaded());
    EXPECT_EQ(script, ReadBytes(app.home.file(QStringLiteral("RWKWebseiteExport.sql"))));
    EXPECT_EQ(script, ReadBytes(archiveFolder() + QStringLiteral("/RWKWebseiteExport.sql")));
    EXPECT_EQ(script, ReadBytes(kGolden));

    // Two rows are put in beforehand: one of this season, which the script's DELETE must remove,
    // and one of another season, which must stay.
    const QString database = createWebsiteDatabase();
    // A stale row of the season goes, another season's stays.
    maria->run(QStringLiteral("INSERT INTO rwk_saisonen (SAISONID, SAISON_ID) VALUES ('2024-1.10-%1', 0), ('2023-1.10-1', 1);")
                   .arg(fixture->season.saisonId)
                   .toUtf8(),
               database);
    const auto load = maria->run(script, database);
    ASSERT_EQ(load.exitCode, 0) << load.errors.toStdString();
    EXPECT_EQ(loadedValue(database, QStringLiteral("SELECT COUNT(*) FROM rwk_saisonen WHERE SAISONID = '2023-1.10-1';")),
              QStringLiteral("1"));
    // The other season's row is removed, so compareTable sees only this season's rows.
    maria->run("DELETE FROM rwk_saisonen WHERE SAISONID = '2023-1.10-1';", database);

    for (const WebsiteExportTable &table : WebsiteExportTables())
        EXPECT_GT(compareTable(database, table), 0) << table.table.toStdString();

    // The names arrive byte for byte: quote, backslash, umlauts, the line break.
    EXPECT_EQ(loadedValue(database, QStringLiteral("SELECT HEX(CONCAT(NAMEN, '|', VORNAME)) FROM rwk_schuetzebestavg "
                                                   "WHERE PASSNR = 70002 LIMIT 1;")),
              QString::fromLatin1(QStringLiteral("O'Brien\\|Seán").toUtf8().toHex().toUpper()));
    // O'Brien starts in both reported matches, so the pairing shooters hold two rows with the name
    // written as Name, Vorname.
    EXPECT_EQ(loadedValue(database, QStringLiteral("SELECT COUNT(*) FROM rwk_paarungschuetzen WHERE SCHUETZE = 'O''Brien\\\\, Seán';")),
              QStringLiteral("2"));
    EXPECT_EQ(loadedValue(database, QStringLiteral("SELECT HEX(VORNAME) FROM rwk_schuetzebestavg WHERE PASSNR = 70004;")),
              QString::fromLatin1(QByteArray("Eins\r\nZwei").toHex().toUpper()));
    // The first round's home rings for the Oberliga group come through as 385.5.
    EXPECT_EQ(loadedValue(database, QStringLiteral("SELECT HEIM_RINGE FROM rwk_paarungen WHERE DURCHGANGNR = 1 "
                                                   "AND LIGA = 'Oberliga Grupp';")),
              QStringLiteral("385.5"));
}

// Two export-only runs: the second moves the earlier script into the archive as (1) and keeps the
// name without a suffix for the newest. The local file equals the archived copy (1). The checkbox
// keeps its state, and nothing is uploaded or opened.
TEST_F(WebsiteWindow, ExportOnlyArchivesEveryRunAndUploadsNothing)
{
    QTest::mouseClick(window->cbNurExportieren, Qt::LeftButton);
    ASSERT_TRUE(window->cbNurExportieren->isChecked());
    click(window->acExport);
    EXPECT_EQ(currentStep(), QStringLiteral("Ende"));
    click(window->acExport);
    EXPECT_EQ(currentStep(), QStringLiteral("Ende"));
    EXPECT_TRUE(window->cbNurExportieren->isChecked());
    EXPECT_EQ(window->sbStatus->text(), QDir::toNativeSeparators(app.home.file(QStringLiteral("RWKWebseiteExport.sql"))));
    EXPECT_EQ(QDir(archiveFolder()).entryList(QDir::Files, QDir::Name),
              QStringList({"RWKWebseiteExport(1).sql", "RWKWebseiteExport.sql"}));
    EXPECT_EQ(ReadBytes(archiveFolder() + QStringLiteral("/RWKWebseiteExport(1).sql")),
              ReadBytes(app.home.file(QStringLiteral("RWKWebseiteExport.sql"))));
    EXPECT_EQ(server.files(), QStringList());
    EXPECT_EQ(app.user.texts(QStringLiteral("open")), QStringList());
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
}

// One window goes through four cases in turn, and each case depends on the files that the one
// before it left.
TEST_F(WebsiteWindow, FailedConnectionTransferAndAddressLeaveTheirTraces)
{
    // A refused login: the status tells why, no message, the run stops before the transfer.
    FtpVisPasswort = QStringLiteral("falsch");
    // A wrong password: the run stops at the transfer step with status 530, yet the local script
    // has already been written.
    click(window->acExport);
    EXPECT_TRUE(window->sbStatus->text().startsWith(QStringLiteral("Übertragung fehlgeschlagen: Der FTP-Server hat die Anmeldung abgelehnt. 530")))
        << window->sbStatus->text().toStdString();
    EXPECT_EQ(currentStep(), QStringLiteral("auf Webseite übertragen"));
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    EXPECT_TRUE(QFile::exists(app.home.file(QStringLiteral("RWKWebseiteExport.sql"))));
    EXPECT_EQ(server.files(), QStringList());

    // A folder where the script must go: the transfer fails and the notice asks for "Upload".
    FtpVisPasswort = QStringLiteral("web-geheim");
    // A folder at the target file's path makes the server refuse the file with 550. Only this case
    // brings the kUploadFailed notice and the step Ende.
    QDir().mkpath(uploaded());
    click(window->acExport);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList({TfrWebseiteExport::kUploadFailed}));
    EXPECT_TRUE(window->sbStatus->text().startsWith(QStringLiteral("Übertragung fehlgeschlagen: Der FTP-Server hat die Datei abgelehnt. 550")))
        << window->sbStatus->text().toStdString();
    EXPECT_EQ(currentStep(), QStringLiteral("Ende"));
    EXPECT_EQ(app.user.texts(QStringLiteral("open")), QStringList());

    // "Upload" sends the existing script again and opens the load page; the steps stay.
    QDir(uploaded()).removeRecursively();
    // Upload leaves the selected step where it was.
    window->lbSteps->setCurrentRow(4);
    click(window->acUpload);
    EXPECT_EQ(ReadBytes(uploaded()), ReadBytes(app.home.file(QStringLiteral("RWKWebseiteExport.sql"))));
    EXPECT_EQ(app.user.texts(QStringLiteral("open")), QStringList({"https://rwk.example.org/dataload.twig.php"}));
    EXPECT_EQ(window->lbSteps->currentRow(), 4);

    // Only a web address goes to the desktop.
    HTTPVisRoot = QStringLiteral("file:///etc/");
    // No second page is opened; the status names the refused address instead.
    click(window->acUpload);
    EXPECT_EQ(app.user.texts(QStringLiteral("open")).size(), 1);
    EXPECT_TRUE(window->sbStatus->text().contains(QStringLiteral("keine http- oder https-Adresse"))) << window->sbStatus->text().toStdString();

    // Without a script "Upload" does nothing.
    QFile::remove(uploaded());
    QFile::remove(app.home.file(QStringLiteral("RWKWebseiteExport.sql")));
    status.clear();
    // With no local script, Upload shows no status and sends nothing, and the only notice is still
    // the earlier one.
    click(window->acUpload);
    EXPECT_EQ(status, QStringList());
    EXPECT_EQ(server.files(), QStringList());
    EXPECT_EQ(app.user.texts(QStringLiteral("information")).size(), 1);
}

// Replaces the pairing shooters' procedure with one that divides by zero. The run then shows one
// error and writes neither the script nor an archive folder. It stops on that procedure's step and
// enables Export again.
TEST_F(WebsiteWindow, DatabaseErrorEndsTheRunWithoutFiles)
{
    dmH->coTNLX.execute(QStringLiteral("CREATE OR ALTER PROCEDURE EXPORT5_PAARUNGSCHUETZEN (ASAISON_ID INTEGER) "
                                       "RETURNS (SAISONID VARCHAR(17), X INTEGER) AS BEGIN X = 1 / 0; SUSPEND; END"));
    click(window->acExport);
    ASSERT_EQ(app.user.texts(QStringLiteral("error")).size(), 1);
    EXPECT_FALSE(QFile::exists(app.home.file(QStringLiteral("RWKWebseiteExport.sql"))));
    EXPECT_FALSE(QDir(archiveFolder()).exists());
    EXPECT_EQ(server.files(), QStringList());
    EXPECT_EQ(currentStep(), QStringLiteral("exportiere Paarungsschützen"));
    EXPECT_TRUE(window->acExport->isEnabled());
}

// However the server fails the upload, the last status says why; a failed transfer also brings
// the notice that asks for "Upload", a failed login or folder only the status.
class WebsiteWindowFailures : public WebsiteWindow, public ::testing::WithParamInterface<UploadFailure>
{
};

TEST_P(WebsiteWindowFailures, TheLastStatusSaysWhatFailed)
{
    const UploadFailure &c = GetParam();
    // Prepares the failure of this case. It gets the port and password to change, a callback that
    // writes a file where the rwk/daten folder should be, the window's FTP client and the server.
    ArrangeUploadFailure(
        c.failure, FtpVisPort, FtpVisPasswort, [this] { WriteBytes(server.root + QStringLiteral("/rwk/daten"), "kein Ordner"); },
        window->upload().client(), server);
    click(window->acExport);

    const QString last = window->sbStatus->text();
    EXPECT_TRUE(last.startsWith(QStringLiteral("Übertragung fehlgeschlagen: ") + Reason(c, QStringLiteral("/rwk/daten"))))
        << last.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("Übertragung abgeschlossen"))) << status.join('|').toStdString();
    // The panel holds the only error text: no end of the connection replaces it.
    EXPECT_EQ(status.filter(QStringLiteral("Verbindung zum FTP-Server getrennt")), QStringList()) << status.join('|').toStdString();
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
    EXPECT_EQ(app.user.texts(QStringLiteral("open")), QStringList());
    EXPECT_TRUE(QFile::exists(app.home.file(QStringLiteral("RWKWebseiteExport.sql"))));
    // Only a connection lost during the transfer counts as a failed transfer, with the notice and
    // the step Ende. The other failures stop at the transfer step.
    if (c.failure == ServerFailure::GoneMidTransfer) {
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList({TfrWebseiteExport::kUploadFailed}));
        EXPECT_EQ(currentStep(), QStringLiteral("Ende"));
    } else {
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
        EXPECT_EQ(currentStep(), QStringLiteral("auf Webseite übertragen"));
    }
}

// One test for each entry of kUploadFailures, named by UploadFailureName.
INSTANTIATE_TEST_SUITE_P(Servers, WebsiteWindowFailures, ::testing::ValuesIn(kUploadFailures), UploadFailureName);

// The program's end while the script goes to the server is no failed upload: the run ends with
// the program, without a notice or a failed status.
TEST_F(WebsiteWindow, TheProgramsEndDuringTheUploadIsNoFailure)
{
    // Makes the program end while the client is sending; SlotAbortCount must rise by exactly one.
    const ProgramEndDuringUpload ending(window->upload().client());
    const int aborts = SlotAbortCount();
    click(window->acExport);
    EXPECT_EQ(SlotAbortCount(), aborts + 1) << "the run ends as the program does";
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    EXPECT_EQ(status.filter(QStringLiteral("fehlgeschlagen")), QStringList()) << status.join('|').toStdString();
}
} // namespace
