#pragma once

#include <QDialog>

class DbMemo;
class QAction;

// The user's own notes to the help system: three texts per screen object.
class TfrHilfeEdit : public QDialog
{
    Q_OBJECT

public:
    explicit TfrHilfeEdit(QWidget *parent = nullptr);
    ~TfrHilfeEdit() override;

    DbMemo *mmSystemhilfe = nullptr;
    DbMemo *mmBetriebshilfe = nullptr;
    DbMemo *mmBenutzerhilfe = nullptr;
    QAction *acBeenden = nullptr;
    QAction *acLoeschen = nullptr;
    QAction *acBestaetigen = nullptr;
    QAction *acVerwerfen = nullptr;
    QAction *acAktualisieren = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
};

// Opens the editor for the texts of a screen object; refuses a second editor while one is open.
void ShowHilfeEdit(const QString &objectId);
// The screen object Ctrl+F1 or the menu means: the active window (the active MDI child).
QString CurrentHelpObject();
