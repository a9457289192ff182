#include "GesperrtePaesse.h"

#include "DM0.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "Paesse.h"
#include "ReportFormular.h"
#include "UserInteraction.h"
#include "Wexllib.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QToolButton>

const QString TfrGesperrtePaessse::kDefaultReason = QStringLiteral("?");
const QString TfrGesperrtePaessse::kPassNrMissing = QStringLiteral("Das Feld „PassNr“ muss ausgefüllt werden.");

TfrGesperrtePaessse::TfrGesperrtePaessse(QWidget *parent)
    : TfrListBase(parent)
{
    // Outer join: a blocked number need not belong to a pass.
    qr1->setSql(QStringLiteral(
        "SELECT G.GESPERRTEPAESSE_ID, G.PASSNR, P.SCHUETZE, G.SPERRGRUND "
        "FROM GESPERRTEPAESSE G LEFT OUTER JOIN PASS P ON (P.PASSNR = G.PASSNR) ORDER BY G.PASSNR FOR UPDATES"));
    qr1->setKeyLink(QStringLiteral("GESPERRTEPAESSE"), QStringLiteral("GESPERRTEPAESSE_ID"));
    qr1->setGeneratorLink(QStringLiteral("GEN_GESPERRTEPAESSE_ID"));
    qr1->setColumnHidden(QStringLiteral("GESPERRTEPAESSE_ID"), true);
    qr1->setColumnReadOnly(QStringLiteral("SCHUETZE"), true);
    qr1->setDisplayLabel(QStringLiteral("PASSNR"), QStringLiteral("PassNr"));
    qr1->setDisplayLabel(QStringLiteral("SPERRGRUND"), QStringLiteral("Sperrgrund"));
    qr1->setDisplayLabel(QStringLiteral("SCHUETZE"), QStringLiteral("Schütze"));
    qr1->setDefaultValue(QStringLiteral("SPERRGRUND"), kDefaultReason);
    // A blocked row is its pass number: a row without one is never stored, neither a new one
    // nor one whose number was cleared (the stored number stays until the edit is discarded).
    qr1->beforePost = [this](EditableQuery &) {
        if (!hasPassNr()) {
            InfoMessage(kPassNrMissing);
            throw SilentAbort();
        }
    };
    qr1->onLeaveRow = [this](EditableQuery &q) { leaveRow(q); };
    setReport(rfGespaertePaesse, QStringLiteral("Liste der gesperten Pässe"), QStringLiteral("Gerspärte Pässe"));
    registerReportDataset(QString::fromUtf8("Gespärte Pässe"), qr1,
                          {QStringLiteral("GESPERRTEPAESSE_ID"), QStringLiteral("PASSNR"), QStringLiteral("SCHUETZE"),
                           QStringLiteral("SPERRGRUND")});
    setLayoutStore(QStringLiteral("TfrGesperrtePaessse"), {{QStringLiteral("gr1.GridLinks"), gr1}});

    gbDetail->setTitle(QString());
    gbDetail->setFlat(true);
    auto *numberRow = new QWidget(gbDetail);
    auto *numberLayout = new QHBoxLayout(numberRow);
    numberLayout->setContentsMargins(0, 0, 0, 0);
    IB_Edit2 = new DbEdit(qr1, QStringLiteral("PASSNR"), numberRow);
    IB_Edit2->installEventFilter(this);
    numberLayout->addWidget(IB_Edit2);
    acSelectPass = new QAction(QStringLiteral("Schütze auswählen"), this);
    acSelectPass->setObjectName(QStringLiteral("acSelectPass"));
    auto *button = new QToolButton(numberRow);
    button->setDefaultAction(acSelectPass);
    numberLayout->addWidget(button);
    detailLayout->addRow(QStringLiteral("PassNr"), numberRow);
    addDetailEdit(QStringLiteral("SCHUETZE"), QStringLiteral("Schütze"));
    m_reason = addDetailEdit(QStringLiteral("SPERRGRUND"), QStringLiteral("Sperrgrund"));
    m_reason->installEventFilter(this);
    // Tab leads from the number on to the reason; the picker's button comes after them.
    setTabOrder(IB_Edit2, m_reason);
    setTabOrder(m_reason, button);
    GuardedConnect(acSelectPass, &QAction::triggered, this, &TfrGesperrtePaessse::acSelectPassExecute);

    gr1->setColumnMinimumText(QStringLiteral("PASSNR"), QString::fromLatin1(kLongestPassNr));
    setGridColumns({{QStringLiteral("PASSNR"), 101}, {QStringLiteral("SCHUETZE"), 214}, {QStringLiteral("SPERRGRUND"), 336}});
    openData();
    resize(720, 460);
}

bool TfrGesperrtePaessse::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == IB_Edit2 && event->type() == QEvent::FocusOut)
        RunGuarded([this] { IB_Edit2Exit(); });
    // Down in the detail view goes on to the next row, as in the list.
    if (event->type() == QEvent::KeyPress && qr1->isEditing() && (watched == IB_Edit2 || watched == m_reason)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            RunGuarded([this] { qr1->userNext(); });
            return true;
        }
    }
    return TfrListBase::eventFilter(watched, event);
}

void TfrGesperrtePaessse::beforeCloseQuestion()
{
    // Closing leaves the pass-number field: a number typed there is stored as on any leaving.
    if (IB_Edit2->hasFocus())
        IB_Edit2Exit();
    // A stored row stays open for the reason typed next; with nothing typed since, closing
    // loses nothing and asks nothing. Neither does a new row nothing was typed into.
    if ((qr1->state() == EditableQuery::State::Edit && !qr1->hasChanges()) || isUntouchedNewRow())
        qr1->cancel();
}

bool TfrGesperrtePaessse::hasPassNr() const
{
    return !qr1->value(QStringLiteral("PASSNR")).toString().trimmed().isEmpty();
}

bool TfrGesperrtePaessse::isUntouchedNewRow() const
{
    if (qr1->state() != EditableQuery::State::Insert || hasPassNr())
        return false;
    const QString reason = qr1->value(QStringLiteral("SPERRGRUND")).toString().trimmed();
    return reason.isEmpty() || reason == kDefaultReason;
}

void TfrGesperrtePaessse::IB_Edit2Exit()
{
    // The post reads the row back, with the name of the pass of that number. The row stays open,
    // so that the reason typed next is taken. Without a number there is nothing to store yet.
    if (!qr1->isEditing() || !hasPassNr())
        return;
    qr1->post();
    qr1->edit();
}

void TfrGesperrtePaessse::leaveRow(EditableQuery &q)
{
    if (q.isUntouched() || isUntouchedNewRow()) {
        q.cancel();
        return;
    }
    if (hasPassNr()) {
        q.post();
        return;
    }
    if (!Ui().question(kDiscardQuestion))
        throw SilentAbort();
    q.cancel();
}

void TfrGesperrtePaessse::acSelectPassExecute()
{
    if (!qr1->isEditing())
        return;
    const int passNr = SelectPassNr(kRechtJeder, 0);
    if (passNr > 0)
        qr1->setValue(QStringLiteral("PASSNR"), passNr);
    IB_Edit2Exit();
}
