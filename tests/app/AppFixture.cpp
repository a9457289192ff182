/*
 * Builds a test program folder and tears it down. The constructor copies the empty database
 * template under each given name into the "Datenbank" folder, writes an INI pointing at that
 * folder, reads the program and security settings, resets the current user, and only then creates
 * the data module and publishes it as dmH. The destructor releases the module before clearing dmH
 * and the user. The login helpers only schedule answers through whenModal, so they must be called
 * before whatever opens the password dialog.
 */
#include "AppFixture.h"

#include "DataLogin.h"
#include "FRPrint.h"
#include "FreshDatabase.h"
#include "Paswort.h"
#include "ProgramEnd.h"
#include "Readini.h"
#include "Wexllib.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

AppFixture::AppFixture(const QStringList &databaseFiles)
{
    QDir().mkpath(databaseFolder());
    for (const QString &file : databaseFiles)
        QFile::copy(EmptyDatabaseTemplate(), databaseFolder() + QLatin1Char('/') + file);
    // The path ends in a slash, and the INI is written before the settings reads that follow.
    WriteBytes(home.file(ExeBaseName() + QStringLiteral(".INI")),
               "[Database]\r\nDataBaseProtocol=cpLocal\r\nDataBasePath=" + (databaseFolder() + QLatin1Char('/')).toUtf8() + "\r\n");
    ReadWriteProgramIni(kIniRead);
    ReadWriteSecurityIni(kIniRead);
    CurrentUser = TUser();
    // A test before this one may have ended its loop by a signal.
    SetProgramEnding(false);
    dm = std::make_unique<TdmH>();
    dmH = dm.get();
}

AppFixture::~AppFixture()
{
    dm.reset();
    dmH = nullptr;
    CurrentUser = TUser();
}

QString AppFixture::databaseFolder() const
{
    return home.file(QStringLiteral("Datenbank"));
}

void AppFixture::connect(const QString &file)
{
    dm->Connect(LoginConnectionParams(file));
}

void AnswerLogin(const QString &password, int fileRow)
{
    AppFixture::whenModal<TfrPaswort>([password, fileRow](TfrPaswort *dialog) {
        // A negative row keeps the dialog's own file choice.
        if (fileRow >= 0)
            dialog->flbDatenbanken->setCurrentRow(fileRow);
        dialog->edPasswort->setText(password);
        dialog->btnAnmelden->click();
        if (dialog->isVisible())
            dialog->btnAbbrechen->click();
    });
}

void CancelLogin()
{
    AppFixture::whenModal<TfrPaswort>([](TfrPaswort *dialog) { dialog->btnAbbrechen->click(); });
}

void CopyReportTemplates(const QString &folder)
{
    QDir().mkpath(folder);
    const QDir source(QStringLiteral(TNX_FRREPORTS_DIR));
    for (const QString &name : source.entryList({QStringLiteral("*.fr3"), QStringLiteral("*.txt")}, QDir::Files))
        QFile::copy(source.filePath(name), folder + QLatin1Char('/') + name);
}

void AppFixture::useReportTemplates()
{
    CopyReportTemplates(home.file(QStringLiteral("FRReports")));
    InstallPrintReportFormular();
}
