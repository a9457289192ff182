#pragma once

#include <QApplication>
#include <QIcon>

#include <latch>
#include <thread>

// The application object: no exception may cross the event loop. A silent abort is swallowed,
// any other error is shown as an error message.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The program's own icon, drawn in every size a window manager asks for.
QIcon ProgramIcon();

// The program ends once its main window is gone (closed or hidden, not minimised), also while
// a dialog of its own is still up: no process stays behind without a window in its event loop.
void EndWithTheMainWindow(QWidget *mainWindow);

// Module initialisation in the program's fixed order: the helper module (single-instance lock,
// date and time formats), the settings module (both INI files), the "c:\temp" folder, the
// German standard texts.
void InitModules();
// The German texts of Qt's own dialogs and buttons.
void InstallQtTranslations();

// Reads the font configuration (some sixty files and the font caches) on a thread of its own
// while the application, the settings and the single-instance step start on the main thread;
// the login's first text would otherwise wait for it there. wait() before the first window.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    void wait();

private:
    // Set once the configuration is read: the thread's own end (its stack given back) is not
    // waited for before the first window.
    std::latch m_ready{1};
    std::jthread m_thread;
};
