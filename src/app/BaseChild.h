#pragma once

#include "Base.h"

#include <QLabel>
#include <QStringList>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <vector>

class EditableQuery;

// A query of a window that its reports read under a dataset name; no fields means all columns.
struct WindowReportDataset {
    QString name;
    EditableQuery *query = nullptr;
    QStringList fields;
};

// Base of every list and editor window: caption from its name, the warning while a second
// instance is open, the question before unposted edits are discarded, frees itself on close.
class TfrBaseChild : public TfrBase
{
    Q_OBJECT

public:
    explicit TfrBaseChild(QWidget *parent = nullptr);

    QLabel *pnInfo = nullptr;
    // Where a window puts its own controls (below the information panel).
    QWidget *clientArea() const { return m_client; }
    QMenu *mnFormular = nullptr;
    QToolBar *tbBeenden = nullptr;
    QStatusBar *sb1 = nullptr;
    QLabel *sbPanel0 = nullptr;
    QTimer *Timer1 = nullptr;

    bool Modified = false;
    void SetModified(bool modified) { Modified = modified; }

    // The queries whose unposted edits the close question guards.
    void watchQuery(EditableQuery *query);
    const std::vector<EditableQuery *> &watchedQueries() const { return m_queries; }

    // Datasets the window offers to the reports it prints.
    void registerReportDataset(const QString &name, EditableQuery *query, const QStringList &fields = {});
    const std::vector<WindowReportDataset> &reportDatasets() const { return m_reportDatasets; }

    // The caption its name gives: "frGaue" -> "Gaue", "frGaue_1" -> "Gaue_1".
    static QString CaptionFromName(const QString &name);

    // Called when the window becomes the active one (caption, twin warning).
    void activated();

    static const QString kTwinWarning;
    static const QString kDiscardQuestion;

protected:
    // Every way of closing comes here (its close button and keys, "Alle Fenster schließen", the
    // main window's end and a new login): what an open cell holds is taken into its row first,
    // then the window's own decision, then the question while a row is still being edited.
    void closeEvent(QCloseEvent *event) override;
    // What the window decides about its edits before the question (gives up what loses nothing).
    virtual void beforeCloseQuestion() {}
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void timerTick();
    bool m_blinkOn = false;
    QWidget *m_client = nullptr;
    std::vector<EditableQuery *> m_queries;
    std::vector<WindowReportDataset> m_reportDatasets;
};
