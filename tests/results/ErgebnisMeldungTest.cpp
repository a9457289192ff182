// The result-report entry window driven through its widgets: match choice, "Einfügen",
// shooter rows typed by keyboard, the checks before post and the protection of regular shooters.
#include "AppFixture.h"
#include "ActiveWindow.h"
#include "AuswertungSchuetze.h"
#include "CheckDialogs.h"
#include "CheckModule.h"
#include "ErgebnisMeldung.h"
#include "ErgebnisMeldungRules.h"
#include "LeagueData.h"
#include "Paesse.h"
#include "Readini.h"
#include "ReportPreview.h"
#include "WidgetDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QCalendarWidget>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QAbstractButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>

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
        Activate(w);
        Settle();
    }
    void TearDown() override
    {
        delete w;
        CurrentUser.PrgKey = kRechtAdmin;
    }

    // Round 1's home report holds Adler1 with 380; pass 70106 (Adler's "Gerd Gesperrt") is
    // blocked. The cursor stands on the row's rings.
    void reportWithOneRowAndABlockedPass()
    {
        d->start(d->header(w1), passA[0], 'H', 380, QStringLiteral("N"), QStringLiteral("N"));
        d->exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (1, 70106, 'Doppelpass')"));
        d->pass(70106, d->value(QStringLiteral("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = 7001")).toInt(),
                QStringLiteral("Gesperrt"), QStringLiteral("Gerd"));
        Click(w->headerActions->Aktualisieren);
        placeCursor(w->grH, 0, QStringLiteral("RINGE"));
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
    // Typed key by key where the focus is at each key (the first may open a cell editor).
    static void typeKeys(const QString &text)
    {
        for (const QChar c : text) {
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr) << "no focus for " << text.toStdString();
            QTest::keyClicks(focus, QString(c));
        }
        Settle();
    }
    // The rows of a side of a match's report as stored (by default the round-2 match):
    // pass number -> rings.
    QMap<int, double> stored(char side, int wettkampf = 0)
    {
        QMap<int, double> rings;
        for (const auto &r : d->rows(QStringLiteral("SELECT E.TEMP_PASSNR, E.RINGE FROM ERGEBNISMELDUNG E JOIN ERGEBNISMELDUNGHEADER H "
                                                    "ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) WHERE E.ERGEBNISTYP = :P1 "
                                                    "AND H.WETTKAMPF_ID = :P2"),
                                     {QString(QChar::fromLatin1(side)), wettkampf ? wettkampf : w2}))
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
    Activate(w);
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
                        // On to the next column, in the same row; the pass number's next stop is the
                        // rings, a refused one is typed again.
                        EXPECT_TRUE(q->isEditing());
                        EXPECT_EQ(keyAt(grid), ids[row]);
                        const int at = int(columns.indexOf(column));
                        const QString next = column != QLatin1String("TEMP_PASSNR") ? columns.value(at + 1, column)
                                             : refused                                ? column
                                                                                      : QStringLiteral("RINGE");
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
                            QLineEdit *editor = FocusedEdit();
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

namespace {

// Round 1 reported with regular shooters; round 2 (Biber at home) pre-filled from it.
class PrefilledRoundTwo : public ErgebnisMeldungWindow
{
protected:
    void SetUp() override
    {
        ErgebnisMeldungWindow::SetUp();
        const int h1 = d->header(w1);
        for (int i = 0; i < 2; ++i) {
            d->start(h1, passA[i], 'H', 380 - i);
            d->start(h1, passB[i], 'G', 370 - i);
        }
        key(Qt::Key_F7);
        ASSERT_EQ(w->cbDurchgang->currentText(), QStringLiteral("2"));
        Click(w->headerActions->Einfuegen);
        ASSERT_EQ(stored('H'), (QMap<int, double>{{70201, 0.0}, {70202, 0.0}}));
        ASSERT_EQ(QApplication::focusWidget(), w->grH);
        ASSERT_EQ(columnAt(w->grH), QStringLiteral("RINGE"));
    }
};

// In the pre-filled report: "Bearbeiten", 371, Enter, Down, Left, 366. The first row keeps its
// 371, the cursor stands on the second, and what is typed there goes into the second or nowhere.
TEST_F(PrefilledRoundTwo, RingsTypedAfterTheArrowKeysGoIntoTheRowTheCursorShows)
{
    Click(w->heimActions->Bearbeiten);
    typeKeys(QStringLiteral("371"));
    key(Qt::Key_Return);
    key(Qt::Key_Down);
    key(Qt::Key_Left);
    EXPECT_EQ(w->qrHErgebnisMeldung->currentRow(), 1);
    EXPECT_EQ(columnAt(w->grH), QStringLiteral("RINGE"));
    EXPECT_EQ(stored('H'), (QMap<int, double>{{70201, 371.0}, {70202, 0.0}})) << "Down stored the row it left";
    // Not opened for editing, the row takes nothing.
    typeKeys(QStringLiteral("366"));
    EXPECT_EQ(w->qrHErgebnisMeldung->state(), EditableQuery::State::Browse);
    EXPECT_EQ(stored('H'), (QMap<int, double>{{70201, 371.0}, {70202, 0.0}}));
    // With "Auto Edit" typing opens the row under the cursor; Up stores it on the way back.
    Click(w->acAutoEdit);
    EXPECT_EQ(w->qrHErgebnisMeldung->currentRow(), 1);
    EXPECT_EQ(w->grH->currentIndex().row(), 1);
    typeKeys(QStringLiteral("366"));
    EXPECT_TRUE(w->qrHErgebnisMeldung->isEditing());
    key(Qt::Key_Up);
    EXPECT_EQ(stored('H'), (QMap<int, double>{{70201, 371.0}, {70202, 366.0}}));
    EXPECT_EQ(w->qrHErgebnisMeldung->currentRow(), 0);
    EXPECT_EQ(w->findChild<DbEdit *>(QStringLiteral("heimRinge"))->text().toDouble(), 737.0);

    // A click on another row stores the row first; a refused row keeps the cursor.
    typeKeys(QStringLiteral("372"));
    ClickCell(w->grH, 1, QStringLiteral("RINGE"));
    EXPECT_EQ(stored('H').value(70201), 372.0);
    EXPECT_EQ(w->qrHErgebnisMeldung->currentRow(), 1);
    d->exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (1, 70202, 'Sperre')"));
    typeKeys(QStringLiteral("367"));
    ClickCell(w->grH, 0, QStringLiteral("RINGE"));
    EXPECT_EQ(w->qrHErgebnisMeldung->currentRow(), 1);
    EXPECT_TRUE(w->qrHErgebnisMeldung->isEditing());
    EXPECT_EQ(stored('H').value(70202), 366.0);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")).size(), 1);
}

// F2 opens a browsed row and its cell: a pre-filled report is typed with the keys alone, the
// pages change with Ctrl+PgDown and Ctrl+PgUp, each change storing the row first.
TEST_F(PrefilledRoundTwo, PreFilledRowsTypedWithKeysAcrossBothPages)
{
    for (const char *rings : {"371", "366"}) {
        key(Qt::Key_F2);
        typeKeys(QString::fromLatin1(rings));
        if (QByteArray(rings) == "371")
            key(Qt::Key_Down);
    }
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w->pc1->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w->grG);
    EXPECT_EQ(columnAt(w->grG), QStringLiteral("RINGE"));
    EXPECT_EQ(stored('H'), (QMap<int, double>{{70201, 371.0}, {70202, 366.0}}));
    key(Qt::Key_F2);
    typeKeys(QStringLiteral("375"));
    key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w->pc1->currentIndex(), 0);
    w->grab().save(QDir(qEnvironmentVariable("TNX_SCREENSHOT_DIR", QDir::tempPath())).filePath(QStringLiteral("ErgebnisMeldungZeilen.png")));
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w->pc1->currentIndex(), 1);
    EXPECT_EQ(stored('G').value(70101), 375.0);
    // A refused row keeps its page.
    d->exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (1, 70101, 'Sperre')"));
    key(Qt::Key_F2);
    typeKeys(QStringLiteral("376"));
    key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w->pc1->currentIndex(), 1);
    EXPECT_TRUE(w->qrGErgebnisMeldung->isEditing());
    key(Qt::Key_Escape);
    EXPECT_EQ(w->qrGErgebnisMeldung->state(), EditableQuery::State::Browse);
    EXPECT_EQ(w->qrGErgebnisMeldung->value(QStringLiteral("RINGE")).toDouble(), 375.0);
}

} // namespace

namespace {

// The row bar of each page: "Auto Edit" one toggle for both, "PassNr suchen" only while a row
// is typed (the side's club preset in the picker), "Auswertung Schütze" for the row's pass.
TEST_F(ErgebnisMeldungWindow, RowBarsCarryAutoEditPassSearchAndEvaluation)
{
    for (const char *bar : {"tbHeim", "tbGast"}) {
        auto *toolBar = w->findChild<QToolBar *>(QString::fromLatin1(bar));
        ASSERT_NE(toolBar, nullptr) << bar;
        QStringList captions;
        for (QAction *a : toolBar->actions())
            captions << a->text();
        EXPECT_EQ(captions, (QStringList{QStringLiteral("Bearbeiten"), QStringLiteral("Einfügen"), QStringLiteral("Löschen"),
                                         QStringLiteral("Bestätigen"), QStringLiteral("Verwerfen"), QStringLiteral("Aktualisieren"),
                                         QStringLiteral("Auto Edit"), QStringLiteral("Stamm-Schütze"), QStringLiteral("PassNr suchen"),
                                         QStringLiteral("Auswertung Schütze")}))
            << bar;
        EXPECT_TRUE(toolBar->actions().contains(w->acAutoEdit)) << "one toggle for both pages";
    }
    EXPECT_EQ(w->acAutoEdit->toolTip(), QStringLiteral("Felder gehen automatisch auf Edit (F8)")) << "the hint names the key";

    Click(w->headerActions->Einfuegen);
    EXPECT_FALSE(w->acHPassNrSuchen->isEnabled()) << "no row is typed";
    EXPECT_FALSE(w->acAuswertungSchuetze->isEnabled()) << "no row";
    key(Qt::Key_Insert);
    ASSERT_EQ(w->qrHErgebnisMeldung->state(), EditableQuery::State::Insert);
    EXPECT_TRUE(w->acHPassNrSuchen->isEnabled());
    EXPECT_FALSE(w->acGPassNrSuchen->isEnabled());
    // F3 in the grid: the picker lists Adler's passes (the home club, 7001); Enter searches,
    // Down and Enter take the second.
    QString preset;
    AppFixture::whenModal<TfrPaesse>([&preset](TfrPaesse *picker) {
        Activate(picker);
        Settle();
        preset = picker->qr1->criterion(QStringLiteral("VEREINSNR"));
        key(Qt::Key_Return);
        EXPECT_EQ(picker->qr1->rowCount(), 3);
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        if (picker->isVisible()) {
            ADD_FAILURE() << "the picker stayed open";
            picker->close();
        }
    });
    key(Qt::Key_F3);
    // The window the picker was shown over is the active one again.
    Activate(w);
    Settle();
    EXPECT_EQ(preset, QStringLiteral("7001"));
    EXPECT_EQ(w->qrHErgebnisMeldung->value(QStringLiteral("TEMP_PASSNR")).toInt(), 70102);
    EXPECT_EQ(w->qrHErgebnisMeldung->text(QStringLiteral("SCHUETZE")), QStringLiteral("Adler2, Max"));
    EXPECT_EQ(columnAt(w->grH), QStringLiteral("RINGE"));
    typeKeys(QStringLiteral("377"));
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_EQ(stored('H', w1), (QMap<int, double>{{70102, 377.0}}));

    // F4: the evaluation of the row's pass, shown over the window; Escape leaves it.
    ASSERT_TRUE(w->acAuswertungSchuetze->isEnabled());
    QString comment;
    AppFixture::whenModal<TfrAuswertungSchutzen>([&comment](TfrAuswertungSchutzen *evaluation) {
        Activate(evaluation);
        Settle();
        comment = evaluation->lbKommentar->text();
        key(Qt::Key_Escape);
        if (evaluation->isVisible()) {
            ADD_FAILURE() << "Escape left the evaluation open";
            evaluation->close();
        }
    });
    key(Qt::Key_F4);
    Activate(w);
    Settle();
    EXPECT_EQ(comment, QStringLiteral("Schütze 70102-Adler2, Max     Startberechtigt für 7001-Adler"));
    EXPECT_EQ(QApplication::focusWidget(), w->grH);

    // "Auto Edit" on either page: typing opens the browsed row under the cursor.
    EXPECT_EQ(w->qrHErgebnisMeldung->state(), EditableQuery::State::Browse);
    typeKeys(QStringLiteral("3"));
    EXPECT_EQ(w->qrHErgebnisMeldung->state(), EditableQuery::State::Browse) << "without Auto Edit";
    Click(w->acAutoEdit);
    EXPECT_TRUE(w->acAutoEdit->isChecked());
    placeCursor(w->grH, 0, QStringLiteral("RINGE"));
    typeKeys(QStringLiteral("378"));
    EXPECT_TRUE(w->qrHErgebnisMeldung->isEditing());
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(stored('H', w1), (QMap<int, double>{{70102, 378.0}}));
}

// The column titles explain the flags; a click on the name or rings title orders the side by
// regular shooters first and then that column.
TEST_F(ErgebnisMeldungWindow, ColumnTitleHintsAndOrderByNameOrRings)
{
    const int h1 = d->header(w1);
    d->start(h1, passA[0], 'H', 350, QStringLiteral("N"), QStringLiteral("N"));
    d->start(h1, passA[1], 'H', 390, QStringLiteral("N"), QStringLiteral("J"));
    d->start(h1, passA[2], 'H', 370, QStringLiteral("N"), QStringLiteral("N"));
    d->exec(QStringLiteral("UPDATE PASS SET NAMEN = 'Zander' WHERE PASSNR = 70101"));
    Click(w->headerActions->Aktualisieren);
    auto hint = [&](const char *column) {
        return w->grH->model()->headerData(w->grH->columnOf(QString::fromLatin1(column)), Qt::Horizontal, Qt::ToolTipRole).toString();
    };
    EXPECT_EQ(hint("AK"), QStringLiteral("Ausser Konkurrenz"));
    EXPECT_EQ(hint("ST"), QStringLiteral("Stamm-Schütze"));
    EXPECT_EQ(hint("MW"), QStringLiteral("Mannschaftswertung"));
    EXPECT_EQ(hint("GEAENDERT"), QStringLiteral("Datensatz vom System verändert z.B.: Analyse"));
    EXPECT_EQ(hint("ANZAHLDURCHGAENGE"), QStringLiteral("Anzahl Durchgänge bis hierher"));
    EXPECT_EQ(hint("AENDERUNGSGRUND"), QStringLiteral("Grund der Datensatzänderung durch das System"));

    auto passNumbers = [&] {
        QList<int> nrs;
        for (int r = 0; r < w->qrHErgebnisMeldung->rowCount(); ++r)
            nrs << w->qrHErgebnisMeldung->valueAt(r, w->qrHErgebnisMeldung->columnIndex(QStringLiteral("TEMP_PASSNR"))).toInt();
        return nrs;
    };
    EXPECT_EQ(passNumbers(), (QList<int>{70102, 70101, 70103})) << "regular shooters first, then the pass number";
    auto clickTitle = [&](const char *column) {
        QHeaderView *header = w->grH->horizontalHeader();
        const int logical = w->grH->columnOf(QString::fromLatin1(column));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, header->height() / 2));
        Settle();
    };
    clickTitle("SCHUETZE");
    EXPECT_EQ(passNumbers(), (QList<int>{70102, 70103, 70101})) << "then the name: Adler3 before Zander";
    clickTitle("RINGE");
    EXPECT_EQ(passNumbers(), (QList<int>{70102, 70101, 70103})) << "then the rings: 350 before 370";
}

// After a deleted row the header, the page and the match list show the report's new totals.
TEST_F(ErgebnisMeldungWindow, DeletedRowLeavesTheNewTotalsAtOnce)
{
    const int h1 = d->header(w1);
    d->start(h1, passA[0], 'H', 380, QStringLiteral("N"), QStringLiteral("N"));
    d->start(h1, passA[1], 'H', 370, QStringLiteral("N"), QStringLiteral("N"));
    d->start(h1, passB[0], 'G', 360, QStringLiteral("N"), QStringLiteral("N"));
    Click(w->headerActions->Aktualisieren);
    ASSERT_EQ(w->findChild<DbEdit *>(QStringLiteral("heimRinge"))->text().toDouble(), 750.0);
    placeCursor(w->grH, 0, QStringLiteral("RINGE"));
    app.user.questionAnswers = {true};
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{QStringLiteral("Wollen Sie wirklich den Datensatz löschen?")});
    EXPECT_EQ(stored('H', w1), (QMap<int, double>{{70102, 370.0}}));
    EXPECT_EQ(w->findChild<DbEdit *>(QStringLiteral("heimRinge"))->text().toDouble(), 370.0);
    EXPECT_EQ(w->findChild<DbEdit *>(QStringLiteral("heimPunkte"))->text().toInt(), 2);
    EXPECT_EQ(w->grWettkampf->item(0, 1)->text().toDouble(), 370.0);
    EXPECT_EQ(w->grWettkampf->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(w->qrHErgebnisMeldung->rowCount(), 1);
}

// A new row follows the last; stored, it takes its place in the order and keeps the cursor.
// The store when the pass-number cell is left keeps the row where it is.
TEST_F(ErgebnisMeldungWindow, NewRowsTakeTheirPlaceOnceStored)
{
    const int h1 = d->header(w1);
    d->start(h1, passA[1], 'H', 370, QStringLiteral("N"), QStringLiteral("N"));
    d->start(h1, passA[2], 'H', 360, QStringLiteral("N"), QStringLiteral("N"));
    Click(w->headerActions->Aktualisieren);
    placeCursor(w->grH, 0, QStringLiteral("RINGE"));
    key(Qt::Key_Insert);
    EXPECT_EQ(w->qrHErgebnisMeldung->currentRow(), 2) << "below the last row";
    typeKeys(QStringLiteral("101"));
    key(Qt::Key_Return);
    EXPECT_EQ(w->qrHErgebnisMeldung->currentRow(), 2);
    EXPECT_EQ(w->qrHErgebnisMeldung->text(QStringLiteral("SCHUETZE")), QStringLiteral("Adler1, Max")) << "the pass's name shows";
    EXPECT_EQ(stored('H', w1).value(70101, -1.0), 0.0) << "stored once with its pass";
    typeKeys(QStringLiteral("380"));
    Click(w->heimActions->Bestaetigen);
    EXPECT_EQ(w->qrHErgebnisMeldung->currentRow(), 0) << "70101 comes first";
    EXPECT_EQ(w->qrHErgebnisMeldung->value(QStringLiteral("TEMP_PASSNR")).toInt(), 70101);
    EXPECT_EQ(columnAt(w->grH), QStringLiteral("RINGE"));
    EXPECT_EQ(stored('H', w1).value(70101), 380.0);
}

// The checks' refusals name the shooter of the pass number typed in a new row.
TEST_F(ErgebnisMeldungWindow, BlockedAndDuplicatePassMessagesNameTheShooter)
{
    reportWithOneRowAndABlockedPass();
    for (const auto &[passNr, text] :
         {std::pair{QStringLiteral("101"), QStringLiteral("Der Schütze 70101-Adler1, Max ist bereits in der aktuellen Ergebnismeldung vorhanden")},
          std::pair{QStringLiteral("106"), QStringLiteral("Der Schütze 70106-Gesperrt, Gerd ist gesperrt!\r\nDoppelpass\r\nPrüfung:CheckPassGesperrt")}}) {
        SCOPED_TRACE(passNr.toStdString());
        app.user.clear();
        key(Qt::Key_Insert);
        typeKeys(passNr);
        key(Qt::Key_Return);
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{text});
        EXPECT_TRUE(w->qrHErgebnisMeldung->isEditing()) << "the row stays open";
        key(Qt::Key_Escape);
    }
}

} // namespace

namespace {

// A regular shooter of Adler shot round 1 in both groups of the league: the lower-start
// procedure cannot judge him and fails. His round-2 row is shown as a violation the official
// may take over; cancelled, it stays open, as a refused row does.
TEST_F(ErgebnisMeldungWindow, FailingProcedureCheckIsAViolationToTakeOverAnyway)
{
    const int gruppeB = d->gruppe(liga, QStringLiteral("Gruppe B"), 2);
    const int adler2 = d->mannschaft(gruppeB, d->value(QStringLiteral("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = 7001")).toInt(), 2);
    const int cobra = d->mannschaft(gruppeB, d->verein(7003, QStringLiteral("Cobra")), 1);
    d->start(d->header(d->wettkampf(gruppeB, 1, QDate(2025, 10, 4), adler2, cobra)), passA[0], 'H', 375);
    const int h1 = d->header(w1);
    d->start(h1, passA[0], 'H', 380);
    d->start(h1, passB[0], 'G', 370);
    // The settings row as the main window opens it: the default switches, lower start by rule 1.
    app.dm->qrEinstellungen->open();
    ASSERT_EQ(app.dm->qrEinstellungen->text(QStringLiteral("CHECKSTARTTIEFER_V2")).trimmed(), QStringLiteral("N"));
    key(Qt::Key_F7);
    ASSERT_EQ(w->cbDurchgang->currentText(), QStringLiteral("2"));

    auto answer = [](bool accept, QString *text) {
        AppFixture::whenModal<TfrPruefungNichtMoeglich>([accept, text](TfrPruefungNichtMoeglich *dialog) {
            Activate(dialog);
            Settle();
            *text = dialog->lbText->text();
            // The choice not to post has the focus; the other is one Tab away.
            EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(dialog->btAbbrechen));
            if (accept)
                key(Qt::Key_Tab, Qt::ShiftModifier);
            key(Qt::Key_Space);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->close();
            }
        });
    };
    // The pre-fill of Adler's regular shooter (guest) stops at him: the row stays open.
    QString shown;
    answer(false, &shown);
    Click(w->headerActions->Einfuegen);
    Activate(w);
    Settle();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Prüfung nicht möglich\nSchütze: 70101-Adler1, Max\nFehler: "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Prüfung:CheckTieferGestartet"))) << shown.toStdString();
    EXPECT_EQ(w->pc1->currentIndex(), 1);
    EXPECT_EQ(w->qrGErgebnisMeldung->state(), EditableQuery::State::Insert);
    EXPECT_EQ(stored('G'), (QMap<int, double>{}));
    EXPECT_TRUE(app.user.texts(QStringLiteral("error")).isEmpty()) << app.user.texts(QStringLiteral("error")).join(QLatin1Char('|')).toStdString();

    // Taken over anyway: stored; the check run still lists what it could not check.
    answer(true, &shown);
    EXPECT_EQ(QApplication::focusWidget(), w->grG);
    key(Qt::Key_Insert);
    Activate(w);
    Settle();
    EXPECT_EQ(stored('G'), (QMap<int, double>{{70101, 0.0}}));
    EXPECT_EQ(w->qrGErgebnisMeldung->state(), EditableQuery::State::Insert) << "the next row is open";
    key(Qt::Key_Escape);
    EXPECT_EQ(w->qrGErgebnisMeldung->state(), EditableQuery::State::Browse);
}

} // namespace
namespace {

// F5, F6 and F7 step league, group and round wherever the focus is and put it into that
// drop-down; Tab leads from there to the match list, the header's "Einfügen" and the pages.
TEST_F(ErgebnisMeldungWindow, StepKeysMoveTheFocusAndTabReachesEveryStepOfAReport)
{
    const int gruppeB = d->gruppe(liga, QStringLiteral("Gruppe B"), 2);
    const int c = d->mannschaft(gruppeB, d->verein(7003, QStringLiteral("Cobra")), 1);
    const int e = d->mannschaft(gruppeB, d->verein(7004, QStringLiteral("Elch")), 1);
    d->wettkampf(gruppeB, 1, QDate(2025, 10, 4), c, e);
    d->wettkampf(gruppeB, 2, QDate(2025, 10, 11), e, c);
    delete w;
    w = new TfrErgebnisMeldung;
    w->resize(1366, 768);
    w->show();
    Activate(w);
    Settle();

    w->grH->setFocus();
    key(Qt::Key_F7);
    EXPECT_EQ(w->cbDurchgang->currentText(), QStringLiteral("2"));
    EXPECT_EQ(QApplication::focusWidget(), w->cbDurchgang);
    key(Qt::Key_F6);
    EXPECT_EQ(w->cbGruppe->currentText(), QStringLiteral("Gruppe B"));
    EXPECT_EQ(QApplication::focusWidget(), w->cbGruppe);
    EXPECT_EQ(w->cbDurchgang->currentText(), QStringLiteral("2")) << "the round is kept";
    key(Qt::Key_F5);
    EXPECT_EQ(QApplication::focusWidget(), w->cbLiga);
    // In the drop-down the arrows choose too; Tab goes on to the next step.
    key(Qt::Key_F6);
    EXPECT_EQ(w->cbGruppe->currentText(), QStringLiteral("Gruppe A"));
    key(Qt::Key_Down);
    EXPECT_EQ(w->cbGruppe->currentText(), QStringLiteral("Gruppe B"));
    key(Qt::Key_Up);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->cbDurchgang);
    key(Qt::Key_Home);
    EXPECT_EQ(w->cbDurchgang->currentText(), QStringLiteral("1"));
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->grWettkampf);
    EXPECT_EQ(w->ChosenMatch(), 0);
    key(Qt::Key_Tab);
    auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Einfügen"));
    key(Qt::Key_Space);
    EXPECT_GT(header(QStringLiteral("ERGEBNISHEADER_ID"), w1).toInt(), 0);
    EXPECT_EQ(QApplication::focusWidget(), w->grH) << "round 1: the home grid, ready for the first row";
    // Back in the header bar, Tab reaches the pages' tabs; the arrows change the page.
    button->setFocus();
    for (int i = 0; i < 10 && !qobject_cast<QTabBar *>(QApplication::focusWidget()); ++i)
        key(Qt::Key_Tab);
    ASSERT_NE(qobject_cast<QTabBar *>(QApplication::focusWidget()), nullptr);
    key(Qt::Key_Right);
    EXPECT_EQ(w->pc1->currentIndex(), 1);
}

} // namespace
namespace {

// The colour a user sees in a cell of a grid: a pixel inside the cell, off its text.
QColor PaintedColour(DbGrid *grid, int row, const QString &column)
{
    const QModelIndex cell = grid->model()->index(row, grid->columnOf(column));
    grid->scrollTo(cell);
    const QRect rect = grid->visualRect(cell);
    return grid->viewport()->grab().toImage().pixelColor(rect.left() + 2, rect.top() + 2);
}

// A group of four teams plays six rounds; at 50 percent a regular shooter needs three matches.
// Adler's regular shooters have shot 2, 3 and 4 matches by round 4; a substitute shot one.
TEST_F(ErgebnisMeldungWindow, MatchCountsColouredByThePercentageRuleInTheSecondHalf)
{
    d->exec(QStringLiteral("UPDATE LIGENGRUPPEN SET ANZAHLVEREINE = 4 WHERE LIGAGRUPPE_ID = :P1"), {gruppe});
    d->exec(QStringLiteral("UPDATE SAISONEN SET PROZENTREGELUNG = 50 WHERE SAISON_ID = :P1"), {saison});
    const int adler = d->value(QStringLiteral("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = 7001")).toInt();
    const int ersatz = d->pass(70104, adler, QStringLiteral("Adler4"));
    const int w3 = d->wettkampf(gruppe, 3, QDate(2025, 10, 18), a, b);
    const int w4 = d->wettkampf(gruppe, 4, QDate(2025, 10, 25), a, b);
    const int h1 = d->header(w1), h2 = d->header(w2), h3 = d->header(w3), h4 = d->header(w4);
    for (int i = 0; i < 3; ++i)
        d->start(h1, passA[i], 'H', 380);
    d->start(h2, passA[1], 'G', 381);
    d->start(h2, passA[2], 'G', 382);
    d->start(h3, passA[2], 'H', 383);
    for (int i = 0; i < 3; ++i)
        d->start(h4, passA[i], 'H', 384);
    d->start(h4, ersatz, 'H', 385, QStringLiteral("N"), QStringLiteral("N"));
    app.dm->qrAktiveSaison->refresh();
    delete w;
    w = new TfrErgebnisMeldung;
    w->resize(1366, 768);
    w->show();
    Activate(w);
    Settle();

    const QColor red(255, 191, 191), green(208, 248, 208);
    const QColor plain = w->grH->palette().color(QPalette::Base);
    auto colours = [&](DbGrid *grid) {
        QMap<int, QColor> byPass;
        EditableQuery *q = grid->query();
        // The cursor stands off the counts, so none of them is painted as the selected cell.
        placeCursor(grid, 0, QStringLiteral("SCHUETZE"));
        for (int r = 0; r < q->rowCount(); ++r)
            byPass.insert(q->valueAt(r, q->columnIndex(QStringLiteral("TEMP_PASSNR"))).toInt(),
                          PaintedColour(grid, r, QStringLiteral("ANZAHLDURCHGAENGE")));
        return byPass;
    };

    // Round 4 of 6, second half: below the rule light red, at and above it light green, the
    // substitute plain; without "Anzahl Durchgänge anzeigen" nothing is coloured.
    key(Qt::Key_F7);
    key(Qt::Key_F7);
    key(Qt::Key_F7);
    ASSERT_EQ(w->cbDurchgang->currentText(), QStringLiteral("4"));
    ASSERT_EQ(w->qrHErgebnisMeldung->rowCount(), 4);
    EXPECT_EQ(colours(w->grH), (QMap<int, QColor>{{70101, plain}, {70102, plain}, {70103, plain}, {70104, plain}}));
    w->cbShowAnzahlDurchgaenge->click();
    Settle();
    EXPECT_EQ(colours(w->grH), (QMap<int, QColor>{{70101, red}, {70102, green}, {70103, green}, {70104, plain}}));
    QMap<int, int> counts;
    for (int r = 0; r < w->qrHErgebnisMeldung->rowCount(); ++r)
        counts.insert(w->qrHErgebnisMeldung->valueAt(r, w->qrHErgebnisMeldung->columnIndex(QStringLiteral("TEMP_PASSNR"))).toInt(),
                      w->grH->model()->index(r, w->grH->columnOf(QStringLiteral("ANZAHLDURCHGAENGE"))).data().toInt());
    EXPECT_EQ(counts, (QMap<int, int>{{70101, 2}, {70102, 3}, {70103, 4}, {70104, 0}}));

    // Round 2, first half: the same regular shooters, on the guest page, stay plain.
    key(Qt::Key_F7);
    key(Qt::Key_Home);
    key(Qt::Key_Down);
    ASSERT_EQ(w->cbDurchgang->currentText(), QStringLiteral("2"));
    w->pc1->setCurrentIndex(1);
    Settle();
    ASSERT_EQ(w->qrGErgebnisMeldung->rowCount(), 2);
    EXPECT_EQ(colours(w->grG), (QMap<int, QColor>{{70102, plain}, {70103, plain}}));
}

} // namespace
namespace {

// The verified stamp appears in a place kept for it: the pages and their rows stay where the
// user's pointer is.
TEST_F(ErgebnisMeldungWindow, VerifiedStampMovesNothing)
{
    const int h1 = d->header(w1);
    d->start(h1, passA[0], 'H', 380);
    Click(w->headerActions->Aktualisieren);
    ASSERT_FALSE(w->imGeprueft->isVisible());
    const QPoint pages = w->pc1->mapTo(w, QPoint(0, 0));
    const QRect firstRow = w->grH->visualRect(w->grH->model()->index(0, w->grH->columnOf(QStringLiteral("RINGE"))));
    Click(w->acGeprueftSetzen);
    ASSERT_TRUE(w->imGeprueft->isVisible());
    EXPECT_EQ(w->pc1->mapTo(w, QPoint(0, 0)), pages);
    EXPECT_EQ(w->grH->visualRect(w->grH->model()->index(0, w->grH->columnOf(QStringLiteral("RINGE")))), firstRow);
    Click(w->acGeprueftLoeschen);
    EXPECT_FALSE(w->imGeprueft->isVisible());
    EXPECT_EQ(w->pc1->mapTo(w, QPoint(0, 0)), pages);
}

} // namespace
namespace {

// A pass number the checks refuse (already in the report, blocked) or that names no pass keeps
// the cursor in its cell with the digits after the district's prefix selected: the official
// types the right ones over them at once.
TEST_F(ErgebnisMeldungWindow, RefusedPassNumberIsTypedAgainInItsCell)
{
    reportWithOneRowAndABlockedPass();
    for (const char *refused : {"101", "106", "999"}) {
        SCOPED_TRACE(refused);
        app.user.clear();
        key(Qt::Key_Insert);
        typeKeys(QString::fromLatin1(refused));
        key(Qt::Key_Return);
        EXPECT_EQ(app.user.texts(QStringLiteral("information")).size(), 1);
        EXPECT_EQ(columnAt(w->grH), QStringLiteral("TEMP_PASSNR"));
        QLineEdit *edit = FocusedEdit();
        ASSERT_NE(edit, nullptr) << "the cell is open";
        EXPECT_EQ(edit->text(), QStringLiteral("70") + QLatin1String(refused));
        EXPECT_EQ(edit->selectedText(), QLatin1String(refused));
        typeKeys(QStringLiteral("102"));
        EXPECT_EQ(edit->text(), QStringLiteral("70102"));
        key(Qt::Key_Return);
        EXPECT_EQ(columnAt(w->grH), QStringLiteral("RINGE"));
        EXPECT_EQ(w->qrHErgebnisMeldung->value(QStringLiteral("PASS_ID")).toInt(), passA[1]);
        typeKeys(QStringLiteral("371"));
        key(Qt::Key_Up);
        ASSERT_EQ(stored('H', w1), (QMap<int, double>{{70101, 380.0}, {70102, 371.0}}));
        d->exec(QStringLiteral("DELETE FROM ERGEBNISMELDUNG WHERE PASS_ID = :P1"), {passA[1]});
        Click(w->heimActions->Aktualisieren);
        placeCursor(w->grH, 0, QStringLiteral("RINGE"));
    }
}

} // namespace
namespace {

// Tab at a row's last column leaves the row as the arrow keys do: the row is stored first, and
// the cursor shown is always on the row the query stands on. Shift+Tab at the first column goes
// back the same way; a refused row keeps the cursor.
TEST_F(ErgebnisMeldungWindow, TabAtTheLastColumnStoresTheRowBeforeItLeaves)
{
    const int h1 = d->header(w1);
    const int first = d->start(h1, passA[0], 'H', 380, QStringLiteral("N"), QStringLiteral("N"));
    const int second = d->start(h1, passA[1], 'H', 370, QStringLiteral("N"), QStringLiteral("N"));
    Click(w->headerActions->Aktualisieren);
    DbGrid *grid = w->grH;
    EditableQuery *q = w->qrHErgebnisMeldung;
    const QString last = visibleColumns(grid).last();
    const QString firstColumn = visibleColumns(grid).first();
    auto ringsOf = [&](int id) {
        return d->value(QStringLiteral("SELECT RINGE FROM ERGEBNISMELDUNG WHERE ERGEBNISMELDUNG_ID = :P1"), {id}).toDouble();
    };
    auto shownRow = [&] { return grid->currentIndex().row(); };

    // The first row: its rings changed, Enter to the last column, Tab.
    placeCursor(grid, 0, QStringLiteral("RINGE"));
    key(Qt::Key_F2);
    typeKeys(QStringLiteral("381"));
    while (columnAt(grid) != last)
        key(Qt::Key_Return);
    key(Qt::Key_Tab);
    EXPECT_EQ(ringsOf(first), 381.0) << "stored before the cursor left";
    EXPECT_EQ(q->state(), EditableQuery::State::Browse);
    EXPECT_EQ(keyAt(grid), second);
    EXPECT_EQ(shownRow(), q->currentRow());
    EXPECT_EQ(columnAt(grid), firstColumn);

    // Shift+Tab at the first column of an edited row: stored, back to the previous row's last column.
    placeCursor(grid, 1, QStringLiteral("RINGE"));
    key(Qt::Key_F2);
    typeKeys(QStringLiteral("371"));
    key(Qt::Key_Return);
    placeCursor(grid, 1, firstColumn);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(ringsOf(second), 371.0);
    EXPECT_EQ(q->state(), EditableQuery::State::Browse);
    EXPECT_EQ(keyAt(grid), first);
    EXPECT_EQ(shownRow(), q->currentRow());
    EXPECT_EQ(columnAt(grid), last);

    // The last row: Tab stores it and begins the next, as Down does.
    placeCursor(grid, 1, QStringLiteral("RINGE"));
    key(Qt::Key_F2);
    typeKeys(QStringLiteral("372"));
    placeCursor(grid, 1, last);
    key(Qt::Key_Tab);
    EXPECT_EQ(ringsOf(second), 372.0);
    EXPECT_EQ(q->state(), EditableQuery::State::Insert);
    EXPECT_EQ(shownRow(), q->currentRow());
    EXPECT_EQ(columnAt(grid), QStringLiteral("TEMP_PASSNR"));
    key(Qt::Key_Escape);

    // A refused row keeps the cursor where it was.
    placeCursor(grid, 0, QStringLiteral("RINGE"));
    key(Qt::Key_F2);
    typeKeys(QStringLiteral("382"));
    d->exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (1, 70101, 'Sperre')"));
    placeCursor(grid, 0, last);
    app.user.clear();
    key(Qt::Key_Tab);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")).size(), 1);
    EXPECT_TRUE(q->isEditing());
    EXPECT_EQ(keyAt(grid), first);
    EXPECT_EQ(shownRow(), q->currentRow());
    EXPECT_EQ(columnAt(grid), last);
    EXPECT_EQ(ringsOf(first), 381.0);
}

} // namespace
namespace {

// "+" marks the row being typed as a regular shooter and takes the mark back, in round 1; from
// round 2 on the mark is protected and "+" changes nothing.
TEST_F(ErgebnisMeldungWindow, PlusMarksARegularShooterInRoundOne)
{
    Click(w->headerActions->Einfuegen);
    ASSERT_EQ(QApplication::focusWidget(), w->grH);
    EXPECT_FALSE(w->acStammSchuetze->isEnabled()) << "no row is typed";
    key(Qt::Key_Insert);
    typeKeys(QStringLiteral("101"));
    key(Qt::Key_Return);
    typeKeys(QStringLiteral("380"));
    EXPECT_TRUE(w->acStammSchuetze->isEnabled());
    EXPECT_EQ(w->acStammSchuetze->toolTip(), QStringLiteral("Stamm-Schütze (+)"));
    for (const char *mark : {"J", "N", "J"}) {
        key(Qt::Key_Plus);
        EXPECT_EQ(w->qrHErgebnisMeldung->value(QStringLiteral("ST")).toString(), QLatin1String(mark));
    }
    key(Qt::Key_Down);
    EXPECT_EQ(d->value(QStringLiteral("SELECT ST FROM ERGEBNISMELDUNG WHERE TEMP_PASSNR = 70101")).toString(), QStringLiteral("J"));
    EXPECT_EQ(stored('H', w1), (QMap<int, double>{{70101, 380.0}})) << "the rings typed before the mark are kept";
    key(Qt::Key_Escape);

    // Round 2: a new row's mark is protected.
    key(Qt::Key_F7);
    ASSERT_EQ(w->cbDurchgang->currentText(), QStringLiteral("2"));
    Click(w->headerActions->Einfuegen);
    ASSERT_EQ(QApplication::focusWidget(), w->grH);
    key(Qt::Key_Insert);
    typeKeys(QStringLiteral("201"));
    key(Qt::Key_Return);
    ASSERT_TRUE(w->qrHErgebnisMeldung->isEditing());
    EXPECT_FALSE(w->acStammSchuetze->isEnabled());
    key(Qt::Key_Plus);
    EXPECT_EQ(w->qrHErgebnisMeldung->value(QStringLiteral("ST")).toString(), QStringLiteral("N"));
    key(Qt::Key_Escape);
}

// A page change asks what the rules ask about the row being typed while the row's own page
// still shows (the question is about that row); "Nein" keeps the row and its page, "Ja" stores it
// and the other page comes. So by Ctrl+PgDown and by a click on the other page's tab.
TEST_F(ErgebnisMeldungWindow, APageChangeAsksAboutTheRowWhileItsPageShows)
{
    // Biber's shooter on Adler's side: he has no right to start for Adler.
    d->start(d->header(w1), passB[0], 'H', 380, QStringLiteral("N"), QStringLiteral("N"));
    Click(w->headerActions->Aktualisieren);
    struct PageAtQuestion : ScriptedUser {
        QTabWidget *pages = nullptr;
        QList<int> askedOn;
        bool question(const QString &text, bool defaultYes) override
        {
            askedOn << pages->currentIndex();
            return ScriptedUser::question(text, defaultYes);
        }
    };
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"Ctrl+PgDown", [] { key(Qt::Key_PageDown, Qt::ControlModifier); }},
        {"a click on the tab",
         [this] {
             QTabBar *tabs = w->pc1->tabBar();
             QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
             Settle();
         }},
    };
    {
        PageAtQuestion user;
        user.pages = w->pc1;
        double rings = 381;
        for (const auto &[name, change] : changes) {
            SCOPED_TRACE(name);
            w->pc1->setCurrentIndex(0);
            placeCursor(w->grH, 0, QStringLiteral("RINGE"));
            key(Qt::Key_F2);
            typeKeys(QString::number(rings));
            user.askedOn.clear();
            user.questionAnswers = {false};
            change();
            EXPECT_EQ(user.askedOn, QList<int>{0}) << "asked over the other page";
            EXPECT_EQ(w->pc1->currentIndex(), 0);
            EXPECT_TRUE(w->qrHErgebnisMeldung->isEditing());
            EXPECT_EQ(stored('H', w1).value(70201), rings - 1) << "not stored";
            user.askedOn.clear();
            user.questionAnswers = {true};
            change();
            EXPECT_EQ(user.askedOn, QList<int>{0});
            EXPECT_EQ(w->pc1->currentIndex(), 1);
            EXPECT_EQ(stored('H', w1).value(70201), rings);
            ++rings;
        }
    }
    SetUserInteraction(&app.user);
}

} // namespace
