/*
 * Builds and runs the program's main window: an MDI area for child windows, with menus, toolbars,
 * a navigation dock and a status bar, all made from one table of named actions. Other code
 * registers window openers by action name through SetActionOpener. wireOpeners enables each opener
 * action only if its opener exists at that moment, and a trigger looks the opener up again when
 * clicked. Logging in closes every child, shows the login, then positions the active season, whose
 * caption sits in the menu bar's corner and follows dmH's season signal. Closing, quitting on a
 * signal and a bare exit() each look for unposted edits in EditableQuery objects: they refuse the
 * close, cancel and name the edits, or only name them.
 */
#include "Main1.h"

#include "Connection.h"
#include "DM0.h"
#include "EditableQuery.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "Paswort.h"
#include "ProgramEnd.h"
#include "QuitSignals.h"
#include "Readini.h"
#include "UserInteraction.h"
#include "WindowOpeners.h"
#include "Wexllib.h"
#include "WexllibUi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QLinearGradient>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextEdit>
#include <QToolBar>

#include <cstdio>
#include <cstdlib>

// Set by the constructor and cleared by the destructor only while it still points to that window,
// so a second window never leaves it dangling.
TfrMain1 *frMain1 = nullptr;
// Shown in the menu bar corner whenever hasActiveSeason() is false.
const QString TfrMain1::kKeineSaison = QStringLiteral("Saison nicht ausgewählt!");

namespace {
// A function-local static is built on first use, so SetActionOpener works whenever it is first
// called, even before any main window exists.
QHash<QString, std::function<void()>> &Openers()
{
    static QHash<QString, std::function<void()>> openers;
    return openers;
}

// One row of the action table: what the action is called and says.
struct ActionDef {
    const char *name;
    const char *caption;
    // Either empty or "short|long": the tooltip gets the part before '|' and the status tip gets
    // the whole text.
    const char *hint;
    // Parsed as a portable key sequence string such as "Ctrl+Shift+F4"; an empty string sets no
    // shortcut.
    const char *shortcut;
};

// createActions turns each row into one QAction, found later by its name through action().
const ActionDef kActions[] = {
    {"acBeenden", "Beenden", "", ""},
    {"acAnmelden", "Anmelden", "", "F9"},
    {"acAlleFensterSchliessen", "Alle Fenster schließen", "Alle Fenster schließen", "Ctrl+Shift+F4"},
    {"acSaisonAuswaehlen", "Saison auswahl", "Eine aktive Saison auswählen", "Shift+F9"},
    {"acNachrichten", "Nachrichten", "Nachrichten an die Vereine senden", ""},
    {"acLeereDBAnlegen", "Leere Datenbank anlegen", "", ""},
    {"acDBaseImport", "Importieren der DBase-Daten", "", ""},
    {"acDisziplinen", "Disziplinen", "", ""},
    {"acGaue", "Gaue", "", ""},
    {"acVereine", "Vereine", "", ""},
    {"acPaesse", "Pässe", "", ""},
    {"acZweitvereine", "Zweitvereine", "", ""},
    {"acGesperrtePaesse", "Gesperrte Pässe", "", ""},
    {"acSaisonen", "Saisonen", "", ""},
    {"acLigen", "Ligen", "", ""},
    {"acPaarungsschluessel", "Paarungsschlüssel", "", ""},
    {"acTerminDurchgaenge", "TerminDurchgänge", "", ""},
    {"acWettkampfPlan", "Wettkampf-Plan", "", ""},
    {"acOfflineMelderExport", "Neue Vandrello Datenbank erzeugen", "Neue Offline-Melder Datenbank erzeugen", ""},
    {"acOfflineMeldungenImportieren", "RWK-Meldungen aus dem Internet abrufen", "Offline-Meldungen aus dem Internet abrufen", ""},
    {"acImportMLDs", "RWK-Meldungen Pool", "", ""},
    {"acOfflineMelderUpdate", "Vandrello Update", "OfflineMelderUpdate", ""},
    {"acErgebnisMeldung", "Ergebnismeldung", "", ""},
    {"acWebseiteExport", "WebseiteExport", "", "F11"},
    {"acAuswertungSchuetzen", "Auswertung Schütze", "", ""},
    {"acAVGLigaEinzelrang", "Einzelrang Durchschnitt nach Liga", "", ""},
    {"acAVGGruppeEinzelrang", "Einzelrang Durchschnitt nach Ligagruppe", "", ""},
    {"acAVGSchuetze", "Einzelrang Jahrgang mit allen Durchgängen", "", ""},
    {"acAVGEinzelrandAlle", "Einzelrang aller Schützen", "", ""},
    {"acAVGEinzelrangDurchschnittAlle", "Einzelrang Durchschnitt aller Schützen", "", ""},
    {"acStarterNachAlter", "Liste der Starter mit Ergebnis und Alter von - bis", "", ""},
    {"ackeineErgebnisse", "Mannschaft ohne Ergebnis", "", ""},
    {"acTerminplanRTF", "Terminplan als RTF exportieren", "", ""},
    {"acTerminplanVorschau", "Terminplan Vorschau", "", ""},
    {"acTerminplanPDF", "Terminplan PDF erzeugen", "", ""},
    {"acBestschuetzenVorschau", "Bestschützen Vorschau", "", ""},
    {"acBestschuetzenPDF", "Bestschützen PDF erstellen", "", ""},
    {"acAVGLigaEinzelrangInternet", "Einzelrang Durchschnitt nach Liga", "", ""},
    {"acAVGGruppeEinzelrangInternet", "Einzelrang Durchschnitt nach Ligagruppe", "", ""},
    {"acAVGSchuetzeInternet", "Einzelrang Jahrgang mit allen Durchgängen", "", ""},
    {"acAVGEinzelrandAlleInternet", "Einzelrang aller Schützen", "", ""},
    {"acAVGEinzelrangDurchschnittAlleInternet", "Einzelrang Durchschnitt aller Schützen", "", ""},
    {"acAVGMannschaftsTabelle", "Mannschaften-Durchschnitt-Tabelle", "", ""},
    {"acAVGMannschaftsTabelleLigga", "Mannschaften Durchschnitt-Tabelle gruppiert nach Liga", "", ""},
    {"acDrucker", "Drucker", "", ""},
    {"acProgrammeinstellungen", "Programmeinstellungen", "", ""},
    {"acBenutzer", "Benutzer", "", ""},
    {"acHintergrundTile", "Hintergrund Tile", "", ""},
    {"acHintergrundGradiant", "Hintergrund Gradiant", "", ""},
    {"HelpContents1", "I&nhalt", "", ""},
    {"HelpOnHelp1", "&Benutzung der Hilfe", "", ""},
    {"HelpTopicSearch1", "Suche über Schlüssel&wort", "", ""},
    {"acHilfeBearbeiten", "Hilfe bearbeiten", "Hilfe bearbeiten|Das Hilfesystem mit eigenen Kommentaren erweitern", "Ctrl+F1"},
    {"acContextHilfe", "ContextHilfe aktivieren", "", ""},
    {"acInfo", "Info über...", "", ""},
    {"EditCopy1", "&Kopieren", "", "Ctrl+C"},
    {"EditCut1", "&Ausschneiden", "", "Ctrl+X"},
    {"EditDelete1", "&Löschen", "", "Del"},
    {"EditPaste1", "&Einfügen", "", "Ctrl+V"},
    {"EditSelectAll1", "Alles &markieren", "", ""},
    {"EditUndo1", "&Rückgängig", "", "Alt+Backspace"},
    {"WindowArrange1", "An&ordnen", "", ""},
    {"WindowCascade1", "Über&lappend", "", ""},
    {"WindowClose1", "S&chließen", "", ""},
    {"WindowMinimizeAll1", "Alle mi&nimieren", "", ""},
    {"WindowTileHorizontal1", "N&ebeneinander", "", ""},
    {"WindowTileVertical1", "Ü&bereinander", "", ""},
};

// Actions that open a window of their own: enabled once that window registered its opener.
const char *const kOpenerActions[] = {
    "acSaisonAuswaehlen", "acNachrichten", "acLeereDBAnlegen", "acDBaseImport", "acDisziplinen", "acGaue",
    "acVereine", "acPaesse", "acZweitvereine", "acGesperrtePaesse", "acSaisonen", "acLigen",
    "acPaarungsschluessel", "acTerminDurchgaenge", "acWettkampfPlan", "acOfflineMelderExport",
    "acOfflineMeldungenImportieren", "acImportMLDs", "acOfflineMelderUpdate", "acErgebnisMeldung",
    "acWebseiteExport", "acAuswertungSchuetzen", "acAVGLigaEinzelrang", "acAVGGruppeEinzelrang", "acAVGSchuetze",
    "acAVGEinzelrandAlle", "acAVGEinzelrangDurchschnittAlle", "acStarterNachAlter", "ackeineErgebnisse",
    "acTerminplanRTF", "acTerminplanVorschau", "acTerminplanPDF", "acBestschuetzenVorschau", "acBestschuetzenPDF",
    "acAVGLigaEinzelrangInternet", "acAVGGruppeEinzelrangInternet", "acAVGSchuetzeInternet",
    "acAVGEinzelrandAlleInternet", "acAVGEinzelrangDurchschnittAlleInternet", "acAVGMannschaftsTabelle",
    "acAVGMannschaftsTabelleLigga", "acDrucker", "acProgrammeinstellungen", "acBenutzer", "acHilfeBearbeiten",
    "acInfo", "HelpContents1", "HelpOnHelp1", "HelpTopicSearch1",
};

// Calls the named method on whatever widget has focus through the meta-object system, so any
// control exposing e.g. copy() or undo() as a slot gets it. With no focus widget nothing happens.
// A widget without that method makes invokeMethod return false.
void InvokeOnFocus(const char *method)
{
    if (QWidget *focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, method);
}
} // namespace

// A second registration under the same name replaces the first.
void SetActionOpener(const QString &actionName, std::function<void()> opener)
{
    Openers().insert(actionName, std::move(opener));
}

bool HasActionOpener(const QString &actionName)
{
    return Openers().contains(actionName);
}

// The steps are ordered: mdiArea must exist before createActions connects the window actions to
// it. createMenus makes mnAnsicht and createToolBars makes tbModule, and createDock fills both.
// wireOpeners needs every action to exist already.
TfrMain1::TfrMain1(QWidget *parent)
    : TfrBase(parent)
{
    frMain1 = this;
    setObjectName(QStringLiteral("frMain1"));
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea);
    InstallMdiArea(mdiArea);
    // Alt with a letter the active child window's menus use opens the child's menu. A new child
    // gets its letters as it is shown, after its frame was activated.
    GuardedConnect(mdiArea, &QMdiArea::subWindowActivated, this, [this] {
        // Queued, so the accelerator check runs only after the activation and the events already
        // posted are handled.
        QMetaObject::invokeMethod(this, [this] {
            // The current one also while another window (a box) is the active one.
            const QMdiSubWindow *sub = mdiArea->currentSubWindow();
            // Only a child whose widget is a QMainWindow with a QMenuBar offers letters; otherwise
            // an empty string is passed.
            const auto *child = sub ? qobject_cast<QMainWindow *>(sub->widget()) : nullptr;
            const auto *bar = child ? qobject_cast<QMenuBar *>(child->menuWidget()) : nullptr;
            YieldMenuAccelerators(qobject_cast<QMenuBar *>(menuWidget()), bar ? MenuAccelerators(bar) : QString());
        }, Qt::QueuedConnection);
    });
    // With its last child window gone the main window takes the keys at once (F10, its keys).
    GuardedConnect(mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        // A null sub means no child is active any more, e.g. after the last one closed; while
        // another window is active the focus is left alone.
        if (sub || !isActiveWindow())
            return;
        const QWidget *focus = QApplication::focusWidget();
        // The focus moves only if it is gone, hidden, or still inside the MDI area where a closed
        // child held it.
        if (!focus || !focus->isVisible() || mdiArea->isAncestorOf(focus))
            setFocus(Qt::OtherFocusReason);
    });

    createActions();
    createMenus();
    createToolBars();
    createDock();
    createStatusBar();
    wireOpeners();
    // Progress reports from anywhere go to the status bar's bar; the destructor removes this hook.
    SetProgressDisplay([this](int percent) { SetProgressValue(percent); });
    GuardedConnect(dmH, &TdmH::aktiveSaisonPositioned, this, &TfrMain1::SetSaisonValues);
    // Brings the window back to front when asked from outside; a minimized one comes back
    // maximized.
    SetActivationHandler([this] {
        if (isMinimized())
            showMaximized();
        raise();
        activateWindow();
    });
    resize(1024, 720);
}

// Every global hook set by the constructor is cleared here, so none of them calls into a destroyed
// window.
TfrMain1::~TfrMain1()
{
    // The children's frames go after the main window's layout: their last activation finds no bar.
    disconnect(mdiArea, nullptr, this, nullptr);
    SetProgressDisplay({});
    SetActivationHandler({});
    SetMdiArea(nullptr);
    if (frMain1 == this)
        frMain1 = nullptr;
}

QAction *TfrMain1::addAction(const QString &name, const QString &caption, const QString &hint, const QKeySequence &shortcut)
{
    // acBeenden already exists as an object and is reused and set up from its table row; every
    // other action is new and parented to this window, so it is deleted with it.
    QAction *a = name == QLatin1String("acBeenden") ? acBeenden : new QAction(caption, this);
    a->setObjectName(name);
    a->setText(caption);
    if (!hint.isEmpty()) {
        // E.g. "Hilfe bearbeiten|Das Hilfesystem mit eigenen Kommentaren erweitern" gives the
        // tooltip "Hilfe bearbeiten". event() later shows only the long part in the status bar.
        a->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
        a->setStatusTip(hint);
    }
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    m_actions.insert(name, a);
    return a;
}

void TfrMain1::createActions()
{
    for (const ActionDef &d : kActions)
        addAction(QString::fromUtf8(d.name), QString::fromUtf8(d.caption), QString::fromUtf8(d.hint),
                  QKeySequence(QString::fromLatin1(d.shortcut)));

    // acAnmeldenExecute has three outcomes: ChildRefused keeps the current login and the program
    // running, and only Terminate ends it.
    GuardedConnect(action(QStringLiteral("acAnmelden")), &QAction::triggered, this, [this] {
        // A cancelled login ends the program, also when logging in again.
        if (acAnmeldenExecute() == LoginOutcome::Terminate) {
            close();
            QCoreApplication::quit();
        }
    });
    GuardedConnect(action(QStringLiteral("acAlleFensterSchliessen")), &QAction::triggered, this, [this] { CloseAllChildren(); });
    GuardedConnect(action(QStringLiteral("acContextHilfe")), &QAction::triggered, this, [] {});

    QAction *tile = action(QStringLiteral("acHintergrundTile"));
    QAction *gradient = action(QStringLiteral("acHintergrundGradiant"));
    tile->setCheckable(true);
    gradient->setCheckable(true);
    // Checking one background unchecks the other, but both may end unchecked, and applyBackground
    // then falls back to the palette's dark brush.
    GuardedConnect(tile, &QAction::triggered, this, [this, gradient](bool checked) {
        if (checked)
            gradient->setChecked(false);
        applyBackground();
    });
    GuardedConnect(gradient, &QAction::triggered, this, [this, tile](bool checked) {
        if (checked)
            tile->setChecked(false);
        applyBackground();
    });

    // Each edit entry acts on the focused control, not on the active child window.
    GuardedConnect(action(QStringLiteral("EditCopy1")), &QAction::triggered, this, [] { InvokeOnFocus("copy"); });
    GuardedConnect(action(QStringLiteral("EditCut1")), &QAction::triggered, this, [] { InvokeOnFocus("cut"); });
    GuardedConnect(action(QStringLiteral("EditDelete1")), &QAction::triggered, this, [] { InvokeOnFocus("del"); });
    GuardedConnect(action(QStringLiteral("EditPaste1")), &QAction::triggered, this, [] { InvokeOnFocus("paste"); });
    GuardedConnect(action(QStringLiteral("EditSelectAll1")), &QAction::triggered, this, [] { InvokeOnFocus("selectAll"); });
    GuardedConnect(action(QStringLiteral("EditUndo1")), &QAction::triggered, this, [] { InvokeOnFocus("undo"); });
    // The edit shortcuts belong to the focused control; the menu entries only mirror them.
    for (const char *n : {"EditCopy1", "EditCut1", "EditDelete1", "EditPaste1", "EditSelectAll1", "EditUndo1"})
        action(QString::fromLatin1(n))->setShortcutContext(Qt::WidgetShortcut);

    // These connect straight to QMdiArea slots, so they act on whatever children exist when
    // triggered.
    GuardedConnect(action(QStringLiteral("WindowArrange1")), &QAction::triggered, mdiArea, &QMdiArea::tileSubWindows);
    GuardedConnect(action(QStringLiteral("WindowCascade1")), &QAction::triggered, mdiArea, &QMdiArea::cascadeSubWindows);
    GuardedConnect(action(QStringLiteral("WindowClose1")), &QAction::triggered, mdiArea, &QMdiArea::closeActiveSubWindow);
    GuardedConnect(action(QStringLiteral("WindowMinimizeAll1")), &QAction::triggered, this, [this] {
        for (QMdiSubWindow *sub : mdiArea->subWindowList())
            sub->showMinimized();
    });
    // Splits the viewport evenly with integer maths: with a width of 1000 and three children, x is
    // 0, 333 and 666 and each is 333 wide. A remainder pixel strip may stay empty.
    auto tileIn = [this](bool sideBySide) {
        const auto subs = mdiArea->subWindowList();
        if (subs.isEmpty())
            return;
        const QRect area = mdiArea->viewport()->rect();
        const int n = int(subs.size());
        for (int i = 0; i < n; ++i) {
            // showNormal first, so a maximized or minimized child takes the new geometry.
            subs[i]->showNormal();
            if (sideBySide)
                subs[i]->setGeometry(area.width() * i / n, 0, area.width() / n, area.height());
            else
                subs[i]->setGeometry(0, area.height() * i / n, area.width(), area.height() / n);
        }
    };
    GuardedConnect(action(QStringLiteral("WindowTileHorizontal1")), &QAction::triggered, this, [tileIn] { tileIn(true); });
    GuardedConnect(action(QStringLiteral("WindowTileVertical1")), &QAction::triggered, this, [tileIn] { tileIn(false); });
}

void TfrMain1::wireOpeners()
{
    // Every opener action gets a connection even while disabled; the lambda checks the registry
    // again at trigger time, so a missing opener does nothing.
    for (const char *n : kOpenerActions) {
        const QString name = QString::fromLatin1(n);
        QAction *a = action(name);
        a->setEnabled(HasActionOpener(name));
        GuardedConnect(a, &QAction::triggered, this, [name] {
            if (Openers().contains(name))
                Openers().value(name)();
        });
    }
    // The website export needs its server; decided once per run.
    QAction *web = action(QStringLiteral("acWebseiteExport"));
    // FtpVisHost is read only here: an empty value disables the export for the rest of the run,
    // even if its opener exists.
    web->setEnabled(web->isEnabled() && !FtpVisHost.isEmpty());
}

void TfrMain1::createMenus()
{
    QMenuBar *bar = menuBar();
    // Adds the shared QAction from the table, so a menu entry and a toolbar button with the same
    // name show one state.
    auto add = [this](QMenu *menu, const char *name) { menu->addAction(action(QString::fromLatin1(name))); };

    QMenu *business = bar->addMenu(QStringLiteral("&Geschäftsbereiche"));
    QMenu *stamm = business->addMenu(QStringLiteral("Stammdaten"));
    add(stamm, "acLeereDBAnlegen");
    add(stamm, "acDBaseImport");
    stamm->addSection(QStringLiteral("Allgemeine Stammdaten"));
    for (const char *n : {"acDisziplinen", "acGaue", "acVereine", "acPaesse", "acZweitvereine", "acGesperrtePaesse"})
        add(stamm, n);
    stamm->addSection(QStringLiteral("Saison-Abhängige Stammdaten"));
    for (const char *n : {"acSaisonen", "acLigen", "acPaarungsschluessel", "acTerminDurchgaenge", "acWettkampfPlan"})
        add(stamm, n);
    QMenu *vandrello = business->addMenu(QStringLiteral("Vandrello"));
    for (const char *n : {"acOfflineMelderExport", "acOfflineMeldungenImportieren", "acImportMLDs", "acOfflineMelderUpdate"})
        add(vandrello, n);
    QMenu *evaluations = business->addMenu(QStringLiteral("Auswertungen"));
    add(evaluations, "acAuswertungSchuetzen");
    evaluations->addSection(QStringLiteral("Ausdrucken"));
    for (const char *n : {"acAVGLigaEinzelrang", "acAVGGruppeEinzelrang", "acAVGSchuetze", "acAVGEinzelrandAlle",
                          "acAVGEinzelrangDurchschnittAlle", "acStarterNachAlter", "ackeineErgebnisse"})
        add(evaluations, n);
    evaluations->addSection(QStringLiteral("Für Zeitungsbericht"));
    for (const char *n : {"acTerminplanRTF", "acTerminplanVorschau", "acTerminplanPDF", "acBestschuetzenVorschau",
                          "acBestschuetzenPDF"})
        add(evaluations, n);
    evaluations->addSection(QStringLiteral("Ins Internet stellen"));
    for (const char *n : {"acAVGLigaEinzelrangInternet", "acAVGGruppeEinzelrangInternet", "acAVGSchuetzeInternet",
                          "acAVGEinzelrandAlleInternet", "acAVGEinzelrangDurchschnittAlleInternet",
                          "acAVGMannschaftsTabelle", "acAVGMannschaftsTabelleLigga"})
        add(evaluations, n);
    QMenu *technik = business->addMenu(QStringLiteral("Technik"));
    for (const char *n : {"acDrucker", "acProgrammeinstellungen", "acBenutzer"})
        add(technik, n);
    add(business, "acNachrichten");
    add(business, "acAnmelden");
    add(business, "acBeenden");

    QMenu *erfassen = bar->addMenu(QStringLiteral("&Erfassen"));
    add(erfassen, "acErgebnisMeldung");

    QMenu *settings = bar->addMenu(QStringLiteral("Ein&stellungen"));
    add(settings, "acProgrammeinstellungen");
    QMenu *background = settings->addMenu(QStringLiteral("Hintergrund"));
    add(background, "acHintergrundTile");
    add(background, "acHintergrundGradiant");

    QMenu *view = bar->addMenu(QStringLiteral("&Ansicht"));
    view->setObjectName(QStringLiteral("mnAnsicht"));

    QMenu *edit = bar->addMenu(QStringLiteral("&Bearbeiten"));
    for (const char *n : {"EditCopy1", "EditCut1", "EditDelete1", "EditPaste1", "EditSelectAll1", "EditUndo1"})
        add(edit, n);

    QMenu *windows = bar->addMenu(QStringLiteral("&Fenster"));
    for (const char *n : {"WindowArrange1", "WindowCascade1", "WindowClose1", "WindowMinimizeAll1",
                          "WindowTileHorizontal1", "WindowTileVertical1"})
        add(windows, n);
    windows->addSeparator();
    // The window list is rebuilt each time the menu opens. Old entries carry the windowEntry
    // property and are removed, while the fixed entries above the separator stay.
    GuardedConnect(windows, &QMenu::aboutToShow, this, [this, windows] {
        const auto actions = windows->actions();
        for (QAction *a : actions)
            if (a->property("windowEntry").toBool())
                windows->removeAction(a);
        for (QMdiSubWindow *sub : mdiArea->subWindowList()) {
            QAction *a = windows->addAction(sub->windowTitle());
            a->setProperty("windowEntry", true);
            // The lambda holds the sub-window pointer it was made with; the entry is rebuilt on
            // the next opening, so its window list is fresh each time.
            GuardedConnect(a, &QAction::triggered, this, [this, sub] { mdiArea->setActiveSubWindow(sub); });
        }
    });

    QMenu *help = bar->addMenu(QStringLiteral("&Hilfe"));
    for (const char *n : {"HelpContents1", "HelpOnHelp1", "HelpTopicSearch1", "acHilfeBearbeiten", "acContextHilfe", "acInfo"})
        add(help, n);

    // Holds the season caption; showSaisonText sets its text and places it again in the corner.
    lbSaison = new QLabel(this);
    lbSaison->setObjectName(QStringLiteral("lbSaison"));
    SetBlueCaption(lbSaison);
    bar->setCornerWidget(lbSaison, Qt::TopRightCorner);
    showSaisonNotSelected();
}

void TfrMain1::createToolBars()
{
    // Only this toolbar and tbModule start visible; tbFenster and tbBearbeiten are hidden until
    // toggled from the Ansicht menu.
    tbGeschaeftsbereiche = addToolBar(QStringLiteral("Geschaeftsbereiche"));
    tbGeschaeftsbereiche->setObjectName(QStringLiteral("tbGeschaeftsbereiche"));
    for (const char *n : {"acBeenden", "acSaisonAuswaehlen", "acImportMLDs", "acErgebnisMeldung", "acWebseiteExport"})
        tbGeschaeftsbereiche->addAction(action(QString::fromLatin1(n)));

    tbModule = addToolBar(QStringLiteral("Module"));
    tbModule->setObjectName(QStringLiteral("tbModule"));
    tbFenster = addToolBar(QStringLiteral("Fenster"));
    tbFenster->setObjectName(QStringLiteral("tbFenster"));
    for (const char *n : {"WindowArrange1", "WindowCascade1", "WindowClose1", "WindowMinimizeAll1",
                          "WindowTileHorizontal1", "WindowTileVertical1"})
        tbFenster->addAction(action(QString::fromLatin1(n)));
    tbFenster->hide();
    tbBearbeiten = addToolBar(QStringLiteral("Bearbeiten"));
    tbBearbeiten->setObjectName(QStringLiteral("tbBearbeiten"));
    for (const char *n : {"EditCopy1", "EditCut1", "EditDelete1", "EditPaste1", "EditSelectAll1", "EditUndo1"})
        tbBearbeiten->addAction(action(QString::fromLatin1(n)));
    tbBearbeiten->hide();
}

void TfrMain1::createDock()
{
    dockNavigation = new QDockWidget(QStringLiteral("Navigation"), this);
    dockNavigation->setObjectName(QStringLiteral("dockNavigation"));
    auto *tabs = new QTabWidget(dockNavigation);
    tvNavigator = new QTreeWidget(tabs);
    tvNavigator->setObjectName(QStringLiteral("tvNavigator"));
    tvNavigator->setHeaderHidden(true);
    reHilfe = new QTextEdit(tabs);
    reHilfe->setObjectName(QStringLiteral("reHilfe"));
    reHilfe->setReadOnly(true);
    QPalette p = reHilfe->palette();
    p.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE1));
    reHilfe->setPalette(p);
    tabs->addTab(tvNavigator, QStringLiteral("Navigator"));
    tabs->addTab(reHilfe, QStringLiteral("Hilfe"));
    dockNavigation->setWidget(tabs);
    addDockWidget(Qt::LeftDockWidgetArea, dockNavigation);
    // The dock starts hidden; its toggle action goes both in tbModule and in the Ansicht menu.
    dockNavigation->hide();

    QAction *toggle = dockNavigation->toggleViewAction();
    toggle->setText(QStringLiteral("Navigation"));
    tbModule->addAction(toggle);
    tbModule->addAction(action(QStringLiteral("acAlleFensterSchliessen")));
    auto *windowList = new QComboBox(tbModule);
    windowList->setObjectName(QStringLiteral("cbFensterliste"));
    windowList->setMinimumWidth(160);
    tbModule->addWidget(windowList);
    // Rebuilt on every activation in subWindowList order, so a combo index matches the same index
    // in the list read in the activated handler.
    GuardedConnect(mdiArea, &QMdiArea::subWindowActivated, windowList, [this, windowList] {
        windowList->clear();
        for (QMdiSubWindow *sub : mdiArea->subWindowList())
            windowList->addItem(sub->windowTitle());
        if (mdiArea->activeSubWindow())
            windowList->setCurrentText(mdiArea->activeSubWindow()->windowTitle());
    });
    GuardedConnect(windowList, &QComboBox::activated, this, [this](int index) {
        const auto subs = mdiArea->subWindowList();
        // The index check guards against the list changing between the rebuild and the selection.
        if (index >= 0 && index < subs.size())
            mdiArea->setActiveSubWindow(subs[index]);
    });

    QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("mnAnsicht"));
    view->addAction(tbModule->toggleViewAction());
    view->addAction(tbFenster->toggleViewAction());
    view->addAction(tbBearbeiten->toggleViewAction());
    view->addAction(tbGeschaeftsbereiche->toggleViewAction());
    view->addAction(toggle);
    QAction *showNavigator = view->addAction(QStringLiteral("Navigator"));
    GuardedConnect(showNavigator, &QAction::triggered, this, [this, tabs] {
        dockNavigation->show();
        tabs->setCurrentIndex(0);
    });
    QAction *showHelp = view->addAction(QStringLiteral("Hilfe"));
    GuardedConnect(showHelp, &QAction::triggered, this, [this, tabs] {
        dockNavigation->show();
        tabs->setCurrentIndex(1);
    });

    // A navigator leaf carries its QAction in Qt::UserRole. Selecting the leaf triggers the action
    // unless it is disabled, and header items carry none, so they do nothing.
    GuardedConnect(tvNavigator, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        if (auto *a = qobject_cast<QAction *>(item->data(0, Qt::UserRole).value<QObject *>()); a && a->isEnabled())
            a->trigger();
    });
}

void TfrMain1::createStatusBar()
{
    sbHint = new QLabel(this);
    sbHint->setObjectName(QStringLiteral("sbHint"));
    sbUser = new QLabel(this);
    sbUser->setObjectName(QStringLiteral("sbUser"));
    // A longer name widens the panel: it always shows the whole name.
    sbUser->setMinimumWidth(150);
    // Starts at 100 so the bar shows full while no job reports progress.
    glProgress1 = new QProgressBar(this);
    glProgress1->setObjectName(QStringLiteral("glProgress1"));
    glProgress1->setFixedWidth(150);
    glProgress1->setFormat(QStringLiteral("Fortschritt...[%p%]"));
    glProgress1->setValue(100);
    statusBar()->addWidget(sbHint, 1);
    statusBar()->addPermanentWidget(sbUser);
    statusBar()->addPermanentWidget(glProgress1);
}

void TfrMain1::SetProgressValue(int percent)
{
    glProgress1->setValue(percent);
    // repaint draws at once, so the value shows during a long job before control returns to the
    // event loop.
    glProgress1->repaint();
}

bool TfrMain1::event(QEvent *event)
{
    // Status tips from all actions end here: "short|long" shows only the long part, and a tip
    // without '|' shows whole.
    if (event->type() == QEvent::StatusTip) {
        // The long part of a hint "short|long".
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        sbHint->setText(tip.contains(QLatin1Char('|')) ? tip.section(QLatin1Char('|'), 1) : tip);
        return true;
    }
    return TfrBase::event(event);
}

void TfrMain1::changeEvent(QEvent *event)
{
    TfrBase::changeEvent(event);
    // Whenever the window becomes active in its normal state it is maximized again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isMaximized() && !isMinimized())
        showMaximized();
}

void TfrMain1::applyBackground()
{
    if (action(QStringLiteral("acHintergrundTile"))->isChecked()) {
        // A 64 by 64 pixmap with a border and a centred cross, repeated by the brush across the
        // area.
        QPixmap tile(64, 64);
        tile.fill(QColor(0xE8, 0xEE, 0xF4));
        QPainter p(&tile);
        p.setPen(QColor(0xC8, 0xD4, 0xE0));
        p.drawRect(0, 0, 63, 63);
        p.drawLine(0, 32, 63, 32);
        p.drawLine(32, 0, 32, 63);
        p.end();
        mdiArea->setBackground(QBrush(tile));
    } else if (action(QStringLiteral("acHintergrundGradiant"))->isChecked()) {
        // The height is clamped to at least 1 so the gradient has a length even before the area is
        // laid out. It is taken from the height at the time of the call.
        QLinearGradient gradient(0, 0, 0, std::max(1, mdiArea->height()));
        gradient.setColorAt(0, Qt::white);
        gradient.setColorAt(1, QColor(0, 0xFF, 0xFF));
        mdiArea->setBackground(QBrush(gradient));
    } else {
        mdiArea->setBackground(palette().brush(QPalette::Dark));
    }
}

// Built after a successful login. Holds one path, Stammdaten, Allgemein, down to the acBenutzer
// action as its only leaf, and everything is expanded.
void TfrMain1::BuildNavigator()
{
    tvNavigator->clear();
    auto header = [](const QString &caption) {
        auto *item = new QTreeWidgetItem({caption});
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
        item->setForeground(0, QColor(Qt::blue));
        return item;
    };
    QTreeWidgetItem *stammdaten = header(QStringLiteral("Stammdaten"));
    tvNavigator->addTopLevelItem(stammdaten);
    QTreeWidgetItem *allgemein = header(QStringLiteral("Allgemein"));
    stammdaten->addChild(allgemein);
    QAction *benutzer = action(QStringLiteral("acBenutzer"));
    auto *node = new QTreeWidgetItem({benutzer->text()});
    node->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(benutzer));
    allgemein->addChild(node);
    tvNavigator->expandAll();
}

bool TfrMain1::CloseAllChildren()
{
    // Hidden children are skipped. The first refusal stops the loop, and children closed before it
    // stay closed.
    for (QMdiSubWindow *sub : mdiArea->subWindowList())
        if (!sub->isHidden() && !sub->close())
            return false;
    // Carries out any deferred deletion posted while closing, so the closed children are gone
    // before the caller goes on, e.g. to a new login.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// Order: close the children, log in, show the user and database, open the settings query, then
// position the season.
TfrMain1::LoginOutcome TfrMain1::acAnmeldenExecute()
{
    // A child that keeps its unposted edits stops the new login.
    if (!CloseAllChildren())
        return LoginOutcome::ChildRefused;
    if (!ShowLogin()) {
        // A cancelled login also drops the database connection before the caller ends the program.
        dmH->Disconnect();
        return LoginOutcome::Terminate;
    }
    sbUser->setText(QStringLiteral("Angemeldet: ") + CurrentUser.Username);
    // Only the file name of the connection path is shown: a path "/data/rwk.fdb" gives "rwk.fdb".
    setWindowTitle(QStringLiteral("Angemeldete Datenbank: ") + QFileInfo(dmH->coTNLX.params().path).fileName());
    if (!dmH->qrEinstellungen->isOpen())
        dmH->qrEinstellungen->open();
    OpenAktiveSaison();
    return LoginOutcome::LoggedIn;
}

// False means the login did not succeed and the program should not go on; the navigator is built
// only after a login.
bool TfrMain1::Startup()
{
    if (acAnmeldenExecute() != LoginOutcome::LoggedIn)
        return false;
    BuildNavigator();
    return true;
}

void TfrMain1::showSaisonText(const QString &text)
{
    lbSaison->setText(text);
    // The menu bar lays its corner out anew only when it is given again.
    lbSaison->adjustSize();
    menuBar()->setCornerWidget(lbSaison, Qt::TopRightCorner);
}

void TfrMain1::showSaisonNotSelected()
{
    showSaisonText(kKeineSaison);
}

bool TfrMain1::hasActiveSeason() const
{
    // A null dmH or a season ID of 0 or below counts as no active season.
    return dmH && dmH->ActiveSaisonID() > 0;
}

void TfrMain1::OpenAktiveSaison()
{
    dmH->PositionAktiveSaison();
    SetSaisonValues();
}

// Also run on each aktiveSaisonPositioned signal from dmH. Example: BEZEICHNUNG "Runde",
// WETTKAMPFNR "7", DISZIPLIN "LP" gives "Runde [7 LP ]".
void TfrMain1::SetSaisonValues()
{
    CheckVisibility();
    if (!hasActiveSeason()) {
        showSaisonNotSelected();
        return;
    }
    const EditableQuery *s = dmH->qrAktiveSaison;
    showSaisonText(s->value(QStringLiteral("BEZEICHNUNG")).toString() + QStringLiteral(" [")
                   + s->value(QStringLiteral("WETTKAMPFNR")).toString() + QLatin1Char(' ')
                   + s->value(QStringLiteral("DISZIPLIN")).toString() + QStringLiteral(" ]"));
}

void TfrMain1::CheckVisibility()
{
    // acLigen needs both a registered opener and an active season; the other opener actions are
    // decided once in wireOpeners.
    action(QStringLiteral("acLigen"))->setEnabled(HasActionOpener(QStringLiteral("acLigen")) && hasActiveSeason());
}

// ---------------------------------------------------------------- the program's end

void TfrMain1::closeEvent(QCloseEvent *event)
{
    // A transfer or another long job lets the events run, so a close may come in during its
    // wait: it is refused, as the window of the job refuses its own, and the job goes on.
    if (RunningJob::any()) {
        // Ignoring the event keeps the main window open.
        event->ignore();
        return;
    }
    // Every child is asked as closing it alone would; one that keeps its edits keeps the
    // program running.
    if (!CloseAllChildren()) {
        event->ignore();
        return;
    }
    // Only with no job running and every child closed does the base class close the window.
    TfrBase::closeEvent(event);
}

namespace {
// The title of the window an edit belongs to, with the table it writes.
QString EditName(const EditableQuery &query)
{
    // Walks up from the query to the first window, or to a widget that is the content of an MDI
    // sub-window. E.g. a query for VEREINE inside a window titled "Vereine" gives "Vereine
    // (VEREINE)", and with no titled window just "VEREINE".
    QString title;
    for (QObject *o = query.parent(); o; o = o->parent()) {
        auto *widget = qobject_cast<QWidget *>(o);
        if (widget && (widget->isWindow() || qobject_cast<QMdiSubWindow *>(widget->parentWidget()))) {
            title = widget->windowTitle();
            break;
        }
    }
    return title.isEmpty() ? query.baseTable() : title + QStringLiteral(" (") + query.baseTable() + QLatin1Char(')');
}

// The queries with an unposted edit: those of every window, the modal ones too, and the data module's.
QList<EditableQuery *> EditingQueries()
{
    // Searches every top-level widget, modal dialogs included, plus dmH's children.
    QList<EditableQuery *> queries;
    for (QWidget *window : QApplication::topLevelWidgets())
        queries += window->findChildren<EditableQuery *>();
    if (dmH)
        queries += dmH->findChildren<EditableQuery *>();
    QList<EditableQuery *> editing;
    for (EditableQuery *query : queries)
        if (query->isEditing() && !editing.contains(query))
            editing.append(query);
    return editing;
}

void NameDiscarded(const QString &name)
{
    // Written to stderr, since it may run while no window can be shown.
    std::fprintf(stderr, "%s\n",
                 QStringLiteral("Nicht gespeicherte Änderung verworfen: %1").arg(name).toLocal8Bit().constData());
}

// exit() without the event loop's end (Qt calls it when the display is lost): the edits are
// only named, the windows and models are left alone, and the connections closed before the
// client library's own shutdown runs.
void NameUnpostedEditsAtExit()
{
    for (EditableQuery *query : EditingQueries())
        NameDiscarded(EditName(*query));
    // Flushed before the connections close, so the names are out even if the shutdown after them
    // goes wrong.
    std::fflush(stderr);
    Connection::closeAll();
}
} // namespace

void TfrMain1::installQuitSignals()
{
    // The signal handling is installed first, then what closes the connections at the end, then
    // the handler that drops edits when a signal asks to quit.
    InstallQuitSignals();
    SetCloseOnEnd(&Connection::closeAll);
    SetQuitOnSignal(this, [this] { quitOnSignal(); });
}

void TfrMain1::installExitHandler()
{
    // The static initialiser registers the handler only once per process, however often this is
    // called; atexit returns 0 on success.
    static const bool installed = std::atexit(NameUnpostedEditsAtExit) == 0;
    Q_UNUSED(installed)
}

bool TfrMain1::quitRequested()
{
    return QuitRequested();
}

// Each unposted edit is cancelled, so nothing half-entered is written, and is named on stderr; the
// names are returned in the order found.
QStringList TfrMain1::quitOnSignal()
{
    QStringList discarded;
    for (EditableQuery *query : EditingQueries()) {
        const QString name = EditName(*query);
        query->cancel();
        discarded.append(name);
        NameDiscarded(name);
    }
    std::fflush(stderr);
    // Every event loop ends, a modal one too; the program does not start its loop after the login.
    EndOnSignal();
    return discarded;
}
