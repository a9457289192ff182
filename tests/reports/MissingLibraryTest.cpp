// libcurl missing at the first transfer, installed before the next: every transfer window names
// the library as what is missing where it shows its errors (protocol, status panel, error box),
// with no word of a server; the next attempt finds the library,
// without a restart. The test program looks for libraries first in a folder of its own (its run
// path), where a file by libcurl's name that is no library stands in for a missing one.
#include "ExchangeUpload.h"
#include "FTPTransfer.h"
#include "FtpTestServer.h"
#include "Nachrichten.h"
#include "Readini.h"
#include "ScriptedUser.h"
#include "SendEmail.h"
#include "TempHome.h"
#include "WebseiteExport.h"
#include "WidgetDriver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>

namespace {
const QString kLibrary = QStringLiteral(TNX_CURL_LIBRARY);

class MissingCurl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(QStringLiteral(TNX_LIBRARY_FOLDER)).exists());
        WriteBytes(broken, "keine Bibliothek");
        QDir().mkpath(home.file(QStringLiteral("server/rwk")));
        ASSERT_TRUE(server.started()) << server.errors().toStdString();
        server.useInSettings();
        WriteBytes(pdf, "%PDF-1.4 Tabelle");
    }

    void TearDown() override
    {
        QFile::remove(broken);
        ForgetFtpSettings();
        FtpVisHost.clear();
        FtpVisPasswort.clear();
        FtpVisRoot.clear();
    }

    // "Upload" of the last website script; the status panel, which holds the only error text.
    QString uploadScript() const
    {
        WriteBytes(home.file(QStringLiteral("RWKWebseiteExport.sql")), "DELETE FROM rwk_saisonen WHERE SAISON_ID = 1;\n");
        FtpVisHost = QStringLiteral("127.0.0.1");
        FtpVisPort = server.port();
        FtpVisUser = server.user;
        FtpVisPasswort = server.password;
        FtpVisRoot = QStringLiteral("/rwk/");
        TfrWebseiteExport w;
        w.show();
        Drive::Click(w.acUpload);
        return w.sbStatus->text();
    }

    // "Anmelden" of the message board; the error display.
    QString logIn() const
    {
        DataFtpRoot = QStringLiteral("/rwk/");
        TfrNachrichten w;
        w.show();
        w.pcMessages->setCurrentWidget(w.tsServer);
        Drive::Click(w.acLogin);
        DataFtpRoot.clear();
        return user.texts(QStringLiteral("error")).join(QLatin1Char('\n'));
    }

    // "Senden" in the FTP upload dialog; its protocol.
    QString sendTable() const
    {
        TfrFTPTransfer w;
        w.StartFolder = QStringLiteral("/rwk");
        w.UploadFiles << pdf;
        w.show();
        QTest::mouseClick(w.tbBeenden->widgetForAction(w.acSenden), Qt::LeftButton);
        return w.moProtokoll->toPlainText();
    }

    // "Senden" in the e-mail dialog; its send protocol.
    QString sendMail() const
    {
        TfrICSSendEmail dialog;
        dialog.edHost->setText(QStringLiteral("127.0.0.1"));
        dialog.edPort->setText(QString::number(ClosedPort()));
        dialog.edFrom->setText(QStringLiteral("rwk@gau.de"));
        dialog.edTo->setText(QStringLiteral("a@verein.de"));
        dialog.edSubject->setText(QStringLiteral("Tabelle Kreisliga"));
        dialog.memoBody->setPlainText(QStringLiteral("als Anlage erhalten Sie die Tabelle."));
        dialog.acSend->trigger();
        mailLogInFront = dialog.pcMain->currentWidget() == dialog.tsSendProtokoll;
        return dialog.moSendProtokoll->toPlainText();
    }

    // The e-mail dialog showed its send log after "Senden".
    mutable bool mailLogInFront = false;

    const QString broken = QStringLiteral(TNX_LIBRARY_FOLDER "/") + kLibrary;
    TempHome home;
    ScriptedUser user;
    FtpTestServer server{home.file(QStringLiteral("server"))};
    const QString pdf = home.file(QStringLiteral("out/Tabelle.pdf"));
};

TEST_F(MissingCurl, EveryTransferWindowNamesTheLibraryAndTheNextAttemptFindsIt)
{
    struct Window {
        const char *title;
        std::function<QString()> send;
        // The line of the protocol that names the library begins with this.
        QString head;
    };
    const QString named = QStringLiteral("Die Bibliothek %1 kann nicht geladen werden: ").arg(kLibrary);
    const Window windows[] = {
        {"FTP-Übertragung", [this] { return sendTable(); }, QStringLiteral("Übertragung fehlgeschlagen: ") + named},
        {"E-Mail", [this] { return sendMail(); }, QStringLiteral("LibraryError: ") + named},
        {"Vandrello Webseite-Export", [this] { return uploadScript(); }, QStringLiteral("Übertragung fehlgeschlagen: ") + named},
        {"Nachrichten", [this] { return logIn(); }, named},
    };
    for (const Window &w : windows) {
        SCOPED_TRACE(w.title);
        const QString protocol = w.send();
        const QStringList lines = protocol.split(QLatin1Char('\n')).filter(named);
        ASSERT_EQ(lines.size(), 1) << protocol.toStdString();
        EXPECT_TRUE(lines.first().startsWith(w.head)) << protocol.toStdString();
        // Nothing blames a server that was never asked.
        EXPECT_FALSE(protocol.contains(QStringLiteral("-Server ist fehlgeschlagen"))) << protocol.toStdString();
        EXPECT_FALSE(protocol.contains(QStringLiteral("erreichbar"))) << protocol.toStdString();
    }
    EXPECT_EQ(user.texts().size(), 1) << "only the message board shows it in a box: " << user.texts().join('|').toStdString();
    EXPECT_TRUE(mailLogInFront) << "the e-mail dialog's line was not to be seen";

    // The notice of the companion export and the data update after such an upload: the library,
    // the file left here and the copy by hand; no waiting for a server.
    ExchangeUpload upload;
    upload.account = server.account();
    upload.folders = {QStringLiteral("/rwk")};
    EXPECT_FALSE(upload.FTPConnect());
    const QString notice = upload.FailedUploadNotice(
        QStringLiteral("FEHLER: Das Daten-Update wurde NICHT im Internet bereitgestellt!"), upload.failure(), pdf,
        QStringLiteral("starten Sie das Daten-Update erneut, sobald der Server wieder erreichbar ist,"));
    EXPECT_TRUE(notice.contains(QStringLiteral("\r\n") + named)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("Die Datei bleibt auf diesem Computer: "))) << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(QStringLiteral("\r\nBitte kopieren Sie die Datei in den Ordner \"/rwk\" des FTP-Servers.")))
        << notice.toStdString();
    EXPECT_FALSE(notice.contains(QStringLiteral("erreichbar"))) << notice.toStdString();
    EXPECT_EQ(server.files(), QStringList());

    // The library is installed: the next "Senden" finds it.
    ASSERT_TRUE(QFile::remove(broken));
    const QString protocol = sendTable();
    EXPECT_FALSE(protocol.contains(named)) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("\nÜbertragung abgeschlossen\n"))) << protocol.toStdString();
    EXPECT_EQ(server.files(), QStringList({"rwk/Tabelle.pdf"}));
}
} // namespace
