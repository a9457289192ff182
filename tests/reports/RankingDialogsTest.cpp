/*
 * Tests three modal selection dialogs for ranking lists through parameter tables, and checks that
 * the shown controls of four dialogs lie inside their windows. Each table row names a case,
 * scripts the open dialog through its actions, buttons and edits, and lists the return code and
 * out-parameters the matching Select function must leave. The callback given to
 * AppFixture::whenModal acts on the dialog while the Select function waits for it, so it must end
 * by taking or closing the dialog. Each ScriptedUser collects the message texts shown during its
 * test, which the cases compare by kind.
 */
#include "AuswahlAlterVonBis.h"
#include "AuswahlMindeststarts.h"
#include "GeschlechtJahrgang.h"

#include "AppFixture.h"
#include "FTPTransfer.h"
#include "NumEdit.h"
#include "QtPrinters.h"
#include "ScriptedUser.h"

#include <QAction>
#include <QCoreApplication>
#include <QProgressBar>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>

namespace {
// A sentinel that no dialog field produces, so an out-parameter still holding it was never
// written.
constexpr int kUnset = -99;

// ---------------------------------------------------------------- minimum starts

struct MindestCase {
    const char *name;
    bool manuellOnly;
    // Script run on the open dialog; every case ends it by triggering acUebernehmen or acBeenden.
    std::function<void(TfrAuswahlMindeststarts &)> act;
    // Expected return code of SelectMindeststarts: TfrBase::mrOk after taking, TfrBase::mrNone
    // after closing.
    int result;
    int mindeststarts;
    bool limited;
    int depth;
};

// Lets gtest print a failing case by its name instead of by the bytes of the struct.
void PrintTo(const MindestCase &c, std::ostream *os)
{
    *os << c.name;
}

class MindeststartsDialog : public ::testing::TestWithParam<MindestCase> {};

TEST_P(MindeststartsDialog, ReturnsWhatWasChosen)
{
    const MindestCase &c = GetParam();
    ScriptedUser user;
    // The lambda takes the case by reference; GetParam's value outlives the modal call, so the
    // reference stays valid.
    AppFixture::whenModal<TfrAuswahlMindeststarts>([&c](TfrAuswahlMindeststarts *d) { c.act(*d); });
    int mindeststarts = kUnset, depth = kUnset;
    // Starts true so a case that closes the dialog can show that the flag is left untouched.
    bool limited = true;

    EXPECT_EQ(SelectMindeststarts(mindeststarts, c.manuellOnly, limited, depth), c.result);

    EXPECT_EQ(mindeststarts, c.mindeststarts);
    EXPECT_EQ(limited, c.limited);
    EXPECT_EQ(depth, c.depth);
    // The global dialog pointer must be cleared once the function returns, whether the dialog was
    // taken or closed.
    EXPECT_EQ(frAuswahlMindeststarts, nullptr);
}

void Take(TfrAuswahlMindeststarts &d)
{
    // Triggering the action goes through the same path as the user's click, not through a direct
    // call.
    d.acUebernehmen->trigger();
}

// Closing the dialog writes nothing: mindeststarts and depth keep kUnset and limited keeps its
// starting true. Taking it at once gives -1, the league's own minimum.
INSTANTIATE_TEST_SUITE_P(
    Choices, MindeststartsDialog,
    ::testing::Values(
        MindestCase{"leagues_own_minimum", false, Take, TfrBase::mrOk, -1, false, 0},
        MindestCase{"manual_only_untyped_gives_0", true,
                    [](TfrAuswahlMindeststarts &d) {
                        // With manuellOnly set, the edit is shown from the start and the default
                        // choice is hidden; an empty edit reads as 0.
                        EXPECT_FALSE(d.edMindeststarts->isHidden());
                        EXPECT_TRUE(d.rbVorgabe->isHidden());
                        Take(d);
                    },
                    TfrBase::mrOk, 0, false, 0},
        MindestCase{"manual_typed", false,
                    [](TfrAuswahlMindeststarts &d) {
                        // The edit stays hidden until the manual choice is clicked.
                        EXPECT_TRUE(d.edMindeststarts->isHidden());
                        d.rbManuell->click();
                        EXPECT_FALSE(d.edMindeststarts->isHidden());
                        d.edMindeststarts->setText(QStringLiteral("4"));
                        Take(d);
                    },
                    TfrBase::mrOk, 4, false, 0},
        MindestCase{"depth_limited", false,
                    [](TfrAuswahlMindeststarts &d) {
                        d.gbRangTiefe->rbRangTiefeJa->click();
                        d.gbRangTiefe->edRangTiefe->setText(QStringLiteral("10"));
                        Take(d);
                    },
                    TfrBase::mrOk, -1, true, 10},
        MindestCase{"depth_yes_then_no", false,
                    [](TfrAuswahlMindeststarts &d) {
                        d.gbRangTiefe->rbRangTiefeJa->click();
                        d.gbRangTiefe->edRangTiefe->setText(QStringLiteral("7"));
                        // Switching depth off after typing 7 hides the edit and clears limited,
                        // yet depth still returns the typed 7.
                        d.gbRangTiefe->rbRangTiefeNein->click();
                        EXPECT_TRUE(d.gbRangTiefe->edRangTiefe->isHidden());
                        Take(d);
                    },
                    TfrBase::mrOk, -1, false, 7},
        MindestCase{"closed_sets_nothing", false, [](TfrAuswahlMindeststarts &d) { d.acBeenden->trigger(); },
                    TfrBase::mrNone, kUnset, true, kUnset}),
    [](const ::testing::TestParamInfo<MindestCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- gender and birth years

struct GeschlechtCase {
    const char *name;
    bool jahrgang;
    std::function<void(TfrGeschlechtJahrgang &)> act;
    int result;
    int geschlecht;
    int von;
    int bis;
    QStringList errors;
};

void PrintTo(const GeschlechtCase &c, std::ostream *os)
{
    *os << c.name;
}

class GeschlechtJahrgangDialog : public ::testing::TestWithParam<GeschlechtCase> {};

TEST_P(GeschlechtJahrgangDialog, ReturnsWhatWasChosen)
{
    const GeschlechtCase &c = GetParam();
    ScriptedUser user;
    AppFixture::whenModal<TfrGeschlechtJahrgang>([&c](TfrGeschlechtJahrgang *d) {
        // The year group is shown exactly when the caller asks for years.
        EXPECT_EQ(d->gbJahrgang->isHidden(), !c.jahrgang);
        c.act(*d);
    });
    // depth and limited are passed only because the function needs them; no case checks them.
    int geschlecht = kUnset, von = kUnset, bis = kUnset, depth = 0;
    bool limited = false;

    EXPECT_EQ(SelectGeschlechtJahrgang(geschlecht, c.jahrgang, von, bis, limited, depth), c.result);

    EXPECT_EQ(geschlecht, c.geschlecht);
    EXPECT_EQ(von, c.von);
    EXPECT_EQ(bis, c.bis);
    // Only the first case that types an empty year expects an error text; all others expect none.
    EXPECT_EQ(user.texts(QStringLiteral("error")), c.errors);
    // As for the minimum starts, the global dialog pointer is cleared on every way out.
    EXPECT_EQ(frGeschlechtJahrgang, nullptr);
}

void TypeYears(TfrGeschlechtJahrgang &d, const char *von, const char *bis)
{
    d.edVon->setText(QString::fromLatin1(von));
    d.edBis->setText(QString::fromLatin1(bis));
}

// Gender codes as the cases show: male gives 1, female 2, neither clicked 0.
INSTANTIATE_TEST_SUITE_P(
    Choices, GeschlechtJahrgangDialog,
    ::testing::Values(
        GeschlechtCase{"male_with_years", true,
                       [](TfrGeschlechtJahrgang &d) {
                           d.rbMaennlich->click();
                           TypeYears(d, "1980", "1990");
                           d.acUebernehmen->trigger();
                       },
                       TfrBase::mrOk, 1, 1980, 1990, {}},
        GeschlechtCase{"without_years_group_gives_0_and_0", false,
                       [](TfrGeschlechtJahrgang &d) {
                           // Years typed while the group is hidden are not read: both come back as
                           // 0.
                           d.rbWeiblich->click();
                           TypeYears(d, "1980", "1990");
                           d.acUebernehmen->trigger();
                       },
                       TfrBase::mrOk, 2, 0, 0, {}},
        GeschlechtCase{"either_gender", true,
                       [](TfrGeschlechtJahrgang &d) {
                           // Unlike the age dialog, a lower year above the upper one is accepted
                           // unchanged.
                           TypeYears(d, "2000", "1990");
                           d.acUebernehmen->trigger();
                       },
                       TfrBase::mrOk, 0, 2000, 1990, {}},
        GeschlechtCase{"empty_year_keeps_the_dialog_open", true,
                       [](TfrGeschlechtJahrgang &d) {
                           // An empty year brings an error message and keeps the dialog open, so
                           // the case can type again and take it.
                           TypeYears(d, "", "1990");
                           d.acUebernehmen->trigger();
                           EXPECT_TRUE(d.isVisible());
                           TypeYears(d, "1985", "1990");
                           d.acUebernehmen->trigger();
                       },
                       TfrBase::mrOk, 0, 1985, 1990, {QStringLiteral("'' ist kein gültiger Integerwert")}},
        GeschlechtCase{"closed_leaves_0", true,
                       [](TfrGeschlechtJahrgang &d) {
                           // Closing still sets all three out-parameters to 0, not leaving kUnset
                           // as the minimum-starts dialog does.
                           d.rbMaennlich->click();
                           d.acBeenden->trigger();
                       },
                       TfrBase::mrNone, 0, 0, 0, {}}),
    [](const ::testing::TestParamInfo<GeschlechtCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- age range

struct AlterCase {
    const char *name;
    const char *von;
    const char *bis;
    int result;
    int alterVon;
    int alterBis;
    bool refused;
};

void PrintTo(const AlterCase &c, std::ostream *os)
{
    *os << c.name;
}

class AlterVonBisDialog : public ::testing::TestWithParam<AlterCase> {};

TEST_P(AlterVonBisDialog, AcceptsOnlyAnUpperAgeNotBelowTheLower)
{
    const AlterCase &c = GetParam();
    ScriptedUser user;
    // Types both ages and takes them; a refused range leaves the dialog open, so it is closed to
    // end the modal call.
    AppFixture::whenModal<TfrAuswahlAlterVonBis>([&c](TfrAuswahlAlterVonBis *d) {
        d->edVon->setText(QString::fromLatin1(c.von));
        d->edBis->setText(QString::fromLatin1(c.bis));
        d->acUebernehmen->trigger();
        if (d->isVisible())
            d->acBeenden->trigger();
    });
    // Even a refused range overwrites these sentinels with 0, as the expected values show.
    int von = kUnset, bis = kUnset;

    EXPECT_EQ(SelectAlterVonBis(von, bis), c.result);

    EXPECT_EQ(von, c.alterVon);
    EXPECT_EQ(bis, c.alterBis);
    // The refusal is shown as an information message with the dialog's own text constant, and only
    // when bis is below von.
    EXPECT_EQ(user.texts(QStringLiteral("information")),
              c.refused ? QStringList{TfrAuswahlAlterVonBis::kBisKleinerVon} : QStringList());
}

// Equal ages are accepted, 30 to 20 is refused with mrNone, and a non-number such as "x" reads as
// 0.
INSTANTIATE_TEST_SUITE_P(Ages, AlterVonBisDialog,
                         ::testing::Values(AlterCase{"zero_to_zero", "0", "0", TfrBase::mrOk, 0, 0, false},
                                           AlterCase{"twenty_to_thirty", "20", "30", TfrBase::mrOk, 20, 30, false},
                                           AlterCase{"thirty_to_twenty_refused", "30", "20", TfrBase::mrNone, 0, 0, true},
                                           AlterCase{"no_number_reads_0", "x", "12", TfrBase::mrOk, 0, 12, false}),
                         [](const ::testing::TestParamInfo<AlterCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- captions and sizes

// Every control shown lies inside the window, also after a choice made more of them visible.
void ExpectEverythingInside(QWidget &window)
{
    // Lets pending layout and show events run so geometries are final before they are measured.
    QCoreApplication::processEvents();
    for (QWidget *child : window.findChildren<QWidget *>()) {
        // Hidden controls and child top-level windows have no place inside this window to check.
        if (!child->isVisible() || child->isWindow())
            continue;
        // The child's rectangle in the window's coordinates, from its origin mapped up through its
        // parents.
        const QRect r(child->mapTo(&window, QPoint(0, 0)), child->size());
        EXPECT_TRUE(window.rect().contains(r)) << window.windowTitle().toStdString() << ": "
                                               << child->objectName().toStdString() << " " << r.bottom() << " below "
                                               << window.rect().bottom();
    }
}

TEST(ParameterDialogs, CarryCaptionsAndShowAllTheirControls)
{
    // Catches any message the dialogs might show instead of letting one block the test.
    ScriptedUser user;
    {
        TfrAuswahlMindeststarts d;
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Auswahl Mindeststarts"));
        ExpectEverythingInside(d);
        // Both clicks reveal further controls, so the second check covers the grown layout.
        d.rbManuell->click();
        d.gbRangTiefe->rbRangTiefeJa->click();
        EXPECT_TRUE(d.edMindeststarts->isVisible());
        ExpectEverythingInside(d);
    }
    {
        TfrGeschlechtJahrgang d;
        d.SetJahrgangAnzeigen(true);
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Geschlecht und Jahrgang"));
        // With SetJahrgangAnzeigen(true) before showing, the year edits must be visible together
        // with the depth choice.
        d.gbRangTiefe->rbRangTiefeJa->click();
        EXPECT_TRUE(d.edVon->isVisible());
        ExpectEverythingInside(d);
    }
    {
        TfrAuswahlAlterVonBis d;
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Auswahl Alter von bis"));
        ExpectEverythingInside(d);
    }
    {
        TfrFTPTransfer d;
        d.show();
        // The window is activated and events processed before the progress bar's visibility and
        // the geometries are read.
        d.activateWindow();
        QCoreApplication::processEvents();
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("FTP-Übertragung"));
        ExpectEverythingInside(d);
        EXPECT_TRUE(d.pbProgress->isVisible());
    }
}

} // namespace
