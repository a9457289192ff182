#pragma once

#include <QString>

#include <functional>

// For the command-line tools that create a file: `build` makes it under a temporary name in the
// target's folder, and only a whole file gets the target's name, without replacing a file that
// appeared there meanwhile. An error or SIGINT, SIGTERM or SIGHUP removes the temporary file
// (a signal then ends the process as it would have without the handler, once `build` has
// returned: it calls StopIfSignalled between its steps). Throws AppError, its
// text beginning "Die Datenbank konnte nicht angelegt werden:", when the target exists or cannot
// be given its name; what `build` throws passes through.
void BuildNewDatabaseFile(const QString &target, const std::function<void(const QString &path)> &build);
// Throws AppError when a signal came during BuildNewDatabaseFile.
void StopIfSignalled();
