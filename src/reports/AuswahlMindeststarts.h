#pragma once

#include "Base.h"

#include <QGroupBox>

class QLabel;
class QRadioButton;
class QToolBar;
class TNumEdit;

// The rank-depth group both ranking dialogs share: the whole list or up to a rank.
class TRangTiefeGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit TRangTiefeGroup(QWidget *parent);

    QRadioButton *rbRangTiefeNein;
    QRadioButton *rbRangTiefeJa;
    TNumEdit *edRangTiefe;

    bool limited() const;
    int depth() const;

private:
    void rbRangTiefeClick();
};

// Asks the minimum number of starts of the average rankings and how deep they go.
class TfrAuswahlMindeststarts : public TfrBase
{
    Q_OBJECT

public:
    explicit TfrAuswahlMindeststarts(QWidget *parent = nullptr);

    QGroupBox *gbAuswahl;
    QRadioButton *rbVorgabe;
    QRadioButton *rbManuell;
    QLabel *lbMindeststarts;
    TNumEdit *edMindeststarts;
    TRangTiefeGroup *gbRangTiefe;
    QToolBar *tbDialog;
    QAction *acUebernehmen;

    // Only the typed number: the leagues' own minimum is not offered.
    void SetManuellOnly();

private:
    void rbManuellClick();
    void rbVorgabeClick();
    void acUebernehmenExecute();
};

extern TfrAuswahlMindeststarts *frAuswahlMindeststarts;

// The dialog's modal result; only with OK are the out values set: minimum starts -1 when the
// leagues' own minimum applies, the rank depth also when it is not limited.
int SelectMindeststarts(int &mindeststarts, bool manuellOnly, bool &rangTiefeBegrenzt, int &rangTiefe);

// Puts a small dialog of this kind together: its toolbar with "Beenden" and "Übernehmen", the
// content below, the window centred on the screen.
QToolBar *BuildDialogFrame(TfrBase &dialog, QAction *uebernehmen, QWidget *content);
