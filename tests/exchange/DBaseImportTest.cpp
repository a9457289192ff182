// The dBase master-data import on a real database, with dBase files written through shapelib.
#include "DBaseImport.h"

#include "DBaseFixture.h"
#include "EmptyDatabase.h"
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "Query.h"
#include "Readini.h"
#include "TempHome.h"
#include "Wexllib.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace {

class DBaseImportTest : public ::testing::Test
{
protected:
    // One run; the protocol texts.
    QStringList run(const QVariant &activeGauNr = QVariant(), bool confirm = true)
    {
        // The tests pass either an invalid QVariant or a district number such as 7 as activeGauNr.
        DBaseImport importer(db.connection(), folder, activeGauNr);
        // Every deletion question is recorded, and the answer is the run's confirm argument.
        importer.confirmDeletion = [&](const QString &q) {
            questions.append(q);
            return confirm;
        };
        // With cancelAfter at -1 the && short-circuits, records stays untouched and the run never
        // cancels. With 6, records reaches 7 on the seventh check, which requests the cancel.
        // records is not reset between runs.
        importer.cancelRequested = [&] { return cancelAfter >= 0 && ++records > cancelAfter; };
        completed = importer.Run();
        // Results are copied out here because the importer is a local and is gone when run
        // returns.
        counts = importer.tableCounts();
        texts = importer.protocolTexts();
        colors.clear();
        // colors is filled in the order of protocol(), and hasLine pairs colors[i] with texts[i]
        // by position.
        for (const RtfLine &l : importer.protocol())
            colors.append(l.color);
        return texts;
    }

    int count(const QString &table) { return data.value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
    // Joins every column of every row of the six tables into one string, so comparing two
    // snapshots reveals any change a run left behind.
    QString stateOfAllTables()
    {
        QStringList parts;
        for (const char *t : {"DISZIPLINEN", "GAUE", "VEREINE", "PASS", "ZWEITVEREINE", "GESPERRTEPAESSE"})
            for (const QVariantMap &row : data.rows(QStringLiteral("SELECT * FROM ") + QLatin1String(t)))
                for (auto it = row.begin(); it != row.end(); ++it)
                    parts.append(it.key() + QLatin1Char('=') + VariantText(it.value()));
        return parts.join(QLatin1Char(';'));
    }
    // The default, an invalid color, accepts a matching text in any color.
    bool hasLine(const QString &text, const QColor &color = QColor()) const
    {
        for (int i = 0; i < texts.size(); ++i)
            if (texts[i] == text && (!color.isValid() || colors[i] == color))
                return true;
        return false;
    }

    TempHome home;
    FreshDatabase db;
    LeagueData data{db.connection()};
    // Declared after home because it is built from it.
    QString folder = home.file(QStringLiteral("dbase"));
    DBaseFiles files = DBaseFiles::Sample();
    QStringList questions, texts;
    QList<QColor> colors;
    QList<DBaseImport::Counts> counts;
    bool completed = false;
    // records counts cancel checks only while cancelAfter is set.
    int cancelAfter = -1, records = 0;
};

// Lets one EXPECT_EQ compare all three counters of a table at once.
std::tuple<int, int, int> Of(const DBaseImport::Counts &c)
{
    return {c.neu, c.aktualisiert, c.unveraendert};
}

TEST_F(DBaseImportTest, FirstRunInsertsEverythingAndASecondRunChangesNothing)
{
    files.write(folder);
    run();
    ASSERT_TRUE(completed) << texts.join('\n').toStdString();
    // There is one Counts entry per table, in the order disciplines, districts, clubs, passes,
    // second clubs. The first-run numbers 2, 2, 3, 3, 1 are the sizes of the sample lists.
    ASSERT_EQ(counts.size(), 5);
    EXPECT_EQ(Of(counts[0]), std::make_tuple(2, 0, 0));
    EXPECT_EQ(Of(counts[1]), std::make_tuple(2, 0, 0));
    EXPECT_EQ(Of(counts[2]), std::make_tuple(3, 0, 0));
    EXPECT_EQ(Of(counts[3]), std::make_tuple(3, 0, 0));
    EXPECT_EQ(Of(counts[4]), std::make_tuple(1, 0, 0));
    // The pass summary line is expected in the dark green QColor(0, 128, 0).
    EXPECT_TRUE(hasLine(QStringLiteral("Pässe Neu: 3 Aktualisiert: 0 Unverändert: 0"), QColor(0, 128, 0)));
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Import gestartet am: ")));
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral("Dauer: ")));

    const QVariantMap pass = data.rows(QStringLiteral("SELECT P.*, V.VEREINSNR FROM PASS P JOIN VEREINE V ON V.VEREIN_ID = P.VEREIN_ID "
                                                      "WHERE PASSNR = 70002")).value(0);
    EXPECT_EQ(pass.value("NAMEN").toString(), QStringLiteral("Müller"));
    EXPECT_EQ(pass.value("VORNAME").toString(), QStringLiteral("René"));
    EXPECT_EQ(pass.value("GEBURTSDATUM").toDate(), QDate(1985, 12, 1));
    EXPECT_EQ(pass.value("GESCHLECHT").toString(), QStringLiteral("M"));
    EXPECT_EQ(pass.value("MANUELLENEUANLAGE").toString(), QStringLiteral("N"));
    EXPECT_EQ(pass.value("VEREINSNR").toInt(), 7001);
    // The empty birth date written as NULL is stored as NULL.
    EXPECT_TRUE(data.value("SELECT GEBURTSDATUM FROM PASS WHERE PASSNR = 80001").isNull());
    const QVariantMap club = data.rows(QStringLiteral("SELECT * FROM VEREINE WHERE VEREINSNR = 7002")).value(0);
    EXPECT_EQ(club.value("VEREIN").toString(), QStringLiteral("SV Mühle"));
    EXPECT_EQ(club.value("ZWEITNAME").toString(), QStringLiteral("Mühle"));
    // The discipline named by the second-club row is expected to be marked J.
    EXPECT_EQ(data.value("SELECT VERWENDUNG FROM DISZIPLINEN WHERE WETTKAMPFNR = '2.10'").toString(), QStringLiteral("J"));
    EXPECT_TRUE(IndexFiguresCurrent(db.connection(), QStringLiteral("PASS"))) << "the figures are those of the imported rows";

    const QString before = stateOfAllTables();
    run();
    ASSERT_TRUE(completed);
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(counts[t].neu + counts[t].aktualisiert, 0) << t;
    // All three passes come back unchanged. With nothing to delete no question is asked, and the
    // snapshot matches.
    EXPECT_EQ(Of(counts[3]), std::make_tuple(0, 0, 3));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(stateOfAllTables(), before);
}

// The list windows show "Verändert!" when CHECKSUM differs from the byte sum of the row's own
// columns: a freshly imported row must match it.
TEST_F(DBaseImportTest, ImportedRowsCarryTheChecksumOfTheirOwnColumns)
{
    files.write(folder);
    // District 7 is active, so its clubs also get an access code, which enters the sum like every
    // other column.
    run(7);
    ASSERT_TRUE(completed);
    for (const char *t : {"DISZIPLINEN", "GAUE", "VEREINE", "PASS", "ZWEITVEREINE"}) {
        const QList<QVariantMap> rows = data.rows(QStringLiteral("SELECT * FROM ") + QLatin1String(t));
        ASSERT_FALSE(rows.isEmpty()) << t;
        for (const QVariantMap &row : rows) {
            int sum = 0;
            for (auto it = row.begin(); it != row.end(); ++it)
                if (it.key() != QLatin1String("CHECKSUM") && it.key() != QLatin1String("SCHUETZE"))
                    sum += ByteSum(VariantText(it.value()));
            EXPECT_EQ(row.value("CHECKSUM").toInt(), sum) << t;
        }
    }
}

TEST_F(DBaseImportTest, ChangedRecordsCountAsUpdates)
{
    files.write(folder);
    run();
    files.vereine[0][1] = "SV Nord 1920";
    files.paesse[0][1] = "99"; // only CS
    // The second-club row now points at another club. It counts as one new row, and the old row is
    // deleted with a protocol line, so the table still holds one row.
    files.zweitvereine[0][3] = "8001"; // the second club moved
    files.write(folder);
    const int checksumBefore = data.value("SELECT CHECKSUM FROM VEREINE WHERE VEREINSNR = 7002").toInt();
    run();
    ASSERT_TRUE(completed) << texts.join('\n').toStdString();
    // (0, 1, 2): the renamed club is an update, and the other two are unchanged.
    EXPECT_EQ(Of(counts[2]), std::make_tuple(0, 1, 2));
    EXPECT_EQ(Of(counts[3]), std::make_tuple(0, 1, 2));
    EXPECT_EQ(Of(counts[4]), std::make_tuple(1, 0, 0));
    EXPECT_EQ(data.value("SELECT VEREIN FROM VEREINE WHERE VEREINSNR = 7001").toString(), QStringLiteral("SV Nord 1920"));
    // A club whose fields did not change keeps its checksum.
    EXPECT_EQ(data.value("SELECT CHECKSUM FROM VEREINE WHERE VEREINSNR = 7002").toInt(), checksumBefore);
    EXPECT_EQ(count("ZWEITVEREINE"), 1);
    EXPECT_TRUE(hasLine(QStringLiteral("Der Zweitvereinseintrag für 70001-Huber,Anna -2.10 -SV Mühle wurde gelöscht. "
                                       "Er ist in der DBase-Datei nicht enthalten")));
}

TEST_F(DBaseImportTest, HandMadeRowsStayAndAPassWithResultsIsBlockedOnce)
{
    files.write(folder);
    run();
    const int nord = data.value("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = 7001").toInt();
    // A club and a pass created in the windows.
    data.exec("INSERT INTO VEREINE (VEREIN_ID, VEREINSNR, VEREIN, GAU_ID, SPERREN_MD, MANUELLENEUANLAGE) "
              "SELECT GEN_ID(GEN_VEREINE_ID, 1), 7999, 'Handverein', GAU_ID, 'N', 'J' FROM GAUE WHERE GAUNR = 7");
    // Both hand-made rows carry MANUELLENEUANLAGE J. The run neither deletes them nor names them
    // in the protocol, although the files lack them.
    data.exec("INSERT INTO PASS (PASS_ID, PASSNR, VEREIN_ID, NAMEN, MANUELLENEUANLAGE) "
              "VALUES (GEN_ID(GEN_PASS_ID, 1), 79999, :P1, 'Hand', 'J')", {nord});
    // Pass 70002 has shot; pass 80001 has not.
    const int saison = data.saison();
    const int g = data.gruppe(data.liga(saison, "Liga", 1), "A", 1);
    const int m1 = data.mannschaft(g, nord, 1, 1);
    const int m2 = data.mannschaft(g, data.value("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = 7002").toInt(), 1, 2);
    const int header = data.header(data.wettkampf(g, 1, QDate(2025, 10, 1), m1, m2));
    // A start for pass 70002 gives it a result, and that turns its later removal into a block.
    data.start(header, data.value("SELECT PASS_ID FROM PASS WHERE PASSNR = 70002").toInt(), 'H', 380);

    // Index 2 (80001) is removed before index 1 (70002). In the other order the list would hold
    // only two rows by the time index 2 is asked for.
    files.paesse.removeAt(2);
    files.paesse.removeAt(1);
    files.write(folder);
    run();
    ASSERT_TRUE(completed) << texts.join('\n').toStdString();
    EXPECT_TRUE(hasLine(QStringLiteral("Die PassNr 80001 wurde gelöst, denn sie war nicht in der DBase-Datei enthalten")));
    EXPECT_TRUE(hasLine(QStringLiteral("Die PassNr 70002 wurde geperrt, denn sie war nicht in der DBase-Datei enthalten")));
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM PASS WHERE PASSNR IN (70002, 79999)").toInt(), 2);
    EXPECT_EQ(data.value("SELECT SPERRGRUND FROM GESPERRTEPAESSE WHERE PASSNR = 70002").toString(),
              QStringLiteral("PassNr nicht in DBase enthalten!"));
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM VEREINE WHERE VEREINSNR = 7999").toInt(), 1);
    for (const QString &t : texts)
        EXPECT_FALSE(t.contains("79999") || t.contains("7999-")) << t.toStdString();

    // A further run finds 70002 already blocked. The table still holds one blocked row, and no
    // protocol line names the pass again.
    run();
    EXPECT_EQ(count("GESPERRTEPAESSE"), 1);
    for (const QString &t : texts)
        EXPECT_FALSE(t.contains("70002")) << t.toStdString();
}

TEST_F(DBaseImportTest, MissingReferencesGiveRedLinesAndKeepTheStoredPass)
{
    // The first run has no discipline 1.10, so the second-club rows below that name it fail too.
    files.disziplinen.removeAt(0); // no "1.10"
    files.write(folder);
    run();
    // Each reference added below points at something absent: district 9, club 8999, disciplines
    // 1.10 and 3.10, pass 77777 and club 7555.
    files.vereine.append({"9001", "SV Fremd", "9", "Fremd"});
    files.paesse[2][2] = "8999"; // pass 80001 now names an unknown club
    files.zweitvereine = {{"70001", "21", "1.10", "7002"}, {"70001", "22", "3.10", "7002"}, {"77777", "23", "1.10", "7002"},
                          {"70001", "24", "1.10", "7555"}};
    files.write(folder);
    run();
    ASSERT_TRUE(completed) << texts.join('\n').toStdString();
    const QColor red = Qt::red;
    EXPECT_TRUE(hasLine("GauNr 9 ist nicht angelegt! Der Verein 9001 kann nicht angelegt-/aktualisiert werden", red));
    EXPECT_TRUE(hasLine("VereinNr 8999 ist nicht angelegt! Der Pass 80001 kann nicht angelegt-/aktualisiert werden", red));
    EXPECT_TRUE(hasLine("WetkampfNr 1.10 ist nicht angelegt! Der Zweitverein für PassNr 70001 kann nicht angelegt-/aktualisiert werden", red));
    EXPECT_TRUE(hasLine("WetkampfNr 3.10 ist nicht angelegt! Der Zweitverein für PassNr 70001 kann nicht angelegt-/aktualisiert werden", red));
    EXPECT_TRUE(hasLine("PassNr 77777 ist nicht angelegt! Der Zweitverein 1.10 kann nicht angelegt-/aktualisiert werden", red));
    EXPECT_TRUE(hasLine("VereinsNr 7555 ist nicht angelegt! Der Zweitverein für PassNr 70001 kann nicht angelegt-/aktualisiert werden", red));
    // Pass 80001 stays stored and unblocked, because the file still lists it even though its new
    // club is unknown.
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM PASS WHERE PASSNR = 80001").toInt(), 1);
    EXPECT_EQ(count("GESPERRTEPAESSE"), 0);
    // The kept pass is nothing the run deletes: the question leaves it out.
    for (const QString &q : questions)
        EXPECT_FALSE(q.contains("PASS")) << q.toStdString();
    for (const QString &t : texts)
        EXPECT_FALSE(t.contains("%")) << t.toStdString();
}

TEST_F(DBaseImportTest, WholeDosCodePagesAreConverted)
{
    struct Case {
        int codePage;
        QByteArray dos;
        QString text;
    };
    // The fourth and fifth cases show that the same bytes read differently under 437 and 850.
    // Plain ASCII passes unchanged.
    const Case cases[] = {
        {850, "\x81\x84\x94\xE1\x8E\x99\x9A", QStringLiteral("üäößÄÖÜ")},
        {437, "\x81\x84\x94\xE1\x8E\x99\x9A", QStringLiteral("üäößÄÖÜ")},
        {850, "Ren\x82 \x87\xA0\x85", QStringLiteral("René çáà")},
        {850, "\x9B\x9D", QStringLiteral("øØ")},
        {437, "\x9B\x9D", QStringLiteral("¢¥")},
        {850, "plain", QStringLiteral("plain")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DosToText(c.dos, c.codePage), c.text) << c.codePage << " " << c.text.toStdString();

    // The files now carry the 437 language driver, and the expected club name follows that
    // reading.
    files.codePage = 437;
    files.vereine[0][1] = "SV \x9B\x82";
    files.write(folder);
    run();
    EXPECT_EQ(data.value("SELECT VEREIN FROM VEREINE WHERE VEREINSNR = 7001").toString(), QStringLiteral("SV ¢é"));
}

TEST_F(DBaseImportTest, BrokenFilesChangeNothing)
{
    files.write(folder);
    run();
    const QString before = stateOfAllTables();
    const QString pass = QDir(folder).filePath("PASS.DBF");
    // The intact file is kept so each damaged version can be derived from it.
    const QByteArray good = ReadBytes(pass);
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated", good.left(good.size() - 40)},
        {"header only half", good.left(20)},
        {"not a dBase file", QByteArray("Dies ist keine Datei im dBase-Format, nur Text.\r\n").repeated(4)},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases) {
        // Only PASS.DBF is replaced. The snapshot check shows each failed run leaves every table
        // as after the first run.
        WriteBytes(pass, c.bytes);
        run();
        EXPECT_FALSE(completed) << c.name;
        // The path in the message uses native separators.
        EXPECT_TRUE(hasLine(QStringLiteral("Die Datei %1 ist beschädigt oder unvollständig.").arg(QDir::toNativeSeparators(pass))))
            << c.name << texts.join('\n').toStdString();
        EXPECT_EQ(stateOfAllTables(), before) << c.name;
    }
    QFile::remove(pass);
    run();
    EXPECT_FALSE(completed);
    EXPECT_TRUE(hasLine(QStringLiteral("Die Datei %1 kann nicht geöffnet werden.").arg(QDir::toNativeSeparators(pass))));

    // A readable file that lacks the CS field is reported by field name, and the run writes
    // nothing.
    WriteDbf(pass, 850, {"PASSNR:N:8", "NAME:C:20"}, {{"1", "X"}});
    run();
    EXPECT_TRUE(hasLine(QStringLiteral("In der Datei %1 fehlt das Feld CS.").arg(QDir::toNativeSeparators(pass))));
    EXPECT_EQ(stateOfAllTables(), before);

    // A letter in a district number ends the run; nothing of it stays.
    files.write(folder);
    files.gaue[0][0] = "7a";
    // The club name change comes in the same run as the bad district number and is discarded with
    // it.
    files.vereine[0][1] = "geändert";
    files.write(folder);
    run();
    EXPECT_FALSE(completed);
    EXPECT_TRUE(hasLine(QStringLiteral("'7a' ist kein gültiger Integerwert")));
    EXPECT_EQ(stateOfAllTables(), before);
}

TEST_F(DBaseImportTest, AnEmptyPassFileAsksAndCancelDeletesNothing)
{
    files.write(folder);
    run();
    files.paesse.clear();
    files.zweitvereine.clear();
    files.write(folder);
    // The single question about the empty file is answered No, so passes and second clubs keep
    // their rows.
    run(QVariant(), false);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("Die Datei PASS.DBF enthält keine Datensätze.")) << questions[0].toStdString();
    EXPECT_EQ(count("PASS"), 3);
    EXPECT_EQ(count("ZWEITVEREINE"), 1);

    questions.clear();
    // Answering Yes to the same single question deletes all three passes.
    run(QVariant(), true);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(count("PASS"), 0);
}

// Of thirteen passes the files drop three: one is deleted, one blocked because it has shot, and
// one stays because the file still holds it, under a club it lacks. The question names the
// first two only, and "No" leaves all three as they were.
TEST_F(DBaseImportTest, TheDeletionQuestionCountsWhatTheRunDoes)
{
    // Passes 70100 to 70109 join the sample's three, 13 in all, and 70100 sits at index 3.
    for (int i = 0; i < 10; ++i)
        files.paesse.append({QByteArray::number(70100 + i), "1", "7001", "Name", "Vorname", "20000101", "M"});
    files.write(folder);
    run();
    ASSERT_EQ(count("PASS"), 13);
    const int nord = data.value("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = 7001").toInt();
    const int muehle = data.value("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = 7002").toInt();
    const int g = data.gruppe(data.liga(data.saison(), "Liga", 1), "A", 1);
    const int header = data.header(data.wettkampf(g, 1, QDate(2025, 10, 1), data.mannschaft(g, nord, 1, 1),
                                                  data.mannschaft(g, muehle, 1, 2)));
    data.start(header, data.value("SELECT PASS_ID FROM PASS WHERE PASSNR = 70002").toInt(), 'H', 380);

    // Set before the removals, while index 3 still holds 70100.
    files.paesse[3][2] = "8999"; // 70100 names a club that is not there
    files.paesse.removeAt(2);    // 80001
    files.paesse.removeAt(1);    // 70002, which has shot
    files.write(folder);
    // The numbers are 1 deleted (80001) and 1 blocked (70002) of 13. 70100 is counted in neither,
    // since the file still holds it.
    const QString question = QStringLiteral("Es würden 1 von 13 Datensätzen der Tabelle PASS gelöscht und 1 gesperrt.\n"
                                            "Sollen die Datensätze, die in DBase nicht enthalten sind, trotzdem gelöscht werden?");

    const QString before = stateOfAllTables();
    // Answering No still completes the run, but nothing is deleted or blocked.
    run(QVariant(), false);
    ASSERT_TRUE(completed) << texts.join('\n').toStdString();
    EXPECT_EQ(questions, QStringList{question});
    EXPECT_TRUE(hasLine(QStringLiteral("Es wurde nichts gelöscht.")));
    for (const QString &t : texts)
        EXPECT_FALSE(t.contains("wurde gelöst") || t.contains("wurde geperrt")) << t.toStdString();
    EXPECT_EQ(count("PASS"), 13);
    EXPECT_EQ(count("GESPERRTEPAESSE"), 0);

    questions.clear();
    run(QVariant(), true);
    EXPECT_EQ(questions, QStringList{question});
    EXPECT_TRUE(hasLine(QStringLiteral("Die PassNr 80001 wurde gelöst, denn sie war nicht in der DBase-Datei enthalten")));
    EXPECT_TRUE(hasLine(QStringLiteral("Die PassNr 70002 wurde geperrt, denn sie war nicht in der DBase-Datei enthalten")));
    EXPECT_FALSE(hasLine(QStringLiteral("Es wurde nichts gelöscht.")));
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM PASS WHERE PASSNR IN (70002, 70100)").toInt(), 2);
    // 13 passes minus the one deleted leaves 12, and the blocked pass remains among them.
    EXPECT_EQ(count("PASS"), 12);
    EXPECT_EQ(count("GESPERRTEPAESSE"), 1);
    EXPECT_NE(stateOfAllTables(), before);

    // Nothing more to do: no question.
    questions.clear();
    // With 80001 gone and 70002 already blocked there is nothing left to ask about.
    run(QVariant(), false);
    EXPECT_TRUE(questions.isEmpty()) << questions.join('\n').toStdString();
}

TEST_F(DBaseImportTest, ACancelWritesNothing)
{
    files.write(folder);
    // The cancel is requested on the seventh check of the run.
    cancelAfter = 6;
    run();
    EXPECT_FALSE(completed);
    EXPECT_TRUE(hasLine("Vom Anwender abgebrochen"));
    EXPECT_TRUE(hasLine("Operation abgebrochen"));
    // None of the four tables keeps a row, so the records handled before the cancel are discarded
    // too.
    EXPECT_EQ(count("DISZIPLINEN") + count("GAUE") + count("VEREINE") + count("PASS"), 0);
}

TEST_F(DBaseImportTest, NewClubsOfTheActiveDistrictGetAnAccessCode)
{
    files.vereine.append({"7003", "SV Code", "7", "Code"});
    files.write(folder);
    // Club 7003 exists beforehand with code 4711 in district 7, matching the club the file adds.
    data.exec("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (GEN_ID(GEN_GAUE_ID, 1), 7, 'Nordgau')");
    data.exec("INSERT INTO VEREINE (VEREIN_ID, VEREINSNR, VEREIN, GAU_ID, SPERREN_MD, MANUELLENEUANLAGE, OFFLINEMELDERPASSWORT) "
              "SELECT GEN_ID(GEN_VEREINE_ID, 1), 7003, 'SV Code', GAU_ID, 'N', 'N', '4711' FROM GAUE");
    run(7);
    ASSERT_TRUE(completed) << texts.join('\n').toStdString();
    for (int nr : {7001, 7002}) {
        const int code = data.value("SELECT OFFLINEMELDERPASSWORT FROM VEREINE WHERE VEREINSNR = :P1", {nr}).toInt();
        // New clubs of the active district 7 get a code from 1001 to 9998.
        EXPECT_GE(code, 1001);
        EXPECT_LE(code, 9998);
    }
    // Club 8001 belongs to district 8, which is not active, so it gets no code.
    EXPECT_TRUE(data.value("SELECT OFFLINEMELDERPASSWORT FROM VEREINE WHERE VEREINSNR = 8001").isNull());
    // An existing code is kept, not replaced.
    EXPECT_EQ(data.value("SELECT OFFLINEMELDERPASSWORT FROM VEREINE WHERE VEREINSNR = 7003").toString(), QStringLiteral("4711"));

    // Without an active season no club gets one.
    FreshDatabase other;
    // A second fresh database run with an invalid QVariant gives no club a code.
    DBaseImport importer(other.connection(), folder, QVariant());
    ASSERT_TRUE(importer.Run());
    LeagueData otherData(other.connection());
    EXPECT_EQ(otherData.value("SELECT COUNT(*) FROM VEREINE WHERE OFFLINEMELDERPASSWORT IS NOT NULL").toInt(), 0);
}

// Through a Firebird server, as two officials work on one database: the other official's result
// row, inserted and not yet committed, is invisible to the import's own check, but the
// database's reference keeps its pass from being deleted; the pass is blocked instead.
TEST(DBaseImportServer, APassWhoseResultAnotherConnectionHasNotCommittedIsBlockedNotDeleted)
{
    // Skipped when no test server is configured.
    if (TestServerPort().isEmpty())
        GTEST_SKIP() << kNoTestServer;
    TempHome home;
    QTemporaryDir dir;
    const ConnectionParams params = TestServerParams(dir.filePath(QStringLiteral("LIGA.FDB")));
    CreateEmptyDatabase(params);

    Connection connection;
    connection.open(params);
    LeagueData data(connection);
    const QString folder = home.file(QStringLiteral("dbase"));
    DBaseFiles files = DBaseFiles::Sample();
    files.write(folder);
    ASSERT_TRUE(DBaseImport(connection, folder, QVariant()).Run());
    const int nord = data.value("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = 7001").toInt();
    const int sued = data.value("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = 8001").toInt();
    const int g = data.gruppe(data.liga(data.saison(), "Liga", 1), "A", 1);
    const int heim = data.mannschaft(g, nord, 1, 1);
    const int header = data.header(data.wettkampf(g, 1, QDate(2025, 10, 1), heim, data.mannschaft(g, sued, 1, 2)));
    const int wolf = data.value("SELECT PASS_ID FROM PASS WHERE PASSNR = 80001").toInt();

    // The other official's shooter row for pass 80001, committed only a moment after the
    // import has begun to delete.
    std::promise<void> inserted;
    std::thread other([&] {
        Connection theirs;
        theirs.open(params);
        theirs.startTransaction();
        Query row(theirs, QStringLiteral("INSERT INTO ERGEBNISMELDUNG (ERGEBNISHEADER_ID, PASS_ID, TEMP_PASSNR, ERGEBNISTYP, "
                                         "HEIM_MANNSCHAFT_ID, AK, ST, MW, RINGE, GEAENDERT) VALUES (:H, :P, 80001, 'H', :M, "
                                         "'N', 'J', 'J', 380, 'N')"));
        row.setParam(QStringLiteral("H"), header);
        row.setParam(QStringLiteral("P"), wolf);
        row.setParam(QStringLiteral("M"), heim);
        row.execute();
        inserted.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        theirs.commit();
    });
    inserted.get_future().wait();

    files.paesse.removeAt(2); // 80001 left the association's file
    files.write(folder);
    DBaseImport importer(connection, folder, QVariant());
    importer.confirmDeletion = [](const QString &) { return true; };
    // The import's own check does not see the uncommitted row, so it tries to delete the pass. The
    // reference stops the delete, and the pass is blocked instead.
    const bool completed = importer.Run();
    // The thread is joined first, so the other connection's commit has happened before the checks
    // below.
    other.join();
    ASSERT_TRUE(completed) << importer.protocolTexts().join('\n').toStdString();
    const QStringList texts = importer.protocolTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Die PassNr 80001 wurde geperrt, denn sie war nicht in der DBase-Datei enthalten")))
        << texts.join('\n').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Die PassNr 80001 wurde gelöst, denn sie war nicht in der DBase-Datei enthalten")));
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM PASS WHERE PASS_ID = :P1", {wolf}).toInt(), 1);
    // After the commit every result row still has its pass, and pass 80001 has exactly one.
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM ERGEBNISMELDUNG E WHERE NOT EXISTS "
                         "(SELECT 1 FROM PASS P WHERE P.PASS_ID = E.PASS_ID)").toInt(),
              0)
        << "no result without its pass";
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM ERGEBNISMELDUNG WHERE PASS_ID = :P1", {wolf}).toInt(), 1);
}

} // namespace
