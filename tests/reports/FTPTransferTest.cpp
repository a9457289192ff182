#include "FTPTransfer.h"
#include "FtpTestServer.h"
#include "QtPrinters.h"
#include "Readini.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

namespace {
class FtpUpload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(home.file(QStringLiteral("server/rwk/2025")));
        ASSERT_TRUE(server.started()) << server.errors().toStdString();
        server.useInSettings();
        for (int i = 1; i <= 3; ++i)
            WriteBytes(home.file(QStringLiteral("out/Tabelle%1.pdf").arg(i)), QByteArray(2000 * i, char('a' + i)));
    }

    void TearDown() override { ForgetFtpSettings(); }

    QStringList protocol(const TfrFTPTransfer &w) const { return w.moProtokoll->toPlainText().split(QLatin1Char('\n')); }

    TempHome home;
    FtpTestServer server{home.file(QStringLiteral("server"))};
};
} // namespace

TEST_F(FtpUpload, EntersOrCreatesTheFoldersAndSendsEveryFile)
{
    TfrFTPTransfer w;
    w.StartFolder = QStringLiteral("/rwk");
    w.RemoteFolders = {QStringLiteral("2025"), QStringLiteral("LG"), QStringLiteral("Kurzform")};
    for (int i = 1; i <= 3; ++i)
        w.UploadFiles << home.file(QStringLiteral("out/Tabelle%1.pdf").arg(i));
    w.Display(QStringLiteral("Bereit zum Übertragen Tabelle1.pdf"));
    w.acSenden->trigger();

    const QStringList lines = protocol(w);
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Verbindung zum FTP-Server hergestellt "))) << lines.join('|').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Sende: ")).size(), 3);
    EXPECT_TRUE(lines.contains(QStringLiteral("Übertragung abgeschlossen")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Verbindung zum FTP-Server getrennt ")));
    EXPECT_EQ(w.sbCount->text(), QStringLiteral("Übertrage 3 von 3"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(ReadBytes(home.file(QStringLiteral("server/rwk/2025/LG/Kurzform/Tabelle%1.pdf").arg(i))),
                  QByteArray(2000 * i, char('a' + i)));
}

TEST_F(FtpUpload, AFileNamedLikeTheFolderIsNoFolder)
{
    WriteBytes(home.file(QStringLiteral("server/rwk/2025/LG")), "kein Ordner");
    TfrFTPTransfer w;
    w.StartFolder = QStringLiteral("/rwk");
    w.RemoteFolders = {QStringLiteral("2025"), QStringLiteral("LG")};
    w.UploadFiles << home.file(QStringLiteral("out/Tabelle1.pdf"));
    w.Senden();
    const QStringList lines = protocol(w);
    EXPECT_FALSE(lines.contains(QStringLiteral("Übertragung abgeschlossen"))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("550")).size() >= 1) << lines.join('|').toStdString();
    EXPECT_EQ(ReadBytes(home.file(QStringLiteral("server/rwk/2025/LG"))), QByteArray("kein Ordner"));
}

TEST_F(FtpUpload, WrongPasswordSendsNothing)
{
    FtpPasswort = QStringLiteral("falsch");
    TfrFTPTransfer w;
    w.UploadFiles << home.file(QStringLiteral("out/Tabelle1.pdf"));
    w.Senden();
    const QStringList lines = protocol(w);
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Verbindung zur FTP-Server war nicht möglich "))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("Sende")).isEmpty());
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("falsch"))) << "no password in the protocol";
}

TEST(FtpUploadText, RemainingTime)
{
    EXPECT_EQ(TfrFTPTransfer::RemainingTimeText(65), QStringLiteral("Restlaufzeit  0: 1: 5"));
    EXPECT_EQ(TfrFTPTransfer::RemainingTimeText(3600 + 600 + 12), QStringLiteral("Restlaufzeit  1:10:12"));
}
