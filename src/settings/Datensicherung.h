#pragma once

#include "Base.h"

class QLineEdit;
class QListWidget;
class QToolButton;

// Copies a database file into a ZIP archive in a backup folder and writes database files back
// from such an archive. Works on files only; an existing file is never overwritten.
class TfrDatensicherung : public TfrBase
{
    Q_OBJECT

public:
    explicit TfrDatensicherung(QWidget *parent = nullptr);

    QListWidget *flbDatenbanken = nullptr;
    QListWidget *flbSicherungen = nullptr;
    QLineEdit *deBackupPath = nullptr;
    QToolButton *btBackupPath = nullptr;
    QAction *acSichern = nullptr;
    QAction *acZurueck = nullptr;

    // The folder whose database files are offered: the database folder of the connection settings.
    QString databaseFolder() const;
    QString backupFolder() const;

    void Sichern();
    void Zurueck();

    static const QString kNoTargetFolder;
    static const QString kDatabaseOpen;
    static const QString kBackedUp;
    static const QString kNoBackupChosen;
    static const QString kRestored;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillDatabaseList();
    void fillBackupList();
    void chooseBackupFolder();
    void databaseClicked();
    void backupClicked();
    // Selects an entry without counting as the user's click.
    void selectEntry(QListWidget *list, const QString &name);
    bool databaseInUse(const QString &file) const;

    bool m_selecting = false;
};
