/*
 * Fills an empty database with a reproducible two-season air-rifle league setup: clubs, passes,
 * leagues, groups, teams, a full home-and-away schedule, and result reports with shooter rows.
 * Every random-looking choice comes from Mix applied to fixed inputs such as a pass index or match
 * number, so no generator state carries between runs. Keys hands out primary keys that continue
 * each database generator, and each PreparedInsert runs one prepared statement per row.
 * LoadLargeSeason does all of this in one transaction. It builds every Keys after the transaction
 * starts and calls reserve on each only after all inserts are done. CreateLargeSeasonDatabase
 * wraps it with database creation and an index refresh.
 */
#include "LargeSeason.h"

#include "PreparedInsert.h"

#include "EmptyDatabase.h"
#include "SchemaIndexes.h"
#include "Query.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <cstdint>

namespace {

// The same numbers on every machine and run: a hash of the situation, no generator state.
std::uint32_t Mix(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0)
{
    // Each of the three inputs is multiplied by its own constant, with b and c offset first, and
    // the products are combined with xor. The shift-and-multiply steps that follow spread every
    // input bit over the result before the low 32 bits are returned. A draw depends only on its
    // arguments, so callers vary b or c (for example Mix(n, 1) through Mix(n, 8) for one pass) to
    // get independent draws for the same entity. Adding a new draw shifts none of the others.
    std::uint64_t z = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull
                      ^ (c + 0x85157AF5ull) * 0x94D049BB133111EBull;
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBull;
    z ^= z >> 31;
    return std::uint32_t(z);
}

// Keys continue the generator; afterwards the generator is moved past them.
class Keys
{
public:
    // Reads the generator's current value with a step of 0, which leaves it unchanged, and starts
    // handing out keys one above it. m_first remembers the first key so that reserve knows how
    // many were used.
    Keys(Connection &connection, const char *generator)
        : m_connection(connection)
        , m_generator(QString::fromLatin1(generator))
    {
        m_next = Query(connection, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(m_generator))
                     .scalar()
                     .toLongLong()
                 + 1;
        m_first = m_next;
    }
    // Post-increment: returns the current key and moves on. The 64-bit counter is narrowed to int
    // for the insert values.
    int next() { return int(m_next++); }
    // Advances the generator by the number of keys handed out, so it ends at the last key used.
    // Example: the generator stands at 40 and keys 41 to 43 were handed out, so m_next is 44 and
    // the step is 44 - 41 = 3, leaving the generator at 43. If no key was used, the step is 0 and
    // nothing moves. Each call adds the full count again, so LoadLargeSeason calls it once per
    // Keys.
    void reserve()
    {
        Query(m_connection, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(m_generator).arg(m_next - m_first))
            .scalar();
    }

private:
    Connection &m_connection;
    QString m_generator;
    qint64 m_next = 1;
    qint64 m_first = 1;
};

// Surnames are picked per pass by Mix(n, 6) modulo the list size, so changing the list's length
// changes the surname of every pass.
const QStringList kNamen = {
    QStringLiteral("Müller"), QStringLiteral("Schmid"), QStringLiteral("Huber"), QStringLiteral("Wagner"),
    QStringLiteral("Maier"), QStringLiteral("Bauer"), QStringLiteral("Fischer"), QStringLiteral("Weber"),
    QStringLiteral("Hofmann"), QStringLiteral("Gruber"), QStringLiteral("Schneider"), QStringLiteral("Brandl"),
    QStringLiteral("Wimmer"), QStringLiteral("Zeller"), QStringLiteral("Lechner"), QStringLiteral("Stadler"),
    QStringLiteral("Kern"), QStringLiteral("Forster"), QStringLiteral("Eder"), QStringLiteral("Pichler"),
    QStringLiteral("Aigner"), QStringLiteral("Reiter"), QStringLiteral("Moser"), QStringLiteral("Berger"),
    QStringLiteral("Fuchs"), QStringLiteral("Kaiser"), QStringLiteral("Lang"), QStringLiteral("Winkler"),
    QStringLiteral("Vogl"), QStringLiteral("Öttl"), QStringLiteral("Seidl"), QStringLiteral("Hartl"),
    QStringLiteral("Sommer"), QStringLiteral("Wolf"), QStringLiteral("Ziegler"), QStringLiteral("Kraus"),
    QStringLiteral("Haas"), QStringLiteral("Dietl"), QStringLiteral("Strobl"), QStringLiteral("Bachmeier"),
};
// First names for men, picked by Mix(n, 7) modulo this list's size.
const QStringList kVornamenM = {
    QStringLiteral("Josef"), QStringLiteral("Franz"), QStringLiteral("Michael"), QStringLiteral("Andreas"),
    QStringLiteral("Thomas"), QStringLiteral("Stefan"), QStringLiteral("Martin"), QStringLiteral("Georg"),
    QStringLiteral("Johann"), QStringLiteral("Peter"), QStringLiteral("Markus"), QStringLiteral("Jürgen"),
    QStringLiteral("Florian"), QStringLiteral("Tobias"), QStringLiteral("Lukas"),
};
// First names for women, picked the same way as the men's first names.
const QStringList kVornamenW = {
    QStringLiteral("Maria"), QStringLiteral("Anna"), QStringLiteral("Theresa"), QStringLiteral("Sabine"),
    QStringLiteral("Claudia"), QStringLiteral("Andrea"), QStringLiteral("Julia"), QStringLiteral("Lena"),
    QStringLiteral("Katharina"), QStringLiteral("Christine"), QStringLiteral("Monika"), QStringLiteral("Sophie"),
    QStringLiteral("Johanna"), QStringLiteral("Birgit"), QStringLiteral("Ursula"),
};

// One LIGEN row and how many groups it gets. A maxRinge below 400 switches the shooters' rings to
// the 300 scale, and mindestStarts goes into MINDESTSTARTS.
struct LeagueShape {
    const char *name;
    const char *kurz;
    int groups;
    double maxRinge;
    int mindestStarts;
};
// 1 + 2 + 4 + 6 + 6 = 19 groups. Only the last group of the last league has 10 teams, which gives
// 18 × 8 + 10 = 154 team slots a season.
const QList<LeagueShape> kDistrictLeagues = {
    {"Bezirksliga", "BL", 1, 400, 3},
    {"Gauoberliga", "GOL", 2, 400, 3},
    {"Gauliga", "GL", 4, 400, 2},
    {"Kreisliga", "KL", 6, 400, 0},
    {"Kreisklasse", "KK", 6, 300, 4},
};
// A group of 8 and one of 10, one league of each kind of rings.
const QList<LeagueShape> kTinyLeagues = {
    {"Bezirksliga", "BL", 1, 400, 3},
    {"Kreisklasse", "KK", 1, 300, 4},
};

// A pass's index n is club × 25 + i. The same formula creates the passes and maps a team's
// shooters back to them.
constexpr int kPassesPerClub = 25;
// Each team draws its shooters from a window of 10 consecutive passes of its club.
constexpr int kTeamPool = 10;

// Round robin by the circle method: round r (0-based, first half) pairs the slots i and
// n-1-i of the rotated list; the second half repeats it with home and guest swapped.
QList<std::pair<int, int>> Pairings(int teams, int round)
{
    // half is the number of rounds per leg. The team count must be even (8 or 10 here). Slot 0
    // stays fixed while the other slots rotate by r.
    const int half = teams - 1;
    // Rounds half to 2·half−1 form the second leg and reuse the first leg's r via round % half.
    const bool second = round >= half;
    const int r = round % half;
    QList<int> order;
    order.append(0);
    for (int i = 0; i < half; ++i)
        order.append(1 + (i + r) % half);
    QList<std::pair<int, int>> pairs;
    // Example with 8 teams: round 0 gives order 0..7 and the pairs (0,7), (6,1), (2,5), (4,3),
    // where the odd i are swapped. Round 7 yields the same pairs reversed: (7,0), (1,6), (5,2),
    // (3,4).
    for (int i = 0; i < teams / 2; ++i) {
        int home = order[i];
        int guest = order[teams - 1 - i];
        // The parity of r + i alternates which team of each pairing plays at home.
        if ((r + i) % 2 == 1)
            std::swap(home, guest);
        if (second)
            std::swap(home, guest);
        pairs.append({home, guest});
    }
    return pairs;
}

} // namespace

// Every insert runs inside one transaction. Any exception rolls it back and is rethrown, and
// because the generators are only moved after all inserts succeeded, a failed load leaves them as
// they were.
LargeSeason LoadLargeSeason(Connection &connection, LargeSeasonSize size)
{
    const bool tiny = size == LargeSeasonSize::Tiny;
    const QList<LeagueShape> &leagues = tiny ? kTinyLeagues : kDistrictLeagues;
    // The tiny size has 2 groups with 18 team slots spread over 12 clubs. The district size has
    // 154 slots a season over 120 clubs.
    const int clubs = tiny ? 12 : 120;
    LargeSeason result;
    connection.startTransaction();
    try {
        // One Keys per table, each built after startTransaction, so each reads its generator's
        // value at the start of the load.
        Keys disziplinKeys(connection, "GEN_DISZIPLINEN_ID"), gauKeys(connection, "GEN_GAUE_ID"),
            vereinKeys(connection, "GEN_VEREINE_ID"), passKeys(connection, "GEN_PASS_ID"),
            saisonKeys(connection, "GEN_SAISONEN_ID"), ligaKeys(connection, "GEN_LIGEN_ID"),
            gruppeKeys(connection, "GEN_LIGENGRUPPEN_ID"), mannschaftKeys(connection, "GEN_MANNSCHAFTEN_ID"),
            wettkampfKeys(connection, "GEN_WETTKAMPF_ID"), headerKeys(connection, "GEN_ERGEBNISMELDUNGHEADER_ID"),
            rowKeys(connection, "GEN_ERGEBNISMELDUNG_ID");

        // Each statement is prepared once. Literal values in the SQL fill the columns that are the
        // same for every row, and the order of the ? marks must match the order of the value lists
        // passed below, because PreparedInsert binds by position.
        PreparedInsert insDisziplin(connection, QStringLiteral("INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, ABKUERZUNG, "
                                                       "DISZIPLIN, VERWENDUNG) VALUES (?, '1.10', 'LG', 'Luftgewehr', 'J')"));
        PreparedInsert insGau(connection, QStringLiteral("INSERT INTO GAUE (GAU_ID, BEZIRKNR, GAUNR, GAU) VALUES (?, 1, 7, 'Gau Süd')"));
        PreparedInsert insVerein(connection, QStringLiteral("INSERT INTO VEREINE (VEREIN_ID, GAU_ID, VEREINSNR, VEREIN, KURZNAME, "
                                                    "ZWEITNAME, SPERREN_MD, MANUELLENEUANLAGE) VALUES (?, ?, ?, ?, ?, ?, ?, 'N')"));
        PreparedInsert insPass(connection, QStringLiteral("INSERT INTO PASS (PASS_ID, PASSNR, VEREIN_ID, NAMEN, VORNAME, GEBURTSDATUM, "
                                                  "GESCHLECHT, MANUELLENEUANLAGE) VALUES (?, ?, ?, ?, ?, ?, ?, 'N')"));
        PreparedInsert insSaison(connection, QStringLiteral("INSERT INTO SAISONEN (SAISON_ID, DISZIPLIN_ID, GAU_ID, BEZEICHNUNG, "
                                                    "SPORTJAHR, DIREKTVERGLEICH, AUSBLENDEN, PROZENTREGELUNG, ERGEBNIS1ABRINGE, "
                                                    "ERGEBNIS2ABRINGE, ERGEBNIS1MAXRINGE, ERGEBNIS2MAXRINGE, OFFLINEDBERZEUGT) "
                                                    "VALUES (?, ?, ?, ?, ?, 'N', 'N', 50, 375, 275, 400, 300, 'N')"));
        PreparedInsert insLiga(connection, QStringLiteral("INSERT INTO LIGEN (LIGEN_ID, SAISON_ID, BEZEICHNUNG, KURZNAME, REIHENFOLGE, "
                                                  "GRUPPENANZAHL, MAXRINGE, MAXST, MINST, MINDESTSTARTS) "
                                                  "VALUES (?, ?, ?, ?, ?, ?, ?, 6, 4, ?)"));
        PreparedInsert insGruppe(connection, QStringLiteral("INSERT INTO LIGENGRUPPEN (LIGAGRUPPE_ID, LIGEN_ID, BEZEICHNUNG, KURZNAME, "
                                                    "REIHENFOLGE, WOCHENTAG, ANZAHLVEREINE) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        PreparedInsert insMannschaft(connection, QStringLiteral("INSERT INTO MANNSCHAFTEN (MANNSCHAFT_ID, LIGAGRUPPE_ID, VEREIN_ID, "
                                                        "MANNSCHAFTSNR, SETZNR) VALUES (?, ?, ?, ?, ?)"));
        PreparedInsert insWettkampf(connection, QStringLiteral("INSERT INTO WETTKAMPF (WETTKAMPF_ID, SAISON_ID, LIGAGRUPPE_ID, "
                                                       "DURCHGANGNR, WETTKAMPFTAG, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, "
                                                       "TAUSCHEN) VALUES (?, ?, ?, ?, ?, ?, ?, 'N')"));
        PreparedInsert insHeader(connection, QStringLiteral("INSERT INTO ERGEBNISMELDUNGHEADER (ERGEBNISHEADER_ID, SAISON_ID, "
                                                    "WETTKAMPF_ID, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, LIGEN_ID, LIGAGRUPPE_ID, "
                                                    "WETTKAMPFTAG, HEIM_RINGE, GAST_RINGE, HEIM_PUNKTE, GAST_PUNKTE, "
                                                    "HEIM_NICHTANGETRETTEN, GAST_NICHTANGETRETTEN, GEPRUEFT, HEIM_DURCHSCHNITT, "
                                                    "GAST_DURCHSCHNITT, ERFASSUNGSMETHODE) "
                                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N', ?, 'J', 'N', ?, 1)"));
        PreparedInsert insRow(connection, QStringLiteral("INSERT INTO ERGEBNISMELDUNG (ERGEBNISMELDUNG_ID, ERGEBNISHEADER_ID, PASS_ID, "
                                                 "TEMP_PASSNR, ERGEBNISTYP, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, AK, ST, MW, "
                                                 "RINGE, GEAENDERT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')"));

        // One discipline and one district, and every club and season refers to them.
        const int disziplin = disziplinKeys.next();
        insDisziplin({disziplin});
        const int gau = gauKeys.next();
        insGau({gau});

        QList<int> vereine;
        for (int c = 0; c < clubs; ++c) {
            const int id = vereinKeys.next();
            // The club number is zero-padded to three digits, as in "SG 007" for c = 6.
            const QString name = QStringLiteral("Schützengesellschaft %1").arg(c + 1, 3, 10, QLatin1Char('0'));
            const QString kurz = QStringLiteral("SG %1").arg(c + 1, 3, 10, QLatin1Char('0'));
            // Club numbers run from 1001 upwards, and real clubs get SPERREN_MD 'N'.
            insVerein({id, gau, 1001 + c, name, kurz, kurz, QStringLiteral("N")});
            vereine.append(id);
        }
        // Bye teams are entered under this club. It has number 9999 and is the only club with
        // SPERREN_MD 'J'.
        const int frei = vereinKeys.next();
        insVerein({frei, gau, 9999, QStringLiteral("Frei"), QStringLiteral("Frei"), QStringLiteral("Frei"), QStringLiteral("J")});

        // Passes: 25 per club; a shooter's skill decides his rings.
        QList<int> passNr;
        // Indexed like passIds and passNr by the pass index n. The skill ranges from 340 to 394.
        QList<int> skill;
        for (int c = 0; c < clubs; ++c) {
            for (int i = 0; i < kPassesPerClub; ++i) {
                // n runs from 0 to clubs × 25 − 1, and the pass number is 100001 + n.
                const int n = c * kPassesPerClub + i;
                const int id = passKeys.next();
                // Roughly one pass in three is a woman.
                const bool woman = Mix(n, 1) % 3 == 0;
                const QStringList &vornamen = woman ? kVornamenW : kVornamenM;
                // About one pass in 100 gets a null date of birth, passed as a typed null QDate.
                // Otherwise the year is 1950 to 2009 and the day is capped at 28, so every month
                // gives a valid date.
                const QVariant geburt = Mix(n, 2) % 100 == 0
                                            ? QVariant(QMetaType(QMetaType::QDate))
                                            : QVariant(QDate(1950 + int(Mix(n, 3) % 60), 1 + int(Mix(n, 4) % 12),
                                                             1 + int(Mix(n, 5) % 28)));
                insPass({id, 100001 + n, vereine[c], kNamen[int(Mix(n, 6) % kNamen.size())],
                         vornamen[int(Mix(n, 7) % vornamen.size())], geburt,
                         woman ? QStringLiteral("W") : QStringLiteral("M")});
                result.passIds.append(id);
                passNr.append(100001 + n);
                skill.append(340 + int(Mix(n, 8) % 55));
            }
        }

        // Counts across both seasons and all groups. Its value m keys every per-match draw, so
        // changing the order of the loops changes every result.
        int matchCounter = 0;
        for (int s = 0; s < 2; ++s) {
            const int sportjahr = 2024 + s;
            const int saison = saisonKeys.next();
            // Sport year 2024 is labelled "Luftgewehr 2023/24".
            insSaison({saison, disziplin, gau, QStringLiteral("Luftgewehr %1/%2").arg(sportjahr - 1).arg(sportjahr % 100),
                       sportjahr});
            if (s == 0)
                result.vorjahrId = saison;
            else
                result.saisonId = saison;

            // teamOfSeason counts every slot, bye slots included. groupOfSeason numbers groups
            // from 0 across all leagues. teamsOfClub gives each club's teams the numbers 1, 2 and
            // so on.
            int teamOfSeason = 0;
            int groupOfSeason = 0;
            QList<int> teamsOfClub(clubs, 0);
            for (int l = 0; l < int(leagues.size()); ++l) {
                const LeagueShape &shape = leagues[l];
                const int liga = ligaKeys.next();
                insLiga({liga, saison, QString::fromLatin1(shape.name), QString::fromLatin1(shape.kurz), l + 1, shape.groups,
                         shape.maxRinge, shape.mindestStarts});
                for (int gi = 0; gi < shape.groups; ++gi, ++groupOfSeason) {
                    // True only for the last group of the last league. In the tiny size that is
                    // the single Kreisklasse group.
                    const bool large = l + 1 == int(leagues.size()) && gi + 1 == shape.groups;
                    const int size = large ? 10 : 8;
                    const int gruppe = gruppeKeys.next();
                    // WOCHENTAG cycles from 1 to 5 by the group's index within its league.
                    insGruppe({gruppe, liga, QStringLiteral("Gruppe %1").arg(gi + 1), QStringLiteral("Gr%1").arg(gi + 1),
                               gi + 1, 1 + gi % 5, size});
                    // Only the later season's groups and teams are returned.
                    if (s == 1)
                        result.groupIds.append(gruppe);

                    // Teams with their clubs and the pool of passes they draw shooters from.
                    struct Team {
                        int id;
                        int club; // -1: the bye club
                        int poolStart;
                    };
                    QList<Team> teams;
                    for (int slot = 0; slot < size; ++slot) {
                        const int id = mannschaftKeys.next();
                        // Two groups a season carry the bye club in their last slot.
                        const bool bye = slot == size - 1 && (groupOfSeason == 5 || groupOfSeason == 12);
                        // Slots are dealt to clubs in turn, and the second season shifts the deal
                        // by 17. Example: slot 130 in season 0 goes to club 10, which already had
                        // slot 10, so it becomes that club's team 2. Bye slots still advance
                        // teamOfSeason.
                        const int club = bye ? -1 : (teamOfSeason + 17 * s) % clubs;
                        const int nr = bye ? 1 : ++teamsOfClub[club];
                        insMannschaft({id, gruppe, bye ? frei : vereine[club], nr, slot + 1});
                        // The pool start is (nr − 1) × 8, plus 5 in the second season. Team 2 of a
                        // club starts 8 passes after team 1, so their 10-pass windows share two
                        // passes. Indices wrap modulo 25.
                        teams.append({id, club, (nr - 1) * 8 + 5 * s});
                        if (s == 1)
                            result.teamIds.append(id);
                        ++teamOfSeason;
                        ++result.teams;
                    }

                    // 14 rounds for 8 teams and 18 for 10.
                    const int rounds = 2 * (size - 1);
                    for (int round = 0; round < rounds; ++round) {
                        // The match day is 15 September of the year before the sport year, plus
                        // one week per round, plus the group's 0 to 4 day offset.
                        const QDate tag = QDate(sportjahr - 1, 9, 15).addDays(7 * round + gi % 5);
                        const auto pairs = Pairings(size, round);
                        for (const auto &[hi, gj] : pairs) {
                            const Team &home = teams[hi];
                            const Team &guest = teams[gj];
                            const int wettkampf = wettkampfKeys.next();
                            insWettkampf({wettkampf, saison, gruppe, round + 1, tag, home.id, guest.id});
                            ++result.matches;
                            const int m = matchCounter++;
                            // Every 38th match by m gets a WETTKAMPF row but no header and no
                            // shooter rows.
                            if (m % 38 == 37)
                                continue; // not reported yet

                            // Now and then the guest side did not shoot and carries an average result.
                            const bool noShow = guest.club >= 0 && Mix(m, 11) % 90 == 0;
                            struct Row {
                                int pass;
                                char side;
                                QString ak, st, mw;
                                double ringe;
                            };
                            QList<Row> rows;
                            double heimRinge = 0;
                            // The home side is handled first. A bye side and a no-show guest add
                            // no rows.
                            for (const Team *team : {&home, &guest}) {
                                const char side = team == &home ? 'H' : 'G';
                                if (team->club < 0 || (side == 'G' && noShow))
                                    continue;
                                // About 81 sides in 100 field 7 shooters and the rest field 6.
                                // Passing the side character as b makes the home and guest draws
                                // differ.
                                const int count = 6 + (Mix(m, side, 12) % 100 < 81 ? 1 : 0);
                                // The window offset moves by 3 each round, and the guest side
                                // starts 5 further on.
                                const int offset = (round * 3 + (side == 'H' ? 0 : 5)) % kTeamPool;
                                for (int j = 0; j < count; ++j) {
                                    // Example: club 4, pool start 8, offset 3, j 0 gives 4 × 25 +
                                    // (8 + 3) % 25 = 111.
                                    const int n = team->club * kPassesPerClub
                                                  + (team->poolStart + (offset + j) % kTeamPool) % kPassesPerClub;
                                    // About one row in 20 is out of competition, and about one in
                                    // 50 has no rings (0).
                                    const bool ak = Mix(m, n, 13) % 20 == 0;
                                    const bool missing = Mix(m, n, 14) % 50 == 0;
                                    double ringe = 0;
                                    if (!missing) {
                                        // The noise ranges from −8 to +8.
                                        const int noise = int(Mix(m, n, 15) % 17) - 8;
                                        // On the 400 scale, 394 + 8 = 402 is capped at 400. On the
                                        // 300 scale the value is replaced by three quarters with
                                        // integer division: 332 gives 249, and 402 gives 301,
                                        // which is capped at 300.
                                        ringe = std::min(400, skill[n] + noise);
                                        if (shape.maxRinge < 400)
                                            ringe = std::min(300, (skill[n] + noise) * 3 / 4);
                                    }
                                    // Only the first four rows count (MW 'J'), and an
                                    // out-of-competition row never counts. The first three rows
                                    // are flagged ST 'J' regardless of AK. The home side's
                                    // counting rings are summed for a no-show header.
                                    const bool counts = j < 4 && !ak;
                                    rows.append({n, side, ak ? QStringLiteral("J") : QStringLiteral("N"),
                                                 j < 3 ? QStringLiteral("J") : QStringLiteral("N"),
                                                 counts ? QStringLiteral("J") : QStringLiteral("N"), ringe});
                                    if (side == 'H' && counts)
                                        heimRinge += ringe;
                                }
                            }

                            // A header key is taken only for reported matches.
                            const int header = headerKeys.next();
                            if (noShow) {
                                // The average of three earlier results: not a whole number.
                                const double gastRinge = heimRinge + double(int(Mix(m, 16) % 3) + 1) / 3.0 - 1.0;
                                const int hp = heimRinge > gastRinge ? 2 : 0;
                                insHeader({header, saison, wettkampf, home.id, guest.id, liga, gruppe, tag, heimRinge,
                                           gastRinge, hp, 2 - hp, QStringLiteral("J"), QStringLiteral("J")});
                            } else {
                                // A regular report stores 0 rings and null points, with both
                                // result flags 'N'.
                                insHeader({header, saison, wettkampf, home.id, guest.id, liga, gruppe, tag, 0.0, 0.0,
                                           QVariant(QMetaType(QMetaType::Int)), QVariant(QMetaType(QMetaType::Int)),
                                           QStringLiteral("N"), QStringLiteral("N")});
                            }
                            ++result.reports;
                            for (const Row &row : rows) {
                                // A typed null int fills the other side's team column, so each row
                                // names only its own team.
                                const QVariant noTeam(QMetaType(QMetaType::Int));
                                // row.pass is the index n, so it selects both the pass key and the
                                // pass number.
                                insRow({rowKeys.next(), header, result.passIds[row.pass], passNr[row.pass],
                                        QString(QChar::fromLatin1(row.side)), row.side == 'H' ? QVariant(home.id) : noTeam,
                                        row.side == 'G' ? QVariant(guest.id) : noTeam, row.ak, row.st, row.mw, row.ringe});
                                ++result.shooterRows;
                            }
                        }
                    }
                }
            }
        }
        // Counts each pass once, although both seasons use all of them.
        result.passes = int(result.passIds.size());

        // With no WHERE clause, every EINSTELLUNGEN row gets the later season as its active
        // season.
        Query active(connection, QStringLiteral("UPDATE EINSTELLUNGEN SET ACTIVESAISON_ID = :S"));
        active.setParam(QStringLiteral("S"), result.saisonId);
        active.execute();

        // Runs after all inserts and before commit, so the generators move only by the keys
        // actually written.
        for (Keys *keys : {&disziplinKeys, &gauKeys, &vereinKeys, &passKeys, &saisonKeys, &ligaKeys, &gruppeKeys,
                           &mannschaftKeys, &wettkampfKeys, &headerKeys, &rowKeys})
            keys->reserve();
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    return result;
}

LargeSeason CreateLargeSeasonDatabase(const ConnectionParams &params, LargeSeasonSize size)
{
    // The file is created before the connection opens it.
    CreateEmptyDatabase(params);
    Connection connection;
    connection.open(params);
    const LargeSeason season = LoadLargeSeason(connection, size);
    // As the program does when it opens the database.
    EnsureSchemaIndexes(connection);
    RefreshIndexStatistics(connection);
    return season;
}
