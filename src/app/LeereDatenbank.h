#pragma once

#include "Base.h"

#include <QStringList>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// Makes a new database beside the open one: its structure, the sequence values of its
// generators, and the rows of the master data or only of users, printers, settings and help.
class TfrLeereDatenbank : public TfrBase
{
    Q_OBJECT

public:
    explicit TfrLeereDatenbank(QWidget *parent = nullptr);

    QLineEdit *edDateiname = nullptr;
    QCheckBox *cbStammdaten = nullptr;
    QPlainTextEdit *moLog = nullptr;
    QListWidget *lbSchritte = nullptr;
    QAction *acNeueDatenbank = nullptr;
    QAction *acSpeichern = nullptr;
    QAction *acDrucken = nullptr;

    // The file the new database is written to (fixed when the window opens).
    QString newDatabasePath() const { return m_newPath; }
    QString extractFile() const { return m_extractFile; }

    // "Neue Datenbank anlegen".
    void NeueDatenbankAnlegen();
    // "Speichern": the log as "LeereDatenbankFehler.txt" in the program folder.
    void SaveLog();
    // "Drucken": the log through the template "LeereDatenbankBericht.fr3".
    void PrintLog();

    // Writes the extract: the structure, the rows of the tables and the generators; owner-only,
    // since it holds every row, password hashes included.
    bool exportStructure(const QStringList &tables);

    static const QStringList kStammdatenTabellen;
    static const QStringList kGrundTabellen;

private:
    void setStep(int step);
    void log(const QString &line);
    void createDatabase();
    void resetCompanionFlag(bool withSeasons);

    QString m_newPath;
    QString m_extractFile;
};

void ShowLeereDatenbank();
