/*
 * Builds the ten record actions of one EditableQuery and connects each one to the query or to a
 * handler the window supplies. Whenever the query's state or current row changes, updateActions
 * enables each action again. The grid given through setGrid takes part in opening, writing and
 * discarding cell editors. useKeys adds the keyboard keys. addPrintActions adds three print
 * actions, which from then on follow the same enabling pass.
 */
#include "QueryActions.h"

#include "DbGrid.h"
#include "EditableQuery.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

QueryActions::QueryActions(EditableQuery *query, QWidget *owner, const QString &suffix)
    : QObject(owner)
    , m_query(query)
    , m_owner(owner)
    , m_suffix(suffix)
{
    // The first argument is the visible text and the second the name, kept to plain ASCII; with
    // suffix "2", for example, the object name of the next action is "acNaechster2".
    Erster = make(QStringLiteral("Erster"), QStringLiteral("Erster"));
    Vorheriger = make(QStringLiteral("Vorheriger"), QStringLiteral("Vorheriger"));
    Naechster = make(QStringLiteral("Nächster"), QStringLiteral("Naechster"));
    Letzter = make(QStringLiteral("Letzter"), QStringLiteral("Letzter"));
    Bearbeiten = make(QStringLiteral("Bearbeiten"), QStringLiteral("Bearbeiten"));
    Einfuegen = make(QStringLiteral("Einfügen"), QStringLiteral("Einfuegen"));
    Loeschen = make(QStringLiteral("Löschen"), QStringLiteral("Loeschen"));
    Bestaetigen = make(QStringLiteral("Bestätigen"), QStringLiteral("Bestaetigen"));
    Verwerfen = make(QStringLiteral("Verwerfen"), QStringLiteral("Verwerfen"));
    Aktualisieren = make(QStringLiteral("Aktualisieren"), QStringLiteral("Aktualisieren"));

    // The navigator leaves a row being edited as the grid's keys do: stored (or as the window
    // decides) before the cursor moves.
    GuardedConnect(Erster, &QAction::triggered, this, [query] { query->userFirst(); });
    GuardedConnect(Vorheriger, &QAction::triggered, this, [query] { query->userPrior(); });
    GuardedConnect(Naechster, &QAction::triggered, this, [query] { query->userNext(); });
    GuardedConnect(Letzter, &QAction::triggered, this, [query] { query->userLast(); });
    // The cell editor is opened only when edit() really switched the query into editing and the
    // cell accepts edits, so an edit that is refused leaves the grid untouched.
    GuardedConnect(Bearbeiten, &QAction::triggered, this, [this, query] {
        query->edit();
        // From the grid's keyboard the cell under the cursor opens at once.
        if (m_grid && m_grid->hasFocus() && query->isEditing() && m_grid->currentIndex().isValid()
            && (query->flags(m_grid->currentIndex()) & Qt::ItemIsEditable))
            m_grid->edit(m_grid->currentIndex());
    });
    // Without a handler the action stays enabled by updateActions, but triggering it does nothing.
    GuardedConnect(Einfuegen, &QAction::triggered, this, [this] {
        if (m_insert)
            m_insert();
    });
    GuardedConnect(Loeschen, &QAction::triggered, this, [this] {
        if (m_delete)
            m_delete();
    });
    // The open cell editor is written into the row before post(), so the last value typed is part
    // of the stored row rather than being lost.
    GuardedConnect(Bestaetigen, &QAction::triggered, this, [this, query] {
        if (m_grid)
            m_grid->commitEdit();
        query->post();
    });
    GuardedConnect(Verwerfen, &QAction::triggered, this, [this, query] {
        // What a cell editor still holds goes with the row.
        if (m_grid)
            m_grid->discardEdit();
        query->cancel();
    });
    GuardedConnect(Aktualisieren, &QAction::triggered, this, [query] { query->refresh(); });
    // Both signals matter: a state change moves the actions between browsing and editing, and a
    // row change decides whether there is a row to move from, edit or delete.
    GuardedConnect(query, &EditableQuery::stateChanged, this, [this] { updateActions(); });
    GuardedConnect(query, &EditableQuery::currentRowChanged, this, [this] { updateActions(); });
}

QAction *QueryActions::make(const QString &text, const QString &name, bool withSuffix)
{
    // Each action's parent is the owner window, not this object, so its lifetime is tied to that
    // window.
    auto *a = new QAction(text, m_owner);
    a->setObjectName(QStringLiteral("ac") + name + (withSuffix ? m_suffix : QString()));
    return a;
}

void QueryActions::setInsertHandler(std::function<void()> handler)
{
    m_insert = std::move(handler);
}

void QueryActions::setDeleteHandler(std::function<void()> handler)
{
    m_delete = std::move(handler);
}

void QueryActions::setInsertWhileEditing(bool on)
{
    m_insertWhileEditing = on;
    // The actions are updated at once, so a change made while a row is being edited is applied to
    // "Einfügen" straight away.
    updateActions();
}

void QueryActions::useKeys(const QList<QWidget *> &scope, Qt::KeyboardModifiers added, const QList<QAction *> &only)
{
    const std::pair<QAction *, RecordKey> keys[] = {
        {Erster, RecordKey::Erster},         {Vorheriger, RecordKey::Vorheriger}, {Naechster, RecordKey::Naechster},
        {Letzter, RecordKey::Letzter},       {Bearbeiten, RecordKey::Bearbeiten}, {Einfuegen, RecordKey::Einfuegen},
        {Loeschen, RecordKey::Loeschen},     {Bestaetigen, RecordKey::Bestaetigen}, {Verwerfen, RecordKey::Verwerfen},
        {Aktualisieren, RecordKey::Aktualisieren}};
    // An empty `only` gives all ten actions their keys; otherwise only the actions listed get
    // theirs, and the `added` modifiers are folded into each key sequence.
    for (const auto &[action, key] : keys)
        if (only.isEmpty() || only.contains(action))
            SetActionKey(action, RecordKeySequence(key, added), scope);
}

void QueryActions::addPrintActions(std::function<void(PrintMode)> print, std::function<bool()> available, bool browseToPrint)
{
    m_printAvailable = std::move(available);
    m_browseToPrint = browseToPrint;
    // A window prints through one menu, whatever box its actions come from.
    Vorschau = make(QStringLiteral("Vorschau"), QStringLiteral("Vorschau"), false);
    Drucken = make(QStringLiteral("Drucken"), QStringLiteral("Drucken"), false);
    Email = make(QStringLiteral("Email"), QStringLiteral("Email"), false);
    // Each lambda holds its own copy of print, so the caller's function object does not have to
    // outlive this call.
    GuardedConnect(Vorschau, &QAction::triggered, this, [print] { print(PrintMode::Vorschau); });
    GuardedConnect(Drucken, &QAction::triggered, this, [print] { print(PrintMode::Drucken); });
    GuardedConnect(Email, &QAction::triggered, this, [print] { print(PrintMode::Email); });
    printMenu = new QMenu(QStringLiteral("Drucken..."), m_owner);
    printMenu->addActions({Vorschau, Drucken, Email});
    // Until this point printMenu is null and updateActions skips the print actions; this call sets
    // their enabled state for the first time.
    updateActions();
}

void QueryActions::updateActions()
{
    // Example: while browsing on an empty result (currentRow -1), "Einfügen" and "Aktualisieren"
    // are enabled, while navigation, "Bearbeiten" and "Löschen" are off. In Search state
    // "Verwerfen" is enabled whatever isEditing says.
    const auto state = m_query->state();
    const bool browse = state == EditableQuery::State::Browse;
    const bool editing = m_query->isEditing();
    const bool hasRow = m_query->currentRow() >= 0;
    for (QAction *a : {Erster, Vorheriger, Naechster, Letzter})
        a->setEnabled((browse || editing) && hasRow);
    for (QAction *a : {Bearbeiten, Loeschen})
        a->setEnabled(browse && hasRow);
    Einfuegen->setEnabled(browse || (editing && m_insertWhileEditing));
    Aktualisieren->setEnabled(browse);
    Bestaetigen->setEnabled(editing);
    Verwerfen->setEnabled(editing || state == EditableQuery::State::Search);
    if (printMenu) {
        // When no availability function is set, printing counts as available. With browseToPrint
        // false the print actions stay usable while a row is being edited.
        const bool canPrint = (!m_printAvailable || m_printAvailable()) && (browse || !m_browseToPrint);
        for (QAction *a : {Vorschau, Drucken, Email})
            a->setEnabled(canPrint);
    }
}
