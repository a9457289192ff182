/*
 * Drives the help editor and the about box through their widgets. Before ShowHilfeEdit is called,
 * AppFixture::whenModal is given the steps to take in the modal TfrHilfeEdit, which end with
 * acBeenden. Results are read back from the HILFE table and from the notices recorded in app.user.
 */
#include "AppFixture.h"
#include "DbControls.h"
#include "Errors.h"
#include "HilfeEdit.h"
#include "Info.h"
#include "QtPrinters.h"
#include "Query.h"
#include "RtfFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

TEST(HelpEditor, NewRowTakesTheObjectAndTextsAreKept)
{
    AppFixture app;
    app.connect();
    AppFixture::whenModal<TfrHilfeEdit>([](TfrHilfeEdit *editor) {
        editor->mmBenutzerhilfe->setFocus();
        QTest::keyClicks(editor->mmBenutzerhilfe, QStringLiteral("Erst die Saison waehlen."));
        editor->acBeenden->trigger();
    });
    // With no HILFE row for frGaue, the editor creates one, and the typed user help is stored with
    // it.
    ShowHilfeEdit(QStringLiteral("frGaue"));
    const QString sql = QStringLiteral("SELECT OBJEKTID, BENUTZERHILFE FROM HILFE");
    Query q(dmH->coTNLX, sql);
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("frGaue"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Erst die Saison waehlen."));

    // The same object again: its row, and deleting asks first.
    app.user.questionAnswers = {true};
    AppFixture::whenModal<TfrHilfeEdit>([](TfrHilfeEdit *editor) {
        EXPECT_EQ(editor->mmBenutzerhilfe->toPlainText(), QStringLiteral("Erst die Saison waehlen."));
        editor->acLoeschen->trigger();
        editor->acBeenden->trigger();
    });
    ShowHilfeEdit(QStringLiteral("frGaue"));
    EXPECT_EQ(app.user.texts(QStringLiteral("question")),
              QStringList{QStringLiteral("Wollen Sie wirklich den aktuellen Hilfetext löschen?")});
    // The confirmed delete removed the row.
    EXPECT_EQ(Query(dmH->coTNLX, QStringLiteral("SELECT COUNT(*) FROM HILFE")).scalar().toInt(), 0);
}

TEST(HelpEditor, SecondEditorIsRefused)
{
    AppFixture app;
    app.connect();
    bool refused = false;
    AppFixture::whenModal<TfrHilfeEdit>([&](TfrHilfeEdit *editor) {
        try {
            // A second editor opened while one is showing aborts silently.
            ShowHilfeEdit(QStringLiteral("frGaue"));
        } catch (const SilentAbort &) {
            refused = true;
        }
        editor->acBeenden->trigger();
    });
    ShowHilfeEdit(QStringLiteral("frGaue"));
    EXPECT_TRUE(refused);
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList{QStringLiteral("Bitte kein Doppelklick!!!")});
    // The refusal is also appended to Doppelklickfehler.txt, ending with " NoUser" and a CRLF.
    EXPECT_TRUE(ReadBytes(app.home.file(QStringLiteral("Doppelklickfehler.txt"))).endsWith(" NoUser\r\n"));
}

TEST(AboutBox, VersionsAndHistory)
{
    AppFixture app;
    {
        TfrInfo info;
        // Without a connection the version shows as 0 and the history stays empty.
        EXPECT_EQ(info.lbDatenbankversion->text(), QStringLiteral("0")) << "no database connected";
        EXPECT_TRUE(info.reHistory->toPlainText().isEmpty());
    }
    app.connect();
    QTextDocument history;
    history.setPlainText(QStringLiteral("Version 1.0: Saisonen und Vereine"));
    ASSERT_TRUE(SaveRtfFile(app.home.file(QStringLiteral("History.rtf")), history));
    TfrInfo info;
    // Once connected, the database version and the History.rtf from the home folder are shown.
    EXPECT_EQ(info.lbDatenbankversion->text(), QStringLiteral("51"));
    EXPECT_EQ(info.reHistory->toPlainText().trimmed(), QStringLiteral("Version 1.0: Saisonen und Vereine"));
    EXPECT_EQ(info.windowTitle(), QStringLiteral("frInfo"));
}

TEST(HelpEditor, StaysEditableAfterConfirming)
{
    AppFixture app;
    app.connect();
    bool editableAfterConfirm = false;
    bool editableAfterDiscard = false;
    AppFixture::whenModal<TfrHilfeEdit>([&](TfrHilfeEdit *editor) {
        editor->mmSystemhilfe->setFocus();
        QTest::keyClicks(editor->mmSystemhilfe, QStringLiteral("Erster Satz."));
        editor->acBestaetigen->trigger();
        // Confirming keeps the memo open for more text, so the second sentence is appended to the
        // first.
        editableAfterConfirm = !editor->mmSystemhilfe->isReadOnly();
        QTest::keyClicks(editor->mmSystemhilfe, QStringLiteral(" Zweiter Satz."));
        editor->acBestaetigen->trigger();
        QTest::keyClicks(editor->mmBenutzerhilfe, QStringLiteral("verworfen"));
        // Discarding drops the unconfirmed user help, which leaves BENUTZERHILFE empty.
        editor->acVerwerfen->trigger();
        editableAfterDiscard = !editor->mmBenutzerhilfe->isReadOnly();
        editor->acBeenden->trigger();
    });
    ShowHilfeEdit(QStringLiteral("frVereine"));
    EXPECT_TRUE(editableAfterConfirm);
    EXPECT_TRUE(editableAfterDiscard);
    Query q(dmH->coTNLX, QStringLiteral("SELECT SYSTEMHILFE, BENUTZERHILFE FROM HILFE WHERE OBJEKTID = 'frVereine'"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Erster Satz. Zweiter Satz."));
    EXPECT_TRUE(q.value(1).toString().isEmpty());
    EXPECT_FALSE(q.next());
}

TEST(AboutBox, LongHistoryOpensAtItsTopLeft)
{
    AppFixture app;
    QString text;
    // 120 lines plus one 400-character line make the history both taller and wider than the view.
    for (int i = 1; i <= 120; ++i)
        text += QStringLiteral("Version 1.%1: Korrekturen\n").arg(i);
    text += QStringLiteral("Zuletzt: ") + QString(400, QLatin1Char('x'));
    QTextDocument history;
    history.setPlainText(text);
    ASSERT_TRUE(SaveRtfFile(app.home.file(QStringLiteral("History.rtf")), history));

    TfrInfo info;
    info.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
    QApplication::processEvents();
    ASSERT_GT(info.reHistory->verticalScrollBar()->maximum(), 0) << "the history is longer than the view";
    ASSERT_GT(info.reHistory->horizontalScrollBar()->maximum(), 0) << "and wider";
    EXPECT_EQ(info.reHistory->verticalScrollBar()->value(), 0);
    EXPECT_EQ(info.reHistory->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(info.reHistory->textCursor().position(), 0);
}
