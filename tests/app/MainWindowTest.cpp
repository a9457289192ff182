/*
 * Tests of the program's main window, `TfrMain1`, driven the way a user would drive it. Each test
 * builds its own `AppFixture`, which holds the database context `dmH`. Some tests seed tables
 * through `app.connect()` and `Query` and then disconnect, so that `Startup()` makes its own
 * connection through the login dialog. `AnswerLogin` or `CancelLogin` must be called before
 * `Startup()` so the dialog finds its answer, and `app.user` both supplies the answers to
 * questions and records the texts shown. `RegisterWindowOpeners` binds the actions to their
 * windows; a test that replaces an opener registers the real ones again afterwards.
 */
#include "AppFixture.h"
#include "Application.h"
#include "BaseChild.h"
#include "Benutzer.h"
#include "ListBase.h"
#include "DbControls.h"
#include "DownloadMeldungen.h"
#include "Errors.h"
#include "FTPTransfer.h"
#include "Main1.h"
#include "Openers.h"
#include "ProgramEnd.h"
#include "Query.h"
#include "Readini.h"
#include "SendEmail.h"
#include "ServerProcess.h"
#include "TestScope.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {
// A season with its discipline and district; returns its key.
int AddSeason(const QString &name, const QString &hidden = QStringLiteral("N"))
{
    // The discipline and district rows use UPDATE OR INSERT … MATCHING, so a second call in the
    // same database reuses key 1 instead of failing on a duplicate key. Every season made here
    // therefore refers to discipline 1 and district 1.
    Connection &db = dmH->coTNLX;
    db.execute(QStringLiteral("UPDATE OR INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, DISZIPLIN, ZENTELWERTUNG) "
                              "VALUES (1, '1.10', 'Luftgewehr', 'N') MATCHING (DISZIPLIN_ID)"));
    db.execute(QStringLiteral("UPDATE OR INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (1, 12, 'Süd') MATCHING (GAU_ID)"));
    // The key comes from the generator, so two calls in one database give two distinct keys; the
    // same value is inserted and returned.
    const int id = int(db.genId(QStringLiteral("GEN_SAISONEN_ID")));
    // AUSBLENDEN takes `hidden`: the callers pass "N" for a shown season and "J" for a hidden one.
    // The sport year is fixed at 2025, which `GetSportjahr` later reports.
    Query q(db, QStringLiteral("INSERT INTO SAISONEN (SAISON_ID, DISZIPLIN_ID, GAU_ID, BEZEICHNUNG, SPORTJAHR, AUSBLENDEN, "
                               "OFFLINEDBERZEUGT) VALUES (:ID, 1, 1, :B, 2025, :A, 'N')"));
    q.setParam(QStringLiteral("ID"), id);
    q.setParam(QStringLiteral("B"), name);
    q.setParam(QStringLiteral("A"), hidden);
    q.execute();
    return id;
}

// There is no WHERE clause, so every row of EINSTELLUNGEN gets the key, and nothing checks that a
// season with that key exists.
void StoreActiveSeason(int id)
{
    Query q(dmH->coTNLX, QStringLiteral("UPDATE EINSTELLUNGEN SET ACTIVESAISON_ID = :ID"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
}
} // namespace

TEST(MainWindow, StartsToTheMainWindowWithTheAccessCode)
{
    AppFixture app;
    RegisterWindowOpeners();
    // The login answer is queued after the window is built but before `Startup()` shows the
    // dialog; "zuna" logs in as the user shown as "Admin".
    TfrMain1 main;
    AnswerLogin(QStringLiteral("zuna"));
    ASSERT_TRUE(main.Startup());
    main.show();
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Angemeldete Datenbank: LIGA.FDB"));
    EXPECT_EQ(main.sbUser->text(), QStringLiteral("Angemeldet: Admin"));
    EXPECT_EQ(main.lbSaison->text(), QStringLiteral("Saison nicht ausgewählt!"));
    // Without an active season acLigen stays disabled, while the season-independent actions are
    // enabled.
    EXPECT_FALSE(main.action(QStringLiteral("acLigen"))->isEnabled());
    EXPECT_TRUE(main.action(QStringLiteral("acBenutzer"))->isEnabled());
    EXPECT_TRUE(main.action(QStringLiteral("acPaesse"))->isEnabled());
    EXPECT_EQ(main.tvNavigator->topLevelItem(0)->text(0), QStringLiteral("Stammdaten"));
    EXPECT_EQ(main.tvNavigator->topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("Benutzer"));

    // Focusing the navigator's node opens the user window.
    main.tvNavigator->setCurrentItem(main.tvNavigator->topLevelItem(0)->child(0)->child(0));
    // Only making the node current, with no click, must open exactly one MDI child, and it must be
    // the user window.
    ASSERT_EQ(main.mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(main.mdiArea->subWindowList().first()->widget()->objectName(), QStringLiteral("frBenutzer"));
}

TEST(MainWindow, CancelledLoginEndsTheProgram)
{
    AppFixture app;
    TfrMain1 main;
    CancelLogin();
    // `CancelLogin` makes the dialog cancel, and `Startup()` then reports false, the caller's sign
    // to end the program.
    EXPECT_FALSE(main.Startup());
}

TEST(MainWindow, ActiveSeasonIsTheStoredVisibleOne)
{
    // The three cases are: a visible stored season becomes active; a hidden one ("J") does not;
    // and a stored key with no season row does not. Each case builds a fresh fixture, so nothing
    // carries over between cases.
    struct Case { bool hidden; bool deleted; bool active; };
    for (const Case &c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        AppFixture app;
        app.connect();
        AddSeason(QStringLiteral("Erste"));
        const int id = AddSeason(QStringLiteral("Herbst 2025"), c.hidden ? QStringLiteral("J") : QStringLiteral("N"));
        // For the "deleted" case, id + 50 is stored, a key that neither season added in this fresh
        // database has.
        StoreActiveSeason(c.deleted ? id + 50 : id);
        // Disconnecting here makes `Startup()` connect anew through the login, reading the stored
        // active season on the way.
        dmH->Disconnect();

        // The acLigen opener is replaced by one that does nothing; the loop's end at 133 registers
        // the real openers again, so later tests do not inherit it.
        SetActionOpener(QStringLiteral("acLigen"), [] {});
        TfrMain1 main;
        AnswerLogin(QStringLiteral("zuna"));
        ASSERT_TRUE(main.Startup());
        if (c.active) {
            // The label shows the season's name, then the discipline's number and name from
            // `AddSeason`'s row in brackets.
            EXPECT_EQ(main.lbSaison->text(), QStringLiteral("Herbst 2025 [1.10 Luftgewehr ]"));
            EXPECT_TRUE(main.action(QStringLiteral("acLigen"))->isEnabled());
            EXPECT_EQ(dmH->ActiveSaisonID(), id);
            EXPECT_EQ(dmH->GetSportjahr(), 2025);
        } else {
            EXPECT_EQ(main.lbSaison->text(), QStringLiteral("Saison nicht ausgewählt!"));
            EXPECT_FALSE(main.action(QStringLiteral("acLigen"))->isEnabled());
            // 0 means no active season; falling back to "Erste", the other season in the list,
            // would also fail here.
            EXPECT_EQ(dmH->ActiveSaisonID(), 0) << "not silently the first season of the list";
        }
        // Either way the season stands in blue at the right of the menu bar, whole.
        main.show();
        // qWait(0) lets the events from show() run, so the geometry and the grab reflect the
        // laid-out menu bar.
        QTest::qWait(0);
        const QImage bar = main.menuBar()->grab().toImage();
        const QRect label = main.lbSaison->geometry();
        EXPECT_LE(label.right(), bar.width() - 1);
        // The label ends inside the bar and is at least as wide as its size hint, so its text is
        // not clipped.
        EXPECT_GE(label.width(), main.lbSaison->sizeHint().width());
        int blue = 0;
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = label.left(); x <= label.right(); ++x) {
                const QColor pixel = bar.pixelColor(x, y);
                // A pixel counts when blue > 150 and red and green are both < 100; the bool adds 0
                // or 1 to the count.
                blue += pixel.blue() > 150 && pixel.red() < 100 && pixel.green() < 100;
            }
        EXPECT_GT(blue, 20) << "pixels of the season's text in blue";
    }
    RegisterWindowOpeners();
}

TEST(MainWindow, LoggingInAgainClosesTheChildrenFirst)
{
    AppFixture app;
    RegisterWindowOpeners();
    TfrMain1 main;
    AnswerLogin(QStringLiteral("zuna"));
    ASSERT_TRUE(main.Startup());
    auto *window = ShowChildForm<TfrBenutzer>(0);
    ASSERT_NE(window, nullptr);

    // A window with unposted edits whose question is answered No stops the new login.
    window->qr1->insert();
    // `questionAnswers` answers the questions in the order they are asked; false stands for No.
    app.user.questionAnswers = {false};
    EXPECT_EQ(main.acAnmeldenExecute(), TfrMain1::LoginOutcome::ChildRefused);
    EXPECT_EQ(main.mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{QStringLiteral("Wollen Sie wirklich alle änderungen verwerfen?")});

    app.user.questionAnswers = {true};
    AnswerLogin(QStringLiteral("zuna"));
    // Yes discards the insert, the child closes, and the new login uses the queued "zuna".
    EXPECT_EQ(main.acAnmeldenExecute(), TfrMain1::LoginOutcome::LoggedIn);
    EXPECT_TRUE(main.mdiArea->subWindowList().isEmpty());

    CancelLogin();
    // Cancelling the renewed login yields Terminate rather than keeping the old session.
    EXPECT_EQ(main.acAnmeldenExecute(), TfrMain1::LoginOutcome::Terminate);
}

TEST(MainWindow, LevelTenUserIsRefusedTheUserWindow)
{
    AppFixture app;
    app.connect();
    // A user at PRGKEY 10 whose stored password is `HashPasswort("karl")`, which the login with
    // "karl" at 172 is then accepted against.
    Query q(dmH->coTNLX, QStringLiteral("INSERT INTO BENUTZER (BENUTZERID, PASSWORT, USERNAME, PRGKEY) VALUES (1, :P, 'Karl', 10)"));
    q.setParam(QStringLiteral("P"), HashPasswort(QStringLiteral("karl")));
    q.execute();
    dmH->Disconnect();
    RegisterWindowOpeners();
    TfrMain1 main;
    AnswerLogin(QStringLiteral("karl"));
    ASSERT_TRUE(main.Startup());
    EXPECT_EQ(main.sbUser->text(), QStringLiteral("Angemeldet: Karl"));
    // The refusal ends inside the action's slot: nothing escapes into Qt's frames.
    EXPECT_NO_THROW(main.action(QStringLiteral("acBenutzer"))->trigger());
    EXPECT_TRUE(main.mdiArea->subWindowList().isEmpty());
    EXPECT_EQ(app.user.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Für diese aktion haben Sie keine Berechtigung")});
}

TEST(MainWindow, BackgroundChoicesExcludeEachOther)
{
    AppFixture app;
    TfrMain1 main;
    QAction *tile = main.action(QStringLiteral("acHintergrundTile"));
    QAction *gradient = main.action(QStringLiteral("acHintergrundGradiant"));
    // The gradient is checked first, so that checking the tile has something to exclude.
    gradient->trigger();
    tile->trigger();
    EXPECT_TRUE(tile->isChecked());
    EXPECT_FALSE(gradient->isChecked());
    // A checked tile shows as a texture brush; unchecking it removes that brush without
    // re-checking the gradient.
    EXPECT_EQ(main.mdiArea->background().style(), Qt::TexturePattern);
    tile->trigger();
    EXPECT_FALSE(tile->isChecked());
    EXPECT_NE(main.mdiArea->background().style(), Qt::TexturePattern);
}

TEST(MainWindow, EnterInAChildsSearchFieldRunsItsSearch)
{
    AppFixture app;
    app.connect();
    Query(dmH->coTNLX, QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (1, 12, 'Süd')")).execute();
    Query(dmH->coTNLX, QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (2, 13, 'Nord')")).execute();
    RegisterWindowOpeners();
    TfrMain1 main;
    main.show();
    // On a fresh main window the districts window is the only child, so it is at index 0.
    main.action(QStringLiteral("acGaue"))->trigger();
    auto *w = qobject_cast<TfrListBase *>(main.mdiArea->subWindowList().value(0)->widget());
    ASSERT_NE(w, nullptr);
    // Search mode turns the detail fields into search criteria.
    w->acSuchen->trigger();
    auto *field = w->gbDetail->findChild<DbEdit *>(QStringLiteral("GAU"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Of the two rows "Süd" and "Nord", only "Nord" matches "Nor"; Return runs the search and
    // shows the grid with one row.
    QTest::keyClicks(field, QStringLiteral("Nor"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(w->gridVisible());
    EXPECT_EQ(w->qr1->rowCount(), 1);
}

// Every action whose window is built is enabled once logged in with an active season, and opens
// that window: as an MDI child or as a modal dialog.
TEST(MainWindow, ActionTableOpensEveryBuiltWindow)
{
    AppFixture app;
    app.connect();
    // An active season is stored so that season-dependent actions such as acLigen are enabled
    // after the login.
    StoreActiveSeason(AddSeason(QStringLiteral("Herbst")));
    dmH->Disconnect();
    RegisterWindowOpeners();
    // The website export is offered only with the website's server set.
    FtpVisHost = QStringLiteral("rwk.example.org");
    const auto noWebsite = qScopeGuard([] { FtpVisHost.clear(); });
    // As the program's application object does: every window carries the program's icon.
    const QIcon toolkitIcon = QApplication::windowIcon();
    QApplication::setWindowIcon(ProgramIcon());
    const auto restoreIcon = qScopeGuard([toolkitIcon] { QApplication::setWindowIcon(toolkitIcon); });
    // A cache key identifies one icon, so equal keys show that each window carries this very icon
    // and not merely a similar image.
    const qint64 programIcon = QApplication::windowIcon().cacheKey();
    TfrMain1 main;
    AnswerLogin(QStringLiteral("zuna"));
    ASSERT_TRUE(main.Startup());
    main.resize(1366, 768);
    EXPECT_EQ(main.windowIcon().cacheKey(), programIcon);
    main.show();
    ASSERT_TRUE(main.lbSaison->text().startsWith(QStringLiteral("Herbst")));

    struct Case {
        const char *action;
        const char *window; // class of the window it opens
        bool modal;
    };
    // Modal actions block in trigger() until their dialog ends; the others leave a new active MDI
    // child.
    const Case cases[] = {
        {"acGaue", "TfrGaue", false},
        {"acDisziplinen", "TfrDisziplinen", false},
        {"acVereine", "TfrVereine", false},
        {"acPaesse", "TfrPaesse", false},
        {"acZweitvereine", "TfrZweitvereine", false},
        {"acGesperrtePaesse", "TfrGesperrtePaessse", false},
        {"acSaisonen", "TfrSaisonen", false},
        {"acLigen", "TfrLigen", false},
        {"acPaarungsschluessel", "TfrPaarungsschluessel", false},
        {"acTerminDurchgaenge", "TfrTerminDurchgaenge", false},
        {"acWettkampfPlan", "TfrWettkampfplan", false},
        {"acOfflineMeldungenImportieren", "TfrDownloadMeldungen", false},
        {"acDrucker", "TfrDrucker", false},
        {"acProgrammeinstellungen", "TfrConfig", false},
        {"acBenutzer", "TfrBenutzer", false},
        {"acSaisonAuswaehlen", "TfrAuswahlSaison", true},
        {"acLeereDBAnlegen", "TfrLeereDatenbank", true},
        {"acDBaseImport", "TfrDatenimport", true},
        {"acInfo", "TfrInfo", true},
        {"acHilfeBearbeiten", "TfrHilfeEdit", true},
        {"acNachrichten", "TfrNachrichten", true},
        {"acWebseiteExport", "TfrWebseiteExport", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        QAction *action = main.action(QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isEnabled());
        QString opened;
        if (c.modal) {
            // The callback must be registered before trigger(), since trigger() returns only once
            // the dialog is closed; the callback records the class, checks the icon and closes the
            // dialog.
            AppFixture::whenModal<QWidget>([&opened, programIcon](QWidget *dialog) {
                opened = QString::fromLatin1(dialog->metaObject()->className());
                EXPECT_EQ(dialog->windowIcon().cacheKey(), programIcon);
                dialog->close();
            });
            action->trigger();
        } else {
            action->trigger();
            QMdiSubWindow *sub = main.mdiArea->activeSubWindow();
            ASSERT_NE(sub, nullptr);
            opened = QString::fromLatin1(sub->widget()->metaObject()->className());
            EXPECT_EQ(sub->windowIcon().cacheKey(), programIcon) << "the title bar's icon";
            sub->close();
            // Letting the close finish before the next case makes `activeSubWindow()` there the
            // newly opened window and not this one.
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(opened, QString::fromLatin1(c.window));
    }
}

namespace {
// The districts window of `main`, its row 12 "Süd" changed in the detail view by keys and not posted.
TfrListBase *OpenDistrictsWithUnpostedEdit(TfrMain1 &main)
{
    // Other children, such as the user window, may already be open, so the districts window is
    // looked up by its object name.
    main.action(QStringLiteral("acGaue"))->trigger();
    TfrListBase *districts = nullptr;
    for (QMdiSubWindow *sub : main.mdiArea->subWindowList())
        if (auto *w = qobject_cast<TfrListBase *>(sub->widget()); w && w->objectName() == QStringLiteral("frGaue"))
            districts = w;
    if (!districts)
        return nullptr;
    // Edit mode followed by typing "-West" at the field's end turns "Süd" into "Süd-West",
    // unposted. Only a window whose query is then editing is returned, so each caller needs to
    // check just one pointer.
    districts->acBearbeiten->trigger();
    auto *field = districts->gbDetail->findChild<DbEdit *>(QStringLiteral("GAU"));
    if (!field)
        return nullptr;
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("-West"));
    return districts->qr1->isEditing() ? districts : nullptr;
}

QString StoredDistrictName()
{
    // The value is read straight from the database, so an edit that was never posted still reads
    // "Süd".
    return Query(dmH->coTNLX, QStringLiteral("SELECT GAU FROM GAUE WHERE GAU_ID = 1")).scalar().toString();
}
} // namespace

TEST(MainWindow, SignalDiscardsTheUnpostedEditClosesTheConnectionAndEndsWithZero)
{
    struct Case { int signal; const char *name; };
    for (const Case c : {Case{SIGTERM, "SIGTERM"}, Case{SIGINT, "SIGINT"}, Case{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        app.connect();
        Query(dmH->coTNLX, QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (1, 12, 'Süd')")).execute();
        RegisterWindowOpeners();
        TfrMain1 main;
        main.show();
        // The signal handling has to be installed before the signal is raised.
        main.installQuitSignals();
        TfrListBase *w = OpenDistrictsWithUnpostedEdit(main);
        ASSERT_NE(w, nullptr);

        // Standard error is captured to find the message naming the discarded edit.
        testing::internal::CaptureStderr();
        // Raised from a zero timer, the signal arrives while `exec()`'s loop is running, as it
        // would in the running program.
        QTimer::singleShot(0, &main, [&c] { ::raise(c.signal); });
        // A guard in case the signal is not handled: the loop would otherwise run forever. It
        // belongs to this case: a guard left pending fires in a later case's loop on a slow machine.
        QTimer guard;
        guard.setSingleShot(true);
        // Exit code 7 tells a timeout apart from the expected 0.
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        guard.start(10000);
        const int code = QCoreApplication::exec();
        const std::string stderrText = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 0);
        EXPECT_NE(stderrText.find("Nicht gespeicherte Änderung verworfen: Gaue (GAUE)"), std::string::npos) << stderrText;
        EXPECT_FALSE(w->qr1->isEditing());
        EXPECT_FALSE(dmH->coTNLX.isOpen());
        EXPECT_TRUE(TfrMain1::quitRequested());

        // The handler closed the connection, so the database is opened again to read the stored
        // name.
        app.connect();
        EXPECT_EQ(StoredDistrictName(), QStringLiteral("Süd"));
    }
}

// "Beenden" in the menu and the window system's close request (Alt+F4, the close button) ask
// each child as closing it alone would; No keeps the program and the edit, Yes ends it.
TEST(MainWindow, ClosingTheMainWindowAsksEveryChildFirst)
{
    struct Case { const char *name; bool byMenu; bool discard; };
    const Case cases[] = {
        {"Beenden, keep the edit", true, false},
        {"Beenden, discard the edit", true, true},
        {"close request, keep the edit", false, false},
        {"close request, discard the edit", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        app.connect();
        Query(dmH->coTNLX, QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (1, 12, 'Süd')")).execute();
        RegisterWindowOpeners();
        TfrMain1 main;
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        // A window without edits beside the one with an edit.
        main.action(QStringLiteral("acBenutzer"))->trigger();
        QPointer<TfrListBase> districts = OpenDistrictsWithUnpostedEdit(main);
        ASSERT_FALSE(districts.isNull());

        app.user.questionAnswers = {c.discard};
        if (c.byMenu) {
            QAction *beenden = nullptr;
            // "Beenden" is looked up by its texts in the "&Geschäftsbereiche" menu, as a user
            // would find it.
            for (QAction *entry : main.menuBar()->actions())
                if (entry->text() == QStringLiteral("&Geschäftsbereiche"))
                    for (QAction *a : entry->menu()->actions())
                        if (a->text() == QStringLiteral("Beenden"))
                            beenden = a;
            ASSERT_NE(beenden, nullptr);
            beenden->trigger();
        } else {
            // Closing the platform window sends the close request as Alt+F4 does, rather than
            // calling `QWidget::close`.
            main.windowHandle()->close();
        }
        // Running the pending deferred deletions removes closed children now, so the `QPointer`
        // reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{TfrBaseChild::kDiscardQuestion})
            << "only the window with the edit asks, once";
        if (c.discard) {
            EXPECT_FALSE(main.isVisible());
            EXPECT_TRUE(districts.isNull());
            EXPECT_TRUE(main.mdiArea->subWindowList().isEmpty());
        } else {
            EXPECT_TRUE(main.isVisible()) << "the program stays";
            ASSERT_FALSE(districts.isNull());
            EXPECT_TRUE(districts->qr1->isEditing());
            EXPECT_EQ(districts->gbDetail->findChild<DbEdit *>(QStringLiteral("GAU"))->text(), QStringLiteral("Süd-West"));
        }
        // The stored name stays "Süd" either way: a discarded edit is never posted, and a kept one
        // is still unposted.
        EXPECT_EQ(StoredDistrictName(), QStringLiteral("Süd"));
    }
}

// ---------------------------------------------------------------- the main window during a transfer

namespace {
enum class Transfer { Download, Mail, Upload };
enum class CloseBy { WindowSystem, Beenden };

struct TransferClose {
    const char *name;
    Transfer transfer;
    CloseBy by;
};

void CloseMain(TfrMain1 &main, CloseBy by)
{
    if (by == CloseBy::WindowSystem)
        main.windowHandle()->close();
    else
        main.action(QStringLiteral("acBeenden"))->trigger();
    // Pending deferred deletions are run for the same reason as at 400.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Starts the transfer against `port` on 127.0.0.1 and returns once it has ended.
void RunTransfer(TfrMain1 &main, Transfer transfer, int port, const QString &folder)
{
    switch (transfer) {
    case Transfer::Download: {
        // Only the hosts are cleared by the test's guard; the port stays set, but it is unused
        // without a host.
        Pop3Host = QStringLiteral("127.0.0.1");
        Pop3Port = port;
        main.action(QStringLiteral("acOfflineMeldungenImportieren"))->trigger();
        auto *window = qobject_cast<TfrDownloadMeldungen *>(main.mdiArea->activeSubWindow()->widget());
        ASSERT_NE(window, nullptr);
        window->acDownload->trigger();
        break;
    }
    case Transfer::Mail: {
        TfrICSSendEmail dialog(&main);
        dialog.edHost->setText(QStringLiteral("127.0.0.1"));
        dialog.edPort->setText(QString::number(port));
        dialog.edFrom->setText(QStringLiteral("rwk@gau.de"));
        dialog.edTo->setText(QStringLiteral("a@verein.de"));
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        dialog.acSend->trigger();
        break;
    }
    case Transfer::Upload: {
        FtpHost = QStringLiteral("127.0.0.1");
        FtpPort = port;
        // A small file is written so the upload has something to send.
        WriteBytes(folder + QStringLiteral("/Tabelle.pdf"), "%PDF-1.4");
        TfrFTPTransfer dialog;
        dialog.UploadFiles << folder + QStringLiteral("/Tabelle.pdf");
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        dialog.acSenden->trigger();
        break;
    }
    }
}
} // namespace

// Transfers let the events run while they wait for their server, so a close of the main window
// can come in then, by the window system or by "Beenden": it is refused, the main window stays and
// the transfer goes on. Once the transfer is over, the main window closes as it always does.
TEST(MainWindow, ACloseDuringATransfersWaitIsRefused)
{
    const TransferClose cases[] = {
        {"report download, window system", Transfer::Download, CloseBy::WindowSystem},
        {"report download, Beenden", Transfer::Download, CloseBy::Beenden},
        {"mail, window system", Transfer::Mail, CloseBy::WindowSystem},
        {"mail, Beenden", Transfer::Mail, CloseBy::Beenden},
        {"upload, window system", Transfer::Upload, CloseBy::WindowSystem},
        {"upload, Beenden", Transfer::Upload, CloseBy::Beenden},
    };
    for (const TransferClose &c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        app.connect();
        const int season = AddSeason(QStringLiteral("RWK 2025"));
        StoreActiveSeason(season);
        // The test never logs in, so the active-season query is refreshed and positioned on the
        // new season by hand.
        dmH->qrAktiveSaison->refresh();
        ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(season));
        RegisterWindowOpeners();
        const auto forget = qScopeGuard([] {
            Pop3Host.clear();
            FtpHost.clear();
        });
        // Takes the connection and never says a word: the transfer waits for its greeting.
        ServerProcess server(QStringLiteral("holding_server.py"), {});
        ASSERT_TRUE(server.started()) << server.errors().toStdString();
        TfrMain1 main;
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

        bool tried = false;
        bool stayed = false;
        bool wentOn = false;
        QElapsedTimer waiting;
        auto *during = new QTimer(TestScope());
        during->setInterval(20);
        // Every 20 ms, while `RunningJob::any()` reports a job, the timer acts once the job has
        // waited 300 ms. `tried` limits it to a single close attempt.
        QObject::connect(during, &QTimer::timeout, [&] {
            if (!RunningJob::any())
                return;
            if (!waiting.isValid())
                waiting.start();
            if (waiting.elapsed() < 300 || tried)
                return;
            tried = true;
            during->stop();
            CloseMain(main, c.by);
            // Both results are read right after the close returns, while the transfer is still
            // waiting.
            stayed = main.isVisible();
            wentOn = RunningJob::any();
            // The transfer ends with its server.
            server.kill();
        });
        during->start();
        RunTransfer(main, c.transfer, server.port(), app.home.path());
        ASSERT_TRUE(tried) << "the transfer did not wait";
        EXPECT_TRUE(stayed) << "the main window went during the transfer";
        EXPECT_TRUE(wentOn) << "the transfer stopped";
        EXPECT_TRUE(main.isVisible());

        // With the transfer over, the same close path must now succeed.
        CloseMain(main, c.by);
        EXPECT_FALSE(main.isVisible()) << "the close after the transfer was refused";
    }
}

// The program ends once its main window is gone, also while a dialog of its own is up: no
// process stays behind in its event loop without a window.
TEST(MainWindow, TheProgramEndsWithItsMainWindow)
{
    AppFixture app;
    app.connect();
    RegisterWindowOpeners();
    TfrMain1 main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // From here on, the program's end is tied to the main window.
    EndWithTheMainWindow(&main);
    bool dialogEnded = false;
    // The dialog runs its own loop inside `exec()`; the main window is closed from within that
    // loop. Both `exec()` calls must then return: the application's with 0, and the dialog's,
    // setting `dialogEnded`.
    QTimer::singleShot(0, &main, [&] {
        QDialog dialog(&main);
        dialog.setWindowTitle(QStringLiteral("Hinweis"));
        AppFixture::whenModal<QDialog>([&main](QDialog *) { main.close(); });
        dialog.exec();
        dialogEnded = true;
    });
    // Not reached when the program ends.
    QTimer guard;
    guard.setSingleShot(true);
    // Exit code 1 tells a hanging program apart from the expected 0.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the program went on without its main window";
    EXPECT_TRUE(dialogEnded);
    EXPECT_FALSE(main.isVisible());
}
