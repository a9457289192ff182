/*
 * Lists the group sizes (GRUPPEN) of the active season's discipline and, under them, the rounds
 * (TERMINDURCHGANG) of the selected size, with a calendar beside them for filling in the week and
 * year of each round. qr1 follows dmH->qrAktiveSaison through DISZIPLIN_ID, and qr2 follows qr1
 * through GRUPPEN_ID, so a change of season or of the selected size reloads the rounds.
 * CreateGruppen writes rounds 1 to 2n-2 for the current size n. A click in the calendar sets a
 * pending day, and the calendar's activated signal writes that day's week and year into the
 * current round and moves on to the next one.
 */
#include "TerminDurchgaenge.h"

#include "DM0.h"
#include "GuardedConnect.h"
#include "ReportFormular.h"
#include "UserInteraction.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

// Shown by CreateGruppen when qr1 has no current row, so there is no size to generate rounds for.
const QString TfrTerminDurchgaenge::kKeineGruppengroesse = QStringLiteral(
    "Für die Disziplin der aktiven Saison ist keine Gruppengröße angelegt. Die Gruppengrößen werden im Fenster "
    "\"Paarungsschlüssel\" angelegt.");
// %1 takes the group size; used for sizes of 1 or fewer, where 2n-2 gives no round.
const QString TfrTerminDurchgaenge::kKeineDurchgaenge =
    QStringLiteral("Eine Gruppe mit %1 Mannschaften hat keine Durchgänge; es wurde nichts erzeugt.");

const ChoiceDelegate::Choices &TfrTerminDurchgaenge::Wochentage()
{
    // The list order puts Monday first in the choice list, while the stored numbers keep Sunday as
    // 1 and use 0 for no day.
    static const ChoiceDelegate::Choices choices = {
        {0, QStringLiteral("  ")}, {2, QStringLiteral("Mo")}, {3, QStringLiteral("Di")}, {4, QStringLiteral("Mi")},
        {5, QStringLiteral("Do")}, {6, QStringLiteral("Fr")}, {7, QStringLiteral("Sa")}, {1, QStringLiteral("So")},
    };
    return choices;
}

TfrTerminDurchgaenge::TfrTerminDurchgaenge(QWidget *parent)
    : TfrListBase(parent)
    , m_pending(NoDate())
{
    qr1->setSql(QStringLiteral("SELECT GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL FROM GRUPPEN"));
    qr1->setKeyLink(QStringLiteral("GRUPPEN"), QStringLiteral("GRUPPEN_ID"));
    // Only the group sizes whose DISZIPLIN_ID matches the active season's row are listed.
    qr1->setMaster(dmH->qrAktiveSaison, {}, {{QStringLiteral("DISZIPLIN_ID"), QStringLiteral("DISZIPLIN_ID")}});
    addSortChoice(QStringLiteral("GRUPPENZAHL"), QStringLiteral("GRUPPENZAHL"), QStringLiteral("GRUPPENZAHL"));
    // Index 0 is the GRUPPENZAHL sort choice added just above.
    qr1->setOrdering(0);
    setReport(rfTermindurchgaenge, QStringLiteral("Termindurchgänge"), QStringLiteral("Termindurchgänge"));
    registerReportDataset(QStringLiteral("Termingruppen"), qr1);

    qr2 = new EditableQuery(dmH->coTNLX, this);
    qr2->setObjectName(QStringLiteral("qr2"));
    qr2->setSql(QStringLiteral("SELECT TERMINDURCHGANG_ID, GRUPPEN_ID, DURCHGANG, KW, JAHR, WOCHENTAG, VONWOCHENTAG, "
                               "NACHWOCHENTAG FROM TERMINDURCHGANG"));
    qr2->setKeyLink(QStringLiteral("TERMINDURCHGANG"), QStringLiteral("TERMINDURCHGANG_ID"));
    // New rows take their TERMINDURCHGANG_ID from the GEN_TERMINDURCHGANG_ID generator.
    qr2->setGeneratorLink(QStringLiteral("GEN_TERMINDURCHGANG_ID"));
    qr2->setMaster(qr1, {}, {{QStringLiteral("GRUPPEN_ID"), QStringLiteral("GRUPPEN_ID")}});
    qr2->addOrdering(QStringLiteral("DURCHGANG"), QStringLiteral("DURCHGANG"));
    qr2->addOrdering(QStringLiteral("DURCHGANG absteigend"), QStringLiteral("DURCHGANG DESC"));
    qr2->setOrdering(0);
    // Round numbers are written by CreateGruppen, so the grid does not let them be typed.
    qr2->setColumnReadOnly(QStringLiteral("DURCHGANG"), true);
    const std::pair<const char *, const char *> labels[] = {
        {"DURCHGANG", "Durchgang"}, {"KW", "KW"}, {"JAHR", "Jahr"}, {"WOCHENTAG", "Wochentag"},
        {"VONWOCHENTAG", "von Wo. Tag"}, {"NACHWOCHENTAG", "nach Wo. Tag"},
    };
    for (const auto &[column, label] : labels)
        qr2->setDisplayLabel(QString::fromLatin1(column), QString::fromUtf8(label));
    // Once a schedule exists, the round dates stay as they are until it is deleted.
    qr2->beforeEdit = [](EditableQuery &) { dmH->CheckExistWettkampfPlan(); };
    qr2->beforeDelete = [](EditableQuery &) { dmH->CheckExistWettkampfPlan(); };
    watchQuery(qr2);
    registerReportDataset(QString::fromUtf8("Termindurchgänge"), qr2);
    setLayoutStore(QStringLiteral("TerminGruppen"), {{QStringLiteral("gr1.GridLinks"), gr1}});

    gr2 = new DbGrid(clientArea());
    gr2->setObjectName(QStringLiteral("gr2"));
    // gr1 leaves the view stack so it can sit in the upper half of the vertical splitter, above
    // the rounds grid.
    views->removeWidget(gr1);
    auto *splitter = new QSplitter(clientArea());
    auto *lists = new QSplitter(Qt::Vertical, splitter);
    lists->addWidget(gr1);
    gr1->show(); // taking it out of the view stack hid it
    auto *rounds = new QWidget(lists);
    auto *roundsLayout = new QVBoxLayout(rounds);
    roundsLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(rounds);
    // Each action is owned by the window and placed on the rounds toolbar, not on the window's own
    // bars.
    auto make = [this, bar](const QString &text, const QString &name) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        bar->addAction(a);
        return a;
    };
    acCreateGruppen = make(QStringLiteral("Gruppen generieren"), QStringLiteral("acCreateGruppen"));
    IB_ActionEdit1 = make(QStringLiteral("Bearbeiten"), QStringLiteral("IB_ActionEdit1"));
    IB_ActionPost1 = make(QStringLiteral("Bestätigen"), QStringLiteral("IB_ActionPost1"));
    IB_ActionCancel1 = make(QStringLiteral("Verwerfen"), QStringLiteral("IB_ActionCancel1"));
    IB_ActionRefresh1 = make(QStringLiteral("Aktualisieren"), QStringLiteral("IB_ActionRefresh1"));
    GuardedConnect(acCreateGruppen, &QAction::triggered, this, &TfrTerminDurchgaenge::CreateGruppen);
    GuardedConnect(IB_ActionEdit1, &QAction::triggered, this, [this] {
        qr2->edit();
        EditFirstCell(gr2);
    });
    // The open cell editor is committed first, so a value still being typed is part of the posted
    // row.
    GuardedConnect(IB_ActionPost1, &QAction::triggered, this, [this] {
        gr2->commitEdit();
        qr2->post();
    });
    GuardedConnect(IB_ActionCancel1, &QAction::triggered, this, [this] { qr2->cancel(); });
    GuardedConnect(IB_ActionRefresh1, &QAction::triggered, this, [this] { qr2->refresh(); });
    roundsLayout->addWidget(bar);
    roundsLayout->addWidget(gr2, 1);
    lists->addWidget(rounds);
    splitter->addWidget(lists);

    auto *calendar = new QWidget(splitter);
    auto *calendarLayout = new QVBoxLayout(calendar);
    calendarLayout->addWidget(new QLabel(QStringLiteral("Doppelklick auf dem Kalendertag fügt die KW und das Jahr in den "
                                                        "aktuellen Durchgang"), calendar));
    jm1 = new QCalendarWidget(calendar);
    jm1->setObjectName(QStringLiteral("jm1"));
    jm1->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    jm1->setFirstDayOfWeek(Qt::Monday);
    jm1->setSelectedDate(QDate::currentDate());
    calendarLayout->addWidget(jm1);
    calendarLayout->addStretch(1);
    splitter->addWidget(calendar);
    // The splitter becomes page 0 of the view stack and is made the visible page.
    views->insertWidget(0, splitter);
    views->setCurrentIndex(0);
    // clicked only sets or clears the pending day; activated, which Qt emits on a double-click or
    // Enter, writes it.
    GuardedConnect(jm1, &QCalendarWidget::clicked, this, &TfrTerminDurchgaenge::daySelected);
    GuardedConnect(jm1, &QCalendarWidget::activated, this, [this] { jm1DblClick(); });

    // The group sizes are made in the pairing-key window; here they are only listed.
    tbEditing->hide();
    setEditInGrid(true);
    setGridColumns({{QStringLiteral("GRUPPENZAHL"), 110}});
    openData();
    qr2->open();
    gr2->setQuery(qr2);
    gr2->setColumns({{QStringLiteral("DURCHGANG"), 75}, {QStringLiteral("KW"), 45}, {QStringLiteral("JAHR"), 55},
                     {QStringLiteral("WOCHENTAG"), 80}, {QStringLiteral("VONWOCHENTAG"), 85},
                     {QStringLiteral("NACHWOCHENTAG"), 90}});
    // Each weekday column gets its own ChoiceDelegate over Wochentage, so stored numbers show as
    // "Mo" to "So".
    for (const char *column : {"WOCHENTAG", "VONWOCHENTAG", "NACHWOCHENTAG"})
        gr2->setColumnDelegate(QString::fromLatin1(column), new ChoiceDelegate(Wochentage(), gr2));
    resize(900, 560);
}

void TfrTerminDurchgaenge::CreateGruppen()
{
    // The same check that guards edits and deletes of rounds runs before anything is created.
    dmH->CheckExistWettkampfPlan();
    // Nothing to generate is said, not passed over in silence.
    if (qr1->currentRow() < 0) {
        InfoMessage(kKeineGruppengroesse);
        return;
    }
    const int n = qr1->value(QStringLiteral("GRUPPENZAHL")).toInt();
    // A group of 0 or 1 teams gets no rounds; for n = 1 the loop bound 2n-2 would be 0.
    if (n <= 1) {
        InfoMessage(kKeineDurchgaenge.arg(n));
        return;
    }
    // All rows are fetched so rowCount counts every existing round, not only those loaded so far.
    qr2->fetchAll();
    if (qr2->rowCount() > 0
        && Ui().question(QStringLiteral("ACHTUNG es sind bereits Gruppen angelegt. Wollen sie die \r\nGruppen vorher löschen?"))) {
        qr2->first();
        // The loop relies on remove leaving another row current until none is left and currentRow
        // turns negative.
        while (qr2->currentRow() >= 0)
            qr2->remove();
    }
    // For n = 6 rounds 1 to 10 are inserted, twice n-1; when old rounds were kept, the new ones
    // come after them.
    for (int round = 1; round <= 2 * n - 2; ++round) {
        // Moving to the last row first places each new row at the end.
        qr2->last();
        qr2->insert();
        qr2->setValue(QStringLiteral("DURCHGANG"), round);
        qr2->post();
    }
    // Re-reading applies the DURCHGANG ordering, and first makes round 1 current.
    qr2->refresh();
    qr2->first();
}

void TfrTerminDurchgaenge::daySelected(const QDate &day)
{
    // Choosing the pending day again clears it: a click on one day sets it, a second click on the
    // same day leaves none.
    m_pending = day == m_pending ? NoDate() : day;
}

void TfrTerminDurchgaenge::jm1DblClick()
{
    // Without a pending day or a current round nothing is written.
    if (IsNoDate(m_pending) || qr2->currentRow() < 0)
        return;
    qr2->edit();
    // KW comes from WeekOfYear of the pending day, JAHR from that day's own year.
    qr2->setValue(QStringLiteral("KW"), WeekOfYear(m_pending));
    qr2->setValue(QStringLiteral("JAHR"), m_pending.year());
    qr2->post();
    // Stepping on lets one double-click after another fill the rounds in order; on the last round
    // it stays put.
    if (!qr2->atEnd())
        qr2->next();
    // Clearing the pending day means each round needs a fresh click before its double-click.
    m_pending = NoDate();
}
