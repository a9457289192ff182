#pragma once

#include <QAction>
#include <QMainWindow>
#include <QPointer>

class QEventLoop;
class QTableView;

// Base of the main window, the list windows and most dialogs: "Beenden" closes it, Enter acts
// as Tab (next column in grids), Ctrl+F1 asks for the help-text editor. A window of this kind
// can also be shown modally with a modal result, as the selection dialogs are.
class TfrBase : public QMainWindow
{
    Q_OBJECT

public:
    enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

    explicit TfrBase(QWidget *parent = nullptr);
    ~TfrBase() override;

    QAction *acBeenden = nullptr;

    // Shows the window modally until it closes; returns its modal result.
    int showModal();
    bool isShownModally() const { return m_loop != nullptr; }
    int modalResult() const { return m_modalResult; }
    // Closes a modal window with this result.
    void setModalResult(int result);

    // The width a title bar needs for the window's whole title beside its icon and buttons.
    int captionWidth() const;

    // What Ctrl+F1 opens; installed once the help-text editor exists.
    static void setHelpEditorOpener(std::function<void()> opener);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Enter as Tab; false when the key was left to the focused control.
    virtual bool handleEnterKey(QKeyEvent *event);
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A window of its own (a picker) opens wide enough for every column of the grid, within the
    // screen; `room` is the widget whose width the grid takes (the grid itself when it stands
    // alone), so that a grid behind another page counts too.
    void fitWidthToColumns(QTableView *grid, QWidget *room = nullptr);

private:
    void fitToolBars();
    void fitColumns();
    QEventLoop *m_loop = nullptr;
    int m_modalResult = mrNone;
    bool m_iconsApplied = false;
    bool m_placeOnShow = false;
    QList<std::pair<QPointer<QTableView>, QPointer<QWidget>>> m_columnGrids;
};
