#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QStatusBar;
class QToolButton;

// The login: choice of the database file, connection, structure check, user by password.
class TfrPaswort : public QDialog
{
    Q_OBJECT

public:
    explicit TfrPaswort(QWidget *parent = nullptr);

    QLineEdit *edPasswort = nullptr;
    QListWidget *flbDatenbanken = nullptr;
    QToolButton *btnAnmelden = nullptr;
    QToolButton *btnAbbrechen = nullptr;
    QToolButton *btnDatensicherung = nullptr;
    QLabel *lbInfo = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    // "Anmelden": connect, check the structure, identify the user.
    void CheckLogin();
    bool ConnectDatabase();
    bool LoginOk() const { return m_loginOk; }
    // The program is to end (structure refused).
    bool terminateRequested() const { return m_terminate; }

    // What the backup button opens; installed once the backup window exists.
    static void setBackupOpener(std::function<void()> opener);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillFileList();
    // Lists the files again, sizes the dialog and selects keepSelected when it is listed,
    // else the remembered choice.
    void showFiles(const QString &keepSelected);
    bool m_loginOk = false;
    bool m_terminate = false;
};

// Shows the login; true when a user logged in.
bool ShowLogin();
// The row the login preselects: with two or more files the remembered file while it is listed,
// else the remembered position; -1 for none.
int LoginPreselection(const QStringList &files, int storedIndex, const QString &storedName);
// The server text of the connection settings: the server, with "/" and the port for TCP/IP
// when the port is neither empty nor 3050.
QString LoginServerString(const QString &protocol, const QString &server, const QString &port);
