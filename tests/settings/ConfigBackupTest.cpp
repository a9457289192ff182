/*
 * Covers the settings window and the database backup window, using the fixture's recorded user
 * answers and messages in place of real dialogs. The Settings tests open TfrConfig as an MDI child
 * inside a window area taken in SetUp and released in TearDown. Closing a window also flushes
 * deferred deletes, so the next open starts from a new window. The Backup tests save and restore
 * ZIP archives of liga.fdb through TfrDatensicherung. They check and build archives with Python's
 * zipfile through ReadZip and MakeZip, so the window's own ZIP code never verifies itself.
 */
#include "AppFixture.h"
#include "Config.h"
#include "Datensicherung.h"
#include "DbControls.h"
#include "IniFile.h"
#include "Query.h"
#include "QtPrinters.h"
#include "Readini.h"
#include "WexlDateUtil.h"
#include "WindowOpeners.h"
#include "Wexllib.h"
#include "WindowArea.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {
class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        area.use(10);
    }
    void TearDown() override
    {
        area.release();
    }

    TfrConfig *open()
    {
        auto *w = ShowChildForm<TfrConfig>(10);
        // EXPECT rather than ASSERT because ASSERT cannot be used in a function returning a value.
        // A null window still fails the test and is handed back.
        EXPECT_NE(w, nullptr);
        return w;
    }
    static void closeWindow(TfrConfig *w)
    {
        // acBeenden closes the window, which writes the INI files. Sending the posted
        // DeferredDelete events destroys the window now rather than at a later event loop turn.
        w->acBeenden->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString switchInDatabase(const QString &column)
    {
        // Reads a switch column through a new Query, bypassing qrEinstellungen, so it shows only
        // what was posted.
        return Query(dmH->coTNLX, QStringLiteral("SELECT %1 FROM EINSTELLUNGEN").arg(column)).scalar().toString();
    }

    AppFixture app;
    WindowArea area;
};

// Python's zipfile as the independent reader: "name size" per entry, then the result of testzip.
QStringList ReadZip(const QString &archive)
{
    QProcess p;
    // Python is started by absolute path, and the archive path arrives as argv[1].
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, zipfile\n"
                            "z = zipfile.ZipFile(sys.argv[1])\n"
                            "for i in z.infolist(): print(i.filename, i.file_size)\n"
                            "print('test', z.testzip())\n"),
             archive});
    // Waits up to the QProcess default of 30 seconds; if Python does not run, the result simply
    // lacks the expected lines.
    p.waitForFinished();
    // Empty lines are dropped, so a good one-entry archive gives exactly two lines: "name size"
    // and "test None".
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Writes an archive with one entry of the given name and content in zipfile's default stored mode.
// Entry names the window must refuse can be built this way, and the content stands literally in
// the file.
void MakeZip(const QString &archive, const QString &entryName, const QByteArray &content)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, zipfile\n"
                            "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr(sys.argv[2], sys.argv[3])\n"),
             archive, entryName, QString::fromLatin1(content)});
    p.waitForFinished();
    // The ASSERT ends only this helper, and the failure shows Python's error text.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}
} // namespace

TEST_F(Settings, OpeningAndClosingRewritesBothFilesWithTheSameValues)
{
    // Values for both files, including a zero port, which must still be shown as 0 and written
    // back unchanged.
    PDFExportPath = QStringLiteral("\\export\\pdf\\");
    SMTPServer = QStringLiteral("smtp.example.org");
    SMTPPort = QStringLiteral("587");
    SMTPPasswort = QStringLiteral("Geheim!");
    FtpPort = 21;
    Pop3Port = 0;
    MelderSMTPPasswort2 = QStringLiteral("melder2");
    FtpVisHost = QStringLiteral("vis.example.org");
    // Written from scratch once, so that the keys stand in the order the settings module writes them.
    QFile::remove(ProgramIni());
    ReadWriteProgramIni(kIniWrite);
    ReadWriteSecurityIni(kIniWrite);
    const QByteArray program = ReadBytes(ProgramIni());
    const QByteArray security = ReadBytes(SecurityIni());
    ASSERT_FALSE(security.contains("Geheim")) << "values stay enciphered";
    // Gone files show that closing writes them anew.
    QFile::remove(ProgramIni());
    QFile::remove(SecurityIni());

    TfrConfig *w = open();
    // The window must show the values loaded before it opened: numbers as decimal text, the path
    // with its backslashes.
    EXPECT_EQ(w->edit(QStringLiteral("SMTPServer"))->text(), QStringLiteral("smtp.example.org"));
    EXPECT_EQ(w->edit(QStringLiteral("FtpPort"))->text(), QStringLiteral("21"));
    EXPECT_EQ(w->edit(QStringLiteral("Pop3Port"))->text(), QStringLiteral("0"));
    EXPECT_EQ(w->edit(QStringLiteral("PDFExportPath"))->text(), QStringLiteral("\\export\\pdf\\"));
    closeWindow(w);

    // Byte-for-byte equality proves the window writes the same keys in the same order with
    // unchanged values.
    EXPECT_EQ(ReadBytes(ProgramIni()), program);
    EXPECT_EQ(ReadBytes(SecurityIni()), security);
    // Neither group nor others may read the rewritten security file.
    EXPECT_EQ(QFileInfo(SecurityIni()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Reading the security file back restores the same plain values.
    ReadWriteSecurityIni(kIniRead);
    EXPECT_EQ(SMTPPasswort, QStringLiteral("Geheim!"));
    EXPECT_EQ(MelderSMTPPasswort2, QStringLiteral("melder2"));
    EXPECT_EQ(FtpPort, 21);
}

TEST_F(Settings, PortFieldsStoreTheirNumberOrZero)
{
    // Each case pairs a port edit with the text typed and the number that must end up in the
    // variable behind it.
    struct Case { QString key; QString typed; int stored; int *variable; };
    // Text with letters, a trailing letter or nothing stores 0; pure digits store their number.
    const Case cases[] = {
        {QStringLiteral("FtpPort"), QStringLiteral("abc"), 0, &FtpPort},
        {QStringLiteral("Pop3Port"), QStringLiteral("110"), 110, &Pop3Port},
        {QStringLiteral("MelderSMTPPort"), QStringLiteral("25x"), 0, &MelderSMTPPort},
        {QStringLiteral("MelderSMTPPort2"), QStringLiteral("465"), 465, &MelderSMTPPort2},
        {QStringLiteral("FtpVisPort"), QString(), 0, &FtpVisPort},
    };
    // Every variable starts at 99, so a correct 0 can only come from closing the window.
    for (const Case &c : cases)
        *c.variable = 99;
    TfrConfig *w = open();
    for (const Case &c : cases) {
        QLineEdit *edit = w->edit(c.key);
        // Select and delete first so typing replaces the shown number; the empty case leaves the
        // edit blank.
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, c.typed);
    }
    // The SMTP port takes non-numeric text unchanged, unlike the numeric ports.
    w->edit(QStringLiteral("SMTPPort"))->setText(QStringLiteral("smtp"));
    closeWindow(w);
    for (const Case &c : cases) {
        EXPECT_EQ(*c.variable, c.stored) << c.key.toStdString();
        *c.variable = -1;
    }
    EXPECT_EQ(SMTPPort, QStringLiteral("smtp")) << "the SMTP port is text";
    ReadWriteSecurityIni(kIniRead);
    for (const Case &c : cases)
        EXPECT_EQ(*c.variable, c.stored) << c.key.toStdString() << " read back";
}

TEST_F(Settings, OnlyCtrlShiftF12RevealsTheFivePasswords)
{
    struct Case { Qt::KeyboardModifiers held; bool revealed; };
    const Case cases[] = {
        {Qt::NoModifier, false},
        {Qt::ControlModifier, false},
        {Qt::ShiftModifier, false},
        {Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::ControlModifier | Qt::ShiftModifier, true},
    };
    // A fresh window for each case, so a reveal in one case cannot carry into the next.
    for (const Case &c : cases) {
        TfrConfig *w = open();
        // Every masked key starts hidden.
        for (const QString &key : TfrConfig::kMaskedKeys)
            ASSERT_EQ(w->edit(key)->echoMode(), QLineEdit::Password) << key.toStdString();
        // The held modifiers are set both in the fixture's user state and on the key event, so
        // they agree wherever the window reads them.
        app.user.modifiers = c.held;
        QTest::keyClick(w->edit(QStringLiteral("SMTPServer")), Qt::Key_F12, c.held);
        for (const QString &key : TfrConfig::kMaskedKeys) {
            // Only keys in kRevealedKeys switch to normal echo, and only in the Control plus Shift
            // case; all others stay masked.
            const bool expectClear = c.revealed && TfrConfig::kRevealedKeys.contains(key);
            EXPECT_EQ(w->edit(key)->echoMode(), expectClear ? QLineEdit::Normal : QLineEdit::Password)
                << key.toStdString() << " with modifiers " << int(c.held);
        }
        // Reset so later cases and tests see no held keys.
        app.user.modifiers = Qt::NoModifier;
        closeWindow(w);
    }
    // The two reporter SMTP passwords are masked but never revealed.
    EXPECT_FALSE(TfrConfig::kRevealedKeys.contains(QStringLiteral("MelderSMTPPasswort")));
    EXPECT_FALSE(TfrConfig::kRevealedKeys.contains(QStringLiteral("MelderSMTPPasswort2")));
}

TEST_F(Settings, TreeEntriesShowTheirPages)
{
    TfrConfig *w = open();
    // The first page shows on opening.
    EXPECT_EQ(w->pcConfig->currentIndex(), 0);
    struct Case { QString entry; QString key; };
    // Each tree entry's page is identified by an edit on it. The checks page has no line edit, so
    // its check box is used instead.
    const Case cases[] = {
        {QStringLiteral("Drucker"), QStringLiteral("EmailExportPath")},
        {QStringLiteral("Email"), QStringLiteral("SMTPSignOn")},
        {QStringLiteral("Einstellungen Datenupdates"), QStringLiteral("ErgebnisseFtpRoot")},
        {QStringLiteral("Meldungen abrufen"), QStringLiteral("GueltigerAbsenderEmail")},
        {QStringLiteral("Vandrello Einstellungen"), QStringLiteral("MelderSMTPTo2")},
        {QStringLiteral("Prüfungen"), QString()},
        {QStringLiteral("Web-Visualisierung"), QStringLiteral("HTTPVisRoot")},
    };
    ASSERT_EQ(w->tvNavigation->topLevelItemCount(), 7);
    // Walking from the last entry down makes every selection differ from the one before it. Index
    // 0 is reached only after leaving it, so each page shown comes from selecting its entry, not
    // from the opening state.
    for (int i = 6; i >= 0; --i) {
        QTreeWidgetItem *item = w->tvNavigation->topLevelItem(i);
        EXPECT_EQ(item->text(0), cases[i].entry);
        w->tvNavigation->setCurrentItem(item);
        EXPECT_EQ(w->pcConfig->currentIndex(), i);
        if (!cases[i].key.isEmpty())
            EXPECT_TRUE(w->pcConfig->currentWidget()->isAncestorOf(w->edit(cases[i].key))) << cases[i].key.toStdString();
        else
            EXPECT_TRUE(w->pcConfig->currentWidget()->isAncestorOf(w->cbCheckFestLigaQuer));
    }
    // FtpPassiveMode has no line edit on any page.
    EXPECT_EQ(w->edit(QStringLiteral("FtpPassiveMode")), nullptr);
    closeWindow(w);
}

TEST_F(Settings, FolderButtonPutsTheChosenFolderIntoItsEdit)
{
    TfrConfig *w = open();
    // One queued folder answer: the first button gets it, and the second finds none, which counts
    // as cancelled.
    app.user.fileAnswers = {app.home.file(QStringLiteral("pdf"))};
    w->folderButton(QStringLiteral("PDFExportPath"))->click();
    // The chosen folder gets a trailing slash; for example, .../pdf becomes .../pdf/.
    EXPECT_EQ(w->edit(QStringLiteral("PDFExportPath"))->text(), app.home.file(QStringLiteral("pdf/")));
    w->folderButton(QStringLiteral("HTMLExportPath"))->click(); // cancelled
    // A cancelled choice leaves the default path in place.
    EXPECT_EQ(w->edit(QStringLiteral("HTMLExportPath"))->text(), QStringLiteral("\\export\\html\\"));
    closeWindow(w);
    // Closing stores the folder both in the variable and in the Drucken section of the program
    // INI.
    EXPECT_EQ(PDFExportPath, app.home.file(QStringLiteral("pdf/")));
    EXPECT_EQ(IniFile(ProgramIni()).readString(QStringLiteral("Drucken"), QStringLiteral("PDFExportPath")),
              app.home.file(QStringLiteral("pdf/")));
}

TEST_F(Settings, CheckSwitchesAreSavedOnlyThroughPost)
{
    // The switches live in EINSTELLUNGEN, so this test needs the database.
    app.connect();
    dmH->qrEinstellungen->open();
    const QString before = switchInDatabase(QStringLiteral("CHECKFESTLIGAQUER"));
    // toggled is the opposite of the stored switch, whichever value it starts with.
    const QString toggled = before == QLatin1String("J") ? QStringLiteral("N") : QStringLiteral("J");
    TfrConfig *w = open();
    // Entry 5 is the checks page.
    w->tvNavigation->setCurrentItem(w->tvNavigation->topLevelItem(5));
    // Post is disabled until editing starts.
    EXPECT_FALSE(w->acPruefBestaetigen->isEnabled());

    w->cbCheckFestLigaQuer->click(); // not editing: nothing changes
    EXPECT_EQ(w->cbCheckFestLigaQuer->isChecked(), before == QLatin1String("J"));

    w->acPruefBearbeiten->trigger();
    w->cbCheckFestLigaQuer->click();
    EXPECT_EQ(switchInDatabase(QStringLiteral("CHECKFESTLIGAQUER")), before) << "not saved before post";
    w->acPruefVerwerfen->trigger();
    EXPECT_EQ(switchInDatabase(QStringLiteral("CHECKFESTLIGAQUER")), before);
    EXPECT_EQ(w->cbCheckFestLigaQuer->isChecked(), before == QLatin1String("J"));

    w->acPruefBearbeiten->trigger();
    w->cbCheckInnerhalbLiga->click();
    w->cbCheckFestLigaQuer->click();
    // Only post writes the change to the table.
    w->acPruefBestaetigen->trigger();
    EXPECT_EQ(switchInDatabase(QStringLiteral("CHECKFESTLIGAQUER")), toggled);

    // Closing the window writes the files, never the switches; the unposted edit is asked about.
    w->acPruefBearbeiten->trigger();
    w->cbCheckFestLigaQuer->click();
    // Answering yes to the discard question throws away the unposted click. The table keeps the
    // posted value, and the query returns to browse state.
    app.user.questionAnswers = {true};
    closeWindow(w);
    EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{TfrBaseChild::kDiscardQuestion});
    EXPECT_EQ(switchInDatabase(QStringLiteral("CHECKFESTLIGAQUER")), toggled);
    EXPECT_EQ(dmH->qrEinstellungen->state(), EditableQuery::State::Browse);
}

namespace {
class Backup : public ::testing::Test
{
protected:
    // Creates the backup folder and keeps the database's bytes before any test touches it, to
    // compare restores against.
    Backup()
    {
        QDir().mkpath(backupFolder());
        original = ReadBytes(database());
    }
    QString backupFolder() const { return app.home.file(QStringLiteral("Sicherung")); }
    QString database() const { return app.databaseFolder() + QStringLiteral("/liga.fdb"); }
    // Archive names carry today's date in DateToStr form, so expected names are built the same
    // way.
    static QString today() { return DateToStr(QDate::currentDate()); }
    // A mouse click on a list entry, as the user chooses the side that acts.
    static void click(QListWidget *list, const QString &name)
    {
        // The window must be shown for visualItemRect to give a real position to click.
        list->window()->show();
        const auto found = list->findItems(name, Qt::MatchExactly);
        // Exactly one matching entry is required.
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    }
    static void chooseDatabase(TfrDatensicherung &w) { click(w.flbDatenbanken, QStringLiteral("liga.fdb")); }
    static void chooseBackup(TfrDatensicherung &w, const QString &name) { click(w.flbSicherungen, name); }
    // Comparing SHA-1 hex strings keeps a failure message short instead of dumping whole database
    // files.
    static QByteArray hash(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(); }

    // The fixture is given liga.fdb as its database file; only the refusal test connects to it.
    AppFixture app{{QStringLiteral("liga.fdb")}};
    QByteArray original;
};
} // namespace

TEST_F(Backup, TwiceOnOneDayGivesANumberedSecondArchive)
{
    TfrDatensicherung w;
    // Both actions start disabled until a side is chosen.
    EXPECT_FALSE(w.acSichern->isEnabled());
    EXPECT_FALSE(w.acZurueck->isEnabled());
    EXPECT_EQ(w.flbDatenbanken->count(), 1);
    w.deBackupPath->setText(backupFolder());
    chooseDatabase(w);
    // Choosing the database enables only saving.
    EXPECT_TRUE(w.acSichern->isEnabled());
    EXPECT_FALSE(w.acZurueck->isEnabled());
    w.acSichern->trigger();
    w.acSichern->trigger();

    // The second archive on the same day gets (1) before .zip instead of overwriting the first.
    const QString first = QStringLiteral("liga_%1.zip").arg(today());
    const QString second = QStringLiteral("liga_%1(1).zip").arg(today());
    QStringList written = QDir(backupFolder()).entryList(QDir::Files);
    // After sorting, the numbered name comes first because '(' sorts before '.'.
    written.sort();
    EXPECT_EQ(written, (QStringList{second, first}));
    EXPECT_EQ(app.user.texts(QStringLiteral("information")),
              (QStringList{TfrDatensicherung::kBackedUp, TfrDatensicherung::kBackedUp}));
    // The list is refreshed, and the newest archive becomes current.
    EXPECT_EQ(w.flbSicherungen->currentItem()->text(), second) << "the new archive is selected";
    EXPECT_TRUE(w.acSichern->isEnabled());
    // Each archive holds one entry, liga.fdb, at the original size, and zipfile's testzip finds no
    // bad entry, printing None.
    for (const QString &name : {first, second})
        EXPECT_EQ(ReadZip(backupFolder() + QLatin1Char('/') + name),
                  (QStringList{QStringLiteral("liga.fdb %1").arg(original.size()), QStringLiteral("test None")}))
            << name.toStdString();
    // Masking out the user bits must leave exactly owner read and write: no group or other access
    // and no execute bit.
    for (const QString &name : {first, second})
        EXPECT_EQ(QFileInfo(backupFolder() + QLatin1Char('/') + name).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                  QFile::ReadOwner | QFile::WriteOwner)
            << "a backup holds password hashes and personal data";
    // The source database is still in place after both saves.
    EXPECT_TRUE(QFile::exists(database())) << "the rename test puts the file back";
}

TEST_F(Backup, RestoringBesideAnExistingDatabaseWritesANumberedCopy)
{
    TfrDatensicherung w;
    w.deBackupPath->setText(backupFolder());
    chooseDatabase(w);
    w.acSichern->trigger();
    const QString archive = QStringLiteral("liga_%1.zip").arg(today());
    // Choosing an archive swaps the enabled action from saving to restoring.
    chooseBackup(w, archive);
    EXPECT_FALSE(w.acSichern->isEnabled());
    EXPECT_TRUE(w.acZurueck->isEnabled());
    // Messages from the save are cleared so only the restore's notice is counted.
    app.user.clear();
    w.acZurueck->trigger();

    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{TfrDatensicherung::kRestored});
    // Restoring beside an existing liga.fdb leaves it untouched and writes liga(1).fdb with the
    // same bytes.
    EXPECT_EQ(hash(ReadBytes(database())), hash(original)) << "the original is not overwritten";
    EXPECT_EQ(hash(ReadBytes(app.databaseFolder() + QStringLiteral("/liga(1).fdb"))), hash(original));
    // The database list now shows both files, with the restored copy current.
    EXPECT_EQ(w.flbDatenbanken->count(), 2);
    EXPECT_EQ(w.flbDatenbanken->currentItem()->text(), QStringLiteral("liga(1).fdb"));
    EXPECT_EQ(QFileInfo(app.databaseFolder() + QStringLiteral("/liga(1).fdb")).permissions()
                  & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);

    // A second restore takes the next free number, liga(2).fdb.
    w.acZurueck->trigger();
    EXPECT_TRUE(QFile::exists(app.databaseFolder() + QStringLiteral("/liga(2).fdb")));
    EXPECT_EQ(w.flbDatenbanken->currentItem()->text(), QStringLiteral("liga(2).fdb"));
}

TEST_F(Backup, WithoutAValidBackupFolderOnlyTheNoticeAppears)
{
    // An empty path and a missing folder are both refused with just the notice.
    for (const QString &folder : {QString(), app.home.file(QStringLiteral("fehlt"))}) {
        app.user.clear();
        TfrDatensicherung w;
        w.deBackupPath->setText(folder);
        chooseDatabase(w);
        w.acSichern->trigger();
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{TfrDatensicherung::kNoTargetFolder});
        EXPECT_TRUE(app.user.texts(QStringLiteral("error")).isEmpty());
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/liga_%1.zip").arg(today())));
    }
    // Nothing is written to the real backup folder either.
    EXPECT_TRUE(QDir(backupFolder()).isEmpty());
}

TEST_F(Backup, TheConnectedDatabaseIsRefused)
{
    // While the fixture is connected to liga.fdb, saving it is refused with one error, no notice
    // and no archive.
    app.connect(QStringLiteral("liga.fdb"));
    TfrDatensicherung w;
    w.deBackupPath->setText(backupFolder());
    chooseDatabase(w);
    w.acSichern->trigger();
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList{TfrDatensicherung::kDatabaseOpen});
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty());
    EXPECT_TRUE(QDir(backupFolder()).isEmpty());
}

TEST_F(Backup, RestoreWithoutAChosenArchiveAsksForOne)
{
    // alt.zip is not a real archive; it only has to appear in the list.
    WriteBytes(backupFolder() + QStringLiteral("/alt.zip"), "x");
    QDir().mkpath(app.home.file(QStringLiteral("leer")));
    TfrDatensicherung w;
    w.deBackupPath->setText(backupFolder());
    chooseBackup(w, QStringLiteral("alt.zip"));
    ASSERT_TRUE(w.acZurueck->isEnabled());
    w.deBackupPath->setText(app.home.file(QStringLiteral("leer"))); // the list empties, the action stays
    // With no archive chosen, restore asks for one instead of reading anything.
    w.acZurueck->trigger();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{TfrDatensicherung::kNoBackupChosen});
}

TEST_F(Backup, ArchiveNamesNeverLeaveTheDatabaseFolder)
{
    // Three entry names try to leave the database folder: a parent reference, a subfolder and an
    // absolute path.
    for (const QString &entry : {QStringLiteral("../boese.fdb"), QStringLiteral("sub/boese.fdb"), QStringLiteral("/tmp/boese.fdb")}) {
        app.user.clear();
        // zipfile's 'w' mode replaces fremd.zip each round, so each archive holds just one of the
        // names.
        MakeZip(backupFolder() + QStringLiteral("/fremd.zip"), entry, "data");
        TfrDatensicherung w;
        w.deBackupPath->setText(backupFolder());
        chooseBackup(w, QStringLiteral("fremd.zip"));
        w.acZurueck->trigger();
        // Each name is refused with one error and no notice, and the folder still holds only
        // liga.fdb.
        EXPECT_EQ(app.user.texts(QStringLiteral("error")).size(), 1) << entry.toStdString();
        EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty());
        EXPECT_FALSE(QFile::exists(app.home.file(QStringLiteral("boese.fdb"))));
        EXPECT_FALSE(QFile::exists(app.databaseFolder() + QStringLiteral("/sub/boese.fdb")));
        EXPECT_EQ(QDir(app.databaseFolder()).entryList(QDir::Files), QStringList{QStringLiteral("liga.fdb")});
    }
}

TEST_F(Backup, TheBackupFolderIsRememberedInTheProgramIni)
{
    // One file in the folder makes the list count show whether the folder was read.
    WriteBytes(backupFolder() + QStringLiteral("/alt.zip"), "x");
    {
        TfrDatensicherung w;
        // Before a path is set, no backups are listed.
        EXPECT_EQ(w.flbSicherungen->count(), 0);
        w.deBackupPath->setText(backupFolder());
        // Setting the path fills the list at once.
        EXPECT_EQ(w.flbSicherungen->count(), 1);
        w.show();
        // Closing the shown window stores the path under the window's class name with the key
        // deBackupPath.Text. The block then ends the window before the INI is read.
        w.acBeenden->trigger();
    }
    EXPECT_EQ(IniFile(ProgramIni()).readString(QStringLiteral("TfrDatensicherung"), QStringLiteral("deBackupPath.Text")),
              backupFolder());
    // A new window takes the stored path and lists alt.zip without any input.
    TfrDatensicherung again;
    EXPECT_EQ(again.deBackupPath->text(), backupFolder());
    ASSERT_EQ(again.flbSicherungen->count(), 1);
    EXPECT_EQ(again.flbSicherungen->item(0)->text(), QStringLiteral("alt.zip"));
}

TEST_F(Backup, OpensModallyThroughTheCommonOpener)
{
    bool seen = false;
    // The handler proves the window came up modally with its object name, then closes it so
    // ShowModalForm returns.
    AppFixture::whenModal<TfrDatensicherung>([&seen](TfrDatensicherung *w) {
        seen = true;
        EXPECT_EQ(w->objectName(), QStringLiteral("frDatensicherung"));
        w->acBeenden->trigger();
    });
    ShowModalForm<TfrDatensicherung>(10);
    EXPECT_TRUE(seen);
}

TEST_F(Backup, ArchiveErrorsAreSaidInGermanWithTheLibrarysTextAsDetail)
{
    // A plain text file with a .zip name.
    WriteBytes(backupFolder() + QStringLiteral("/keinzip.zip"), "Das ist kein Archiv, nur Text.");
    // The entry is stored uncompressed, so its content appears once, literally, in the archive
    // bytes.
    MakeZip(backupFolder() + QStringLiteral("/defekt.zip"), QStringLiteral("defekt.fdb"), "ABCDEFGHIJKLMNOP");
    QByteArray bytes = ReadBytes(backupFolder() + QStringLiteral("/defekt.zip"));
    // Exactly one occurrence means the replace below changes only the entry data.
    ASSERT_EQ(bytes.count("ABCDEFGHIJKLMNOP"), 1);
    bytes.replace("ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOX"); // stored data no longer matches its check sum
    WriteBytes(backupFolder() + QStringLiteral("/defekt.zip"), bytes);

    // Each case pairs the German message with the library's text, which must follow it after one
    // space, in parentheses.
    struct Case { QString archive; QString german; QString detail; };
    const Case cases[] = {
        {QStringLiteral("keinzip.zip"), QStringLiteral("Die Datei ist kein ZIP-Archiv."), QStringLiteral("(Not a zip archive)")},
        {QStringLiteral("defekt.zip"), QStringLiteral("Prüfsummenfehler: die Daten im ZIP-Archiv sind beschädigt."),
         QStringLiteral("(CRC error)")},
    };
    for (const Case &c : cases) {
        app.user.clear();
        TfrDatensicherung w;
        w.deBackupPath->setText(backupFolder());
        chooseBackup(w, c.archive);
        w.acZurueck->trigger();
        const QStringList errors = app.user.texts(QStringLiteral("error"));
        ASSERT_EQ(errors.size(), 1) << c.archive.toStdString();
        EXPECT_TRUE(errors[0].contains(c.german + QLatin1Char(' ') + c.detail)) << errors[0].toStdString();
        EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty());
        EXPECT_EQ(QDir(app.databaseFolder()).entryList(QDir::Files), QStringList{QStringLiteral("liga.fdb")})
            << "nothing is written from a broken archive";
    }
}
