/*
 * Sets up the second-club window: entries that link a pass to a club and a discipline, listed with
 * outer joins to the three tables. Each entry is edited through three chooser boxes, each of which
 * fills one key and its looked-up columns. A beforePost hook refuses a new entry until all three
 * keys are set and names the missing ones in one German sentence built by MissingChoices. The
 * choosers are enabled only while the row is edited or inserted. Printing cuts the checksum
 * display off from row changes during the print walk and refreshes it once afterwards.
 */
#include "Zweitvereine.h"

#include "Disziplinen.h"
#include "DM0.h"
#include "GuardedConnect.h"
#include "Paesse.h"
#include "ReleaseGuard.h"
#include "ReportFormular.h"
#include "Vereine.h"

#include <QToolButton>

namespace {
// Choice 1 ascending (VEREIN) at first, choice 12 ("Print") in print.
constexpr int kInitialOrdering = 0;
constexpr int kPrintOrdering = 20;

// The choices a new entry lacks, as the sentence names them: "den Verein und die Disziplin".
QString MissingChoices(const EditableQuery &q)
{
    // A key counts as missing when its value converts to 0 or less, which includes null.
    QStringList missing;
    const std::pair<const char *, const char *> choices[] = {
        {"PASS_ID", "den Schützen"}, {"VEREIN_ID", "den Verein"}, {"DISZIPLIN_ID", "die Disziplin"}};
    for (const auto &[column, name] : choices)
        if (q.value(QString::fromLatin1(column)).toInt() <= 0)
            missing.append(QString::fromUtf8(name));
    // Example: with all three missing the result is "den Schützen, den Verein und die Disziplin";
    // with two, "den Verein und die Disziplin".
    if (missing.size() > 1)
        return missing.mid(0, missing.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" und ") + missing.last();
    // A single missing choice is returned as it is, and with none missing the result is an empty
    // string.
    return missing.join(QString());
}

const ChoiceDelegate::Choices &GeschlechtTexte()
{
    // The table is built on the first call and shared by reference.
    static const ChoiceDelegate::Choices choices = {{QStringLiteral("M"), QStringLiteral("Mänlich")},
                                                    {QStringLiteral("W"), QStringLiteral("Weiblich")}};
    return choices;
}
} // namespace

// %1 receives the text from MissingChoices.
const QString TfrZweitvereine::kEintragUnvollstaendig =
    QStringLiteral("Der Zweitverein kann so nicht gespeichert werden: bitte wählen Sie noch %1 aus.");

TfrZweitvereine::TfrZweitvereine(QWidget *parent)
    : TfrListBase(parent)
{
    // Outer joins: entries whose club, pass or discipline is missing are listed too.
    qr1->setSql(QStringLiteral(
        "SELECT Z.ZWEITVEREIN_ID, Z.PASS_ID, Z.VEREIN_ID, Z.DISZIPLIN_ID, Z.DBASECHECKSUM, Z.DBASEABGLEICH, Z.CHECKSUM, "
        "V.VEREIN, V.VEREINSNR, P.PASSNR, P.NAMEN, P.VORNAME, P.GEBURTSDATUM, P.GESCHLECHT, D.WETTKAMPFNR, D.DISZIPLIN "
        "FROM ZWEITVEREINE Z LEFT OUTER JOIN VEREINE V ON (V.VEREIN_ID = Z.VEREIN_ID) "
        "LEFT OUTER JOIN PASS P ON (P.PASS_ID = Z.PASS_ID) "
        "LEFT OUTER JOIN DISZIPLINEN D ON (D.DISZIPLIN_ID = Z.DISZIPLIN_ID) FOR UPDATES"));
    // Edits are written to table ZWEITVEREINE by key ZWEITVEREIN_ID, with new keys from
    // GEN_ZWEITVEREINE_ID.
    qr1->setKeyLink(QStringLiteral("ZWEITVEREINE"), QStringLiteral("ZWEITVEREIN_ID"));
    qr1->setGeneratorLink(QStringLiteral("GEN_ZWEITVEREINE_ID"));
    for (const char *hidden :
         {"ZWEITVEREIN_ID", "PASS_ID", "VEREIN_ID", "DISZIPLIN_ID", "DBASECHECKSUM", "DBASEABGLEICH", "CHECKSUM"})
        qr1->setColumnHidden(QString::fromLatin1(hidden), true);
    qr1->setDefaultValue(QStringLiteral("DBASEABGLEICH"), QStringLiteral("N"));

    const std::pair<const char *, const char *> choices[] = {
        {"VEREIN", "V.VEREIN"},           {"VEREINSNR", "V.VEREINSNR"},       {"PASSNR", "P.PASSNR"},
        {"NAMEN", "P.NAMEN"},             {"VORNAME", "P.VORNAME"},           {"GEBURTSDATUM", "P.GEBURTSDATUM"},
        {"GESCHLECHT", "P.GESCHLECHT"},   {"WETTKAMPFNR", "D.WETTKAMPFNR"}, {"DISZIPLIN", "D.DISZIPLIN"},
    };
    // Each joined column becomes a sort choice under its own name, ordered by its aliased column.
    for (const auto &[column, orderBy] : choices)
        addSortChoice(QString::fromLatin1(column), QString::fromLatin1(orderBy), QString::fromLatin1(column));
    // The combined choices pass false and belong to no single column.
    addSortChoice(QStringLiteral("VEREIN_PASSNR"), QStringLiteral("V.VEREIN, P.PASSNR"), QString(), false);
    addSortChoice(QStringLiteral("VEREIN_NAMEN"), QStringLiteral("V.VEREIN, P.NAMEN"), QString(), false);
    addSortChoice(QStringLiteral("Print"), QStringLiteral("P.NAMEN, P.VORNAME, P.PASSNR, D.WETTKAMPFNR"), QString(), false);
    qr1->setOrdering(kInitialOrdering);
    setPrintOrdering(kPrintOrdering);
    // A new entry gives a pass the right for one club in one discipline: all three are needed.
    // Older entries that lack one stay as they are and can still be corrected.
    qr1->beforePost = [](EditableQuery &q) {
        // Only rows being inserted are checked; edits of existing rows always pass.
        if (q.state() != EditableQuery::State::Insert)
            return;
        const QString missing = MissingChoices(q);
        if (missing.isEmpty())
            return;
        // The message is shown first, and SilentAbort then stops the post.
        InfoMessage(kEintragUnvollstaendig.arg(missing));
        throw SilentAbort();
    };
    setChecksumTable(QStringLiteral("ZWEITVEREINE"));
    setReport(rfZweitvereine, QStringLiteral("Liste aller Pässe"), QStringLiteral("Zweitvereine"));
    // Makes qr1 available to the report under the name Zweitvereine2, with these columns.
    registerReportDataset(QStringLiteral("Zweitvereine2"), qr1,
                          {QStringLiteral("ZWEITVEREIN_ID"), QStringLiteral("PASS_ID"), QStringLiteral("VEREIN_ID"),
                           QStringLiteral("DISZIPLIN_ID"), QStringLiteral("DBASECHECKSUM"), QStringLiteral("DBASEABGLEICH"),
                           QStringLiteral("CHECKSUM"), QStringLiteral("VEREIN"), QStringLiteral("VEREINSNR"),
                           QStringLiteral("PASSNR"), QStringLiteral("NAMEN"), QStringLiteral("VORNAME"),
                           QStringLiteral("GEBURTSDATUM"), QStringLiteral("GESCHLECHT"), QStringLiteral("WETTKAMPFNR"),
                           QStringLiteral("DISZIPLIN")});
    setLayoutStore(QStringLiteral("TfrZweitvereine"), {{QStringLiteral("gr1.GridLinks"), gr1}});

    // Builds one titled box holding the given fields and a button, and adds it to the detail form.
    // The new action is stored through the reference parameter.
    auto chooser = [this](const QString &title, const QString &actionText, const QString &actionName,
                          const QList<std::pair<QString, QWidget *>> &fields, QAction *&action) {
        auto *box = new QGroupBox(title, gbDetail);
        auto *layout = new QFormLayout(box);
        for (const auto &[label, field] : fields) {
            // The fields are created without a parent and are moved into the box here.
            field->setParent(box);
            layout->addRow(label, field);
        }
        action = new QAction(actionText, this);
        action->setObjectName(actionName);
        auto *button = new QToolButton(box);
        button->setDefaultAction(action);
        layout->addRow(QString(), button);
        detailLayout->addRow(box);
    };
    // Pairs a column name, used as the row label, with a new edit bound to that column of qr1.
    auto edit = [this](const char *column) {
        return std::pair<QString, QWidget *>{QString::fromLatin1(column), new DbEdit(qr1, QString::fromLatin1(column))};
    };
    // The title is left empty because each chooser box carries its own.
    gbDetail->setTitle(QString());
    chooser(QStringLiteral("Zweitverein"), QStringLiteral("Verein auswählen"), QStringLiteral("acVereinAuswaehlen"),
            {edit("VEREINSNR"), edit("VEREIN")}, acVereinAuswaehlen);
    // The gender field shows its texts through a choice combo box instead of a plain edit.
    chooser(QStringLiteral("Schütze"), QStringLiteral("Schütze auswählen"), QStringLiteral("acSchuetzeAuswaehlen"),
            {edit("PASSNR"), edit("VORNAME"), edit("NAMEN"),
             {QStringLiteral("GESCHLECHT"), new DbChoiceCombo(qr1, QStringLiteral("GESCHLECHT"), GeschlechtTexte())},
             edit("GEBURTSDATUM")},
            acSchuetzeAuswaehlen);
    chooser(QStringLiteral("Disziplin"), QStringLiteral("Disziplin auswählen"), QStringLiteral("acDisziplinAuswaehlen"),
            {edit("WETTKAMPFNR"), edit("DISZIPLIN")}, acDisziplinAuswaehlen);
    // The actions exist only after the chooser calls, so they are connected here.
    GuardedConnect(acVereinAuswaehlen, &QAction::triggered, this, &TfrZweitvereine::chooseClub);
    GuardedConnect(acSchuetzeAuswaehlen, &QAction::triggered, this, &TfrZweitvereine::choosePass);
    GuardedConnect(acDisziplinAuswaehlen, &QAction::triggered, this, &TfrZweitvereine::chooseDiscipline);

    // The PASSNR column is kept at least as wide as the text kLongestPassNr.
    gr1->setColumnMinimumText(QStringLiteral("PASSNR"), QString::fromLatin1(kLongestPassNr));
    setGridColumns({{QStringLiteral("VEREINSNR"), 79}, {QStringLiteral("VEREIN"), 202}, {QStringLiteral("PASSNR"), 72},
                    {QStringLiteral("NAMEN"), 204}, {QStringLiteral("VORNAME"), 206},
                    {QStringLiteral("GEBURTSDATUM"), 108}, {QStringLiteral("GESCHLECHT"), 84},
                    {QStringLiteral("WETTKAMPFNR"), 103}, {QStringLiteral("DISZIPLIN"), 204}});
    openData();
    // All three choosers are enabled only in edit or insert state.
    auto enableChoices = [this] {
        for (QAction *a : {acVereinAuswaehlen, acSchuetzeAuswaehlen, acDisziplinAuswaehlen})
            a->setEnabled(qr1->isEditing());
    };
    GuardedConnect(qr1, &EditableQuery::stateChanged, this, enableChoices);
    // Called once here to set the starting state, since the connection reacts only to later
    // changes.
    enableChoices();
    resize(1100, 560);
}

void TfrZweitvereine::chooseClub()
{
    // Does nothing in browse mode. The picked VEREIN_ID is written, and the club's name and number
    // are looked up.
    if (qr1->isEditing())
        setChosenKey(QStringLiteral("VEREIN_ID"), SelectVerein(kRechtJeder),
                     QStringLiteral("SELECT VEREIN, VEREINSNR FROM VEREINE WHERE VEREIN_ID = :ID"),
                     {QStringLiteral("VEREIN"), QStringLiteral("VEREINSNR")});
}

void TfrZweitvereine::choosePass()
{
    // SelectPass returns a PASS_ID, and its row supplies the number, names, date of birth and
    // gender.
    if (qr1->isEditing())
        setChosenKey(QStringLiteral("PASS_ID"), SelectPass(kRechtJeder),
                     QStringLiteral("SELECT PASSNR, NAMEN, VORNAME, GEBURTSDATUM, GESCHLECHT FROM PASS WHERE PASS_ID = :ID"),
                     {QStringLiteral("PASSNR"), QStringLiteral("NAMEN"), QStringLiteral("VORNAME"),
                      QStringLiteral("GEBURTSDATUM"), QStringLiteral("GESCHLECHT")});
}

void TfrZweitvereine::chooseDiscipline()
{
    // The picked DISZIPLIN_ID is written, with the discipline's number and name.
    if (qr1->isEditing())
        setChosenKey(QStringLiteral("DISZIPLIN_ID"), SelectDisziplin(kRechtJeder),
                     QStringLiteral("SELECT WETTKAMPFNR, DISZIPLIN FROM DISZIPLINEN WHERE DISZIPLIN_ID = :ID"),
                     {QStringLiteral("WETTKAMPFNR"), QStringLiteral("DISZIPLIN")});
}

void TfrZweitvereine::Print(PrintMode mode)
{
    // The walk through the rows leaves the "Verändert!" display alone.
    m_printing = true;
    // While disconnected, the row changes of the print walk do not reach the checksum display.
    disconnect(qr1, &EditableQuery::currentValuesChanged, this, &TfrListBase::updateChecksumDisplay);
    // Reconnects the display, clears m_printing and updates the display once for the row that is
    // then current.
    ReleaseGuard restore([this] {
        GuardedConnect(qr1, &EditableQuery::currentValuesChanged, this, &TfrListBase::updateChecksumDisplay);
        m_printing = false;
        updateChecksumDisplay();
    });
    TfrListBase::Print(mode);
    restore.release();
}
