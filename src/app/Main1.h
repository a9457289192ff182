#pragma once

#include "Base.h"

#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QTreeWidget>

#include <functional>

class QDockWidget;
class QTextEdit;

// What an action of the main window opens; registered by the windows' own code, so that an
// action whose window does not exist stays disabled.
void SetActionOpener(const QString &actionName, std::function<void()> opener);
bool HasActionOpener(const QString &actionName);

// The MDI main window: menus, tool bars, navigator, status bar with user and progress, the
// active season; logs in at creation and on "Anmelden".
class TfrMain1 : public TfrBase
{
    Q_OBJECT

public:
    explicit TfrMain1(QWidget *parent = nullptr);
    ~TfrMain1() override;

    // Creation: login, navigator, settings row and active season. False when the program is
    // to end (login cancelled or refused).
    bool Startup();
    // From now on SIGTERM, SIGINT and SIGHUP end the program through quitOnSignal.
    void installQuitSignals();
    // Discards every unposted edit (as Escape would) and names each on stderr, closes the
    // connections and ends the event loops with 0. Returns the names of the discarded edits.
    QStringList quitOnSignal();
    // True once a signal asked the program to end.
    static bool quitRequested();
    // A program ended by exit() without its event loop's end (Qt ends it so when the display
    // is lost) names its unposted edits on stderr and closes its connections first. Installed
    // after the login, so that it runs before the globals made until then are gone.
    static void installExitHandler();

    QMdiArea *mdiArea = nullptr;
    QLabel *lbSaison = nullptr;
    QLabel *sbHint = nullptr;
    QLabel *sbUser = nullptr;
    QProgressBar *glProgress1 = nullptr;
    QTreeWidget *tvNavigator = nullptr;
    QTextEdit *reHilfe = nullptr;
    QDockWidget *dockNavigation = nullptr;
    QToolBar *tbGeschaeftsbereiche = nullptr;
    QToolBar *tbModule = nullptr;
    QToolBar *tbFenster = nullptr;
    QToolBar *tbBearbeiten = nullptr;

    QAction *action(const QString &name) const { return m_actions.value(name); }

    enum class LoginOutcome { LoggedIn, ChildRefused, Terminate };
    // "Anmelden": closes the children, logs in, shows user, database and season.
    LoginOutcome acAnmeldenExecute();
    // Asks every child to close; false when one refused.
    bool CloseAllChildren();
    void OpenAktiveSaison();
    void SetSaisonValues();
    void CheckVisibility();
    void SetProgressValue(int percent);
    bool hasActiveSeason() const;

    static const QString kKeineSaison;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // "Beenden" and the window's close button: every child is asked first.
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *addAction(const QString &name, const QString &caption, const QString &hint = QString(),
                       const QKeySequence &shortcut = QKeySequence());
    void createActions();
    void createMenus();
    void createToolBars();
    void createDock();
    void createStatusBar();
    void BuildNavigator();
    void applyBackground();
    void wireOpeners();
    void showSaisonNotSelected();
    void showSaisonText(const QString &text);

    QHash<QString, QAction *> m_actions;
};

extern TfrMain1 *frMain1;
