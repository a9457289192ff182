// The import dialog driven through its toolbar buttons, on the data module's database.
#include "DBaseImportDialog.h"

#include "AppFixture.h"
#include "DBaseFixture.h"
#include "IniFile.h"
#include "LeagueData.h"
#include "Readini.h"
#include "Report.h"
#include "RtfFiles.h"
#include "Wexllib.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

class DBaseImportDialogTest : public ::testing::Test
{
protected:
    // The database connection is opened first. The folder is then stored in the program's ini
    // under Datenimport/DBase, where the dialog is expected to find it.
    void SetUp() override
    {
        app.connect();
        setFolder(folder);
    }

    void setFolder(const QString &value)
    {
        IniFile ini(ProgramIni());
        ini.writeString(QStringLiteral("Datenimport"), QStringLiteral("DBase"), value);
        // A failed save ends only this helper, since ASSERT_TRUE returns from the function it sits
        // in, and SetUp carries on.
        ASSERT_TRUE(ini.save());
    }

    // The toolbar button of an action, clicked as the user would.
    static void click(QAction *action)
    {
        // An action may be attached to several widgets. Only a toolbar button is clicked, so an
        // action that has no toolbar button records a failure instead.
        for (QObject *o : action->associatedObjects()) {
            auto *bar = qobject_cast<QToolBar *>(o);
            if (!bar)
                continue;
            if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action))) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button for " << action->text().toStdString();
    }

    int count(const QString &table) { return data.value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    AppFixture app;
    LeagueData data{dmH->coTNLX};
    // Declared after app because it is built from app.home, and members are initialized in
    // declaration order.
    QString folder = app.home.file(QStringLiteral("DBase"));
    // Each test edits its own copy of the sample before writing it to the folder.
    DBaseFiles files = DBaseFiles::Sample();
};

TEST_F(DBaseImportDialogTest, ARunShowsStepsCountsAndAProtocolThatCanBeSavedAndPrinted)
{
    files.write(folder);
    TfrDatenimport dialog;
    dialog.show();
    // Abbrechen is off before a run and off again after it, while Importieren and Beenden come
    // back on.
    EXPECT_FALSE(dialog.acAbbrechen->isEnabled());
    click(dialog.acImportieren);

    EXPECT_TRUE(dialog.acImportieren->isEnabled());
    EXPECT_TRUE(dialog.acBeenden->isEnabled());
    EXPECT_FALSE(dialog.acAbbrechen->isEnabled());
    EXPECT_EQ(count("PASS"), 3);
    // Row 5 of the step list is the pass table and row 8 the closing step.
    EXPECT_EQ(dialog.lbSchritte->item(5)->text(), QStringLiteral("Pässe Neu: 3 Aktualisiert: 0 Unverändert: 0"));
    EXPECT_EQ(dialog.lbSchritte->item(8)->text(), QStringLiteral("Ende"));
    EXPECT_EQ(dialog.lbNeu->text(), QStringLiteral("1")); // the last table, second clubs
    EXPECT_EQ(dialog.pbFortschritt->value(), 100);
    const QString protocol = dialog.reProtokoll->toPlainText();
    EXPECT_TRUE(protocol.contains(QStringLiteral("DBase Datenbank geöffnet"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Vereine Neu: 3 Aktualisiert: 0 Unverändert: 0")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Dauer: ")));

    // Saving names the protocol file in one information message, and the file is then read back as
    // RTF.
    click(dialog.acSpeichern);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{TfrDatenimport::ProtocolFile()});
    QTextDocument saved;
    ASSERT_TRUE(LoadRtfFile(TfrDatenimport::ProtocolFile(), saved));
    EXPECT_TRUE(saved.toPlainText().contains(QStringLiteral("Pässe Neu: 3 Aktualisiert: 0 Unverändert: 0")));

    // The template is the program's own and yields the protocol through the variable "file".
    Report report;
    // The template is loaded from the build's report folder, not from the program folder the
    // dialog uses.
    ASSERT_TRUE(report.load(QStringLiteral(TNX_FRREPORTS_DIR "/Importbericht.fr3"))) << report.errorText().toStdString();
    report.setVariable(QStringLiteral("file"), protocol);
    const QString pages = report.prepare().text();
    EXPECT_TRUE(pages.contains(QStringLiteral("Vereine Neu: 3"))) << pages.toStdString();
}

TEST_F(DBaseImportDialogTest, AMissingTemplateIsReported)
{
    files.write(folder);
    TfrDatenimport dialog;
    dialog.show();
    click(dialog.acDrucken);
    const QString path = ProgramFile(QStringLiteral("FRReports/Importbericht.fr3"));
    // The message joins its text and the missing template's path with a carriage return.
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{QStringLiteral("Formular nicht gefunden:\r") + path});
}

TEST_F(DBaseImportDialogTest, AnEmptyPassFileAsksAndNoKeepsEveryPass)
{
    files.write(folder);
    TfrDatenimport dialog;
    dialog.show();
    click(dialog.acImportieren);
    files.paesse.clear();
    files.zweitvereine.clear();
    files.write(folder);
    // The single deletion question of the second run is answered No.
    app.user.questionAnswers = {false};
    click(dialog.acImportieren);
    ASSERT_EQ(app.user.texts(QStringLiteral("question")).size(), 1);
    EXPECT_TRUE(app.user.texts(QStringLiteral("question"))[0].contains(QStringLiteral("PASS.DBF enthält keine Datensätze")));
    EXPECT_EQ(count("PASS"), 3);
    EXPECT_TRUE(dialog.reProtokoll->toPlainText().contains(QStringLiteral("Es wurde nichts gelöscht.")));
}

TEST_F(DBaseImportDialogTest, AbbrechenDuringTheRunWritesNothing)
{
    // Three hundred extra passes keep the run going long enough for the zero-delay timer below to
    // fire inside it. This only works if the run processes events.
    for (int i = 0; i < 300; ++i)
        files.paesse.append({QByteArray::number(71000 + i), "1", "7001", "Name", "Vorname", "20000101", "M"});
    files.write(folder);
    TfrDatenimport dialog;
    dialog.show();
    bool wasEnabled = false;
    QTimer::singleShot(0, &dialog, [&] {
        // Checked from inside the run: Abbrechen must be on and Beenden off.
        wasEnabled = dialog.acAbbrechen->isEnabled() && !dialog.acBeenden->isEnabled();
        click(dialog.acAbbrechen);
    });
    click(dialog.acImportieren);
    EXPECT_TRUE(wasEnabled);
    const QString protocol = dialog.reProtokoll->toPlainText();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Vom Anwender abgebrochen"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Operation abgebrochen")));
    // Disciplines are the first table and passes a later one, so both counts being zero shows the
    // cancel discards the whole run.
    EXPECT_EQ(count("DISZIPLINEN") + count("PASS"), 0);
}

// Escape and the window's close during the run wait for it: every record is written, the
// protocol reaches its end, and then the dialog closes.
TEST_F(DBaseImportDialogTest, ACloseDuringTheRunComesAfterIt)
{
    for (int i = 0; i < 300; ++i)
        files.paesse.append({QByteArray::number(71000 + i), "1", "7001", "Name", "Vorname", "20000101", "M"});
    files.write(folder);
    TfrDatenimport dialog;
    dialog.show();
    bool stayed = false;
    QTimer::singleShot(0, &dialog, [&] {
        // Both Escape and close are tried. stayed records that neither hid the dialog while the
        // run was still going.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        stayed = dialog.isVisible() && dialog.acAbbrechen->isEnabled();
    });
    click(dialog.acImportieren);
    EXPECT_TRUE(stayed);
    // At least the 300 extra passes arrived, so the run was not cut short.
    EXPECT_GE(count("PASS"), 300);
    const QString protocol = dialog.reProtokoll->toPlainText();
    EXPECT_FALSE(protocol.contains(QStringLiteral("abgebrochen"))) << protocol.toStdString();
    EXPECT_EQ(dialog.lbSchritte->item(8)->font().bold(), true) << "Ende";
    EXPECT_TRUE(dialog.isVisible());
    // Right after the run the dialog is still shown, and after a short wait it is gone, so the
    // close is carried out later rather than dropped.
    QTest::qWait(20);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DBaseImportDialogTest, AMissingFolderIsProtocolledAndWrittenBack)
{
    IniFile before(ProgramIni());
    // Without the key the dialog finds no folder in the ini.
    before.deleteKey(QStringLiteral("Datenimport"), QStringLiteral("DBase"));
    ASSERT_TRUE(before.save());
    TfrDatenimport dialog;
    dialog.show();
    click(dialog.acImportieren);
    EXPECT_TRUE(dialog.reProtokoll->toPlainText().contains(QStringLiteral("DISZIP.DBF kann nicht geöffnet werden.")));
    EXPECT_EQ(IniFile(ProgramIni()).readString(QStringLiteral("Datenimport"), QStringLiteral("DBase")), QStringLiteral("c:\\"));
}

} // namespace
