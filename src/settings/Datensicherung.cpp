/*
 * Backs up and restores database files. The left list shows the .fdb files of the database folder;
 * the right list shows the .zip files of a backup folder that the user picks. Clicking or
 * selecting in a list enables exactly one of the two actions: Sichern for a database, Zurück for a
 * backup. Sichern zips the chosen database into a new, uniquely named archive. Zurück checks every
 * entry name of the chosen archive first, then writes the files into the database folder under
 * unique names. m_selecting stops refills and selections made by the code from switching the
 * actions. The backup folder is read from the program INI at start and saved there on close.
 */
#include "Datensicherung.h"

#include "DM0.h"
#include "GuardedConnect.h"
#include "IniFile.h"
#include "KeyboardAccess.h"
#include "NetError.h"
#include "Readini.h"
#include "TextFiles.h"
#include "UserInteraction.h"
#include "WaitCursor.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"
#include "ZipArchive.h"

#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSaveFile>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The messages that contain "\r\n" carry their own line breaks for the message box.
const QString TfrDatensicherung::kNoTargetFolder = QStringLiteral("Bitte wählen Sie zuerst ein gültiges Zielverzeichnis");
const QString TfrDatensicherung::kDatabaseOpen = QStringLiteral(
    "Die Datenbank kann nicht gesichert werden. Sie scheint noch \r\n"
    "offen zu sein. Bitte beenden Sie alle Programm die auf die \r\n"
    "selbige zugreifen und versuchen Sie es erneut.");
const QString TfrDatensicherung::kBackedUp = QStringLiteral("Die Datenbank wurde gesichert");
const QString TfrDatensicherung::kNoBackupChosen = QStringLiteral(
    "Bitte wählen Sie zuerst eine Sicherung aus dieser die \r\nDatenbank zurückgeschrieben werden soll.");
const QString TfrDatensicherung::kRestored = QStringLiteral("Die Datenbank wurde aus der Sicherung zurückgeschrieben");

namespace {
// The backup folder text is read from this section and key in the constructor and written back in
// closeEvent.
const QString kIniSection = QStringLiteral("TfrDatensicherung");
const QString kIniKey = QStringLiteral("deBackupPath.Text");

// An archive entry may only name a file of the target folder itself.
bool PlainFileName(const QString &name)
{
    // Accepts only a bare file name. For example, "liga.fdb" passes, "../liga.fdb" fails on the
    // slash, "sub\\x" fails on the backslash, and "C:x.fdb" fails on the colon at index 1. This
    // keeps restored files inside the database folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !(name.size() >= 2 && name[1] == QLatin1Char(':'));
}

QStringList FilesMatching(const QString &folder, const QString &mask)
{
    const QDir dir(folder);
    // An empty folder text must be caught first, because QDir("") means the current directory and
    // would list its files.
    if (folder.isEmpty() || !dir.exists())
        return {};
    return dir.entryList({mask}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}
} // namespace

TfrDatensicherung::TfrDatensicherung(QWidget *parent)
    : TfrBase(parent)
{
    setWindowTitle(QStringLiteral("Datensicherung"));

    // Both actions start disabled and are only enabled once a side has been clicked or selected.
    acSichern = new QAction(QStringLiteral("Sichern"), this);
    acSichern->setObjectName(QStringLiteral("acSichern"));
    acSichern->setToolTip(QStringLiteral("Die aktuelle Datenbank sichern"));
    acSichern->setEnabled(false);
    acZurueck = new QAction(QStringLiteral("Zurück"), this);
    acZurueck->setObjectName(QStringLiteral("acZurueck"));
    acZurueck->setToolTip(QStringLiteral("Die gesicherte Datenbank wiederherstellen"));
    acZurueck->setEnabled(false);
    auto *bar = addToolBar(QStringLiteral("Aktionen"));
    bar->setObjectName(QStringLiteral("tbAktionen"));
    bar->addAction(acBeenden);
    bar->addAction(acSichern);
    bar->addAction(acZurueck);
    SetActionKey(acBeenden, QKeySequence(Qt::Key_Escape));
    SetActionKey(acSichern, QKeySequence(Qt::CTRL | Qt::Key_S));
    SetActionKey(acZurueck, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *title = new QLabel(QStringLiteral("Datensicherung"), central);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    title->setFont(font);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Erzeugen- und verwalten Sie hier Ihre Datensicherungen"), central));

    auto *sides = new QHBoxLayout;
    auto *left = new QGroupBox(QStringLiteral("Aktive Datenbanken"), central);
    auto *leftLayout = new QVBoxLayout(left);
    flbDatenbanken = new QListWidget(left);
    flbDatenbanken->setObjectName(QStringLiteral("flbDatenbanken"));
    leftLayout->addWidget(flbDatenbanken, 1);
    auto *leftHint = new QLabel(QStringLiteral("Hinweis: Beim sichern wird eine vorhandene Sicherung nicht überschrieben!"), left);
    leftHint->setWordWrap(true);
    leftLayout->addWidget(leftHint);

    auto *right = new QGroupBox(QStringLiteral("Gesicherte Datenbanken"), central);
    auto *rightLayout = new QVBoxLayout(right);
    auto *folderRow = new QHBoxLayout;
    deBackupPath = new QLineEdit(right);
    deBackupPath->setObjectName(QStringLiteral("deBackupPath"));
    btBackupPath = new QToolButton(right);
    btBackupPath->setObjectName(QStringLiteral("btBackupPath"));
    btBackupPath->setText(QStringLiteral("..."));
    folderRow->addWidget(deBackupPath, 1);
    folderRow->addWidget(btBackupPath);
    rightLayout->addLayout(folderRow);
    flbSicherungen = new QListWidget(right);
    flbSicherungen->setObjectName(QStringLiteral("flbSicherungen"));
    rightLayout->addWidget(flbSicherungen, 1);
    auto *rightHint = new QLabel(QStringLiteral("Hinweis: Beim zurückschreiben aus der Datensicherung wird die original "
                                                "Datenbank nicht überschrieben falls sie vorhanden ist!"),
                                 right);
    rightHint->setWordWrap(true);
    rightLayout->addWidget(rightHint);

    sides->addWidget(left, 1);
    sides->addWidget(right, 1);
    layout->addLayout(sides, 1);
    setCentralWidget(central);

    GuardedConnect(acSichern, &QAction::triggered, this, &TfrDatensicherung::Sichern);
    GuardedConnect(acZurueck, &QAction::triggered, this, &TfrDatensicherung::Zurueck);
    GuardedConnect(btBackupPath, &QToolButton::clicked, this, &TfrDatensicherung::chooseBackupFolder);
    // Each change of the path text lists the archives of the new folder, both while typing and
    // when the chooser sets it.
    GuardedConnect(deBackupPath, &QLineEdit::textChanged, this, &TfrDatensicherung::fillBackupList);
    // A click, or moving the selection with the keys, chooses the side that acts. The current
    // row alone does not: a list that takes the focus gets one without anything being chosen.
    GuardedConnect(flbDatenbanken, &QListWidget::itemClicked, this, &TfrDatensicherung::databaseClicked);
    // The guard skips selection signals that leave nothing selected, such as those from clearing
    // the list.
    GuardedConnect(flbDatenbanken, &QListWidget::itemSelectionChanged, this, [this] {
        if (!flbDatenbanken->selectedItems().isEmpty())
            databaseClicked();
    });
    GuardedConnect(flbSicherungen, &QListWidget::itemClicked, this, &TfrDatensicherung::backupClicked);
    GuardedConnect(flbSicherungen, &QListWidget::itemSelectionChanged, this, [this] {
        if (!flbSicherungen->selectedItems().isEmpty())
            backupClicked();
    });

    // setText refills the backup list only when the text actually changes. If the INI value is
    // empty, no signal is sent, so fillBackupList is also called directly.
    fillDatabaseList();
    deBackupPath->setText(IniFile(ProgramIni()).readString(kIniSection, kIniKey));
    fillBackupList();
    resize(760, 480);
    // Opened from the login it has no main window to sit in: centre it on the screen and
    // keep it, title bar included, inside a small one.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // Subtracting 16 by 48 pixels leaves room for the frame and title bar; the window is then
        // centred in the available area.
        const QRect available = screen->availableGeometry();
        resize(size().boundedTo(available.size() - QSize(16, 48)));
        move(available.center() - rect().center());
    }
}

QString TfrDatensicherung::databaseFolder() const
{
    return LocalPath(DataBasePath);
}

QString TfrDatensicherung::backupFolder() const
{
    return LocalPath(deBackupPath->text());
}

// m_selecting mutes the selection handlers while the list is rebuilt. A refill does not reset the
// two actions, so whichever one was enabled stays enabled.
void TfrDatensicherung::fillDatabaseList()
{
    m_selecting = true;
    flbDatenbanken->clear();
    flbDatenbanken->addItems(FilesMatching(databaseFolder(), QStringLiteral("*.fdb")));
    m_selecting = false;
}

void TfrDatensicherung::fillBackupList()
{
    m_selecting = true;
    flbSicherungen->clear();
    flbSicherungen->addItems(FilesMatching(backupFolder(), QStringLiteral("*.zip")));
    m_selecting = false;
}

// Only an exact name match is selected; if there is none, the current item is left alone. The mute
// flag keeps Sichern enabled after a backup, even though the new archive becomes selected.
void TfrDatensicherung::selectEntry(QListWidget *list, const QString &name)
{
    m_selecting = true;
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        list->setCurrentItem(found.first());
    m_selecting = false;
}

// Exactly one of the two actions is enabled at a time, matching the side last chosen by the user.
void TfrDatensicherung::databaseClicked()
{
    if (m_selecting)
        return;
    acSichern->setEnabled(true);
    acZurueck->setEnabled(false);
}

void TfrDatensicherung::backupClicked()
{
    if (m_selecting)
        return;
    acSichern->setEnabled(false);
    acZurueck->setEnabled(true);
}

// Cancelling leaves the path unchanged. A chosen folder refills the backup list through
// textChanged.
void TfrDatensicherung::chooseBackupFolder()
{
    const QString chosen = Ui().getExistingDirectory(QStringLiteral("Verzeichnis auswählen"), backupFolder());
    if (!chosen.isEmpty())
        deBackupPath->setText(QDir::fromNativeSeparators(chosen));
}

// Linux lets a file that is open be renamed, so the rename test alone misses a database in use;
// the file this program is connected to counts as in use as well.
bool TfrDatensicherung::databaseInUse(const QString &file) const
{
    // Canonical paths resolve links and relative parts. canonicalFilePath is empty for a missing
    // file, so the empty check stops two missing files from counting as a match.
    if (dmH && dmH->coTNLX.isOpen()) {
        const QString connected = QFileInfo(dmH->coTNLX.params().path).canonicalFilePath();
        if (!connected.isEmpty() && connected == QFileInfo(file).canonicalFilePath())
            return true;
    }
    // The file is renamed to its name without extension plus "._" and then back. A failed first
    // rename counts as in use. A failed rename back also reports in use, and the file keeps the
    // parked name.
    const QString parked = FileNameWithoutExt(file) + QStringLiteral("._");
    if (!QFile::rename(file, parked))
        return true;
    return !QFile::rename(parked, file);
}

// A missing or invalid target folder is reported and the focus moves to the path edit. With no
// current database, the method returns silently. A database in use is refused before any archive
// is created.
void TfrDatensicherung::Sichern()
{
    const QString folder = backupFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        InfoMessage(kNoTargetFolder);
        deBackupPath->setFocus();
        return;
    }
    QListWidgetItem *item = flbDatenbanken->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    const QString source = databaseFolder() + QLatin1Char('/') + name;
    if (databaseInUse(source)) {
        Ui().error(kDatabaseOpen);
        return;
    }
    QString archive;
    try {
        WaitCursor wait;
        // The archive is named base name, underscore, today's date as given by DateToStr, then
        // ".zip". UniqueFileName picks a free name, so an existing backup from the same day is not
        // overwritten.
        archive = UniqueFileName(folder + QLatin1Char('/') + FileNameWithoutExt(name) + QLatin1Char('_')
                                 + DateToStr(QDate::currentDate()) + QStringLiteral(".zip"));
        ZipWriteOptions options;
        options.compressionLevel = 9;
        options.ownerOnly = true;
        WriteZip(archive, {{source, name}}, options);
    } catch (const ZipError &e) {
        Ui().error(e.message());
        return;
    }
    // The refreshed list is searched for the new archive's file name so that it becomes the
    // current entry.
    fillBackupList();
    selectEntry(flbSicherungen, QFileInfo(archive).fileName());
    InfoMessage(kBackedUp);
}

void TfrDatensicherung::Zurueck()
{
    QListWidgetItem *item = flbSicherungen->currentItem();
    // A stale entry whose file has been removed is treated the same as having no entry selected.
    const QString archive = item ? backupFolder() + QLatin1Char('/') + item->text() : QString();
    if (archive.isEmpty() || !QFileInfo(archive).isFile()) {
        Ui().information(kNoBackupChosen);
        return;
    }
    QString lastWritten;
    try {
        WaitCursor wait;
        ZipReader reader(archive);
        const QList<ZipEntry> &entries = reader.entries();
        // Every name is checked before anything is written.
        for (const ZipEntry &entry : entries)
            if (!entry.folder && !PlainFileName(entry.name))
                throw ZipError(QStringLiteral("ZIP-Datei %1: unzulässiger Dateiname %2").arg(archive, entry.name));
        // Folder entries are skipped. Each file gets a free name in the database folder, so an
        // existing database is kept; for example, a second "liga.fdb" is written under a name
        // chosen by UniqueFileName. If a later write fails, the files already written remain.
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].folder)
                continue;
            const QByteArray data = reader.read(i);
            const QString target = UniqueFileName(databaseFolder() + QLatin1Char('/') + entries[i].name);
            // A database holds password hashes and personal data: owner-only.
            if (!WriteFileAtomic(target, data, true))
                throw ZipError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(target));
            lastWritten = target;
        }
    } catch (const ZipError &e) {
        Ui().error(e.message());
        return;
    }
    // The last file written becomes the current entry of the refreshed database list.
    fillDatabaseList();
    if (!lastWritten.isEmpty())
        selectEntry(flbDatenbanken, QFileInfo(lastWritten).fileName());
    InfoMessage(kRestored);
}

// The backup folder is saved only when the close is accepted; a failed save is reported, but the
// window still closes.
void TfrDatensicherung::closeEvent(QCloseEvent *event)
{
    TfrBase::closeEvent(event);
    if (!event->isAccepted())
        return;
    IniFile ini(ProgramIni());
    ini.writeString(kIniSection, kIniKey, deBackupPath->text());
    if (!ini.save())
        Ui().error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(ini.path()));
}
