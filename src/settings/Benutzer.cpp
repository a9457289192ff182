#include "Benutzer.h"

#include "DM0.h"

#include <QLineEdit>

QString PasswortDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return value.toString().isEmpty() ? QString() : QStringLiteral("*****");
}

QWidget *PasswortDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

void PasswortDelegate::setEditorData(QWidget *editor, const QModelIndex &) const
{
    static_cast<QLineEdit *>(editor)->clear();
}

void PasswortDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString typed = static_cast<QLineEdit *>(editor)->text();
    if (!typed.isEmpty())
        model->setData(index, HashPasswort(typed), Qt::EditRole);
}

TfrBenutzer::TfrBenutzer(QWidget *parent)
    : TfrListBase(parent)
{
    gr1->setObjectName(QStringLiteral("grBenutzer"));
    qr1->setSql(QStringLiteral("SELECT BENUTZERID , PASSWORT , USERNAME , KURZZEICHEN , PRGKEY FROM BENUTZER FOR UPDATES"));
    qr1->setKeyLink(QStringLiteral("BENUTZER"), QStringLiteral("BENUTZERID"));
    qr1->setGeneratorLink(QStringLiteral("GEN_BENUTZER_ID"));
    qr1->setDisplayLabel(QStringLiteral("USERNAME"), QStringLiteral("Benutzername"));
    qr1->setColumnHidden(QStringLiteral("BENUTZERID"), true);
    addSortChoice(QStringLiteral("BENUTZERID"), QStringLiteral("BENUTZERID"), QStringLiteral("BENUTZERID"));
    addSortChoice(QStringLiteral("USERNAME"), QStringLiteral("USERNAME"), QStringLiteral("USERNAME"));
    qr1->setOrdering(2);
    // A new user is an ordinary one until the administrator chooses otherwise.
    qr1->setDefaultValue(QStringLiteral("PRGKEY"), kRechtJeder);
    qr1->beforePost = [](EditableQuery &q) {
        // A password that reached the row some other way is stored as its hash too.
        const QString value = q.value(QStringLiteral("PASSWORT")).toString();
        if (!value.isEmpty() && !IsPasswortHash(value))
            q.setValue(QStringLiteral("PASSWORT"), HashPasswort(value));
        // An empty level is what the login reads as the ordinary one: it is stored so.
        if (q.value(QStringLiteral("PRGKEY")).isNull())
            q.setValue(QStringLiteral("PRGKEY"), kRechtJeder);
    };

    // This window only browses and edits, in the grid itself: no detail view, search,
    // selection, printing or layout menu.
    setEditInGrid(true);
    tbSearch->hide();
    for (QAction *a : mnFormular->actions())
        if (a != acBeenden)
            mnFormular->removeAction(a);
    setLayoutStore(QStringLiteral("TfrBenutzer"), {{QStringLiteral("grBenutzer.GridLinks"), gr1}});

    SetProgress(50);
    openData();
    SetProgress(100);
    gr1->setColumnDelegate(QStringLiteral("PASSWORT"), new PasswortDelegate(gr1));
    gr1->setColumnDelegate(QStringLiteral("PRGKEY"),
                           new ChoiceDelegate({{0, QStringLiteral("Admin")}, {10, QStringLiteral("Jeder")}}, gr1));
    // Its layout is kept at every close.
    acLayoutSpeichern->setChecked(true);
    resize(600, 400);
}
