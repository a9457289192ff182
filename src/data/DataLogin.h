#pragma once

#include "Connection.h"

#include <QString>

// The login's work on the database, done through the data module: the data module installs it
// as the login's backend when it is built.
void InstallDataLogin();

// The connection the settings and a chosen file name describe.
ConnectionParams LoginConnectionParams(const QString &fileName);
// Logs the built-in administrator in.
void LoginBuiltinAdmin();
