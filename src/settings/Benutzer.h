#pragma once

#include "ListBase.h"

// The users of the program. Passwords are stored as hashes and never shown.
class TfrBenutzer : public TfrListBase
{
    Q_OBJECT

public:
    explicit TfrBenutzer(QWidget *parent = nullptr);
};

// Shows stored passwords as stars and turns a typed one into its hash.
class PasswortDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
