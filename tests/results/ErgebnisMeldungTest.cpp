// The result-report entry window driven through its widgets: match choice, "Einfügen",
// shooter rows typed by keyboard, the checks before post and the protection of regular shooters.
#include "AppFixture.h"
#include "CheckModule.h"
#include "ErgebnisMeldung.h"
#include "ErgebnisMeldungRules.h"
#include "LeagueData.h"
#include "Readini.h"
#include "ReportPreview.h"
#include "WidgetDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QCalendarWidget>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace Drive;

namespace {

class ErgebnisMeldungWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.connect();
        d = std::make_unique<LeagueData>(app.dm->coTNLX);
        saison = d->saison(QStringLiteral("RWK 2025"));
        liga = d->liga(saison, QStringLiteral("Kreisliga"), 1);
        d->exec(QStringLiteral("UPDATE LIGEN SET MINST = 4, MAXST = 6 WHERE LIGEN_ID = :P1"), {liga});
        gruppe = d->gruppe(liga, QStringLiteral("Gruppe A"), 1);
        const int adler = d->verein(7001, QStringLiteral("Adler"));
        const int biber = d->verein(7002, QStringLiteral("Biber"));
        a = d->mannschaft(gruppe, adler, 1);
        b = d->mannschaft(gruppe, biber, 1);
        for (int i = 1; i <= 3; ++i) {
            passA << d->pass(70100 + i, adler, QStringLiteral("Adler%1").arg(i));
            passB << d->pass(70200 + i, biber, QStringLiteral("Biber%1").arg(i));
        }
        w1 = d->wettkampf(gruppe, 1, QDate(2025, 10, 4), a, b);
        w2 = d->wettkampf(gruppe, 2, QDate(2025, 10, 11), b, a);
        app.dm->qrAktiveSaison->refresh();
        ASSERT_TRUE(app.dm->qrAktiveSaison->locateKey(saison));
        check = CreateCheckModule(*app.dm);
        CurrentUser.PrgKey = kRechtJeder;
        w = new TfrErgebnisMeldung;
        w->resize(1366, 768);
        w->show();
        QApplication::setActiveWindow(w);
        Settle();
    }
    void TearDown() override
    {
        delete w;
        CurrentUser.PrgKey = kRechtAdmin;
    }

    QVariant header(const QString &column, int wettkampf)
    {
        return d->value(QStringLiteral("SELECT %1 FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1").arg(column), {wettkampf});
    }
    // A new row of a side by keyboard: "Einfügen", the rest of the pass number after the
    // district's prefix, Tab to the rings, the rings; stored by "Bestätigen".
    void typeRow(bool heim, const QString &passNrRest, const QString &ringe)
    {
        DbGrid *grid = heim ? w->grH : w->grG;
        QueryActions *actions = heim ? w->heimActions : w->gastActions;
        Click(actions->Einfuegen);
        Settle();
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, passNrRest);
        QTest::keyClick(editor, Qt::Key_Tab);
        Settle();
        ASSERT_EQ(grid->currentIndex().column(), grid->columnOf(QStringLiteral("RINGE")));
        grid->edit(grid->currentIndex());
        TypeCell(grid, ringe, false);
        Click(actions->Bestaetigen);
    }

    // A key pressed where the focus is, as the user presses it.
    static void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no focus for key " << k;
        QTest::keyClick(focus, Qt::Key(k), modifiers);
        Settle();
    }
    static void typeKeys(const QString &text)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no focus for " << text.toStdString();
        QTest::keyClicks(focus, text);
        Settle();
    }
    // The text field that has the focus (a cell editor may wrap it, as a spin box does).
    static QLineEdit *focusedEdit()
    {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return nullptr;
        if (auto *edit = qobject_cast<QLineEdit *>(focus))
            return edit;
        return focus->findChild<QLineEdit *>();
    }
    // The rows of a side as stored: pass number -> rings.
    QMap<int, double> stored(char side)
    {
        QMap<int, double> rings;
        for (const auto &r : d->rows(QStringLiteral("SELECT TEMP_PASSNR, RINGE FROM ERGEBNISMELDUNG WHERE ERGEBNISTYP = :P1"),
                                     {QString(QChar::fromLatin1(side))}))
            rings.insert(r[QStringLiteral("TEMP_PASSNR")].toInt(), r[QStringLiteral("RINGE")].toDouble());
        return rings;
    }
    // The key of the row the grid's cursor stands on, -1 for a row not stored yet.
    static int keyAt(DbGrid *grid)
    {
        EditableQuery *q = grid->query();
        return q->currentRow() < 0 ? 0 : q->valueAt(q->currentRow(), q->columnIndex(QStringLiteral("ERGEBNISMELDUNG_ID"))).toInt();
    }
    static QString columnAt(DbGrid *grid)
    {
        const int c = grid->currentIndex().column();
        return c < 0 ? QString() : grid->query()->column(c).name;
    }
    static QStringList visibleColumns(DbGrid *grid)
    {
        QStringList names;
        for (int visual = 0; visual < grid->horizontalHeader()->count(); ++visual) {
            const int logical = grid->horizontalHeader()->logicalIndex(visual);
            if (!grid->isColumnHidden(logical))
                names << grid->query()->column(logical).name;
        }
        return names;
    }
    void placeCursor(DbGrid *grid, int row, const QString &column)
    {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, grid->columnOf(column)));
        Settle();
    }

    AppFixture app;
    std::unique_ptr<LeagueData> d;
    std::unique_ptr<TdmCheck> check;
    int saison = 0, liga = 0, gruppe = 0, a = 0, b = 0, w1 = 0, w2 = 0;
    QList<int> passA, passB;
    TfrErgebnisMeldung *w = nullptr;
};

TEST_F(ErgebnisMeldungWindow, RoundOneByKeyboardComputesRingsAndPoints)
{
    EXPECT_EQ(w->cbLiga->currentText(), QStringLiteral("Kreisliga"));
    EXPECT_EQ(w->cbDurchgang->currentText(), QStringLiteral("1"));
    ASSERT_EQ(w->grWettkampf->rowCount(), 2);
    EXPECT_EQ(w->grWettkampf->item(0, 2)->text(), QStringLiteral("Adler, 1"));
    Click(w->headerActions->Einfuegen);
    EXPECT_GT(header(QStringLiteral("ERGEBNISHEADER_ID"), w1).toInt(), 0);
    EXPECT_EQ(header(QStringLiteral("ERFASSUNGSMETHODE"), w1).toInt(), 1);
    EXPECT_EQ(w->lbErfassungsmethode->text(), QStringLiteral("Manuell erfasst"));

    // The district is 7: the pass number starts with 70, the user types the rest.
    typeRow(true, QStringLiteral("101"), QStringLiteral("380"));
    typeRow(true, QStringLiteral("102"), QStringLiteral("370"));
    w->pc1->setCurrentIndex(1);
    Settle();
    typeRow(false, QStringLiteral("201"), QStringLiteral("360"));
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty()) << app.user.texts(QStringLiteral("information")).join(QStringLiteral(" | ")).toStdString();

    EXPECT_DOUBLE_EQ(header(QStringLiteral("HEIM_RINGE"), w1).toDouble(), 750.0);
    EXPECT_DOUBLE_EQ(header(QStringLiteral("GAST_RINGE"), w1).toDouble(), 360.0);
    EXPECT_EQ(header(QStringLiteral("HEIM_PUNKTE"), w1).toInt(), 2);
    EXPECT_EQ(header(QStringLiteral("GAST_PUNKTE"), w1).toInt(), 0);
    // The window shows what the database computed.
    EXPECT_EQ(w->findChild<DbEdit *>(QStringLiteral("heimRinge"))->text().toDouble(), 750.0);
    EXPECT_EQ(w->grWettkampf->item(0, 1)->text().toDouble(), 750.0);
    EXPECT_EQ(w->grWettkampf->item(0, 0)->text(), QStringLiteral("2"));
    const auto rows = d->rows(QStringLiteral("SELECT ERGEBNISTYP, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, PASS_ID FROM "
                                             "ERGEBNISMELDUNG ORDER BY ERGEBNISMELDUNG_ID"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][QStringLiteral("PASS_ID")].toInt(), passA[0]);
    EXPECT_EQ(rows[2][QStringLiteral("GAST_MANNSCHAFT_ID")].toInt(), b);
    EXPECT_TRUE(rows[2][QStringLiteral("HEIM_MANNSCHAFT_ID")].isNull());

    // "Einfügen" again: the report exists, the database says so.
    app.user.clear();
    Click(w->headerActions->Einfuegen);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{ErgebnisRules::kBereitsAngelegt});
}

TEST_F(ErgebnisMeldungWindow, RefusalsNameTheirReason)
{
    Click(w->headerActions->Einfuegen);
    // An unknown pass number keeps the cursor in the cell.
    Click(w->heimActions->Einfuegen);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("999"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Settle();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{ErgebnisRules::kPassNrFehlt});
    EXPECT_EQ(w->grH->currentIndex().column(), w->grH->columnOf(QStringLiteral("TEMP_PASSNR")));
    Click(w->heimActions->Verwerfen);

    // Tenths without tenth-ring scoring, negative rings.
    d->exec(QStringLiteral("UPDATE DISZIPLINEN SET ZENTELWERTUNG = 'N'"));
    app.dm->qrAktiveSaison->refresh();
    for (const auto &[ringe, text] : {std::pair{QStringLiteral("9,5"), ErgebnisRules::kOhneZentel},
                                     std::pair{QStringLiteral("-5"), ErgebnisRules::kNegativeRinge}}) {
        app.user.clear();
        typeRow(true, QStringLiteral("101"), ringe);
        EXPECT_TRUE(app.user.texts(QStringLiteral("information")).contains(text)) << app.user.texts(QStringLiteral("information")).join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(w->qrHErgebnisMeldung->isEditing());
        Click(w->heimActions->Verwerfen);
        // The row was stored once with its pass when the pass cell was left; remove it again.
        d->exec(QStringLiteral("DELETE FROM ERGEBNISMELDUNG"));
        w->qrHErgebnisMeldung->refresh();
    }
}

TEST_F(ErgebnisMeldungWindow, PassNumberChangedWithoutLeavingTheCellIsResolvedAgain)
{
    Click(w->headerActions->Einfuegen);
    typeRow(true, QStringLiteral("101"), QStringLiteral("300"));
    w->qrHErgebnisMeldung->first();
    w->grH->setFocus();
    // The pass number of a round-1 row is open while this is the only report.
    Click(w->heimActions->Bearbeiten);
    const QModelIndex cell = w->grH->model()->index(0, w->grH->columnOf(QStringLiteral("TEMP_PASSNR")));
    w->grH->setCurrentIndex(cell);
    w->grH->edit(cell);
    TypeCell(w->grH, QStringLiteral("70102"), false);
    Click(w->heimActions->Bestaetigen);
    EXPECT_EQ(d->value(QStringLiteral("SELECT PASS_ID FROM ERGEBNISMELDUNG")).toInt(), passA[1]);
}

TEST_F(ErgebnisMeldungWindow, LaterRoundPrefillsRegularShootersAndProtectsThem)
{
    // Round 1 reported: two regular shooters and one substitute of Adler, one of Biber.
    const int h1 = d->header(w1);
    d->start(h1, passA[0], 'H', 380);
    d->start(h1, passA[1], 'H', 370);
    d->start(h1, passA[2], 'H', 350, QStringLiteral("N"), QStringLiteral("N"));
    d->start(h1, passB[0], 'G', 360);

    w->cbDurchgang->setCurrentIndex(1); // round 2: Biber at home
    Settle();
    Click(w->headerActions->Einfuegen);
    auto passIds = [&](char side) {
        QList<int> ids;
        for (const auto &r : d->rows(QStringLiteral("SELECT E.PASS_ID, E.RINGE, E.AK FROM ERGEBNISMELDUNG E JOIN "
                                                    "ERGEBNISMELDUNGHEADER H ON H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID "
                                                    "WHERE H.WETTKAMPF_ID = :P1 AND E.ERGEBNISTYP = :P2 ORDER BY E.PASS_ID"),
                                     {w2, QString(QChar::fromLatin1(side))})) {
            EXPECT_EQ(r[QStringLiteral("RINGE")].toDouble(), 0.0);
            EXPECT_EQ(r[QStringLiteral("AK")].toString(), QStringLiteral("N"));
            ids << r[QStringLiteral("PASS_ID")].toInt();
        }
        return ids;
    };
    EXPECT_EQ(passIds('H'), QList<int>{passB[0]});
    EXPECT_EQ(passIds('G'), (QList<int>{passA[0], passA[1]})) << "only the regular shooters";
    EXPECT_EQ(w->qrGErgebnisMeldung->rowCount(), 2);

    // A regular shooter cannot be deleted after round 1, nor his pass number changed.
    w->pc1->setCurrentIndex(1);
    Settle();
    w->qrGErgebnisMeldung->first();
    app.user.clear();
    Click(w->gastActions->Loeschen);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{ErgebnisRules::kStammNichtLoeschen});
    Click(w->gastActions->Bearbeiten);
    const QModelIndex passCell = w->grG->model()->index(0, w->grG->columnOf(QStringLiteral("TEMP_PASSNR")));
    EXPECT_FALSE(w->grG->model()->flags(passCell).testFlag(Qt::ItemIsEditable));
    Click(w->gastActions->Verwerfen);
    // An administrator holding Ctrl may change it; deleting stays refused.
    CurrentUser.PrgKey = kRechtAdmin;
    app.user.modifiers = Qt::ControlModifier;
    Click(w->gastActions->Bearbeiten);
    EXPECT_TRUE(w->grG->model()->flags(passCell).testFlag(Qt::ItemIsEditable));
    Click(w->gastActions->Verwerfen);
    app.user.modifiers = Qt::NoModifier;

    // Without the option all shooters come over, each pass once: a new report for the other match.
    d->exec(QStringLiteral("DELETE FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1"), {w2});
    w->cbNurStamm->setChecked(false);
    w->SelectMatch(0);
    Click(w->headerActions->Einfuegen);
    EXPECT_EQ(passIds('G'), (QList<int>{passA[0], passA[1], passA[2]}));
}

TEST_F(ErgebnisMeldungWindow, DuplicateGuardWhileTheReportIsHiddenAndTheVerifiedMark)
{
    const int h1 = d->header(w1);
    d->start(h1, passA[0], 'H', 380);
    d->exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET GEPRUEFT = 'J'"));
    w->acGepruefteAusblenden->trigger();
    Settle();
    EXPECT_EQ(w->qrErgebnisHeader->rowCount(), 0) << "the verified report is hidden";
    Click(w->headerActions->Einfuegen);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{ErgebnisRules::kBereitsAngelegt});
    EXPECT_EQ(d->value(QStringLiteral("SELECT COUNT(*) FROM ERGEBNISMELDUNGHEADER")).toInt(), 1);
    w->acGepruefteAusblenden->trigger();
    Settle();
    ASSERT_EQ(w->qrErgebnisHeader->rowCount(), 1);
    EXPECT_TRUE(w->imGeprueft->isVisibleTo(w));

    // Posting a row unchanged keeps the mark; a changed ring clears it.
    w->pc1->setCurrentIndex(0);
    w->qrHErgebnisMeldung->first();
    Click(w->heimActions->Bearbeiten);
    Click(w->heimActions->Bestaetigen);
    EXPECT_EQ(header(QStringLiteral("GEPRUEFT"), w1).toString(), QStringLiteral("J"));
    Click(w->heimActions->Bearbeiten);
    const QModelIndex ringe = w->grH->model()->index(0, w->grH->columnOf(QStringLiteral("RINGE")));
    w->grH->setCurrentIndex(ringe);
    w->grH->edit(ringe);
    TypeCell(w->grH, QStringLiteral("381"), false);
    Click(w->heimActions->Bestaetigen);
    EXPECT_EQ(d->value(QStringLiteral("SELECT RINGE FROM ERGEBNISMELDUNG")).toDouble(), 381.0);
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList{});
    EXPECT_EQ(header(QStringLiteral("GEPRUEFT"), w1).toString(), QStringLiteral("N"));
    EXPECT_FALSE(w->imGeprueft->isVisibleTo(w));

    // "Geprüft setzen" keeps its mark; a change of the penalty points clears it.
    Click(w->acGeprueftSetzen);
    EXPECT_EQ(header(QStringLiteral("GEPRUEFT"), w1).toString(), QStringLiteral("J"));
    Click(w->headerActions->Bearbeiten);
    Type(w->pc1->widget(0), QStringLiteral("HEIM_STRAFPUNKTE"), QStringLiteral("1"));
    Click(w->headerActions->Bestaetigen);
    EXPECT_EQ(header(QStringLiteral("GEPRUEFT"), w1).toString(), QStringLiteral("N"));
}

TEST_F(ErgebnisMeldungWindow, StepKeysWalkLeaguesGroupsAndKeepTheRound)
{
    const int gruppeB = d->gruppe(liga, QStringLiteral("Gruppe B"), 2);
    const int c = d->mannschaft(gruppeB, d->verein(7003, QStringLiteral("Cobra")), 1);
    const int e = d->mannschaft(gruppeB, d->verein(7004, QStringLiteral("Elch")), 1);
    d->wettkampf(gruppeB, 1, QDate(2025, 10, 4), c, e);
    d->wettkampf(gruppeB, 2, QDate(2025, 10, 11), e, c);
    d->liga(saison, QStringLiteral("Bezirksliga"), 2);
    delete w;
    w = new TfrErgebnisMeldung;
    w->show();
    QApplication::setActiveWindow(w);
    Settle();
    QTest::keyClick(w->grWettkampf, Qt::Key_F7);
    EXPECT_EQ(w->cbDurchgang->currentText(), QStringLiteral("2"));
    EXPECT_EQ(w->RememberedRound(), 2);
    QTest::keyClick(w->grWettkampf, Qt::Key_F6);
    EXPECT_EQ(w->cbGruppe->currentText(), QStringLiteral("Gruppe B"));
    EXPECT_EQ(w->cbDurchgang->currentText(), QStringLiteral("2")) << "the round is kept";
    EXPECT_EQ(w->grWettkampf->item(0, 2)->text(), QStringLiteral("Elch, 1"));
    QTest::keyClick(w->grWettkampf, Qt::Key_F5);
    EXPECT_EQ(w->cbLiga->currentText(), QStringLiteral("Bezirksliga"));
    QTest::keyClick(w->grWettkampf, Qt::Key_F5);
    EXPECT_EQ(w->cbLiga->currentText(), QStringLiteral("Kreisliga")) << "after the last league the first again";
}

TEST_F(ErgebnisMeldungWindow, MissingReportsUpToTheDayChosenInTheCalendar)
{
    app.useReportTemplates();
    // Round 1 (04.10.) has no report yet, round 2 (11.10.) lies after the chosen day.
    AppFixture::whenModal<TfrDatumauswahl>([](TfrDatumauswahl *dialog) {
        dialog->Calendar->setSelectedDate(QDate(2025, 10, 5));
        // The day is taken by a double-click on it.
        auto *days = dialog->Calendar->findChild<QAbstractItemView *>();
        ASSERT_NE(days, nullptr);
        QTest::mouseDClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(days->currentIndex()).center());
    });
    bool previewed = false;
    AppFixture::whenModal<ReportPreview>([&previewed](ReportPreview *preview) {
        previewed = preview->exportPdf();
        preview->reject();
    });
    Click(w->acFehlendeErgebnismeldungen);
    ASSERT_TRUE(previewed) << app.user.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(app.dm->WettkampfTag.date(), QDate(2025, 10, 5));

    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"),
                                                  LocalPath(PDFExportPath) + QStringLiteral("WelcheErgebnismeldungFehlt.pdf"),
                                                  QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("04.10.2025"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("11.10.2025"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Adler"))) << text.toStdString();
}

} // namespace

namespace {

// The keys of a row grid in every column, on a middle and on the last row, with the row stored
// or refused: Enter steps through the columns, Down and Insert store the row before they move
// or open the next one, Escape discards; a refused row keeps the cursor.
TEST_F(ErgebnisMeldungWindow, GridKeysInEveryColumn)
{
    const int h1 = d->header(w1);
    const QList<int> ids = {d->start(h1, passA[0], 'H', 380, QStringLiteral("N"), QStringLiteral("N")),
                            d->start(h1, passA[1], 'H', 370, QStringLiteral("N"), QStringLiteral("N")),
                            d->start(h1, passA[2], 'H', 360, QStringLiteral("N"), QStringLiteral("N"))};
    const double rings[] = {380, 370, 360};
    Click(w->headerActions->Aktualisieren);
    DbGrid *grid = w->grH;
    EditableQuery *q = w->qrHErgebnisMeldung;
    ASSERT_EQ(q->rowCount(), 3);
    const QStringList columns = visibleColumns(grid);
    ASSERT_EQ(columns, (QStringList{QStringLiteral("TEMP_PASSNR"), QStringLiteral("SCHUETZE"), QStringLiteral("RINGE"),
                                    QStringLiteral("AK"), QStringLiteral("ST"), QStringLiteral("MW"),
                                    QStringLiteral("ANZAHLDURCHGAENGE"), QStringLiteral("GEAENDERT"),
                                    QStringLiteral("AENDERUNGSGRUND")}));
    const struct {
        int key;
        const char *name;
    } keys[] = {{Qt::Key_Return, "Enter"}, {Qt::Key_Down, "Down"}, {Qt::Key_Insert, "Insert"}, {Qt::Key_Escape, "Escape"}};

    for (const QString &column : columns)
        for (const auto &k : keys)
            for (const int row : {1, 2})
                for (const bool refused : {false, true}) {
                    SCOPED_TRACE(QStringLiteral("%1 in %2, %3 row%4")
                                     .arg(QString::fromLatin1(k.name), column, row == 1 ? QStringLiteral("middle") : QStringLiteral("last"),
                                          refused ? QStringLiteral(", refused") : QString())
                                     .toStdString());
                    // Back to the stored rows.
                    if (q->isEditing()) {
                        grid->discardEdit();
                        q->cancel();
                    }
                    for (int i = 0; i < 3; ++i)
                        d->exec(QStringLiteral("UPDATE ERGEBNISMELDUNG SET RINGE = :P1 WHERE ERGEBNISMELDUNG_ID = :P2"), {rings[i], ids[i]});
                    d->exec(QStringLiteral("DELETE FROM GESPERRTEPAESSE"));
                    q->refresh();
                    app.user.clear();

                    // The row is opened with F2 in the rings, which get 355; then the cursor goes
                    // to the column, whose editor F2 opens where it has one.
                    placeCursor(grid, row, QStringLiteral("RINGE"));
                    key(Qt::Key_F2);
                    ASSERT_TRUE(q->isEditing());
                    TypeCell(grid, QStringLiteral("355"), false);
                    grid->setCurrentIndex(q->index(row, q->columnIndex(column)));
                    Settle();
                    if (q->flags(grid->currentIndex()) & Qt::ItemIsEditable)
                        key(Qt::Key_F2);
                    if (refused)
                        d->exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (1, :P1, 'Sperre')"),
                                {70101 + row});
                    key(k.key);

                    const double storedRings = d->value(QStringLiteral("SELECT RINGE FROM ERGEBNISMELDUNG WHERE ERGEBNISMELDUNG_ID = :P1"),
                                                        {ids[row]}).toDouble();
                    const QStringList notices = app.user.texts(QStringLiteral("information"));
                    const QString blocked = QStringLiteral("Der Schütze %1-Adler%2, Max ist gesperrt!").arg(70101 + row).arg(row + 1);
                    const bool posts = k.key == Qt::Key_Down || k.key == Qt::Key_Insert ||
                                       (k.key == Qt::Key_Return && column == QLatin1String("TEMP_PASSNR"));
                    if (posts && refused) {
                        ASSERT_EQ(notices.size(), 1) << notices.join(QLatin1Char('|')).toStdString();
                        EXPECT_TRUE(notices.front().startsWith(blocked)) << notices.front().toStdString();
                    } else {
                        EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('|')).toStdString();
                    }
                    EXPECT_EQ(storedRings, posts && !refused ? 355.0 : rings[row]);

                    switch (k.key) {
                    case Qt::Key_Return: {
                        // On to the next column, in the same row; the pass number's next stop is the rings.
                        EXPECT_TRUE(q->isEditing());
                        EXPECT_EQ(keyAt(grid), ids[row]);
                        const int at = int(columns.indexOf(column));
                        const QString next = column == QLatin1String("TEMP_PASSNR") ? QStringLiteral("RINGE")
                                                                                     : columns.value(at + 1, column);
                        EXPECT_EQ(columnAt(grid), next);
                        break;
                    }
                    case Qt::Key_Down:
                    case Qt::Key_Insert:
                        if (refused) {
                            EXPECT_TRUE(q->isEditing());
                            EXPECT_EQ(keyAt(grid), ids[row]);
                            EXPECT_EQ(columnAt(grid), column);
                        } else if (k.key == Qt::Key_Down && row == 1) {
                            EXPECT_EQ(q->state(), EditableQuery::State::Browse);
                            EXPECT_EQ(keyAt(grid), ids[row + 1]);
                            EXPECT_EQ(columnAt(grid), column);
                        } else {
                            // The next row opens below the last, its pass number begun.
                            EXPECT_EQ(q->state(), EditableQuery::State::Insert);
                            EXPECT_EQ(q->currentRow(), 3);
                            EXPECT_EQ(columnAt(grid), QStringLiteral("TEMP_PASSNR"));
                            QLineEdit *editor = focusedEdit();
                            ASSERT_NE(editor, nullptr);
                            EXPECT_EQ(editor->text(), QStringLiteral("70"));
                            EXPECT_EQ(editor->cursorPosition(), 2);
                            EXPECT_FALSE(editor->hasSelectedText());
                        }
                        break;
                    case Qt::Key_Escape:
                        EXPECT_EQ(q->state(), EditableQuery::State::Browse);
                        EXPECT_EQ(keyAt(grid), ids[row]);
                        EXPECT_EQ(columnAt(grid), column);
                        EXPECT_EQ(q->value(QStringLiteral("RINGE")).toDouble(), rings[row]);
                        break;
                    }
                }
}

} // namespace
