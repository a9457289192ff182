/*
 * Builds the small picker dialogs of the rankings. BuildDialogFrame gives any such dialog its
 * toolbar, shortcuts, fixed size and centred place. TRangTiefeGroup is a reusable group that
 * chooses between the whole list and a rank limit. TfrAuswahlMindeststarts combines a choice of
 * minimum starts with that group. SelectMindeststarts creates the dialog in the global pointer,
 * can narrow it to manual entry, runs it modally and reads the answers back before freeing it.
 */
#include "AuswahlMindeststarts.h"

#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "NumEdit.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

TfrAuswahlMindeststarts *frAuswahlMindeststarts = nullptr;

QToolBar *BuildDialogFrame(TfrBase &dialog, QAction *uebernehmen, QWidget *content)
{
    QToolBar *bar = dialog.addToolBar(QStringLiteral("Dialog"));
    bar->setObjectName(QStringLiteral("tbDialog"));
    bar->setMovable(false);
    // acBeenden comes from TfrBase, so every dialog built here has the same close action in front
    // of its own.
    bar->addAction(dialog.acBeenden);
    bar->addAction(uebernehmen);
    // Left and taken as a picker is: Escape, Ctrl+Return.
    SetActionKey(dialog.acBeenden, QKeySequence(Qt::Key_Escape));
    // Setting the keys on the actions themselves makes them work anywhere in the dialog, not only
    // while the toolbar has focus.
    SetActionKey(uebernehmen, QKeySequence(Qt::CTRL | Qt::Key_Return));
    dialog.setCentralWidget(content);
    // The title bar shows the whole title.
    content->setMinimumWidth(dialog.captionWidth());
    // The window follows its content: the edits that appear with a choice stay inside it.
    dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The size must be final before centring, because the move uses rect(). A 300 by 200 dialog on
    // a screen whose free area is centred at (960, 520) moves to (810, 420).
    dialog.adjustSize();
    // Without a primary screen, the dialog keeps the place Qt gives it.
    if (const QScreen *screen = QApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    return bar;
}

// ---------------------------------------------------------------- rank depth

TRangTiefeGroup::TRangTiefeGroup(QWidget *parent)
    : QGroupBox(QStringLiteral("Rang-Tiefe begrenzen?"), parent)
{
    setObjectName(QStringLiteral("gbRangTiefe"));
    rbRangTiefeNein = new QRadioButton(QStringLiteral("Nein, komplette Rankliste"), this);
    rbRangTiefeNein->setObjectName(QStringLiteral("rbRangTiefeNein"));
    rbRangTiefeJa = new QRadioButton(QStringLiteral("Ja, bis incl. Rank"), this);
    rbRangTiefeJa->setObjectName(QStringLiteral("rbRangTiefeJa"));
    edRangTiefe = new TNumEdit(this);
    edRangTiefe->setObjectName(QStringLiteral("edRangTiefe"));
    edRangTiefe->SetNumber(0);
    // The number is hidden until Ja is chosen, and Nein is the start state.
    edRangTiefe->setVisible(false);
    rbRangTiefeNein->setChecked(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rbRangTiefeNein);
    auto *ja = new QHBoxLayout;
    ja->addWidget(rbRangTiefeJa);
    ja->addWidget(edRangTiefe);
    layout->addLayout(ja);
    // Both buttons are connected because they exclude each other. One switch toggles both, so the
    // handler runs twice and each time just sets the visibility from the current state.
    GuardedConnect(rbRangTiefeNein, &QRadioButton::toggled, this, &TRangTiefeGroup::rbRangTiefeClick);
    GuardedConnect(rbRangTiefeJa, &QRadioButton::toggled, this, &TRangTiefeGroup::rbRangTiefeClick);
}

void TRangTiefeGroup::rbRangTiefeClick()
{
    edRangTiefe->setVisible(rbRangTiefeJa->isChecked());
}

bool TRangTiefeGroup::limited() const
{
    return rbRangTiefeJa->isChecked();
}

int TRangTiefeGroup::depth() const
{
    // Returns the typed number whether or not the limit is chosen; callers check limited() to know
    // if it applies.
    return edRangTiefe->GetNumber();
}

// ---------------------------------------------------------------- the dialog

TfrAuswahlMindeststarts::TfrAuswahlMindeststarts(QWidget *parent)
    : TfrBase(parent)
{
    setObjectName(QStringLiteral("frAuswahlMindeststarts"));
    setWindowTitle(QStringLiteral("Auswahl Mindeststarts"));
    auto *content = new QWidget(this);
    gbAuswahl = new QGroupBox(QStringLiteral("Auswahl"), content);
    rbVorgabe = new QRadioButton(QStringLiteral("Nach Vorgabe über Ligen"), gbAuswahl);
    rbVorgabe->setObjectName(QStringLiteral("rbVorgabe"));
    rbManuell = new QRadioButton(QStringLiteral("Manuelle Eingabe"), gbAuswahl);
    rbManuell->setObjectName(QStringLiteral("rbManuell"));
    lbMindeststarts = new QLabel(QStringLiteral("Anzahl Mindeststarts"), gbAuswahl);
    edMindeststarts = new TNumEdit(gbAuswahl);
    edMindeststarts->setObjectName(QStringLiteral("edMindeststarts"));
    edMindeststarts->SetNumber(0);
    // Label and number stay hidden while the leagues' rule is chosen, which is the start state.
    lbMindeststarts->setVisible(false);
    edMindeststarts->setVisible(false);
    rbVorgabe->setChecked(true);
    auto *auswahl = new QVBoxLayout(gbAuswahl);
    auswahl->addWidget(rbVorgabe);
    auswahl->addWidget(rbManuell);
    auto *number = new QHBoxLayout;
    number->addWidget(lbMindeststarts);
    number->addWidget(edMindeststarts);
    auswahl->addLayout(number);

    gbRangTiefe = new TRangTiefeGroup(content);
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(gbAuswahl);
    layout->addWidget(gbRangTiefe);

    acUebernehmen = new QAction(QStringLiteral("Übernehmen"), this);
    acUebernehmen->setObjectName(QStringLiteral("acUebernehmen"));
    GuardedConnect(acUebernehmen, &QAction::triggered, this, &TfrAuswahlMindeststarts::acUebernehmenExecute);
    // toggled also fires for the button being switched off, so each lambda acts only on the one
    // turned on.
    GuardedConnect(rbManuell, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbManuellClick();
    });
    GuardedConnect(rbVorgabe, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbVorgabeClick();
    });
    tbDialog = BuildDialogFrame(*this, acUebernehmen, content);
}

void TfrAuswahlMindeststarts::rbManuellClick()
{
    lbMindeststarts->setVisible(true);
    edMindeststarts->setVisible(true);
}

void TfrAuswahlMindeststarts::rbVorgabeClick()
{
    lbMindeststarts->setVisible(false);
    edMindeststarts->setVisible(false);
}

void TfrAuswahlMindeststarts::SetManuellOnly()
{
    // Checking rbManuell unchecks rbVorgabe and, through its toggled signal, shows the number
    // edit. Hiding rbVorgabe leaves no way back to the leagues' rule.
    rbManuell->setChecked(true);
    rbVorgabe->setChecked(false);
    rbVorgabe->setVisible(false);
}

void TfrAuswahlMindeststarts::acUebernehmenExecute()
{
    // Nothing is checked here: whatever numbers are entered are taken.
    setModalResult(mrOk);
}

int SelectMindeststarts(int &mindeststarts, bool manuellOnly, bool &rangTiefeBegrenzt, int &rangTiefe)
{
    struct Release {
        ~Release()
        {
            delete frAuswahlMindeststarts;
            frAuswahlMindeststarts = nullptr;
        }
    } release;
    frAuswahlMindeststarts = new TfrAuswahlMindeststarts();
    TfrAuswahlMindeststarts &dialog = *frAuswahlMindeststarts;
    // Has to happen before showModal, since the dialog is shown and read only once.
    if (manuellOnly)
        dialog.SetManuellOnly();
    const int result = dialog.showModal();
    if (result != TfrBase::mrOk)
        return result;
    // -1 marks the leagues' rule, so a typed 0 stays distinct from it.
    mindeststarts = dialog.rbVorgabe->isChecked() ? -1 : dialog.edMindeststarts->GetNumber();
    rangTiefeBegrenzt = dialog.gbRangTiefe->limited();
    rangTiefe = dialog.gbRangTiefe->depth();
    return result;
}
