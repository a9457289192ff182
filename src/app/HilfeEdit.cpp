/*
 * Edits the three help texts of one screen object, held in the shared query dmH->qrHilfe.
 * ShowHilfeEdit sets the object id, opens the query, and puts it into edit mode, or inserts a row
 * when none exists. It then runs the dialog modally and cancels whatever is still being edited
 * once the dialog returns. The dialog's actions keep the query in edit mode after each confirm or
 * discard, and closing the dialog posts pending text. A file-level pointer records the open
 * editor, so a second call can notice it.
 */
#include "HilfeEdit.h"

#include "DM0.h"
#include "DbControls.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "UserInteraction.h"
#include "WindowOpeners.h"
#include "Wexllib.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Set in the constructor and cleared in the destructor only while it still points to that editor;
// ShowHilfeEdit checks it.
TfrHilfeEdit *g_openEditor = nullptr;
const QString kDeleteQuestion = QStringLiteral("Wollen Sie wirklich den aktuellen Hilfetext löschen?");
} // namespace

TfrHilfeEdit::TfrHilfeEdit(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frHilfeEdit"));
    setWindowTitle(QString());
    // The memos and actions all work on this one shared query, which ShowHilfeEdit has already
    // opened and put into edit or insert mode.
    EditableQuery *q = dmH->qrHilfe;
    auto *layout = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    auto *bar = new QToolBar(this);
    auto make = [this](const QString &text, const QString &hint) {
        auto *a = new QAction(text, this);
        a->setToolTip(hint);
        return a;
    };
    acBeenden = make(QStringLiteral("Beenden"), QString());
    acLoeschen = make(QStringLiteral("Löschen"), QStringLiteral("Datensatz löschen"));
    acBestaetigen = make(QStringLiteral("Bestätigen"), QStringLiteral("Änderungen bestätigen"));
    acVerwerfen = make(QStringLiteral("Verwerfen"), QStringLiteral("Änderungen verwerfen"));
    acAktualisieren = make(QStringLiteral("Aktualisieren"), QStringLiteral("Alle Datensätze aktualisieren"));
    // The record's keys, but Ctrl+Del deletes a word in the texts: "Löschen" is in the menu.
    SetActionKey(acBestaetigen, RecordKeySequence(RecordKey::Bestaetigen));
    SetActionKey(acVerwerfen, RecordKeySequence(RecordKey::Verwerfen));
    SetActionKey(acAktualisieren, RecordKeySequence(RecordKey::Aktualisieren));
    // The window's close keys end it as its menu's "Beenden" does.
    SetCloseKeys(acBeenden);
    QMenu *formular = menu->addMenu(QStringLiteral("&Formular"));
    formular->addActions({acLoeschen, acBestaetigen, acVerwerfen, acAktualisieren});
    formular->addSeparator();
    formular->addAction(acBeenden);
    bar->addActions({acBeenden, acLoeschen, acBestaetigen, acVerwerfen, acAktualisieren});
    layout->setMenuBar(menu);
    layout->addWidget(bar);
    mmSystemhilfe = new DbMemo(q, QStringLiteral("SYSTEMHILFE"), this);
    mmBetriebshilfe = new DbMemo(q, QStringLiteral("BETRIEBSHILFE"), this);
    mmBenutzerhilfe = new DbMemo(q, QStringLiteral("BENUTZERHILFE"), this);
    for (DbMemo *memo : {mmSystemhilfe, mmBetriebshilfe, mmBenutzerhilfe}) {
        layout->addWidget(new QLabel(memo->objectName(), this));
        layout->addWidget(memo, 1);
    }
    GuardedConnect(acBeenden, &QAction::triggered, this, &QWidget::close);
    GuardedConnect(acLoeschen, &QAction::triggered, this, [q] {
        // Cancelling first drops a row that was inserted but never posted; then no row may be
        // left, and currentRow() below is -1, so nothing is deleted.
        if (q->isEditing())
            q->cancel();
        if (q->currentRow() >= 0 && Ui().question(kDeleteQuestion))
            q->remove();
    });
    // The editor stays an editor: after confirming or discarding, the row is edited again.
    GuardedConnect(acBestaetigen, &QAction::triggered, this, [q] {
        q->post();
        q->edit();
    });
    GuardedConnect(acVerwerfen, &QAction::triggered, this, [q] {
        q->cancel();
        // Discarding a newly inserted row can leave the result empty; edit is resumed only on an
        // existing row.
        if (q->currentRow() >= 0)
            q->edit();
    });
    GuardedConnect(acAktualisieren, &QAction::triggered, this, [q] {
        // A refresh is skipped while editing, so typed text is not replaced by stored text.
        if (!q->isEditing())
            q->refresh();
    });
    resize(600, 560);
    ProvideKeyboardAccess(this);
    g_openEditor = this;
}

TfrHilfeEdit::~TfrHilfeEdit()
{
    // Checked because a newer editor may have replaced the pointer, which must then stay set.
    if (g_openEditor == this)
        g_openEditor = nullptr;
}

void TfrHilfeEdit::closeEvent(QCloseEvent *event)
{
    // What was typed is kept; "Verwerfen" is the way to drop it.
    if (dmH->qrHilfe->isEditing())
        dmH->qrHilfe->post();
    QDialog::closeEvent(event);
}

QString CurrentHelpObject()
{
    // Falls back in order: the active MDI child's widget name, then the application's active
    // window name, then "frMain1".
    if (QMdiArea *area = MdiArea())
        if (QMdiSubWindow *sub = area->activeSubWindow(); sub && sub->widget())
            return sub->widget()->objectName();
    if (QWidget *window = QApplication::activeWindow())
        return window->objectName();
    return QStringLiteral("frMain1");
}

void ShowHilfeEdit(const QString &objectId)
{
    if (g_openEditor)
        DoubleClickGuard(QStringLiteral("NoUser"));
    EditableQuery *q = dmH->qrHilfe;
    // The parameter must be set before open(), so the query returns only this object's texts.
    q->setParam(QStringLiteral("OBJEKTID"), objectId);
    q->open();
    // The editor always works on a row: the object's texts, or a new one for it.
    if (q->currentRow() >= 0)
        q->edit();
    else
        q->insert();
    // The dialog lives on the stack: exec() blocks until it ends, and its destructor then clears
    // g_openEditor.
    TfrHilfeEdit editor;
    editor.exec();
    if (q->isEditing())
        q->cancel();
}
