// The leagues window on the X desktop: the club search of the box of teams by its keys, and moves
// in the tree while a box holds an edit. The tree's highlight and the three boxes show the same
// league, group and team, whatever the moves and posts did.
#include "ActiveWindow.h"
#include "AppFixture.h"
#include "DbControls.h"
#include "LeagueData.h"
#include "QtPrinters.h"
#include "ScriptedUser.h"
#include "UserInteraction.h"
#include "Ligen.h"
#include "WidgetDriver.h"
#include "XKeys.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDate>
#include <QTest>
#include <QTreeWidget>

using namespace Drive;

namespace {

// Oberliga: Nord (Eins 1, Zwei 1, Drei 1, Vier 1) and Sued (Fuenf 1, Fuenf 2, Sechs 1, Sieben 1);
// Kreisliga: KL (Eins 2, Zwei 2, Drei 2, Vier 2). Clubs 101 "Eins" .. 108 "Acht" are named
// "SV Eins" .. "SV Acht"; club 109 "SV Neun" has no short name.
class LeagueWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.connect();
        const int saison = data.saison(QStringLiteral("Herbst"), 2025);
        const int gau = data.value(QStringLiteral("SELECT GAU_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        const char *names[] = {"Eins", "Zwei", "Drei", "Vier", "Fuenf", "Sechs", "Sieben", "Acht", "Neun"};
        for (int i = 0; i < 9; ++i) {
            clubs[i] = data.verein(101 + i, QString::fromLatin1(names[i]));
            data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = :P1, VEREIN = :P2 WHERE VEREIN_ID = :P3"),
                      {gau, QStringLiteral("SV ") + QString::fromLatin1(names[i]), clubs[i]});
        }
        data.exec(QStringLiteral("UPDATE VEREINE SET KURZNAME = NULL WHERE VEREIN_ID = :P1"), {clubs[8]});
        oberliga = data.liga(saison, QStringLiteral("Oberliga"), 1);
        kreisliga = data.liga(saison, QStringLiteral("Kreisliga"), 2);
        nord = data.gruppe(oberliga, QStringLiteral("Gruppe Nord"), 1);
        sued = data.gruppe(oberliga, QStringLiteral("Gruppe Sued"), 2);
        kl = data.gruppe(kreisliga, QStringLiteral("Gruppe KL"), 1);
        for (int i = 0; i < 4; ++i) {
            nordTeams[i] = data.mannschaft(nord, clubs[i], 1, i + 1);
            klTeams[i] = data.mannschaft(kl, clubs[i], 2, i + 1);
        }
        const int sued1[][2] = {{4, 1}, {4, 2}, {5, 1}, {6, 1}};
        for (int i = 0; i < 4; ++i)
            suedTeams[i] = data.mannschaft(sued, clubs[sued1[i][0]], sued1[i][1], i + 1);
        // Another program's trigger refuses names holding "Z9".
        data.exec(QStringLiteral("CREATE EXCEPTION E_NAME_GESPERRT 'Name gesperrt'"));
        for (const char *table : {"LIGEN", "LIGENGRUPPEN"})
            data.exec(QStringLiteral("CREATE TRIGGER T_%1_Z9 FOR %1 BEFORE UPDATE AS BEGIN "
                                     "IF (NEW.BEZEICHNUNG CONTAINING 'Z9') THEN EXCEPTION E_NAME_GESPERRT; END")
                          .arg(QString::fromLatin1(table)));
        dmH->qrAktiveSaison->refresh();
        ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));
        CurrentUser.PrgKey = kRechtJeder;
        w = new TfrLigen;
        w->resize(1366, 768);
        w->show();
        Activate(w);
        Settle();
    }
    void TearDown() override
    {
        for (EditableQuery *q : {w->qr1, w->qr2, w->qr3})
            if (q->isEditing())
                q->cancel();
        delete w;
        CurrentUser.PrgKey = kRechtAdmin;
    }

    QTreeWidgetItem *node(const QString &caption) const
    {
        const auto found = w->VST->findItems(QLatin1Char(' ') + caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // A click on the node's caption, as the user clicks it.
    void click(const QString &caption)
    {
        QTreeWidgetItem *n = node(caption);
        ASSERT_NE(n, nullptr) << caption.toStdString();
        w->VST->scrollToItem(n);
        const QRect r = w->VST->visualItemRect(n);
        QTest::mouseClick(w->VST->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 12, r.center().y()));
        Settle();
    }
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QString reason;
        ASSERT_TRUE(XKeys::Press(key, modifiers, &reason)) << reason.toStdString();
        Settle();
    }
    static void type(const QString &text)
    {
        QString reason;
        ASSERT_TRUE(XKeys::Type(text, &reason)) << text.toStdString() << ": " << reason.toStdString();
        Settle();
    }
    int teamClub(int team) { return data.value(QStringLiteral("SELECT VEREIN_ID FROM MANNSCHAFTEN WHERE MANNSCHAFT_ID = :P1"), {team}).toInt(); }
    QString caption() const { return w->VST->currentItem() ? w->VST->currentItem()->text(0).trimmed() : QString(); }
    // The highlighted node is the current one and the only one selected.
    void expectHighlight(const QString &expected, const char *why)
    {
        EXPECT_EQ(caption(), expected) << why;
        const auto selected = w->VST->selectedItems();
        EXPECT_TRUE(selected.size() == 1 && selected.first() == w->VST->currentItem())
            << why << ": the selection is not the current node";
    }
    // What the boxes show: league and group names, the club's short name and the team number.
    QString boxes() const
    {
        auto text = [](QWidget *box, const char *column) {
            auto *edit = box->findChild<DbEdit *>(QString::fromLatin1(column));
            return edit ? edit->text() : QStringLiteral("?");
        };
        return text(w->gbLiga, "BEZEICHNUNG") + QLatin1Char('/') + text(w->gbGruppe, "BEZEICHNUNG") + QLatin1Char('/')
               + w->edVereinKurzname->text() + QStringLiteral(", ") + text(w->gbMannschaft, "MANNSCHAFTSNR");
    }

    AppFixture app;
    LeagueData data{dmH->coTNLX};
    TfrLigen *w = nullptr;
    int clubs[9] = {};
    int oberliga = 0, kreisliga = 0, nord = 0, sued = 0, kl = 0;
    int nordTeams[4] = {}, suedTeams[4] = {}, klTeams[4] = {};
};

} // namespace

// Criteria typed into the club fields, alone or together, and Enter right after the last key:
// the team "Eins, 2" takes the club found once it is confirmed; nothing found leaves it as it was.
TEST_F(LeagueWindow, TheClubSearchSetsTheTeamsClub)
{
    struct Case {
        const char *what;
        const char *nr, *kurzname, *verein;
        int club;            // index into clubs, -1: nothing found
        const char *caption; // the team's node afterwards
    };
    const Case cases[] = {
        {"the number alone", "108", "", "", 7, "Acht, 2"},
        {"the short name alone", "", "Acht", "", 7, "Acht, 2"},
        {"the name alone", "", "", "SV Acht", 7, "Acht, 2"},
        {"all three", "108", "Acht", "SV Acht", 7, "Acht, 2"},
        {"part of the name", "", "", "echs", 5, "Sechs, 2"},
        {"a club without short name by its number", "109", "", "", 8, ", 2"},
        {"a club without short name by its name", "", "", "Neun", 8, ", 2"},
        {"no club of that number", "999", "", "", -1, "Eins, 2"},
        {"number and short name of two clubs", "108", "Eins", "", -1, "Eins, 2"},
        {"no criterion", "", "", "", -1, "Eins, 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        click(QStringLiteral("Eins, 2"));
        ASSERT_EQ(w->qr3->value(QStringLiteral("MANNSCHAFT_ID")).toInt(), klTeams[0]);
        Click(w->acVereinSuchen);
        ASSERT_EQ(w->qrVerein->state(), EditableQuery::State::Search);
        EXPECT_EQ(QApplication::focusWidget(), w->edVereinsNr) << "the criteria are typed at once";
        for (DbEdit *field : {w->edVereinsNr, w->edVereinKurzname, w->edVerein})
            EXPECT_TRUE(field->text().isEmpty()) << "empty search fields";
        const std::pair<DbEdit *, const char *> typed[] = {{w->edVereinsNr, c.nr}, {w->edVereinKurzname, c.kurzname}, {w->edVerein, c.verein}};
        for (const auto &[field, text] : typed) {
            if (!*text)
                continue;
            QTest::mouseClick(field, Qt::LeftButton);
            type(QString::fromLatin1(text));
        }
        press(Qt::Key_Return);
        EXPECT_EQ(w->qrVerein->state(), EditableQuery::State::Browse) << "Enter ran the search";
        if (c.club < 0) {
            EXPECT_EQ(w->qr3->state(), EditableQuery::State::Browse) << "the team stays as it was";
            EXPECT_EQ(w->edVereinsNr->text(), QStringLiteral("101"));
            EXPECT_EQ(teamClub(klTeams[0]), clubs[0]);
            expectHighlight(QString::fromLatin1(c.caption), "nothing found");
            continue;
        }
        EXPECT_EQ(w->qr3->state(), EditableQuery::State::Edit) << "the team goes into edit";
        EXPECT_EQ(w->qr3->value(QStringLiteral("VEREIN_ID")).toInt(), clubs[c.club]);
        EXPECT_EQ(w->edVereinsNr->text(), QString::number(101 + c.club)) << "the club fields show the club found";
        EXPECT_EQ(teamClub(klTeams[0]), clubs[0]) << "stored only when confirmed";
        Click(w->acMannschaft.Bestaetigen);
        EXPECT_EQ(w->qr3->state(), EditableQuery::State::Browse);
        EXPECT_EQ(teamClub(klTeams[0]), clubs[c.club]);
        expectHighlight(QString::fromLatin1(c.caption), "the confirmed team stays highlighted");
        data.exec(QStringLiteral("UPDATE MANNSCHAFTEN SET VEREIN_ID = :P1 WHERE MANNSCHAFT_ID = :P2"), {clubs[0], klTeams[0]});
        Click(w->acTreeAktualisieren);
    }

    // Shown in the field though the lookup never took it: it counts all the same.
    click(QStringLiteral("Eins, 2"));
    Click(w->acVereinSuchen);
    w->edVereinsNr->setText(QStringLiteral("107"));
    press(Qt::Key_Return);
    EXPECT_EQ(w->qr3->value(QStringLiteral("VEREIN_ID")).toInt(), clubs[6]);
    Click(w->acMannschaft.Verwerfen);
    EXPECT_EQ(teamClub(klTeams[0]), clubs[0]);

    // The magnifier runs the search too; Escape ends it and the fields show the team's club again.
    Click(w->acVereinSuchen);
    type(QStringLiteral("102"));
    press(Qt::Key_Escape);
    EXPECT_EQ(w->qrVerein->state(), EditableQuery::State::Browse);
    EXPECT_EQ(w->edVereinsNr->text(), QStringLiteral("101"));
    EXPECT_EQ(w->qr3->state(), EditableQuery::State::Browse);
    Click(w->acVereinSuchen);
    type(QStringLiteral("103"));
    Click(w->acVereinSuchen);
    EXPECT_EQ(w->qr3->value(QStringLiteral("VEREIN_ID")).toInt(), clubs[2]);
    // Escape with the team in edit and no search open discards the club chosen.
    press(Qt::Key_Escape);
    EXPECT_EQ(w->qr3->state(), EditableQuery::State::Browse);
    EXPECT_EQ(w->edVereinsNr->text(), QStringLiteral("101"));

    // Once a schedule exists the club found is refused with the lock's notice.
    data.wettkampf(kl, 1, QDate(2025, 10, 4), klTeams[0], klTeams[1]);
    app.user.clear();
    Click(w->acVereinSuchen);
    type(QStringLiteral("108"));
    press(Qt::Key_Return);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{TfrLigen::kLockWettkampfplan});
    EXPECT_EQ(w->qrVerein->state(), EditableQuery::State::Browse);
    EXPECT_EQ(w->qr3->state(), EditableQuery::State::Browse);
    EXPECT_EQ(w->edVereinsNr->text(), QStringLiteral("101"));
    EXPECT_EQ(teamClub(klTeams[0]), clubs[0]);
}

// The search belongs to the team it was started on: a move to another team or group ends it
// (the club fields follow the team again) and Enter then sets no club anywhere; a move that
// leaves the team where it is keeps it, and the club lands in that team.
TEST_F(LeagueWindow, AMoveInTheTreeEndsTheClubSearchOfTheTeamLeft)
{
    auto startSearch = [this](const QString &nr) {
        click(QStringLiteral("Eins, 2"));
        Click(w->acVereinSuchen);
        type(nr);
        ASSERT_EQ(w->qrVerein->state(), EditableQuery::State::Search);
    };

    // A click on another team.
    startSearch(QStringLiteral("108"));
    click(QStringLiteral("Sieben, 1"));
    EXPECT_EQ(w->qrVerein->state(), EditableQuery::State::Browse) << "the move ended the search";
    EXPECT_EQ(w->edVereinKurzname->text(), QStringLiteral("Sieben"));
    press(Qt::Key_Return);
    EXPECT_EQ(w->qr3->state(), EditableQuery::State::Browse);
    EXPECT_EQ(teamClub(suedTeams[3]), clubs[6]);
    EXPECT_EQ(teamClub(klTeams[0]), clubs[0]);
    EXPECT_EQ(boxes(), QStringLiteral("Oberliga/Gruppe Sued/Sieben, 1"));

    // The key Down in the tree.
    startSearch(QStringLiteral("108"));
    click(QStringLiteral("Eins, 2")); // the keyboard to the tree; the team stays
    EXPECT_EQ(w->qrVerein->state(), EditableQuery::State::Search);
    press(Qt::Key_Down);
    expectHighlight(QStringLiteral("Zwei, 2"), "Down");
    EXPECT_EQ(w->qrVerein->state(), EditableQuery::State::Browse);
    EXPECT_EQ(w->edVereinKurzname->text(), QStringLiteral("Zwei"));
    press(Qt::Key_Return);
    EXPECT_EQ(teamClub(klTeams[1]), clubs[1]);
    EXPECT_EQ(teamClub(klTeams[0]), clubs[0]);

    // To another group: its first team shows its club.
    startSearch(QStringLiteral("108"));
    click(QStringLiteral("Gruppe Nord"));
    EXPECT_EQ(w->qrVerein->state(), EditableQuery::State::Browse);
    EXPECT_EQ(boxes(), QStringLiteral("Oberliga/Gruppe Nord/Eins, 1"));
    EXPECT_EQ(w->edVerein->text(), QStringLiteral("SV Eins"));

    // Up to the team's own group: the team stays, so does its search; Enter sets the club there.
    startSearch(QStringLiteral("108"));
    click(QStringLiteral("Gruppe KL"));
    EXPECT_EQ(w->qrVerein->state(), EditableQuery::State::Search);
    press(Qt::Key_Return);
    EXPECT_EQ(w->qr3->value(QStringLiteral("MANNSCHAFT_ID")).toInt(), klTeams[0]);
    EXPECT_EQ(w->qr3->value(QStringLiteral("VEREIN_ID")).toInt(), clubs[7]);
    // The edit is posted when the tree moves on.
    click(QStringLiteral("Vier, 2"));
    EXPECT_EQ(teamClub(klTeams[0]), clubs[7]);
    expectHighlight(QStringLiteral("Vier, 2"), "after the post");
    EXPECT_EQ(boxes(), QStringLiteral("Kreisliga/Gruppe KL/Vier, 2"));
    EXPECT_NE(node(QStringLiteral("Acht, 2")), nullptr) << "the tree was rebuilt";
}

namespace {
enum class Level { Liga, Gruppe, Mannschaft };
enum class Move { Click, Key };

// A box in edit, then a move in the tree: the post stores, or it is refused.
struct TreeMoveCase {
    const char *name;
    Level level;
    const char *start;  // the node the edit begins on
    const char *typed;  // league or group: the new name; team: its club's number
    Move move;
    const char *target; // a click's node; for a key, the node the key leads to
    bool refused;
    const char *highlight; // after the move
    const char *boxes;
    const char *rebuilt;   // a node of the rebuilt tree, after a post
};

const TreeMoveCase kTreeMoves[] = {
    {"LeagueStoredByClick", Level::Liga, "Oberliga", "OberligaY4", Move::Click, "Gruppe KL", false,
     "Gruppe KL", "Kreisliga/Gruppe KL/Eins, 2", "OberligaY4"},
    {"LeagueRefusedByClick", Level::Liga, "Oberliga", "OberligaZ9", Move::Click, "Gruppe KL", true,
     "Oberliga", "OberligaZ9/Gruppe Nord/Eins, 1", ""},
    {"LeagueRefusedByKey", Level::Liga, "Kreisliga", "KreisligaZ9", Move::Key, "Gruppe KL", true,
     "Kreisliga", "KreisligaZ9/Gruppe KL/Eins, 2", ""},
    {"GroupStoredByKey", Level::Gruppe, "Gruppe Nord", "Gruppe NordY4", Move::Key, "Eins, 1", false,
     "Eins, 1", "Oberliga/Gruppe NordY4/Eins, 1", "Gruppe NordY4"},
    {"GroupStoredByClick", Level::Gruppe, "Gruppe Sued", "Gruppe SuedY4", Move::Click, "Eins, 2", false,
     "Eins, 2", "Kreisliga/Gruppe KL/Eins, 2", "Gruppe SuedY4"},
    {"GroupRefusedByClick", Level::Gruppe, "Gruppe Nord", "Gruppe NordZ9", Move::Click, "Eins, 2", true,
     "Gruppe Nord", "Oberliga/Gruppe NordZ9/Eins, 1", ""},
    {"TeamStoredByClick", Level::Mannschaft, "Sechs, 1", "108", Move::Click, "Kreisliga", false,
     "Kreisliga", "Kreisliga/Gruppe KL/Eins, 2", "Acht, 1"},
    {"TeamStoredByKey", Level::Mannschaft, "Zwei, 2", "108", Move::Key, "Drei, 2", false,
     "Drei, 2", "Kreisliga/Gruppe KL/Drei, 2", "Acht, 2"},
    // A third team of "Fuenf" in Sued: the limit's question answered No.
    {"TeamRefusedByClick", Level::Mannschaft, "Sechs, 1", "105", Move::Click, "Kreisliga", true,
     "Sechs, 1", "Oberliga/Gruppe Sued/Fuenf, 1", ""},
    {"TeamRefusedByKey", Level::Mannschaft, "Sieben, 1", "105", Move::Key, "Kreisliga", true,
     "Sieben, 1", "Oberliga/Gruppe Sued/Fuenf, 1", ""},
};

class TreeMoveWithAnEdit : public LeagueWindow, public ::testing::WithParamInterface<TreeMoveCase>
{
};
} // namespace

TEST_P(TreeMoveWithAnEdit, PostsFirstOrStaysOnTheEditedNode)
{
    const TreeMoveCase &c = GetParam();
    const QString typed = QString::fromLatin1(c.typed);
    click(QString::fromLatin1(c.start));
    expectHighlight(QString::fromLatin1(c.start), "the start");
    const int liga = w->qr1->value(QStringLiteral("LIGEN_ID")).toInt();
    const int gruppe = w->qr2->value(QStringLiteral("LIGAGRUPPE_ID")).toInt();
    const int team = w->qr3->value(QStringLiteral("MANNSCHAFT_ID")).toInt();
    const int teamClubBefore = teamClub(team);
    EditableQuery *edited = nullptr;
    switch (c.level) {
    case Level::Liga:
        Click(w->acLiga.Bearbeiten);
        Type(w->gbLiga, QStringLiteral("BEZEICHNUNG"), typed);
        edited = w->qr1;
        break;
    case Level::Gruppe:
        Click(w->acGruppe.Bearbeiten);
        Type(w->gbGruppe, QStringLiteral("BEZEICHNUNG"), typed);
        edited = w->qr2;
        break;
    case Level::Mannschaft:
        Click(w->acVereinSuchen);
        type(typed);
        press(Qt::Key_Return);
        edited = w->qr3;
        break;
    }
    ASSERT_EQ(edited->state(), EditableQuery::State::Edit);
    app.user.clear();
    app.user.questionAnswers = {false};
    if (c.move == Move::Click) {
        click(QString::fromLatin1(c.target));
    } else {
        click(QString::fromLatin1(c.start)); // the keyboard to the tree; nothing moves
        ASSERT_EQ(edited->state(), EditableQuery::State::Edit);
        press(Qt::Key_Down);
    }
    Settle();
    const QString league = data.value(QStringLiteral("SELECT BEZEICHNUNG FROM LIGEN WHERE LIGEN_ID = :P1"), {liga}).toString();
    const QString group = data.value(QStringLiteral("SELECT BEZEICHNUNG FROM LIGENGRUPPEN WHERE LIGAGRUPPE_ID = :P1"), {gruppe}).toString();
    const int club = teamClub(team);
    const QString limit = c.level == Level::Mannschaft && c.refused ? TfrLigen::kLimitQuestion : QString();
    EXPECT_EQ(app.user.texts(QStringLiteral("question")), limit.isEmpty() ? QStringList() : QStringList{limit});
    if (c.refused) {
        EXPECT_EQ(edited->state(), EditableQuery::State::Edit) << "the edit stays";
        if (c.level != Level::Mannschaft) {
            const QStringList errors = app.user.texts(QStringLiteral("error"));
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].contains(QStringLiteral("Name gesperrt"))) << errors[0].toStdString();
        }
        EXPECT_NE(league, typed);
        EXPECT_NE(group, typed);
        EXPECT_EQ(club, teamClubBefore);
    } else {
        EXPECT_TRUE(app.user.texts(QStringLiteral("error")).isEmpty());
        for (EditableQuery *q : {w->qr1, w->qr2, w->qr3})
            EXPECT_EQ(q->state(), EditableQuery::State::Browse);
        switch (c.level) {
        case Level::Liga: EXPECT_EQ(league, typed); break;
        case Level::Gruppe: EXPECT_EQ(group, typed); break;
        case Level::Mannschaft: EXPECT_EQ(club, clubs[typed.toInt() - 101]); break;
        }
        EXPECT_NE(node(QString::fromLatin1(c.rebuilt)), nullptr) << "the tree was rebuilt";
    }
    expectHighlight(QString::fromLatin1(c.highlight), "after the move");
    EXPECT_EQ(boxes(), QString::fromLatin1(c.boxes));
    EXPECT_EQ(TfrLigen::NodeData(w->VST->currentItem()).LigenID, w->qr1->value(QStringLiteral("LIGEN_ID")).toInt());

    if (!c.refused)
        return;
    // Confirmed or discarded, the edit ends where it began; then the tree moves freely.
    if (c.level == Level::Mannschaft) {
        Click(w->acMannschaft.Verwerfen);
        EXPECT_EQ(teamClub(team), teamClubBefore);
    } else {
        Click((c.level == Level::Liga ? w->acLiga : w->acGruppe).Verwerfen);
    }
    expectHighlight(QString::fromLatin1(c.highlight), "after Verwerfen");
    click(QStringLiteral("Vier, 2"));
    expectHighlight(QStringLiteral("Vier, 2"), "a free move");
    EXPECT_EQ(boxes(), QStringLiteral("Kreisliga/Gruppe KL/Vier, 2"));
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeMoveWithAnEdit, ::testing::ValuesIn(kTreeMoves),
                         [](const ::testing::TestParamInfo<TreeMoveCase> &info) { return std::string(info.param.name); });

// The boxes' own moves and posts take the highlight along.
TEST_F(LeagueWindow, TheBoxesMovesAndPostsTakeTheHighlightAlong)
{
    expectHighlight(QStringLiteral("Oberliga"), "the window opens on the first league");
    click(QStringLiteral("Vier, 1"));
    Click(w->acMannschaft.Vorheriger);
    expectHighlight(QStringLiteral("Drei, 1"), "the team box's Vorheriger");
    Click(w->acGruppe.Naechster);
    expectHighlight(QStringLiteral("Gruppe Sued"), "the group box's Nächster");
    EXPECT_EQ(boxes(), QStringLiteral("Oberliga/Gruppe Sued/Fuenf, 1"));
    Click(w->acLiga.Letzter);
    expectHighlight(QStringLiteral("Kreisliga"), "the league box's Letzter");
    EXPECT_EQ(boxes(), QStringLiteral("Kreisliga/Gruppe KL/Eins, 2"));

    // A league renamed and confirmed: the tree rebuilt keeps the node it was on.
    click(QStringLiteral("Drei, 2"));
    Click(w->acLiga.Bearbeiten);
    Type(w->gbLiga, QStringLiteral("BEZEICHNUNG"), QStringLiteral("Kreisklasse"));
    Click(w->acLiga.Bestaetigen);
    EXPECT_NE(node(QStringLiteral("Kreisklasse")), nullptr);
    expectHighlight(QStringLiteral("Drei, 2"), "after the league's post");
    EXPECT_EQ(boxes(), QStringLiteral("Kreisklasse/Gruppe KL/Drei, 2"));

    // A new league: no node yet, so no highlight; discarded, the league shown before is back.
    Click(w->acLiga.Einfuegen);
    EXPECT_EQ(w->VST->currentItem(), nullptr);
    EXPECT_TRUE(w->VST->selectedItems().isEmpty());
    Click(w->acLiga.Verwerfen);
    expectHighlight(QStringLiteral("Kreisklasse"), "after Verwerfen");

    // The editing chain: the group's "Bearbeiten" stores the league's edit first and then edits
    // the group shown, not the league's first one.
    click(QStringLiteral("Gruppe Sued"));
    Click(w->acLiga.Bearbeiten);
    Type(w->gbLiga, QStringLiteral("BEZEICHNUNG"), QStringLiteral("Landesliga"));
    Click(w->acGruppe.Bearbeiten);
    EXPECT_EQ(w->qr1->state(), EditableQuery::State::Browse);
    EXPECT_EQ(data.value(QStringLiteral("SELECT BEZEICHNUNG FROM LIGEN WHERE LIGEN_ID = :P1"), {oberliga}).toString(),
              QStringLiteral("Landesliga"));
    EXPECT_EQ(w->qr2->state(), EditableQuery::State::Edit);
    EXPECT_EQ(w->qr2->value(QStringLiteral("LIGAGRUPPE_ID")).toInt(), sued);
    expectHighlight(QStringLiteral("Gruppe Sued"), "the chain's post");
    EXPECT_EQ(boxes(), QStringLiteral("Landesliga/Gruppe Sued/Fuenf, 1"));
}

namespace {
// Answers as the scripted user does, after letting the events run as a modal message box does.
class ModalUser : public ScriptedUser
{
public:
    bool question(const QString &text, bool defaultYes) override
    {
        shown();
        return ScriptedUser::question(text, defaultYes);
    }
    void error(const QString &text) override
    {
        shown();
        ScriptedUser::error(text);
    }
    std::function<void()> whileShown;

private:
    void shown()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        if (whileShown)
            whileShown();
    }
};
} // namespace

// Two boxes in edit, and a click: the league is stored, the other edit is refused by a message
// shown while the events run (the team's limit answered No, the database's error). The tree
// waits for the end of the move to be rebuilt, then stays on the row still being edited, the
// boxes on its league, group and team.
TEST_F(LeagueWindow, ALeagueStoredAndAnotherEditRefusedInOneMove)
{
    struct Case {
        const char *what;
        const char *start;
        Level level;
        const char *highlight, *boxes, *message;
    };
    const Case cases[] = {
        {"the team's limit", "Sechs, 1", Level::Mannschaft, "Sechs, 1", "OberligaY4/Gruppe Sued/Fuenf, 1", "question"},
        {"the group's name", "Gruppe Sued", Level::Gruppe, "Gruppe Sued", "OberligaY4/Gruppe SuedZ9/Fuenf, 1", "error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        data.exec(QStringLiteral("UPDATE LIGEN SET BEZEICHNUNG = 'Oberliga' WHERE LIGEN_ID = :P1"), {oberliga});
        Click(w->acTreeAktualisieren);
        click(QStringLiteral("Vier, 2"));
        click(QString::fromLatin1(c.start));
        if (c.level == Level::Mannschaft) {
            Click(w->acVereinSuchen);
            type(QStringLiteral("105"));
            press(Qt::Key_Return);
        } else {
            Click(w->acGruppe.Bearbeiten);
            Type(w->gbGruppe, QStringLiteral("BEZEICHNUNG"), QStringLiteral("Gruppe SuedZ9"));
        }
        EditableQuery *refused = c.level == Level::Mannschaft ? w->qr3 : w->qr2;
        ASSERT_EQ(refused->state(), EditableQuery::State::Edit);
        Click(w->acLiga.Bearbeiten);
        Type(w->gbLiga, QStringLiteral("BEZEICHNUNG"), QStringLiteral("OberligaY4"));
        ASSERT_EQ(w->qr1->state(), EditableQuery::State::Edit);
        {
            ModalUser modal;
            modal.questionAnswers = {false};
            // The view's handling of the click is not through: its nodes must stay as they are.
            bool rebuiltWhileShown = true;
            modal.whileShown = [&] { rebuiltWhileShown = node(QStringLiteral("OberligaY4")) != nullptr; };
            click(QStringLiteral("Kreisliga"));
            EXPECT_EQ(modal.texts(QString::fromLatin1(c.message)).size(), 1);
            EXPECT_FALSE(rebuiltWhileShown) << "the tree was rebuilt under the view's handling of the click";
        }
        SetUserInteraction(&app.user);
        Settle();
        EXPECT_EQ(data.value(QStringLiteral("SELECT BEZEICHNUNG FROM LIGEN WHERE LIGEN_ID = :P1"), {oberliga}).toString(),
                  QStringLiteral("OberligaY4"));
        EXPECT_EQ(w->qr1->state(), EditableQuery::State::Browse);
        EXPECT_EQ(refused->state(), EditableQuery::State::Edit);
        EXPECT_EQ(teamClub(suedTeams[2]), clubs[5]);
        EXPECT_EQ(data.value(QStringLiteral("SELECT BEZEICHNUNG FROM LIGENGRUPPEN WHERE LIGAGRUPPE_ID = :P1"), {sued}).toString(),
                  QStringLiteral("Gruppe Sued"));
        EXPECT_NE(node(QStringLiteral("OberligaY4")), nullptr) << "the tree was rebuilt";
        expectHighlight(QString::fromLatin1(c.highlight), "back on the row being edited");
        EXPECT_EQ(boxes(), QString::fromLatin1(c.boxes));
        refused->cancel();
    }
}
