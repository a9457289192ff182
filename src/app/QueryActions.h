#pragma once

#include "ReportFormular.h"

#include <QObject>
#include <QString>

#include <functional>

class DbGrid;
class EditableQuery;
class QAction;
class QMenu;
class QWidget;

// The navigate and edit actions of one editable query.
struct QueryActionSet {
    QAction *Erster = nullptr, *Vorheriger = nullptr, *Naechster = nullptr, *Letzter = nullptr;
    QAction *Bearbeiten = nullptr, *Einfuegen = nullptr, *Loeschen = nullptr, *Bestaetigen = nullptr,
            *Verwerfen = nullptr, *Aktualisieren = nullptr;
};

// Owns the actions of one EditableQuery and keeps them enabled as its state allows: the list
// window has one, a window over several queries one per box. Actions are named "ac" + name +
// suffix and belong to the owner window; every slot runs guarded.
class QueryActions : public QObject, public QueryActionSet
{
    Q_OBJECT

public:
    QueryActions(EditableQuery *query, QWidget *owner, const QString &suffix = QString());

    EditableQuery *query() const { return m_query; }
    // What "Einfügen" and "Löschen" do; without a handler the action does nothing.
    void setInsertHandler(std::function<void()> handler);
    void setDeleteHandler(std::function<void()> handler);
    // The grid the rows are typed into: "Bestätigen" first writes a cell editor still open there.
    void setGrid(DbGrid *grid) { m_grid = grid; }
    // "Einfügen" stays open while a row is edited: its handler stores that row first.
    void setInsertWhileEditing(bool on);
    // The record keys (RecordKey) for the actions: anywhere in the window, or only while the
    // focus is within the scope widgets; `added` is held besides the keys. With `only`, just
    // those actions get theirs (a scope makes an action act by its key even on no bar).
    void useKeys(const QList<QWidget *> &scope = {}, Qt::KeyboardModifiers added = Qt::NoModifier,
                 const QList<QAction *> &only = {});

    // "Vorschau", "Drucken" and "Email" in a menu "Drucken..."; enabled while print() may run
    // (available) and, when browseToPrint, while the query browses.
    void addPrintActions(std::function<void(PrintMode)> print, std::function<bool()> available, bool browseToPrint);
    QAction *Vorschau = nullptr, *Drucken = nullptr, *Email = nullptr;
    QMenu *printMenu = nullptr;

    void updateActions();

private:
    QAction *make(const QString &text, const QString &name, bool withSuffix = true);

    EditableQuery *m_query;
    DbGrid *m_grid = nullptr;
    QWidget *m_owner;
    QString m_suffix;
    std::function<void()> m_insert;
    std::function<void()> m_delete;
    std::function<bool()> m_printAvailable;
    bool m_browseToPrint = true;
    bool m_insertWhileEditing = false;
};
