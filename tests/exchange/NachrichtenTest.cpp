/*
 * Drives the message-board window TfrNachrichten as a user would, against an FTP test server
 * process started for each test over a temporary home. SetUp points the global FTP settings at
 * that server, and TearDown closes the window and clears them. Tests click real buttons, grid
 * cells and tabs through QTest and let events settle before checking. ScriptedUser answers
 * questions and file dialogs and records each text shown, which tests read by kind such as "error"
 * or "question". Server failures are replayed per UploadFailure case, and WriteJp2 makes picture
 * files with OpenJPEG.
 */
#include "Nachrichten.h"
#include "FtpTestServer.h"
#include "GuardedConnect.h"
#include "NachrichtenBild.h"
#include "NumEdit.h"
#include "Readini.h"
#include "RtfReader.h"
#include "ScriptedUser.h"
#include "ServerProcess.h"
#include "UploadFailures.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <openjpeg.h>

#include <cstring>

namespace {
void Settle()
{
    // Slots started by a click or key can run from queued events. Processing them here lets the
    // checks see their outcome.
    QApplication::processEvents();
}

void Click(QAction *action)
{
    // The action is reached through its first visible button, not triggered directly, so a
    // disabled or hidden control fails the test as it would stop a user. A fatal failure ends only
    // this helper; a caller that must stop wraps it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    for (QObject *object : action->associatedObjects()) {
        auto *button = qobject_cast<QAbstractButton *>(object);
        if (button && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            Settle();
            return;
        }
    }
    FAIL() << "no visible button for " << action->objectName().toStdString();
}

void ClickRow(QTableWidget *grid, int row)
{
    // Column 1 holds the file name. A row of -1 from RowOf gives an invalid index and rectangle,
    // so a missing name fails here instead of clicking elsewhere.
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    ASSERT_TRUE(cell.isValid());
    // The cell's rectangle is in viewport coordinates, and the viewport is where the grid takes
    // mouse clicks.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    Settle();
}

void ClickTab(QTabWidget *tabs, QWidget *page)
{
    const int index = tabs->indexOf(page);
    // The click goes to the tab's own rectangle on the tab bar, so the page changes through the
    // tab bar's handling as for a user.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(index).center());
    Settle();
}

QStringList Names(const QTableWidget *grid)
{
    QStringList names;
    for (int row = 0; row < grid->rowCount(); ++row)
        names << (grid->item(row, 1) ? grid->item(row, 1)->text() : QString());
    return names;
}

int RowOf(const QTableWidget *grid, const QString &name)
{
    // Gives -1 when the name is not listed.
    return int(Names(grid).indexOf(name));
}

// A lossless JPEG 2000 file of one colour, written with OpenJPEG's encoder.
bool WriteJp2(const QString &path, int width, int height, QRgb colour)
{
    // Three 8-bit components at full resolution, one each for red, green and blue.
    opj_image_cmptparm_t parts[3];
    std::memset(parts, 0, sizeof parts);
    for (auto &part : parts) {
        part.dx = part.dy = 1;
        part.w = OPJ_UINT32(width);
        part.h = OPJ_UINT32(height);
        part.prec = 8;
    }
    opj_image_t *image = opj_image_create(3, parts, OPJ_CLRSPC_SRGB);
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    const int values[3] = {qRed(colour), qGreen(colour), qBlue(colour)};
    // Every sample of a plane gets the same value, so any pixel read back must equal colour.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < width * height; ++i)
            image->comps[c].data[i] = values[c];
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    // One layer at rate 0 keeps the data lossless, so the colour comes back exactly.
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    // OpenJPEG refuses an image smaller than 2 to the power numresolution - 1 in either direction.
    // A value of 2 allows the 16 by 8 picture the send test makes.
    parameters.numresolution = 2;
    opj_codec_t *codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_stream_t *stream = opj_stream_create_default_file_stream(QFile::encodeName(path).constData(), OPJ_FALSE);
    // The steps run in order and stop at the first that fails; ok tells which way it went.
    const bool ok = opj_setup_encoder(codec, &parameters, image) && opj_start_compress(codec, image, stream)
        && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    // All three objects are freed whatever the outcome.
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok;
}

class MessageBoardWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server serves the folder server under the temporary home. DataFtpRoot /web/daten/
        // plus Nachrichten is the folder serverFile points into.
        QDir().mkpath(home.file("server/web/daten/Nachrichten"));
        // The server adds the names in extra.txt to its listings, so "../x.rtf" shows up as a
        // listed name without any such file existing.
        WriteBytes(home.file("extra.txt"), "../x.rtf\n");
        server = std::make_unique<ServerProcess>(
            "ftp_server.py", QStringList{"--root", home.file("server"), "--user", "gau", "--password", "ftp-geheim",
                                         "--extra-listing", home.file("extra.txt")});
        ASSERT_TRUE(server->started()) << server->errors().toStdString();
        // The window connects with these globals, so they are set before it is made and shown.
        FtpHost = "127.0.0.1";
        FtpPort = server->port();
        FtpUser = "gau";
        FtpPasswort = "ftp-geheim";
        DataFtpRoot = "/web/daten/";
        window = std::make_unique<TfrNachrichten>();
        window->show();
        // The window must be exposed before clicks can reach its widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // The window goes first, while the server still runs. The other globals are cleared so the
        // next test starts empty; FtpPort and FtpUser are set anew by every SetUp.
        window.reset();
        FtpHost.clear();
        FtpPasswort.clear();
        DataFtpRoot.clear();
    }

    QString serverFile(const QString &name) const { return home.file("server/web/daten/Nachrichten/" + name); }
    QString localFile(const QString &name) const { return home.file("Nachrichten/" + name); }

    void login()
    {
        // The login button is clicked from the server page, where it is visible.
        ClickTab(window->pcMessages, window->tsServer);
        Click(window->acLogin);
        ASSERT_TRUE(window->client().isConnected()) << user.texts().join('|').toStdString();
    }

    // Members are destroyed in reverse order: window, server, user, then the temporary home.
    TempHome home;
    ScriptedUser user;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<TfrNachrichten> window;
};
} // namespace

TEST_F(MessageBoardWindow, StartsWithOnlyLoginAndEmptyGrids)
{
    EXPECT_TRUE(window->acLogin->isEnabled());
    for (QAction *action : {window->acDownloadFile, window->acDeleteFile, window->acSenden, window->acLogout})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    // Before any listing, both grids hold one blank row.
    EXPECT_EQ(Names(window->sgLocal), QStringList{QString()});
    EXPECT_EQ(Names(window->sgServer), QStringList{QString()});
    EXPECT_EQ(window->sgLocal->horizontalHeaderItem(3)->text(), "Größe");
    EXPECT_TRUE(QDir(home.file("Nachrichten")).exists()) << "the local folder is made when the list is built";
    EXPECT_EQ(window->edVereinNr->text(), "0");
    EXPECT_TRUE(window->picture().isNull());
}

TEST_F(MessageBoardWindow, FetchesALibreOfficeMessageAndShowsItsText)
{
    // Server names take the form number_clubnumber, as the send test shows with 0013_1042.
    QFile::copy(QStringLiteral(TNX_RTF_FIXTURES "/nachricht.rtf"), serverFile("0007_123.rtf"));
    WriteBytes(serverFile("0012_45.png"), "png");
    WriteBytes(serverFile("readme.txt"), "text");
    login();
    // The listing keeps the server's order, with the extra name last. Files that are not message
    // files are listed too.
    EXPECT_EQ(Names(window->sgServer), (QStringList{"0007_123.rtf", "0012_45.png", "readme.txt", "../x.rtf"}));
    EXPECT_FALSE(window->acLogin->isEnabled());
    EXPECT_TRUE(window->acLogout->isEnabled());

    ClickRow(window->sgServer, RowOf(window->sgServer, "0007_123.rtf"));
    Click(window->acDownloadFile);
    EXPECT_EQ(window->sbStatus->text(), "Download beendet");
    // The local copy must equal the server file byte for byte.
    EXPECT_EQ(ReadBytes(localFile("0007_123.rtf")), ReadBytes(serverFile("0007_123.rtf")));

    ClickTab(window->pcMessages, window->tsLocal);
    ASSERT_EQ(Names(window->sgLocal), QStringList{"0007_123.rtf"});
    EXPECT_FALSE(window->sgLocal->item(0, 2)->text().isEmpty());
    // Clicking a local RTF message switches the compose pages to the message page and loads its
    // text.
    ClickRow(window->sgLocal, 0);
    EXPECT_EQ(window->pcCompose->currentWidget(), window->tsNachricht);
    const QString text = window->reNachricht->toPlainText();
    EXPECT_TRUE(text.contains("Liebe Schützenbrüder, Ergebnisse hier ansehen.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Grüße, Ihr Kreisschützenmeister"));
    // The text is taken over without the link's target.
    EXPECT_FALSE(window->reNachricht->toHtml().contains("example.org")) << "links are not taken over";
}

// The board at the keyboard: Tab reaches the pages' tabs and the lists (on through the message's
// text, which does not keep it), the arrows turn the page and go through a list, F9 logs in, Ctrl+Return fetches the chosen message, and the local
// message the arrows move to shows as a click shows it.
TEST_F(MessageBoardWindow, AMessageIsFetchedAndReadByKeysAlone)
{
    QFile::copy(QStringLiteral(TNX_RTF_FIXTURES "/nachricht.rtf"), serverFile("0007_123.rtf"));
    WriteBytes(localFile("0002_1.rtf"), "{\\rtf1\\ansi Training f\\'e4llt aus.\\par}");
    QApplication::setActiveWindow(window.get());
    Settle();
    // The key goes to whichever widget has focus, as a real key would; it fails when no widget has
    // focus.
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "nothing takes key " << key;
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        Settle();
    };
    const auto tabTo = [&](QWidget *target) {
        // At most 40 Tab presses, so a focus chain that never reaches the target fails instead of
        // looping.
        for (int tabs = 0; tabs < 40 && QApplication::focusWidget() != target; ++tabs)
            press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target) << "Tab does not reach " << target->objectName().toStdString();
    };

    ASSERT_NO_FATAL_FAILURE(tabTo(window->pcMessages->tabBar()));
    // On the tab bar, Right moves from the local page to the server page.
    press(Qt::Key_Right);
    ASSERT_EQ(window->pcMessages->currentWidget(), window->tsServer);
    press(Qt::Key_F9);
    ASSERT_TRUE(window->client().isConnected()) << user.texts().join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(tabTo(window->sgServer));
    const int row = RowOf(window->sgServer, "0007_123.rtf");
    ASSERT_GE(row, 0);
    // Ctrl+Home puts the current row on row 0, and Down then moves row times.
    press(Qt::Key_Home, Qt::ControlModifier);
    for (int down = 0; down < row; ++down)
        press(Qt::Key_Down);
    ASSERT_EQ(window->sgServer->currentRow(), row);
    // Ctrl+Return fetches the current row's message.
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window->sbStatus->text(), "Download beendet");
    EXPECT_EQ(ReadBytes(localFile("0007_123.rtf")), ReadBytes(serverFile("0007_123.rtf")));

    ASSERT_NO_FATAL_FAILURE(tabTo(window->pcMessages->tabBar()));
    press(Qt::Key_Left);
    ASSERT_EQ(window->pcMessages->currentWidget(), window->tsLocal);
    // The local list is sorted by name.
    ASSERT_EQ(Names(window->sgLocal), (QStringList{"0002_1.rtf", "0007_123.rtf"}));
    ASSERT_NO_FATAL_FAILURE(tabTo(window->sgLocal));
    // Moving to the first row shows that message's text without a click.
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(window->reNachricht->toPlainText().trimmed(), QString::fromUtf8("Training fällt aus."));
    press(Qt::Key_Down);
    EXPECT_EQ(window->pcCompose->currentWidget(), window->tsNachricht);
    EXPECT_TRUE(window->reNachricht->toPlainText().contains("Liebe Schützenbrüder")) << window->reNachricht->toPlainText().toStdString();
}

TEST_F(MessageBoardWindow, AHostileListedNameIsRefused)
{
    login();
    // "../x.rtf" exists only in the listing.
    ClickRow(window->sgServer, RowOf(window->sgServer, "../x.rtf"));
    Click(window->acDownloadFile);
    ASSERT_EQ(user.texts("error").size(), 1);
    EXPECT_TRUE(user.texts("error").first().contains("../x.rtf"));
    // Nothing is written into the home above the local folder, nor into the local folder itself.
    EXPECT_FALSE(QFile::exists(home.file("x.rtf")));
    EXPECT_TRUE(QDir(home.file("Nachrichten")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(window->client().isConnected()) << "the session stays";
}

TEST_F(MessageBoardWindow, SendsAMessageWithAPictureAndReadsItBack)
{
    WriteBytes(serverFile("0012_45.png"), "png");
    const QString jp2 = home.file("bild.jp2");
    // A 16 by 8 picture in one colour.
    ASSERT_TRUE(WriteJp2(jp2, 16, 8, qRgb(200, 30, 60)));
    login();

    QTest::mouseClick(window->edVereinNr, Qt::LeftButton);
    // Selecting the old text first makes the typed 1042 replace the starting 0.
    window->edVereinNr->selectAll();
    QTest::keyClicks(window->edVereinNr, "1042");
    window->reNachricht->setFocus();
    QTest::keyClicks(window->reNachricht, "Bitte die Ergebnisse melden");

    ClickTab(window->pcCompose, window->tsBildanhang);
    // The scripted file dialog answers with the JPEG 2000 file.
    user.fileAnswers.push_back(jp2);
    Click(window->acBildLaden);
    ASSERT_FALSE(window->picture().isNull()) << user.texts().join('|').toStdString();
    EXPECT_EQ(window->picture().size(), QSize(16, 8));
    EXPECT_EQ(window->picture().pixel(3, 3), qRgb(200, 30, 60));
    Click(window->acBildOriginal);
    // Original size shows the picture unscaled; fitting scales it to the view, wider than 16.
    EXPECT_EQ(window->imBild->pixmap().size(), QSize(16, 8));
    Click(window->acBildAnpassen);
    EXPECT_GT(window->imBild->pixmap().width(), 16) << "fitted to the view";

    ClickTab(window->pcCompose, window->tsNachricht);
    Click(window->acSenden);
    ASSERT_TRUE(user.texts("error").isEmpty()) << user.texts("error").join('|').toStdString();

    QTextDocument sent;
    // The highest number listed on the server is 0012, so the send uses 13 with the typed club
    // number: 0013_1042, as RTF text plus the picture as PNG.
    RtfToDocument(ReadBytes(serverFile("0013_1042.rtf")), sent);
    EXPECT_EQ(sent.toPlainText(), "Bitte die Ergebnisse melden");
    const QImage png = QImage::fromData(ReadBytes(serverFile("0013_1042.png")), "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(16, 8));
    EXPECT_EQ(png.pixel(3, 3), qRgb(200, 30, 60));
    // A local copy of the sent text is kept.
    EXPECT_EQ(ReadBytes(localFile("0013_1042.rtf")), ReadBytes(serverFile("0013_1042.rtf")));
    EXPECT_GE(RowOf(window->sgServer, "0013_1042.png"), 0) << "listed again";

    // Without a picture only the text goes, under the next number.
    ClickTab(window->pcCompose, window->tsBildanhang);
    Click(window->acBildLoeschen);
    EXPECT_TRUE(window->picture().isNull());
    ClickTab(window->pcCompose, window->tsNachricht);
    Click(window->acSenden);
    // The next send takes number 14 and, with no picture, only the RTF.
    EXPECT_TRUE(QFile::exists(serverFile("0014_1042.rtf")));
    EXPECT_FALSE(QFile::exists(serverFile("0014_1042.png")));
}

TEST_F(MessageBoardWindow, PicturesFromClipboardAndLocalPng)
{
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    QApplication::clipboard()->setImage(red);
    ClickTab(window->pcCompose, window->tsBildanhang);
    // The clipboard picture comes in through acBildEinfuegen with its size kept.
    Click(window->acBildEinfuegen);
    EXPECT_EQ(window->picture().size(), QSize(40, 20));

    ASSERT_TRUE(red.save(localFile("0003_1.png"), "PNG"));
    Click(window->acBildLoeschen);
    ClickTab(window->pcCompose, window->tsNachricht);
    ClickTab(window->pcMessages, window->tsServer);
    // Switching away and back lets the local list show the PNG saved meanwhile.
    ClickTab(window->pcMessages, window->tsLocal);
    ClickRow(window->sgLocal, RowOf(window->sgLocal, "0003_1.png"));
    // Clicking a local PNG opens the picture page with it.
    EXPECT_EQ(window->pcCompose->currentWidget(), window->tsBildanhang);
    EXPECT_EQ(window->picture().pixel(1, 1), qRgb(255, 0, 0));

    WriteBytes(home.file("kein.jp2"), QByteArray("\x00\x00\x00\x0cjP  \r\n\x87\n", 12) + "kaputt");
    // These bytes make no readable picture, and LoadMessagePicture must give a null image for
    // them.
    EXPECT_TRUE(LoadMessagePicture(home.file("kein.jp2")).isNull());
}

TEST_F(MessageBoardWindow, DeletesOnTheServerAndLocallyAfterAsking)
{
    WriteBytes(serverFile("0001_1.rtf"), "{\\rtf1 a}");
    WriteBytes(localFile("0002_1.rtf"), "{\\rtf1 b}");
    login();
    ClickRow(window->sgServer, RowOf(window->sgServer, "0001_1.rtf"));
    // The first answer is No, so the server file stays; the next answer is Yes, which deletes the
    // file and its row.
    user.questionAnswers = {false};
    Click(window->acDeleteFile);
    EXPECT_TRUE(QFile::exists(serverFile("0001_1.rtf")));
    user.questionAnswers = {true};
    Click(window->acDeleteFile);
    EXPECT_FALSE(QFile::exists(serverFile("0001_1.rtf")));
    EXPECT_EQ(RowOf(window->sgServer, "0001_1.rtf"), -1);
    EXPECT_TRUE(user.texts("question").contains("Wollen Sie wirklich die Nachricht auf dem Server löschen?"));

    ClickTab(window->pcMessages, window->tsLocal);
    ClickRow(window->sgLocal, RowOf(window->sgLocal, "0002_1.rtf"));
    user.questionAnswers = {true};
    // Local deletion asks its own question.
    Click(window->acDeleteLocalFile);
    EXPECT_FALSE(QFile::exists(localFile("0002_1.rtf")));
    EXPECT_EQ(Names(window->sgLocal), QStringList{QString()});
    EXPECT_TRUE(user.texts("question").contains("Wollen Sie wirklich die Nachricht auf Ihrem System löschen?"));
}

TEST_F(MessageBoardWindow, LogoutAndCloseEndTheSession)
{
    login();
    Click(window->acLogout);
    EXPECT_FALSE(window->client().isConnected());
    EXPECT_EQ(Names(window->sgServer), QStringList{QString()});
    EXPECT_TRUE(window->acLogin->isEnabled());
    EXPECT_FALSE(window->acSenden->isEnabled());
    login();
    // Closing the window ends the session too.
    window->close();
    EXPECT_FALSE(window->client().isConnected());
}

TEST_F(MessageBoardWindow, LoginErrorsReachTheErrorDisplay)
{
    // Set before the click, so the login uses the wrong password.
    FtpPasswort = "falsch";
    ClickTab(window->pcMessages, window->tsServer);
    Click(window->acLogin);
    EXPECT_EQ(user.texts("error").size(), 1);
    EXPECT_FALSE(window->client().isConnected());
    EXPECT_TRUE(window->acLogin->isEnabled());
    // The wrong password must not appear in the error text.
    EXPECT_FALSE(user.texts("error").join('|').contains("falsch"));
}

// Every failure of the server reaches the error display with what failed in German before the
// server's words; a failed transfer also ends the status line with its reason.
class MessageBoardFailures : public MessageBoardWindow, public ::testing::WithParamInterface<UploadFailure>
{
};

TEST_P(MessageBoardFailures, TheMessageNamesWhatFailed)
{
    const UploadFailure &c = GetParam();
    // Reason gives the German start expected for this failure, with /web/fehlt as the refused
    // folder.
    const QString reason = Reason(c, QStringLiteral("/web/fehlt"));
    switch (c.failure) {
    // Each case breaks one thing before login: a closed port, a wrong password, or a data root the
    // server lacks. A lost server needs a working login first.
    case ServerFailure::RefusedConnection:
        FtpPort = ClosedPort();
        break;
    case ServerFailure::WrongPassword:
        FtpPasswort = "falsch";
        break;
    case ServerFailure::RefusedFolder:
        DataFtpRoot = "/web/fehlt/";
        break;
    case ServerFailure::GoneMidTransfer:
        break;
    }
    if (c.failure == ServerFailure::GoneMidTransfer) {
        login();
        // The server is made to end during the upload, after the login has succeeded.
        EndServerDuringUpload(window->client(), *server);
        window->reNachricht->setFocus();
        QTest::keyClicks(window->reNachricht, "Training faellt aus");
        Click(window->acSenden);
        EXPECT_TRUE(window->sbStatus->text().startsWith(QStringLiteral("Übertragung fehlgeschlagen: ") + reason))
            << window->sbStatus->text().toStdString();
    } else {
        ClickTab(window->pcMessages, window->tsServer);
        Click(window->acLogin);
        // A refused folder leaves the session standing, as the login left it.
        EXPECT_EQ(window->client().isConnected(), c.failure == ServerFailure::RefusedFolder);
    }
    ASSERT_EQ(user.texts("error").size(), 1);
    EXPECT_TRUE(user.texts("error").first().startsWith(reason)) << user.texts("error").first().toStdString();
    // The password never shows in the message.
    EXPECT_FALSE(user.texts("error").first().contains("ftp-geheim"));
}

// Each entry of kUploadFailures runs the test once, named by UploadFailureName.
INSTANTIATE_TEST_SUITE_P(Servers, MessageBoardFailures, ::testing::ValuesIn(kUploadFailures), UploadFailureName);

// The program's end while a message goes to the server is no failed upload: the sending ends
// with the program, without a message or a failed status.
TEST_F(MessageBoardWindow, TheProgramsEndDuringTheUploadIsNoFailure)
{
    login();
    const ProgramEndDuringUpload ending(window->client());
    // Taken before sending, so the comparison counts only this send's abort.
    const int aborts = SlotAbortCount();
    window->reNachricht->setFocus();
    QTest::keyClicks(window->reNachricht, "Training faellt aus");
    Click(window->acSenden);
    EXPECT_EQ(SlotAbortCount(), aborts + 1) << "the sending ends as the program does";
    EXPECT_EQ(user.texts("error"), QStringList());
    EXPECT_FALSE(window->sbStatus->text().contains(QStringLiteral("fehlgeschlagen"))) << window->sbStatus->text().toStdString();
}
