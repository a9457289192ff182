#pragma once

#include <QString>

// What the login dialog asks of the database. The dialog is on the screen before the database
// client is loaded; the data module installs this when it is built.
class LoginBackend
{
public:
    virtual ~LoginBackend() = default;
    // Closes an open connection.
    virtual void Disconnect() = 0;
    // Connects to the file of the database folder: empty when connected, else the reason in
    // German, with the server's own words below it.
    virtual QString ConnectFile(const QString &fileName) = 0;
    // Brings the structure to the program's version; false when it was refused.
    virtual bool UpdateStructure() = 0;
    // The user this password belongs to becomes the current user.
    virtual bool LoginByPassword(const QString &password) = 0;
    // The built-in administrator becomes the current user.
    virtual void LoginBuiltinAdmin() = 0;
};

// Null until the data module is built.
LoginBackend *InstalledLoginBackend();
void InstallLoginBackend(LoginBackend *backend);
