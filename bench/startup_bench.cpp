// What the official waits for at the program's start, on a program folder with its INI file and
// one database, once with an empty database and once with the large district season:
//
// (a) From the start of the process to the main window on the screen, the access code typed
//     and Enter pressed at the login dialog's first paint. Floor: a bare Qt Widgets program's
//     start to its window's first paint, plus the floor of (b).
// (b) From Enter at the login to the main window on the screen. Floor: a fresh process that
//     attaches the same database through the same client library and runs one query.
//
// The program and the bare window run with the probe library preloaded (startup_probe.cpp),
// which types the code and notes the moments. Program, bare window and floor alternate; each
// ratio is the median of the ratios of one run of each, so that a machine whose speed drifts
// still gives a fair figure. The same ratios of the processor time spent are printed beside
// them: on a loaded machine the waits of the floor (loading the engine, its files) grow more
// than the program's work, and the processor time shows what the program itself adds.
//
//   bench_startup [--runs N] [--tiny] [--program FILE]
//
// --tiny loads a small season in place of the large one (a smoke run); --program measures
// another build of the program (one from before a change, say) in place of this one. The display is the one
// of the environment (QT_QPA_PLATFORM, DISPLAY); without one, the offscreen platform. Under
// `xvfb-run -a` with QT_QPA_PLATFORM=xcb it is a real X server.
#include "Connection.h"
#include "EmptyDatabase.h"
#include "LargeSeason.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr int kShown = 42;

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The moments a run noted (see startup_probe.cpp): the monotonic clock and the processor time
// of the process at each, with the run's start.
struct Run {
    bool ok = false;
    double start = 0;
    QHash<QString, double> at;
    QHash<QString, double> processorAt;
    double since(const char *what) const { return at.value(QString::fromLatin1(what)) - start; }
    double wall(const char *from, const char *to) const
    {
        return at.value(QString::fromLatin1(to)) - at.value(QString::fromLatin1(from));
    }
    double processor(const char *to) const { return processorAt.value(QString::fromLatin1(to)); }
    double processor(const char *from, const char *to) const { return processor(to) - processor(from); }
};

// Starts a program and waits for its end; ok when it ended with `status` and noted what it should.
Run Start(const QList<QByteArray> &command, const QList<QByteArray> &environment, const QString &scratch,
          const QString &times, int status)
{
    // Nothing of the last run (lock file, local socket, notes) is left over.
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    QFile::setPermissions(scratch, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::remove(times);
    std::vector<char *> env, argv;
    for (const QByteArray &e : environment)
        env.push_back(const_cast<char *>(e.constData()));
    env.push_back(nullptr);
    for (const QByteArray &a : command)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    // What the programs say on their channels is of no interest here.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    run.start = Now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int exitStatus = 0;
    waitpid(pid, &exitStatus, 0);
    QFile notes(times);
    if (!WIFEXITED(exitStatus) || WEXITSTATUS(exitStatus) != status || !notes.open(QIODevice::ReadOnly))
        return run;
    for (const QByteArray &line : notes.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3) {
            run.at.insert(QString::fromLatin1(parts[0]), parts[1].toDouble());
            run.processorAt.insert(QString::fromLatin1(parts[0]), parts[2].toDouble());
        }
    }
    run.ok = true;
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void Print(const char *what, const std::vector<double> &ms, const std::vector<double> &processorMs)
{
    std::printf("  %-52s median %7.1f ms (min %7.1f, max %7.1f), processor %7.1f ms\n", what, Median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), Median(processorMs));
}

// A program folder as the run script prepares it, its INI naming the database folder.
bool WriteIni(const QString &home)
{
    QFile ini(home + QStringLiteral("/Tornalbex.INI"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write(QStringLiteral("[Database]\r\nDataBaseServer=localhost\r\nDataBasePort=3050\r\nDataBaseProtocol=cpLocal\r\n"
                             "DataBasePath=%1/Datenbank/\r\n")
                  .arg(home)
                  .toLocal8Bit());
    return true;
}

struct Setting {
    const char *name;
    QString home;
    QString database;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 15;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i > 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());
    const bool tiny = args.contains(QStringLiteral("--tiny"));
    QByteArray programFile = TNX_PROGRAM;
    if (const qsizetype i = args.indexOf(QStringLiteral("--program")); i > 0 && i + 1 < args.size())
        programFile = args[i + 1].toLocal8Bit();

    QTemporaryDir dir;
    QList<Setting> settings{{"empty database", dir.filePath(QStringLiteral("Leer")), {}},
                            {tiny ? "small season" : "large season", dir.filePath(QStringLiteral("Gross")), {}}};
    for (Setting &s : settings) {
        QDir().mkpath(s.home + QStringLiteral("/Datenbank"));
        s.database = s.home + QStringLiteral("/Datenbank/Tornalbex.FDB");
        if (!WriteIni(s.home))
            return 2;
    }
    ConnectionParams params;
    params.path = settings[0].database;
    CreateEmptyDatabase(params);
    params.path = settings[1].database;
    const LargeSeason season = CreateLargeSeasonDatabase(params, tiny ? LargeSeasonSize::Tiny : LargeSeasonSize::District);
    std::printf("%s: %d teams, %d result reports, %d shooter rows\n", settings[1].name, season.teams, season.reports,
                season.shooterRows);

    const QString scratch = dir.filePath(QStringLiteral("tmp"));
    const QString times = dir.filePath(QStringLiteral("times"));
    QList<QByteArray> environment;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        bool own = false;
        for (const char *name : {"LD_PRELOAD=", "TMPDIR=", "XDG_RUNTIME_DIR=", "TORNALBEX_HOME=", "TNX_PROBE_"})
            own = own || entry.startsWith(name);
        if (!own)
            environment.append(entry);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        environment.append("QT_QPA_PLATFORM=offscreen");
    // Lock file and local socket of the single-instance step go to a folder of this benchmark,
    // so that another instance of the program on this machine does not count.
    environment.append("TMPDIR=" + scratch.toLocal8Bit());
    environment.append("XDG_RUNTIME_DIR=" + scratch.toLocal8Bit());
    environment.append("TNX_PROBE_TIMES=" + times.toLocal8Bit());
    QList<QByteArray> probed = environment;
    probed.append("LD_PRELOAD=" TNX_STARTUP_PROBE);

    bool allOk = true;
    for (const Setting &s : settings) {
        QList<QByteArray> programEnvironment = probed;
        programEnvironment.append("TORNALBEX_HOME=" + s.home.toLocal8Bit());
        programEnvironment.append("TNX_PROBE_CODE=zuna");
        const QList<QByteArray> program{programFile};
        const QList<QByteArray> bare{TNX_BARE_WINDOW};
        const QList<QByteArray> floor{TNX_ATTACH_FLOOR, s.database.toLocal8Bit(), times.toLocal8Bit()};

        std::vector<double> startMs, enterMs, bareMs, floorMs, ratioStart, ratioEnter;
        std::vector<double> startCpu, enterCpu, bareCpu, floorCpu, ratioStartCpu, ratioEnterCpu;
        // The first runs put libraries and files into the page cache and leave nothing to the
        // login's work on the structure; they do not count.
        for (int i = tiny ? -1 : -2; i < runs; ++i) {
            const Run p = Start(program, programEnvironment, scratch, times, kShown);
            const Run b = Start(bare, probed, scratch, times, kShown);
            const Run f = Start(floor, environment, scratch, times, 0);
            if (!p.ok || !b.ok || !f.ok || !p.at.contains(QStringLiteral("enter"))) {
                std::printf("%s: a run did not reach its end (program %d, bare window %d, floor %d)\n", s.name, p.ok, b.ok,
                            f.ok);
                return 1;
            }
            if (i < 0)
                continue;
            const double start = p.since("shown");
            const double enter = p.wall("enter", "shown");
            const double bareWindow = b.since("shown");
            const double attach = f.at.value(QStringLiteral("floor"));
            startMs.push_back(start);
            enterMs.push_back(enter);
            bareMs.push_back(bareWindow);
            floorMs.push_back(attach);
            ratioStart.push_back(start / (bareWindow + attach));
            ratioEnter.push_back(enter / attach);
            startCpu.push_back(p.processor("shown"));
            enterCpu.push_back(p.processor("enter", "shown"));
            bareCpu.push_back(b.processor("shown"));
            floorCpu.push_back(f.processor("floor"));
            ratioStartCpu.push_back(startCpu.back() / (bareCpu.back() + floorCpu.back()));
            ratioEnterCpu.push_back(enterCpu.back() / floorCpu.back());
        }
        std::printf("%s, %d runs, wall time (processor time):\n", s.name, runs);
        Print("(a) start to the main window, code typed at once:", startMs, startCpu);
        Print("    a bare Qt window's start to its first paint:", bareMs, bareCpu);
        Print("(b) Enter at the login to the main window:", enterMs, enterCpu);
        Print("    floor, attach and one query in a fresh process:", floorMs, floorCpu);
        const double a = Median(ratioStart);
        const double b = Median(ratioEnter);
        std::printf("(a) start to the main window, %s, goal 1.5 (processor time %.2f):\nratio to floor: %.2f\n",
                    s.name, Median(ratioStartCpu), a);
        std::printf("(b) Enter to the main window, %s, goal 2 (processor time %.2f):\nratio to floor: %.2f\n", s.name,
                    Median(ratioEnterCpu), b);
        allOk = allOk && a > 0 && b > 0;
    }
    return allOk ? 0 : 1;
}
