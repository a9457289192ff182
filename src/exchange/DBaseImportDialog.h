#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QListWidget;
class QProgressBar;
class QTextEdit;
struct RtfLine;

// "Importieren der DBase-Dateien": runs the master-data import from the folder of the program
// INI's [Datenimport] DBase and shows its steps, counts and protocol.
class TfrDatenimport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrDatenimport(QWidget *parent = nullptr);

    QAction *acBeenden = nullptr;
    QAction *acImportieren = nullptr;
    QAction *acAbbrechen = nullptr;
    QAction *acSpeichern = nullptr;
    QAction *acDrucken = nullptr;
    QListWidget *lbSchritte = nullptr;
    QTextEdit *reProtokoll = nullptr;
    QLabel *lbNeu = nullptr;
    QLabel *lbAktualisiert = nullptr;
    QLabel *lbUnveraendert = nullptr;
    QProgressBar *pbFortschritt = nullptr;

    void acImportierenExecute();
    void acAbbrechenExecute();
    // The protocol as program folder + "Importbericht.rtf".
    void acSpeichernExecute();
    // The protocol through the template "Importbericht.fr3".
    void acDruckenExecute();

    static QString ProtocolFile();

private:
    void setRunning(bool running);
    void showStep(int step, const QString &caption);
    void fitStepList();
    void appendLines(const QList<RtfLine> &lines);

    bool m_cancel = false;
    int m_shownLines = 0;
};

// Shows the import dialog modally.
void ShowDatenimport();
