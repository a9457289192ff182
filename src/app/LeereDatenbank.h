#pragma once

#include "Base.h"
#include "DatabaseCopy.h"
#include "WaitCursor.h"

#include <QStringList>

#include <optional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// Makes a new database beside the open one: its structure, the sequence values of its
// generators, and the rows of the master data or only of users, printers, settings and help.
// The window shows the build's steps and log; DatabaseCopy does the work.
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
    QString newDatabasePath() const { return m_copy.newDatabasePath(); }
    QString extractFile() const { return m_copy.extractFile(); }

    // "Neue Datenbank anlegen".
    void NeueDatenbankAnlegen();
    // "Speichern": the log as "LeereDatenbankFehler.txt" in the program folder.
    void SaveLog();
    // "Drucken": the log through the template "LeereDatenbankBericht.fr3".
    void PrintLog();

    // Writes the extract: the structure, the rows of the tables and the generators.
    bool exportStructure(const QStringList &tables) { return m_copy.exportStructure(tables); }

    static const QStringList kStammdatenTabellen;
    static const QStringList kGrundTabellen;

private:
    void setStep(int step);
    void log(const QString &line);

    DatabaseCopy m_copy;
    std::optional<WaitCursor> m_waitCursor;
};

void ShowLeereDatenbank();
