/*
 * Tests the mail sending, first through its plain text helpers: the attachment notice added to the
 * body and taken off again, the numbering of embedded JPEG pictures, and the choice of archive
 * names. The rest drives a TfrICSSendEmail dialog against SMTP server processes started per test;
 * smtp_server.py stores each mail it receives as a numbered .eml file, which a Python helper
 * parses into JSON parts. acSend->trigger returns only when the send has ended, and it runs the
 * event loop meanwhile, so timers started before it act in the middle of a send. ScriptedUser
 * records message boxes, beeps and opened files, and it answers file dialogs. SetProgramEnding and
 * SlotAbortCount are process-wide state, reset by scope guards in the tests that change them.
 */
#include "SendEmail.h"

#include "CurlSession.h"
#include "GuardedConnect.h"
#include "ProgramEnd.h"
#include "QtPrinters.h"
#include "ScriptedUser.h"
#include "ServerProcess.h"
#include "TempHome.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// The non-breaking space marks where a notice starts and ends, so that a notice can be told apart
// from the user's own blank lines.
const QString kNbsp = QString(QChar(0xA0));

// ---------------------------------------------------------------- notice

TEST(AttachmentNotice, ListsTheFilesBetweenTheMarkers)
{
    // The plain notice consists of two single-space lines and a nbsp line, a rule of 40
    // underscores, the heading, the file names without their folders, the rule again and a closing
    // line of two nbsp.
    const QStringList notice = AttachmentNotice({QStringLiteral("/x/Tabelle.pdf"), QStringLiteral("/y/Bild.jpg")});
    EXPECT_EQ(notice, (QStringList{QStringLiteral(" "), QStringLiteral(" "), kNbsp, QString(40, QLatin1Char('_')),
                                   QStringLiteral("Die Email enthält folgende Dateianlagen:"),
                                   QStringLiteral("Tabelle.pdf"), QStringLiteral("Bild.jpg"),
                                   QString(40, QLatin1Char('_')), kNbsp + kNbsp}));
    // The ZIP variant uses a 38-underscore rule, a two-line heading, the archive name, and each
    // packed file prefixed with " -".
    const QStringList zipped = ZipAttachmentNotice(QStringLiteral("Bericht1.ZIP"), {QStringLiteral("/x/Tabelle.pdf")});
    EXPECT_EQ(zipped, (QStringList{QStringLiteral(" "), QStringLiteral(" "), kNbsp, QString(38, QLatin1Char('_')),
                                   QStringLiteral("Die Email enthält eine ZIP-Dateianlage"),
                                   QStringLiteral("mit dem folgenden Inhalt:"), QStringLiteral("Bericht1.ZIP"),
                                   QStringLiteral(" -Tabelle.pdf"), QString(38, QLatin1Char('_')), kNbsp + kNbsp}));
}

// One removal case: title names the test instance, body is the input, and expected is what
// RemoveAttachmentNotice must return.
struct NoticeCase {
    const char *title;
    QStringList body;
    QStringList expected;
};

// Lets gtest print a case by its title instead of dumping the raw bytes of the lists.
void PrintTo(const NoticeCase &c, std::ostream *os)
{
    *os << c.title;
}

class NoticeRemoval : public ::testing::TestWithParam<NoticeCase> {};

// Only a notice with both its start and end markers is removed; text holding just one marker comes
// back unchanged.
TEST_P(NoticeRemoval, RemovesOnlyACompleteNotice)
{
    EXPECT_EQ(RemoveAttachmentNotice(GetParam().body), GetParam().expected);
}

const QStringList kText{QStringLiteral("Hallo"), QStringLiteral("Gruß")};
INSTANTIATE_TEST_SUITE_P(
    Bodies, NoticeRemoval,
    ::testing::Values(NoticeCase{"complete", kText + AttachmentNotice({QStringLiteral("a.pdf")}), kText},
                      NoticeCase{"zipped", kText + ZipAttachmentNotice(QStringLiteral("x.ZIP"), {QStringLiteral("a")}),
                                 kText},
                      NoticeCase{"none", kText, kText},
                      NoticeCase{"start_marker_only", kText + QStringList{QStringLiteral(" "), kNbsp},
                                 kText + QStringList{QStringLiteral(" "), kNbsp}},
                      NoticeCase{"end_marker_only", kText + QStringList{kNbsp + kNbsp},
                                 kText + QStringList{kNbsp + kNbsp}}),
    [](const ::testing::TestParamInfo<NoticeCase> &info) { return std::string(info.param.title); });

// ---------------------------------------------------------------- pictures and archive name

TEST(EmbedHtmlPictures, NumbersTheJpegReferencesInOrder)
{
    QList<MailPicture> pictures;
    // Only src values ending in lower-case .jpg are replaced, so c.JPG, d.png and the alt text
    // stay as they are. The file name is cut from a path with either slash or backslash and joined
    // to the given folder. Content ids run IMAGE1, IMAGE2 in document order.
    const QString html = EmbedHtmlPictures(
        QStringLiteral("<img src=\"bilder/a.jpg\"><img src=\"C:\\x\\b.jpg\"><img src=\"c.JPG\">"
                       "<img src=\"d.png\" alt=\"e.jpg\">"),
        QStringLiteral("/export/html"), pictures);
    EXPECT_EQ(html, QStringLiteral("<img src=\"cid:IMAGE1\"><img src=\"cid:IMAGE2\"><img src=\"c.JPG\">"
                                   "<img src=\"d.png\" alt=\"e.jpg\">"));
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(pictures[0].path, QStringLiteral("/export/html/a.jpg"));
    EXPECT_EQ(pictures[0].contentId, QStringLiteral("IMAGE1"));
    EXPECT_EQ(pictures[1].path, QStringLiteral("/export/html/b.jpg"));
    EXPECT_EQ(pictures[1].contentId, QStringLiteral("IMAGE2"));
}

// Archives go into EmailAnhang under the home folder with the extension forced to .ZIP. A given
// .zip ending is dropped, so "Bericht.zip" becomes Bericht1.ZIP once Bericht.ZIP exists, and the
// next free number is taken.
TEST(ZipAttachmentPath, TakesTheNextFreeNameInsideEmailAnhang)
{
    TempHome home;
    const QString folder = home.file(QStringLiteral("EmailAnhang"));
    EXPECT_EQ(ZipAttachmentPath(QStringLiteral("Bericht")), folder + QStringLiteral("/Bericht.ZIP"));
    WriteBytes(folder + QStringLiteral("/Bericht.ZIP"), "x");
    EXPECT_EQ(ZipAttachmentPath(QStringLiteral("Bericht.zip")), folder + QStringLiteral("/Bericht1.ZIP"));
    WriteBytes(folder + QStringLiteral("/Bericht1.ZIP"), "x");
    EXPECT_EQ(ZipAttachmentPath(QStringLiteral("Bericht")), folder + QStringLiteral("/Bericht2.ZIP"));
    // Names with folders, parent steps, backslashes or nothing at all must still give a clean path
    // directly inside the archive folder.
    for (const char *name : {"../../etc/x", "/tmp/y", "..\\z", "..", ""}) {
        const QFileInfo path(ZipAttachmentPath(QString::fromLatin1(name)));
        EXPECT_EQ(path.absolutePath(), folder) << name;
        EXPECT_EQ(QDir::cleanPath(path.filePath()), path.filePath()) << name;
        EXPECT_TRUE(path.fileName().endsWith(QStringLiteral(".ZIP"))) << name;
    }
}

// ---------------------------------------------------------------- sending through a real server

class SendEmailDialog : public ::testing::Test
{
protected:
    QString outDir() const { return home.file(QStringLiteral("out")); }

    // Starts smtp_server.py with its output folder and any extra flags, then fills the dialog with
    // a complete mail. User id and password stay empty, so no login is attempted.
    void startServer(const QStringList &arguments = {})
    {
        QDir().mkpath(outDir());
        server = std::make_unique<ServerProcess>(QStringLiteral("smtp_server.py"),
                                                 QStringList{QStringLiteral("--dir"), outDir()} + arguments);
        ASSERT_TRUE(server->started()) << server->errors().toStdString();
        dialog.edHost->setText(QStringLiteral("127.0.0.1"));
        dialog.edPort->setText(QString::number(server->port()));
        dialog.edUserID->clear();
        dialog.edPassword->clear();
        dialog.edFrom->setText(QStringLiteral("rwk@gau.de"));
        dialog.edTo->setText(QStringLiteral("a@verein.de"));
        dialog.edSubject->setText(QStringLiteral("Tabelle Kreisliga"));
        dialog.memoBody->setPlainText(QStringLiteral("als Anlage erhalten Sie das Dokument als PDF."));
    }

    QString attachment(const QString &name, const QByteArray &bytes)
    {
        const QString path = home.file(QStringLiteral("export/") + name);
        WriteBytes(path, bytes);
        return path;
    }

    QString log() const { return dialog.moSendProtokoll->toPlainText(); }
    // Reads the n-th stored mail; the server numbers its files from 1.eml upward.
    QJsonObject received(int n = 1) const { return ParseMailWithPython(outDir() + QStringLiteral("/%1.eml").arg(n)); }
    static QJsonArray parts(const QJsonObject &mail) { return mail.value(QStringLiteral("parts")).toArray(); }
    static QString text(const QJsonValue &part) { return part.toObject().value(QStringLiteral("text")).toString(); }
    static QByteArray data(const QJsonValue &part)
    {
        return QByteArray::fromBase64(part.toObject().value(QStringLiteral("data")).toString().toLatin1());
    }

    // The state after any send has ended: Send and Close are usable and Abort is not.
    bool buttonsIdle() const
    {
        return dialog.acSend->isEnabled() && dialog.acClose->isEnabled() && !dialog.acAbort->isEnabled();
    }

    TempHome home;
    ScriptedUser user;
    std::unique_ptr<ServerProcess> server;
    TfrICSSendEmail dialog;
};

TEST_F(SendEmailDialog, PlainMailWithAttachmentsIsSentAndNoticed)
{
    startServer();
    const QString pdf = attachment(QStringLiteral("Tabelle.pdf"), "%PDF-1.4 Tabelle");
    // Adding the same path twice keeps a single entry.
    dialog.AddAttachment(pdf);
    dialog.AddAttachment(pdf);
    EXPECT_EQ(dialog.lbAttachments->count(), 1);

    dialog.acSend->trigger();

    EXPECT_TRUE(dialog.Sent()) << log().toStdString();
    EXPECT_FALSE(dialog.Busy());
    EXPECT_TRUE(buttonsIdle());
    EXPECT_EQ(user.texts(QStringLiteral("information")), QStringList{QStringLiteral("EMail wurde gesendet an a@verein.de")});
    EXPECT_EQ(user.texts(QStringLiteral("beep")), QStringList{QStringLiteral("1")});
    // Each SMTP step is logged with Fehler=0, and the session ends with the disconnect and Meldung
    // 0.
    for (const char *line : {"Verbinde zum SMTP server...", "RequestDone Rq=Connect Fehler=0",
                             "RequestDone Rq=MailFrom Fehler=0", "RequestDone Rq=RcptTo Fehler=0",
                             "RequestDone Rq=Data Fehler=0", "RequestDone Rq=Quit Fehler=0", "Done !",
                             "Verbindung getrennt!", "Meldung: 0"})
        EXPECT_TRUE(log().contains(QString::fromLatin1(line))) << line;
    // With no user id there is no login, so neither the log nor the server's auth.log shows one.
    EXPECT_FALSE(log().contains(QStringLiteral("Auth")));
    EXPECT_FALSE(QFile::exists(outDir() + QStringLiteral("/auth.log")));

    const QJsonObject mail = received();
    const QString body = text(parts(mail).at(0));
    // The notice follows the user's text directly: its two single-space lines, then the nbsp start
    // marker.
    EXPECT_TRUE(body.startsWith(QStringLiteral("als Anlage erhalten Sie das Dokument als PDF.\n \n \n") + kNbsp))
        << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Die Email enthält folgende Dateianlagen:\nTabelle.pdf\n")));
    EXPECT_EQ(parts(mail).at(1).toObject().value(QStringLiteral("filename")).toString(), QStringLiteral("Tabelle.pdf"));
    EXPECT_EQ(data(parts(mail).at(1)), QByteArray("%PDF-1.4 Tabelle"));
}

TEST_F(SendEmailDialog, ZippedAttachmentsWithPasswordGoAsOneArchive)
{
    startServer();
    // An existing Bericht.ZIP forces the next name, Bericht1.ZIP.
    WriteBytes(home.file(QStringLiteral("EmailAnhang/Bericht.ZIP")), "schon da");
    dialog.AddAttachment(attachment(QStringLiteral("Tabelle.pdf"), "%PDF-1.4 Tabelle"));
    dialog.AddAttachment(attachment(QStringLiteral("Schnitte.pdf"), "%PDF-1.4 Schnitte"));
    dialog.chkZip->setChecked(true);
    dialog.edZIPName->setText(QStringLiteral("Bericht"));
    dialog.edZIPPasswort->setText(QStringLiteral("Kreis7!"));

    dialog.acSend->trigger();
    ASSERT_TRUE(dialog.Sent()) << log().toStdString();

    const QString archive = home.file(QStringLiteral("EmailAnhang/Bericht1.ZIP"));
    ASSERT_TRUE(QFile::exists(archive));
    const QJsonArray sent = parts(received());
    // Both PDFs travel as one archive, so the mail has just the text part and the archive, and the
    // notice lists the packed files.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(1).toObject().value(QStringLiteral("filename")).toString(), QStringLiteral("Bericht1.ZIP"));
    EXPECT_EQ(data(sent.at(1)), ReadBytes(archive));
    EXPECT_TRUE(text(sent.at(0)).contains(QStringLiteral("mit dem folgenden Inhalt:\nBericht1.ZIP\n -Tabelle.pdf\n -Schnitte.pdf\n")));

    const QString received = home.file(QStringLiteral("received.zip"));
    WriteBytes(received, data(sent.at(1)));
    // Needs the unzip tool on the path. The right password extracts the file's bytes, and a wrong
    // one makes unzip fail, which shows the archive is encrypted.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-P"), QStringLiteral("Kreis7!"), QStringLiteral("-p"), received,
                                          QStringLiteral("Schnitte.pdf")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0);
    EXPECT_EQ(unzip.readAllStandardOutput(), QByteArray("%PDF-1.4 Schnitte"));
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-P"), QStringLiteral("falsch"), QStringLiteral("-p"), received});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_NE(unzip.exitCode(), 0);
}

// SetHtmlFile sends the page with its pictures embedded, and it writes the rewritten page as
// convert.htm beside the source. The UTF-8 umlauts must arrive intact. Logo.JPG is neither
// rewritten nor attached, so there are four parts: plain text, HTML, and the two pictures with
// their Content-IDs.
TEST_F(SendEmailDialog, HtmlFileGoesWithEmbeddedPicturesAndConvertHtm)
{
    startServer();
    const QString folder = home.file(QStringLiteral("html"));
    QDir().mkpath(folder);
    for (const char *name : {"a.jpg", "b.jpg"}) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(name[0] == 'a' ? Qt::red : Qt::green);
        image.save(folder + QLatin1Char('/') + QLatin1String(name), "JPG");
    }
    const QString htmlFile = folder + QStringLiteral("/Tabelle.htm");
    WriteBytes(htmlFile, "<html><body><img src=\"bilder/a.jpg\"><p>Gr\xC3\xBC\xC3\x9F" "e</p>"
                         "<img src=\"b.jpg\"><img src=\"Logo.JPG\"></body></html>");
    dialog.SetHtmlFile(htmlFile);

    dialog.acSend->trigger();
    ASSERT_TRUE(dialog.Sent()) << log().toStdString();

    const QString expectedHtml = QStringLiteral("<html><body><img src=\"cid:IMAGE1\"><p>Grüße</p>"
                                                "<img src=\"cid:IMAGE2\"><img src=\"Logo.JPG\"></body></html>");
    EXPECT_EQ(QString::fromUtf8(ReadBytes(folder + QStringLiteral("/convert.htm"))), expectedHtml);
    const QJsonArray sent = parts(received());
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent.at(0).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("text/plain"));
    EXPECT_EQ(text(sent.at(1)).trimmed(), expectedHtml);
    EXPECT_EQ(sent.at(2).toObject().value(QStringLiteral("cid")).toString(), QStringLiteral("<IMAGE1>"));
    EXPECT_EQ(data(sent.at(2)), ReadBytes(folder + QStringLiteral("/a.jpg")));
    EXPECT_EQ(sent.at(3).toObject().value(QStringLiteral("cid")).toString(), QStringLiteral("<IMAGE2>"));
    EXPECT_EQ(data(sent.at(3)), ReadBytes(folder + QStringLiteral("/b.jpg")));
}

TEST_F(SendEmailDialog, RefusedRecipientFailsAndASecondSendKeepsOneNotice)
{
    // The server answers 550 to this recipient only, so the second send below, to another address,
    // succeeds.
    startServer({QStringLiteral("--refuse-rcpt"), QStringLiteral("falsch@verein.de")});
    dialog.AddAttachment(attachment(QStringLiteral("Tabelle.pdf"), "%PDF"));
    dialog.edTo->setText(QStringLiteral("falsch@verein.de"));

    dialog.acSend->trigger();
    EXPECT_FALSE(dialog.Sent());
    EXPECT_TRUE(buttonsIdle());
    // The server's reply line is followed by the error code and the stop message, each on its own
    // line.
    EXPECT_TRUE(log().contains(QStringLiteral("RequestDone Rq=RcptTo Fehler=550 5.1.1 Empfaenger unbekannt\nError: 550\nFehler, stop.")))
        << log().toStdString();
    const QStringList warnings = user.texts(QStringLiteral("warning"));
    ASSERT_EQ(warnings.size(), 1);
    // The warning joins its parts with \r\n and a lone \r, then gives the German reason before the
    // server's words.
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Das Email konnte nicht versendet werden.\r\n"
                                                      "Schauen Sie auf das Protokoll.\rFehlernummer: 550")));
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Empfaenger unbekannt")));
    // What failed in German, before the server's words.
    EXPECT_TRUE(warnings[0].endsWith(QStringLiteral("\r\nDer SMTP-Server hat die Nachricht abgelehnt. 550 5.1.1 Empfaenger unbekannt")))
        << warnings[0].toStdString();
    // A failure brings the log page forward.
    EXPECT_EQ(dialog.pcMain->currentWidget(), dialog.tsSendProtokoll);

    dialog.edTo->setText(QStringLiteral("a@verein.de"));
    dialog.acSend->trigger();
    ASSERT_TRUE(dialog.Sent()) << log().toStdString();
    const QString body = dialog.memoBody->toPlainText();
    // After the failed send the body keeps a single notice, so a repeated send replaces the
    // earlier notice instead of adding a second one.
    EXPECT_EQ(body.count(QStringLiteral("Die Email enthält folgende Dateianlagen:")), 1);
    EXPECT_EQ(text(parts(received()).at(0)).count(QStringLiteral("Die Email enthält folgende Dateianlagen:")), 1);
}

TEST_F(SendEmailDialog, AfterAFailedSendTheLogShowsItsEnd)
{
    startServer({QStringLiteral("--refuse-rcpt"), QStringLiteral("falsch@verein.de")});
    dialog.edTo->setText(QStringLiteral("falsch@verein.de"));
    // Earlier sessions filled the log; the user works on the text page meanwhile.
    for (int i = 1; i <= 150; ++i)
        dialog.SendLog(QStringLiteral("frühere Zeile %1").arg(i));
    // The window must be shown and exposed, or the scroll bar of the log would have no real range
    // to check.
    dialog.resize(640, 480);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.pcMain->setCurrentWidget(dialog.tsText);

    dialog.acSend->trigger();
    ASSERT_FALSE(dialog.Sent());
    ASSERT_EQ(dialog.pcMain->currentWidget(), dialog.tsSendProtokoll);
    QTest::qWait(50); // the page lays itself out
    const QScrollBar *bar = dialog.moSendProtokoll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the log is longer than its view";
    EXPECT_EQ(bar->value(), bar->maximum());
    // The last lines, the failure among them, are on screen.
    const QPlainTextEdit *view = dialog.moSendProtokoll;
    const QTextBlock last = view->document()->lastBlock();
    // The last block is the closing Meldung line, and its line rectangle must lie inside the
    // viewport, not only at the end of the scroll range.
    EXPECT_EQ(last.text(), QStringLiteral("Meldung: 550"));
    const QRect lastLine = view->cursorRect(QTextCursor(last));
    EXPECT_TRUE(view->viewport()->rect().contains(lastLine)) << "last line at y " << lastLine.y();
    EXPECT_TRUE(log().contains(QStringLiteral("Fehler, stop.")));
    dialog.close();
}

TEST_F(SendEmailDialog, RefusedLoginIsLoggedWithoutThePassword)
{
    // The server accepts only another password, so the login fails with 535.
    startServer({QStringLiteral("--user"), QStringLiteral("rwk"), QStringLiteral("--password"), QStringLiteral("richtig")});
    dialog.edUserID->setText(QStringLiteral("rwk"));
    dialog.edPassword->setText(QStringLiteral("Geheim-falsch"));
    // With the log page shown, the SMTP dialogue goes into the log as well.
    dialog.pcMain->setCurrentWidget(dialog.tsSendProtokoll);

    dialog.acSend->trigger();
    EXPECT_FALSE(dialog.Sent());
    EXPECT_TRUE(log().contains(QStringLiteral("> AUTH LOGIN"))) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("RequestDone Rq=Auth Fehler=535")));
    EXPECT_TRUE(log().contains(QStringLiteral("Meldung: 535")));
    EXPECT_FALSE(log().contains(QStringLiteral("Geheim-falsch")));
    // The password must not be in the log, neither in plain form nor in the base64 form that AUTH
    // LOGIN sends.
    EXPECT_FALSE(log().contains(QString::fromLatin1(QByteArray("Geheim-falsch").toBase64())));
    ASSERT_EQ(user.texts(QStringLiteral("warning")).size(), 1);
    EXPECT_TRUE(user.texts(QStringLiteral("warning"))[0].contains(QStringLiteral("Fehlernummer: 535")));
    EXPECT_TRUE(user.texts(QStringLiteral("warning"))[0].contains(QStringLiteral("\r\nDer SMTP-Server hat die Anmeldung abgelehnt. 535")))
        << user.texts(QStringLiteral("warning"))[0].toStdString();
}

TEST_F(SendEmailDialog, AbortEndsAHangingSendAndTheWindowStaysOpenMeanwhile)
{
    // With --stall the server never answers, so the send can end only through the abort.
    startServer({QStringLiteral("--stall")});
    dialog.show();
    bool openWhileBusy = false;
    bool animated = false;
    // Fires inside the send's event loop, 200 ms in. The progress bar must be visible, and a close
    // request must leave the window open and Close disabled while the send is busy.
    QTimer::singleShot(200, &dialog, [&] {
        animated = dialog.findChild<QProgressBar *>()->isVisible();
        dialog.close();
        openWhileBusy = dialog.isVisible() && dialog.Busy() && !dialog.acClose->isEnabled();
        dialog.acAbort->trigger();
    });
    dialog.acSend->trigger();
    EXPECT_TRUE(openWhileBusy);
    EXPECT_TRUE(animated);
    // The bar is hidden only after the tool bar's layout events have run.
    QCoreApplication::processEvents(); // the tool bar lays itself out again
    EXPECT_FALSE(dialog.findChild<QProgressBar *>()->isVisible());
    EXPECT_FALSE(dialog.Sent());
    EXPECT_TRUE(buttonsIdle());
    EXPECT_TRUE(log().contains(QStringLiteral("Abbrechen...\nVerbindung getrennt!")));
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
}

// The program's end while the server keeps the mail waiting is no failed send: no warning, no
// failure in the log; the window is ready again.
TEST_F(SendEmailDialog, TheProgramsEndDuringAHangingSendIsNoFailure)
{
    startServer({QStringLiteral("--stall")});
    // SetProgramEnding sets a process-wide flag; the guard clears it even when an expectation
    // fails, so later tests send normally.
    const auto goOn = qScopeGuard([] { SetProgramEnding(false); });
    const int aborts = SlotAbortCount();
    QTimer::singleShot(200, &dialog, [] { SetProgramEnding(); });
    QElapsedTimer sending;
    sending.start();
    dialog.acSend->trigger();
    // Not a speed: a session merely taken away from the client would still be closed the polite
    // way, waiting two minutes for the silent server; this guards against that wait.
    EXPECT_LT(sending.elapsed(), 30000);
    // The program's end goes through the abort path exactly once, yet it raises no warning and
    // logs no error.
    EXPECT_EQ(SlotAbortCount(), aborts + 1) << "the send ends as the program does";
    EXPECT_EQ(user.texts(QStringLiteral("warning")), QStringList());
    EXPECT_FALSE(dialog.Sent());
    EXPECT_FALSE(dialog.Busy());
    EXPECT_TRUE(buttonsIdle());
    EXPECT_FALSE(log().contains(QStringLiteral("Fehler"))) << log().toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("Meldung: "))) << log().toStdString();
}

// The same while the attachments are packed: the packing stops, and no error of it is logged.
TEST_F(SendEmailDialog, TheProgramsEndWhileTheAttachmentsArePackedIsNoFailure)
{
    startServer();
    // 4 MiB of data so that packing is still to come when the zero-delay timer fires at the first
    // event processing.
    dialog.AddAttachment(attachment(QStringLiteral("Tabelle.pdf"), QByteArray(4 * 1024 * 1024, 'p')));
    dialog.chkZip->setChecked(true);
    dialog.edZIPName->setText(QStringLiteral("Bericht"));
    const auto goOn = qScopeGuard([] { SetProgramEnding(false); });
    const int aborts = SlotAbortCount();
    // Comes with the first events the send lets run, before the packing.
    QTimer::singleShot(0, &dialog, [] { SetProgramEnding(); });
    dialog.acSend->trigger();
    EXPECT_EQ(SlotAbortCount(), aborts + 1) << "the send ends as the program does";
    EXPECT_EQ(user.texts(QStringLiteral("warning")), QStringList());
    EXPECT_TRUE(buttonsIdle());
    EXPECT_FALSE(log().contains(QStringLiteral("Error"))) << log().toStdString();
    // Packing stopped before any archive was written, and no mail reached the server.
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("EmailAnhang/Bericht.ZIP"))));
    EXPECT_FALSE(QFile::exists(outDir() + QStringLiteral("/1.eml")));
}

// A send that fails before the conversation says why in the log, which comes forward.
TEST_F(SendEmailDialog, UnreadableAttachmentEndsTheSendInTheLog)
{
    startServer();
    // The file is never written, so the send ends before it connects to the server.
    dialog.AddAttachment(home.file(QStringLiteral("export/fehlt.pdf")));
    dialog.pcMain->setCurrentWidget(dialog.tsAttachments);
    dialog.acSend->trigger();
    EXPECT_FALSE(dialog.Sent());
    EXPECT_FALSE(dialog.Busy());
    EXPECT_TRUE(buttonsIdle());
    EXPECT_TRUE(log().contains(QStringLiteral("AppError: Die Datei ") + home.file(QStringLiteral("export/fehlt.pdf"))))
        << log().toStdString();
    EXPECT_EQ(dialog.pcMain->currentWidget(), dialog.tsSendProtokoll);
    // This failure goes only to the log, with no warning box and no mail stored.
    EXPECT_TRUE(user.texts(QStringLiteral("warning")).isEmpty());
    EXPECT_FALSE(QFile::exists(outDir() + QStringLiteral("/1.eml")));
}

// The server took the mail and never answers the goodbye: the send ends five seconds later at
// most, the window painting meanwhile, and the mail counts as sent.
TEST_F(SendEmailDialog, AMailTheServerTookIsSentThoughItsGoodbyeGoesUnanswered)
{
    // stalling_server.py with "smtp quit" takes the mail and then holds the conversation at QUIT.
    ServerProcess stalling(QStringLiteral("stalling_server.py"), {QStringLiteral("smtp"), QStringLiteral("quit")});
    ASSERT_TRUE(stalling.started()) << stalling.errors().toStdString();
    dialog.edHost->setText(QStringLiteral("127.0.0.1"));
    dialog.edPort->setText(QString::number(stalling.port()));
    dialog.edFrom->setText(QStringLiteral("rwk@gau.de"));
    dialog.edTo->setText(QStringLiteral("a@verein.de"));
    dialog.edSubject->setText(QStringLiteral("Tabelle Kreisliga"));
    dialog.memoBody->setPlainText(QStringLiteral("als Anlage erhalten Sie das Dokument als PDF."));
    dialog.show();
    QElapsedTimer sinceTick;
    qint64 longestWait = 0;
    QTimer ticks;
    ticks.setInterval(20);
    // Ticks every 20 ms while the send runs the events; the largest gap between two ticks is how
    // long the window went without its events.
    QObject::connect(&ticks, &QTimer::timeout, &dialog, [&] {
        if (sinceTick.isValid())
            longestWait = std::max(longestWait, sinceTick.elapsed());
        sinceTick.restart();
    });
    ticks.start();
    QElapsedTimer sending;
    sending.start();
    dialog.acSend->trigger();
    ticks.stop();
    // kGoodbyeMilliseconds bounds the wait for the unanswered goodbye; the extra 3000 ms covers
    // connecting and sending.
    EXPECT_LT(sending.elapsed(), kGoodbyeMilliseconds + 3000) << "the goodbye was waited for longer";
    EXPECT_LT(longestWait, 1000) << "the window waited that long for its events";
    EXPECT_TRUE(stalling.lines().contains("GOT QUIT")) << stalling.lines().join(' ').toStdString();
    EXPECT_TRUE(dialog.Sent()) << log().toStdString();
    EXPECT_TRUE(buttonsIdle());
    EXPECT_EQ(user.texts(QStringLiteral("information")), QStringList{QStringLiteral("EMail wurde gesendet an a@verein.de")});
    EXPECT_TRUE(user.texts(QStringLiteral("warning")).isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("RequestDone Rq=Data Fehler=0"))) << log().toStdString();
    // A goodbye without an answer still ends with Meldung 0, and the mail counts as sent.
    EXPECT_TRUE(log().endsWith(QStringLiteral("Verbindung getrennt!\nMeldung: 0"))) << log().toStdString();
}

TEST_F(SendEmailDialog, SendLogKeepsItsLastLines)
{
    // After 250 lines only the newest 201 remain, 50 through 250, so the 49 oldest have been
    // dropped.
    for (int i = 1; i <= 250; ++i)
        dialog.SendLog(QString::number(i));
    const QStringList lines = log().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 201);
    EXPECT_EQ(lines.first(), QStringLiteral("50"));
    EXPECT_EQ(lines.last(), QStringLiteral("250"));
}

TEST_F(SendEmailDialog, AttachmentPageAddsOpensAndDeletes)
{
    const QString picture = attachment(QStringLiteral("Bild.jpg"), "jpg");
    dialog.SetPictureFolder(home.file(QStringLiteral("export")));
    // Both dialogs answer with the same file, and the second insert adds nothing.
    user.fileAnswers = {picture, picture};
    dialog.acInsertAttachment->trigger();
    dialog.acInsertAttachment->trigger();
    ASSERT_EQ(dialog.Attachments(), QStringList{picture});

    dialog.lbAttachments->setCurrentRow(0);
    // A double click opens the file, which ScriptedUser records under "open".
    emit dialog.lbAttachments->itemDoubleClicked(dialog.lbAttachments->item(0));
    EXPECT_EQ(user.texts(QStringLiteral("open")), QStringList{picture});

    // Deletes the current row, which was set above.
    dialog.acDeleteAttachment->trigger();
    EXPECT_TRUE(dialog.Attachments().isEmpty());
}

// The header grows, in pixels, to make room when the ZIP fields show, and it shrinks back while
// the box is unchecked.
TEST_F(SendEmailDialog, ZipFieldsShowWithTheCheckBox)
{
    dialog.show();
    QWidget *header = dialog.edZIPName->parentWidget()->parentWidget();
    EXPECT_EQ(header->height(), 167);
    EXPECT_FALSE(dialog.edZIPName->isVisible());
    dialog.chkZip->setChecked(true);
    EXPECT_EQ(header->height(), 223);
    EXPECT_TRUE(dialog.edZIPName->isVisible());
}
// ---------------------------------------------------------------- the abort button while a server waits

struct AbortCase {
    const char *point; // where stalling_server.py holds the conversation
    bool delivered;    // the server had taken the message by then
};

class SendEmailAbort : public ::testing::TestWithParam<AbortCase>
{
protected:
    TempHome home;
    ScriptedUser user;
    TfrICSSendEmail dialog;
};

// Counts the window's paint events: the window keeps painting while the send waits.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Each point stops the server, and the abort must end the wait within a second. The window must
// keep getting events and paint meanwhile.
TEST_P(SendEmailAbort, EndsTheWaitAtOnceAndTheWindowPaintsMeanwhile)
{
    const AbortCase &c = GetParam();
    ServerProcess server(QStringLiteral("stalling_server.py"), {QStringLiteral("smtp"), QString::fromLatin1(c.point)});
    ASSERT_TRUE(server.started()) << server.errors().toStdString();
    dialog.edHost->setText(QStringLiteral("127.0.0.1"));
    dialog.edPort->setText(QString::number(server.port()));
    dialog.edFrom->setText(QStringLiteral("rwk@gau.de"));
    dialog.edTo->setText(QStringLiteral("a@verein.de"));
    dialog.edSubject->setText(QStringLiteral("Tabelle Kreisliga"));
    dialog.memoBody->setPlainText(QStringLiteral("als Anlage erhalten Sie die Tabelle."));
    // Larger than the buffers of both ends, so that the server that stops reading holds the data.
    const QString table = home.file(QStringLiteral("export/Tabelle.pdf"));
    // 3 MiB of data, so the stopping server blocks the writer instead of buffering the mail.
    WriteBytes(table, QByteArray(3 * 1024 * 1024, 'p'));
    dialog.AddAttachment(table);
    dialog.show();
    PaintCounter counter;
    dialog.installEventFilter(&counter);

    // Runs only when the send lets the events run: its ticks show how long the window waited.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int paintsBefore = -1;
    QElapsedTimer sinceAbort;
    QElapsedTimer holding;
    QTimer ticks;
    ticks.setInterval(20);
    // Until the server prints HOLD, the ticks only watch for it. After that they note the paint
    // count, ask for a repaint, and press Abort once the hold has lasted 1.5 s.
    QObject::connect(&ticks, &QTimer::timeout, &dialog, [&] {
        if (sinceTick.isValid())
            longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.restart();
        if (!holding.isValid()) {
            if (server.waitForLine("HOLD", 0))
                holding.start();
            return;
        }
        if (paintsBefore < 0)
            paintsBefore = counter.paints;
        dialog.update();
        // A while inside the wait, then the user presses the button.
        if (holding.elapsed() > 1500 && !sinceAbort.isValid()) {
            sinceAbort.start();
            dialog.acAbort->trigger();
        }
    });
    ticks.start();
    dialog.acSend->trigger();
    ticks.stop();
    ASSERT_TRUE(holding.isValid()) << "the server never held: " << server.lines().join(' ').toStdString();
    ASSERT_TRUE(sinceAbort.isValid());
    // Not a speed: a wait that ignores the button lasts until the server's time-out (minutes).
    EXPECT_LT(sinceAbort.elapsed(), 1000);
    // libcurl's own waits run the events about once a second.
    EXPECT_LT(longestGap, 2500) << "the window waited that long for its events";
    // At least one paint came after the hold began, so the window painted during the wait.
    EXPECT_GT(counter.paints, paintsBefore) << "no paint while the send waited";
    EXPECT_TRUE(dialog.acSend->isEnabled() && dialog.acClose->isEnabled() && !dialog.acAbort->isEnabled());
    // Only at the quit point had the server taken the mail, so only there does an aborted send
    // count as sent.
    EXPECT_EQ(dialog.Sent(), c.delivered);
    EXPECT_TRUE(dialog.moSendProtokoll->toPlainText().contains(QStringLiteral("Abbrechen...")));
}

INSTANTIATE_TEST_SUITE_P(Points, SendEmailAbort,
                         ::testing::Values(AbortCase{"greeting", false}, AbortCase{"tls", false}, AbortCase{"data", false},
                                           AbortCase{"dot", false}, AbortCase{"quit", true}),
                         [](const ::testing::TestParamInfo<AbortCase> &info) { return std::string(info.param.point); });
} // namespace
