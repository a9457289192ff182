/*
 * Sets up the pass window: a list of passes joined with their first club, edited in a detail
 * panel, and under it a read-only grid of the current pass's second-club entries. That grid
 * follows the list through a PASS_ID master link on its query. Two helpers build a date field with
 * a calendar pop-up and let column-title clicks switch the grid's ordering. The club chooser
 * writes a picked VEREIN_ID and its looked-up number and name into the edited row. Printing puts
 * the grid into its print ordering and restores the saved one, and two picker functions open the
 * window to return a PASSNR or a PASS_ID.
 */
#include "Paesse.h"

#include "DM0.h"
#include "GuardedConnect.h"
#include "ReleaseGuard.h"
#include "ReportFormular.h"
#include "Vereine.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QWidgetAction>

namespace {
// Pass list: choice 4 ascending (NAMEN) at first, choice 8 (club name, surname) in print.
constexpr int kInitialOrdering = 6;
constexpr int kPrintOrdering = 14;
// Second-club grid: choice 2 ascending (VEREIN) at first, choice 5 (club, discipline) in print.
constexpr int kDetailInitialOrdering = 2;
// The constructor's loop adds an ascending and then a descending ordering for each detail column:
// VEREINSNR 0/1, VEREIN 2/3, WETTKAMPFNR 4/5, DISZIPLIN 6/7. The combined VEREIN_DISZIPLIN
// ordering comes after them, at 8.
constexpr int kDetailPrintOrdering = 8;

// The date field with its drop-down calendar.
QWidget *DateField(EditableQuery *query, const QString &column, QWidget *parent)
{
    // The editor and the button sit side by side with no margins, so the returned container lines
    // up in a form row like a plain field.
    auto *field = new QWidget(parent);
    auto *layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DbEdit(query, column, field));
    // Created without a parent; setDefaultWidget hands ownership to the widget action, which
    // belongs to the menu.
    auto *calendar = new QCalendarWidget;
    auto *menu = new QMenu(field);
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(calendar);
    menu->addAction(action);
    auto *button = new QToolButton(field);
    // The object name is derived from the column, for example GEBURTSDATUM_Kalender.
    button->setObjectName(column + QStringLiteral("_Kalender"));
    button->setArrowType(Qt::DownArrow);
    // InstantPopup opens the menu on any click of the button, with no separate arrow part.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    layout->addWidget(button);
    // Each time the pop-up opens, the calendar jumps to the field's stored date, or to today when
    // the field is empty or holds no valid date.
    GuardedConnect(menu, &QMenu::aboutToShow, calendar, [query, column, calendar] {
        const QDate date = query->value(column).toDate();
        calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());
    });
    // A clicked day is written only while the row is being edited or inserted. In browse mode the
    // click only closes the pop-up and leaves the value unchanged.
    GuardedConnect(calendar, &QCalendarWidget::clicked, menu, [query, column, menu](QDate date) {
        if (query->isEditing())
            query->setValue(column, date);
        menu->close();
    });
    return field;
}

// Column-title clicks sort the second-club grid: first ascending, again descending.
void SortByTitleClicks(DbGrid *grid, EditableQuery *query, const QStringList &columns)
{
    // The header's logical section is used as the query column index. The column's name is then
    // looked up in the list, whose position k matches orderings 2k (ascending) and 2k+1
    // (descending).
    GuardedConnect(grid->horizontalHeader(), &QHeaderView::sectionClicked, grid, [query, columns](int logical) {
        const int choice = int(columns.indexOf(query->column(logical).name));
        // Titles of columns not in the list, such as hidden key columns, leave the ordering
        // unchanged.
        if (choice < 0)
            return;
        // Example: VEREIN is position 1. From ordering 2 a click gives 3 (descending); from any
        // other ordering, including 3, it gives 2.
        query->setOrdering(query->ordering() == 2 * choice ? 2 * choice + 1 : 2 * choice);
    });
}
} // namespace

// The table is built on the first call and returned by reference, so every caller shares the same
// object.
const ChoiceDelegate::Choices &TfrPaesse::Geschlechter()
{
    static const ChoiceDelegate::Choices choices = {{QStringLiteral("M"), QStringLiteral("Männlich")},
                                                    {QStringLiteral("W"), QStringLiteral("Weiblich")}};
    return choices;
}

TfrPaesse::TfrPaesse(QWidget *parent)
    : TfrListBase(parent)
{
    // Outer join: passes without a (known) first club are listed too.
    qr1->setSql(QStringLiteral(
        "SELECT V.VEREINSNR, V.VEREIN, P.PASS_ID, P.PASSNR, P.VEREIN_ID, P.NAMEN, P.VORNAME, P.GEBURTSDATUM, "
        "P.GESCHLECHT, P.DBASECHECKSUM, P.DBASEABGLEICH, P.CHECKSUM, P.MANUELLENEUANLAGE "
        "FROM PASS P LEFT OUTER JOIN VEREINE V ON (V.VEREIN_ID = P.VEREIN_ID) FOR UPDATES"));
    // Edits are written to table PASS by key PASS_ID, and new rows take their key from generator
    // GEN_PASS_ID.
    qr1->setKeyLink(QStringLiteral("PASS"), QStringLiteral("PASS_ID"));
    qr1->setGeneratorLink(QStringLiteral("GEN_PASS_ID"));
    // Hidden columns stay in the query for the master link, the checksums and the report, but are
    // not shown in the grid.
    for (const char *hidden : {"DBASECHECKSUM", "DBASEABGLEICH", "CHECKSUM", "VEREIN_ID", "PASS_ID"})
        qr1->setColumnHidden(QString::fromLatin1(hidden), true);
    qr1->setColumnKind(QStringLiteral("MANUELLENEUANLAGE"), EditableQuery::ColumnKind::Bool);
    qr1->setDisplayLabel(QStringLiteral("MANUELLENEUANLAGE"), QStringLiteral("Manuell angelegt"));
    // New passes start with DBASEABGLEICH set to "N".
    qr1->setDefaultValue(QStringLiteral("DBASEABGLEICH"), QStringLiteral("N"));
    // A pass created here counts as created by hand.
    qr1->setDefaultValue(QStringLiteral("MANUELLENEUANLAGE"), QStringLiteral("J"));

    addSortChoice(QStringLiteral("VEREINSNR"), QStringLiteral("V.VEREINSNR"), QStringLiteral("VEREINSNR"));
    addSortChoice(QStringLiteral("VEREIN"), QStringLiteral("V.VEREIN"), QStringLiteral("VEREIN"));
    addSortChoice(QStringLiteral("PASSNR"), QStringLiteral("P.PASSNR"), QStringLiteral("PASSNR"));
    addSortChoice(QStringLiteral("NAMEN"), QStringLiteral("P.NAMEN"), QStringLiteral("NAMEN"));
    addSortChoice(QStringLiteral("VORNAME"), QStringLiteral("P.VORNAME"), QStringLiteral("VORNAME"));
    addSortChoice(QStringLiteral("GEBURTSDATUM"), QStringLiteral("P.GEBURTSDATUM"), QStringLiteral("GEBURTSDATUM"));
    addSortChoice(QStringLiteral("GESCHLECHT"), QStringLiteral("P.GESCHLECHT"), QStringLiteral("GESCHLECHT"));
    // The combined club-and-surname choice has no column of its own and passes false as its last
    // argument; it is the one named as print ordering.
    addSortChoice(QStringLiteral("VEREIN_NAMEN"), QStringLiteral("V.VEREIN, P.NAMEN"), QString(), false);
    qr1->setOrdering(kInitialOrdering);
    setPrintOrdering(kPrintOrdering);
    setChecksumTable(QStringLiteral("PASS"));
    setReport(rfPaesse, QStringLiteral("Liste aller Pässe"), QStringLiteral("Pässe"));
    // Makes qr1 available to the report under the name Paesse, with exactly these columns.
    registerReportDataset(QStringLiteral("Paesse"), qr1,
                          {QStringLiteral("VEREINSNR"), QStringLiteral("VEREIN"), QStringLiteral("PASS_ID"),
                           QStringLiteral("PASSNR"), QStringLiteral("VEREIN_ID"), QStringLiteral("NAMEN"),
                           QStringLiteral("VORNAME"), QStringLiteral("GEBURTSDATUM"), QStringLiteral("GESCHLECHT"),
                           QStringLiteral("DBASECHECKSUM"), QStringLiteral("DBASEABGLEICH"), QStringLiteral("CHECKSUM")});

    // The detail query uses the same connection object as the module's other queries and is owned
    // by the window.
    qrZweitvereine = new EditableQuery(dmH->coTNLX, this);
    qrZweitvereine->setObjectName(QStringLiteral("qrZweitvereine"));
    qrZweitvereine->setSql(QStringLiteral(
        "SELECT Z.ZWEITVEREIN_ID, Z.PASS_ID, Z.VEREIN_ID, Z.DISZIPLIN_ID, V.VEREINSNR, V.VEREIN, D.WETTKAMPFNR, "
        "D.DISZIPLIN FROM ZWEITVEREINE Z LEFT OUTER JOIN VEREINE V ON (V.VEREIN_ID = Z.VEREIN_ID) "
        "LEFT OUTER JOIN DISZIPLINEN D ON (D.DISZIPLIN_ID = Z.DISZIPLIN_ID) WHERE Z.PASS_ID = :PASS_ID"));
    // The master link fills :PASS_ID from qr1's PASS_ID, so the grid shows the entries of
    // whichever pass is current.
    qrZweitvereine->setMaster(qr1, {{QStringLiteral("PASS_ID"), QStringLiteral("PASS_ID")}});
    const QStringList detailSortColumns{QStringLiteral("VEREINSNR"), QStringLiteral("VEREIN"),
                                        QStringLiteral("WETTKAMPFNR"), QStringLiteral("DISZIPLIN")};
    for (const QString &column : detailSortColumns) {
        // VEREINSNR and VEREIN come from VEREINE (alias V), WETTKAMPFNR and DISZIPLIN from
        // DISZIPLINEN (alias D). The prefix test works because both club columns begin with
        // VEREIN.
        const QString alias = column.startsWith(QLatin1String("VEREIN")) ? QStringLiteral("V.") : QStringLiteral("D.");
        // The ascending entry is added before the descending one for every column, which gives the
        // 2k/2k+1 pairing that SortByTitleClicks depends on.
        qrZweitvereine->addOrdering(column, alias + column);
        qrZweitvereine->addOrdering(column + QStringLiteral(" absteigend"), alias + column + QStringLiteral(" DESC"));
    }
    qrZweitvereine->addOrdering(QStringLiteral("VEREIN_DISZIPLIN"), QStringLiteral("V.VEREIN, D.DISZIPLIN"));
    qrZweitvereine->setOrdering(kDetailInitialOrdering);
    // The key columns stay hidden but remain in the query and in the report dataset.
    for (const char *hidden : {"ZWEITVEREIN_ID", "PASS_ID", "VEREIN_ID", "DISZIPLIN_ID"})
        qrZweitvereine->setColumnHidden(QString::fromLatin1(hidden), true);
    registerReportDataset(QStringLiteral("Zweitvereine"), qrZweitvereine,
                          {QStringLiteral("ZWEITVEREIN_ID"), QStringLiteral("PASS_ID"), QStringLiteral("VEREIN_ID"),
                           QStringLiteral("DISZIPLIN_ID"), QStringLiteral("VEREINSNR"), QStringLiteral("VEREIN"),
                           QStringLiteral("WETTKAMPFNR"), QStringLiteral("DISZIPLIN")});

    gbDetail->setTitle(QStringLiteral("Schütze"));
    auto *club = new QGroupBox(QStringLiteral("Erstverein des Schützen"), gbDetail);
    auto *clubLayout = new QFormLayout(club);
    // These fields show the first club's number and name from the join; the club chooser below
    // fills them.
    clubLayout->addRow(QStringLiteral("VEREINSNR"), new DbEdit(qr1, QStringLiteral("VEREINSNR"), club));
    clubLayout->addRow(QStringLiteral("VEREIN"), new DbEdit(qr1, QStringLiteral("VEREIN"), club));
    // The action belongs to the window and is enabled only while qr1 is being edited.
    acVereinAuswaehlen = new QAction(QStringLiteral("Verein auswählen"), this);
    acVereinAuswaehlen->setObjectName(QStringLiteral("acVereinAuswaehlen"));
    auto *chooseButton = new QToolButton(club);
    chooseButton->setDefaultAction(acVereinAuswaehlen);
    clubLayout->addRow(QString(), chooseButton);
    GuardedConnect(acVereinAuswaehlen, &QAction::triggered, this, &TfrPaesse::chooseClub);
    detailLayout->addRow(club);

    addDetailEdit(QStringLiteral("PASSNR"), QStringLiteral("PASSNR"));
    // PASSNR is declared unique. The second argument is an SQL expression that builds "surname,
    // first name" from the row's trimmed names.
    qr1->setUniqueColumn(QStringLiteral("PASSNR"), QStringLiteral("TRIM(NAMEN) || ', ' || TRIM(VORNAME)"));
    addDetailEdit(QStringLiteral("VORNAME"), QStringLiteral("VORNAME"));
    addDetailEdit(QStringLiteral("NAMEN"), QStringLiteral("NAMEN"));
    addDetailChoice(QStringLiteral("GESCHLECHT"), QStringLiteral("GESCHLECHT"), Geschlechter());
    // The date of birth gets the calendar field instead of a plain edit.
    detailLayout->addRow(QStringLiteral("GEBURTSDATUM"), DateField(qr1, QStringLiteral("GEBURTSDATUM"), gbDetail));
    addDetailCheckBox(QStringLiteral("MANUELLENEUANLAGE"), QStringLiteral("Manuell angelegt"));

    auto *secondClubs = new QGroupBox(QStringLiteral("Zweitvereine des Schützen"), gbDetail);
    auto *secondClubsLayout = new QVBoxLayout(secondClubs);
    grZweitvereine = new DbGrid(secondClubs);
    grZweitvereine->setObjectName(QStringLiteral("grZweitvereine"));
    secondClubsLayout->addWidget(grZweitvereine);
    detailLayout->addRow(secondClubs);

    // Column layouts of both grids are stored under the TfrPaesse key.
    setLayoutStore(QStringLiteral("TfrPaesse"),
                   {{QStringLiteral("gr1.GridLinks"), gr1}, {QStringLiteral("grZweitvereine"), grZweitvereine}});
    // The PASSNR column is kept at least as wide as the text kLongestPassNr.
    gr1->setColumnMinimumText(QStringLiteral("PASSNR"), QString::fromLatin1(kLongestPassNr));
    setGridColumns({{QStringLiteral("PASSNR"), 75}, {QStringLiteral("NAMEN"), 192}, {QStringLiteral("VORNAME"), 194},
                    {QStringLiteral("GEBURTSDATUM"), 102}, {QStringLiteral("GESCHLECHT"), 83},
                    {QStringLiteral("VEREINSNR"), 79}, {QStringLiteral("VEREIN"), 184}});
    // The detail query is opened before it is attached to its grid, and before openData opens qr1
    // and so first drives the master link.
    qrZweitvereine->open();
    grZweitvereine->setQuery(qrZweitvereine);
    grZweitvereine->setColumns({{QStringLiteral("VEREINSNR"), 84}, {QStringLiteral("VEREIN"), 175},
                                {QStringLiteral("WETTKAMPFNR"), 103}, {QStringLiteral("DISZIPLIN"), 191}});
    // No cell of the second-club grid can be edited there.
    grZweitvereine->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Title clicks cycle through the four column pairs built above.
    SortByTitleClicks(grZweitvereine, qrZweitvereine, detailSortColumns);
    openData();
    // Each state change of qr1 enables the club chooser only in edit or insert state.
    GuardedConnect(qr1, &EditableQuery::stateChanged, this, [this] { acVereinAuswaehlen->setEnabled(qr1->isEditing()); });
    // Starts disabled, because the connection reacts only to later state changes.
    acVereinAuswaehlen->setEnabled(false);
    resize(980, 620);
}

void TfrPaesse::chooseClub()
{
    // Does nothing in browse mode. SelectVerein returns a VEREIN_ID, and the lookup query fills
    // VEREINSNR and VEREIN of the edited row from it.
    if (qr1->isEditing())
        setChosenKey(QStringLiteral("VEREIN_ID"), SelectVerein(kRechtJeder),
                     QStringLiteral("SELECT VEREINSNR, VEREIN FROM VEREINE WHERE VEREIN_ID = :ID"),
                     {QStringLiteral("VEREINSNR"), QStringLiteral("VEREIN")});
}

void TfrPaesse::Print(PrintMode mode)
{
    // The user's current grid ordering is saved, so it can be put back after printing.
    const int detailOrdering = qrZweitvereine->ordering();
    // Repaints of the grid are switched off so that the change of ordering for printing is not
    // seen.
    grZweitvereine->setUpdatesEnabled(false);
    // The base restores the pass list first; the detail then reads the current pass again.
    ReleaseGuard restore([this, detailOrdering] {
        // Puts back the saved ordering, moves the detail query to its first row again and turns
        // repaints back on.
        qrZweitvereine->setOrdering(detailOrdering);
        qrZweitvereine->first();
        grZweitvereine->setUpdatesEnabled(true);
    });
    // While printing, the Zweitvereine dataset is ordered by club and discipline.
    qrZweitvereine->setOrdering(kDetailPrintOrdering);
    TfrListBase::Print(mode);
    restore.release();
}

int SelectPassNr(int requiredLevel, int vereinsNr)
{
    // The window is opened as a picker. The first lambda reads PASSNR of the chosen row and the
    // second prepares the window before it is shown.
    return SelectFromList<TfrPaesse, int>(
        requiredLevel, [](TfrPaesse &w) { return w.qr1->value(QStringLiteral("PASSNR")).toInt(); },
        [vereinsNr](TfrPaesse &w) {
            // With 0 or a negative club number no criterion is set, so all passes are offered.
            if (vereinsNr > 0)
                w.qr1->setCriterion(QStringLiteral("VEREINSNR"), QString::number(vereinsNr));
        });
}

int SelectPass(int requiredLevel)
{
    // Like SelectPassNr, but it returns the pass's key and sets no criterion.
    return SelectFromList<TfrPaesse, int>(requiredLevel, [](TfrPaesse &w) {
        return w.qr1->value(QStringLiteral("PASS_ID")).toInt();
    });
}
