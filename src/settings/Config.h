#pragma once

#include "BaseChild.h"

#include <QHash>

#include <vector>

class DbCheckBox;
class QFormLayout;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

// The settings window: export folders of the program INI file, the mail, web-server and mailbox
// settings of "Security.INI" and the switches of the optional result checks in the settings row.
// The file settings are written back on every close; the switches only through their post button.
class TfrConfig : public TfrBaseChild
{
    Q_OBJECT

public:
    explicit TfrConfig(QWidget *parent = nullptr);

    QTreeWidget *tvNavigation = nullptr;
    QStackedWidget *pcConfig = nullptr;

    // The edit of one settings key (named "ed" + key); nullptr for a key the window does not edit.
    QLineEdit *edit(const QString &key) const { return m_edits.value(key); }
    // The folder button of an export folder key ("bt" + key).
    QToolButton *folderButton(const QString &key) const { return m_folderButtons.value(key); }

    // Update bar of the check switches.
    QAction *acPruefBearbeiten = nullptr;
    QAction *acPruefBestaetigen = nullptr;
    QAction *acPruefVerwerfen = nullptr;
    DbCheckBox *cbCheckInnerhalbLiga = nullptr;
    DbCheckBox *cbCheckStartTiefer = nullptr;
    DbCheckBox *cbCheckFestLigaQuer = nullptr;

    // Shows the page of a tree entry.
    void showPage(int index);
    // Settings globals -> edits, and back.
    void loadSettings();
    void storeSettings();
    // The five passwords that Ctrl+Shift+F12 shows in clear.
    void revealPasswords();

    // Keys whose edits are masked, and those of them that Ctrl+Shift+F12 reveals.
    static const QStringList kMaskedKeys;
    static const QStringList kRevealedKeys;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TextSetting {
        QString key;
        QString *variable;
    };
    struct IntegerSetting {
        QString key;
        int *variable;
    };

    QWidget *addPage(const QString &treeEntry, const QString &caption);
    QLineEdit *addEdit(QFormLayout *form, const QString &label, const QString &key);
    void addFolderRow(QFormLayout *form, const QString &label, const QString &key);
    void chooseFolder(const QString &key);
    void buildPrinterPage();
    void buildEmailPage();
    void buildDataUpdatePage();
    void buildMailboxPage();
    void buildVandrelloPage();
    void buildChecksPage();
    void buildWebPage();
    void updateCheckActions();

    QHash<QString, QLineEdit *> m_edits;
    QHash<QString, QToolButton *> m_folderButtons;
    std::vector<TextSetting> m_texts;
    std::vector<IntegerSetting> m_integers;
    QString m_lastFolder;
};
