#pragma once

#include <QApplication>

// The application object: no exception may cross the event loop. A silent abort is swallowed,
// any other error is shown as an error message.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Module initialisation in the program's fixed order: the helper module (single-instance lock,
// date and time formats), the settings module (both INI files), the "c:\temp" folder, the
// German standard texts.
void InitModules();
