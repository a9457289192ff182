/*
 * Shows the window in which results reports are entered and checked. The left side narrows the
 * choice from league to group to round to match, and each fill method reopens the next query and
 * ends in fillWettkampf, which lists each match on two table lines and opens the header query for
 * the chosen match. The header's current row opens the home and guest shooter queries on two tab
 * pages. Before the choice, the page or the report changes, postPending stores any row being typed
 * through the rules, and a row that cannot be stored keeps everything where it was. An
 * application-wide event filter handles the window's keys and tab clicks, and the check run works
 * in time slices while the rest of the window is locked.
 */
#include "ErgebnisMeldung.h"

#include "BusyWindow.h"
#include "Check.h"
#include "DM0.h"
#include "ErgebnisDurchschnitt.h"
#include "ErgebnisMeldungAnlage.h"
#include "ErgebnisMeldungRules.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "ListBase.h"
#include "Paesse.h"
#include "ProgramEnd.h"
#include "Pruefungsergebnis.h"
#include "Pruefungslauf.h"
#include "ReleaseGuard.h"
#include "Query.h"
#include "ReportFormular.h"
#include "UserInteraction.h"
#include "Wexllib.h"
#include "WexllibUi.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>


using namespace ErgebnisRules;

namespace {

// The background of every match cell, and the fill of a match count that ColourOf rates green.
const QColor kHellgruen(208, 248, 208);
const QColor kHellrot(255, 191, 191);

// A team's rings as the result tables print them: tenths where the discipline counts tenths or
// an average stands in for a team that did not appear, whole rings otherwise.
QString RingeText(const QVariant &ringe, bool zehntel)
{
    // A null value, e.g. a match with no report yet, shows as an empty cell.
    if (ringe.isNull())
        return QString();
    QLocale german(QLocale::German, QLocale::Germany);
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    // German format without thousands separators. For example, 387.6 shows as "387,6" with tenths
    // and as "388" without them.
    return german.toString(ringe.toDouble(), 'f', zehntel ? 1 : 0);
}

// Returns every report of the season; setHeaderSql appends the match and verified filters and the
// ordering. The alias HEIN_VEREIN_ID is read under that name in meldungKopf.
const char *const kHeaderSelect =
    "SELECT E.ERGEBNISHEADER_ID, E.SAISON_ID, E.WETTKAMPF_ID, E.HEIM_MANNSCHAFT_ID, E.GAST_MANNSCHAFT_ID, E.LIGEN_ID, "
    "E.LIGAGRUPPE_ID, W.DURCHGANGNR, E.WETTKAMPFTAG, LI.BEZEICHNUNG AS LIGA, LG.BEZEICHNUNG AS GRUPPE, "
    "VH.ZWEITNAME||', '||MH.MANNSCHAFTSNR AS HEIM_MANNSCHAFT, VG.ZWEITNAME||', '||MG.MANNSCHAFTSNR AS GAST_MANNSCHAFT, "
    "LI.REIHENFOLGE AS LIGA_REIHENFOLGE, LG.REIHENFOLGE AS GRUPPE_REIHENFOLGE, E.HEIM_RINGE, E.GAST_RINGE, "
    "E.HEIM_STRAFPUNKTE, E.HEIM_STRAFPUNKTETEXT, E.GAST_STRAFPUNKTE, E.GAST_STRAFPUNKTETEXT, E.HEIM_PUNKTE, "
    "E.GAST_PUNKTE, MH.VEREIN_ID AS HEIN_VEREIN_ID, MG.VEREIN_ID AS GAST_VEREIN_ID, E.HEIM_NICHTANGETRETTEN, "
    "E.GAST_NICHTANGETRETTEN, E.GEPRUEFT, LI.MAXST, LI.MAXRINGE, LI.MINST, E.HEIM_DURCHSCHNITT, E.GAST_DURCHSCHNITT, "
    "E.ERFASSUNGSMETHODE, VH.VEREINSNR AS HEIM_VEREINSNR, VG.VEREINSNR AS GAST_VEREINSNR "
    "FROM ERGEBNISMELDUNGHEADER E JOIN LIGENGRUPPEN LG on (LG.LIGAGRUPPE_ID = E.LIGAGRUPPE_ID) "
    "JOIN LIGEN LI on (LI.LIGEN_ID = E.LIGEN_ID) JOIN MANNSCHAFTEN MH on (MH.MANNSCHAFT_ID = E.HEIM_MANNSCHAFT_ID) "
    "JOIN MANNSCHAFTEN MG on (MG.MANNSCHAFT_ID = E.GAST_MANNSCHAFT_ID) JOIN WETTKAMPF W on (W.WETTKAMPF_ID = E.WETTKAMPF_ID) "
    "JOIN VEREINE VH on (VH.VEREIN_ID = MH.VEREIN_ID) JOIN VEREINE VG on (VG.VEREIN_ID = MG.VEREIN_ID) "
    "WHERE E.SAISON_ID = :SAISON_ID";

// "J" sorts before "N": the regular shooters on top.
QString RowsSql(char side, bool withCount)
{
    // Without counts, a constant 0 stands in for ANZAHLDURCHGAENGE, so the grid's column set is
    // the same either way. The count's subselect adds three parameters that openRows fills only
    // when the counts are shown.
    const QString count = withCount ? QStringLiteral("(SELECT ANZAHLKAEMPFE FROM GETANZAHLKAEMPFE(:ISAISON_ID, "
                                                     ":ILIGEN_ID, :IBISDURCHGANGNR, E.PASS_ID))")
                                    : QStringLiteral("CAST(0 AS INTEGER)");
    // Example: RowsSql('G', false) selects the guest rows ('G') of the report, ordered by E.ST and
    // then P.SCHUETZE; the home rows are ordered by P.PASSNR.
    return QStringLiteral("SELECT E.ERGEBNISMELDUNG_ID, E.ERGEBNISHEADER_ID, E.PASS_ID, P.PASSNR, E.AK, E.ST, E.MW, "
                          "P.SCHUETZE, E.RINGE, E.ERGEBNISTYP, E.TEMP_PASSNR, E.HEIM_MANNSCHAFT_ID, "
                          "E.GAST_MANNSCHAFT_ID, E.GEAENDERT, E.AENDERUNGSGRUND, %1 AS ANZAHLDURCHGAENGE "
                          "FROM ERGEBNISMELDUNG E JOIN PASS P on (P.PASS_ID=E.PASS_ID) "
                          "WHERE E.ERGEBNISTYP = '%2' AND E.ERGEBNISHEADER_ID = :ERGEBNISHEADER_ID "
                          "ORDER BY E.ST, %3")
        .arg(count, QChar::fromLatin1(side), side == 'H' ? QStringLiteral("P.PASSNR") : QStringLiteral("P.SCHUETZE"));
}

// Takes each column's current value. beforeEdit stores such a snapshot, and the post hooks compare
// it with a fresh one to tell whether anything changed.
QVariantMap Snapshot(const EditableQuery &q)
{
    QVariantMap m;
    for (const QString &c : q.columnNames())
        m.insert(c, q.value(c));
    return m;
}

bool IsJ(const QVariant &v)
{
    // Trimming accepts a padded "J "; a null value reads as empty and gives false.
    return v.toString().trimmed() == QLatin1String("J");
}

// Paints the match-count cells by the percentage rule.
class AnzahlDelegate : public QStyledItemDelegate
{
public:
    AnzahlDelegate(TfrErgebnisMeldung *window, EditableQuery *rows, QObject *parent)
        : QStyledItemDelegate(parent), m_window(window), m_rows(rows)
    {
    }
    // The fill is painted first and the default painting on top, so the count stays readable on
    // the colour. An invalid colour leaves the cell unfilled.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QColor c = m_window->AnzahlDurchgaengeColour(m_rows, index.row());
        if (c.isValid())
            painter->fillRect(option.rect, c);
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    TfrErgebnisMeldung *m_window;
    EditableQuery *m_rows;
};

// Maps the header's ERFASSUNGSMETHODE to the label text; any other value, 0 from a null included,
// shows as not specified.
QString ErfassungsmethodeText(int m)
{
    switch (m) {
    case 1: return QStringLiteral("Manuell erfasst");
    case 2: return QStringLiteral("Automatisch importiert");
    case 3: return QStringLiteral("Durch Heim-Freigabe importiert");
    case 4: return QStringLiteral("Durch Gast-Freigabe importiert");
    default: return QStringLiteral("Nicht spezifiziert");
    }
}

} // namespace

TfrErgebnisMeldung::TfrErgebnisMeldung(QWidget *parent)
    : TfrBaseChild(parent)
{
    setObjectName(QStringLiteral("frErgebnisMeldung"));
    setWindowTitle(QStringLiteral("Ergebnismeldungen"));
    // The queries must exist before the selection and report panes, whose widgets bind to them.
    createQueries();

    auto *splitter = new QSplitter(clientArea());
    splitter->addWidget(createSelection());
    splitter->addWidget(createReport());
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({330, 900});
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // The view menu switches between the current match's report and all reports of the season,
    // hides verified reports, and prints the missing reports.
    QMenu *ansicht = menuBar()->addMenu(QStringLiteral("Ansicht"));
    acAlleErgebnismeldungen = ansicht->addAction(QStringLiteral("Alle Erbegnismeldungen anzeigen"));
    acAlleErgebnismeldungen->setObjectName(QStringLiteral("acAlleErgebnismeldungen"));
    acAlleErgebnismeldungen->setCheckable(true);
    acGepruefteAusblenden = ansicht->addAction(QStringLiteral("Geprüfte Meldungen ausblenden"));
    acGepruefteAusblenden->setObjectName(QStringLiteral("acGepruefteAusblenden"));
    acGepruefteAusblenden->setCheckable(true);
    acFehlendeErgebnismeldungen = ansicht->addAction(QStringLiteral("Fehlende Ergebnismeldungen"));
    acFehlendeErgebnismeldungen->setObjectName(QStringLiteral("acFehlendeErgebnismeldungen"));
    GuardedConnect(acAlleErgebnismeldungen, &QAction::triggered, this,
                   [this](bool on) { AlleErbegnismeldungenAnzeigen(on); });
    // Hiding verified reports rewrites the header's SQL; openHeader then reopens it with the new
    // filter.
    GuardedConnect(acGepruefteAusblenden, &QAction::triggered, this, [this] {
        setHeaderSql();
        openHeader();
    });
    GuardedConnect(acFehlendeErgebnismeldungen, &QAction::triggered, this,
                   &TfrErgebnisMeldung::PrintFehlendeErgebnismeldungen);
    auto *settings = new QMenu(QStringLiteral("Formulareinstellungen"), this);
    settings->addAction(QStringLiteral("Speichern"))->setCheckable(true);
    GuardedConnect(settings->addAction(QStringLiteral("Löschen")), &QAction::triggered, this,
                   [] { Ui().question(TfrListBase::kDeleteLayoutsQuestion); });
    mnFormular->insertMenu(acBeenden, settings);
    // Creates the check run's menu, its bottom bar and the status bar panel.
    createPruefung();

    createErgebnistabellenActions();

    // The filter is installed on the application, so eventFilter sees keys and clicks before the
    // child widget that has them. The destructor removes it.
    qApp->installEventFilter(this);
    // 0 means that no round is remembered yet; fillDurchgaenge then picks the first one.
    m_durchgangNr = 0;
    // fillLigen cascades through groups, rounds and matches down to the header and the shooter
    // rows, so the window opens showing a report.
    fillLigen();
    pc1->setCurrentIndex(0);
    resize(1300, 700);
}

TfrErgebnisMeldung::~TfrErgebnisMeldung()
{
    qApp->removeEventFilter(this);
}

void TfrErgebnisMeldung::createQueries()
{
    Connection &db = dmH->coTNLX;
    // Makes a query on the program's connection, owned by this window.
    auto make = [this, &db](const char *name, const QString &sql) {
        auto *q = new EditableQuery(db, this);
        q->setObjectName(QString::fromLatin1(name));
        q->setSql(sql);
        return q;
    };
    qrLiga = make("qrLiga", QStringLiteral("SELECT LIGEN_ID, BEZEICHNUNG, REIHENFOLGE, MAXRINGE FROM LIGEN "
                                           "WHERE SAISON_ID = :SAISON_ID ORDER BY REIHENFOLGE"));
    qrGruppe = make("qrGruppe", QStringLiteral("SELECT LIGAGRUPPE_ID, LIGEN_ID, REIHENFOLGE, BEZEICHNUNG, ANZAHLVEREINE "
                                               "FROM LIGENGRUPPEN WHERE LIGEN_ID = :LIGEN_ID ORDER BY REIHENFOLGE"));
    qrDurchgaenge = make("qrDurchgaenge", QStringLiteral("SELECT DISTINCT DURCHGANGNR, LIGAGRUPPE_ID FROM WETTKAMPF "
                                                         "WHERE LIGAGRUPPE_ID = :LIGAGRUPPE_ID AND SAISON_ID = :SAISON_ID "
                                                         "ORDER BY DURCHGANGNR"));
    qrWettkampf = make(
        "qrWettkampf",
        QStringLiteral(
            "SELECT W.WETTKAMPF_ID, W.SAISON_ID, W.LIGAGRUPPE_ID, W.DURCHGANGNR, W.WETTKAMPFTAG, W.HEIM_MANNSCHAFT_ID, "
            "W.GAST_MANNSCHAFT_ID, VH.ZWEITNAME||', '||MH.MANNSCHAFTSNR AS HEIM_MANNSCHAFT, "
            "VG.ZWEITNAME||', '||MG.MANNSCHAFTSNR AS GAST_MANNSCHAFT, H.HEIM_RINGE, H.GAST_RINGE, H.HEIM_PUNKTE, "
            "H.GAST_PUNKTE, H.ERGEBNISHEADER_ID, H.HEIM_DURCHSCHNITT, H.GAST_DURCHSCHNITT, "
            "(select count(m.ergebnismeldung_id) from ergebnismeldung m where m.mw = 'J' and m.ringe > 0.0 and "
            "m.ergebnistyp = 'H' and m.ergebnisheader_id = H.ERGEBNISHEADER_ID) AS ANZAHLH_MW, "
            "(select count(m.ergebnismeldung_id) from ergebnismeldung m where m.mw = 'J' and m.ringe > 0.0 and "
            "m.ergebnistyp = 'G' and m.ergebnisheader_id = H.ERGEBNISHEADER_ID) AS ANZAHLG_MW "
            "FROM WETTKAMPF W LEFT OUTER JOIN ERGEBNISMELDUNGHEADER H on ((H.WETTKAMPF_ID = W.WETTKAMPF_ID) AND "
            "(H.SAISON_ID = W.SAISON_ID)) JOIN MANNSCHAFTEN MH on (MH.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID) "
            "JOIN MANNSCHAFTEN MG on (MG.MANNSCHAFT_ID = W.GAST_MANNSCHAFT_ID) "
            "JOIN VEREINE VH on (VH.VEREIN_ID = MH.VEREIN_ID) JOIN VEREINE VG on (VG.VEREIN_ID = MG.VEREIN_ID) "
            "WHERE W.LIGAGRUPPE_ID = :LIGAGRUPPE_ID AND W.DURCHGANGNR = :DURCHGANGNR AND W.SAISON_ID = :SAISON_ID "
            "ORDER BY W.WETTKAMPF_ID"));

    qrErgebnisHeader = new EditableQuery(db, this);
    qrErgebnisHeader->setObjectName(QStringLiteral("qrErgebnisHeader"));
    setHeaderSql();
    // The key and generator links let the query write header rows to ERGEBNISMELDUNGHEADER and
    // take new keys from the generator.
    qrErgebnisHeader->setKeyLink(QStringLiteral("ERGEBNISMELDUNGHEADER"), QStringLiteral("ERGEBNISHEADER_ID"));
    qrErgebnisHeader->setGeneratorLink(QStringLiteral("GEN_ERGEBNISMELDUNGHEADER_ID"));
    // The values that a header inserted through this query starts with: no rings, points or
    // penalties, nobody missing, no average, not verified, entered by hand (method 1).
    const std::pair<const char *, QVariant> headerDefaults[] = {
        {"HEIM_RINGE", 0},   {"GAST_RINGE", 0},  {"HEIM_STRAFPUNKTE", 0}, {"GAST_STRAFPUNKTE", 0},
        {"HEIM_PUNKTE", 0},  {"GAST_PUNKTE", 0}, {"HEIM_NICHTANGETRETTEN", "N"}, {"GAST_NICHTANGETRETTEN", "N"},
        {"HEIM_DURCHSCHNITT", "N"}, {"GAST_DURCHSCHNITT", "N"}, {"GEPRUEFT", "N"}, {"ERFASSUNGSMETHODE", 1}};
    for (const auto &[column, value] : headerDefaults)
        qrErgebnisHeader->setDefaultValue(QString::fromLatin1(column), value);
    for (const char *c : {"HEIM_NICHTANGETRETTEN", "GAST_NICHTANGETRETTEN", "GEPRUEFT", "HEIM_DURCHSCHNITT",
                          "GAST_DURCHSCHNITT"})
        qrErgebnisHeader->setColumnKind(QString::fromLatin1(c), EditableQuery::ColumnKind::Bool);
    // Rings, points, average marks and entry method are not typed; beforeEdit unlocks points and
    // average marks for an administrator holding Ctrl.
    for (const char *c : {"HEIM_RINGE", "GAST_RINGE", "HEIM_PUNKTE", "GAST_PUNKTE", "HEIM_DURCHSCHNITT",
                          "GAST_DURCHSCHNITT", "ERFASSUNGSMETHODE"})
        qrErgebnisHeader->setColumnReadOnly(QString::fromLatin1(c), true);
    qrErgebnisHeader->beforeEdit = [this](EditableQuery &q) {
        // The snapshot taken before editing is what headerBeforePost compares with to decide
        // whether the verified mark goes.
        m_headerRead = Snapshot(q);
        // Points and average marks are typed by hand only by an administrator holding Ctrl.
        const bool unlock = CtrlDown() && CurrentUser.PrgKey == kRechtAdmin;
        for (const char *c : {"HEIM_PUNKTE", "GAST_PUNKTE", "HEIM_DURCHSCHNITT", "GAST_DURCHSCHNITT"})
            q.setColumnReadOnly(QString::fromLatin1(c), !unlock);
    };
    qrErgebnisHeader->beforePost = [this](EditableQuery &q) { headerBeforePost(q); };
    qrErgebnisHeader->afterPost = [this](EditableQuery &q) {
        // After every post the unlocked columns are locked again, whoever unlocked them.
        for (const char *c : {"HEIM_PUNKTE", "GAST_PUNKTE", "HEIM_DURCHSCHNITT", "GAST_DURCHSCHNITT"})
            q.setColumnReadOnly(QString::fromLatin1(c), true);
        // The database recomputed the report: show its figures.
        q.refresh();
        // Refreshes the match list; as the match stays the same, fillWettkampf does not reopen the
        // header.
        fillWettkampf();
    };
    // A move to another report and a change of values both update the stamp, the average actions
    // and, while not editing, the shooter rows.
    GuardedConnect(qrErgebnisHeader, &EditableQuery::currentRowChanged, this, [this] { headerChanged(); });
    GuardedConnect(qrErgebnisHeader, &EditableQuery::currentValuesChanged, this, [this] { headerChanged(); });
    GuardedConnect(qrErgebnisHeader, &EditableQuery::stateChanged, this, [this](EditableQuery::State s) {
        // A cancel ends in Browse without a post, so this locks the unlocked columns on that path
        // too.
        if (s == EditableQuery::State::Browse)
            for (const char *c : {"HEIM_PUNKTE", "GAST_PUNKTE", "HEIM_DURCHSCHNITT", "GAST_DURCHSCHNITT"})
                qrErgebnisHeader->setColumnReadOnly(QString::fromLatin1(c), true);
    });

    // Builds the home query on the first pass and the guest query on the second. The defaults make
    // a new row a team-scored non-regular shooter with 0 rings.
    for (bool heim : {true, false}) {
        auto *q = new EditableQuery(db, this);
        q->setObjectName(heim ? QStringLiteral("qrHErgebnisMeldung") : QStringLiteral("qrGErgebnisMeldung"));
        q->setSql(RowsSql(heim ? 'H' : 'G', false));
        q->setKeyLink(QStringLiteral("ERGEBNISMELDUNG"), QStringLiteral("ERGEBNISMELDUNG_ID"));
        q->setGeneratorLink(QStringLiteral("GEN_ERGEBNISMELDUNG_ID"));
        q->setDefaultValue(QStringLiteral("ERGEBNISTYP"), heim ? QStringLiteral("H") : QStringLiteral("G"));
        q->setDefaultValue(QStringLiteral("AK"), QStringLiteral("N"));
        q->setDefaultValue(QStringLiteral("ST"), QStringLiteral("N"));
        q->setDefaultValue(QStringLiteral("MW"), QStringLiteral("J"));
        q->setDefaultValue(QStringLiteral("RINGE"), 0);
        q->setDefaultValue(QStringLiteral("GEAENDERT"), QStringLiteral("N"));
        for (const char *c : {"AK", "ST", "MW", "GEAENDERT"})
            q->setColumnKind(QString::fromLatin1(c), EditableQuery::ColumnKind::Bool);
        q->setDisplayLabel(QStringLiteral("TEMP_PASSNR"), QStringLiteral("PASSNR"));
        q->setDisplayLabel(QStringLiteral("ANZAHLDURCHGAENGE"), QStringLiteral("Anz.Durch."));
        q->setDisplayLabel(QStringLiteral("GEAENDERT"), QStringLiteral("Geändert"));
        q->setDisplayLabel(QStringLiteral("AENDERUNGSGRUND"), QStringLiteral("Grund"));
        q->setDisplayLabel(QStringLiteral("SCHUETZE"), QStringLiteral("Schütze"));
        q->setDisplayLabel(QStringLiteral("RINGE"), QStringLiteral("Ringe"));
        // GEAENDERT and AENDERUNGSGRUND are locked by default; applyProtection decides per row
        // whether they open.
        q->setColumnReadOnly(QStringLiteral("GEAENDERT"), true);
        q->setColumnReadOnly(QStringLiteral("AENDERUNGSGRUND"), true);
        q->setColumnHint(QStringLiteral("AK"), QStringLiteral("Ausser Konkurrenz"));
        q->setColumnHint(QStringLiteral("ST"), QStringLiteral("Stamm-Schütze"));
        q->setColumnHint(QStringLiteral("MW"), QStringLiteral("Mannschaftswertung"));
        q->setColumnHint(QStringLiteral("GEAENDERT"), QStringLiteral("Datensatz vom System verändert z.B.: Analyse"));
        q->setColumnHint(QStringLiteral("ANZAHLDURCHGAENGE"), QStringLiteral("Anzahl Durchgänge bis hierher"));
        q->setColumnHint(QStringLiteral("AENDERUNGSGRUND"), QStringLiteral("Grund der Datensatzänderung durch das System"));
        // A click on the title of the name or the rings column orders the side by it.
        q->addOrdering(QStringLiteral("ST und Name"), QStringLiteral("E.ST, P.SCHUETZE"));
        q->addOrdering(QStringLiteral("ST und Ringe"), QStringLiteral("E.ST, E.RINGE"));
        // Every hook knows its side, so the rules and grid moves act on the home or the guest
        // page.
        q->onNewRecord = [this, heim](EditableQuery &r) { rowNewRecord(r, heim); };
        q->beforeEdit = [this](EditableQuery &r) { rowBeforeEdit(r); };
        q->beforePost = [this, heim](EditableQuery &r) { rowBeforePost(r, heim); };
        q->afterPost = [this, heim](EditableQuery &) { rowAfterPost(heim); };
        // Every way of leaving a row stores it through the rules, a new row too: a pass number
        // begun and left is refused, not dropped.
        q->onLeaveRow = [](EditableQuery &r) { r.post(); };
        (heim ? qrHErgebnisMeldung : qrGErgebnisMeldung) = q;
        watchQuery(q);
    }
    watchQuery(qrErgebnisHeader);
    // The header's navigator leaves a shooter row being typed first.
    qrErgebnisHeader->addDetail(qrHErgebnisMeldung);
    qrErgebnisHeader->addDetail(qrGErgebnisMeldung);

    // The missing-reports list gets its own query and is registered under the dataset name that
    // the report form reads.
    qrFehlende = make("qrFehlendeErgebnismeldungen", FehlendeErgebnismeldungenSql());
    registerReportDataset(QStringLiteral("FehlendeErgebnismeldungen"), qrFehlende);
}

void TfrErgebnisMeldung::setHeaderSql()
{
    QString sql = QString::fromLatin1(kHeaderSelect);
    // Without "all reports" only the chosen match's report is read.
    if (!m_alle)
        sql += QStringLiteral(" AND E.WETTKAMPF_ID = :WETTKAMPF_ID");
    // The null check matters because createQueries calls this before the view menu's actions
    // exist.
    if (acGepruefteAusblenden && acGepruefteAusblenden->isChecked())
        sql += QStringLiteral(" AND E.GEPRUEFT = 'N'");
    // The header query is closed before its SQL changes; the caller reopens it through openHeader.
    sql += QStringLiteral(" ORDER BY LI.REIHENFOLGE, LG.REIHENFOLGE, W.DURCHGANGNR");
    const bool wasOpen = qrErgebnisHeader->isOpen();
    if (wasOpen)
        qrErgebnisHeader->close();
    qrErgebnisHeader->setSql(sql);
}

QWidget *TfrErgebnisMeldung::createSelection()
{
    auto *box = new QGroupBox(QStringLiteral("Vorauswahl für die Erfassung einer Ergebnismeldung"));
    auto *layout = new QVBoxLayout(box);
    // Each combo sits in its own titled box; the number sets how many entries its drop-down shows.
    auto combo = [&](const QString &title, const char *name, int lines) {
        auto *gb = new QGroupBox(title, box);
        auto *l = new QVBoxLayout(gb);
        auto *cb = new QComboBox(gb);
        cb->setObjectName(QString::fromLatin1(name));
        cb->setMaxVisibleItems(lines);
        l->addWidget(cb);
        layout->addWidget(gb);
        return cb;
    };
    cbLiga = combo(QStringLiteral("1-Liga auswählen                    [ F5 ]"), "cbLiga", 15);
    cbGruppe = combo(QStringLiteral("2-Ligagruppe auswählen         [ F6 ]"), "cbGruppe", 15);
    cbDurchgang = combo(QStringLiteral("3-Durchgang auswählen         [ F7 ]"), "cbDurchgang", 20);
    auto *gb = new QGroupBox(QStringLiteral("4-Paarung auswählen"), box);
    auto *l = new QVBoxLayout(gb);
    grWettkampf = new QTableWidget(0, 4, gb);
    grWettkampf->setObjectName(QStringLiteral("grWettkampf"));
    grWettkampf->setHorizontalHeaderLabels(
        {QStringLiteral("K"), QStringLiteral("Ringe"), QStringLiteral("Heim-/Gast-Mannschaft"), QStringLiteral("Punkte")});
    grWettkampf->verticalHeader()->setVisible(false);
    grWettkampf->verticalHeader()->setDefaultSectionSize(17);
    grWettkampf->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grWettkampf->setSelectionBehavior(QAbstractItemView::SelectRows);
    grWettkampf->setSelectionMode(QAbstractItemView::SingleSelection);
    grWettkampf->setColumnWidth(0, 28);
    grWettkampf->setColumnWidth(1, 55);
    grWettkampf->setColumnWidth(2, 160);
    grWettkampf->setColumnWidth(3, 52);
    // Tab leaves the list for the header's "Einfügen"; the arrows choose the match.
    grWettkampf->setTabKeyNavigation(false);
    l->addWidget(grWettkampf);
    layout->addWidget(gb, 1);

    // Another league, group, round or match shows another report: a row being typed is
    // stored first, and a row that cannot be stored keeps the choice where it was.
    auto keepChoice = [this](QComboBox *combo, EditableQuery *q) {
        if (postPending())
            return false;
        ReleaseGuard done([this] { m_filling = false; });
        m_filling = true;
        combo->setCurrentIndex(q->currentRow());
        return true;
    };
    GuardedConnect(cbLiga, &QComboBox::currentIndexChanged, this, [this, keepChoice](int i) {
        // i < 0 comes while a combo is cleared; m_filling is set while the fill methods repopulate
        // the combos.
        if (m_filling || i < 0 || keepChoice(cbLiga, qrLiga))
            return;
        qrLiga->setCurrentRow(i);
        fillGruppen();
    });
    GuardedConnect(cbGruppe, &QComboBox::currentIndexChanged, this, [this, keepChoice](int i) {
        if (m_filling || i < 0 || keepChoice(cbGruppe, qrGruppe))
            return;
        qrGruppe->setCurrentRow(i);
        fillDurchgaenge();
    });
    GuardedConnect(cbDurchgang, &QComboBox::currentIndexChanged, this, [this, keepChoice](int i) {
        if (m_filling || i < 0 || keepChoice(cbDurchgang, qrDurchgaenge))
            return;
        qrDurchgaenge->setCurrentRow(i);
        fillWettkampf();
    });
    // activated comes only from the user's choice, not from programmatic index changes, so only a
    // chosen round is remembered for fillDurchgaenge.
    GuardedConnect(cbDurchgang, &QComboBox::activated, this, [this](int i) {
        if (i >= 0)
            m_durchgangNr = qrDurchgaenge->valueAt(i, qrDurchgaenge->columnIndex(QStringLiteral("DURCHGANGNR"))).toInt();
    });
    GuardedConnect(grWettkampf, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int column) {
        if (m_filling || row < 0 || row / 2 == previous / 2)
            return;
        if (!postPending()) {
            ReleaseGuard done([this] { m_filling = false; });
            m_filling = true;
            // A row that cannot be stored puts the cursor back on the line it came from.
            grWettkampf->setCurrentCell(previous, column);
            return;
        }
        SelectMatch(row / 2);
    });
    GuardedConnect(grWettkampf, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // While all reports are listed, the double-click jumps to the match's report; a row
        // being typed is stored first.
        if (!postPending())
            return;
        const int idx = qrWettkampf->columnIndex(QStringLiteral("WETTKAMPF_ID"));
        const QVariant wk = qrWettkampf->valueAt(row / 2, idx);
        // All rows are fetched first so that the search below sees every listed report.
        qrErgebnisHeader->fetchAll();
        const int col = qrErgebnisHeader->columnIndex(QStringLiteral("WETTKAMPF_ID"));
        for (int r = 0; r < qrErgebnisHeader->rowCount(); ++r)
            if (qrErgebnisHeader->valueAt(r, col) == wk) {
                qrErgebnisHeader->setCurrentRow(r);
                break;
            }
    });
    return box;
}

QWidget *TfrErgebnisMeldung::createReport()
{
    auto *box = new QGroupBox(QStringLiteral("RWK-Ergebnismeldung"));
    auto *layout = new QVBoxLayout(box);
    headerActions = new QueryActions(qrErgebnisHeader, this, QStringLiteral("Header"));
    // The header's keys are the rows' with Shift: the rows' keys act in their grids.
    headerActions->useKeys({}, Qt::ShiftModifier);
    headerActions->setInsertHandler([this] { ErgebnisHeaderEinfuegen(); });
    headerActions->setDeleteHandler([this] {
        if (!qrErgebnisHeader->isEmpty() && qrErgebnisHeader->currentRow() >= 0 &&
            Ui().question(QStringLiteral("Wollen Sie wirklich die kompletten Ergebnismeldung löschen?"))) {
            // The delete runs only with a current report and the user's confirmation; the match
            // list is refilled so the match shows no report afterwards.
            qrErgebnisHeader->remove();
            fillWettkampf();
        }
    });
    auto *bar = new QToolBar(box);
    bar->setObjectName(QStringLiteral("tbHeader"));
    for (QAction *a : {headerActions->Erster, headerActions->Vorheriger, headerActions->Naechster,
                       headerActions->Letzter, headerActions->Bearbeiten, headerActions->Einfuegen,
                       headerActions->Loeschen, headerActions->Bestaetigen, headerActions->Verwerfen,
                       headerActions->Aktualisieren})
        bar->addAction(a);
    cbNurStamm = new QCheckBox(QStringLiteral("nur Stamm. Übernehmen"), bar);
    cbNurStamm->setObjectName(QStringLiteral("cbNurStamm"));
    // Checked by default; its state is passed to ErgebnismeldungAnlegen when a new report is made.
    cbNurStamm->setChecked(true);
    cbNurStamm->setToolTip(QStringLiteral("Ab dem zweiten Durchgang nur die Stammschützen\nübernehmen oder alle "
                                          "Schützen aus allen Kämpfen."));
    cbShowAnzahlDurchgaenge = new QCheckBox(QStringLiteral("Anzahl Durchgänge anzeigen"), bar);
    cbShowAnzahlDurchgaenge->setObjectName(QStringLiteral("cbShowAnzahlDurchgaenge"));
    // The options and the verified mark get a bar of their own, so that nothing hides behind
    // the header bar's overflow arrow on a small screen.
    auto *bar2 = new QToolBar(box);
    bar2->setObjectName(QStringLiteral("tbHeaderOptionen"));
    bar2->addWidget(cbNurStamm);
    bar2->addWidget(cbShowAnzahlDurchgaenge);
    bar2->addSeparator();
    acGeprueftSetzen = bar2->addAction(QStringLiteral("Geprüft setzen"));
    acGeprueftSetzen->setObjectName(QStringLiteral("acGeprueftSetzen"));
    acGeprueftLoeschen = bar2->addAction(QStringLiteral("Geprüft löschen"));
    acGeprueftLoeschen->setObjectName(QStringLiteral("acGeprueftLoeschen"));
    SetActionKey(acGeprueftSetzen, QKeySequence(Qt::CTRL | Qt::Key_G));
    SetActionKey(acGeprueftLoeschen, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    GuardedConnect(acGeprueftSetzen, &QAction::triggered, this, [this] { setGeprueft(true); });
    GuardedConnect(acGeprueftLoeschen, &QAction::triggered, this, [this] { setGeprueft(false); });
    GuardedConnect(cbShowAnzahlDurchgaenge, &QCheckBox::toggled, this, [this](bool on) {
        // Both shooter queries are closed and get SQL with or without the count subselect;
        // openRows fills the count parameters when the box is checked.
        for (EditableQuery *q : {qrHErgebnisMeldung, qrGErgebnisMeldung}) {
            q->close();
            q->setSql(RowsSql(q == qrHErgebnisMeldung ? 'H' : 'G', on));
        }
        openRows();
    });
    layout->addWidget(bar);
    layout->addWidget(bar2);

    auto *fields = new QHBoxLayout;
    auto *form = new QFormLayout;
    auto *round = new DbEdit(qrErgebnisHeader, QStringLiteral("DURCHGANGNR"), box);
    round->setReadOnly(true);
    form->addRow(QStringLiteral("Durchgang"), round);
    auto *tag = new DbEdit(qrErgebnisHeader, QStringLiteral("WETTKAMPFTAG"), box);
    tag->setObjectName(QStringLiteral("edWettkampftag"));
    form->addRow(QStringLiteral("Wettkampftag"), tag);
    lbErfassungsmethode = new QLabel(box);
    lbErfassungsmethode->setObjectName(QStringLiteral("lbErfassungsmethode"));
    form->addRow(QStringLiteral("Erfassungsmethode"), lbErfassungsmethode);
    fields->addLayout(form);
    auto *form2 = new QFormLayout;
    auto *liga = new DbEdit(qrErgebnisHeader, QStringLiteral("LIGA"), box);
    liga->setReadOnly(true);
    form2->addRow(QStringLiteral("Liga"), liga);
    auto *gruppe = new DbEdit(qrErgebnisHeader, QStringLiteral("GRUPPE"), box);
    gruppe->setReadOnly(true);
    form2->addRow(QStringLiteral("Gruppe"), gruppe);
    fields->addLayout(form2, 1);
    imGeprueft = new QLabel(box);
    imGeprueft->setObjectName(QStringLiteral("imGeprueft"));
    imGeprueft->setFixedSize(96, 96);
    imGeprueft->setAlignment(Qt::AlignCenter);
    imGeprueft->setText(QStringLiteral("GEPRÜFT"));
    imGeprueft->setStyleSheet(QStringLiteral("QLabel { color: #1a7f1a; border: 3px solid #1a7f1a; border-radius: 48px; "
                                             "font-weight: bold; }"));
    // Its place is kept while it is hidden: the pages below do not move when it appears.
    QSizePolicy stampPolicy = imGeprueft->sizePolicy();
    stampPolicy.setRetainSizeWhenHidden(true);
    imGeprueft->setSizePolicy(stampPolicy);
    imGeprueft->setVisible(false);
    fields->addWidget(imGeprueft);
    layout->addLayout(fields);

    // One toggle for both pages; the evaluation acts on the visible page's row.
    acAutoEdit = new QAction(QStringLiteral("Auto Edit"), this);
    acAutoEdit->setObjectName(QStringLiteral("acAutoEdit"));
    acAutoEdit->setCheckable(true);
    acAutoEdit->setToolTip(QStringLiteral("Felder gehen automatisch auf Edit"));
    SetActionKey(acAutoEdit, QKeySequence(Qt::Key_F8));
    GuardedConnect(acAutoEdit, &QAction::triggered, this, &TfrErgebnisMeldung::AutoEditUmschalten);
    // The regular shooters are marked in round 1 with one key, "+" as on the number pad.
    acStammSchuetze = new QAction(QStringLiteral("Stamm-Schütze"), this);
    acStammSchuetze->setObjectName(QStringLiteral("acStammSchuetze"));
    acStammSchuetze->setEnabled(false);
    GuardedConnect(acStammSchuetze, &QAction::triggered, this, &TfrErgebnisMeldung::StammSchuetzeUmschalten);
    acAuswertungSchuetze = new QAction(QStringLiteral("Auswertung Schütze"), this);
    acAuswertungSchuetze->setObjectName(QStringLiteral("acAuswertungSchuetze"));
    SetActionKey(acAuswertungSchuetze, QKeySequence(Qt::Key_F4));
    GuardedConnect(acAuswertungSchuetze, &QAction::triggered, this, &TfrErgebnisMeldung::AuswertungSchuetze);

    pc1 = new QTabWidget(box);
    pc1->setObjectName(QStringLiteral("pc1"));
    // Tab 0 is the home page and tab 1 the guest page; pageChanged and m_page rely on that order.
    pc1->addTab(createPage(true), QStringLiteral("Heimmannschaft"));
    pc1->addTab(createPage(false), QStringLiteral("Gastmannschaft"));
    GuardedConnect(pc1, &QTabWidget::currentChanged, this, &TfrErgebnisMeldung::pageChanged);
    layout->addWidget(pc1, 1);
    // The header's "Einfügen" is a stop of Tab after the match list.
    if (QWidget *button = bar->widgetForAction(headerActions->Einfuegen))
        button->setFocusPolicy(Qt::TabFocus);
    return box;
}

void TfrErgebnisMeldung::pageChanged(int index)
{
    // m_page is the page last accepted, so a tab that was set back without signals is not handled
    // twice.
    if (index == m_page)
        return;
    // A row that cannot be stored keeps its page, and the cursor stays in it.
    if (!postPending()) {
        // Signals are blocked so that setting the old tab back does not call this method again.
        QSignalBlocker block(pc1);
        pc1->setCurrentIndex(m_page);
        FocusIfPossible(m_page == 0 ? grH : grG);
        return;
    }
    m_page = index;
    rowActionsChanged();
    DbGrid *grid = index == 0 ? grH : grG;
    FocusIfPossible(grid);
    const int col = grid->columnOf(QStringLiteral("RINGE"));
    // The cursor goes to the rings column of the current row, or of row 0 when there is none.
    if (col >= 0)
        grid->setCurrentIndex(grid->model()->index(std::max(0, grid->currentIndex().row()), col));
}

QWidget *TfrErgebnisMeldung::createPage(bool heim)
{
    EditableQuery *rows = heim ? qrHErgebnisMeldung : qrGErgebnisMeldung;
    // side prefixes the header's column names, e.g. "GAST" gives GAST_VEREINSNR, GAST_MANNSCHAFT
    // and GAST_NICHTANGETRETTEN.
    const QString side = heim ? QStringLiteral("HEIM") : QStringLiteral("GAST");
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("VereinsNr"), page));
    auto *nr = new DbEdit(qrErgebnisHeader, side + QStringLiteral("_VEREINSNR"), page);
    nr->setReadOnly(true);
    nr->setMaximumWidth(80);
    top->addWidget(nr);
    auto *team = new DbEdit(qrErgebnisHeader, side + QStringLiteral("_MANNSCHAFT"), page);
    team->setReadOnly(true);
    top->addWidget(team, 1);
    top->addWidget(new DbCheckBox(qrErgebnisHeader, side + QStringLiteral("_NICHTANGETRETTEN"),
                                  QStringLiteral("Nicht angetreten"), page));
    layout->addLayout(top);

    auto *actions = new QueryActions(rows, this, heim ? QStringLiteral("H") : QStringLiteral("G"));
    auto *grid = new DbGrid(page);
    grid->setObjectName(heim ? QStringLiteral("grH") : QStringLiteral("grG"));
    actions->setGrid(grid);
    // The row keys are bound to this page's grid only, so each page's actions act on its own side.
    actions->useKeys({grid});
    actions->setInsertHandler([this, rows, grid] { rowInsert(*rows, grid); });
    actions->setDeleteHandler([this, rows] { rowDelete(*rows); });
    // "Einfügen" stores the row being typed and opens the next one.
    actions->setInsertWhileEditing(true);
    auto *passNrSuchen = new QAction(QStringLiteral("PassNr suchen"), this);
    passNrSuchen->setObjectName(heim ? QStringLiteral("acHPassNrSuchen") : QStringLiteral("acGPassNrSuchen"));
    passNrSuchen->setEnabled(false);
    SetActionKey(passNrSuchen, QKeySequence(Qt::Key_F3), {grid});
    // The same Stamm-Schütze action gets "+" on each grid; StammSchuetzeUmschalten works on the
    // visible page's row.
    SetActionKey(acStammSchuetze, QKeySequence(Qt::Key_Plus), {grid});
    GuardedConnect(passNrSuchen, &QAction::triggered, this, [this, heim] { PassNrSuchen(heim); });
    (heim ? acHPassNrSuchen : acGPassNrSuchen) = passNrSuchen;
    auto *bar = new QToolBar(page);
    bar->setObjectName(heim ? QStringLiteral("tbHeim") : QStringLiteral("tbGast"));
    for (QAction *a : {actions->Bearbeiten, actions->Einfuegen, actions->Loeschen, actions->Bestaetigen,
                       actions->Verwerfen, actions->Aktualisieren, acAutoEdit, acStammSchuetze, passNrSuchen,
                       acAuswertungSchuetze})
        bar->addAction(a);
    layout->addWidget(bar);
    GuardedConnect(rows, &EditableQuery::stateChanged, this, [this] { rowActionsChanged(); });
    GuardedConnect(rows, &EditableQuery::currentRowChanged, this, [this] { rowActionsChanged(); });
    grid->setQuery(rows);
    grid->setColumnMinimumText(QStringLiteral("TEMP_PASSNR"), QString::fromLatin1(kLongestPassNr));
    grid->setColumns({{QStringLiteral("TEMP_PASSNR"), 95}, {QStringLiteral("SCHUETZE"), 203},
                      {QStringLiteral("RINGE"), 66}, {QStringLiteral("AK"), 33}, {QStringLiteral("ST"), 33},
                      {QStringLiteral("MW"), 33}, {QStringLiteral("ANZAHLDURCHGAENGE"), 57},
                      {QStringLiteral("GEAENDERT"), 50}, {QStringLiteral("AENDERUNGSGRUND"), 328}});
    grid->setColumnDelegate(QStringLiteral("ANZAHLDURCHGAENGE"), new AnzahlDelegate(this, rows, grid));
    grid->setColumnDelegate(QStringLiteral("RINGE"), new NumberDelegate(1, grid));
    GuardedConnect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                   [this, grid](int logical) { sortRows(grid, logical); });
    // Each cursor move in the grid passes through passNrCellLeft, which looks up the pass when the
    // cursor leaves the pass number cell.
    GuardedConnect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this, rows, grid](const QModelIndex &current, const QModelIndex &previous) {
                       passNrCellLeft(*rows, grid, previous, current);
                   });
    layout->addWidget(grid, 1);
    (heim ? grH : grG) = grid;
    (heim ? heimActions : gastActions) = actions;

    auto *bottom = new QHBoxLayout;
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Strafpunkte"), new DbEdit(qrErgebnisHeader, side + QStringLiteral("_STRAFPUNKTE"), page));
    form->addRow(QStringLiteral("Strafpunkte Bemerkung"),
                 new DbEdit(qrErgebnisHeader, side + QStringLiteral("_STRAFPUNKTETEXT"), page));
    bottom->addLayout(form, 1);
    auto *form2 = new QFormLayout;
    auto *ringe = new DbEdit(qrErgebnisHeader, side + QStringLiteral("_RINGE"), page);
    ringe->setObjectName(side.toLower() + QStringLiteral("Ringe"));
    ringe->setReadOnly(true);
    // The rings show tenths when the season counts tenths or this side's average mark is set.
    ringe->setDisplayText([this, side](const QVariant &value) {
        return RingeText(value, IsJ(dmH->qrAktiveSaison->value(QStringLiteral("ZENTELWERTUNG")))
                                    || IsJ(qrErgebnisHeader->value(side + QStringLiteral("_DURCHSCHNITT"))));
    });
    form2->addRow(QStringLiteral("Ringe"), ringe);
    auto *punkte = new DbEdit(qrErgebnisHeader, side + QStringLiteral("_PUNKTE"), page);
    punkte->setObjectName(side.toLower() + QStringLiteral("Punkte"));
    form2->addRow(QStringLiteral("Punkte"), punkte);
    (heim ? edHeimPunkte : edGastPunkte) = punkte;
    auto *avg = new DbCheckBox(qrErgebnisHeader, side + QStringLiteral("_DURCHSCHNITT"), QStringLiteral("Durchschnitt"), page);
    (heim ? cbHeimDurchschnitt : cbGastDurchschnitt) = avg;
    auto *calc = new QAction(QStringLiteral("Ø-Berechnen"), this);
    calc->setObjectName(heim ? QStringLiteral("acHeimDurchschnittCalc") : QStringLiteral("acGastDurchschnittCalc"));
    calc->setEnabled(false);
    // Ctrl+Shift+D is bound per page, so on each page it computes that page's side; headerChanged
    // enables it.
    SetActionKey(calc, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), {page});
    GuardedConnect(calc, &QAction::triggered, this, [this, heim] { DurchschnittBerechnen(heim); });
    (heim ? acHeimDurchschnittCalc : acGastDurchschnittCalc) = calc;
    auto *calcButton = new QToolButton(page);
    calcButton->setDefaultAction(calc);
    calcButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *avgRow = new QHBoxLayout;
    avgRow->addWidget(avg);
    avgRow->addWidget(calcButton);
    form2->addRow(QString(), avgRow);
    bottom->addLayout(form2);
    layout->addLayout(bottom);
    return page;
}

// ---- selection ----

void TfrErgebnisMeldung::fillLigen()
{
    // Close, parameter, open and fetch: the league list is read afresh for the active season each
    // time.
    qrLiga->close();
    qrLiga->setParam(QStringLiteral("SAISON_ID"), dmH->ActiveSaisonID());
    qrLiga->open();
    qrLiga->fetchAll();
    {
        ReleaseGuard done([this] { m_filling = false; });
        m_filling = true;
        // m_filling keeps the combo's index handler from reacting while the list is rebuilt.
        cbLiga->clear();
        for (int r = 0; r < qrLiga->rowCount(); ++r)
            cbLiga->addItem(qrLiga->valueAt(r, qrLiga->columnIndex(QStringLiteral("BEZEICHNUNG"))).toString());
        // An empty season leaves the combo without a current entry, and fillGruppen then reads
        // with 0 as the league.
        cbLiga->setCurrentIndex(qrLiga->rowCount() > 0 ? 0 : -1);
    }
    if (qrLiga->rowCount() > 0)
        qrLiga->setCurrentRow(0);
    fillGruppen();
}

void TfrErgebnisMeldung::fillGruppen()
{
    qrGruppe->close();
    qrGruppe->setParam(QStringLiteral("LIGEN_ID"), cbLiga->currentIndex() >= 0 ? qrLiga->value(QStringLiteral("LIGEN_ID")) : QVariant(0));
    qrGruppe->open();
    qrGruppe->fetchAll();
    {
        ReleaseGuard done([this] { m_filling = false; });
        m_filling = true;
        cbGruppe->clear();
        for (int r = 0; r < qrGruppe->rowCount(); ++r)
            cbGruppe->addItem(qrGruppe->valueAt(r, qrGruppe->columnIndex(QStringLiteral("BEZEICHNUNG"))).toString());
        cbGruppe->setCurrentIndex(qrGruppe->rowCount() > 0 ? 0 : -1);
    }
    if (qrGruppe->rowCount() > 0)
        qrGruppe->setCurrentRow(0);
    fillDurchgaenge();
}

void TfrErgebnisMeldung::fillDurchgaenge()
{
    qrDurchgaenge->close();
    qrDurchgaenge->setParam(QStringLiteral("LIGAGRUPPE_ID"),
                            cbGruppe->currentIndex() >= 0 ? qrGruppe->value(QStringLiteral("LIGAGRUPPE_ID")) : QVariant(0));
    qrDurchgaenge->setParam(QStringLiteral("SAISON_ID"), dmH->ActiveSaisonID());
    qrDurchgaenge->open();
    qrDurchgaenge->fetchAll();
    int chosen = qrDurchgaenge->rowCount() > 0 ? 0 : -1;
    {
        ReleaseGuard done([this] { m_filling = false; });
        m_filling = true;
        cbDurchgang->clear();
        const int col = qrDurchgaenge->columnIndex(QStringLiteral("DURCHGANGNR"));
        for (int r = 0; r < qrDurchgaenge->rowCount(); ++r) {
            const int nr = qrDurchgaenge->valueAt(r, col).toInt();
            cbDurchgang->addItem(QString::number(nr));
            // Stepping through groups keeps the remembered round.
            if (m_durchgangNr > 0 && nr == m_durchgangNr)
                chosen = r;
        }
        // Example: with round 3 remembered and rounds 1 to 5 in the new group, index 2 is chosen;
        // without a match the first round is taken.
        cbDurchgang->setCurrentIndex(chosen);
    }
    if (chosen >= 0)
        qrDurchgaenge->setCurrentRow(chosen);
    fillWettkampf();
}

void TfrErgebnisMeldung::fillWettkampf()
{
    const int keep = m_match;
    // same is true when the open match query is for the same group and round, e.g. after a post;
    // the chosen match is then kept.
    const bool same = qrWettkampf->isOpen() &&
                      qrWettkampf->param(QStringLiteral("LIGAGRUPPE_ID")) == qrDurchgaenge->value(QStringLiteral("LIGAGRUPPE_ID")) &&
                      qrWettkampf->param(QStringLiteral("DURCHGANGNR")) == qrDurchgaenge->value(QStringLiteral("DURCHGANGNR"));
    // The query is reopened in every case, so the rings and points shown reflect the latest posts.
    qrWettkampf->close();
    const bool haveRound = cbDurchgang->currentIndex() >= 0;
    qrWettkampf->setParam(QStringLiteral("LIGAGRUPPE_ID"), haveRound ? qrDurchgaenge->value(QStringLiteral("LIGAGRUPPE_ID")) : QVariant(0));
    qrWettkampf->setParam(QStringLiteral("DURCHGANGNR"), haveRound ? qrDurchgaenge->value(QStringLiteral("DURCHGANGNR")) : QVariant(0));
    qrWettkampf->setParam(QStringLiteral("SAISON_ID"), dmH->ActiveSaisonID());
    qrWettkampf->open();
    qrWettkampf->fetchAll();
    const int n = qrWettkampf->rowCount();
    {
        ReleaseGuard done([this] { m_filling = false; });
        m_filling = true;
        grWettkampf->setRowCount(2 * n);
        auto cell = [&](int r, int c, const QVariant &v, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
            auto *item = new QTableWidgetItem(v.toString());
            item->setBackground(kHellgruen);
            item->setTextAlignment(align);
            grWettkampf->setItem(r, c, item);
        };
        auto v = [&](int r, const char *c) { return qrWettkampf->valueAt(r, qrWettkampf->columnIndex(QString::fromLatin1(c))); };
        const bool zehntel = IsJ(dmH->qrAktiveSaison->value(QStringLiteral("ZENTELWERTUNG")));
        for (int r = 0; r < n; ++r) {
            cell(2 * r, 0, v(r, "ANZAHLH_MW"));
            cell(2 * r, 1, RingeText(v(r, "HEIM_RINGE"), zehntel || IsJ(v(r, "HEIM_DURCHSCHNITT"))), Qt::AlignCenter);
            cell(2 * r, 2, v(r, "HEIM_MANNSCHAFT"));
            cell(2 * r, 3, v(r, "HEIM_PUNKTE"), Qt::AlignCenter);
            cell(2 * r + 1, 0, v(r, "ANZAHLG_MW"));
            cell(2 * r + 1, 1, RingeText(v(r, "GAST_RINGE"), zehntel || IsJ(v(r, "GAST_DURCHSCHNITT"))), Qt::AlignCenter);
            cell(2 * r + 1, 2, v(r, "GAST_MANNSCHAFT"));
            cell(2 * r + 1, 3, v(r, "GAST_PUNKTE"), Qt::AlignCenter);
        }
        // The kept match only stays when it is still in range; otherwise the first match is
        // chosen, or none in an empty round.
        const int match = same && keep >= 0 && keep < n ? keep : (n > 0 ? 0 : -1);
        if (match >= 0)
            grWettkampf->setCurrentCell(2 * match, 2);
    }
    if (same && keep >= 0 && keep < n) {
        m_match = keep;
        qrWettkampf->setCurrentRow(keep);
        // Returning here keeps the header and the shooter rows open, so fillWettkampf after a post
        // does not cancel an edit in progress.
        return; // the same match stays chosen: header and rows stay as they are
    }
    // Another round or group opens the header for its first match, or for none.
    SelectMatch(n > 0 ? 0 : -1);
}

void TfrErgebnisMeldung::SelectMatch(int index)
{
    m_match = index;
    if (index >= 0) {
        qrWettkampf->setCurrentRow(index);
        // The table's cursor is moved only if it is on another match; m_filling keeps its
        // currentCellChanged handler quiet.
        if (grWettkampf->currentRow() / 2 != index) {
            ReleaseGuard done([this] { m_filling = false; });
            m_filling = true;
            grWettkampf->setCurrentCell(2 * index, 2);
        }
    }
    openHeader();
}

void TfrErgebnisMeldung::openHeader()
{
    // Header edits not yet stored are discarded here; callers that must keep them post first.
    if (qrErgebnisHeader->isEditing())
        qrErgebnisHeader->cancel();
    qrErgebnisHeader->close();
    qrErgebnisHeader->setParam(QStringLiteral("SAISON_ID"), dmH->ActiveSaisonID());
    if (!m_alle)
        qrErgebnisHeader->setParam(QStringLiteral("WETTKAMPF_ID"),
                                   m_match >= 0 ? qrWettkampf->value(QStringLiteral("WETTKAMPF_ID")) : QVariant(0));
    // Clearing the remembered key makes headerChanged reopen the shooter rows even when the new
    // report has the same key.
    m_headerKey = QVariant();
    qrErgebnisHeader->open();
    // With all reports listed, the cursor goes to the chosen match's report; no match leaves it on
    // the first row.
    if (m_alle && m_match >= 0) {
        qrErgebnisHeader->fetchAll();
        const int col = qrErgebnisHeader->columnIndex(QStringLiteral("WETTKAMPF_ID"));
        const QVariant wk = qrWettkampf->value(QStringLiteral("WETTKAMPF_ID"));
        for (int r = 0; r < qrErgebnisHeader->rowCount(); ++r)
            if (qrErgebnisHeader->valueAt(r, col) == wk)
                qrErgebnisHeader->setCurrentRow(r);
    }
    headerChanged();
}

void TfrErgebnisMeldung::headerChanged()
{
    imGeprueft->setVisible(IsJ(qrErgebnisHeader->value(QStringLiteral("GEPRUEFT"))));
    // Each side's average is offered while the other side did not appear.
    const bool haveHeader = qrErgebnisHeader->currentRow() >= 0;
    const QVariant heimFehlt = qrErgebnisHeader->value(QStringLiteral("HEIM_NICHTANGETRETTEN"));
    const QVariant gastFehlt = qrErgebnisHeader->value(QStringLiteral("GAST_NICHTANGETRETTEN"));
    // Each action needs a report and the other side's no-show mark.
    acHeimDurchschnittCalc->setEnabled(haveHeader && DurchschnittAngeboten(true, heimFehlt, gastFehlt));
    acGastDurchschnittCalc->setEnabled(haveHeader && DurchschnittAngeboten(false, heimFehlt, gastFehlt));
    lbErfassungsmethode->setText(qrErgebnisHeader->currentRow() >= 0
                                     ? ErfassungsmethodeText(qrErgebnisHeader->value(QStringLiteral("ERFASSUNGSMETHODE")).toInt())
                                     : QString());
    // While the header is being edited, its value changes fire this slot; the shooter rows stay as
    // they are.
    if (qrErgebnisHeader->isEditing())
        return;
    const QVariant key = qrErgebnisHeader->currentRow() >= 0 ? qrErgebnisHeader->value(QStringLiteral("ERGEBNISHEADER_ID"))
                                                             : QVariant();
    // The rows are reopened only when the report's key differs from the one they were opened for,
    // in value or in being null, or when they are not open yet.
    if (key == m_headerKey && key.isNull() == m_headerKey.isNull() && qrHErgebnisMeldung->isOpen())
        return;
    m_headerKey = key;
    openRows();
}

void TfrErgebnisMeldung::openRows()
{
    const bool counts = cbShowAnzahlDurchgaenge->isChecked();
    for (EditableQuery *q : {qrHErgebnisMeldung, qrGErgebnisMeldung}) {
        if (q->isEditing())
            q->cancel();
        q->close();
        // With no report, 0 is used as the header key.
        q->setParam(QStringLiteral("ERGEBNISHEADER_ID"), m_headerKey.isNull() ? QVariant(0) : m_headerKey);
        if (counts) {
            q->setParam(QStringLiteral("ISAISON_ID"), dmH->ActiveSaisonID());
            q->setParam(QStringLiteral("ILIGEN_ID"), headerInt(QStringLiteral("LIGEN_ID")));
            // The counts run up to the round chosen in the selection combo, read from its text.
            q->setParam(QStringLiteral("IBISDURCHGANGNR"), cbDurchgang->currentText().toInt());
        }
        q->open();
    }
}

int TfrErgebnisMeldung::headerInt(const QString &column) const
{
    // A null or missing value gives 0.
    return qrErgebnisHeader->value(column).toInt();
}

// Collects the current report's ids, limits and team names for the row rules that
// ZeileVorDemSpeichern applies.
ErgebnisRules::MeldungKopf TfrErgebnisMeldung::meldungKopf() const
{
    MeldungKopf kopf;
    kopf.ergebnisHeaderId = headerInt(QStringLiteral("ERGEBNISHEADER_ID"));
    kopf.ligenId = headerInt(QStringLiteral("LIGEN_ID"));
    kopf.ligaGruppeId = headerInt(QStringLiteral("LIGAGRUPPE_ID"));
    kopf.durchgangNr = round();
    kopf.maxRinge = qrErgebnisHeader->value(QStringLiteral("MAXRINGE")).toDouble();
    kopf.maxST = headerInt(QStringLiteral("MAXST"));
    kopf.minST = headerInt(QStringLiteral("MINST"));
    kopf.heimVereinId = headerInt(QStringLiteral("HEIN_VEREIN_ID"));
    kopf.gastVereinId = headerInt(QStringLiteral("GAST_VEREIN_ID"));
    kopf.heimMannschaftId = headerInt(QStringLiteral("HEIM_MANNSCHAFT_ID"));
    kopf.gastMannschaftId = headerInt(QStringLiteral("GAST_MANNSCHAFT_ID"));
    kopf.heimMannschaft = qrErgebnisHeader->text(QStringLiteral("HEIM_MANNSCHAFT"));
    kopf.gastMannschaft = qrErgebnisHeader->text(QStringLiteral("GAST_MANNSCHAFT"));
    return kopf;
}

int TfrErgebnisMeldung::round() const
{
    return headerInt(QStringLiteral("DURCHGANGNR"));
}

bool TfrErgebnisMeldung::furtherReports()
{
    // Without a check module there are taken to be no further reports.
    return dmCheck && dmCheck->CheckErfassteDurchgaenge(headerInt(QStringLiteral("LIGEN_ID")),
                                                        headerInt(QStringLiteral("LIGAGRUPPE_ID")));
}

// ---- keys ----

void TfrErgebnisMeldung::StepLiga()
{
    if (cbLiga->count() > 0)
        cbLiga->setCurrentIndex((cbLiga->currentIndex() + 1) % cbLiga->count());
}

void TfrErgebnisMeldung::StepGruppe()
{
    if (cbGruppe->count() > 0)
        cbGruppe->setCurrentIndex((cbGruppe->currentIndex() + 1) % cbGruppe->count());
}

void TfrErgebnisMeldung::StepDurchgang()
{
    if (cbDurchgang->count() > 0)
        cbDurchgang->setCurrentIndex((cbDurchgang->currentIndex() + 1) % cbDurchgang->count());
    // The round stepped to is remembered, as a chosen one is, so fillDurchgaenge keeps it in the
    // next group.
    m_durchgangNr = cbDurchgang->currentText().toInt();
}

bool TfrErgebnisMeldung::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // During a check run the window is locked and these events get their normal handling.
    if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
        !PruefungLaeuft()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only widgets of this window are handled; a dialog opened over it keeps its keys.
        if (widget && ownsWidget(widget)) {
            bool taken = false;
            // taken is set only by a handler that returns, so an event whose handling failed
            // passes on unchanged.
            RunGuarded([&] {
                if (widget == pc1->tabBar())
                    taken = pageBarEvent(event);
                if (!taken && type == QEvent::KeyPress)
                    taken = windowKey(widget, static_cast<QKeyEvent *>(event));
            });
            // Returning true eats the event before the widget gets it.
            if (taken)
                return true;
        }
    }
    return TfrBaseChild::eventFilter(watched, event);
}

// A control of this window, not of a dialog or window opened over it.
bool TfrErgebnisMeldung::ownsWidget(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == this)
            return true;
        // A window boundary ends the walk, so the children of a dialog parented to this window are
        // not counted as its own.
        if (w->isWindow())
            return false;
    }
    return false;
}

// The row grid a widget belongs to: the grid, its viewport or a cell editor in it.
DbGrid *TfrErgebnisMeldung::rowGridOf(QWidget *widget) const
{
    for (QWidget *w = widget; w && w != this; w = w->parentWidget())
        if (w == grH || w == grG)
            return static_cast<DbGrid *>(w);
    return nullptr;
}

bool TfrErgebnisMeldung::windowKey(QWidget *widget, QKeyEvent *key)
{
    const int k = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if ((k == Qt::Key_F5 || k == Qt::Key_F6 || k == Qt::Key_F7) && mods == Qt::NoModifier) {
        // The labels' keys: the next league, group or round, and the focus in its drop-down.
        if (!postPending())
            return true;
        QComboBox *combo = k == Qt::Key_F5 ? cbLiga : k == Qt::Key_F6 ? cbGruppe : cbDurchgang;
        if (k == Qt::Key_F5)
            StepLiga();
        else if (k == Qt::Key_F6)
            StepGruppe();
        else
            StepDurchgang();
        combo->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier) &&
        (k == Qt::Key_PageDown || k == Qt::Key_PageUp || k == Qt::Key_Tab || k == Qt::Key_Backtab)) {
        // The other page; a row being typed is stored first, while its own page still shows.
        if (postPending())
            pc1->setCurrentIndex(pc1->currentIndex() == 0 ? 1 : 0);
        // The key is eaten even when the row cannot be stored, so the tab widget does not switch
        // pages itself.
        return true;
    }
    if (widget == grWettkampf && (k == Qt::Key_Down || k == Qt::Key_Up) && mods == Qt::NoModifier) {
        // A match takes two lines: one arrow key goes on by a match.
        const int match = std::max(0, grWettkampf->currentRow()) / 2 + (k == Qt::Key_Down ? 1 : -1);
        if (match >= 0 && 2 * match < grWettkampf->rowCount())
            grWettkampf->setCurrentCell(2 * match, std::max(0, grWettkampf->currentColumn()));
        return true;
    }
    if (DbGrid *grid = rowGridOf(widget))
        return rowGridKey(grid, key);
    return false;
}

bool TfrErgebnisMeldung::rowGridKey(DbGrid *grid, QKeyEvent *key)
{
    EditableQuery &q = *grid->query();
    QueryActions *actions = grid == grH ? heimActions : gastActions;
    const int k = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const bool editing = q.isEditing();
    const int row = q.currentRow();
    const int column = grid->currentIndex().column();
    // The last row counts only once every row is fetched; no current row also counts as the last.
    const bool lastRow = row < 0 || (row == q.rowCount() - 1 && q.atEnd());
    // A cell editor takes "+" as text before the action's key could act: the row's mark it is.
    if (k == Qt::Key_Plus && !mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier) && editing) {
        acStammSchuetze->trigger();
        return true;
    }
    // Insert, F2, F3, F4, Escape and Ctrl+Del are the keys of the row bar's actions.
    if (mods == Qt::NoModifier) {
        switch (k) {
        case Qt::Key_Escape:
            // A cell editor takes Escape before the action's key: the row goes with it all the same.
            if (!editing)
                return false;
            // The row being typed is discarded, a new row as well.
            actions->Verwerfen->trigger();
            return true;
        case Qt::Key_Down:
            // Below the last row of a report the next one begins. Other rows are left as in every
            // grid: stored through the rules first.
            if (lastRow) {
                // A new row begins only when a report exists (header key above 0); otherwise the
                // key is eaten and nothing happens.
                if (headerInt(QStringLiteral("ERGEBNISHEADER_ID")) > 0)
                    actions->Einfuegen->trigger();
                return true;
            }
            return false;
        default:
            break;
        }
    }
    if (editing && (k == Qt::Key_Tab || k == Qt::Key_Backtab) && !mods.testFlag(Qt::ControlModifier) &&
        !mods.testFlag(Qt::AltModifier)) {
        // Tab past the last row's last column begins the next row; Shift+Tab before the first
        // row's first column stays. Past the edge of another row the grid leaves the row.
        const bool back = k == Qt::Key_Backtab || mods.testFlag(Qt::ShiftModifier);
        // Anywhere other than the edge column, Tab moves within the row as usual.
        if (column != grid->edgeColumn(back))
            return false;
        if (back)
            return row <= 0;
        if (lastRow) {
            if (headerInt(QStringLiteral("ERGEBNISHEADER_ID")) > 0)
                actions->Einfuegen->trigger();
            return true;
        }
        return false;
    }
    // "Auto Edit": typing into a browsed row starts editing it. Without it the browsed row takes
    // nothing, and the typing does not move the cursor to a row whose cell begins alike either.
    const QString text = key->text();
    if (!editing && !mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier) && !text.isEmpty() &&
        text.at(0).isPrint()) {
        // Without Auto Edit, or with no row, the typed key is eaten.
        if (!acAutoEdit->isChecked() || row < 0)
            return true;
        // The key itself then opens the cell with what it types.
        q.edit();
    }
    return false;
}

bool TfrErgebnisMeldung::pageBarEvent(QEvent *event)
{
    // Another page by a click on its tab or the tab bar's keys: a row being typed is stored
    // first, while its own page still shows; a row that cannot be stored keeps its page.
    QTabBar *bar = pc1->tabBar();
    int wanted = -1;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // A click outside every tab gives -1 and is left to the bar.
        wanted = bar->tabAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                                                   key->key() == Qt::Key_Home || key->key() == Qt::Key_End))
            wanted = pc1->currentIndex() == 0 ? 1 : 0;
    }
    if (wanted < 0 || wanted == pc1->currentIndex())
        return false;
    // The event is eaten only when the row cannot be stored; otherwise the tab bar handles it and
    // pageChanged follows.
    return !postPending();
}

bool TfrErgebnisMeldung::postRow(DbGrid *grid)
{
    EditableQuery &q = *grid->query();
    // A row that is not being edited has nothing to store.
    if (!q.isEditing())
        return true;
    bool stored = false;
    RunGuarded([&] {
        // The cell editor's text goes into the row before the post, so the last typed value is
        // checked too.
        grid->commitEdit();
        q.post();
        stored = true;
    });
    return stored;
}

void TfrErgebnisMeldung::keyPressEvent(QKeyEvent *event)
{
    TfrBaseChild::keyPressEvent(event);
}

void TfrErgebnisMeldung::closeEvent(QCloseEvent *event)
{
    // The run works on this window's state: it must end (or be cancelled) first.
    if (PruefungLaeuft()) {
        // Ignoring the event keeps the window open; the run must first end or be cancelled.
        event->ignore();
        return;
    }
    // Kept open (its edit not discarded), the window goes on in the cell the official typed in.
    TfrBaseChild::closeEvent(event);
}

// ---- header ----

void TfrErgebnisMeldung::AlleErbegnismeldungenAnzeigen(bool alle)
{
    // The check mark is set here too, so a call from code shows the same state as a click.
    acAlleErgebnismeldungen->setChecked(alle);
    if (alle == m_alle)
        return;
    m_alle = alle;
    setHeaderSql();
    openHeader();
}

void TfrErgebnisMeldung::ErgebnisHeaderEinfuegen()
{
    // Without a chosen match there is nothing to make a report for.
    if (m_match < 0)
        return;
    // What is being typed is stored first: the new report is shown in its place.
    if (!postPending())
        return;
    if (qrErgebnisHeader->isEditing())
        qrErgebnisHeader->post();
    NeueMeldung neu;
    neu.saisonId = qrWettkampf->value(QStringLiteral("SAISON_ID")).toInt();
    neu.wettkampfId = qrWettkampf->value(QStringLiteral("WETTKAMPF_ID")).toInt();
    neu.ligenId = qrLiga->value(QStringLiteral("LIGEN_ID")).toInt();
    neu.ligaGruppeId = qrGruppe->value(QStringLiteral("LIGAGRUPPE_ID")).toInt();
    neu.heimMannschaftId = qrWettkampf->value(QStringLiteral("HEIM_MANNSCHAFT_ID")).toInt();
    neu.gastMannschaftId = qrWettkampf->value(QStringLiteral("GAST_MANNSCHAFT_ID")).toInt();
    neu.durchgangNr = qrWettkampf->value(QStringLiteral("DURCHGANGNR")).toInt();
    neu.wettkampftag = qrWettkampf->value(QStringLiteral("WETTKAMPFTAG"));
    // A key of 0 or below means that the match already has a report; the notice is shown and
    // SilentAbort ends the action.
    const MeldungAngelegt angelegt = ErgebnismeldungAnlegen(dmH->coTNLX, dmCheck, neu, cbNurStamm->isChecked(),
                                                            IsJ(dmH->qrAktiveSaison->value(QStringLiteral("ZENTELWERTUNG"))));
    if (angelegt.ergebnisHeaderId <= 0) {
        InfoMessage(kBereitsAngelegt);
        throw SilentAbort();
    }
    // The match list and the header show the new report, the pages its rows.
    fillWettkampf();
    openHeader();

    pc1->setCurrentIndex(0);
    // In round 1 the cursor only goes to the home grid.
    if (neu.durchgangNr < 2) {
        FocusIfPossible(grH);
        return;
    }
    if (angelegt.stopp) {
        vorbelegungAbgebrochen(*angelegt.stopp);
        return;
    }
    FocusIfPossible(grH);
    // The rings column of the first row on each page receives the cursor, ready for the results to
    // be typed.
    for (DbGrid *g : {grH, grG}) {
        const int col = g->columnOf(QStringLiteral("RINGE"));
        if (col >= 0 && g->model()->rowCount() > 0)
            g->setCurrentIndex(g->model()->index(0, col));
    }
}

// The refused row stays open for correction in its side's grid; the rest is not taken over.
void TfrErgebnisMeldung::vorbelegungAbgebrochen(const VorbelegungsStopp &stopp)
{
    // m_prefilling makes rowNewRecord skip its pass number editor and rowAfterPost skip its
    // refreshes while the refused row is inserted.
    EditableQuery *rows = stopp.heim ? qrHErgebnisMeldung : qrGErgebnisMeldung;
    {
        ReleaseGuard done([this] { m_prefilling = false; });
        m_prefilling = true;
        rows->insert();
    }
    const ErgebnisZeile &z = stopp.zeile;
    // The refused row's values replace what rowNewRecord put in, the pass number prefix included.
    rows->setValue(QStringLiteral("PASS_ID"), z.passId);
    rows->setValue(QStringLiteral("SCHUETZE"), z.schuetze);
    rows->setValue(QStringLiteral("AK"), z.ak);
    rows->setValue(QStringLiteral("ST"), z.st);
    rows->setValue(QStringLiteral("MW"), z.mw);
    rows->setValue(QStringLiteral("RINGE"), z.ringe);
    rows->setValue(QStringLiteral("ERGEBNISTYP"), z.ergebnistyp);
    rows->setValue(QStringLiteral("TEMP_PASSNR"), z.tempPassNr);
    rows->setValue(QStringLiteral("HEIM_MANNSCHAFT_ID"), z.heimMannschaftId);
    rows->setValue(QStringLiteral("GAST_MANNSCHAFT_ID"), z.gastMannschaftId);
    // Its page shows it without the page change's store, which would only refuse it again.
    {
        QSignalBlocker block(pc1);
        pc1->setCurrentIndex(stopp.heim ? 0 : 1);
    }
    // With the page's signals blocked, pageChanged did not run, so m_page and the row actions are
    // brought in line here.
    m_page = pc1->currentIndex();
    rowActionsChanged();
    FocusIfPossible(stopp.heim ? grH : grG);
    // The rule's hint, if any, comes first and then the reason that ended the take-over at this
    // pass number.
    if (!stopp.entscheid.hinweis.isEmpty())
        InfoMessage(stopp.entscheid.hinweis);
    InfoMessage(QStringLiteral("Die Übernahme endet bei PassNr %1: %2").arg(z.tempPassNr).arg(stopp.entscheid.grund));
}

void TfrErgebnisMeldung::headerBeforePost(EditableQuery &q)
{
    // Only an edit of a stored report is compared; a new report keeps its default mark.
    if (q.state() != EditableQuery::State::Edit)
        return;
    const QVariantMap now = Snapshot(q);
    if (HeaderResultChanged(m_headerRead, now))
        q.setValue(QStringLiteral("GEPRUEFT"), QStringLiteral("N"));
}

// Sets or clears the verified mark of the current report with one edit and one post; with no
// current report it does nothing.
void TfrErgebnisMeldung::setGeprueft(bool geprueft)
{
    if (qrErgebnisHeader->currentRow() < 0)
        return;
    if (!qrErgebnisHeader->isEditing())
        qrErgebnisHeader->edit();
    qrErgebnisHeader->setValue(QStringLiteral("GEPRUEFT"), geprueft ? QStringLiteral("J") : QStringLiteral("N"));
    qrErgebnisHeader->post();
}

// ---- check run ----

const QString TfrErgebnisMeldung::kPruefungDurchfuehren = QStringLiteral("Prüfung durchführen");
const QString TfrErgebnisMeldung::kPruefungAbbrechen = QStringLiteral("Prüfung abbrechen");
const QString TfrErgebnisMeldung::kPruefungLaeuft = QStringLiteral("Prüfung läuft. Bitte warten...");
const QString TfrErgebnisMeldung::kDurchschnittNullFrage =
    QStringLiteral("Die Durchschnittsberechnung ergab 0 Ringe!\r\nWollen Sie das Ergebnis übernehmen?");
const QString TfrErgebnisMeldung::kDurchschnittNullHinweis = QStringLiteral("Die Durchschnittsberechnung ergab o Ringe!");

namespace {
// The check run works on its window's state and ends by its own cancel: a close meanwhile is
// refused rather than carried out afterwards. Installed after the window's guard, it sees the
// close first.
class CloseRefusal : public QObject
{
public:
    explicit CloseRefusal(QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~CloseRefusal() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::Close)
            return false;
        // Ignoring the event and returning true stops the close from reaching the window.
        event->ignore();
        return true;
    }

private:
    QWidget *m_window;
};

// How long the run works between two turns of the message loop; each turn first commits the
// marks written, so the slice also bounds the number of disk flushes.
constexpr int kPruefungSliceMs = 200;

QIcon PruefungIcon(QWidget *window, bool abbrechen)
{
    // Theme icons with a standard style icon as the fallback; the icon changes with the run's
    // state in lockForRun.
    return abbrechen ? ThemeIcon(window, "process-stop", QStyle::SP_BrowserStop) : ThemeIcon(window, "system-run", QStyle::SP_MediaPlay);
}
} // namespace

void TfrErgebnisMeldung::createPruefung()
{
    QMenu *menu = menuBar()->addMenu(QStringLiteral("Prüfen und veröffentlichen"));
    acPruefung = menu->addAction(kPruefungDurchfuehren);
    acPruefung->setObjectName(QStringLiteral("acPruefung"));
    // The checked state is the run's flag: PruefungLaeuft reads it, and unchecking it during a run
    // is the cancel that the loop watches.
    acPruefung->setCheckable(true);
    acPruefung->setIcon(PruefungIcon(this, false));
    acPruefung->setToolTip(QStringLiteral("Der Prüflauf durchläuft nur die Ergebnismeldungen die nicht geprüft sind"));
    acKomplettPruefung = menu->addAction(QStringLiteral("Komplettprüfung"));
    acKomplettPruefung->setObjectName(QStringLiteral("acKomplettPruefung"));
    acKomplettPruefung->setToolTip(
        QStringLiteral("Der Prüflauf läuft über alle Ergebnismeldungen, auch wenn sie bereits geprüft sind"));
    // The action's own toggle has already flipped the running flag.
    GuardedConnect(acPruefung, &QAction::triggered, this, [this](bool on) {
        // Only the check that starts a run starts it; the uncheck that cancels is picked up by the
        // running loop.
        if (on)
            Pruefung(false);
    });
    GuardedConnect(acKomplettPruefung, &QAction::triggered, this, [this] {
        // While a run goes, this action cancels it too.
        if (PruefungLaeuft()) {
            acPruefung->setChecked(false);
            return;
        }
        // The flag is set by hand here because this action is not checkable.
        acPruefung->setChecked(true);
        Pruefung(true);
    });

    auto *bar = new QToolBar(QStringLiteral("Unten"), this);
    bar->setObjectName(QStringLiteral("tbUnten"));
    // "Prüfung durchführen" turns into "Prüfung abbrechen" while a run goes: both must be read.
    bar->setProperty(kKeepCaptions, true);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(acPruefung);
    addToolBar(Qt::BottomToolBarArea, bar);

    pnPruefung = new QWidget(sb1);
    pnPruefung->setObjectName(QStringLiteral("pnPruefung"));
    auto *layout = new QHBoxLayout(pnPruefung);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(kPruefungLaeuft, pnPruefung));
    pbPruefung = new QProgressBar(pnPruefung);
    pbPruefung->setObjectName(QStringLiteral("pbPruefung"));
    pbPruefung->setMinimumWidth(200);
    layout->addWidget(pbPruefung);
    // The panel sits in the status bar with the text and the progress bar, hidden until lockForRun
    // shows it.
    sb1->addPermanentWidget(pnPruefung, 1);
    pnPruefung->setVisible(false);
}

bool TfrErgebnisMeldung::PruefungLaeuft() const
{
    return acPruefung && acPruefung->isChecked();
}

// While a run goes, only the run's two actions (each cancels it) are on and the pages stay detached.
void TfrErgebnisMeldung::lockForRun(bool locked)
{
    if (locked) {
        m_lockedActions.clear();
        // Only actions that are enabled now are disabled and remembered, so the unlock does not
        // enable actions that were already off; menus are skipped.
        for (QAction *a : findChildren<QAction *>())
            if (a != acPruefung && a != acKomplettPruefung && a->isEnabled() && !a->menu()) {
                a->setEnabled(false);
                m_lockedActions.push_back(a);
            }
    } else {
        for (QAction *a : m_lockedActions)
            a->setEnabled(true);
        m_lockedActions.clear();
    }
    // The whole client area is disabled, so neither the selection nor the pages react during the
    // run.
    clientArea()->setEnabled(!locked);
    acPruefung->setText(locked ? kPruefungAbbrechen : kPruefungDurchfuehren);
    acPruefung->setIcon(PruefungIcon(this, locked));
    pnPruefung->setVisible(locked);
}

void TfrErgebnisMeldung::Pruefung(bool alle)
{
    // The flag is cleared on every way out, early returns and errors included, so the run's action
    // never stays checked.
    ReleaseGuard flagOff([this] { acPruefung->setChecked(false); });
    if (!dmCheck)
        return;
    // Edits not yet stored go first: the run re-reads the reports afterwards.
    if (!postPending())
        return;
    // Header edits are stored too, so the run reads every change.
    if (qrErgebnisHeader->isEditing())
        qrErgebnisHeader->post();

    bool completed = false;
    {
        // Declared before the other guards, this one runs last: after the unlock, the header is
        // reopened for the current match.
        ReleaseGuard restore([this] {
            // The program's end closed the connection: nothing is read any more.
            if (ProgramEnding())
                return;
            // One report again, with its new mark.
            acAlleErgebnismeldungen->setChecked(false);
            m_alle = false;
            setHeaderSql();
            RunGuarded([this] { openHeader(); });
        });
        // The run lets the event loop turn: only its cancel and the menus that offer it stay open.
        const BusyWindow busy(this, {acPruefung, acKomplettPruefung, menuBar()});
        const CloseRefusal refusal(this);
        const RunningJob job(QStringLiteral("Prüfung der Ergebnismeldungen"));
        lockForRun(true);
        ReleaseGuard unlock([this] { lockForRun(false); });
        TPruefungslauf lauf(dmH->coTNLX, *dmCheck, dmH->ActiveSaisonID(), alle);
        // The progress bar counts reports, e.g. 0 to 500 for 500 reports to check.
        pbPruefung->setRange(0, lauf.Anzahl());
        pbPruefung->setValue(0);
        QElapsedTimer slice;
        for (int i = 0; i < lauf.Anzahl(); ++i) {
            // The first report and every slice of 200 ms or more start with a commit and a turn of
            // the event loop, in which a click on the cancel can come.
            if (i == 0 || slice.elapsed() >= kPruefungSliceMs) {
                // Nothing of the run is open while other work runs.
                lauf.Commit();
                ProcessMessages();
                slice.restart();
            }
            // The flag is read after the event loop's turn, so a cancel stops the run before the
            // next report.
            if (!PruefungLaeuft())
                break;
            pbPruefung->setValue(i + 1);
            lauf.Pruefe(i);
        }
        // The marks of the last slice are committed, whether the run finished or was cancelled.
        lauf.Commit();
        // Still checked here means that the run went through without a cancel; only then is the
        // result shown, after the locks are released.
        completed = PruefungLaeuft();
    }
    if (completed)
        ShowPruefungsergebnis();
}

void TfrErgebnisMeldung::DurchschnittBerechnen(bool heim)
{
    // The action is checked again here, as the window state may have changed since it was enabled.
    if (qrErgebnisHeader->currentRow() < 0 ||
        !DurchschnittAngeboten(heim, qrErgebnisHeader->value(QStringLiteral("HEIM_NICHTANGETRETTEN")),
                               qrErgebnisHeader->value(QStringLiteral("GAST_NICHTANGETRETTEN"))))
        return;
    const QString seite = heim ? QStringLiteral("HEIM") : QStringLiteral("GAST");
    // The side's team average is computed for the season up to the report's round.
    const double durchschnitt = Mannschaftsdurchschnitt(dmH->coTNLX, dmH->ActiveSaisonID(),
                                                        headerInt(seite + QStringLiteral("_MANNSCHAFT_ID")), round());
    if (durchschnitt == 0.0) {
        // A zero average is refused with a notice on the guest side and asked about on the home
        // side.
        if (BeiNullDurchschnitt(heim) == NullDurchschnitt::Hinweis) {
            InfoMessage(kDurchschnittNullHinweis);
            return;
        }
        if (!Ui().question(kDurchschnittNullFrage))
            return;
    }
    // Header changes not stored yet go in first, as the header's own post would take them.
    if (qrErgebnisHeader->isEditing())
        qrErgebnisHeader->post();
    DurchschnittUebernehmen(dmH->coTNLX, headerInt(QStringLiteral("ERGEBNISHEADER_ID")), heim, durchschnitt);
    // The write went past the query, so the header is read again and the match list is refilled.
    qrErgebnisHeader->refresh();
    fillWettkampf();
}

// ---- shooter rows ----

void TfrErgebnisMeldung::applyProtection(EditableQuery &q, bool newRow)
{
    // The unlock needs both Ctrl held and the administrator right, as in the header's beforeEdit.
    const bool unlocked = CtrlDown() && CurrentUser.PrgKey == kRechtAdmin;
    RowProtection p;
    if (newRow)
        p = unlocked ? EditProtection(round(), false, true, false) : NewRowProtection(round());
    else
        p = EditProtection(round(), IsJ(q.value(QStringLiteral("ST"))), unlocked,
                           IsJ(q.value(QStringLiteral("ST"))) && round() <= 1 && !unlocked ? furtherReports() : false);
    q.setColumnReadOnly(QStringLiteral("ST"), p.stReadOnly);
    q.setColumnReadOnly(QStringLiteral("TEMP_PASSNR"), p.passNrReadOnly);
    q.setColumnReadOnly(QStringLiteral("GEAENDERT"), p.aenderungReadOnly);
    q.setColumnReadOnly(QStringLiteral("AENDERUNGSGRUND"), p.aenderungReadOnly);
    // The ST lock decides whether the Stamm-Schütze action may be on.
    rowActionsChanged();
}

void TfrErgebnisMeldung::rowNewRecord(EditableQuery &q, bool heim)
{
    // Without a stored report a row cannot be added; SilentAbort stops the insert after the
    // notice.
    if (headerInt(QStringLiteral("ERGEBNISHEADER_ID")) <= 0) {
        InfoMessage(QStringLiteral("Bitte zuerst die Ergebnismeldung anlegen"));
        throw SilentAbort();
    }
    // A new row has no snapshot, and rowBeforePost treats an insert as changed in any case.
    m_rowRead.clear();
    q.setValue(QStringLiteral("ERGEBNISHEADER_ID"), m_headerKey);
    // The pass number starts with the district's prefix, so only the rest has to be typed.
    q.setValue(QStringLiteral("TEMP_PASSNR"), PassNrPrefix(dmH->qrAktiveSaison->value(QStringLiteral("GAUNR")).toInt()));
    applyProtection(q, true);
    if (m_prefilling)
        return;
    DbGrid *grid = heim ? grH : grG;
    // The timer lets the grid show the new row first; then the pass number cell opens with the
    // prefix kept.
    QTimer::singleShot(0, grid, [this, grid] {
        const int col = grid->columnOf(QStringLiteral("TEMP_PASSNR"));
        if (!grid->isVisible() || col < 0 || grid->query()->currentRow() < 0)
            return;
        retypePassNr(grid, grid->model()->index(grid->query()->currentRow(), col));
    });
}

void TfrErgebnisMeldung::rowBeforeEdit(EditableQuery &q)
{
    // This snapshot is what RowChanged compares with in rowBeforePost.
    m_rowRead = Snapshot(q);
    applyProtection(q, false);
}

void TfrErgebnisMeldung::rowBeforePost(EditableQuery &q, bool heim)
{
    ErgebnisZeile zeile;
    zeile.ergebnismeldungId = q.value(QStringLiteral("ERGEBNISMELDUNG_ID"));
    zeile.ergebnisHeaderId = q.value(QStringLiteral("ERGEBNISHEADER_ID")).toInt();
    zeile.passId = q.value(QStringLiteral("PASS_ID")).toInt();
    zeile.tempPassNr = q.value(QStringLiteral("TEMP_PASSNR")).toInt();
    zeile.schuetze = q.value(QStringLiteral("SCHUETZE")).toString();
    zeile.ak = q.text(QStringLiteral("AK")).trimmed();
    zeile.st = q.text(QStringLiteral("ST")).trimmed();
    zeile.mw = q.text(QStringLiteral("MW")).trimmed();
    zeile.ringe = q.value(QStringLiteral("RINGE")).toDouble();
    zeile.ergebnistyp = q.text(QStringLiteral("ERGEBNISTYP")).trimmed();
    zeile.heimMannschaftId = q.value(QStringLiteral("HEIM_MANNSCHAFT_ID"));
    zeile.gastMannschaftId = q.value(QStringLiteral("GAST_MANNSCHAFT_ID"));
    // The values as read are kept, so that only the fields the rules changed are written back
    // below.
    const ErgebnisZeile gelesen = zeile;
    const ZeilenEntscheid entscheid =
        ZeileVorDemSpeichern(dmH->coTNLX, dmCheck, meldungKopf(), heim,
                             IsJ(dmH->qrAktiveSaison->value(QStringLiteral("ZENTELWERTUNG"))), zeile);
    // What the rules completed goes into the row, also into a refused one.
    if (zeile.passId != gelesen.passId)
        q.setValue(QStringLiteral("PASS_ID"), zeile.passId);
    if (zeile.schuetze != gelesen.schuetze)
        q.setValue(QStringLiteral("SCHUETZE"), zeile.schuetze);
    if (zeile.mw != gelesen.mw)
        q.setValue(QStringLiteral("MW"), zeile.mw);
    if (zeile.heimMannschaftId != gelesen.heimMannschaftId)
        q.setValue(QStringLiteral("HEIM_MANNSCHAFT_ID"), zeile.heimMannschaftId);
    if (zeile.gastMannschaftId != gelesen.gastMannschaftId)
        q.setValue(QStringLiteral("GAST_MANNSCHAFT_ID"), zeile.gastMannschaftId);
    if (!entscheid.angenommen) {
        if (!entscheid.hinweis.isEmpty())
            InfoMessage(entscheid.hinweis);
        // A refused row returns the cursor to its pass number once the message has closed;
        // SilentAbort cancels the post and keeps the row in edit.
        passNrCellBack(heim ? grH : grG);
        throw SilentAbort();
    }
    // A new row and a changed stored row both clear the report's verified mark; that is stored
    // with a post of its own on the header.
    const bool changed = q.state() == EditableQuery::State::Insert || RowChanged(m_rowRead, Snapshot(q));
    if (changed && IsJ(qrErgebnisHeader->value(QStringLiteral("GEPRUEFT")))) {
        if (!qrErgebnisHeader->isEditing())
            qrErgebnisHeader->edit();
        qrErgebnisHeader->setValue(QStringLiteral("GEPRUEFT"), QStringLiteral("N"));
        qrErgebnisHeader->post();
    }
}

void TfrErgebnisMeldung::rowAfterPost(bool heim)
{
    for (EditableQuery *q : {qrHErgebnisMeldung, qrGErgebnisMeldung}) {
        // The two system columns are locked again on both pages after any post.
        q->setColumnReadOnly(QStringLiteral("GEAENDERT"), true);
        q->setColumnReadOnly(QStringLiteral("AENDERUNGSGRUND"), true);
    }
    if (m_prefilling)
        return;
    // The database recomputed rings and points of the report.
    if (!qrErgebnisHeader->isEditing())
        qrErgebnisHeader->refresh();
    fillWettkampf();
    // An intermediate post from passNrCellLeft keeps the rows as they are, so the row stays in
    // edit at its place.
    if (m_intermediatePost)
        return;
    // The stored row takes its place in the list's order; the cursor stays on it.
    reReadRows(heim ? grH : grG, [](EditableQuery &rows) { rows.refresh(); });
}

void TfrErgebnisMeldung::reReadRows(DbGrid *grid, const std::function<void(EditableQuery &)> &reRead)
{
    EditableQuery &q = *grid->query();
    // The column is noted before the re-read and set again on the query's current row after it.
    const int column = grid->currentIndex().column();
    reRead(q);
    if (q.currentRow() >= 0 && column >= 0)
        grid->setCurrentIndex(q.index(q.currentRow(), column));
}

void TfrErgebnisMeldung::rowInsert(EditableQuery &q, DbGrid *grid)
{
    if (headerInt(QStringLiteral("ERGEBNISHEADER_ID")) <= 0) {
        InfoMessage(QStringLiteral("Bitte zuerst die Ergebnismeldung anlegen"));
        throw SilentAbort();
    }
    if (q.isEditing()) {
        // The row being typed is stored first; a refused post throws and ends here before append,
        // so the row stays open.
        grid->commitEdit();
        q.post();
    }
    // The new row follows the last one, as the list will order it after its post.
    q.append();
}

void TfrErgebnisMeldung::rowDelete(EditableQuery &q)
{
    // Only a stored row in browse mode can be deleted.
    if (q.currentRow() < 0 || q.isEditing())
        return;
    const bool st = IsJ(q.value(QStringLiteral("ST")));
    // DeleteRefusal gives an empty text when the delete is allowed; furtherReports is asked only
    // for a regular shooter in round 1 or earlier.
    const QString refusal = DeleteRefusal(round(), st, st && round() <= 1 && furtherReports());
    if (!refusal.isEmpty()) {
        InfoMessage(refusal);
        throw SilentAbort();
    }
    if (!Ui().question(QStringLiteral("Wollen Sie wirklich den Datensatz löschen?")))
        return;
    q.remove();
    // The database recomputed the report without the row: the header and the list show it.
    if (!qrErgebnisHeader->isEditing())
        qrErgebnisHeader->refresh();
    fillWettkampf();
}

void TfrErgebnisMeldung::showPass(EditableQuery &q)
{
    const PassOfNr pass = FindPass(dmH->coTNLX, q.value(QStringLiteral("TEMP_PASSNR")).toInt());
    // An unknown pass number leaves the row as it is.
    if (pass.passId <= 0)
        return;
    q.setValue(QStringLiteral("PASS_ID"), pass.passId);
    q.setValue(QStringLiteral("SCHUETZE"), pass.schuetze);
}

void TfrErgebnisMeldung::rowActionsChanged()
{
    // Query signals can call this while the pages are still being built; until every action and
    // the tab widget exist, nothing is done.
    if (!acHPassNrSuchen || !acGPassNrSuchen || !acAuswertungSchuetze || !pc1)
        return;
    acHPassNrSuchen->setEnabled(qrHErgebnisMeldung->isEditing());
    acGPassNrSuchen->setEnabled(qrGErgebnisMeldung->isEditing());
    // The evaluation and the regular-shooter mark follow the visible page; the pass search follows
    // each page's own edit state.
    const EditableQuery *visible = pc1->currentIndex() == 0 ? qrHErgebnisMeldung : qrGErgebnisMeldung;
    acAuswertungSchuetze->setEnabled(visible->currentRow() >= 0);
    const int st = visible->columnIndex(QStringLiteral("ST"));
    acStammSchuetze->setEnabled(visible->isEditing() && st >= 0 && !visible->column(st).readOnly);
}

void TfrErgebnisMeldung::StammSchuetzeUmschalten()
{
    DbGrid *grid = pc1->currentIndex() == 0 ? grH : grG;
    EditableQuery &q = *grid->query();
    const int st = q.columnIndex(QStringLiteral("ST"));
    if (!q.isEditing() || st < 0 || q.column(st).readOnly)
        return;
    // What the open cell holds goes into the row first (the rings just typed).
    grid->commitEdit();
    // Flips the mark between "J" and "N"; any other value, null included, becomes "J".
    q.setValue(QStringLiteral("ST"), IsJ(q.value(QStringLiteral("ST"))) ? QStringLiteral("N") : QStringLiteral("J"));
}

void TfrErgebnisMeldung::AutoEditUmschalten()
{
    if (!postPending())
        return;
    for (DbGrid *grid : {grH, grG}) {
        // Both pages are re-read with their cursor kept, and a current row gets its protection
        // again.
        reReadRows(grid, [](EditableQuery &rows) { rows.refresh(); });
        if (grid->query()->currentRow() >= 0)
            applyProtection(*grid->query(), false);
    }
}

void TfrErgebnisMeldung::PassNrSuchen(bool heim)
{
    EditableQuery &q = heim ? *qrHErgebnisMeldung : *qrGErgebnisMeldung;
    DbGrid *grid = heim ? grH : grG;
    const int column = q.columnIndex(QStringLiteral("TEMP_PASSNR"));
    if (!q.isEditing() || column < 0 || q.column(column).readOnly)
        return;
    grid->commitEdit();
    // The search dialog gets the side's club number; 0 or below means that nothing was chosen.
    const int passNr = SelectPassNr(kRechtJeder, headerInt(heim ? QStringLiteral("HEIM_VEREINSNR") : QStringLiteral("GAST_VEREINSNR")));
    // The row may have left edit while the dialog was open; the cursor then returns to the pass
    // number cell.
    if (passNr <= 0 || !q.isEditing()) {
        passNrCellBack(grid);
        return;
    }
    q.setValue(QStringLiteral("TEMP_PASSNR"), passNr);
    showPass(q);
    FocusIfPossible(grid);
    // On to the rings, as after typing the number.
    const int ringe = q.columnIndex(QStringLiteral("RINGE"));
    if (ringe >= 0)
        grid->setCurrentIndex(q.index(q.currentRow(), ringe));
}

void TfrErgebnisMeldung::AuswertungSchuetze()
{
    DbGrid *grid = pc1->currentIndex() == 0 ? grH : grG;
    EditableQuery &q = *grid->query();
    if (q.currentRow() < 0)
        return;
    // The pass number is read before the post, which may re-order the rows.
    const int passNr = q.value(QStringLiteral("TEMP_PASSNR")).toInt();
    // The evaluation shows and voids stored rows: the row being typed is stored first.
    if (!postRow(grid))
        return;
    ShowAuswertungSchuetze(passNr);
    // The evaluation may have voided rows, so the header, the match list and both pages are read
    // again.
    reReadReport();
    FocusIfPossible(grid);
}

void TfrErgebnisMeldung::reReadReport()
{
    if (!qrErgebnisHeader->isEditing())
        qrErgebnisHeader->refresh();
    fillWettkampf();
    for (DbGrid *grid : {grH, grG})
        reReadRows(grid, [](EditableQuery &rows) { rows.refresh(); });
}

void TfrErgebnisMeldung::sortRows(DbGrid *grid, int logicalColumn)
{
    EditableQuery &q = *grid->query();
    const QString name = logicalColumn >= 0 && logicalColumn < q.columnCountTotal() ? q.column(logicalColumn).name : QString();
    // Only the name and rings headers sort; they pick orderings 0 and 1 set up in createQueries,
    // and other headers do nothing.
    const int ordering = name == QLatin1String("SCHUETZE") ? 0 : name == QLatin1String("RINGE") ? 1 : -1;
    if (ordering < 0 || !postRow(grid))
        return;
    reReadRows(grid, [ordering](EditableQuery &rows) { rows.setOrdering(ordering); });
}

bool TfrErgebnisMeldung::postPending()
{
    // The home page goes first; the first row that fails returns false and the guest page is not
    // tried.
    for (auto [q, g] : {std::pair{qrHErgebnisMeldung, grH}, std::pair{qrGErgebnisMeldung, grG}}) {
        if (!q->isEditing())
            continue;
        bool ok = false;
        RunGuarded([&] {
            g->commitEdit();
            q->post();
            ok = true;
        });
        if (!ok)
            return false;
    }
    // True also when no page was editing.
    return true;
}

void TfrErgebnisMeldung::passNrCellLeft(EditableQuery &q, DbGrid *grid, const QModelIndex &previous,
                                        const QModelIndex &current)
{
    const int col = grid->columnOf(QStringLiteral("TEMP_PASSNR"));
    // Only a move out of the pass number cell to another column of the same row, while editing,
    // looks the pass up.
    if (!q.isEditing() || !previous.isValid() || previous.column() != col || current.column() == col ||
        previous.row() != current.row())
        return;
    const PassOfNr pass = FindPass(dmH->coTNLX, q.value(QStringLiteral("TEMP_PASSNR")).toInt());
    if (pass.passId <= 0) {
        // Typed again once the notice has closed.
        InfoMessage(kPassNrFehlt);
        // The editor opens again after the event loop turns, once the notice has closed.
        QTimer::singleShot(0, grid, [this, grid, previous] { retypePassNr(grid, previous); });
        return;
    }
    q.setValue(QStringLiteral("PASS_ID"), pass.passId);
    q.setValue(QStringLiteral("SCHUETZE"), pass.schuetze);
    const int ringeCol = grid->columnOf(QStringLiteral("RINGE"));
    bool stored = false;
    RunGuarded([&] {
        ReleaseGuard done([this] { m_intermediatePost = false; });
        m_intermediatePost = true;
        // The row is posted and edited again at once, so the rules check the pass now and not only
        // at the end of the row; m_intermediatePost keeps rowAfterPost from re-reading the rows.
        q.post();
        q.edit();
        stored = true;
    });
    if (!stored) {
        // A pass the checks refused (blocked, already in the report) is typed again at once.
        QTimer::singleShot(0, grid, [this, grid, previous] { retypePassNr(grid, previous); });
        return;
    }
    // After the event loop turns, the cursor goes to the rings of the current row.
    QTimer::singleShot(0, grid, [grid, ringeCol] {
        if (grid->query()->currentRow() >= 0 && ringeCol >= 0)
            grid->setCurrentIndex(grid->model()->index(grid->query()->currentRow(), ringeCol));
    });
}

void TfrErgebnisMeldung::retypePassNr(DbGrid *grid, const QModelIndex &cell)
{
    EditableQuery &q = *grid->query();
    // The row must still be in edit and on the same row as the cell; otherwise the timer call does
    // nothing.
    if (!q.isEditing() || !cell.isValid() || cell.row() != q.currentRow())
        return;
    // The district's digits stay unselected, the rest is selected to be typed over; with
    // nothing after them the caret stands behind them and the next digit goes on.
    const QString prefix = QString::number(PassNrPrefix(dmH->qrAktiveSaison->value(QStringLiteral("GAUNR")).toInt()));
    const QString typed = q.value(QStringLiteral("TEMP_PASSNR")).toString();
    // Example: with a prefix "12" and "12345" in the cell, the editor opens with the selection
    // from position 2; a value without the prefix is selected whole.
    grid->editCellText(cell, typed.startsWith(prefix) ? int(prefix.size()) : 0);
}

void TfrErgebnisMeldung::passNrCellBack(DbGrid *grid)
{
    // A persistent index follows the cell if the model changes before the timer fires.
    const QPersistentModelIndex cell = grid->currentIndex();
    if (!grid->query()->isEditing() || !cell.isValid() || cell.column() != grid->columnOf(QStringLiteral("TEMP_PASSNR")))
        return;
    // Once the box or dialog has closed and the window has the keyboard back.
    QTimer::singleShot(0, grid, [this, grid, cell] { retypePassNr(grid, cell); });
}

QColor TfrErgebnisMeldung::AnzahlDurchgaengeColour(EditableQuery *rows, int row)
{
    // An invalid colour means no fill; the delegate then paints only the default.
    if (!dmCheck || row < 0)
        return QColor();
    const bool st = IsJ(rows->valueAt(row, rows->columnIndex(QStringLiteral("ST"))));
    const int vereine = qrGruppe->value(QStringLiteral("ANZAHLVEREINE")).toInt();
    const int chosen = cbDurchgang->currentText().toInt();
    if (!CountColoured(cbShowAnzahlDurchgaenge->isChecked(), st, chosen, vereine))
        return QColor();
    int soll = 0, ist = 0;
    // Soll and ist come back through the references; the target is based on 2 × clubs − 2 matches,
    // e.g. 6 clubs give 10.
    dmCheck->CheckSollKaempfe(rows->valueAt(row, rows->columnIndex(QStringLiteral("PASS_ID"))).toInt(),
                              dmH->ActiveSaisonID(), 2 * vereine - 2,
                              dmH->qrAktiveSaison->value(QStringLiteral("PROZENTREGELUNG")).toDouble(), soll, ist);
    switch (ColourOf(soll, ist)) {
    case CountColour::Red: return kHellrot;
    case CountColour::Green: return kHellgruen;
    default: return QColor();
    }
}

// ---- missing reports ----

void TfrErgebnisMeldung::PrintFehlendeErgebnismeldungen()
{
    QDate date;
    // Cancelling the date dialog returns the 1900-01-01 placeholder, and nothing is printed.
    if (SelectDatum(date) != TfrBase::mrOk || date == QDate(1900, 1, 1))
        return;
    // The chosen day is also stored on the data module as midnight of that day, for the report to
    // read.
    dmH->WettkampfTag = QDateTime(date, QTime(0, 0));
    qrFehlende->close();
    qrFehlende->setParam(QStringLiteral("wettkampftag"), date);
    qrFehlende->setParam(QStringLiteral("SaisonID"), dmH->ActiveSaisonID());
    qrFehlende->open();
    // The query is moved to its first row before the report is previewed.
    qrFehlende->first();
    CallPrintReport(rfFehlendeErgebnismeldungen, PrintMode::Vorschau, this, QStringLiteral("WelcheErgebnismeldungFehlt"));
}

int TfrErgebnisMeldung::SelectDatum(QDate &date)
{
    TfrDatumauswahl dialog;
    const int result = dialog.showModal();
    // Without a chosen day the date is set to 1900-01-01, which the caller checks.
    date = result == TfrBase::mrOk ? dialog.Calendar->selectedDate() : QDate(1900, 1, 1);
    return result;
}
