/*
 * Sets up the club window: a list of clubs joined with their district, a detail panel with a
 * district chooser, and a menu action that gives access codes to clubs of the active season's
 * district that lack one. Before a club is posted, an empty second or short name is filled from
 * the other one or from the club's name. In multi-selection mode, shown modally, activating a row
 * toggles a mark kept as a VEREIN_ID in m_marks, a delegate paints the marked rows and Enter takes
 * the choice over. SelectVereine then returns the marked keys in query order, and NewAccessCode
 * draws the codes.
 */
#include "Vereine.h"

#include "DM0.h"
#include "Errors.h"
#include "Gaue.h"
#include "GuardedConnect.h"
#include "Query.h"
#include "ReportFormular.h"
#include "UserInteraction.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRandomGenerator>
#include <QToolButton>

namespace {
// Paints marked rows of the multi-selection picker; its cells take what they type as every grid's do.
class MarkDelegate : public FieldDelegate
{
public:
    // The delegate keeps a pointer to the window so that it can ask, for each painted row, whether
    // that row is marked.
    MarkDelegate(TfrVereine *window, QObject *parent)
        : FieldDelegate(parent)
        , m_window(window)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The highlight is filled first and the standard painting then draws the cell's text over
        // it.
        if (m_window->isMarked(index.row()))
            painter->fillRect(option.rect, QColor(0xFF, 0xE0, 0x80));
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    // The window is not owned here; the delegate's parent is the window's own grid.
    TfrVereine *m_window;
};
} // namespace

int NewAccessCode()
{
    // Uniform in 0..9998, drawn again until above 1000.
    for (;;) {
        // bounded(9999) returns 0 to 9998 inclusive.
        const int n = int(QRandomGenerator::system()->bounded(9999));
        // Example: a draw of 1000 is rejected and drawn again, while 1001 is returned. Results are
        // therefore always four-digit numbers from 1001 to 9998.
        if (n > 1000)
            return n;
    }
}

TfrVereine::TfrVereine(QWidget *parent, bool multiSelection)
    : TfrListBase(parent)
    , m_multiSelection(multiSelection)
{
    // This is an inner join, so a club whose GAU_ID matches no district does not appear in the
    // list at all.
    qr1->setSql(QStringLiteral(
        "SELECT G.GAU, G.BEZIRKNR, G.GAUNR, V.VEREIN_ID, V.VEREINSNR, V.VEREIN, V.KURZNAME, V.ZWEITNAME, V.GAU_ID, "
        "V.STAENDE_10M, V.STAENDE_25M, V.DBASECHECKSUM, V.DBASEABGLEICH, V.CHECKSUM, V.OFFLINEMELDERPASSWORT, "
        "V.SPERREN_MD, V.MANUELLENEUANLAGE, V.MAXDURCHGAENGE FROM VEREINE V JOIN GAUE G ON (G.GAU_ID = V.GAU_ID) FOR UPDATES"));
    // Edits are written to table VEREINE by key VEREIN_ID, and new keys come from generator
    // GEN_VEREINE_ID.
    qr1->setKeyLink(QStringLiteral("VEREINE"), QStringLiteral("VEREIN_ID"));
    qr1->setGeneratorLink(QStringLiteral("GEN_VEREINE_ID"));
    for (const char *hidden : {"DBASECHECKSUM", "DBASEABGLEICH", "CHECKSUM", "VEREIN_ID", "GAU_ID"})
        qr1->setColumnHidden(QString::fromLatin1(hidden), true);
    // Pairs of a query column and the label shown for it in the grid.
    const std::pair<const char *, const char *> labels[] = {
        {"OFFLINEMELDERPASSWORT", "Offline-Melder Passwort"}, {"GAU", "Gau"}, {"BEZIRKNR", "BezirkNr"},
        {"GAUNR", "GauNr"}, {"VEREINSNR", "VereinNr"}, {"VEREIN", "Verein"}, {"KURZNAME", "Kurzname"},
        {"ZWEITNAME", "Zweitname"}, {"STAENDE_10M", "10m Stände"}, {"STAENDE_25M", "25m Stände"},
        {"SPERREN_MD", "Sperren"}, {"MANUELLENEUANLAGE", "Manuell neu angelegt"}, {"MAXDURCHGAENGE", "Max Heimrecht"},
    };
    // fromUtf8 keeps umlauts such as the one in "Stände" intact.
    for (const auto &[column, label] : labels)
        qr1->setDisplayLabel(QString::fromLatin1(column), QString::fromUtf8(label));
    // Checksums start at 0 and both flags at "N" for a new club.
    qr1->setDefaultValue(QStringLiteral("DBASECHECKSUM"), 0);
    qr1->setDefaultValue(QStringLiteral("DBASEABGLEICH"), QStringLiteral("N"));
    qr1->setDefaultValue(QStringLiteral("CHECKSUM"), 0);
    qr1->setDefaultValue(QStringLiteral("SPERREN_MD"), QStringLiteral("N"));
    // Every club created here counts as created by hand.
    qr1->onNewRecord = [](EditableQuery &q) { q.setValue(QStringLiteral("MANUELLENEUANLAGE"), QStringLiteral("J")); };

    addSortChoice(QStringLiteral("GAU"), QStringLiteral("G.GAU"), QStringLiteral("GAU"));
    addSortChoice(QStringLiteral("VEREINSNR"), QStringLiteral("V.VEREINSNR"), QStringLiteral("VEREINSNR"));
    addSortChoice(QStringLiteral("VEREIN"), QStringLiteral("V.VEREIN"), QStringLiteral("VEREIN"));
    addSortChoice(QStringLiteral("KURZNAME"), QStringLiteral("V.KURZNAME"), QStringLiteral("KURZNAME"));
    addSortChoice(QStringLiteral("STAENDE_10M"), QStringLiteral("V.STAENDE_10M"), QStringLiteral("STAENDE_10M"));
    addSortChoice(QStringLiteral("STAENDE_25M"), QStringLiteral("V.STAENDE_25M"), QStringLiteral("STAENDE_25M"));
    addSortChoice(QStringLiteral("Gau_Verein"), QStringLiteral("G.GAU, V.VEREIN"), QString(), false);
    qr1->setOrdering(2);
    setPrintOrdering(12);
    // The club's teams are named after its second name in the schedule and after its short name
    // in the pool and the evaluations: a club stored without one takes the other, or its name.
    // Set before the checksum is taken, so that a new club does not count as changed.
    qr1->beforePost = [](EditableQuery &q) {
        // A column counts as empty when its text is empty after trimming, so a value made only of
        // spaces is replaced too.
        const auto fill = [&q](const char *column, std::initializer_list<const char *> from) {
            if (!q.value(QString::fromLatin1(column)).toString().trimmed().isEmpty())
                return;
            // The first source with non-blank text wins. If all sources are blank, the column
            // stays as it is.
            for (const char *other : from) {
                const QVariant name = q.value(QString::fromLatin1(other));
                if (!name.toString().trimmed().isEmpty()) {
                    q.setValue(QString::fromLatin1(column), name);
                    return;
                }
            }
        };
        // Example: ZWEITNAME blank, KURZNAME "SV Nord" gives ZWEITNAME "SV Nord". With both blank,
        // ZWEITNAME takes VEREIN.
        fill("ZWEITNAME", {"KURZNAME", "VEREIN"});
        // Runs second, so it sees a ZWEITNAME filled a line earlier: with both names blank,
        // KURZNAME also ends up as VEREIN.
        fill("KURZNAME", {"ZWEITNAME", "VEREIN"});
    };
    setChecksumTable(QStringLiteral("VEREINE"));
    setReport(rfVereine, QStringLiteral("Liste aller Vereine"), QStringLiteral("Vereine"));
    // Makes qr1 available to the report under the name Vereine, with these columns.
    registerReportDataset(QStringLiteral("Vereine"), qr1,
                          {QStringLiteral("GAU"), QStringLiteral("BEZIRKNR"), QStringLiteral("GAUNR"),
                           QStringLiteral("VEREIN_ID"), QStringLiteral("VEREINSNR"), QStringLiteral("VEREIN"),
                           QStringLiteral("KURZNAME"), QStringLiteral("ZWEITNAME"), QStringLiteral("GAU_ID"),
                           QStringLiteral("STAENDE_10M"), QStringLiteral("STAENDE_25M"), QStringLiteral("DBASECHECKSUM"),
                           QStringLiteral("DBASEABGLEICH"), QStringLiteral("CHECKSUM"),
                           QStringLiteral("OFFLINEMELDERPASSWORT")});
    setLayoutStore(QStringLiteral("TfrVereine"), {{QStringLiteral("gr1.GridLinks"), gr1}});

    gbDetail->setTitle(QStringLiteral("Verein"));
    // The district fields come from the GAUE join and are filled through the district chooser.
    auto *district = new QGroupBox(QStringLiteral("Gau-Angehörigkeit des Vereines"), gbDetail);
    auto *districtLayout = new QFormLayout(district);
    for (const auto &[column, label] : {std::pair{"BEZIRKNR", "BezirkNr"}, std::pair{"GAUNR", "GauNr"}, std::pair{"GAU", "Gau"}})
        districtLayout->addRow(QString::fromLatin1(label), new DbEdit(qr1, QString::fromLatin1(column), district));
    acGauAuswaehlen = new QAction(QStringLiteral("Gau auswählen"), this);
    acGauAuswaehlen->setObjectName(QStringLiteral("acGauAuswaehlen"));
    auto *chooseButton = new QToolButton(district);
    chooseButton->setDefaultAction(acGauAuswaehlen);
    districtLayout->addRow(QString(), chooseButton);
    // The action is enabled only while editing (see the stateChanged connection below).
    GuardedConnect(acGauAuswaehlen, &QAction::triggered, this, &TfrVereine::chooseDistrict);
    detailLayout->addRow(district);

    // The number's label is built by hand so that it can be bold.
    QLabel *numberLabel = new QLabel(QStringLiteral("VereinNr"), gbDetail);
    QFont bold = numberLabel->font();
    bold.setBold(true);
    numberLabel->setFont(bold);
    auto *number = new DbEdit(qr1, QStringLiteral("VEREINSNR"), gbDetail);
    detailLayout->addRow(numberLabel, number);
    // The query's caption for VEREINSNR is taken from the label's text, so both show the same
    // wording.
    qr1->setFieldCaption(QStringLiteral("VEREINSNR"), numberLabel->text());
    // Result files and imports find a club by its number.
    qr1->setUniqueColumn(QStringLiteral("VEREINSNR"), QStringLiteral("VEREIN"));
    addDetailEdit(QStringLiteral("KURZNAME"), QStringLiteral("Kurzname"));
    addDetailEdit(QStringLiteral("VEREIN"), QStringLiteral("Verein"));
    addDetailEdit(QStringLiteral("ZWEITNAME"), QStringLiteral("Zweitname"));
    addDetailEdit(QStringLiteral("STAENDE_10M"), QStringLiteral("10m Stände"));
    addDetailEdit(QStringLiteral("STAENDE_25M"), QStringLiteral("25m Stände"));
    addDetailEdit(QStringLiteral("MAXDURCHGAENGE"), QStringLiteral("Max Heimrecht"));
    // Explanatory text placed under the MAXDURCHGAENGE field.
    detailLayout->addRow(QString(), new QLabel(QStringLiteral("um in Heimrecht-Spiegel\ndie Farbe zu setzen"), gbDetail));
    addDetailEdit(QStringLiteral("OFFLINEMELDERPASSWORT"), QStringLiteral("Offline-Melder Passwort"));
    addDetailCheckBox(QStringLiteral("SPERREN_MD"), QStringLiteral("Sperren"));
    auto *warning = new QLabel(QStringLiteral(
        "ACHTUNG: Das sperren bedeutet das bei den Auswertungen\n"
        "die Paarungen dieses Vereines in den Mannschafts-\n"
        "Durchschnittstabellen nicht erscheinen. Nur für den\n"
        "virtuellen Verein \"Frei\" gedacht!"), gbDetail);
    // The lock warning is shown in red under the Sperren check box.
    warning->setStyleSheet(QStringLiteral("color: red;"));
    detailLayout->addRow(QString(), warning);
    addDetailCheckBox(QStringLiteral("MANUELLENEUANLAGE"), QStringLiteral("Manuell neu angelegt"));

    acPasswoerterGen = new QAction(QStringLiteral("Passwörter für den Gau generieren"), this);
    acPasswoerterGen->setObjectName(QStringLiteral("acPasswoerterGen"));
    GuardedConnect(acPasswoerterGen, &QAction::triggered, this, &TfrVereine::GenPasswort);
    // The code generator goes into the form menu just before acBeenden.
    mnFormular->insertAction(acBeenden, acPasswoerterGen);

    setGridColumns({{QStringLiteral("GAU"), 127}, {QStringLiteral("VEREINSNR"), 84}, {QStringLiteral("ZWEITNAME"), 195},
                    {QStringLiteral("KURZNAME"), 194}, {QStringLiteral("STAENDE_10M"), 98}, {QStringLiteral("STAENDE_25M"), 94}});
    // The tooltip is set only after the data is open. The i >= 0 test skips it when the column
    // cannot be found.
    openData();
    if (const int i = qr1->columnIndex(QStringLiteral("SPERREN_MD")); i >= 0)
        qr1->setHeaderData(i, Qt::Horizontal, QStringLiteral("Sperren für Mannschaften Durchschnittstabelle"), Qt::ToolTipRole);
    // The marking delegate is installed only for the multi-selection picker; the single picker
    // keeps the grid's normal painting.
    if (m_multiSelection)
        gr1->setItemDelegate(new MarkDelegate(this, gr1));
    // Each state change of qr1 enables the district chooser only in edit or insert state.
    GuardedConnect(qr1, &EditableQuery::stateChanged, this, [this] {
        acGauAuswaehlen->setEnabled(qr1->isEditing());
    });
    // Starts disabled, because the connection reacts only to later state changes.
    acGauAuswaehlen->setEnabled(false);
    // The cursor starts in the club number field.
    number->setFocus();
    resize(980, 560);
}

void TfrVereine::chooseDistrict()
{
    // Does nothing in browse mode. The picked GAU_ID is written, and the lookup query fills the
    // district's name and numbers.
    if (qr1->isEditing())
        setChosenKey(QStringLiteral("GAU_ID"), SelectGau(kRechtJeder),
                     QStringLiteral("SELECT GAU, BEZIRKNR, GAUNR FROM GAUE WHERE GAU_ID = :ID"),
                     {QStringLiteral("GAU"), QStringLiteral("BEZIRKNR"), QStringLiteral("GAUNR")});
}

void TfrVereine::GenPasswort()
{
    // The wait cursor is restored on every path, because both try blocks catch std::exception and
    // the restore follows them.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        // A separate query on the same connection works on the district's clubs, so qr1's position
        // and state are left alone.
        EditableQuery codes(dmH->coTNLX);
        codes.setSql(QStringLiteral("SELECT VEREIN_ID, OFFLINEMELDERPASSWORT, GAU_ID, VEREINSNR, VEREIN FROM VEREINE "
                                    "WHERE GAU_ID = :GAU_ID ORDER BY VEREIN_ID FOR UPDATES"));
        codes.setKeyLink(QStringLiteral("VEREINE"), QStringLiteral("VEREIN_ID"));
        // Without an active season the parameter is 0.
        codes.setParam(QStringLiteral("GAU_ID"), dmH->ActiveSaisonID() > 0
                                                     ? dmH->qrAktiveSaison->value(QStringLiteral("GAU_ID"))
                                                     : QVariant(0));
        codes.open();
        // All rows are fetched first so that rowCount covers every club of the district.
        codes.fetchAll();
        // The loop stops at the first failure. Codes stored for earlier rows remain in place.
        for (int row = 0; row < codes.rowCount() && failure.isEmpty(); ++row) {
            codes.setCurrentRow(row);
            // Clubs that already have a code keep it; only null codes are replaced.
            if (!codes.value(QStringLiteral("OFFLINEMELDERPASSWORT")).isNull())
                continue;
            try {
                codes.edit();
                codes.setValue(QStringLiteral("OFFLINEMELDERPASSWORT"), QString::number(NewAccessCode()));
                codes.post();
            } catch (const std::exception &e) {
                // The failed edit is cancelled, and the message names that club by number and
                // name.
                codes.cancel();
                failure = QStringLiteral("Das Passwort des Vereins %1 %2 konnte nicht gespeichert werden:\n%3")
                              .arg(codes.text(QStringLiteral("VEREINSNR")), codes.text(QStringLiteral("VEREIN")),
                                   ExceptionText(e));
            }
        }
    } catch (const std::exception &e) {
        // Errors while opening or reading the query end up here instead.
        failure = ExceptionText(e);
    }
    QApplication::restoreOverrideCursor();
    // Reloads the list so that the new codes appear in qr1.
    qr1->refresh();
    // "fertig" only when every code was stored.
    if (failure.isEmpty())
        InfoMessage(QStringLiteral("fertig"));
    else
        Ui().error(failure);
}

bool TfrVereine::isMarked(int row) const
{
    // A row whose VEREIN_ID is null is never marked.
    const QVariant key = qr1->valueAt(row, qr1->columnIndex(QStringLiteral("VEREIN_ID")));
    return !key.isNull() && m_marks.contains(key.toInt());
}

void TfrVereine::toggleMark(int row)
{
    const QVariant key = qr1->valueAt(row, qr1->columnIndex(QStringLiteral("VEREIN_ID")));
    if (key.isNull())
        return;
    // remove returns false when the key was not marked, and only then is it inserted. Each call
    // therefore flips the mark.
    if (!m_marks.remove(key.toInt()))
        m_marks.insert(key.toInt());
    // Repaints the grid so that the delegate draws the new highlight.
    gr1->viewport()->update();
}

QList<int> TfrVereine::markedKeys()
{
    QList<int> keys;
    // Every row is fetched so that marks on rows not loaded yet are found too.
    qr1->fetchAll();
    const int column = qr1->columnIndex(QStringLiteral("VEREIN_ID"));
    for (int row = 0; row < qr1->rowCount(); ++row) {
        const int key = qr1->valueAt(row, column).toInt();
        // Only keys of rows in the current result are returned; marks of clubs no longer listed
        // are dropped.
        if (m_marks.contains(key))
            keys.append(key);
    }
    return keys;
}

void TfrVereine::gridRowActivated(int row)
{
    // In the modal multi-selection picker, activating a row toggles its mark instead of doing the
    // base action.
    if (m_multiSelection && isShownModally()) {
        toggleMark(row);
        return;
    }
    TfrListBase::gridRowActivated(row);
}

bool TfrVereine::handleEnterKey(QKeyEvent *event)
{
    // In browse state with the grid shown in a modal window, Enter takes the current choice over
    // and the key is consumed.
    if (gridVisible() && qr1->state() == EditableQuery::State::Browse && isShownModally()) {
        takeOver();
        return true;
    }
    return TfrListBase::handleEnterKey(event);
}

void TfrVereine::showDistrictClubs()
{
    // Hides the grid, clears any earlier criteria, searches by the active season's GAUNR and then
    // shows the results.
    showGrid(false);
    qr1->enterSearch();
    qr1->clearCriteria();
    qr1->setCriterion(QStringLiteral("GAUNR"), dmH->qrAktiveSaison->text(QStringLiteral("GAUNR")));
    runSearchAndShowGrid();
}

int SelectVerein(int requiredLevel, bool number)
{
    // The number flag chooses whether VEREINSNR or VEREIN_ID of the chosen row is returned.
    return SelectFromList<TfrVereine, int>(requiredLevel, [number](TfrVereine &w) {
        return w.qr1->value(number ? QStringLiteral("VEREINSNR") : QStringLiteral("VEREIN_ID")).toInt();
    });
}

int SelectVereine(int requiredLevel, QStringList &vereinIds)
{
    // The rights are checked before any window is built.
    CheckRights(requiredLevel);
    // A stack window in multi-selection mode that shows the active district's clubs at the start.
    TfrVereine window(nullptr, true);
    window.setObjectName(QStringLiteral("frVereine"));
    window.showDistrictClubs();
    const int result = window.showModal();
    // Only with mrOk are the marked keys appended. vereinIds is not cleared, so its earlier
    // entries stay before them.
    if (result == TfrBase::mrOk)
        for (int key : window.markedKeys())
            vereinIds.append(QString::number(key));
    return result;
}
