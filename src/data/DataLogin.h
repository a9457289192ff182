#pragma once

#include "Connection.h"

#include <QString>

// The login's work on the database, done through the data module.

// Closes an open connection.
void LoginDisconnect();
// Connects to the file of the database folder: empty when connected, else the reason in German,
// with the server's own words below it.
QString LoginConnectFile(const QString &fileName);
// Brings the structure to the program's version; false when it was refused.
bool LoginUpdateStructure();
// The user this password belongs to becomes the current user.
bool LoginWithPassword(const QString &password);

// The connection the settings and a chosen file name describe.
ConnectionParams LoginConnectionParams(const QString &fileName);
// Logs the built-in administrator in.
void LoginBuiltinAdmin();
