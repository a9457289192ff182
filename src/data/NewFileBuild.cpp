#include "NewFileBuild.h"

#include "Errors.h"
#include "StatementHold.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace {
char g_tempPath[4096];
volatile std::sig_atomic_t g_signal = 0;

// Only noted: a process ended inside a call of the embedded engine leaves the engine's shared
// memory locked, and every other program on this computer then waits for it for good. The build
// stops at its next statement, and the process ends by the signal once the file is gone.
void NoteSignal(int signal)
{
    g_signal = signal;
}

const int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

[[noreturn]] void Refuse(const QString &reason)
{
    throw AppError(QStringLiteral("Die Datenbank konnte nicht angelegt werden:\n") + reason);
}
} // namespace

void StopIfSignalled()
{
    if (g_signal)
        Refuse(QStringLiteral("abgebrochen"));
}

void BuildNewDatabaseFile(const QString &target, const std::function<void(const QString &path)> &build)
{
    const QFileInfo info(target);
    if (info.exists() || info.isSymLink())
        Refuse(QStringLiteral("Die Datei %1 besteht bereits.").arg(QDir::toNativeSeparators(target)));
    // A hidden name beside the target: the same file system, so that the name moves, not the data.
    const QString temp = info.absoluteDir().filePath(
        QStringLiteral(".%1.%2-%3.tmp")
            .arg(info.fileName())
            .arg(::getpid())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    const QByteArray tempName = QFile::encodeName(temp);
    const QByteArray targetName = QFile::encodeName(info.absoluteFilePath());
    if (size_t(tempName.size()) >= sizeof g_tempPath)
        Refuse(QStringLiteral("Der Pfad %1 ist zu lang.").arg(QDir::toNativeSeparators(target)));
    std::memcpy(g_tempPath, tempName.constData(), size_t(tempName.size()) + 1);

    g_signal = 0;
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction previous[std::size(kEndSignals)] = {};
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
        ::sigaction(kEndSignals[i], nullptr, &previous[i]);
        // Started to ignore it (in the background of a script, under nohup): it stays ignored.
        if (previous[i].sa_handler != SIG_IGN)
            ::sigaction(kEndSignals[i], &action, nullptr);
    }
    // Runs last: with the handlers as they were, the signal ends the process as it would have.
    const auto endBySignal = qScopeGuard([] {
        if (g_signal)
            std::raise(g_signal);
    });
    const auto cleanUp = qScopeGuard([&] {
        ::unlink(g_tempPath);
        for (size_t i = 0; i < std::size(kEndSignals); ++i)
            ::sigaction(kEndSignals[i], &previous[i], nullptr);
    });

    build(temp);
    StatementHold([] { return g_signal != 0; }).atEnd();
    if (g_signal)
        return;
    // Both give the name only when nothing has it yet; a file system without the first takes the
    // second, whose temporary name goes in cleanUp.
    if (::renameat2(AT_FDCWD, tempName.constData(), AT_FDCWD, targetName.constData(), RENAME_NOREPLACE) == 0)
        return;
    int error = errno;
    if ((error == EINVAL || error == ENOSYS) && ::link(tempName.constData(), targetName.constData()) == 0)
        return;
    if (error == EINVAL || error == ENOSYS)
        error = errno;
    Refuse(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(error))));
}

int RunNewFileTool(int argc, char **argv, const char *usage,
                   const std::function<void(const ConnectionParams &params, const ScriptCallbacks &callbacks)> &create)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    // An option the tool does not know must not become the name of a new file; a file whose
    // name begins with "-" is given with its folder ("./-Liga.FDB").
    if (args.size() == 2 && args[1].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "Unbekannte Option: %s\n", args[1].toLocal8Bit().constData());
        std::fputs(usage, stderr);
        return 2;
    }
    if (args.size() != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    // The client library would end its connections on SIGINT and SIGTERM by itself, an ignored
    // signal too; the build stops at its next statement instead.
    Connection::leaveSignalsToTheProgram();
    try {
        BuildNewDatabaseFile(QFileInfo(args[1]).absoluteFilePath(), [&create](const QString &path) {
            ConnectionParams params;
            params.path = path;
            StatementHold hold([] { return g_signal != 0; });
            ScriptCallbacks callbacks;
            callbacks.beforeStatement = [&hold](const QString &) {
                hold.beforeStatement();
                StopIfSignalled();
            };
            create(params, callbacks);
        });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", ExceptionText(e).toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
