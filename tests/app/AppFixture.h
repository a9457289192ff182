#pragma once

#include "DM0.h"
#include "ScriptedUser.h"
#include "TempHome.h"

#include <QStringList>

#include <functional>
#include <memory>

// A program folder with database files in "Datenbank/", the settings read from it, and the
// data module; the scripted user answers the dialogs.
class AppFixture
{
public:
    // Copies of the empty database under these names.
    explicit AppFixture(const QStringList &databaseFiles = {QStringLiteral("LIGA.FDB")});
    ~AppFixture();

    QString databaseFolder() const;
    // Connects the data module to one of the files directly.
    void connect(const QString &file = QStringLiteral("LIGA.FDB"));
    // The program's report and text templates in the home's "FRReports" folder, and previews,
    // prints and PDFs going through the report executor.
    void useReportTemplates();
    // Runs `body` once the next modal dialog of type Dialog is shown (checked every 20 ms) during
    // this test.
    template <typename Dialog>
    static void whenModal(std::function<void(Dialog *)> body);

    TempHome home;
    ScriptedUser user;
    std::unique_ptr<TdmH> dm;
};

// Copies the program's report and text templates into `folder`.
void CopyReportTemplates(const QString &folder);

// Answers the next login dialog: chooses a file (when >= 0), types the password, "Anmelden";
// a second attempt answers "Abbrechen" so a wrong password cannot hang the test.
void AnswerLogin(const QString &password, int fileRow = -1);
// The next login dialog is cancelled.
void CancelLogin();

#include "TestScope.h"

#include <QApplication>
#include <QTimer>

template <typename Dialog>
void AppFixture::whenModal(std::function<void(Dialog *)> body)
{
    auto *timer = new QTimer(TestScope());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, body] {
        if (auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            body(d);
        }
    });
    timer->start();
}
