// The program's start: from the start of the process to the first paint of the login dialog,
// on a program folder with its INI file and one database. Floor: a bare Qt Widgets program
// showing one window, started beside it the same way. Both run with the probe library
// preloaded, which ends a process right after that first paint; the two alternate, and the
// ratio is the median of the ratios of neighbouring runs.
//
//   bench_startup [--runs N]
//
// The display is the one of the environment (QT_QPA_PLATFORM, DISPLAY); without one, the
// offscreen platform. Under `xvfb-run -a` with QT_QPA_PLATFORM=xcb it is a real X server.
#include "Connection.h"
#include "EmptyDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr int kPainted = 42;

struct Sample {
    double wallMs = 0;
    double cpuMs = 0;
};

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Starts the program with the probe and waits for its end; -1 when it ended otherwise.
Sample Run(const QByteArray &program, const QList<QByteArray> &environment, const QString &scratch)
{
    // Nothing of the last run (lock file, local socket) is left to be cleaned up.
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    QFile::setPermissions(scratch, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::vector<char *> env;
    for (const QByteArray &e : environment)
        env.push_back(const_cast<char *>(e.constData()));
    env.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.constData()), nullptr};
    // What the programs say on their error channel is of no interest here.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = Now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {-1, -1};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall = Now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != kPainted)
        return {-1, -1};
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                       + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return {wall, cpu};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void Print(const char *what, const std::vector<Sample> &samples)
{
    std::vector<double> wall, cpu;
    for (const Sample &s : samples) {
        wall.push_back(s.wallMs);
        cpu.push_back(s.cpuMs);
    }
    std::printf("%-48s median %6.1f ms (min %6.1f, max %6.1f), processor %6.1f ms\n", what, Median(wall),
                *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()), Median(cpu));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 21;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i > 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());

    // A program folder as the run script prepares it: the INI names the database folder.
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("Tornalbex"));
    QDir().mkpath(home + QStringLiteral("/Datenbank"));
    ConnectionParams params;
    params.path = home + QStringLiteral("/Datenbank/Tornalbex.FDB");
    CreateEmptyDatabase(params);
    QFile ini(home + QStringLiteral("/Tornalbex.INI"));
    if (!ini.open(QIODevice::WriteOnly))
        return 2;
    ini.write(QStringLiteral("[Database]\r\nDataBaseServer=localhost\r\nDataBasePort=3050\r\nDataBaseProtocol=cpLocal\r\n"
                             "DataBasePath=%1/Datenbank/\r\n")
                  .arg(home)
                  .toLocal8Bit());
    ini.close();

    const QString scratch = dir.filePath(QStringLiteral("tmp"));
    QList<QByteArray> environment;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        for (const char *own : {"LD_PRELOAD=", "TMPDIR=", "XDG_RUNTIME_DIR=", "TORNALBEX_HOME=", "TNX_PROBE_WINDOW="})
            if (entry.startsWith(own))
                goto skip;
        environment.append(entry);
    skip:;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        environment.append("QT_QPA_PLATFORM=offscreen");
    environment.append("LD_PRELOAD=" TNX_STARTUP_PROBE);
    // Lock file and local socket of the single-instance step go to a folder of this benchmark,
    // so that another instance of the program on this machine does not count.
    environment.append("TMPDIR=" + scratch.toLocal8Bit());
    environment.append("XDG_RUNTIME_DIR=" + scratch.toLocal8Bit());
    QList<QByteArray> programEnvironment = environment;
    programEnvironment.append("TORNALBEX_HOME=" + home.toLocal8Bit());
    programEnvironment.append("TNX_PROBE_WINDOW=frPaswort");

    const QByteArray program = TNX_PROGRAM;
    const QByteArray bare = TNX_BARE_WINDOW;
    // Warm-up: libraries and files in the page cache for both.
    for (int i = 0; i < 2; ++i) {
        if (Run(program, programEnvironment, scratch).wallMs < 0 || Run(bare, environment, scratch).wallMs < 0) {
            std::printf("a start did not reach the first paint of its window\n");
            return 1;
        }
    }
    std::vector<Sample> programRuns, bareRuns;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        const Sample p = Run(program, programEnvironment, scratch);
        const Sample b = Run(bare, environment, scratch);
        if (p.wallMs < 0 || b.wallMs < 0) {
            std::printf("a start did not reach the first paint of its window\n");
            return 1;
        }
        programRuns.push_back(p);
        bareRuns.push_back(b);
        ratios.push_back(p.wallMs / b.wallMs);
    }
    Print("start to the login dialog's first paint:", programRuns);
    Print("floor, a bare Qt Widgets window's first paint:", bareRuns);
    std::printf("ratio to floor: %.2f\n", Median(ratios));
    return 0;
}
