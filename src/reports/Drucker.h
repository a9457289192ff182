#pragma once

#include "ListBase.h"

#include <QComboBox>
#include <QList>

class QTabBar;

// A drop-down bound to a text column whose entries can change: while the row is edited only
// its entries can be chosen; otherwise it shows the stored text, listed or not.
class TDbListCombo : public QComboBox
{
    Q_OBJECT

public:
    TDbListCombo(EditableQuery *query, const QString &column, QWidget *parent = nullptr);

    void setEntries(const QStringList &entries);

private:
    void showValue();
    void chosen(int index);

    EditableQuery *m_query;
    QString m_column;
    bool m_updating = false;
};

// The printer definitions of the reports, one row of DRUCKER per report identifier.
class TfrDrucker : public TfrListBase
{
    Q_OBJECT

public:
    explicit TfrDrucker(QWidget *parent = nullptr);

    struct Choice {
        QString name;
        int number = 0;
    };

    QTabBar *tcSeiten = nullptr;
    DbChoiceCombo *cbFormular = nullptr;
    DbEdit *edDuplikate = nullptr;
    TDbListCombo *cbDruckername = nullptr;
    TDbListCombo *cbPapierformat = nullptr;
    TDbListCombo *cbStartpapierfach = nullptr;
    TDbListCombo *cbFolgepapierfach = nullptr;
    TDbListCombo *cbFaxdrucker = nullptr;
    DbChoiceCombo *cbDuplex = nullptr;
    DbChoiceCombo *cbAusrichtung = nullptr;
    QAction *acStandartformulareBearbeiten = nullptr;

    const QList<Choice> &Bins() const { return m_bins; }
    const QList<Choice> &Papers() const { return m_papers; }
    // Reads the bins and paper sizes of the printer the printer box shows (the default printer
    // when it shows none); false after the error when the driver's counts disagree.
    bool FillBinsAndPapers();

    static const QString kBinCountError;
    static const QString kPaperCountError;

private:
    void buildEditor();
    void buildPages();
    void buildMenu();
    void newRow(EditableQuery &q);
    void storeNumbers(EditableQuery &q);
    int chosenNumber(const TDbListCombo *box, const QList<Choice> &list) const;

    QList<Choice> m_bins;
    QList<Choice> m_papers;
};
