#pragma once

#include "Base.h"
#include "Check.h"

class DbGrid;
class EditableQuery;
class QLabel;
class QPushButton;

// A rule violation with the rows behind it: the user takes the row over anyway or cancels.
// Modal result 1 (mrOk) when taken over.
class TfrRegelverstoss : public TfrBase
{
    Q_OBJECT

public:
    TfrRegelverstoss(EditableQuery &rows, const QString &title, const QString &text, const QString &acceptCaption,
                     QWidget *parent = nullptr);

    QLabel *lbCaption;
    QLabel *lbText;
    DbGrid *grCheck;
    QPushButton *btErster, *btVorheriger, *btNaechster, *btLetzter;
    QPushButton *btUebernehmen;
    QPushButton *btAbbrechen;

protected:
    void setColumns(const QVector<std::pair<QString, int>> &columns);

private:
    EditableQuery &m_rows;
};

// The lower-start violation over qrCheckTieferGestartet or qrCheckTieferGestartetV2.
class TfrStartUnterhalb : public TfrRegelverstoss
{
    Q_OBJECT

public:
    TfrStartUnterhalb(EditableQuery &rows, const QString &text, QWidget *parent = nullptr);
    static const QString kDefaultText;
};

// The fixed-league-other-group violation over qrCheckFestLigaQuer.
class TfrStartFestQuer : public TfrRegelverstoss
{
    Q_OBJECT

public:
    explicit TfrStartFestQuer(EditableQuery &rows, QWidget *parent = nullptr);
};

// The higher-start analysis over qrCheckStartHoeher.
class TfrAnalyseStartOberharb : public TfrRegelverstoss
{
    Q_OBJECT

public:
    explicit TfrAnalyseStartOberharb(EditableQuery &rows, QWidget *parent = nullptr);
};

// A check the database could not answer: its text and the choice to take the row over anyway.
class TfrPruefungNichtMoeglich : public TfrBase
{
    Q_OBJECT

public:
    explicit TfrPruefungNichtMoeglich(const QString &text, QWidget *parent = nullptr);

    QLabel *lbCaption;
    QLabel *lbText;
    QPushButton *btUebernehmen;
    QPushButton *btAbbrechen;
};

// Each shows its dialog modally, releases it and returns the modal result.
int ShowStartUnterhalb(EditableQuery &rows, const QString &text);
int ShowStartFestQuer(EditableQuery &rows);
int ShowAnalyseStartOberharb(EditableQuery &rows);
int ShowPruefungNichtMoeglich(const QString &text);

// The violation dialogs as the check module asks them.
class TCheckViolationDialogs : public CheckDialogs
{
public:
    bool StartUnterhalb(EditableQuery &rows, const QString &text) override;
    bool StartFestQuer(EditableQuery &rows) override;
    bool AnalyseStartOberharb(EditableQuery &rows) override;
    bool PruefungNichtMoeglich(const QString &text) override;
};
