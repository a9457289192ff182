/*
 * Shows the club result reports waiting in the pool for one pairing at a time: the home club's
 * report on the left and the guest club's on the right, each as a header with two line lists.
 * qrMaster lists the pairings of the active season. Each side's header query follows it by
 * WETTKAMPF_ID, and each line query follows its header by IMPORTHEADER_ID, so moving in the list
 * rereads all six side queries. Open edits are posted through postAll before other actions, and
 * every post or line delete ends in afterPost, which rereads the list, the difference markers and
 * both headers. A 500 ms timer flashes the markers of differing parts and match days before the
 * current week, while the tool bars import mld files, transfer reports, show the protocol and
 * print.
 */
#include "ImportMeldungen.h"

#include "BusyWindow.h"
#include "DM0.h"
#include "DownloadMeldungen.h"
#include "FRPrint.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "MldImport.h"
#include "Paesse.h"
#include "PoolRules.h"
#include "ProgramEnd.h"
#include "ReportFormular.h"
#include "RtfWriter.h"
#include "UserInteraction.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"
#include "WexllibUi.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// %1 takes the side's character, 'H' or 'G', so each header query reads only reports of its
// ERGEBNISTYP. %2 is either empty or the date condition that setHeaderSql adds. The joins bring
// league, group and team captions (club short name plus team number) and both club numbers, which
// the pass search and the PDF name use. Rows belong to the pairing through :WETTKAMPF_ID and are
// ordered by IMPORTHEADER_ID.
const char *const kHeaderSelect =
    "SELECT H.IMPORTHEADER_ID, H.WETTKAMPF_ID, H.VEREINNR, H.UNTERSCHRIFT, H.DURCHGANG, H.WETTKAMPFTAG, "
    "H.HEIM_NICHTANGETRETTEN, H.GAST_NICHTANGETRETTEN, H.BEMERKUNG, H.PRUEFUNG, H.IMPORTFREIGABE, H.SENDE_ID, "
    "L.BEZEICHNUNG AS LIGA, G.BEZEICHNUNG AS LIGAGRUPPE, VH.KURZNAME || ' ' || MH.MANNSCHAFTSNR AS HEIM_MANNSCHAFT, "
    "VG.KURZNAME || ' ' || MG.MANNSCHAFTSNR AS GAST_MANNSCHAFT, H.HEIM_RINGE, H.GAST_RINGE, H.ERGEBNISTYP, "
    "H.EXPORTFEHLER, W.HEIM_MANNSCHAFT_ID, W.GAST_MANNSCHAFT_ID, W.DURCHGANGNR, VH.VEREINSNR AS HEIM_VEREIN, "
    "VG.VEREINSNR AS GAST_VEREIN, H.DATENVERSION, H.PRGVERSION "
    "FROM IMPORTMLDHEADER H JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) "
    "JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = W.LIGAGRUPPE_ID) JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID) "
    "JOIN MANNSCHAFTEN MH ON (MH.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID) "
    "JOIN MANNSCHAFTEN MG ON (MG.MANNSCHAFT_ID = W.GAST_MANNSCHAFT_ID) "
    "JOIN VEREINE VH ON (VH.VEREIN_ID = MH.VEREIN_ID) JOIN VEREINE VG ON (VG.VEREIN_ID = MG.VEREIN_ID) "
    "WHERE H.ERGEBNISTYP = '%1' AND H.WETTKAMPF_ID = :WETTKAMPF_ID%2 ORDER BY H.IMPORTHEADER_ID";

// Leaves the widget alone when the role already has the colour, so the blink timer's repeated
// calls do not reassign an unchanged palette.
void SetColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette p = widget->palette();
    if (p.color(role) == colour)
        return;
    p.setColor(role, colour);
    widget->setPalette(p);
}

// Switches between red and the button face.
void ToggleRed(QWidget *widget, QPalette::ColorRole role)
{
    // Any colour other than red counts as not red, so a widget that shows some third colour turns
    // red on its first call.
    SetColour(widget, role, widget->palette().color(role) == QColor(Qt::red) ? TfrImportMeldungen::ButtonFace()
                                                                               : QColor(Qt::red));
}

// These fields are filled by code from the header query rather than bound to a column; without
// focus, tabbing passes over them.
QLineEdit *ReadOnlyField(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

// A null value gives an empty field; any other value is shown in German notation with one decimal,
// so 1453 appears as "1.453,0".
QString RingeText(const QVariant &ringe)
{
    if (ringe.isNull())
        return QString();
    return QLocale(QLocale::German).toString(ringe.toDouble(), 'f', 1);
}

// Stays hidden until refreshEquel finds a difference; blink then flips its enabled state, which
// makes the icon flash.
QLabel *Marker(const char *name, const QString &hint, QWidget *parent)
{
    auto *marker = new QLabel(parent);
    marker->setObjectName(QLatin1String(name));
    marker->setPixmap(marker->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(18, 18));
    marker->setToolTip(hint);
    marker->setVisible(false);
    return marker;
}

// Without autoFillBackground the Window colour would not be painted, and blink could not turn the
// strip red.
QFrame *StripPanel(const char *name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFixedWidth(10);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    SetColour(panel, QPalette::Window, TfrImportMeldungen::ButtonFace());
    return panel;
}

} // namespace

// ---------------------------------------------------------------- the protocol dialog

TfrProtokoll::TfrProtokoll(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frProtokoll"));
    setWindowTitle(QStringLiteral("Fehler-Protokoll"));
    // The text is editable: showProtocol takes it back as the new protocol when the dialog is
    // accepted.
    reProtokoll = new QTextEdit(this);
    reProtokoll->setObjectName(QStringLiteral("reProtokoll"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    GuardedConnect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    GuardedConnect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(reProtokoll);
    layout->addWidget(buttons);
    resize(700, 500);
}

// ---------------------------------------------------------------- the window

QColor TfrImportMeldungen::ButtonFace()
{
    // The neutral colour that flashing markers, strips and the Durchgang field return to.
    return QColor(240, 240, 240);
}

QColor TfrImportMeldungen::ActiveBorder()
{
    // The ring fields' colour while neither ring value is known.
    return QColor(180, 180, 180);
}

TfrImportMeldungen::TfrImportMeldungen(QWidget *parent)
    : TfrBaseChild(parent)
    , m_import(std::make_unique<MldImport>(dmH->coTNLX))
{
    setObjectName(QStringLiteral("frImportMeldungen"));
    setWindowTitle(QStringLiteral("RWK-Meldungen Pool"));
    // WeekEnd is bound as :BIS in the date filter and shown in its caption; WeekStart is the date
    // before which blink flags a match day.
    const QDate today = QDate::currentDate();
    WeekStart = WeekStartDate(today);
    WeekEnd = WeekEndDate(true, today);

    // Unchecked means the date filter is on; checking the action shows all reports.
    acWettkampfDatenBis = MakeAction(this, "acWettkampfDatenBis",
                                     QStringLiteral("Meldungen bis %1 werden angezeigt").arg(DateToStr(WeekEnd)));
    acWettkampfDatenBis->setCheckable(true);

    // The queries must exist before the layout, because the panels bind their fields, check boxes
    // and grids to them.
    createQueries();

    auto *grid = new QGridLayout(clientArea());
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    // Row 0 holds the reports' headers, row 1 the home team's lines and row 2 the guest team's,
    // for the home report in column 0 and the guest report in column 2.
    const QList<QWidget *> left = {buildHeaderPanel(H, true), buildTeamBox(H, true, true), buildTeamBox(H, false, true)};
    const QList<QWidget *> right = {buildHeaderPanel(G, false), buildTeamBox(G, true, false), buildTeamBox(G, false, false)};
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(left[row], row, 0);
        grid->addWidget(right[row], row, 2);
    }
    // A club's report is released from anywhere in its half of the window.
    SetActionKey(H.acFreigabe, QKeySequence(Qt::CTRL | Qt::Key_G), left);
    SetActionKey(G.acFreigabe, QKeySequence(Qt::CTRL | Qt::Key_G), right);
    // The strips fill the middle column, one per row, and flash red with that row's marker.
    pnHaeder = StripPanel("pnHaeder", clientArea());
    pnHeim = StripPanel("pnHeim", clientArea());
    pnGast = StripPanel("pnGast", clientArea());
    grid->addWidget(pnHaeder, 0, 1);
    grid->addWidget(pnHeim, 1, 1);
    grid->addWidget(pnGast, 2, 1);
    // Both halves share the width equally; the line rows take any extra height, while the header
    // row keeps its size.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);

    // This creates cbFilter and lbPosition, which prepareMaster and masterDataChange below read.
    buildToolBars();

    spFortschritt = new QProgressBar(sb1);
    spFortschritt->setObjectName(QStringLiteral("spFortschritt"));
    spFortschritt->setMaximumWidth(300);
    spFortschritt->setVisible(false);
    sb1->addPermanentWidget(spFortschritt);
    // A negative position hides the bar: -1 hides it, 40 shows "40%". The caption and range are
    // set on each call because MeldungenUebertragen uses the same bar with its own caption and
    // maximum.
    m_import->setProgress([this](int position) {
        spFortschritt->setFormat(MldImport::kProgressCaption + QStringLiteral(" %p%"));
        spFortschritt->setRange(0, 100);
        spFortschritt->setVisible(position >= 0);
        spFortschritt->setValue(std::max(position, 0));
    });

    // blink flips its state on every tick, so a marker is shown and dimmed once each second.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);
    GuardedConnect(Timer2, &QTimer::timeout, this, [this] { blink(); });

    // Installed on the whole application so the guest check box's double clicks reach eventFilter;
    // the destructor removes it so Qt stops calling into a destroyed window.
    qApp->installEventFilter(this);
    // The list is opened before the six side queries, which take their WETTKAMPF_ID and
    // IMPORTHEADER_ID from their masters.
    prepareMaster();
    for (Side *side : {&H, &G})
        for (EditableQuery *q : {side->header, side->heimLines, side->gastLines})
            q->open();
    // The updates are also called directly, so the first pairing's markers, position and fields
    // show even when no change signal fires.
    cbFilter->setCurrentIndex(0);
    masterDataChange();
    headerDataChange(H);
    headerDataChange(G);
    // Started last, so the first tick finds every marker, strip and field in place.
    Timer2->start();
}

TfrImportMeldungen::~TfrImportMeldungen()
{
    qApp->removeEventFilter(this);
}

int TfrImportMeldungen::saisonId() const
{
    // Without an active season the queries are bound with SAISON_ID 0.
    return dmH->qrAktiveSaison->isEmpty() ? 0 : dmH->qrAktiveSaison->value(QStringLiteral("SAISON_ID")).toInt();
}

void TfrImportMeldungen::createQueries()
{
    Connection &db = dmH->coTNLX;
    qrMaster = new EditableQuery(db, this);
    qrMaster->setObjectName(QStringLiteral("qrMaster"));
    // Never written: the key keeps the list on its pairing when it is read again.
    qrMaster->setKeyLink(QStringLiteral("IMPORTMLDHEADER"), QStringLiteral("WETTKAMPF_ID"));
    // Each move in the list updates the markers and the position caption.
    GuardedConnect(qrMaster, &EditableQuery::currentRowChanged, this, [this] { masterDataChange(); });

    // The headers come first because makeLines links each line query to its header.
    H.header = makeHeader('H');
    G.header = makeHeader('G');
    for (Side *side : {&H, &G}) {
        side->heimLines = makeLines(side->header, 'H');
        side->gastLines = makeLines(side->header, 'G');
        // The handlers capture s by reference; it is the member H or G, so it lives as long as the
        // window.
        Side &s = *side;
        for (EditableQuery *q : {s.header, s.heimLines, s.gastLines}) {
            // Any query in edit mode among the six is posted before another edit begins.
            q->beforeEdit = [this](EditableQuery &) { postAll(); };
            q->afterPost = [this, &s](EditableQuery &) { afterPost(s); };
            watchQuery(q);
        }
        // Deleting a line refreshes as a post does; deleting a header only rereads the list and
        // the markers, without the release step of afterPost.
        s.heimLines->afterDelete = s.gastLines->afterDelete = [this, &s](EditableQuery &) { afterPost(s); };
        s.header->afterDelete = [this](EditableQuery &) {
            qrMaster->refresh();
            refreshEquel();
        };
        // The header's values also feed the unbound widgets: Durchgang, team names, ring fields
        // and the error note.
        GuardedConnect(s.header, &EditableQuery::currentValuesChanged, this, [this, &s] { headerDataChange(s); });
    }

    // The report forms find these datasets by name, since PrintReportFormular gets this window.
    registerReportDataset(QStringLiteral("Pool_H_Header"), H.header);
    registerReportDataset(QStringLiteral("Pool_H_HMeldung"), H.heimLines);
    registerReportDataset(QStringLiteral("Pool_H_GMeldung"), H.gastLines);
    registerReportDataset(QStringLiteral("Pool_G_Header"), G.header);
    registerReportDataset(QStringLiteral("Pool_G_HMeldung"), G.heimLines);
    registerReportDataset(QStringLiteral("Pool_G_GMeldung"), G.gastLines);

    qrWerHatNichtGesendet = new EditableQuery(db, this);
    qrWerHatNichtGesendet->setObjectName(QStringLiteral("qrWerHatNichtGesendet"));
    // The parameter :saisonid is set only when the report is printed, in werHatNichtGesendet.
    qrWerHatNichtGesendet->setSql(QStringLiteral(
        "SELECT wettkampf_id, heim_vereinnr, gast_vereinnr, durchgang, heim_ringe, gast_ringe, Heim_mannschaftsnr, "
        "Gast_mannschaftsnr, saison_id, heim_Verein, gast_Verein, nichtgesendet FROM Werhatnichtgesendet(:saisonid) "
        "ORDER BY durchgang, heim_Verein"));
    registerReportDataset(QStringLiteral("WerHatNichtGesendet"), qrWerHatNichtGesendet);
}

EditableQuery *TfrImportMeldungen::makeHeader(char side)
{
    auto *q = new EditableQuery(dmH->coTNLX, this);
    // The side character picks both the object name and the ERGEBNISTYP that setHeaderSql writes
    // into the query.
    q->setObjectName(side == 'H' ? QStringLiteral("qrH_Header") : QStringLiteral("qrG_Header"));
    setHeaderSql(q, side);
    q->setKeyLink(QStringLiteral("IMPORTMLDHEADER"), QStringLiteral("IMPORTHEADER_ID"));
    q->setMaster(qrMaster, {{QStringLiteral("WETTKAMPF_ID"), QStringLiteral("WETTKAMPF_ID")}});
    // The flag columns are edited as check boxes; the columns that identify the pairing and the
    // rings are read only.
    for (const char *c : {"HEIM_NICHTANGETRETTEN", "GAST_NICHTANGETRETTEN", "IMPORTFREIGABE"})
        q->setColumnKind(QString::fromLatin1(c), EditableQuery::ColumnKind::Bool);
    for (const char *c : {"DURCHGANG", "HEIM_RINGE", "GAST_RINGE", "ERGEBNISTYP", "WETTKAMPF_ID", "VEREINNR"})
        q->setColumnReadOnly(QString::fromLatin1(c), true);
    q->setDisplayLabel(QStringLiteral("WETTKAMPFTAG"), QStringLiteral("Wettkampftag"));
    q->setDisplayLabel(QStringLiteral("UNTERSCHRIFT"), QStringLiteral("Unterschrift"));
    return q;
}

void TfrImportMeldungen::setHeaderSql(EditableQuery *header, char side)
{
    // The date filter compares the day: a match on Sunday evening still belongs to the week.
    const bool bis = !acWettkampfDatenBis->isChecked();
    // The query is reopened only when it was open, so the call serves both at creation, when it
    // stays closed, and when the date filter is toggled.
    const bool wasOpen = header->isOpen();
    if (wasOpen)
        header->close();
    header->setSql(QString::fromLatin1(kHeaderSelect)
                       .arg(QChar::fromLatin1(side),
                            bis ? QStringLiteral(" AND CAST(H.WETTKAMPFTAG AS DATE) <= :BIS") : QString()));
    // With the filter on, the condition is appended and :BIS takes WeekEnd; with it off, %2 is
    // empty and no parameter is set.
    if (bis)
        header->setParam(QStringLiteral("BIS"), WeekEnd);
    if (wasOpen)
        header->open();
}

EditableQuery *TfrImportMeldungen::makeLines(EditableQuery *header, char typ)
{
    auto *q = new EditableQuery(dmH->coTNLX, this);
    // The first four characters of the header's name name the side, so "qrH_Header" gives
    // "qrH_HMeldung" or "qrH_GMeldung".
    q->setObjectName(header->objectName().left(4) + (typ == 'H' ? QStringLiteral("HMeldung") : QStringLiteral("GMeldung")));
    q->setSql(QStringLiteral("SELECT M.IMPORTMELDUNG_ID, M.IMPORTHEADER_ID, M.PASSNR, P.SCHUETZE, M.RINGE, M.AK, M.ST, "
                             "M.MW, M.ERGEBNISTYP, P.PASS_ID, M.SE FROM IMPORTMELDUNG M "
                             "JOIN PASS P ON (P.PASSNR = M.PASSNR) WHERE M.ERGEBNISTYP = '%1' ORDER BY M.PASSNR")
                  .arg(QChar::fromLatin1(typ)));
    // New lines draw their IMPORTMELDUNG_ID from the generator, and the lines follow their header
    // by IMPORTHEADER_ID.
    q->setKeyLink(QStringLiteral("IMPORTMELDUNG"), QStringLiteral("IMPORTMELDUNG_ID"));
    q->setGeneratorLink(QStringLiteral("GEN_IMPORTMELDUNG_ID"));
    q->setMaster(header, {}, {{QStringLiteral("IMPORTHEADER_ID"), QStringLiteral("IMPORTHEADER_ID")}});
    // A new line gets its own ERGEBNISTYP and "N" in each of the four flags.
    q->setDefaultValue(QStringLiteral("ERGEBNISTYP"), QString(QChar::fromLatin1(typ)));
    for (const char *c : {"AK", "ST", "MW", "SE"}) {
        q->setDefaultValue(QString::fromLatin1(c), QStringLiteral("N"));
        q->setColumnKind(QString::fromLatin1(c), EditableQuery::ColumnKind::Bool);
    }
    q->setColumnKind(QStringLiteral("ERGEBNISTYP"), EditableQuery::ColumnKind::HomeGuest);
    // The keys and the type stay hidden, so the grid shows pass number, shooter, rings and flags
    // only.
    for (const char *c : {"IMPORTMELDUNG_ID", "IMPORTHEADER_ID", "ERGEBNISTYP", "PASS_ID"})
        q->setColumnHidden(QString::fromLatin1(c), true);
    q->setDisplayLabel(QStringLiteral("PASSNR"), QStringLiteral("PassNr"));
    q->setDisplayLabel(QStringLiteral("SCHUETZE"), QStringLiteral("Schütze"));
    q->setDisplayLabel(QStringLiteral("RINGE"), QStringLiteral("Ringe"));
    return q;
}

// ---------------------------------------------------------------- layout

QWidget *TfrImportMeldungen::buildHeaderPanel(Side &side, bool left)
{
    EditableQuery *q = side.header;
    auto *panel = new QFrame(clientArea());
    panel->setObjectName(left ? QStringLiteral("pnHHeader") : QStringLiteral("pnGHeader"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(3, 2, 3, 2);
    layout->setSpacing(2);

    const QString suffix = left ? QStringLiteral("H_Header") : QStringLiteral("G_Header");
    side.headerActions = new QueryActions(q, this, suffix);
    // Without a current report the delete key does nothing; otherwise the side-specific question
    // must be confirmed first.
    side.headerActions->setDeleteHandler([this, q, left] {
        if (q->currentRow() < 0)
            return;
        if (Ui().question(left ? QStringLiteral("Wollen Sie wirklich die  \"HEIM\" Ergebnismeldung löschen?")
                               : QStringLiteral("Wollen Sie wirklich die  \"GAST\" Ergebnismeldung löschen?")))
            q->remove();
    });
    auto *bar = new QToolBar(panel);
    bar->setObjectName(QStringLiteral("tb") + suffix);
    bar->setIconSize(QSize(16, 16));
    const QList<QAction *> headerShown = {side.headerActions->Bearbeiten, side.headerActions->Loeschen,
                                          side.headerActions->Bestaetigen, side.headerActions->Verwerfen,
                                          side.headerActions->Aktualisieren};
    bar->addActions(headerShown);
    // The record keys of the report act in its panel; the lines' in their boxes.
    side.headerActions->useKeys({panel}, Qt::NoModifier, headerShown);
    bar->addSeparator();
    side.acFreigabe = MakeAction(this, left ? "acHImportfreigabe" : "acGImportfreigabe", QStringLiteral("Importfreigabe"),
                                 left ? QStringLiteral("Importfreigabe für die Heim-Ergebnismeldung")
                                      : QStringLiteral("Importfreigabe für die Gast-Ergebnismeldung"));
    GuardedConnect(side.acFreigabe, &QAction::triggered, this, [this, &side] { release(side); });
    bar->addAction(side.acFreigabe);
    // The check box is bound to IMPORTFREIGABE; only the guest's gets this window as its event
    // filter, which turns a double click into toggleGuestRelease.
    side.cbFreigabe = new DbCheckBox(q, QStringLiteral("IMPORTFREIGABE"), QStringLiteral("Importfreigabe"), bar);
    side.cbFreigabe->setObjectName(left ? QStringLiteral("cbHImportfreigabe") : QStringLiteral("cbGImportfreigabe"));
    if (!left) {
        side.cbFreigabe->setToolTip(QStringLiteral("Importfreigabe auch durch Doppelklick möglich"));
        side.cbFreigabe->installEventFilter(this);
    }
    bar->addWidget(side.cbFreigabe);
    // The caption and the marker sit above the bar: a tool bar decides the visibility of its
    // own widgets, and a small screen leaves it no room for them.
    auto *gesendet = new QLabel(left ? QStringLiteral("Heim-Mannschaft hat gesendet") : QStringLiteral("Gast-Mannschaft hat gesendet"), panel);
    gesendet->setObjectName(QStringLiteral("lbGesendet"));
    QFont bold = gesendet->font();
    bold.setBold(true);
    gesendet->setFont(bold);
    auto *top = new QHBoxLayout;
    top->setSpacing(2);
    top->addWidget(gesendet, 1);
    // The markers exist only on the left, one per row, for differences between the pairing's two
    // reports.
    if (left) {
        imHeader = Marker("imHeader", QStringLiteral("Unterschied in den Kopfdaten"), panel);
        top->addWidget(imHeader);
    }
    layout->addLayout(top);
    layout->addWidget(bar);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(4);
    fields->setVerticalSpacing(2);
    auto label = [&](const QString &text, int row, int col) { fields->addWidget(new QLabel(text, panel), row, col); };
    // Unbound: headerDataChange fills it, and blink colours its Base role.
    side.edDurchgang = ReadOnlyField("edDurchgang", panel);
    side.edDurchgang->setAutoFillBackground(true);
    side.edDurchgang->setMaximumWidth(50);
    label(QStringLiteral("Durchgang"), 0, 0);
    fields->addWidget(side.edDurchgang, 0, 1);
    label(QStringLiteral("Wettkampftag"), 0, 2);
    fields->addWidget(new DbEdit(q, QStringLiteral("WETTKAMPFTAG"), panel), 0, 3);
    label(QStringLiteral("Unterschrift"), 1, 0);
    fields->addWidget(new DbEdit(q, QStringLiteral("UNTERSCHRIFT"), panel), 1, 1, 1, 3);
    label(QStringLiteral("Liga"), 2, 0);
    fields->addWidget(new DbEdit(q, QStringLiteral("LIGA"), panel), 2, 1);
    label(QStringLiteral("Gruppe"), 2, 2);
    fields->addWidget(new DbEdit(q, QStringLiteral("LIGAGRUPPE"), panel), 2, 3);
    fields->addWidget(new DbCheckBox(q, QStringLiteral("HEIM_NICHTANGETRETTEN"), QStringLiteral("Heimmannschaft nicht angetreten"), panel),
                      3, 0, 1, 2);
    fields->addWidget(new DbCheckBox(q, QStringLiteral("GAST_NICHTANGETRETTEN"), QStringLiteral("Gastmannschaft nicht angetreten"), panel),
                      3, 2, 1, 2);
    label(QStringLiteral("DB-Version"), 4, 0);
    fields->addWidget(new DbEdit(q, QStringLiteral("DATENVERSION"), panel), 4, 1);
    label(QStringLiteral("Prg-Version"), 4, 2);
    fields->addWidget(new DbEdit(q, QStringLiteral("PRGVERSION"), panel), 4, 3);
    layout->addLayout(fields);

    auto *memos = new QHBoxLayout;
    memos->setSpacing(4);
    // The remark's width of 433 changes to 193 in headerDataChange whenever an export error is
    // shown beside it.
    side.moBemerkung = new DbMemo(q, QStringLiteral("BEMERKUNG"), panel);
    side.moBemerkung->setObjectName(QStringLiteral("moBemerkung"));
    side.moBemerkung->setFixedHeight(44);
    side.moBemerkung->setFixedWidth(433);
    side.moExportFehler = new DbMemo(q, QStringLiteral("EXPORTFEHLER"), panel);
    side.moExportFehler->setObjectName(QStringLiteral("moExportFehler"));
    side.moExportFehler->setFixedHeight(44);
    // The export error is shown in red text.
    SetColour(side.moExportFehler, QPalette::Text, QColor(Qt::red));
    memos->addWidget(side.moBemerkung);
    memos->addWidget(side.moExportFehler, 1);
    memos->addStretch();
    layout->addLayout(memos);
    return panel;
}

QWidget *TfrImportMeldungen::buildTeamBox(Side &side, bool heim, bool left)
{
    EditableQuery *lines = heim ? side.heimLines : side.gastLines;
    auto *box = new QGroupBox(heim ? QStringLiteral("Heim-Mannschaft") : QStringLiteral("Gast-Mannschaft"), clientArea());
    // Named by report and team, as "gbHGast" for the guest team's lines of the home report.
    box->setObjectName(QStringLiteral("gb") + QLatin1Char(left ? 'H' : 'G') + (heim ? QStringLiteral("Heim") : QStringLiteral("Gast")));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(3, 2, 3, 2);
    layout->setSpacing(2);

    // A reference to the member pointer, so the same code fills either the home or the guest
    // label.
    QLabel *&team = heim ? side.lbHeimMannschaft : side.lbGastMannschaft;
    team = new QLabel(box);
    team->setObjectName(heim ? QStringLiteral("lbHeimMannschaft") : QStringLiteral("lbGastMannschaft"));
    QFont bold = team->font();
    bold.setBold(true);
    team->setFont(bold);

    // As "G_HMeldung" for the home team's lines of the guest report.
    const QString suffix = QString(left ? QStringLiteral("H_") : QStringLiteral("G_")) + (heim ? QStringLiteral("HMeldung") : QStringLiteral("GMeldung"));
    auto *actions = new QueryActions(lines, this, suffix);
    (heim ? side.heimActions : side.gastActions) = actions;
    // Insert goes through insertLine, which needs a current report.
    actions->setInsertHandler([this, &side, lines] { insertLine(side, lines); });
    actions->setDeleteHandler([lines] {
        if (lines->currentRow() >= 0 && Ui().question(QStringLiteral("Wollen Sie wirklich die aktuelle Position löschen?")))
            lines->remove();
    });
    QAction *&pass = heim ? side.acHeimPass : side.acGastPass;
    // One name for each of the four team boxes.
    const char *passName = left ? (heim ? "acHHPass" : "acHGPass") : (heim ? "acGHPass" : "acGGPass");
    pass = MakeAction(this, passName, QStringLiteral("Pass suchen"));
    GuardedConnect(pass, &QAction::triggered, this, [this, lines, &side, heim] { searchPass(lines, side, heim); });

    // The team and its rings on a row of their own: in the tool bar a long team name pushed the
    // rings into the bar's overflow.
    team->setWordWrap(true);
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(team, 1);
    top->addWidget(new QLabel(heim ? QStringLiteral("Heim-Ringe") : QStringLiteral("Gast-Ringe"), box));
    QLineEdit *&ringe = heim ? side.edHeimRinge : side.edGastRinge;
    ringe = ReadOnlyField(heim ? "edHeimRinge" : "edGastRinge", box);
    ringe->setAlignment(Qt::AlignRight);
    // Four-digit rings with their tenth, as "1.453,0".
    ringe->setFixedWidth(ringe->fontMetrics().horizontalAdvance(QStringLiteral("8.888,8")) + 20);
    top->addWidget(ringe);
    // Only the left half gets the line markers, as with the header marker.
    if (left) {
        QLabel *&marker = heim ? imHeim : imGast;
        marker = heim ? Marker("imHeim", QStringLiteral("Unterschied in den Heim-Meldungen"), box)
                      : Marker("imGast", QStringLiteral("Unterschied in den Gast-Meldungen"), box);
        top->addWidget(marker);
    }
    layout->addLayout(top);

    auto *bar = new QToolBar(box);
    bar->setObjectName(QStringLiteral("tb") + suffix);
    bar->setIconSize(QSize(16, 16));
    const QList<QAction *> shown = {actions->Bearbeiten, actions->Einfuegen, actions->Loeschen, actions->Bestaetigen,
                                    actions->Verwerfen, actions->Aktualisieren};
    bar->addActions(shown);
    bar->addAction(pass);
    // The record keys act only while focus is inside this box, so the four boxes do not fight over
    // them.
    actions->useKeys({box}, Qt::NoModifier, shown);
    // As the result entry's "PassNr suchen".
    SetActionKey(pass, QKeySequence(Qt::Key_F3), {box});
    layout->addWidget(bar);

    auto *grid = new DbGrid(box);
    grid->setObjectName(QStringLiteral("gr") + suffix);
    grid->setQuery(lines);
    // Pass numbers run to eight digits (district, "0", number).
    const int passWidth = grid->fontMetrics().horizontalAdvance(QStringLiteral("88888888")) + 16;
    grid->setColumns({{QStringLiteral("PASSNR"), passWidth}, {QStringLiteral("SCHUETZE"), 170}, {QStringLiteral("RINGE"), 55},
                      {QStringLiteral("AK"), 30}, {QStringLiteral("ST"), 30}, {QStringLiteral("MW"), 30}, {QStringLiteral("SE"), 30}});
    // The shooter's name takes what the half of the window leaves, whenever the lines are read.
    const auto stretchName = [grid] {
        const int name = grid->columnOf(QStringLiteral("SCHUETZE"));
        // A column that is missing or beyond the header's sections is skipped.
        if (name >= 0 && name < grid->horizontalHeader()->count())
            grid->horizontalHeader()->setSectionResizeMode(name, QHeaderView::Stretch);
    };
    GuardedConnect(lines, &QAbstractItemModel::modelReset, grid, stretchName);
    stretchName();
    actions->setGrid(grid);
    (heim ? side.grHeim : side.grGast) = grid;
    // Activating a row starts editing only when the lines are browsing and have a current row.
    GuardedConnect(grid, &DbGrid::rowActivated, this, [this, lines] {
        if (lines->state() == EditableQuery::State::Browse && lines->currentRow() >= 0)
            lines->edit();
    });
    layout->addWidget(grid, 1);
    return box;
}

void TfrImportMeldungen::buildToolBars()
{
    acImportMLDFiles = MakeAction(this, "acImportMLDFiles", QStringLiteral("Importiere mld Dateien"));
    acProtokollAnsicht = MakeAction(this, "acProtokollAnsicht", QStringLiteral("Protokoll ansehen"));
    acMeldungenUebertragen = MakeAction(this, "acMeldungenUebertragen", QStringLiteral("Meldungen übernehmen"),
                                        QStringLiteral("Alle vollständige Meldungen werden  zu den \"echten\" "
                                                       "Ergebnismeldungen verschoben"));
    acWerhatNichtGesendet = MakeAction(this, "acWerhatNichtGesendet", QStringLiteral("Welche Mannschaft hat nicht gesendet"));
    acErgebnisPaarungDrucken = MakeAction(this, "acErgebnisPaarungDrucken", QStringLiteral("Ergebnis-Paarung drucken"));
    acErgebnisPaarungPDF = MakeAction(this, "acErgebnisPaarungPDF", QStringLiteral("Ergebnis-Paarung PDF"));
    acOfflineMeldungenImportieren = MakeAction(this, "acOfflineMeldungenImportieren",
                                               QStringLiteral("Offline-Meldungen aus dem Internet abrufen"));

    GuardedConnect(acImportMLDFiles, &QAction::triggered, this, [this] { importRun(); });
    GuardedConnect(acProtokollAnsicht, &QAction::triggered, this, [this] { showProtocol(); });
    GuardedConnect(acMeldungenUebertragen, &QAction::triggered, this, [this] { MeldungenUebertragen(); });
    GuardedConnect(acWerhatNichtGesendet, &QAction::triggered, this, [this] { werHatNichtGesendet(); });
    GuardedConnect(acErgebnisPaarungDrucken, &QAction::triggered, this, [this] { ergebnisPaarung(false); });
    GuardedConnect(acErgebnisPaarungPDF, &QAction::triggered, this, [this] { ergebnisPaarung(true); });
    // Starts the download window with no link to this window.
    GuardedConnect(acOfflineMeldungenImportieren, &QAction::triggered, this, [] { ShowDownloadMeldungen(true); });
    GuardedConnect(acWettkampfDatenBis, &QAction::triggered, this, [this] { toggleDateFilter(); });

    auto *importMenu = new QMenu(QStringLiteral("Importieren..."), this);
    // The menu entries trigger the actions, so each handler is connected in one place.
    QAction *menuEntry = importMenu->addAction(QStringLiteral("RWK-Meldungen aus dem Internet abrufen"));
    menuEntry->setObjectName(QStringLiteral("miOfflineMeldungenImportieren"));
    GuardedConnect(menuEntry, &QAction::triggered, this, [this] { acOfflineMeldungenImportieren->trigger(); });
    QAction *importFiles = importMenu->addAction(QStringLiteral("Importiere Vandrello mld Dateien"));
    importFiles->setObjectName(QStringLiteral("miImportMLDFiles"));
    GuardedConnect(importFiles, &QAction::triggered, this, [this] { acImportMLDFiles->trigger(); });
    auto *importButton = new QToolButton(this);
    importButton->setObjectName(QStringLiteral("btImportieren"));
    importButton->setText(QStringLiteral("Importieren..."));
    importButton->setMenu(importMenu);
    importButton->setPopupMode(QToolButton::InstantPopup);

    masterActions = new QueryActions(qrMaster, this, QStringLiteral("Master"));
    // The pairings' keys are the record keys with Shift, anywhere in the window, as the result
    // entry's header has them.
    masterActions->useKeys({}, Qt::ShiftModifier,
                           {masterActions->Erster, masterActions->Vorheriger, masterActions->Naechster,
                            masterActions->Letzter, masterActions->Aktualisieren});
    // As the report preview's PDF.
    SetActionKey(acErgebnisPaarungPDF, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    cbFilter = new QComboBox(this);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    // The items' order is the Choice order: currentFilter casts the index, so index 0 is
    // AllesAnzeigen.
    cbFilter->addItems({QStringLiteral("Alles anzeigen"), QStringLiteral("Nur Unterschiedliche"),
                        QStringLiteral("Unterschiedliche nicht"), QStringLiteral("Nicht Übernommene")});
    // A new filter posts open edits and rebuilds the list with the new SQL.
    GuardedConnect(cbFilter, &QComboBox::currentIndexChanged, this, [this] { filterChanged(); });
    lbPosition = new QLabel(QStringLiteral("0 von 0"), this);
    lbPosition->setObjectName(QStringLiteral("lbPosition"));
    lbPosition->setContentsMargins(6, 0, 6, 0);

    auto *druckenMenu = new QMenu(QStringLiteral("Drucken"), this);
    druckenMenu->addAction(acWerhatNichtGesendet);
    druckenMenu->addAction(acErgebnisPaarungDrucken);
    auto *druckenButton = new QToolButton(this);
    druckenButton->setObjectName(QStringLiteral("btDrucken"));
    druckenButton->setText(QStringLiteral("Drucken"));
    druckenButton->setMenu(druckenMenu);
    druckenButton->setPopupMode(QToolButton::InstantPopup);

    // Stays until showEvent finds an active season.
    lbSaison = new QLabel(QStringLiteral("Saison nicht ausgewählt!"), this);
    lbSaison->setObjectName(QStringLiteral("lbSaison"));
    SetBlueCaption(lbSaison);

    auto *top = new QToolBar(QStringLiteral("Pool"), this);
    top->setObjectName(QStringLiteral("tbPool"));
    top->setMovable(false);
    top->addWidget(importButton);
    top->addAction(acProtokollAnsicht);
    top->addAction(acMeldungenUebertragen);
    top->addSeparator();
    for (QAction *a : {masterActions->Erster, masterActions->Vorheriger, masterActions->Naechster, masterActions->Letzter,
                       masterActions->Aktualisieren})
        top->addAction(a);
    top->addWidget(lbPosition);
    top->addWidget(cbFilter);
    addToolBar(Qt::TopToolBarArea, top);
    addToolBarBreak(Qt::TopToolBarArea);

    auto *second = new QToolBar(QStringLiteral("Drucken"), this);
    second->setObjectName(QStringLiteral("tbDrucken"));
    second->setMovable(false);
    second->addWidget(druckenButton);
    second->addAction(acErgebnisPaarungPDF);
    second->addWidget(lbSaison);
    second->addAction(acWettkampfDatenBis);
    // The date filter's button shows its caption in bold green text instead of an icon.
    if (auto *toggle = qobject_cast<QToolButton *>(second->widgetForAction(acWettkampfDatenBis))) {
        toggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
        QFont f = toggle->font();
        f.setBold(true);
        toggle->setFont(f);
        SetColour(toggle, QPalette::ButtonText, QColor(0, 128, 0));
    }
    addToolBar(Qt::TopToolBarArea, second);

    // The menus reach what the bars' buttons do.
    QMenu *menu = menuBar()->addMenu(QStringLiteral("Meldungen"));
    menu->addAction(acOfflineMeldungenImportieren);
    menu->addAction(acImportMLDFiles);
    menu->addAction(acProtokollAnsicht);
    menu->addAction(acMeldungenUebertragen);
    menu->addSeparator();
    menu->addAction(acWettkampfDatenBis);
    // The print menu and the PDF action go into the form menu just before acBeenden.
    mnFormular->insertMenu(acBeenden, druckenMenu);
    mnFormular->insertAction(acBeenden, acErgebnisPaarungPDF);
    mnFormular->insertSeparator(acBeenden);
}

void TfrImportMeldungen::showEvent(QShowEvent *event)
{
    TfrBaseChild::showEvent(event);
    // Only a top-level window gets this position and size.
    if (!parentWidget()) {
        move(0, 0);
        resize(1020, 733);
    }
    if (!dmH->qrAktiveSaison->isEmpty()) {
        EditableQuery *s = dmH->qrAktiveSaison;
        // As "name [number discipline ]" from the active season.
        lbSaison->setText(s->text(QStringLiteral("BEZEICHNUNG")) + QStringLiteral(" [") + s->text(QStringLiteral("WETTKAMPFNR"))
                          + QLatin1Char(' ') + s->text(QStringLiteral("DISZIPLIN")) + QStringLiteral(" ]"));
    }
}

bool TfrImportMeldungen::eventFilter(QObject *watched, QEvent *event)
{
    // The double click is consumed, so the check box does not also handle it; RunGuarded runs
    // toggleGuestRelease. All other events go to the base class.
    if (watched == G.cbFreigabe && event->type() == QEvent::MouseButtonDblClick) {
        RunGuarded([this] { toggleGuestRelease(); });
        return true;
    }
    return TfrBaseChild::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the list and its views

PoolFilter TfrImportMeldungen::currentFilter() const
{
    PoolFilter filter;
    // A combo box with no selection gives -1, which std::max turns into choice 0.
    filter.choice = static_cast<PoolFilter::Choice>(std::max(0, cbFilter->currentIndex()));
    // The date is set only while the filter is on, as in setHeaderSql.
    if (!acWettkampfDatenBis->isChecked())
        filter.bis = WeekEnd;
    return filter;
}

void TfrImportMeldungen::prepareMaster()
{
    qrMaster->close();
    // Without the combo box the list shows everything.
    qrMaster->setSql(PoolTransfer::PoolListSql(cbFilter ? currentFilter().choice : PoolFilter::Choice::AllesAnzeigen));
    qrMaster->setParam(QStringLiteral("SAISON_ID"), saisonId());
    qrMaster->open();
}

void TfrImportMeldungen::filterChanged()
{
    postAll();
    prepareMaster();
}

void TfrImportMeldungen::toggleDateFilter()
{
    postAll();
    // Once checked, the caption reads "Alle Meldungen anzeigen"; unchecked, it names WeekEnd
    // again.
    acWettkampfDatenBis->setText(acWettkampfDatenBis->isChecked()
                                     ? QStringLiteral("Alle Meldungen anzeigen")
                                     : QStringLiteral("Meldungen bis %1 werden angezeigt").arg(DateToStr(WeekEnd)));
    setHeaderSql(H.header, 'H');
    setHeaderSql(G.header, 'G');
    // Both headers go to their first report under the new SQL.
    H.header->first();
    G.header->first();
}

void TfrImportMeldungen::postAll()
{
    // Each of the six queries still in edit mode is posted.
    for (Side *side : {&H, &G})
        for (EditableQuery *q : {side->header, side->heimLines, side->gastLines})
            if (q->isEditing())
                q->post();
}

void TfrImportMeldungen::afterPost(Side &side)
{
    // The id is read before the list and headers are reread, then passed to ApplyExclusiveRelease;
    // a report without an id skips that step.
    const QVariant headerId = side.header->value(QStringLiteral("IMPORTHEADER_ID"));
    qrMaster->refresh();
    refreshEquel();
    if (!headerId.isNull())
        ApplyExclusiveRelease(dmH->coTNLX, headerId.toInt());
    // Both headers are reread last, so they show the outcome of the release step.
    H.header->refresh();
    G.header->refresh();
}

void TfrImportMeldungen::masterDataChange()
{
    refreshEquel();
    // All rows are fetched before rowCount is read: the first of 12 pairings shows "1 von 12", and
    // an empty list shows "0 von 0".
    qrMaster->fetchAll();
    const int count = qrMaster->rowCount();
    lbPosition->setText(QStringLiteral("%1 von %2").arg(count == 0 ? 0 : qrMaster->currentRow() + 1).arg(count));
}

void TfrImportMeldungen::refreshEquel()
{
    const std::pair<QLabel *, QFrame *> markers[] = {{imHeader, pnHaeder}, {imHeim, pnHeim}, {imGast, pnGast}};
    const char *flags[] = {"HEADEREQUEL", "HEIMEQUEL", "GASTEQUEL"};
    // A part differs only when the current pairing's flag, trimmed, is "N"; with no pairing
    // nothing differs.
    for (int i = 0; i < 3; ++i) {
        auto [marker, panel] = markers[i];
        // A marker or strip not built yet is skipped.
        if (!marker || !panel)
            continue;
        const bool differs = qrMaster->currentRow() >= 0
            && qrMaster->value(QString::fromLatin1(flags[i])).toString().trimmed() == QLatin1String("N");
        marker->setVisible(differs);
        // A part without difference gets its marker enabled and its strip grey, so a flash that
        // stops never stays dimmed or red.
        if (!differs) {
            marker->setEnabled(true);
            SetColour(panel, QPalette::Window, ButtonFace());
        }
    }
}

void TfrImportMeldungen::headerDataChange(Side &side)
{
    // Before the panel is built, the fields do not exist yet.
    if (!side.edDurchgang)
        return;
    EditableQuery *q = side.header;
    const bool hasRow = q->currentRow() >= 0;
    side.edDurchgang->setText(hasRow ? q->text(QStringLiteral("DURCHGANG")) : QString());
    side.lbHeimMannschaft->setText(hasRow ? q->text(QStringLiteral("HEIM_MANNSCHAFT")) : QString());
    side.lbGastMannschaft->setText(hasRow ? q->text(QStringLiteral("GAST_MANNSCHAFT")) : QString());

    const QVariant heim = hasRow ? q->value(QStringLiteral("HEIM_RINGE")) : QVariant();
    const QVariant gast = hasRow ? q->value(QStringLiteral("GAST_RINGE")) : QVariant();
    side.edHeimRinge->setText(RingeText(heim));
    side.edGastRinge->setText(RingeText(gast));
    QColor heimColour = ActiveBorder(), gastColour = ActiveBorder();
    // The higher ring value shows green and the lower one red: 1453 against 1450 gives home green
    // and guest red, and equal values show yellow. A null counts as 0 when the other is known;
    // both null keep the grey.
    if (!heim.isNull() || !gast.isNull()) {
        const double h = heim.toDouble(), g = gast.toDouble();
        if (h == g)
            heimColour = gastColour = QColor(Qt::yellow);
        else if (h > g)
            heimColour = QColor(Qt::green), gastColour = QColor(Qt::red);
        else
            heimColour = QColor(Qt::red), gastColour = QColor(Qt::green);
    }
    SetColour(side.edHeimRinge, QPalette::Base, heimColour);
    SetColour(side.edGastRinge, QPalette::Base, gastColour);

    // The error note shows beside a narrowed remark; without one the remark covers its place.
    const bool fehler = hasRow && !q->text(QStringLiteral("EXPORTFEHLER")).trimmed().isEmpty();
    // With an error the remark narrows to 193 so the note fits beside it.
    side.moBemerkung->setFixedWidth(fehler ? 193 : 433);
    side.moExportFehler->setVisible(fehler);
}

void TfrImportMeldungen::blink()
{
    m_blinkOn = !m_blinkOn;
    const std::pair<QLabel *, QFrame *> markers[] = {{imHeader, pnHaeder}, {imHeim, pnHeim}, {imGast, pnGast}};
    for (auto [marker, panel] : markers) {
        // Only markers that refreshEquel made visible flash, together with their strips.
        if (!marker->isVisibleTo(this))
            continue;
        marker->setEnabled(!marker->isEnabled());
        ToggleRed(panel, QPalette::Window);
    }
    for (Side *side : {&H, &G}) {
        EditableQuery *q = side->header;
        // A browsed report whose WETTKAMPFTAG lies before WeekStart flashes its Durchgang field
        // red; an empty date, a report in edit mode or no report turns it grey.
        const bool early = q->state() == EditableQuery::State::Browse && q->currentRow() >= 0
            && !q->value(QStringLiteral("WETTKAMPFTAG")).isNull()
            && q->value(QStringLiteral("WETTKAMPFTAG")).toDate() < WeekStart;
        if (early)
            ToggleRed(side->edDurchgang, QPalette::Base);
        else
            SetColour(side->edDurchgang, QPalette::Base, ButtonFace());
    }
}

// ---------------------------------------------------------------- release and lines

void TfrImportMeldungen::release(Side &side)
{
    postAll();
    EditableQuery *q = side.header;
    // A missing report has nothing to release.
    if (q->currentRow() < 0)
        return;
    // A report already marked "J" is not released again, but the list still moves on.
    if (q->text(QStringLiteral("IMPORTFREIGABE")).trimmed() != QLatin1String("J")) {
        ReleaseReport(dmH->coTNLX, q->value(QStringLiteral("IMPORTHEADER_ID")).toInt());
        afterPost(side);
    }
    // The list goes to the next pairing, so releasing steps through the pool.
    qrMaster->next();
}

void TfrImportMeldungen::toggleGuestRelease()
{
    postAll();
    if (G.header->currentRow() < 0)
        return;
    // Unlike release, this switches IMPORTFREIGABE either way and stays on the pairing.
    ToggleRelease(dmH->coTNLX, G.header->value(QStringLiteral("IMPORTHEADER_ID")).toInt());
    afterPost(G);
}

void TfrImportMeldungen::insertLine(Side &side, EditableQuery *lines)
{
    // A line needs the report it belongs to.
    if (side.header->currentRow() < 0)
        return;
    // Open edits are posted before the new line is inserted.
    postAll();
    lines->insert();
}

void TfrImportMeldungen::searchPass(EditableQuery *lines, Side &side, bool heim)
{
    // The search acts only on a line being edited.
    if (!lines->isEditing())
        return;
    // The cell being typed is committed first, so it is not lost when the pass number is set.
    if (DbGrid *grid = heim ? side.grHeim : side.grGast)
        grid->commitEdit();
    // The pass search is limited to the club of the team whose lines these are.
    const int vereinsNr = side.header->value(heim ? QStringLiteral("HEIM_VEREIN") : QStringLiteral("GAST_VEREIN")).toInt();
    const int passNr = SelectPassNr(kRechtJeder, vereinsNr);
    // A positive number replaces PASSNR; post runs whether or not one was chosen.
    if (passNr > 0)
        lines->setValue(QStringLiteral("PASSNR"), passNr);
    lines->post();
}

// ---------------------------------------------------------------- import, transfer, reports

int TfrImportMeldungen::MeldungenUebertragen()
{
    postAll();
    PoolTransfer transfer(dmH->coTNLX, saisonId(), currentFilter());
    // A refused pairing shows its reason beside the report and in the protocol.
    transfer.setProtocol([this](const QString &line) { m_import->WriteError(line); });
    transfer.setProgress([this](int position, int maximum) {
        spFortschritt->setFormat(PoolTransfer::kProgressCaption);
        // A maximum of 0 still gives the range 0 to 1, so the bar never has an empty range.
        spFortschritt->setRange(0, std::max(maximum, 1));
        spFortschritt->setVisible(position >= 0);
        spFortschritt->setValue(std::max(position, 0));
    });
    int count = 0;
    try {
        count = transfer.MeldungenUebertragen();
    } catch (...) {
        spFortschritt->setVisible(false);
        prepareMaster();
        throw;
    }
    prepareMaster();
    // After a transfer the list starts again at its first pairing.
    qrMaster->first();
    return count;
}

void TfrImportMeldungen::importRun()
{
    // The run ends with a report preview and the protocol, whose dialogs let the event loop run:
    // the window waits for the whole run.
    const BusyWindow busy(this);
    const RunningJob job(acImportMLDFiles->text());
    postAll();
    try {
        // After the files are read the callback rereads the list, transfers the reports, shows the
        // missing-senders report and returns the transfer count.
        m_import->ImportRun([this] {
            qrMaster->refresh();
            const int count = MeldungenUebertragen();
            werHatNichtGesendet();
            return count;
        });
    } catch (const ProgramEnd &) {
        // The protocol is saved; the program ends without showing it.
        throw;
    } catch (...) {
        // The bar is hidden before the error is passed on.
        spFortschritt->setVisible(false);
        // Without the import folder there is no protocol; one that a full disk kept from being
        // saved is shown all the same, with the reason why the files stayed.
        if (QDir(MldImport::ImportRoot()).exists())
            showProtocol();
        throw;
    }
    // A completed run ends by showing the protocol.
    showProtocol();
}

void TfrImportMeldungen::showProtocol()
{
    TfrProtokoll dialog(this);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    // The protocol is shown in Arial 10.
    AppendRtfLines(*dialog.reProtokoll->document(), m_import->protocol(), font);
    // Cancelling leaves the protocol as it was.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // On OK the protocol is replaced by the edited text, one WriteError per line; an empty text
    // leaves it cleared.
    m_import->clearProtocol();
    const QString text = dialog.reProtokoll->toPlainText();
    if (text.isEmpty())
        return;
    for (const QString &line : text.split(QLatin1Char('\n')))
        m_import->WriteError(line);
}

void TfrImportMeldungen::werHatNichtGesendet()
{
    // The query is reopened with the current season, so the report reads fresh data.
    if (qrWerHatNichtGesendet->isOpen())
        qrWerHatNichtGesendet->close();
    qrWerHatNichtGesendet->setParam(QStringLiteral("saisonid"), saisonId());
    qrWerHatNichtGesendet->open();
    // The window passes itself so that the report finds its datasets.
    PrintReportFormular(rfWerHatNichtGesendet, int(PrintMode::Vorschau), this, QStringLiteral("WerhatNichtGesendet"));
}

void TfrImportMeldungen::ergebnisPaarung(bool pdf)
{
    postAll();
    if (!pdf) {
        PrintReportFormular(rfPoolErgebnisPaarung, int(PrintMode::Vorschau), this, QStringLiteral("PoolErgebnisPaarung"));
        return;
    }
    int durchgang = 0, heim = 0, gast = 0;
    // The home report is checked first; the first with a row and DURCHGANGNR of at least 1 gives
    // round and clubs, and with none of them all three stay 0.
    for (EditableQuery *q : {H.header, G.header}) {
        if (q->currentRow() >= 0 && q->value(QStringLiteral("DURCHGANGNR")).toInt() >= 1) {
            durchgang = q->value(QStringLiteral("DURCHGANGNR")).toInt();
            heim = q->value(QStringLiteral("HEIM_VEREIN")).toInt();
            gast = q->value(QStringLiteral("GAST_VEREIN")).toInt();
            break;
        }
    }
    const QString disziplin =
        dmH->qrAktiveSaison->isEmpty() ? QString() : dmH->qrAktiveSaison->text(QStringLiteral("DISZIPLIN"));
    // The discipline is typed text: it must not lead the file out of the PDF folder.
    const QString name = QStringLiteral("Differenz%1-%2(%3)%4-%5")
                             .arg(dmH->GetSportjahr())
                             .arg(SafeFileNamePart(disziplin))
                             .arg(durchgang)
                             .arg(heim)
                             .arg(gast);
    PrintReportFormular(rfPoolErgebnisPaarung, int(PrintMode::Pdf), this, name);
}
