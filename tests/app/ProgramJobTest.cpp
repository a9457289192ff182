// The program itself, its windows driven by the preloaded driver (ProgramDriver.cpp) on the real
// engine: a signal during a long job or a transfer ends it at the job's next step with at most
// one line about the job on standard error and no message box; a commit the database refuses, or
// a full disk, leaves every file of the job where it was, and the user reads the reason in the
// message and in the protocol; a library loaded at its first use that is broken fails the action
// that needs it, named, and the program goes on.
#include "AppFixture.h"
#include "CompanionExport.h"
#include "CurlSession.h"
#include "Connection.h"
#include "DBaseFixture.h"
#include "FreshDatabase.h"
#include "LargeSeason.h"
#include "LeagueData.h"
#include "LegacyBlowfish.h"
#include "ProgramOnX.h"
#include "ProgramProcess.h"
#include "Query.h"
#include "Readini.h"
#include "SchemaIndexes.h"
#include "ServerProcess.h"
#include "TempHome.h"
#include "TextFiles.h"
#include "Wexllib.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Far beyond the end's wait on an idle machine (well under 2 s): the line count below shows
// whether the job stopped at its next step; this only keeps a hang from holding the suite.
constexpr int kEndGuardMs = 10000;
// The reason the refusing database gives for a commit it does not take.
const QString kRefusal = QStringLiteral("Speichern verweigert");
const QString kDiskFull = QStringLiteral("No space left on device");
const QString kSeasonFolder = QStringLiteral("OfflineImport/RWK2025262026");
// Enough reports that the pool import still takes its files when the signal comes.
constexpr int kPoolReports = 4000;

// A program folder: the database "Datenbank/LIGA.FDB" and the INI the program reads.
class ProgramHome
{
public:
    ProgramHome()
    {
        QDir(path()).mkpath(QStringLiteral("Datenbank"));
        QFile::copy(EmptyDatabaseTemplate(), database());
        QFile::setPermissions(database(), QFile::ReadOwner | QFile::WriteOwner);
        CopyReportTemplates(path(QStringLiteral("FRReports")));
        writeIni();
    }

    QString path(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? m_home.path() : m_home.filePath(relative);
    }
    QString database() const { return path(QStringLiteral("Datenbank/LIGA.FDB")); }
    ConnectionParams params(const QString &file = QString()) const
    {
        ConnectionParams p;
        p.path = file.isEmpty() ? database() : file;
        return p;
    }
    void writeIni(const QString &more = QString())
    {
        WriteBytes(path(QStringLiteral("Tornalbex.INI")),
                   QStringLiteral("[Database]\r\nDataBaseServer=localhost\r\nDataBasePort=3050\r\nDataBaseProtocol=cpLocal\r\n"
                                  "DataBasePath=%1/\r\n%2")
                       .arg(path(QStringLiteral("Datenbank")), more)
                       .toLocal8Bit());
    }
    QProcessEnvironment environment(const QString &job) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_tmp.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_tmp.path());
        env.insert(QStringLiteral("TORNALBEX_HOME"), path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TNX_DRIVE_LOGIN"), QStringLiteral("zuna"));
        env.insert(QStringLiteral("TNX_DRIVE_JOB"), job);
        return env;
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;
};

QStringList Lines(const QByteArray &bytes)
{
    return QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What the driver reported, one entry per report ("Meldung: ...", "Protokoll: ..."): a message
// of several lines is joined into one.
QStringList Reports(const QString &out)
{
    static const QRegularExpression head(QStringLiteral("^(Anmeldung|Hauptfenster|Meldung|Protokoll|Status|Fenster|Läuft|Ende)\\b"));
    QStringList reports;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (head.match(line).hasMatch() || reports.isEmpty())
            reports << line;
        else
            reports.last() += QLatin1Char(' ') + line;
    }
    return reports;
}

bool Reported(const QString &out, const QString &head, const QString &text)
{
    for (const QString &report : Reports(out))
        if (report.startsWith(head) && report.contains(text))
            return true;
    return false;
}

QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QVariant Value(const ConnectionParams &params, const QString &sql)
{
    Connection c;
    c.open(params);
    return Query(c, sql).scalar();
}

// From now on the database refuses to commit any transaction that wrote `table`.
void RefuseCommitsThatWrite(const ConnectionParams &params, const QString &table)
{
    Connection c;
    c.open(params);
    c.execute(QStringLiteral("CREATE EXCEPTION E_REFUSED '%1'").arg(kRefusal));
    c.execute(QStringLiteral("CREATE TRIGGER T_WRITTEN FOR %1 AFTER INSERT OR UPDATE AS BEGIN "
                             "RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE', 1); END")
                  .arg(table));
    c.execute(QStringLiteral("CREATE TRIGGER T_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                             "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE') IS NOT NULL) THEN EXCEPTION E_REFUSED; END"));
}

// ---------------------------------------------------------------- fixtures of the jobs

// The association's files with 23,000 passes of 100 clubs, as the dBase import reads them.
void WriteLargeDBaseFiles(const QString &folder)
{
    DBaseFiles f;
    f.disziplinen = {{"1.10", "LG", "Luftgewehr"}};
    f.gaue = {{"7", "Nordgau", "1"}};
    for (int v = 0; v < 100; ++v)
        f.vereine.append({QByteArray::number(7001 + v), "SV " + QByteArray::number(v), "7", "V" + QByteArray::number(v)});
    for (int p = 0; p < 23000; ++p)
        f.paesse.append({QByteArray::number(700001 + p), QByteArray::number(p % 97), QByteArray::number(7001 + p % 100),
                         "Muster" + QByteArray::number(p), "Max", "19900312", p % 2 ? "M" : "W"});
    f.write(folder);
}

// The large district season, active, with its indexes as the program keeps them and every
// optional check switched on.
void LoadLargeDistrict(const ProgramHome &home)
{
    Connection c;
    c.open(home.params());
    LoadLargeSeason(c);
    EnsureSchemaIndexes(c);
    c.execute(QStringLiteral("UPDATE EINSTELLUNGEN SET CHECKINNERHALBLIGA = 'J', CHECKSTARTTIEFER_V2 = 'J', CHECKFESTLIGAQUER = 'J'"));
}

// A season "RWK 2025/26" (sport year 2026, active) with two clubs of four passes each and
// `matches` matches between their teams; the matches' keys.
QList<int> LoadSmallSeason(const ProgramHome &home, int matches)
{
    Connection c;
    c.open(home.params());
    c.startTransaction();
    LeagueData data(c);
    const int saison = data.saison(QStringLiteral("RWK 2025/26"), 2026);
    data.exec(QStringLiteral("UPDATE EINSTELLUNGEN SET ACTIVESAISON_ID = :P1"), {saison});
    const int gruppe = data.gruppe(data.liga(saison, QStringLiteral("Kreisliga"), 1), QStringLiteral("Gruppe A"), 1);
    const int nord = data.verein(7001, QStringLiteral("SV Nord"));
    const int sued = data.verein(7002, QStringLiteral("SV Süd"));
    const int nord1 = data.mannschaft(gruppe, nord, 1, 1);
    const int sued1 = data.mannschaft(gruppe, sued, 1, 2);
    for (int passNr : {70001, 70002, 70003, 70004})
        data.pass(passNr, nord);
    for (int passNr : {70011, 70012, 70013, 70014})
        data.pass(passNr, sued);
    QList<int> keys;
    for (int i = 0; i < matches; ++i)
        keys << data.wettkampf(gruppe, 1 + i % 14, QDate(2025, 10, 3).addDays(i % 14 * 7), nord1, sued1);
    c.commit();
    return keys;
}

// One result-report file per match, sent by the home club.
QStringList WriteReportFiles(const QString &folder, const QList<int> &matches)
{
    QDir().mkpath(folder);
    QStringList names;
    for (int wettkampf : matches) {
        const QStringList lines = {
            QStringLiteral("RWK;7001;Hans Müller;1;03.10.2025 19:30;%1;;;N;N;1;").arg(wettkampf),
            QStringLiteral("H;70001;Huber, Anna;385.5;N;J;J"), QStringLiteral("H;70002;Maier, Tom;380;N;J;J"),
            QStringLiteral("H;70003;Bauer, Eva;377;N;J;J"), QStringLiteral("H;70004;Lang, Ute;371;N;J;J"),
            QStringLiteral("G;70011;Schulz, Eva;379,5;N;J;J"), QStringLiteral("G;70012;Wolf, Udo;370;N;J;J"),
            QStringLiteral("G;70013;Roth, Jan;368;N;J;J"), QStringLiteral("G;70014;Stein, Ida;366;N;J;J"),
        };
        const QString name = QStringLiteral("Meldung%1.mld").arg(wettkampf);
        WriteBytes(folder + QLatin1Char('/') + name, ToCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        names << name;
    }
    names.sort();
    return names;
}

QString CompanionTemplate(const ProgramHome &home)
{
    return home.path(QStringLiteral("Vandrello/Quelle/OFFLINEMELDER.FDB"));
}

void WriteCompanionTemplate(const ProgramHome &home)
{
    QDir().mkpath(QFileInfo(CompanionTemplate(home)).path());
    CreateCompanionTemplate(home.params(CompanionTemplate(home)));
}

// ---------------------------------------------------------------- a signal during a long job

struct SignalCase {
    const char *name;
    const char *job;
    int signal;
    const char *jobName; // as the line on standard error names it
    // The signal comes this long after the job started, wherever it is then; 0: once the job is
    // well under way.
    int afterMs = 0;
};

void PrintTo(const SignalCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgramJobSignal : public ::testing::TestWithParam<SignalCase>
{
};

// "Security.INI" with the settings given as plain text, enciphered as the program keeps them.
void WriteSecurityIni(const ProgramHome &home, const QString &section, const QList<std::pair<QString, QString>> &values)
{
    QByteArray text = "[" + section.toLatin1() + "]\r\n";
    for (const auto &[key, value] : values)
        text += key.toLatin1() + "=" + SecurityCipher().encryptString(value).toLatin1() + "\r\n";
    WriteBytes(home.path(QStringLiteral("Security.INI")), text);
}


// The started program runs its job to the end ("Ende") and exits normally; its output and errors.
void RunToItsEnd(QProcess &program, QString &out, QString &errors)
{
    ASSERT_TRUE(program.waitForStarted(5000));
    const auto killLeftOver = KillWhenLeft(program);
    ASSERT_TRUE(program.waitForFinished(240000)) << program.readAllStandardOutput().toStdString();
    out = QString::fromUtf8(program.readAllStandardOutput());
    errors = QString::fromLocal8Bit(program.readAllStandardError());
    ASSERT_EQ(program.exitCode(), 0) << out.toStdString() << errors.toStdString();
    ASSERT_TRUE(out.contains(QStringLiteral("\nEnde\n"))) << out.toStdString() << errors.toStdString();
}

// The program was just sent a signal: it ends within the guard, with 0, one line about the job
// on standard error and no message box waiting for a click. `out` gains what it printed.
void ExpectTheEnd(QProcess &program, const char *jobName, QByteArray &out)
{
    QElapsedTimer sinceTheSignal;
    sinceTheSignal.start();
    const bool ended = program.waitForFinished(kEndGuardMs);
    const qint64 took = sinceTheSignal.elapsed();
    const QByteArray errors = program.readAllStandardError();
    out += program.readAllStandardOutput();
    ASSERT_TRUE(ended) << "still running " << took << " ms after the signal";
    // The wait itself is a figure of the machine's load, not a verdict.
    ::testing::Test::RecordProperty("end_ms", int(took));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    // One line about the job and nothing else, apart from the offscreen platform's notes on the
    // windows' size hints.
    QStringList lines = Lines(errors);
    lines.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("Beim Programmende abgebrochen: %1").arg(QString::fromUtf8(jobName))})
        << errors.toStdString() << out.toStdString();
    EXPECT_FALSE(Reported(QString::fromUtf8(out), QStringLiteral("Meldung: "), QString())) << out.toStdString();
}

TEST_P(ProgramJobSignal, EndsAtTheJobsNextStepWithOneLineAboutTheJob)
{
    const SignalCase &c = GetParam();
    ProgramHome home;
    const QString job = QString::fromLatin1(c.job);
    // The server of a transfer: it takes the connection and never answers, so the transfer
    // waits until the signal comes.
    std::optional<ServerProcess> server;
    if (job == QLatin1String("upload") || job == QLatin1String("abholen")) {
        server.emplace(QStringLiteral("holding_server.py"), QStringList());
        ASSERT_TRUE(server->started()) << server->errors().toStdString();
    }
    if (job == QLatin1String("dbase")) {
        WriteLargeDBaseFiles(home.path(QStringLiteral("dbase")));
        home.writeIni(QStringLiteral("[Datenimport]\r\nDBase=%1/\r\n").arg(home.path(QStringLiteral("dbase"))));
    } else if (job == QLatin1String("upload")) {
        LoadSmallSeason(home, 3);
        WriteCompanionTemplate(home);
        WriteSecurityIni(home, QStringLiteral("DatenUpdate"),
                         {{QStringLiteral("FtpHost"), QStringLiteral("127.0.0.1")},
                          {QStringLiteral("FtpPort"), QString::number(server->port())}});
    } else if (job == QLatin1String("pool")) {
        WriteReportFiles(home.path(kSeasonFolder), LoadSmallSeason(home, kPoolReports));
    } else if (job == QLatin1String("abholen")) {
        LoadSmallSeason(home, 3);
        WriteSecurityIni(home, QStringLiteral("Vandrello"),
                         {{QStringLiteral("Pop3Host"), QStringLiteral("127.0.0.1")},
                          {QStringLiteral("Pop3Port"), QString::number(server->port())}});
    } else {
        LoadLargeDistrict(home);
        if (job == QLatin1String("export"))
            WriteCompanionTemplate(home);
    }

    QProcess program;
    QProcessEnvironment env = home.environment(job);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TNX_PROGRAM_DRIVER));
    env.insert(QStringLiteral("TNX_DRIVE_SIGNAL"), QString::number(c.signal));
    if (c.afterMs > 0)
        env.insert(QStringLiteral("TNX_DRIVE_SIGNAL_AFTER"), QString::number(c.afterMs));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TORNALBEX_EXE), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const auto killLeftOver = KillWhenLeft(program);

    // The driver signals the program as it reports the job under way: the time from reading
    // that report on is the longest the end can have taken.
    QByteArray out;
    QDeadlineTimer deadline(180000);
    while (!out.contains("Läuft: ") && program.state() == QProcess::Running && !deadline.hasExpired()) {
        program.waitForReadyRead(20);
        out += program.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("Läuft: " + QByteArray(c.job))) << out.toStdString() << program.readAllStandardError().toStdString();
    ExpectTheEnd(program, c.jobName, out);
    if (HasFatalFailure())
        return;

    // Whole afterwards: the broken-off import is not half there, the broken-off export left no
    // companion database and no mark; the database opens at once.
    if (job == QLatin1String("dbase")) {
        EXPECT_EQ(Value(home.params(), QStringLiteral("SELECT COUNT(*) FROM PASS")).toInt(), 0);
    } else if (job == QLatin1String("export")) {
        EXPECT_EQ(Value(home.params(), QStringLiteral("SELECT COUNT(*) FROM SAISONEN WHERE OFFLINEDBERZEUGT = 'J'")).toInt(), 0);
        EXPECT_EQ(FilesBelow(home.path(QStringLiteral("Vandrello/Ziel"))), QStringList());
    } else if (job == QLatin1String("upload")) {
        // The fill ran through: the season is marked, the database and its archive stay here.
        EXPECT_EQ(Value(home.params(), QStringLiteral("SELECT COUNT(*) FROM SAISONEN WHERE OFFLINEDBERZEUGT = 'J'")).toInt(), 1);
        EXPECT_EQ(FilesBelow(home.path(QStringLiteral("Vandrello/Ziel"))),
                  (QStringList{QStringLiteral("RWK2025262026.FDB"), QStringLiteral("RWK2025262026.zip")}));
    } else if (job == QLatin1String("abholen")) {
        EXPECT_EQ(FilesBelow(home.path(QStringLiteral("OfflineImport"))), QStringList());
    } else if (job == QLatin1String("pool")) {
        // Every report is in the pool with its file in the archive, or neither.
        const int pooled = Value(home.params(), QStringLiteral("SELECT COUNT(*) FROM IMPORTMLDHEADER")).toInt();
        const QStringList files = FilesBelow(home.path(kSeasonFolder));
        const auto archived = std::count_if(files.begin(), files.end(), [](const QString &f) { return f.startsWith(QLatin1String("Archiv/")); });
        EXPECT_EQ(archived, pooled);
        EXPECT_EQ(files.size(), kPoolReports);
        RecordProperty("pooled", pooled);
        // The protocol is saved as at a normal end and counts what went into the pool.
        const QString protocol = QString::fromLatin1(ReadBytes(home.path(QStringLiteral("OfflineImport/Importfehler.rtf"))));
        EXPECT_TRUE(protocol.contains(QStringLiteral("Insgesammt wurden %1 meldungen").arg(pooled))) << protocol.toStdString();
    } else {
        EXPECT_GT(Value(home.params(), QStringLiteral("SELECT COUNT(*) FROM ERGEBNISMELDUNGHEADER")).toInt(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, ProgramJobSignal,
    ::testing::Values(SignalCase{"DBaseImportSigterm", "dbase", SIGTERM, "Importieren der DBase-Dateien"},
                      SignalCase{"CheckRunSighup", "pruefung", SIGHUP, "Prüfung der Ergebnismeldungen"},
                      SignalCase{"CompanionExportSigint", "export", SIGINT, "Export OfflineMelder"},
                      SignalCase{"CompanionUploadSigterm", "upload", SIGTERM, "Export OfflineMelder"},
                      SignalCase{"ReportDownloadSigterm", "abholen", SIGTERM, "Meldungen abholen"},
                      SignalCase{"PoolImportSigterm", "pool", SIGTERM, "Importiere mld Dateien", 300}),
    [](const ::testing::TestParamInfo<SignalCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- "Leere Datenbank anlegen"

// Starts the program on the new-database job, held before the statement `holdAt` of the build;
// returns once it holds there.
void StartEmptyDatabaseHeld(QProcess &program, const ProgramHome &home, int holdAt)
{
    QProcessEnvironment env = home.environment(QStringLiteral("leer"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TNX_PROGRAM_DRIVER));
    env.insert(QStringLiteral("TORNALBEX_HOLD_AT"), QString::number(holdAt));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TORNALBEX_EXE), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const QByteArray hold = "Angehalten vor Anweisung " + QByteArray::number(holdAt) + "\n";
    QByteArray errors;
    QDeadlineTimer deadline(120000);
    while (!errors.contains(hold) && program.state() == QProcess::Running && !deadline.hasExpired()) {
        program.waitForReadyRead(50);
        errors += program.readAllStandardError();
    }
    ASSERT_TRUE(errors.contains(hold)) << errors.toStdString() << program.readAllStandardOutput().toStdString();
    errors.replace(hold, "");
    ASSERT_EQ(Lines(errors).filter(QStringLiteral("propagateSizeHints")).size(), Lines(errors).size()) << errors.toStdString();
}

// A signal while the new database is built (at its first statement, among the rows): the build
// stops at its next statement, the program ends naming the job, and neither the new file nor the
// extract stays beside the database.
TEST(ProgramEmptyDatabaseSignal, EndsAtTheNextStatementAndLeavesNoNewFile)
{
    struct Case {
        int holdAt;
        int signal;
    };
    for (const Case &c : {Case{1, SIGTERM}, Case{230, SIGINT}}) {
        SCOPED_TRACE("held at " + std::to_string(c.holdAt));
        ProgramHome home;
        LoadSmallSeason(home, 200);
        QProcess program;
        const auto killLeftOver = KillWhenLeft(program);
        ASSERT_NO_FATAL_FAILURE(StartEmptyDatabaseHeld(program, home, c.holdAt));
        ::kill(pid_t(program.processId()), c.signal);
        QByteArray out;
        ExpectTheEnd(program, "Leere Datenbank anlegen", out);
        EXPECT_EQ(FilesBelow(home.path(QStringLiteral("Datenbank"))), QStringList{QStringLiteral("LIGA.FDB")});
        EXPECT_EQ(Value(home.params(), QStringLiteral("SELECT COUNT(*) FROM WETTKAMPF")).toInt(), 200);
    }
}

// Started to ignore the hangup and the interrupt (nohup, the background of a script), the program
// goes on through them: the build held at its first statement is let go and makes the whole
// database.
TEST(ProgramEmptyDatabaseSignal, SignalsIgnoredAtTheStartStayIgnored)
{
    ProgramHome home;
    LoadSmallSeason(home, 3);
    QProcess program;
    const auto killLeftOver = KillWhenLeft(program);
    program.setChildProcessModifier([] {
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGINT, SIG_IGN);
    });
    ASSERT_NO_FATAL_FAILURE(StartEmptyDatabaseHeld(program, home, 1));
    ::kill(pid_t(program.processId()), SIGHUP);
    ::kill(pid_t(program.processId()), SIGINT);
    program.write("\n");
    QString out, errors;
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(program, out, errors));
    EXPECT_FALSE(Reported(out, QStringLiteral("Meldung: "), QString())) << out.toStdString();
    EXPECT_EQ(FilesBelow(home.path(QStringLiteral("Datenbank"))),
              (QStringList{QStringLiteral("LIGA.FDB"), QStringLiteral("LIGA_Neu.FDB")}));
    EXPECT_EQ(Value(home.params(home.path(QStringLiteral("Datenbank/LIGA_Neu.FDB"))), QStringLiteral("SELECT COUNT(*) FROM VEREINE")).toInt(), 2);
}

// ---------------------------------------------------------------- a signal while a server waits

// A server that talks up to one point of the conversation and then holds the connection
// (stalling_server.py); the test sends the signal once the server holds.
struct TransferCase {
    const char *name;
    const char *job;
    const char *protocol;
    const char *point;
    int signal;
    const char *jobName;
    // The list window a mail is sent from, when not "Gaue" (TNX_DRIVE_MAIL_FROM).
    const char *mailFrom = "";
};

void PrintTo(const TransferCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgramTransferSignal : public ::testing::TestWithParam<TransferCase>
{
};

// A small season and the settings of the job's server on 127.0.0.1 at `port`: the mail server,
// the FTP server of the companion export (with its template) or the mailbox. The program's
// environment for the job, a mail's recipient typed in.
QProcessEnvironment PrepareTransfer(const ProgramHome &home, const QString &job, int port)
{
    LoadSmallSeason(home, 3);
    const QString at = QString::number(port);
    if (job == QLatin1String("upload")) {
        WriteCompanionTemplate(home);
        WriteSecurityIni(home, QStringLiteral("DatenUpdate"),
                         {{QStringLiteral("FtpHost"), QStringLiteral("127.0.0.1")}, {QStringLiteral("FtpPort"), at}});
    } else if (job == QLatin1String("abholen")) {
        WriteSecurityIni(home, QStringLiteral("Vandrello"),
                         {{QStringLiteral("Pop3Host"), QStringLiteral("127.0.0.1")}, {QStringLiteral("Pop3Port"), at}});
    } else {
        WriteSecurityIni(home, QStringLiteral("Email"),
                         {{QStringLiteral("SMTPServer"), QStringLiteral("127.0.0.1")}, {QStringLiteral("SMTPPort"), at}});
    }
    QProcessEnvironment env = home.environment(job);
    env.insert(QStringLiteral("TNX_DRIVE_MAIL_TO"), QStringLiteral("verein@example.org"));
    return env;
}

TEST_P(ProgramTransferSignal, EndsWithinTheGuardWhateverTheServerWaitsFor)
{
    const TransferCase &c = GetParam();
    ProgramHome home;
    const QString job = QString::fromLatin1(c.job);
    ServerProcess server(QStringLiteral("stalling_server.py"), {QString::fromLatin1(c.protocol), QString::fromLatin1(c.point)});
    ASSERT_TRUE(server.started()) << server.errors().toStdString();
    QProcessEnvironment env = PrepareTransfer(home, job, server.port());
    QProcess program;
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TNX_PROGRAM_DRIVER));
    if (*c.mailFrom)
        env.insert(QStringLiteral("TNX_DRIVE_MAIL_FROM"), QString::fromLatin1(c.mailFrom));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TORNALBEX_EXE), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const auto killLeftOver = KillWhenLeft(program);

    ASSERT_TRUE(server.waitForLine("HOLD", 120000))
        << server.lines().join(' ').toStdString() << "\n"
        << program.readAllStandardOutput().toStdString() << program.readAllStandardError().toStdString();
    // The client is then well inside its wait.
    QThread::msleep(500);
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    ::kill(pid_t(program.processId()), c.signal);
    QByteArray outBytes;
    ExpectTheEnd(program, c.jobName, outBytes);
    if (HasFatalFailure())
        return;
    const QString out = QString::fromUtf8(outBytes);
    // Nothing reads like a failed or finished transfer.
    EXPECT_FALSE(Reported(out, QStringLiteral("Protokoll: "), QStringLiteral("Verbindung getrennt"))) << out.toStdString();
    EXPECT_FALSE(Reported(out, QStringLiteral("Status: "), QStringLiteral("fehlgeschlagen"))) << out.toStdString();
    // A session cut short says no goodbye: the mail server deletes nothing.
    if (QByteArray(c.point) != "quit") {
        EXPECT_FALSE(server.lines().contains("GOT QUIT")) << server.lines().join('\n').toStdString();
    }

    if (job == QLatin1String("upload")) {
        // The fill ran through: the season is marked, the database and its archive stay here.
        EXPECT_EQ(Value(home.params(), QStringLiteral("SELECT COUNT(*) FROM SAISONEN WHERE OFFLINEDBERZEUGT = 'J'")).toInt(), 1);
        EXPECT_EQ(FilesBelow(home.path(QStringLiteral("Vandrello/Ziel"))),
                  (QStringList{QStringLiteral("RWK2025262026.FDB"), QStringLiteral("RWK2025262026.zip")}));
    } else if (job == QLatin1String("abholen")) {
        EXPECT_EQ(FilesBelow(home.path(QStringLiteral("OfflineImport"))), QStringList());
    }
    // The database is whole and free: it opens at once.
    EXPECT_EQ(Value(home.params(), QStringLiteral("SELECT COUNT(*) FROM SAISONEN")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Points, ProgramTransferSignal,
    ::testing::Values(
        TransferCase{"MailAfterTheGreetingSigterm", "mail", "smtp", "greeting", SIGTERM, "Email versenden"},
        TransferCase{"MailDuringTlsSigint", "mail", "smtp", "tls", SIGINT, "Email versenden"},
        TransferCase{"MailDuringTheMessageSighup", "mail", "smtp", "data", SIGHUP, "Email versenden"},
        TransferCase{"MailAfterTheDotSigterm", "mail", "smtp", "dot", SIGTERM, "Email versenden"},
        TransferCase{"MailAfterTheDotSigint", "mail", "smtp", "dot", SIGINT, "Email versenden"},
        TransferCase{"MailAfterTheDotSighup", "mail", "smtp", "dot", SIGHUP, "Email versenden"},
        TransferCase{"MailAtQuitSigterm", "mail", "smtp", "quit", SIGTERM, "Email versenden"},
        // The clubs' list is printed in an order of its own and put back in its order afterwards:
        // not once the end has closed the connection.
        TransferCase{"MailFromTheClubsAfterTheDotSigterm", "mail", "smtp", "dot", SIGTERM, "Email versenden", "Vereine"},
        TransferCase{"UploadDuringTheDataSigterm", "upload", "ftp", "data", SIGTERM, "Export OfflineMelder"},
        TransferCase{"UploadBefore226Sigterm", "upload", "ftp", "stored", SIGTERM, "Export OfflineMelder"},
        TransferCase{"UploadBefore226Sigint", "upload", "ftp", "stored", SIGINT, "Export OfflineMelder"},
        TransferCase{"UploadBefore226Sighup", "upload", "ftp", "stored", SIGHUP, "Export OfflineMelder"},
        TransferCase{"UploadAtQuitSigterm", "upload", "ftp", "quit", SIGTERM, "Export OfflineMelder"},
        TransferCase{"DownloadBetweenRequestsSigterm", "abholen", "pop3", "request", SIGTERM, "Meldungen abholen"},
        TransferCase{"DownloadBetweenRequestsSighup", "abholen", "pop3", "request", SIGHUP, "Meldungen abholen"},
        TransferCase{"DownloadAtQuitSigint", "abholen", "pop3", "quit", SIGINT, "Meldungen abholen"}),
    [](const ::testing::TestParamInfo<TransferCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a server silent at QUIT

// The program runs a transfer whose server takes everything but never answers the goodbye.
struct GoodbyeCase {
    const char *name;
    const char *job;
    const char *protocol;
};

void PrintTo(const GoodbyeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgramTransferGoodbye : public ::testing::TestWithParam<GoodbyeCase>
{
};

// The goodbye is sent and waited for five seconds at most; the job then ends as it does with
// any server, a mail the server took counts as sent, and the program ends as usual.
TEST_P(ProgramTransferGoodbye, IsSentAndTheJobEndsWithinFiveSecondsOfIt)
{
    const GoodbyeCase &c = GetParam();
    ProgramHome home;
    const QString job = QString::fromLatin1(c.job);
    ServerProcess server(QStringLiteral("stalling_server.py"), {QString::fromLatin1(c.protocol), QStringLiteral("quit")});
    ASSERT_TRUE(server.started()) << server.errors().toStdString();
    QProcessEnvironment env = PrepareTransfer(home, job, server.port());
    QProcess program;
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TNX_PROGRAM_DRIVER));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TORNALBEX_EXE), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const auto killLeftOver = KillWhenLeft(program);

    ASSERT_TRUE(server.waitForLine("GOT QUIT", 120000))
        << server.lines().join(' ').toStdString() << "\n"
        << program.readAllStandardOutput().toStdString() << program.readAllStandardError().toStdString();
    QElapsedTimer sinceTheGoodbye;
    sinceTheGoodbye.start();
    QString out, errors;
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(program, out, errors));
    const qint64 took = sinceTheGoodbye.elapsed();
    RecordProperty("end_ms", int(took));
    // The goodbye's five seconds and the program's own end; the server's silence used to cost
    // two minutes.
    EXPECT_LT(took, kGoodbyeMilliseconds + 5000) << out.toStdString();
    EXPECT_EQ(server.lines().count("GOT QUIT"), 1) << server.lines().join(' ').toStdString();
    if (job == QLatin1String("mail")) {
        EXPECT_TRUE(Reported(out, QStringLiteral("Meldung: "), QStringLiteral("EMail wurde gesendet an verein@example.org")))
            << out.toStdString();
    } else if (job == QLatin1String("upload")) {
        EXPECT_FALSE(Reported(out, QStringLiteral("Meldung: "), QStringLiteral("NICHT"))) << out.toStdString();
        EXPECT_EQ(Value(home.params(), QStringLiteral("SELECT COUNT(*) FROM SAISONEN WHERE OFFLINEDBERZEUGT = 'J'")).toInt(), 1);
    } else {
        EXPECT_TRUE(Reported(out, QStringLiteral("Status: "), QStringLiteral("Alle Ergebnismeldungen abgerufen"))) << out.toStdString();
        EXPECT_FALSE(Reported(out, QStringLiteral("Meldung: "), QString())) << out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, ProgramTransferGoodbye,
                         ::testing::Values(GoodbyeCase{"MailSent", "mail", "smtp"},
                                           GoodbyeCase{"CompanionUploaded", "upload", "ftp"},
                                           GoodbyeCase{"ReportsFetched", "abholen", "pop3"}),
                         [](const ::testing::TestParamInfo<GoodbyeCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a close of the main window during a transfer

// What the program printed since, up to `line`, waited for up to `ms`.
bool WaitForOutput(QProcess &program, QByteArray &out, const QByteArray &line, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!out.contains(line) && !deadline.hasExpired() && program.state() == QProcess::Running) {
        program.waitForReadyRead(50);
        out += program.readAllStandardOutput();
    }
    return out.contains(line);
}

const QString kMainWindow = QStringLiteral("Angemeldete Datenbank: LIGA.FDB");

class ProgramCloseDuringTransfer : public ::testing::TestWithParam<TransferCase>
{
};

// On the X desktop with its window manager: the main window's close button and Alt+F4 while a
// transfer waits for its server are refused, the main window stays and the transfer goes on;
// once it is over the close button ends the program, and the next start shows its window.
TEST_P(ProgramCloseDuringTransfer, IsRefusedAndTheProgramEndsWithItsWindowAfterwards)
{
    const TransferCase &c = GetParam();
    ProgramHome home;
    const QString job = QString::fromLatin1(c.job);
    ServerProcess server(QStringLiteral("stalling_server.py"), {QString::fromLatin1(c.protocol), QString::fromLatin1(c.point)});
    ASSERT_TRUE(server.started()) << server.errors().toStdString();
    QProcessEnvironment env = PrepareTransfer(home, job, server.port());
    QProcess program;
    env.insert(QStringLiteral("TNX_DRIVE_STAY"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    ProgramOnX x(program, QStringLiteral(TNX_X_SESSION), QStringLiteral(TORNALBEX_EXE), QStringLiteral(TNX_PROGRAM_DRIVER));
    const auto killLeftOver = KillWhenLeft(program);
    ASSERT_TRUE(x.started()) << "no X desktop: " << program.readAllStandardError().toStdString();

    ASSERT_TRUE(server.waitForLine("HOLD", 120000))
        << server.lines().join(' ').toStdString() << "\n"
        << program.readAllStandardOutput().toStdString() << program.readAllStandardError().toStdString();
    const QString main = WaitForWindow(x.display(), kMainWindow);
    ASSERT_FALSE(main.isEmpty()) << program.readAllStandardError().toStdString();
    // The client is then well inside its wait.
    QThread::msleep(500);
    ASSERT_TRUE(ClickCloseButton(x.display(), main));
    XDo(x.display(), {QStringLiteral("windowactivate"), main});
    QThread::msleep(300);
    XDo(x.display(), {QStringLiteral("key"), QStringLiteral("alt+F4")});
    // What a close would start has had its time.
    QThread::msleep(1500);
    QByteArray out = program.readAllStandardOutput();
    ASSERT_TRUE(x.running()) << out.toStdString() << program.readAllStandardError().toStdString();
    EXPECT_TRUE(WindowShown(x.display(), kMainWindow)) << "the main window went";
    EXPECT_FALSE(out.contains("\nEnde\n")) << "the transfer did not wait for its server: " << out.toStdString();

    // The transfer ends with its server; the job reports it and comes back.
    server.kill();
    ASSERT_TRUE(WaitForOutput(program, out, "\nEnde\n", 60000)) << out.toStdString() << program.readAllStandardError().toStdString();
    EXPECT_TRUE(WindowShown(x.display(), kMainWindow));

    // Now the close button ends the program, as it always does.
    ASSERT_TRUE(ClickCloseButton(x.display(), main));
    ASSERT_TRUE(x.waitForEnd(kEndGuardMs)) << out.toStdString() << program.readAllStandardError().toStdString();
    EXPECT_EQ(x.exitCode(), 0) << program.readAllStandardError().toStdString();

    // Nothing of it is left: the next start shows its login.
    QProcess again;
    QProcessEnvironment againEnv = home.environment(QString());
    againEnv.remove(QStringLiteral("TNX_DRIVE_LOGIN"));
    againEnv.remove(QStringLiteral("TNX_DRIVE_JOB"));
    again.setProcessEnvironment(againEnv);
    ProgramOnX second(again, QStringLiteral(TNX_X_SESSION), QStringLiteral(TORNALBEX_EXE));
    const auto killSecond = KillWhenLeft(again);
    ASSERT_TRUE(second.started()) << again.readAllStandardError().toStdString();
    EXPECT_FALSE(WaitForWindow(second.display(), QStringLiteral("Programm-Anmeldung")).isEmpty())
        << again.readAllStandardError().toStdString();
    second.signal(SIGTERM);
    EXPECT_TRUE(second.waitForEnd(kEndGuardMs));
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, ProgramCloseDuringTransfer,
    ::testing::Values(TransferCase{"MailAfterTheDot", "mail", "smtp", "dot", 0, "Email versenden"},
                      TransferCase{"CompanionUploadBefore226", "upload", "ftp", "stored", 0, "Export OfflineMelder"},
                      TransferCase{"DownloadDuringARequest", "abholen", "pop3", "request", 0, "Meldungen abholen"}),
    [](const ::testing::TestParamInfo<TransferCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a failed commit

enum class Failure { CommitRefused, DiskFull };

struct FailureCase {
    const char *name;
    const char *job;
    Failure failure;
    // The table whose writes the database refuses to commit, and in which database file.
    const char *refusedTable;
    bool inCompanionTemplate;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgramJobFailedCommit : public ::testing::TestWithParam<FailureCase>
{
};

// Runs the program in a mount namespace of its own, in which `folder` is a small file system
// with `room` bytes left once its former content is back in it; afterwards the folder's content
// is in `saved`. Empty when the system lets no mount namespace be made.
QStringList DiskFullCommand(const QString &folder, const QString &saved, qint64 room)
{
    const QString script = QStringLiteral(
        "set -e\n"
        "dir=$1; saved=$2; room=$3; shift 3\n"
        "mkdir -p \"$saved\"; cp -a \"$dir\"/. \"$saved\"/\n"
        "mount -t tmpfs -o size=256m tmpfs \"$dir\"\n"
        "cp -a \"$saved\"/. \"$dir\"/\n"
        "avail=$(df -B1 --output=avail \"$dir\" | tail -1)\n"
        "fallocate -l $((avail - room)) \"$dir/.voll\"\n"
        "set +e\n"
        "LD_PRELOAD=\"$TNX_PRELOAD\" \"$@\"; rc=$?\n"
        "rm -f \"$dir/.voll\"; rm -rf \"$saved\"; mkdir -p \"$saved\"; cp -a \"$dir\"/. \"$saved\"/\n"
        "exit $rc\n");
    QStringList unshare = {QStringLiteral("unshare")};
    if (::geteuid() != 0)
        unshare << QStringLiteral("--map-root-user");
    unshare << QStringLiteral("--mount");
    QProcess probe;
    probe.start(unshare.first(), unshare.mid(1) + QStringList{QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {};
    return unshare + QStringList{QStringLiteral("bash"), QStringLiteral("-c"), script, QStringLiteral("bash"), folder, saved,
                                 QString::number(room), QStringLiteral(TORNALBEX_EXE)};
}

TEST_P(ProgramJobFailedCommit, LeavesEveryFileWhereItWasAndShowsTheReason)
{
    const FailureCase &c = GetParam();
    const QString job = QString::fromLatin1(c.job);
    const bool pool = job == QLatin1String("pool");
    ProgramHome home;
    // Enough work that a full disk is reached on the way.
    const int matches = c.failure == Failure::DiskFull ? (pool ? 1500 : 600) : 3;
    const QList<int> keys = LoadSmallSeason(home, matches);
    QStringList reports;
    if (pool)
        reports = WriteReportFiles(home.path(kSeasonFolder), keys);
    else
        WriteCompanionTemplate(home);
    if (c.failure == Failure::CommitRefused)
        RefuseCommitsThatWrite(home.params(c.inCompanionTemplate ? CompanionTemplate(home) : QString()),
                               QString::fromLatin1(c.refusedTable));

    // The database folder or the companion's target folder on the full file system.
    const QString folder = pool ? home.path(QStringLiteral("Datenbank")) : home.path(QStringLiteral("Vandrello/Ziel"));
    QDir().mkpath(folder);
    const QString saved = home.path(QStringLiteral("Gesichert"));
    QProcess program;
    QProcessEnvironment env = home.environment(job);
    if (c.failure == Failure::DiskFull) {
        // The pool's database keeps a few pages of room; the companion's folder just the
        // template's copy.
        const qint64 room = pool ? 8 * 8192 : QFileInfo(CompanionTemplate(home)).size() + 8192;
        const QStringList command = DiskFullCommand(folder, saved, room);
        if (command.isEmpty())
            GTEST_SKIP() << "no mount namespace for a small file system (unshare --mount)";
        env.insert(QStringLiteral("TNX_PRELOAD"), QStringLiteral(TNX_PROGRAM_DRIVER));
        program.setProcessEnvironment(env);
        program.start(command.first(), command.mid(1));
    } else {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TNX_PROGRAM_DRIVER));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TORNALBEX_EXE), {});
    }
    QString out, errors;
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(program, out, errors));

    const QString reason = c.failure == Failure::CommitRefused ? kRefusal : kDiskFull;
    const QString database = c.failure == Failure::DiskFull && pool ? saved + QStringLiteral("/LIGA.FDB") : home.database();
    // The user reads the database's reason in the error message.
    EXPECT_TRUE(Reported(out, QStringLiteral("Meldung: "), reason)) << out.toStdString();
    if (pool) {
        // Every file stays in the import folder, none went to the archive, the pool is empty.
        EXPECT_EQ(FilesBelow(home.path(kSeasonFolder)), reports);
        EXPECT_EQ(Value(home.params(database), QStringLiteral("SELECT COUNT(*) FROM IMPORTMLDHEADER")).toInt(), 0);
        // The protocol says that nothing was stored and why.
        EXPECT_TRUE(Reported(out, QStringLiteral("Protokoll: "),
                             QStringLiteral("nicht gespeichert, alle Dateien bleiben im Importordner: ")))
            << out.toStdString();
        EXPECT_TRUE(Reported(out, QStringLiteral("Protokoll: "), reason)) << out.toStdString();
        EXPECT_TRUE(Reported(out, QStringLiteral("Protokoll: "), QStringLiteral("Insgesammt wurden 0 meldungen in den Pool Importiert.")))
            << out.toStdString();
    } else {
        // No companion database is left, the season is not marked, nothing went to the server.
        const QString target = c.failure == Failure::DiskFull ? saved : folder;
        EXPECT_EQ(FilesBelow(target), QStringList());
        EXPECT_EQ(Value(home.params(database), QStringLiteral("SELECT COUNT(*) FROM SAISONEN WHERE OFFLINEDBERZEUGT = 'J'")).toInt(), 0);
        EXPECT_FALSE(Reported(out, QStringLiteral("Meldung: "), QStringLiteral("NICHT auf den Web-Server")))
            << "an upload was tried\n" << out.toStdString();
        EXPECT_TRUE(Reported(out, QStringLiteral("Status: Datenbank nicht erzeugt, nichts übertragen"), QString()))
            << out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, ProgramJobFailedCommit,
    ::testing::Values(FailureCase{"PoolImportCommitRefused", "pool", Failure::CommitRefused, "IMPORTMLDHEADER", false},
                      FailureCase{"PoolImportDiskFull", "pool", Failure::DiskFull, "", false},
                      FailureCase{"CompanionFillCommitRefused", "export", Failure::CommitRefused, "WETTKAEMPFE", true},
                      FailureCase{"SeasonMarkCommitRefused", "export", Failure::CommitRefused, "SAISONEN", false},
                      FailureCase{"CompanionExportDiskFull", "export", Failure::DiskFull, "", false}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the companion export on a full disk

// Where the target folder runs full: at the template's copy, or once the filled database is
// there and its archive is written.
enum class FullAt { TemplateCopy, Archive };

struct DiskFullCase {
    const char *name;
    FullAt at;
};

void PrintTo(const DiskFullCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgramJobCompanionDiskFull : public ::testing::TestWithParam<DiskFullCase>
{
};

// The sizes of the companion database and of its archive for the program's season: the build
// made once on a copy of the program's database.
std::pair<qint64, qint64> CompanionSizes(const ProgramHome &home)
{
    QTemporaryDir dir;
    const QString main = dir.filePath(QStringLiteral("LIGA.FDB"));
    QFile::copy(home.database(), main);
    QFile::setPermissions(main, QFile::ReadOwner | QFile::WriteOwner);
    Connection c;
    c.open(home.params(main));
    const int saison = Query(c, QStringLiteral("SELECT ACTIVESAISON_ID FROM EINSTELLUNGEN")).scalar().toInt();
    const QString target = dir.filePath(QStringLiteral("Probe.FDB"));
    BuildCompanionDatabase(c, CompanionTemplate(home), target, ConnectionParams(), ReadCompanionSeason(c, saison),
                           CompanionSettings());
    const qint64 database = QFileInfo(target).size();
    return {database, QFileInfo(PackCompanionDatabase(target)).size()};
}

TEST_P(ProgramJobCompanionDiskFull, SaysWhatCouldNotBeWrittenAndWhy)
{
    const DiskFullCase &c = GetParam();
    ProgramHome home;
    LoadSmallSeason(home, 600);
    WriteCompanionTemplate(home);
    qint64 room = QFileInfo(CompanionTemplate(home)).size() / 2;
    if (c.at == FullAt::Archive) {
        const auto [database, archive] = CompanionSizes(home);
        room = database + archive / 2;
    }
    const QString folder = home.path(QStringLiteral("Vandrello/Ziel"));
    QDir().mkpath(folder);
    const QString saved = home.path(QStringLiteral("Gesichert"));
    const QStringList command = DiskFullCommand(folder, saved, room);
    if (command.isEmpty())
        GTEST_SKIP() << "no mount namespace for a small file system (unshare --mount)";
    QProcess program;
    QProcessEnvironment env = home.environment(QStringLiteral("export"));
    env.insert(QStringLiteral("TNX_PRELOAD"), QStringLiteral(TNX_PROGRAM_DRIVER));
    program.setProcessEnvironment(env);
    program.start(command.first(), command.mid(1));
    QString out, errors;
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(program, out, errors));
    const int marked = Value(home.params(), QStringLiteral("SELECT COUNT(*) FROM SAISONEN WHERE OFFLINEDBERZEUGT = 'J'")).toInt();
    if (c.at == FullAt::TemplateCopy) {
        // The reason of the failed copy; nothing is left, the season stays open.
        EXPECT_TRUE(Reported(out, QStringLiteral("Meldung: "), QStringLiteral("Die Datenbankvorlage kann nicht nach ")))
            << out.toStdString();
        EXPECT_TRUE(Reported(out, QStringLiteral("Meldung: "), QStringLiteral("Kein freier Speicherplatz auf dem Gerät vorhanden")))
            << out.toStdString();
        EXPECT_TRUE(Reported(out, QStringLiteral("Status: Datenbank nicht erzeugt, nichts übertragen"), QString()))
            << out.toStdString();
        EXPECT_EQ(FilesBelow(saved), QStringList());
        EXPECT_EQ(marked, 0);
    } else {
        // The archive is what could not be written, and the full disk is why; no advice meant
        // for a lost server, no copy of the database by hand.
        EXPECT_TRUE(Reported(out, QStringLiteral("Meldung: "), QStringLiteral("Ihr ZIP-Archiv konnte nicht geschrieben werden")))
            << out.toStdString();
        EXPECT_TRUE(Reported(out, QStringLiteral("Meldung: "), QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei.")))
            << out.toStdString();
        EXPECT_FALSE(Reported(out, QStringLiteral("Meldung: "), QStringLiteral("sobald der Server wieder erreichbar ist")))
            << out.toStdString();
        EXPECT_FALSE(Reported(out, QStringLiteral("Meldung: "), QStringLiteral("kopieren Sie die Datei"))) << out.toStdString();
        // The fill ran through: the season is marked and its database stays.
        EXPECT_EQ(marked, 1);
        EXPECT_EQ(FilesBelow(saved), QStringList{QStringLiteral("RWK2025262026.FDB")});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Companion, ProgramJobCompanionDiskFull,
    ::testing::Values(DiskFullCase{"TemplateCopy", FullAt::TemplateCopy}, DiskFullCase{"Archive", FullAt::Archive}),
    [](const ::testing::TestParamInfo<DiskFullCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a library missing at its first use

// The libraries the program loads when it first needs them; a damaged one or one of another
// kind, first on the loader's path, fails the action that needs it with the library named,
// and the program goes on.
enum class Breakage {
    // A file by the library's name that is no library.
    NoLibrary,
    // A library that loads but lacks what the program calls (zlib under the other's name).
    LacksFunctions,
};

struct LibraryCase {
    const char *name;
    const char *file;
    Breakage breakage;
    const char *job;
    // The report that names the library: a message box or the e-mail dialog's log.
    const char *report;
};

void PrintTo(const LibraryCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgramJobMissingLibrary : public ::testing::TestWithParam<LibraryCase>
{
};

// The file of the zlib the system loads, found through one of its functions.
QString ZlibFile()
{
    void *zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    Dl_info info = {};
    if (!zlib || !dladdr(dlsym(zlib, "zlibVersion"), &info) || !info.dli_fname)
        return {};
    return QString::fromLocal8Bit(info.dli_fname);
}

TEST_P(ProgramJobMissingLibrary, TheActionFailsNamingTheLibraryAndTheProgramGoesOn)
{
    const LibraryCase &c = GetParam();
    const QString job = QString::fromLatin1(c.job);
    const QString file = QString::fromLatin1(c.file);
    ProgramHome home;
    const QString backups = home.path(QStringLiteral("Sicherung"));
    if (job == QLatin1String("sicherung")) {
        QDir().mkpath(backups);
        home.writeIni(QStringLiteral("[TfrDatensicherung]\r\ndeBackupPath.Text=%1\r\n").arg(backups));
    } else {
        LoadSmallSeason(home, 3);
    }
    if (job == QLatin1String("export")) {
        WriteCompanionTemplate(home);
        // A server that is never reached: the library is wanted before any connection.
        WriteSecurityIni(home, QStringLiteral("DatenUpdate"), {{QStringLiteral("FtpHost"), QStringLiteral("127.0.0.1")}});
    }
    const QString libraries = home.path(QStringLiteral("Bibliotheken"));
    QDir().mkpath(libraries);
    const QString broken = libraries + QLatin1Char('/') + file;
    if (c.breakage == Breakage::NoLibrary) {
        WriteBytes(broken, "keine Bibliothek");
    } else {
        const QString zlib = ZlibFile();
        ASSERT_FALSE(zlib.isEmpty()) << "zlib not found";
        ASSERT_TRUE(QFile::copy(zlib, broken)) << zlib.toStdString();
    }

    QProcess program;
    QProcessEnvironment env = home.environment(job);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TNX_PROGRAM_DRIVER));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TORNALBEX_EXE), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const auto killLeftOver = KillWhenLeft(program);
    const bool finished = program.waitForFinished(60000);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    ASSERT_TRUE(finished) << out.toStdString() << errors.toStdString();
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << out.toStdString() << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << out.toStdString() << errors.toStdString();
    // Past the failure the program went on to the end of the driver's work.
    EXPECT_TRUE(out.contains(QStringLiteral("\nEnde\n"))) << out.toStdString() << errors.toStdString();
    const QString head = QString::fromLatin1(c.report);
    const QString named = QStringLiteral("Die Bibliothek %1 kann nicht geladen werden").arg(file);
    EXPECT_TRUE(Reported(out, head, named)) << out.toStdString();
    if (c.breakage == Breakage::LacksFunctions) {
        EXPECT_TRUE(Reported(out, head, QStringLiteral("Ihr fehlt die Funktion "))) << out.toStdString();
    }
    if (job == QLatin1String("sicherung")) {
        // The login went on after the backup window; no archive was made.
        EXPECT_TRUE(out.contains(QStringLiteral("Hauptfenster: "))) << out.toStdString();
        EXPECT_EQ(FilesBelow(backups), QStringList());
    } else if (job == QLatin1String("tabelle")) {
        EXPECT_TRUE(Reported(out, head, QStringLiteral("konnte nicht geschrieben werden"))) << out.toStdString();
    } else if (job == QLatin1String("export")) {
        // The companion database stays on this computer.
        EXPECT_TRUE(Reported(out, head, QStringLiteral("Die Datei bleibt auf diesem Computer"))) << out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, ProgramJobMissingLibrary,
    ::testing::Values(LibraryCase{"ZipNoLibrary", TNX_ZIP_LIBRARY, Breakage::NoLibrary, "sicherung", "Meldung: "},
                      LibraryCase{"ZipLacksFunctions", TNX_ZIP_LIBRARY, Breakage::LacksFunctions, "sicherung", "Meldung: "},
                      LibraryCase{"XlsxNoLibrary", TNX_XLSXWRITER_LIBRARY, Breakage::NoLibrary, "tabelle", "Meldung: "},
                      LibraryCase{"XlsxLacksFunctions", TNX_XLSXWRITER_LIBRARY, Breakage::LacksFunctions, "tabelle", "Meldung: "},
                      LibraryCase{"CurlNoLibrary", TNX_CURL_LIBRARY, Breakage::NoLibrary, "export", "Meldung: "},
                      LibraryCase{"CurlLacksFunctions", TNX_CURL_LIBRARY, Breakage::LacksFunctions, "export", "Meldung: "},
                      LibraryCase{"GMimeNoLibrary", TNX_GMIME_LIBRARY, Breakage::NoLibrary, "mail", "Protokoll: "},
                      LibraryCase{"GMimeLacksFunctions", TNX_GMIME_LIBRARY, Breakage::LacksFunctions, "mail", "Protokoll: "}),
    [](const ::testing::TestParamInfo<LibraryCase> &info) { return std::string(info.param.name); });

} // namespace
