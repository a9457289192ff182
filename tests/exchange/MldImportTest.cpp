// Import of result-report files from the season folders into the pool, on a real database
// and real folders.
#include "MldImport.h"
#include "ProgramEnd.h"

#include "Errors.h"
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "RtfFiles.h"
#include "TempHome.h"
#include "TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Four result lines in the seven-field form type;pass;name;rings;AK;ST;MW. Two are home lines (H)
// with the passes SetUp gives SV Nord, and two are guest lines (G) with those of SV Süd. The rings
// are written once with a dot and once with a comma as decimal sign, and the "good" case expects
// all four lines stored, so the importer takes either sign.
const QStringList kShooters = {
    QStringLiteral("H;70001;Huber, Anna;385.5;N;J;J"),
    QStringLiteral("H;70002;Maier, Tom;380;N;J;J"),
    QStringLiteral("G;70011;Schulz, Eva;379,5;N;J;J"),
    QStringLiteral("G;70012;Wolf, Udo;370;J;N;N"),
};

// A file as the companion program writes it: Windows-1252, CR LF after every line.
QByteArray Mld(const QStringList &lines)
{
    // The CR LF appended after the join ends the last line too. The case "no line end at the end"
    // builds its bytes without it, and the file is still imported whole.
    return ToCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QStringList Files(const QString &folder)
{
    // Lists only plain files, sorted by name. The Archiv subfolder therefore never shows up in a
    // listing of the season folder, and expected lists must be written in name order.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Each test starts from a temporary home and a fresh database with one season holding one group.
// Clubs 7001 and 7002 own the four passes of kShooters, while club 7003 has no team. w1 pairs
// nord1 against sued1, and wSameClub pairs the two teams of club 7001. SetUp also makes the
// season's import folder so that put can write into it.
class MldImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saison = data.saison(QStringLiteral("RWK 2025/26"), 2026);
        const int gruppe = data.gruppe(data.liga(saison, QStringLiteral("Kreisliga"), 1), QStringLiteral("Gruppe A"), 1);
        const int nord = data.verein(7001, QStringLiteral("SV Nord"));
        const int sued = data.verein(7002, QStringLiteral("SV Süd"));
        data.verein(7003, QStringLiteral("SV West"));
        nord1 = data.mannschaft(gruppe, nord, 1, 1);
        sued1 = data.mannschaft(gruppe, sued, 1, 2);
        nord2 = data.mannschaft(gruppe, nord, 2, 3);
        for (int passNr : {70001, 70002})
            data.pass(passNr, nord);
        for (int passNr : {70011, 70012})
            data.pass(passNr, sued);
        w1 = data.wettkampf(gruppe, 1, QDate(2025, 10, 3), nord1, sued1);
        wSameClub = data.wettkampf(gruppe, 3, QDate(2025, 10, 17), nord1, nord2);
        // The folder name is the season name "RWK 2025/26" without blank and slash, followed by
        // its year 2026. The LP season's folder in the whole-run test is built the same way.
        folder = MldImport::ImportRoot() + QStringLiteral("RWK2025262026");
        QDir().mkpath(folder);
    }

    // A header line; the team field stays empty unless given.
    static QString Head(int wettkampf, int verein, int sende = 1, const QString &remark = QString(), int durchgang = 1,
                        const QString &team = QString())
    {
        // The twelve fields are, in order: "RWK", club number, signature, round, date and time,
        // pairing, team, an empty field, the home and guest no-show flags, SendeID and remark. The
        // header check accepts 12 or 14 fields, and the round decides the Archiv subfolder a file
        // goes to.
        return QStringLiteral("RWK;%1;Hans Müller;%2;03.10.2025 19:30;%3;%4;;N;N;%5;%6")
            .arg(QString::number(verein), QString::number(durchgang), QString::number(wettkampf), team,
                 QString::number(sende), remark);
    }

    // Writes raw bytes, so a test controls the encoding and line ends exactly. Every file lands in
    // the season folder the importer reads.
    void put(const QString &name, const QByteArray &bytes) { WriteBytes(folder + QLatin1Char('/') + name, bytes); }

    // One folder run; the protocol lines of the files (without the count lines around them).
    QStringList run(int *count = nullptr)
    {
        // A new importer per call, so its protocol holds only this run's lines. n counts the files
        // moved to the archive, including a resend that did not replace the stored report.
        MldImport importer(db.connection());
        const int n = importer.ImportMLDFiles(folder);
        if (count)
            *count = n;
        QStringList texts = importer.protocolTexts();
        EXPECT_GE(texts.size(), 2);
        EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Unter %1 gibt es ").arg(folder))) << texts.first().toStdString();
        EXPECT_EQ(texts.last(), QStringLiteral("%1 Meldung(en) importiert").arg(n));
        // mid(1, size - 2) drops exactly the first and the last line. With only those two lines
        // present it returns an empty list, which the cases write as {}.
        return texts.mid(1, texts.size() - 2);
    }

    int count(const QString &table) { return data.value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    // Deleting only the headers is enough for the next case to find zero rows in IMPORTMELDUNG, as
    // the loops expect, so the lines go with their header. Removing and remaking the folder also
    // drops the Archiv subfolders and any file a refused case left behind.
    void clear()
    {
        data.exec(QStringLiteral("DELETE FROM IMPORTMLDHEADER"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }

    // Members are built in declaration order: the temporary home first, then the database, and
    // data last because it takes the database's connection.
    TempHome home;
    FreshDatabase db;
    LeagueData data{db.connection()};
    int saison = 0, nord1 = 0, sued1 = 0, nord2 = 0, w1 = 0, wSameClub = 0;
    QString folder;
};

QString Rejected(int line)
{
    return QStringLiteral("Die Datei x.mld wurde wegen Zeile %1 nicht importiert und bleibt im Importordner.").arg(line);
}

// ---------------------------------------------------------------- one file at a time

TEST_F(MldImportTest, EachFixtureFileEndsInThePoolOrStaysWithItsReason)
{
    // A pairing of an earlier season. The case "pairing of another season" shows that a report
    // naming it is still imported from this season's folder.
    const int vorjahr = data.saison(QStringLiteral("RWK 2024/25"), 2025);
    const int g = data.gruppe(data.liga(vorjahr, QStringLiteral("Kreisliga"), 1), QStringLiteral("Gruppe A"), 1);
    const int wVorjahr = data.wettkampf(g, 5, QDate(2025, 2, 7), data.mannschaft(g, data.verein(7101, "SV Ost"), 1),
                                        data.mannschaft(g, data.verein(7102, "SV Ost 2"), 1));
    const QString head = Head(w1, 7001);
    // Returns a changed copy of lines, with one entry swapped, so kShooters stays intact for later
    // cases.
    auto with = [&](QStringList lines, int index, const QString &line) {
        lines[index] = line;
        return lines;
    };

    // archived means the file left the folder for the archive and counts as imported. headers and
    // lines are the rows left in the two pool tables, and protocol is what run returns.
    struct Case {
        const char *name;
        QByteArray bytes;
        bool archived;
        int headers, lines;
        QStringList protocol;
    };
    // A single blank or all-blank last line only earns a protocol line, and the file is still
    // imported. A blank line inside, two at the end, or any refused field keeps the whole file
    // out, with no rows at all. A repeated pass is stored twice, giving 5 lines. The size case has
    // no Rejected line; its 1048577 equals kMaxFileSize + 1, so kMaxFileSize is 1048576 bytes.
    const Case cases[] = {
        {"good", Mld(QStringList{head} + kShooters), true, 1, 4, {}},
        {"blank last line", Mld(QStringList{head} + kShooters + QStringList{""}), true, 1, 4,
         {"Die Ergebniszeile 6 in x.mld hat <> 7 Felder"}},
        {"last line of blanks", Mld(QStringList{head} + kShooters + QStringList{"   "}), true, 1, 4,
         {"Die Ergebniszeile 6 in x.mld hat <> 7 Felder"}},
        {"blank line after the header", Mld({head, ""}), true, 1, 0, {"Die Ergebniszeile 2 in x.mld hat <> 7 Felder"}},
        {"no line end at the end", ToCp1252((QStringList{head} + kShooters).join("\r\n")), true, 1, 4, {}},
        {"header only", Mld({Head(w1, 7002)}), true, 1, 0, {}},
        {"same pass twice", Mld(QStringList{head} + kShooters + QStringList{kShooters[0]}), true, 1, 5, {}},
        {"pairing of another season", Mld(QStringList{Head(wVorjahr, 7101)} + kShooters), true, 1, 4, {}},
        {"unknown pairing", Mld(QStringList{Head(99999, 7001)} + kShooters), false, 0, 0,
         {"Die WettkampfID 99999 in x.mld ist nicht vorhanden", Rejected(1)}},
        {"club of neither side", Mld(QStringList{Head(w1, 7003)} + kShooters), false, 0, 0,
         {QStringLiteral("Die VereinsNr 7003 ist wäder als Heim noch als Gast-Verein in der WettkampID %1 vertreten in x.mld")
              .arg(w1),
          Rejected(1)}},
        {"unknown pass", Mld(QStringList{head} + with(kShooters, 1, "H;99999;Fremd;380;N;J;J")), false, 0, 0,
         {"Die PassNr 99999 existiert nicht in x.mld", Rejected(3)}},
        {"cut off in the last line", Mld(QStringList{head} + with(kShooters, 3, "G;70012;Wo")), false, 0, 0,
         {"Die Ergebniszeile 5 in x.mld hat <> 7 Felder", Rejected(5)}},
        {"blank line inside", Mld(QStringList{head} + with(kShooters, 1, "")), false, 0, 0,
         {"Die Ergebniszeile 3 in x.mld hat <> 7 Felder", Rejected(3)}},
        {"two blank lines at the end", Mld(QStringList{head} + kShooters + QStringList{"", ""}), false, 0, 0,
         {"Die Ergebniszeile 6 in x.mld hat <> 7 Felder", Rejected(6)}},
        {"rings 9.5.1", Mld(QStringList{head} + with(kShooters, 0, "H;70001;Huber;9.5.1;N;J;J")), false, 0, 0,
         {"In der Ergebniszeile 2 in x.mld ist kein gültiger Wert für Ringe", Rejected(2)}},
        {"flag j", Mld(QStringList{head} + with(kShooters, 2, "G;70011;Schulz;379;j;J;J")), false, 0, 0,
         {"In der Ergebniszeile 4 in x.mld ist bei AK wäder J noch N", Rejected(4)}},
        {"SendeID no number", Mld(QStringList{QStringLiteral("RWK;7001;S;1;03.10.2025;%1;;;N;N;eins;").arg(w1)} + kShooters),
         false, 0, 0,
         {"Die SendeID in x.mld ist keine gültige Zahl", Rejected(1)}},
        {"150 fields", Mld(QStringList{head, QStringList(150, "H").join(';')}), false, 0, 0,
         {"Die Ergebniszeile 2 in x.mld hat <> 7 Felder", Rejected(2)}},
        {"empty file", QByteArray(), false, 0, 0,
         {"Der Header der Datei x.mld hat <> 12 bzw. 14 Felder", Rejected(1)}},
        {"binary", QByteArray("\x00\xff;\x01\r\n\x00\x00", 8), false, 0, 0,
         {"Der Header der Datei x.mld hat <> 12 bzw. 14 Felder", Rejected(1)}},
        {"remark longer than its column", Mld(QStringList{Head(w1, 7001, 1, QString(1100, 'a'))} + kShooters), false,
         0, 0, {"Der header in x.mld konnte nicht angelegt werden", Rejected(1)}},
        {"remark the database cannot hold", Mld(QStringList{Head(w1, 7001, 1, QStringLiteral("5 €"))} + kShooters),
         false, 0, 0, {"Der header in x.mld konnte nicht angelegt werden", Rejected(1)}},
        {"larger than any report", QByteArray(MldImport::kMaxFileSize + 1, 'x'), false, 0, 0,
         {"Die Datei x.mld ist mit 1048577 Bytes zu groß für eine Ergebnismeldung und bleibt im Importordner."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty pool and an empty folder, so its counts and files are its
        // own.
        clear();
        put(QStringLiteral("x.mld"), c.bytes);
        // Starting at -1 makes a run that never writes the count fail the next check.
        int imported = -1;
        EXPECT_EQ(run(&imported), c.protocol);
        EXPECT_EQ(imported, c.archived ? 1 : 0);
        EXPECT_EQ(Files(folder), c.archived ? QStringList() : QStringList{"x.mld"});
        // Every archived header in the table gives round 1, so the file is expected in one of
        // these subfolders and nowhere else.
        EXPECT_EQ(Files(folder + "/Archiv/1") + Files(folder + "/Archiv/5"),
                  c.archived ? QStringList{"x.mld"} : QStringList());
        EXPECT_EQ(count("IMPORTMLDHEADER"), c.headers);
        EXPECT_EQ(count("IMPORTMELDUNG"), c.lines);
    }
}

// A 14-field header with team, signature and remark in Windows-1252 umlauts, followed by result
// lines of six and eight fields. Every column must come back as written: the umlauts decoded, the
// date and time parsed into WETTKAMPFTAG, and ERGEBNISTYP G because 7002 is w1's guest club. The
// two version fields are stored without their leading letters, and IMPORTFREIGABE is N.
TEST_F(MldImportTest, StoresEveryColumnAsTheFileSaysInWindows1252)
{
    put(QStringLiteral("a.mld"),
        Mld({QStringLiteral("RWK;7002;Jürgen Größ;1;03.10.2025 19:30;%1;%2;;J;N;4;abcd1.2.3;abcdef2026.1;Schöne Grüße")
                 .arg(w1)
                 .arg(sued1),
             QStringLiteral("H;70001;9.5;N;J;J"), QStringLiteral("G;70011;Schulz;10;J;N;N;J")}));
    run();
    const QList<QVariantMap> headers = data.rows(QStringLiteral(
        "SELECT WETTKAMPF_ID, VEREINNR, ERGEBNISTYP, UNTERSCHRIFT, DURCHGANG, WETTKAMPFTAG, HEIM_NICHTANGETRETTEN, "
        "GAST_NICHTANGETRETTEN, SENDE_ID, BEMERKUNG, PRGVERSION, DATENVERSION, IMPORTFREIGABE FROM IMPORTMLDHEADER"));
    // ASSERT stops the test here if the header is missing, so headers[0] below never reads an
    // empty list.
    ASSERT_EQ(headers.size(), 1);
    const QVariantMap &h = headers[0];
    EXPECT_EQ(h["WETTKAMPF_ID"].toInt(), w1);
    EXPECT_EQ(h["VEREINNR"].toInt(), 7002);
    EXPECT_EQ(h["ERGEBNISTYP"].toString(), "G");
    EXPECT_EQ(h["UNTERSCHRIFT"].toString(), QStringLiteral("Jürgen Größ"));
    EXPECT_EQ(h["DURCHGANG"].toInt(), 1);
    EXPECT_EQ(h["WETTKAMPFTAG"].toDateTime(), QDateTime(QDate(2025, 10, 3), QTime(19, 30)));
    EXPECT_EQ(h["HEIM_NICHTANGETRETTEN"].toString(), "J");
    EXPECT_EQ(h["GAST_NICHTANGETRETTEN"].toString(), "N");
    EXPECT_EQ(h["SENDE_ID"].toInt(), 4);
    EXPECT_EQ(h["BEMERKUNG"].toString(), QStringLiteral("Schöne Grüße"));
    EXPECT_EQ(h["PRGVERSION"].toString(), "1.2.3");
    EXPECT_EQ(h["DATENVERSION"].toString(), "2026.1");
    EXPECT_EQ(h["IMPORTFREIGABE"].toString(), "N");

    const QList<QVariantMap> lines = data.rows(
        QStringLiteral("SELECT PASSNR, RINGE, AK, ST, MW, SE, ERGEBNISTYP FROM IMPORTMELDUNG ORDER BY PASSNR"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]["PASSNR"].toInt(), 70001);
    EXPECT_DOUBLE_EQ(lines[0]["RINGE"].toDouble(), 9.5);
    // The six-field line has no name field, and its SE is stored as N.
    EXPECT_EQ(lines[0]["SE"].toString(), "N");
    EXPECT_EQ(lines[0]["ERGEBNISTYP"].toString(), "H");
    // In the eight-field line the four fields after the rings land in AK, ST, MW and SE, in that
    // order.
    EXPECT_EQ(QStringList({lines[1]["AK"].toString(), lines[1]["ST"].toString(), lines[1]["MW"].toString(),
                           lines[1]["SE"].toString(), lines[1]["ERGEBNISTYP"].toString()}),
              QStringList({"J", "N", "N", "J", "G"}));
    EXPECT_DOUBLE_EQ(lines[1]["RINGE"].toDouble(), 10);
}

// ---------------------------------------------------------------- sends of one report

TEST_F(MldImportTest, ResendReplacesOnlyANewerOrFullerReport)
{
    // sende and remark belong to the second file. They are compared against a stored report with
    // SendeID 2 and remark "ab".
    struct Case {
        const char *name;
        int sende;
        QString remark;
        bool replaces;
    } cases[] = {
        {"greater SendeID", 3, "", true},
        {"smaller SendeID", 1, "eine viel längere Bemerkung", false},
        {"equal SendeID, longer remark", 2, "abc", true},
        {"equal SendeID, remark of equal length", 2, "xy", true},
        {"equal SendeID, shorter remark", 2, "a", false},
    };
    // Worked through: "xy" has the length of "ab" and replaces it, while "a" is shorter and does
    // not. SendeID 1 loses even with the longer remark, so the SendeID is compared before the
    // remark length.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        // The first file stores four lines and the second carries one. The line count therefore
        // shows which report won: 1 when replaced, 4 when kept.
        put(QStringLiteral("alt.mld"), Mld(QStringList{Head(w1, 7001, 2, "ab")} + kShooters));
        run();
        put(QStringLiteral("x.mld"), Mld({Head(w1, 7001, c.sende, c.remark), kShooters[0]}));
        int imported = 0;
        const QStringList protocol = run(&imported);
        EXPECT_EQ(imported, 1); // both ways the file goes to the archive
        EXPECT_TRUE(Files(folder).isEmpty());
        // Both files are archived and listed in name order.
        EXPECT_EQ(Files(folder + "/Archiv/1"), (QStringList{"alt.mld", "x.mld"}));
        EXPECT_EQ(count("IMPORTMLDHEADER"), 1);
        EXPECT_EQ(data.value("SELECT SENDE_ID FROM IMPORTMLDHEADER").toInt(), c.replaces ? c.sende : 2);
        EXPECT_EQ(count("IMPORTMELDUNG"), c.replaces ? 1 : 4);
        EXPECT_EQ(protocol, c.replaces ? QStringList()
                                       : QStringList{"Wiederholtes senden jedoch in einer älteren Version. Datei x.mld"});
    }
}

TEST_F(MldImportTest, AFaultyNewerSendLeavesTheStoredReportAndStays)
{
    put(QStringLiteral("alt.mld"), Mld(QStringList{Head(w1, 7001, 1)} + kShooters));
    run();
    // The header's key, kept to prove below that the stored report is neither replaced nor written
    // anew.
    const QVariant oldId = data.value("SELECT IMPORTHEADER_ID FROM IMPORTMLDHEADER");

    put(QStringLiteral("x.mld"), Mld({Head(w1, 7001, 2), kShooters[0], kShooters[1], "G;99999;Fremd;300;N;J;J",
                                      kShooters[3]}));
    EXPECT_EQ(run(), (QStringList{"Die PassNr 99999 existiert nicht in x.mld", Rejected(4)}));
    EXPECT_EQ(data.value("SELECT IMPORTHEADER_ID FROM IMPORTMLDHEADER"), oldId);
    EXPECT_EQ(data.value("SELECT SENDE_ID FROM IMPORTMLDHEADER").toInt(), 1);
    EXPECT_EQ(count("IMPORTMELDUNG"), 4);
    EXPECT_EQ(Files(folder), QStringList{"x.mld"});

    // Read again by the next run, and again refused, until it is mended.
    EXPECT_EQ(run(), (QStringList{"Die PassNr 99999 existiert nicht in x.mld", Rejected(4)}));
    // The mended file keeps its name and SendeID 2, and now replaces the report of SendeID 1.
    put(QStringLiteral("x.mld"), Mld(QStringList{Head(w1, 7001, 2)} + kShooters));
    EXPECT_TRUE(run().isEmpty());
    EXPECT_EQ(data.value("SELECT SENDE_ID FROM IMPORTMLDHEADER").toInt(), 2);
    EXPECT_TRUE(Files(folder).isEmpty());
}

TEST_F(MldImportTest, BothReportsCutAtTheSameMissingPassLeaveNothingToCompare)
{
    const QStringList cut = {kShooters[0], "H;99999;Fremd;380;N;J;J", kShooters[2]};
    put(QStringLiteral("heim.mld"), Mld(QStringList{Head(w1, 7001)} + cut));
    put(QStringLiteral("gast.mld"), Mld(QStringList{Head(w1, 7002)} + cut));
    int imported = -1;
    run(&imported);
    EXPECT_EQ(imported, 0);
    EXPECT_EQ(count("IMPORTMLDHEADER"), 0);
    EXPECT_EQ(count("IMPORTMELDUNG"), 0);
    EXPECT_EQ(Files(folder), (QStringList{"gast.mld", "heim.mld"}));
}

TEST_F(MldImportTest, TwoTeamsOfOneClubAreToldApartByTheTeamOrSendAsHome)
{
    // The protocol line for a header that names no usable team of the pairing.
    const QString asHome = QStringLiteral("Beide Mannschaften der WettkampfID %1 gehören zum Verein 7001: "
                                          "die Meldung in x.mld wird als Heim-Meldung geführt")
                               .arg(wSameClub);
    struct Case {
        const char *name;
        QString team;
        QString side;
        QStringList protocol;
    };
    // The team field holds a team's id: nord1 marks the home side and nord2 the guest side. An
    // empty field, a team of w1, or text that is no number all fall back to the home side, with
    // asHome in the protocol.
    const Case cases[] = {
        {"home team named", QString::number(nord1), "H", {}},
        {"guest team named", QString::number(nord2), "G", {}},
        {"no team", QString(), "H", {asHome}},
        {"a team of another pairing", QString::number(sued1), "H", {asHome}},
        {"no number", QStringLiteral("Nord 2"), "H", {asHome}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        // Round 3 in the header sends each file to Archiv/3.
        put(QStringLiteral("x.mld"), Mld(QStringList{Head(wSameClub, 7001, 1, "", 3, c.team)} + kShooters));
        int imported = 0;
        EXPECT_EQ(run(&imported), c.protocol);
        EXPECT_EQ(imported, 1);
        EXPECT_EQ(Files(folder + "/Archiv/3"), QStringList{"x.mld"});
        EXPECT_EQ(data.value("SELECT ERGEBNISTYP FROM IMPORTMLDHEADER").toString(), c.side);
        EXPECT_EQ(count("IMPORTMELDUNG"), 4);
        EXPECT_TRUE(Files(folder).isEmpty());
    }

    // Both teams report, each naming itself: two reports to compare.
    clear();
    // Each file names its own team, so one H and one G header stand side by side with 4 lines
    // each, 8 in all.
    const QString home = QString::number(nord1), guest = QString::number(nord2);
    put(QStringLiteral("heim.mld"), Mld(QStringList{Head(wSameClub, 7001, 1, "", 3, home)} + kShooters));
    put(QStringLiteral("gast.mld"), Mld(QStringList{Head(wSameClub, 7001, 1, "", 3, guest)} + kShooters));
    int imported = 0;
    EXPECT_TRUE(run(&imported).isEmpty());
    EXPECT_EQ(imported, 2);
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM IMPORTMLDHEADER WHERE ERGEBNISTYP = 'H'").toInt(), 1);
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM IMPORTMLDHEADER WHERE ERGEBNISTYP = 'G'").toInt(), 1);
    EXPECT_EQ(count("IMPORTMELDUNG"), 8);

    // The guest team's resend replaces its own report, not the home team's.
    put(QStringLiteral("gast.mld"), Mld({Head(wSameClub, 7001, 2, "", 3, guest), kShooters[0]}));
    run();
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM IMPORTMELDUNG M JOIN IMPORTMLDHEADER H "
                         "ON (H.IMPORTHEADER_ID = M.IMPORTHEADER_ID) WHERE H.ERGEBNISTYP = 'G'")
                  .toInt(),
              1);
    EXPECT_EQ(count("IMPORTMELDUNG"), 5);

    // Two files naming no team are both the home side's: the resend rule keeps one of them.
    struct Pair {
        const char *name;
        int firstSende, secondSende;
        bool secondReplaces;
    };
    // Both files get asHome. With SendeIDs 1 and 1 and equal remarks, the second replaces the
    // first and leaves 1 line. With 2 then 1, the second is older, so the first file's 4 lines
    // stay and the older-version line follows both asHome lines. The expected order shows a.mld
    // read before b.mld.
    const Pair pairs[] = {{"same send, same remark", 1, 1, true}, {"newer second", 1, 2, true}, {"older second", 2, 1, false}};
    for (const Pair &p : pairs) {
        SCOPED_TRACE(p.name);
        clear();
        put(QStringLiteral("a.mld"), Mld(QStringList{Head(wSameClub, 7001, p.firstSende, "", 3)} + kShooters));
        put(QStringLiteral("b.mld"), Mld({Head(wSameClub, 7001, p.secondSende, "", 3), kShooters[0]}));
        // replace changes only the file name inside the copied text.
        QStringList expected = {QString(asHome).replace("x.mld", "a.mld"), QString(asHome).replace("x.mld", "b.mld")};
        if (!p.secondReplaces)
            expected.append("Wiederholtes senden jedoch in einer älteren Version. Datei b.mld");
        EXPECT_EQ(run(&imported), expected);
        EXPECT_EQ(imported, 2);
        EXPECT_EQ(Files(folder + "/Archiv/3"), (QStringList{"a.mld", "b.mld"}));
        EXPECT_EQ(data.value("SELECT COUNT(*) FROM IMPORTMLDHEADER WHERE ERGEBNISTYP = 'H'").toInt(), 1);
        EXPECT_EQ(count("IMPORTMLDHEADER"), 1);
        EXPECT_EQ(data.value("SELECT SENDE_ID FROM IMPORTMLDHEADER").toInt(), p.secondReplaces ? p.secondSende : p.firstSende);
        EXPECT_EQ(count("IMPORTMELDUNG"), p.secondReplaces ? 1 : 4);
    }
}

// ---------------------------------------------------------------- archive

TEST_F(MldImportTest, ArchiveKeepsEveryFileUnderItsRound)
{
    // All three files are header-only and named x.mld, so only the header's round and the name
    // clash decide where each lands.
    put(QStringLiteral("x.mld"), Mld({Head(w1, 7001, 1)}));
    run();
    put(QStringLiteral("x.mld"), Mld({Head(w1, 7001, 2)}));
    run();
    put(QStringLiteral("x.mld"), Mld({Head(w1, 7002, 1, "", 7)}));
    run();
    // The second x.mld of round 1 is archived as x(1).mld beside the first. The header of round 7
    // goes to Archiv/7 although the pairing is the same.
    EXPECT_EQ(Files(folder + "/Archiv/1"), (QStringList{"x(1).mld", "x.mld"}));
    EXPECT_EQ(Files(folder + "/Archiv/7"), QStringList{"x.mld"});
    // The renamed copy holds the second send's bytes.
    EXPECT_EQ(ReadBytes(folder + "/Archiv/1/x(1).mld"), Mld({Head(w1, 7001, 2)}));
}

TEST_F(MldImportTest, ReadsOnlyPlainFilesNamedMld)
{
    // A folder whose name ends in .mld must be left untouched.
    QDir().mkpath(folder + "/ordner.mld");
    // An upper-case extension still counts as a report file.
    put(QStringLiteral("GROSS.MLD"), Mld({Head(w1, 7001)}));
    put(QStringLiteral("notiz.txt"), "Notiz");
    int imported = 0;
    EXPECT_TRUE(run(&imported).isEmpty());
    EXPECT_EQ(imported, 1);
    // Only notiz.txt stays. Files lists no folders, so ordner.mld is checked separately.
    EXPECT_EQ(Files(folder), QStringList{"notiz.txt"});
    EXPECT_TRUE(QFileInfo(folder + "/ordner.mld").isDir());
}

// ---------------------------------------------------------------- the whole run

TEST_F(MldImportTest, RunReadsEverySeasonFolderAndSavesTheProtocol)
{
    // A season with no folder under ImportRoot adds no block to the protocol.
    data.saison(QStringLiteral("Ohne Ordner"), 2024);
    const int ls = data.saison(QStringLiteral("LP 2025/26"), 2026);
    const int g = data.gruppe(data.liga(ls, QStringLiteral("Bezirksliga"), 1), QStringLiteral("Gruppe 1"), 1);
    const int wLp = data.wettkampf(g, 2, QDate(2025, 10, 10), data.mannschaft(g, data.verein(7201, "SG Au"), 1),
                                   data.mannschaft(g, data.verein(7202, "SG Berg"), 1));
    const QString lpFolder = MldImport::ImportRoot() + QStringLiteral("LP2025262026");
    WriteBytes(lpFolder + "/lp.mld", Mld({Head(wLp, 7202, 1, "", 2)}));
    put(QStringLiteral("a.mld"), Mld(QStringList{Head(w1, 7001)} + kShooters));
    put(QStringLiteral("b.mld"), Mld(QStringList{Head(w1, 7002)} + kShooters));
    // Refused as an unknown pairing, so the RWK folder imports 2 of its 3 files.
    put(QStringLiteral("x.mld"), Mld({Head(99999, 7001)}));

    MldImport importer(db.connection());
    QList<int> progress;
    importer.setProgress([&](int position) { progress.append(position); });
    int transferCalls = 0;
    // ImportRun goes through the season folders, then calls the transfer callback once. Its return
    // value 1 appears as the count in the last protocol line. The result 3 is the sum over the
    // folders: 2 + 1.
    const int files = importer.ImportRun([&] {
        ++transferCalls;
        return 1;
    });

    EXPECT_EQ(files, 3);
    EXPECT_EQ(transferCalls, 1);
    EXPECT_EQ(count("IMPORTMLDHEADER"), 3);
    EXPECT_TRUE(IndexFiguresCurrent(db.connection(), QStringLiteral("IMPORTMLDHEADER")))
        << "the figures are those of the imported reports";
    const QString root = MldImport::ImportRoot();
    const QStringList expected = {
        QStringLiteral("Unter %1RWK2025262026 gibt es 3 mld-Dateien zum Importieren").arg(root),
        "Die WettkampfID 99999 in x.mld ist nicht vorhanden",
        Rejected(1),
        "2 Meldung(en) importiert",
        QStringLiteral("Unter %1LP2025262026 gibt es 1 mld-Dateien zum Importieren").arg(root),
        "1 Meldung(en) importiert",
        "Insgesammt wurden 3 meldungen in den Pool Importiert.",
        "Danach wurden 1 korrekte Meldungen automatisch übertragen",
    };
    // The seasons come in the database's order; compare as the two folder blocks.
    QStringList texts = importer.protocolTexts();
    // If the LP block comes first, the eight lines are LP (2), RWK (4) and the totals (2). mid(2,
    // 4) + mid(0, 2) + mid(6) puts RWK first.
    if (texts.size() == expected.size() && texts[0].contains("LP2025"))
        texts = texts.mid(2, 4) + texts.mid(0, 2) + texts.mid(6);
    EXPECT_EQ(texts, expected);
    // Each folder reports a leading 0, then each file's position as a percent of the file count
    // before reading it, then -1. For RWK with 3 files that gives 0*100/3, 1*100/3 and 2*100/3,
    // which is 0, 33, 66. LP with 1 file gives only 0.
    const QList<int> rwk{0, 0, 33, 66, -1}, lp{0, 0, -1};
    EXPECT_TRUE(progress == rwk + lp || progress == lp + rwk);

    // The protocol as rich text, read back paragraph by paragraph.
    const QString file = root + QStringLiteral("Importfehler.rtf");
    // The protocol file lies in the import root, not in a season folder.
    EXPECT_EQ(importer.protocolFile(), file);
    QTextDocument doc;
    ASSERT_TRUE(LoadRtfFile(file, doc));
    // The RTF holds one paragraph per protocol line.
    EXPECT_EQ(doc.toPlainText().split(QLatin1Char('\n')), importer.protocolTexts());
    EXPECT_TRUE(ReadBytes(file).startsWith("{\\rtf1"));
}

// The program's end during the run: what was read stays in the pool, nothing is transferred, and
// the protocol says so in place of the transfer count.
TEST_F(MldImportTest, RunBrokenOffByTheProgramsEndSaysThatNothingWasTransferred)
{
    put(QStringLiteral("a.mld"), Mld(QStringList{Head(w1, 7001)} + kShooters));
    put(QStringLiteral("b.mld"), Mld(QStringList{Head(w1, 7002)} + kShooters));
    put(QStringLiteral("c.mld"), Mld(QStringList{Head(wSameClub, 7001, 1, QString(), 3)} + kShooters));
    MldImport importer(db.connection());
    // Clears the program-end flag however the test is left, so later tests do not start with the
    // program ending.
    const auto ended = qScopeGuard([] { SetProgramEnding(false); });
    // Noted while the second file is read: the run stops before the third.
    importer.setProgress([](int position) {
        if (position > 0)
            SetProgramEnding();
    });
    int transferCalls = 0;
    // Instead of returning a count, ImportRun ends by throwing ProgramEnd.
    EXPECT_THROW(importer.ImportRun([&] {
        ++transferCalls;
        return 1;
    }),
                 ProgramEnd);
    // The transfer callback never runs once the end has been noted.
    EXPECT_EQ(transferCalls, 0);
    // Both files read before the end stay in the pool.
    EXPECT_EQ(count("IMPORTMLDHEADER"), 2);
    const QStringList texts = importer.protocolTexts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.mid(texts.size() - 2),
              (QStringList{"Insgesammt wurden 2 meldungen in den Pool Importiert.",
                           "Der Import wurde beim Programmende abgebrochen; es wurden keine Meldungen übertragen."}));
    QTextDocument doc;
    ASSERT_TRUE(LoadRtfFile(importer.protocolFile(), doc));
    EXPECT_EQ(doc.toPlainText().split(QLatin1Char('\n')), texts);
}

TEST_F(MldImportTest, RunWithoutImportRootCannotSaveItsProtocol)
{
    // Without the import root, ImportRun has nowhere to write Importfehler.rtf.
    QDir(MldImport::ImportRoot()).removeRecursively();
    MldImport importer(db.connection());
    EXPECT_THROW(importer.ImportRun(), AppError);
    // The protocol is still built in memory. It has no season block because no folder exists, and
    // both totals are 0.
    EXPECT_EQ(importer.protocolTexts(), (QStringList{"Insgesammt wurden 0 meldungen in den Pool Importiert.",
                                                     "Danach wurden 0 korrekte Meldungen automatisch übertragen"}));
}

} // namespace
