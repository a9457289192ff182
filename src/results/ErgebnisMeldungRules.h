#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <set>
#include <vector>

class Connection;

// The rules of result-report entry that need no window: header and shooter-row posting,
// the protection of regular shooters, deletion, the pre-fill choice and the colouring of the
// match counts. The entry window calls them; tests and benchmarks call them directly.
namespace ErgebnisRules {

// What the rules of a shooter row read of its report's header (the entry and the check run).
struct MeldungKopf {
    int ergebnisHeaderId = 0;
    int ligenId = 0;
    int ligaGruppeId = 0;
    int durchgangNr = 0;
    double maxRinge = 0.0;
    int maxST = 0;
    int minST = 0;
    int heimVereinId = 0, gastVereinId = 0;
    int heimMannschaftId = 0, gastMannschaftId = 0;
    QString heimMannschaft, gastMannschaft; // as the entry shows them: "Zweitname, Nr"
};


// A new row's pass number starts with the district number and a 0: district 7 gives 70.
int PassNrPrefix(int gauNr);

// The header columns whose change clears the verified mark.
const QStringList &HeaderResultColumns();
// True when a result column of `now` differs from the values as read.
bool HeaderResultChanged(const QVariantMap &read, const QVariantMap &now);

// The shooter-row columns whose change clears the verified mark.
const QStringList &RowColumns();
bool RowChanged(const QVariantMap &read, const QVariantMap &now);

// The pass of a pass number: its key (0 when there is none) and its shooter's name.
struct PassOfNr {
    int passId = 0;
    QString schuetze;
};
PassOfNr FindPass(Connection &connection, int passNr);

// The key of the report of a match of a season, 0 when it has none. Decided in the
// database by the match key, whatever a window happens to show.
int ExistingReport(Connection &connection, int saisonId, int wettkampfId);

// Why rings cannot be stored, or empty: negative rings, tenths without tenth-ring scoring.
QString RingeRefusal(double ringe, bool zentelwertung);

// The values a row is stored with: out of competition never counts for the team, and a row
// carries only its own side's team.
struct RowTeams {
    QString mw;
    QVariant heimMannschaftId;
    QVariant gastMannschaftId;
};
RowTeams RowPostValues(const QString &ergebnistyp, const QString &ak, const QString &mw, int heimMannschaftId,
                       int gastMannschaftId);

// What the user may not type into a row that enters editing.
struct RowProtection {
    bool stReadOnly = false;
    bool passNrReadOnly = false;
    bool aenderungReadOnly = true; // GEAENDERT and AENDERUNGSGRUND
};
// unlocked: Ctrl held by a user of rights level 0. furtherReports: more than one report of the
// league and group exists.
RowProtection EditProtection(int round, bool st, bool unlocked, bool furtherReports);
// A new row: ST is fixed from round 2 on, the rest is open.
RowProtection NewRowProtection(int round);
// Why a row may not be deleted, or empty.
QString DeleteRefusal(int round, bool st, bool furtherReports);

inline const QString kStammNichtLoeschen = QStringLiteral("Stammschütze darf nicht gelöscht werden");
inline const QString kStammNichtLoeschenRunde1 =
    QStringLiteral("Stammschütze darf nicht gelöscht werden, solange weitere Durchgänge erfasst sind");
inline const QString kOhneZentel = QStringLiteral("Die Diziplin ist ohne Zentelwertung!");
inline const QString kNegativeRinge = QStringLiteral("Negative Ringe sind nicht zulässig!");
inline const QString kPassNrFehlt = QStringLiteral("PassNr nicht vorhanden");
inline const QString kBereitsAngelegt =
    QStringLiteral("Die Ergebnismeldung ist wie Sie sehen, bereits angelegt.\rUm eine neue Ergebnismeldung zu erfassen "
                   "wählen Sie zuerst\reine Mannschafts-Paarung dessen Ergebnismeldung nocht nicht erfasst wurde");

// Colouring of the match-count column: only for regular shooters, while the counts are shown,
// in the second half of the group's rounds (2 x clubs - 2).
bool CountColoured(bool shown, bool st, int chosenRound, int anzahlVereine);
enum class CountColour { None, Red, Green };
CountColour ColourOf(int sollKaempfe, int istKaempfe);

// A shooter the pre-fill may take over.
struct ActiveSchuetze {
    int passId = 0;
    QString ak, st, mw;
    int passNr = 0;
};
// GETACTIVESCHUETZEN for a season, group and team, regular shooters first, then pass number.
std::vector<ActiveSchuetze> GetActiveSchuetzen(Connection &connection, int saisonId, int ligaGruppeId,
                                               int mannschaftId);
// The rows the pre-fill inserts: only regular shooters when asked, each pass once and never one
// the side already has.
std::vector<ActiveSchuetze> PrefillRows(const std::vector<ActiveSchuetze> &returned, bool nurStamm,
                                        std::set<int> present);

// Every match of a season up to a date without report, by date, league and group order.
// NOT EXISTS: a report whose match is gone does not empty the list.
QString FehlendeErgebnismeldungenSql();

// The text of a set of failed checks for a refused pre-fill row.
QString CheckFailureText(quint32 failed);

} // namespace ErgebnisRules
