#pragma once

#include "Connection.h"
#include "ScriptRunner.h"

#include <QString>

#include <functional>

// For the command-line tools that create a file: `build` makes it under a temporary name in the
// target's folder, and only a whole file gets the target's name, without replacing a file that
// appeared there meanwhile. An error or SIGINT, SIGTERM or SIGHUP removes the temporary file
// (a signal then ends the process as it would have without the handler, once `build` has
// returned: it calls StopIfSignalled between its steps). A signal the process was started to
// ignore stays ignored. Throws AppError, its
// text beginning "Die Datenbank konnte nicht angelegt werden:", when the target exists or cannot
// be given its name; what `build` throws passes through.
void BuildNewDatabaseFile(const QString &target, const std::function<void(const QString &path)> &build);
// Throws AppError when a signal came during BuildNewDatabaseFile.
void StopIfSignalled();

// The whole command line of such a tool: "TOOL DATEI"; --help and -h print `usage`, another
// option is refused, and nothing is created then. `create` builds the database at the
// temporary path with the callbacks that stop it at the statement after a signal. The exit code.
int RunNewFileTool(int argc, char **argv, const char *usage,
                   const std::function<void(const ConnectionParams &params, const ScriptCallbacks &callbacks)> &create);
