/*
 * Holds the data module's shared state and services: the logged-in user and the module pointer, a
 * progress hook, the rights and delete-reference checks, Argon2id password hashing with a login by
 * password alone, and TdmH, which owns the connection and every query of the program's
 * evaluations. TdmH's constructor builds the season, settings, bye-club and help queries and
 * registers the report queries under lower-cased names; Connect then opens the connection, the two
 * existence cursors and the active-season query, and Disconnect closes them all again. Report
 * queries are chained through row-change handlers, so moving in the Ergebnistabelle1 query sets
 * the parameters of its detail queries. Many checks show a notice and throw SilentAbort instead of
 * returning false, so their callers simply stop. UpdateDBToActualVersion runs the structure
 * scripts up to kDBVersion and then brings indexes, references and procedures of the database up
 * to date.
 */
#include "DM0.h"

#include "Errors.h"
#include "GuardedConnect.h"
#include "Readini.h"
#include "ReportFormular.h"
#include "SchemaIndexes.h"
#include "UpdateScripts.h"
#include "UserInteraction.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>
#include <QSqlError>

#include <sodium.h>

// The logged-in user; CheckRights compares its PrgKey with the level an action requires.
TUser CurrentUser;
// Points at the one data module; main sets it to its local TdmH, and the destructor clears it only
// while it still points at that module.
TdmH *dmH = nullptr;

namespace {
// Empty until SetProgressDisplay installs a display; until then SetProgress does nothing.
std::function<void(int)> g_progressDisplay;

// The notice requireActiveSeason shows before it aborts.
const QString kKeineSaison = QStringLiteral("Saison nicht ausgewählt!");

// Builds one half of the "no results" select for the team column it is given; the column name only
// ever comes from the two fixed calls in createReportQueries.
QString KeineErgebnisseSelect(const QString &teamColumn)
{
    // A team counts as reported when any result row of the season with more than zero rings names
    // it as home or guest team in the same round; teams of "Frei" clubs are left out.
    return QStringLiteral(
               "select lh.reihenfolge, lgh.reihenfolge, lh.bezeichnung||' '||lgh.bezeichnung as LigaGruppe, "
               "vh.vereinsnr, vh.kurzname||' '||mh.mannschaftsnr as Mannschaft, w.durchgangnr from wettkampf w "
               "join mannschaften mh on (mh.mannschaft_id = w.%1) join vereine vh on (vh.verein_id = mh.verein_id) "
               "join ligengruppen lgh on (lgh.ligagruppe_id = w.ligagruppe_id) join ligen lh on (lh.ligen_id = lgh.ligen_id) "
               "where w.saison_id = :saison_id and vh.verein <> 'Frei' and w.durchgangnr = :durchgangnr and not exists "
               "( select null from ergebnismeldung e join ergebnismeldungheader h on (h.ergebnisheader_id = e.ergebnisheader_id) "
               "join wettkampf w2 on (w2.wettkampf_id = h.wettkampf_id) where e.ringe > 0 and h.saison_id = :saison_id "
               "and ((e.heim_mannschaft_id = w.%1) or (e.gast_mannschaft_id = w.%1)) and w2.durchgangnr = :durchgangnr )")
        .arg(teamColumn);
}
} // namespace

// Values outside 0..100 are clamped before they reach the display, so 130 shows as 100 and -5 as
// 0.
void SetProgress(int percent)
{
    if (g_progressDisplay)
        g_progressDisplay(std::clamp(percent, 0, 100));
}

// Replaces any earlier display; an empty function switches progress reporting off again.
void SetProgressDisplay(std::function<void(int)> display)
{
    g_progressDisplay = std::move(display);
}

// Never returns false: either the level check passes or the user is told and the action is ended
// by SilentAbort.
bool CheckRights(int requiredLevel)
{
    // A lower PrgKey means more rights: the check passes when the user's key is at most the
    // required level, e.g. key 2 passes for level 3 but not for level 1.
    if (requiredLevel >= CurrentUser.PrgKey)
        return true;
    InfoMessage(QStringLiteral("Für diese aktion haben Sie keine Berechtigung"));
    throw SilentAbort();
}

// ---------------------------------------------------------------- references

namespace {
// One entry per referring column, so a table appears once for each column that refers to it;
// MANNSCHAFTEN, for example, has six entries, home and guest in three tables.
struct Reference {
    const char *table;       // the row to be deleted
    const char *what;        // its German name in the notice
    const char *referring;   // table that refers to it
    const char *column;      // referring column
    const char *label;       // the referring rows in the notice
};

// Every reference the database declares without cascade (the key script), so that a refusal
// names what still refers to the row before the user is asked; databases made elsewhere may
// lack the keys themselves.
const Reference kReferences[] = {
    {"VEREINE", "Der Verein", "MANNSCHAFTEN", "VEREIN_ID", "Mannschaften"},
    {"VEREINE", "Der Verein", "PASS", "VEREIN_ID", "Pässe"},
    {"VEREINE", "Der Verein", "ZWEITVEREINE", "VEREIN_ID", "Zweitvereine"},
    {"DISZIPLINEN", "Die Disziplin", "SAISONEN", "DISZIPLIN_ID", "Saisons"},
    {"DISZIPLINEN", "Die Disziplin", "GRUPPEN", "DISZIPLIN_ID", "Gruppengrößen"},
    {"DISZIPLINEN", "Die Disziplin", "ZWEITVEREINE", "DISZIPLIN_ID", "Zweitvereine"},
    {"SAISONEN", "Die Saison", "LIGEN", "SAISON_ID", "Ligen"},
    {"SAISONEN", "Die Saison", "WETTKAMPF", "SAISON_ID", "Wettkämpfe"},
    {"SAISONEN", "Die Saison", "ERGEBNISMELDUNGHEADER", "SAISON_ID", "Ergebnismeldungen"},
    {"MANNSCHAFTEN", "Die Mannschaft", "WETTKAMPF", "HEIM_MANNSCHAFT_ID", "Wettkämpfe als Heimmannschaft"},
    {"MANNSCHAFTEN", "Die Mannschaft", "WETTKAMPF", "GAST_MANNSCHAFT_ID", "Wettkämpfe als Gastmannschaft"},
    {"MANNSCHAFTEN", "Die Mannschaft", "ERGEBNISMELDUNGHEADER", "HEIM_MANNSCHAFT_ID", "Ergebnismeldungen als Heimmannschaft"},
    {"MANNSCHAFTEN", "Die Mannschaft", "ERGEBNISMELDUNGHEADER", "GAST_MANNSCHAFT_ID", "Ergebnismeldungen als Gastmannschaft"},
    {"MANNSCHAFTEN", "Die Mannschaft", "ERGEBNISMELDUNG", "HEIM_MANNSCHAFT_ID", "Ergebnisse als Heimmannschaft"},
    {"MANNSCHAFTEN", "Die Mannschaft", "ERGEBNISMELDUNG", "GAST_MANNSCHAFT_ID", "Ergebnisse als Gastmannschaft"},
    {"GAUE", "Der Gau", "VEREINE", "GAU_ID", "Vereine"},
    {"GAUE", "Der Gau", "SAISONEN", "GAU_ID", "Saisons"},
    {"PASS", "Der Pass", "ZWEITVEREINE", "PASS_ID", "Zweitvereine"},
    {"PASS", "Der Pass", "ERGEBNISMELDUNG", "PASS_ID", "Ergebnisse"},
    {"LIGEN", "Die Liga", "LIGENGRUPPEN", "LIGEN_ID", "Gruppen"},
    {"LIGEN", "Die Liga", "ERGEBNISMELDUNGHEADER", "LIGEN_ID", "Ergebnismeldungen"},
    {"LIGENGRUPPEN", "Die Gruppe", "MANNSCHAFTEN", "LIGAGRUPPE_ID", "Mannschaften"},
    {"LIGENGRUPPEN", "Die Gruppe", "WETTKAMPF", "LIGAGRUPPE_ID", "Wettkämpfe"},
    {"LIGENGRUPPEN", "Die Gruppe", "ERGEBNISMELDUNGHEADER", "LIGAGRUPPE_ID", "Ergebnismeldungen"},
    {"GRUPPEN", "Die Gruppengröße", "TERMINDURCHGANG", "GRUPPEN_ID", "Termindurchgänge"},
    {"WETTKAMPF", "Der Wettkampf", "ERGEBNISMELDUNGHEADER", "WETTKAMPF_ID", "Ergebnismeldungen"},
};
} // namespace

// Gives the same references without the German texts, as table, referring table and column, in the
// order of the list.
QList<CheckedReference> CheckedReferences()
{
    QList<CheckedReference> references;
    for (const Reference &r : kReferences)
        references.append({QLatin1String(r.table), QLatin1String(r.referring), QLatin1String(r.column)});
    return references;
}

// Counts the referring rows of each reference to the table and joins the non-zero counts, e.g.
// "Mannschaften (3), Pässe (1)"; an empty string means nothing refers to the key or the table is
// not in the list.
QString ReferencesTo(Connection &db, const QString &table, const QVariant &key)
{
    QStringList found;
    for (const Reference &r : kReferences) {
        // Table names are matched without regard to case, so a base table given in lower case
        // still finds its entries.
        if (table.compare(QLatin1String(r.table), Qt::CaseInsensitive) != 0)
            continue;
        // Table and column names come from the list above, the key is bound.
        Query q(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :KEY").arg(QLatin1String(r.referring), QLatin1String(r.column)));
        q.setParam(QStringLiteral("KEY"), key);
        // A count of zero is left out of the notice altogether.
        const int count = q.scalar().toInt();
        if (count > 0)
            found.append(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(r.label)).arg(count));
    }
    // Empty when no reference has a referring row.
    return found.join(QStringLiteral(", "));
}

// Meant to run before a delete: it returns when nothing refers to the current row and otherwise
// stops the delete with a notice.
void CheckNotReferenced(EditableQuery &query)
{
    // Without a current row or a known key column there is nothing to look up, so the delete goes
    // ahead unchecked.
    if (query.currentRow() < 0 || query.keyColumnName().isEmpty())
        return;
    const QString references = ReferencesTo(query.connection(), query.baseTable(), query.value(query.keyColumnName()));
    if (references.isEmpty())
        return;
    // Tables missing from the list keep the general name; listed ones take the name of their
    // entries, which is the same for every entry of one table.
    QString what = QStringLiteral("Der Datensatz");
    for (const Reference &r : kReferences)
        if (query.baseTable().compare(QLatin1String(r.table), Qt::CaseInsensitive) == 0)
            what = QString::fromUtf8(r.what);
    InfoMessage(QStringLiteral("%1 kann nicht gelöscht werden, weil noch darauf verwiesen wird: %2.").arg(what, references));
    // The user has already been told, so the abort carries no further message.
    throw SilentAbort();
}

// ---------------------------------------------------------------- passwords

namespace {
// Argon2id at 12 MiB and three passes (a common choice for interactive logins): a few tens of
// milliseconds per check, since a wrong password is checked against every user's hash.
constexpr unsigned long long kPwhashOps = 3;
// Hashing and the rehash check use these two constants alike: changing either makes every stored
// hash count as outdated and be rewritten at its user's next login.
constexpr size_t kPwhashMemory = 12u * 1024u * 1024u;
} // namespace

// Returns the complete Argon2id string, with algorithm, parameters and salt, as libsodium encodes
// it; it is what PasswortMatches later verifies against.
QString HashPasswort(const QString &password)
{
    // sodium_init may be called again and again; only a negative result means the library cannot
    // be used.
    if (sodium_init() < 0)
        throw AppError(QStringLiteral("Die Verschlüsselungsbibliothek steht nicht zur Verfügung"));
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_STRBYTES bytes hold the longest encoded string including its terminating zero.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, utf8.constData(), quint64(utf8.size()), kPwhashOps, kPwhashMemory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw AppError(QStringLiteral("Das Passwort konnte nicht verschlüsselt werden"));
    // The encoded string is plain ASCII, so Latin-1 converts it without loss.
    return QString::fromLatin1(hash);
}

// True for anything that is no Argon2 string, such as a password stored as typed, and for a hash
// whose parameters differ from the current ones.
bool PasswortNeedsRehash(const QString &stored)
{
    if (!IsPasswortHash(stored))
        return true;
    const QByteArray hash = stored.toLatin1();
    // crypto_pwhash_str_needs_rehash returns 0 only when the parameters match; 1 for other
    // parameters and -1 for an unreadable string both lead to a rehash.
    return sodium_init() < 0
        || crypto_pwhash_str_needs_rehash(hash.constData(), kPwhashOps, kPwhashMemory) != 0;
}

// Recognised by the "$argon2" prefix alone, which the encoded strings of both Argon2 variants
// begin with.
bool IsPasswortHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

namespace {
// A stored Argon2 string is verified by libsodium; anything else is compared with the typed
// password as it stands.
bool PasswortMatches(const QString &stored, const QString &password)
{
    if (IsPasswortHash(stored)) {
        const QByteArray hash = stored.toLatin1();
        const QByteArray utf8 = password.toUtf8();
        return sodium_init() >= 0
            && crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
    }
    // A row from an older database still holds the password as typed.
    return stored == password;
}
} // namespace

// Returns the index of the first entry of stored that matches the password, or -1 when none does
// or the list is empty.
int MatchingPasswort(const QStringList &stored, const QString &password)
{
    // The checks run side by side on a few threads; the first match in list order wins.
    std::vector<char> matches(size_t(stored.size()), 0);
    // Each thread takes the next unchecked index from this shared counter, so every index is
    // checked exactly once whichever thread gets it; matches holds one char per entry, so threads
    // writing different entries never share a byte as packed bools would.
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        // The counter is read and increased in one step; a thread stops once the index it takes is
        // past the end.
        for (qsizetype i = next++; i < stored.size(); i = next++)
            matches[size_t(i)] = PasswortMatches(stored[i], password) ? 1 : 0;
    };
    // hardware_concurrency may report 0, which is taken as one core.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // At most eight workers and never more than there are entries; the calling thread is one of
    // them, hence the minus one. With 20 entries and 4 cores there are 3 helpers and 4 workers;
    // with no entries helpers is -1 and none is started.
    const qsizetype helpers = std::min<qsizetype>(stored.size(), std::min(cores, 8u)) - 1;
    std::vector<std::thread> threads;
    for (qsizetype t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    // The calling thread does its share instead of waiting idle, and every helper is joined before
    // matches is read.
    work();
    for (std::thread &thread : threads)
        thread.join();
    // Searching in list order makes the lowest matching index win, however the threads were
    // scheduled.
    const auto found = std::find(matches.begin(), matches.end(), 1);
    return found == matches.end() ? -1 : int(found - matches.begin());
}

// Fills user only on success; the result is false for an empty password, for a missing data module
// or closed connection, and when no row's password matches.
bool LoginByPassword(const QString &password, TUser &user)
{
    // An empty password is refused before any row is read, and the query itself skips rows without
    // a password.
    if (password.isEmpty() || !dmH || !dmH->coTNLX.isOpen())
        return false;
    // The password alone identifies the user; every row's hash is tried in key order.
    Query q(dmH->coTNLX, QStringLiteral(
        "SELECT BENUTZERID, PASSWORT, KURZZEICHEN, USERNAME, PRGKEY, EMAIL FROM BENUTZER "
        "WHERE PASSWORT IS NOT NULL AND PASSWORT <> '' ORDER BY BENUTZERID"));
    q.open();
    struct Row {
        int id;
        QString kurzzeichen, username, email;
        int prgKey;
    };
    // rows and stored are filled in step, so the index MatchingPasswort returns points at the same
    // user in both.
    std::vector<Row> rows;
    QStringList stored;
    while (q.next()) {
        // A user without a level has the ordinary one, never the highest.
        rows.push_back({q.value(0).toInt(), q.value(2).toString(), q.value(3).toString(), q.value(5).toString(),
                        q.value(4).isNull() ? kRechtJeder : q.value(4).toInt()});
        stored.append(q.value(1).toString());
    }
    q.close();
    // Every stored password is checked, which is why the hash parameters are kept light.
    const int match = MatchingPasswort(stored, password);
    if (match < 0)
        return false;
    // The matched row's data is copied only now, so a failed login leaves user as it was.
    const Row &row = rows[size_t(match)];
    user.BenutzerID = row.id;
    user.Passwort = password;
    user.Kurzzeichen = row.kurzzeichen;
    user.Username = row.username;
    user.PrgKey = row.prgKey;
    user.EMail = row.email;
    // A plain password of an older database, or a hash of heavier parameters, is stored anew.
    if (PasswortNeedsRehash(stored[match])) {
        // The new hash is written within the login, so the next login of this user finds a current
        // Argon2id string.
        Query rehash(dmH->coTNLX, QStringLiteral("UPDATE BENUTZER SET PASSWORT = :P WHERE BENUTZERID = :ID"));
        rehash.setParam(QStringLiteral("P"), HashPasswort(password));
        rehash.setParam(QStringLiteral("ID"), user.BenutzerID);
        rehash.execute();
    }
    return true;
}

// ---------------------------------------------------------------- the module

TdmH::TdmH(QObject *parent)
    : QObject(parent)
{
    // The program ini is read before any query is built.
    ReadWriteProgramIni(kIniRead);
    // No report form is selected; the row-change handlers below fill the Ergebnistabelle2 detail
    // queries only once it is rfErgebnistabelle2.
    ReportFormular = 0;

    // Every query takes the module as its Qt parent, so they all live and die with it.
    qrAktiveSaison = new EditableQuery(coTNLX, this);
    qrAktiveSaison->setSql(QStringLiteral(
        "SELECT * FROM SAISONEN S JOIN DISZIPLINEN D on (D.DISZIPLIN_ID = S.DISZIPLIN_ID) "
        "JOIN GAUE G on (G.GAU_ID = S.GAU_ID) WHERE S.AUSBLENDEN = 'N' FOR UPDATES"));
    // The key link names the table and key column that edits of the joined row are written back
    // to.
    qrAktiveSaison->setKeyLink(QStringLiteral("SAISONEN"), QStringLiteral("SAISON_ID"));
    // ZENTELWERTUNG is handled as a Boolean column rather than as its stored value.
    qrAktiveSaison->setColumnKind(QStringLiteral("ZENTELWERTUNG"), EditableQuery::ColumnKind::Bool);
    qrAktiveSaison->setDisplayLabel(QStringLiteral("ZENTELWERTUNG"), QStringLiteral("Zehntelwertung"));
    qrAktiveSaison->setDisplayLabel(QStringLiteral("ERGEBNIS1ABRINGE"), QStringLiteral("Einzelergebnisse1 ab Ringe"));
    qrAktiveSaison->setDisplayLabel(QStringLiteral("ERGEBNIS2ABRINGE"), QStringLiteral("Einzelergebnisse2 ab Ringe"));
    qrAktiveSaison->setDisplayLabel(QStringLiteral("FTP_DISZIPLINKZ"), QStringLiteral("FTP Kurzzeichen"));

    // The settings row holds, among others, the structure version and the id of the active season
    // that PositionAktiveSaison looks for.
    qrEinstellungen = new EditableQuery(coTNLX, this);
    qrEinstellungen->setSql(QStringLiteral(
        "SELECT EINSTELLUNGEN_ID , DBVERSION , ACTIVESAISON_ID , CHECKINNERHALBLIGA , CHECKSTARTTIEFER_V2 , "
        "CHECKFESTLIGAQUER FROM EINSTELLUNGEN FOR UPDATE"));
    qrEinstellungen->setKeyLink(QStringLiteral("EINSTELLUNGEN"), QStringLiteral("EINSTELLUNGEN_ID"));
    // A new settings row takes its key from this generator.
    qrEinstellungen->setGeneratorLink(QStringLiteral("GEN_EINSTELLUNGEN_ID"));
    qrEinstellungen->setDisplayLabel(QStringLiteral("CHECKINNERHALBLIGA"), QStringLiteral("CheckInnerhalbLiga"));
    qrEinstellungen->setDisplayLabel(QStringLiteral("CHECKSTARTTIEFER_V2"), QStringLiteral("CheckStartTiefer_V2"));
    qrEinstellungen->setDisplayLabel(QStringLiteral("CHECKFESTLIGAQUER"), QStringLiteral("CheckFestLigaQuer"));

    // The bye club of the active season's district. SPERREN_MD is read too, so that the club
    // it creates stays out of the team averages like every other "Frei" club.
    qrBlakoVerein = new EditableQuery(coTNLX, this);
    qrBlakoVerein->setSql(QStringLiteral(
        "SELECT VEREIN_ID , VEREINSNR , VEREIN , KURZNAME , GAU_ID , STAENDE_10M , STAENDE_25M , DBASECHECKSUM , "
        "DBASEABGLEICH , CHECKSUM , ZWEITNAME , SPERREN_MD FROM VEREINE WHERE VEREINSNR = :VEREINSNR FOR UPDATES"));
    qrBlakoVerein->setKeyLink(QStringLiteral("VEREINE"), QStringLiteral("VEREIN_ID"));
    qrBlakoVerein->setGeneratorLink(QStringLiteral("GEN_VEREINE_ID"));
    // The bye-club query is tied to the active season through GAU_ID.
    qrBlakoVerein->setMaster(qrAktiveSaison, {}, {{QStringLiteral("GAU_ID"), QStringLiteral("GAU_ID")}});
    // The checksum is worked out from the row as it is about to be stored, so it always covers the
    // final values of the club.
    qrBlakoVerein->beforePost = [this](EditableQuery &q) {
        q.setValue(QStringLiteral("CHECKSUM"), GetChecksum(q, QStringLiteral("VEREINE")));
    };

    // Help texts are read per object id, the one given as the OBJEKTID parameter.
    qrHilfe = new EditableQuery(coTNLX, this);
    qrHilfe->setSql(QStringLiteral("SELECT HILFEID , OBJEKTID , SYSTEMHILFE , BETRIEBSHILFE , BENUTZERHILFE FROM HILFE "
                                   "WHERE OBJEKTID=:OBJEKTID FOR UPDATES"));
    qrHilfe->setKeyLink(QStringLiteral("HILFE"), QStringLiteral("HILFEID"));
    qrHilfe->setGeneratorLink(QStringLiteral("GEN_HILFE_ID"));
    // Two orderings by object id, rising and falling, offered by name.
    qrHilfe->addOrdering(QStringLiteral("OBJEKTID"), QStringLiteral("OBJEKTID"));
    qrHilfe->addOrdering(QStringLiteral("OBJEKTID absteigend"), QStringLiteral("OBJEKTID DESC"));
    // A new help row takes over the object id the query was opened for, so it belongs to that
    // object without being typed in.
    qrHilfe->onNewRecord = [](EditableQuery &q) { q.setValue(QStringLiteral("OBJEKTID"), q.param(QStringLiteral("OBJEKTID"))); };

    // The report queries are built last, since the Wettkampfplan2 query is tied to qrAktiveSaison
    // and must find it already made.
    createReportQueries();
}

// Clears the global pointer only when it points at this module, so a later module that has taken
// its place is left alone.
TdmH::~TdmH()
{
    if (dmH == this)
        dmH = nullptr;
}

// Registers a report query under its lower-cased name together with the dataset name, the
// statement and the columns listed as omitted; the query itself shares the module's connection.
void TdmH::addReportQuery(const QString &name, const QString &datasetName, const QString &sql, const QStringList &omitted)
{
    auto *q = new EditableQuery(coTNLX, this);
    q->setSql(sql);
    // A second registration under the same name, in any case, replaces the first entry.
    m_reportQueries.insert_or_assign(name.toLower(), ReportQueryInfo{name, datasetName, sql, omitted, q, false});
}

// Registers every report query and wires the few that need extra orderings, a key link, hidden
// columns or parameters taken from another query's current row.
void TdmH::createReportQueries()
{
    addReportQuery(QStringLiteral("qrFehlendeErgebnismeldungen"), QStringLiteral("FehlendeErgebnismeldungen"),
        QStringLiteral("select w.durchgangnr, w.wettkampftag, g.bezeichnung AS Ligagruppe, l.bezeichnung as Liga, "
                       "vh.kurzname AS HeimVerein, mh.mannschaftsnr AS HeimMannschaftsNr, vg.kurzname AS GastVerein, "
                       "mg.mannschaftsnr AS GastMannschaftsNr, L.REIHENFOLGE AS LigaReichenfolge, G.REIHENFOLGE AS "
                       "LigagruppenReihenfolge from wettkampf w join ligengruppen g on (g.ligagruppe_id = w.ligagruppe_id) "
                       "join ligen l on (l.ligen_id = g.ligen_id) join mannschaften mh on (mh.mannschaft_id = "
                       "w.heim_mannschaft_id) join mannschaften mg on (mg.mannschaft_id = w.gast_mannschaft_id) join "
                       "vereine vh on (vh.verein_id = mh.verein_id) join vereine vg on (vg.verein_id = mg.verein_id) "
                       "where w.SAISON_ID = :SaisonID and w.wettkampftag <= :wettkampftag and w.wettkampf_id not in "
                       "(select e.wettkampf_id from ergebnismeldungheader e where e.Saison_ID = :SaisonID) order by "
                       "w.wettkampftag, L.REIHENFOLGE, G.REIHENFOLGE"),
        {QStringLiteral("LIGAREICHENFOLGE"), QStringLiteral("LIGAGRUPPENREIHENFOLGE")});
    addReportQuery(QStringLiteral("qrErgebnistabelle1"), QStringLiteral("Ergebnistabelle1"),
        QStringLiteral("SELECT distinct w.LIGAGRUPPE_ID, L.BEZEICHNUNG||' '||lg.KURZNAME as Liga, w.DURCHGANGNR, "
                       "w.WETTKAMPFTAG, lg.LIGEN_ID, l.MINDESTSTARTS, l.MAXRINGE FROM WETTKAMPF w JOIN LIGENGRUPPEN lg "
                       "on (lg.LIGAGRUPPE_ID = w.LIGAGRUPPE_ID) JOIN LIGEN l on (l.LIGEN_ID = lg.LIGEN_ID) where "
                       "w.SAISON_ID = :SAISON_ID and w.wettkampftag >= :vonwettkampftag and w.wettkampftag <= "
                       ":biswettkampftag order by l.REIHENFOLGE, lg.REIHENFOLGE"));
    addReportQuery(QStringLiteral("qrErgebnistabelle1a"), QStringLiteral("Ergebnistabelle1a"),
        QStringLiteral("select wettkampf_id, liga, heim_mannschaft, gast_mannschaft, heim_ringe, gast_ringe, "
                       "ligareihenfolge, gruppereihenfolge, wettkampftag, durchgangnr, heim_mannschaft_id, "
                       "gast_mannschaft_id, heim_durchschnitt, gast_durchschnitt from ERGEBNISTABELLE1 (:SAISON_ID, "
                       ":vonwettkampftag, :biswettkampftag, :ligagruppe_id, :durchgang)"));
    addReportQuery(QStringLiteral("qrErgebnistabelle1b"), QStringLiteral("Ergebnistabelle1b"),
        QStringLiteral("select durchgang , liga , mannschaft , ringe , punkte , minuspunkte , wettkampftag , "
                       "MANNSCHAFT_ID from Ergebnistabelle3 (:SAISON_ID, :vonwettkampftag, :biswettkampftag, "
                       ":ligagruppe_id, :durchgangNr) order by durchgang, punkte desc, ringe desc, minuspunkte desc"),
        {QStringLiteral("MANNSCHAFT_ID")});
    // A shooter is his pass: two shooters of one name in one team are two rows.
    const QString einzel = QStringLiteral(
        "select schuetze, verein, Max(ringe) from EINZELERGEBNISSE (:abRinge, :SAISON_ID, :vonwettkampftag, "
        ":biswettkampftag, :ligamaxringe) group by pass_id, schuetze, verein order by Max(ringe) desc, verein");
    // The two queries share one statement but are separate queries, so each keeps its own
    // parameters and current row.
    addReportQuery(QStringLiteral("qrErgebnistabelle1c"), QStringLiteral("Ergebnistabelle1c"), einzel);
    addReportQuery(QStringLiteral("qrErgebnistabelle1d"), QStringLiteral("Ergebnistabelle1d"), einzel);
    const QString einzel2 = QStringLiteral(
        "select distinct pass_id, schuetze, verein, ringe, mannschaft_id, mw from EINZELERGEBNISSE2A (:SAISON_ID, "
        ":vonwettkampftag, :biswettkampftag, :durchgang, :mannschaft_id) order by ringe desc, schuetze");
    addReportQuery(QStringLiteral("qrEinzelergebnis2H"), QStringLiteral("fbEinzelergebnis2H"), einzel2, {QStringLiteral("PASS_ID")});
    addReportQuery(QStringLiteral("qrEinzelergebnis2G"), QStringLiteral("fbEinzelergebnis2G"), einzel2, {QStringLiteral("PASS_ID")});
    addReportQuery(QStringLiteral("qrErgebnistabelle2c"), QStringLiteral("fbErgebnistabelle2c"),
        QStringLiteral("select distinct pass_id, schuetze, verein, ringe, MANNSCHAFT_ID, ligen_id, ligagruppe_id, mw, "
                       "namen, vorname, Liga, LigaGruppe from EINZELERGEBNISSE2B (:SAISON_ID, :vonwettkampftag, "
                       ":biswettkampftag, :durchgang, :ligen_id, :ligagruppe_id) order by ringe desc, verein"));
    addReportQuery(QStringLiteral("qrAnzahlStarts_ST"), QStringLiteral("AnzahlStarts_ST"),
        QStringLiteral("select liga , pass_id , namen , vorname , ergebnisheader_id , AnzahlStarts , prozentregelung , "
                       "anzahlvereine , passnr , ligagruppe , HeimVerein , GastVerein from Starts_ST(:saison_id)"));
    addReportQuery(QStringLiteral("qrMannschaftenDurchschnitt"), QStringLiteral("fbMannschaftenDurchschnitt"),
        QStringLiteral("select mannschaft_id , durchschnitt , mannschaftsnr , verein , verein_id , liga , ligagruppe , "
                       "reihenfolge from MannschaftDurchschnitt(:saison_id)"));
    // Lookups go by the lower-cased name under which addReportQuery stored the query.
    registeredQuery(QStringLiteral("qrmannschaftendurchschnitt"))->addOrdering(
        QStringLiteral("Durchschnitt"), QStringLiteral("DURCHSCHNITT DESC"));
    registeredQuery(QStringLiteral("qrmannschaftendurchschnitt"))->addOrdering(
        QStringLiteral("Reihenfolge"), QStringLiteral("REIHENFOLGE, DURCHSCHNITT DESC"));
    // Selects by index among the orderings added just above.
    registeredQuery(QStringLiteral("qrmannschaftendurchschnitt"))->setOrdering(1);
    addReportQuery(QStringLiteral("qrAvgGrpEinzelrang"), QStringLiteral("fbAvgGrpEinzelrang"),
        QStringLiteral("select durchschnitt , best , startscount , passid , verein , ligenid , ligagruppeid , liga , "
                       "gruppe , namen , vorname , ligaReihenfolge , GruppeReihenfolge , mindeststarts from "
                       "AVG_GRP_EINZELRANG (:saisonid, :mindurchgaenge) order by ligaReihenfolge, GruppeReihenfolge, "
                       "durchschnitt desc"));
    // The procedure gives a shooter who shot in two groups of a league one row per group, with
    // the same league-wide figures: the ranking lists him once, naming his groups in their order.
    addReportQuery(QStringLiteral("qrAvgLigaEinzelrang"), QStringLiteral("fbAvgLigaEinzelrang"),
        QStringLiteral("select r.durchschnitt , r.best , r.startscount , r.passid , r.verein , r.ligenid , r.liga , "
                       "r.namen , r.vorname , r.ligaReihenfolge , r.mindeststarts , r.LigaKurzname , (select "
                       "cast(list(k.kurzname, '/') as varchar(255)) from (select g.kurzname from ligengruppen g where "
                       "g.ligen_id = r.ligenid and exists (select 1 from ergebnismeldungheader h join ergebnismeldung e "
                       "on (e.ergebnisheader_id = h.ergebnisheader_id) where h.saison_id = :saisonid and "
                       "h.ligagruppe_id = g.ligagruppe_id and e.pass_id is not distinct from r.passid) group by "
                       "g.kurzname order by min(g.reihenfolge)) k) as GruppeKurzname from AVG_LIGA_EINZELRANG "
                       "(:saisonid, :mindurchgaenge) r group by r.durchschnitt , r.best , r.startscount , r.passid , "
                       "r.verein , r.ligenid , r.liga , r.namen , r.vorname , r.ligaReihenfolge , r.mindeststarts , "
                       "r.LigaKurzname"));
    registeredQuery(QStringLiteral("qravgligaeinzelrang"))->addOrdering(
        QStringLiteral("Liga"), QStringLiteral("ligaReihenfolge, durchschnitt desc"));
    registeredQuery(QStringLiteral("qravgligaeinzelrang"))->addOrdering(
        QStringLiteral("Durchschnitt"), QStringLiteral("durchschnitt desc"));
    // Selects by index among the orderings added just above.
    registeredQuery(QStringLiteral("qravgligaeinzelrang"))->setOrdering(0);
    addReportQuery(QStringLiteral("qrAVG_Schuetze"), QStringLiteral("fbAVG_Schuetze"),
        QStringLiteral("select pass_id, namen, vorname, verein, geschlecht, durchschnitt, maxringe, ringe1, ringe2, "
                       "ringe3, ringe4, ringe5, ringe6, ringe7, ringe8, ringe9, ringe10, ringe11, ringe12, ringe13, "
                       "ringe14 from AVG_SCHUETZEALL (:saisonid, :ageschlecht, :JahrgangVon, :JahrgangBis) order by "
                       "maxringe desc, durchschnitt desc"));
    addReportQuery(QStringLiteral("qrErgebnisseAlterVonBis"), QStringLiteral("ErgebnisseAlterVonBis"),
        QStringLiteral("select distinct e.pass_id, p.PASSNR, p.namen, p.vorname, p.geburtsdatum, p.geschlecht, "
                       "extract(year from p.geburtsdatum) as GebJahr from ergebnismeldung e join ergebnismeldungheader h "
                       "on (h.ergebnisheader_id = e.ergebnisheader_id) join pass p on (p.pass_id = e.pass_id) where "
                       "p.geburtsdatum between :von and :bis and h.saison_id = :saison_id order by p.geburtsdatum desc"));
    // The union lists each team without a result once, whether it played at home or as guest;
    // order by 1,2 sorts by the league and group order of the first two columns.
    addReportQuery(QStringLiteral("qrkeineErgebnisse"), QStringLiteral("keineErgebnisse"),
        KeineErgebnisseSelect(QStringLiteral("heim_mannschaft_id")) + QStringLiteral(" union ")
            + KeineErgebnisseSelect(QStringLiteral("gast_mannschaft_id")) + QStringLiteral(" order by 1,2"));
    // The two order columns only serve the sorting and are hidden by their shared name.
    registeredQuery(QStringLiteral("qrkeineergebnisse"))->setColumnHidden(QStringLiteral("REIHENFOLGE"), true);
    const QString best = QStringLiteral(
        "select first 10 schuetze, verein, Max(ringe) from EINZELERGEBNISSE (:abRinge, :SAISON_ID, "
        ":vonwettkampftag, :biswettkampftag, :ligamaxringe) group by pass_id, schuetze, verein order by Max(ringe) desc, verein");
    // The top-ten statement, like the full list above, is shared by two separately parameterised
    // queries.
    addReportQuery(QStringLiteral("qrBestschuetzen1"), QStringLiteral("Bestschuetzen1"), best);
    addReportQuery(QStringLiteral("qrBestschuetzen2"), QStringLiteral("Bestschuetzen2"), best);
    addReportQuery(QStringLiteral("qrWettkampfplan2"), QStringLiteral("Wettkampfplan2"),
        QStringLiteral("SELECT W.WETTKAMPF_ID , W.SAISON_ID , W.LIGAGRUPPE_ID , W.DURCHGANGNR , W.WETTKAMPFTAG , "
                       "W.HEIM_MANNSCHAFT_ID , W.GAST_MANNSCHAFT_ID , W.TAUSCHEN , V1.ZWEITNAME AS HEIM_KURZNAME , "
                       "M1.MANNSCHAFTSNR AS HEIM_MANNSCHAFTSNR , V2.ZWEITNAME AS GAST_KURZNAME , M2.MANNSCHAFTSNR AS "
                       "GAST_MANNSCHAFTSNR , LG.BEZEICHNUNG AS LIGENGRUPPE , LI.BEZEICHNUNG AS LIGA , LG.LIGEN_ID , "
                       "LI.TERMINLISTEFUSSTEXT , LG.ANZAHLVEREINE , LG.KURZNAME FROM WETTKAMPF W JOIN MANNSCHAFTEN M1 on "
                       "(M1.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID) JOIN MANNSCHAFTEN M2 on (M2.MANNSCHAFT_ID = "
                       "W.GAST_MANNSCHAFT_ID) JOIN VEREINE V1 on (V1.VEREIN_ID = M1.VEREIN_ID) JOIN VEREINE V2 on "
                       "(V2.VEREIN_ID = M2.VEREIN_ID) JOIN LIGENGRUPPEN LG on (LG.LIGAGRUPPE_ID = W.LIGAGRUPPE_ID) JOIN "
                       "LIGEN LI on (LI.LIGEN_ID = LG.LIGEN_ID) WHERE W.DURCHGANGNR = :DURCHGANGNR FOR UPDATES"));
    // This report query is also editable: edits are written back to WETTKAMPF, new rows take a
    // generated key, and it is tied to the active season through SAISON_ID.
    EditableQuery *plan = registeredQuery(QStringLiteral("qrwettkampfplan2"));
    plan->setKeyLink(QStringLiteral("WETTKAMPF"), QStringLiteral("WETTKAMPF_ID"));
    plan->setGeneratorLink(QStringLiteral("GEN_WETTKAMPF_ID"));
    plan->setMaster(qrAktiveSaison, {}, {{QStringLiteral("SAISON_ID"), QStringLiteral("SAISON_ID")}});
    addReportQuery(QStringLiteral("qrWettkampf2"), QStringLiteral("Wettkampf2"),
        QStringLiteral("SELECT W.WETTKAMPF_ID , W.SAISON_ID , W.LIGAGRUPPE_ID , W.DURCHGANGNR , W.WETTKAMPFTAG , "
                       "W.HEIM_MANNSCHAFT_ID , W.GAST_MANNSCHAFT_ID , VH.ZWEITNAME||', '||MH.MANNSCHAFTSNR AS "
                       "HEIM_MANNSCHAFT , VG.ZWEITNAME||', '||MG.MANNSCHAFTSNR AS GAST_MANNSCHAFT , H.HEIM_RINGE , "
                       "H.GAST_RINGE , H.HEIM_PUNKTE , H.GAST_PUNKTE , H.ERGEBNISHEADER_ID FROM WETTKAMPF W LEFT OUTER "
                       "JOIN ERGEBNISMELDUNGHEADER H on ((H.WETTKAMPF_ID = W.WETTKAMPF_ID) AND (H.SAISON_ID = "
                       "W.SAISON_ID)) JOIN MANNSCHAFTEN MH on (MH.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID) JOIN MANNSCHAFTEN "
                       "MG on (MG.MANNSCHAFT_ID = W.GAST_MANNSCHAFT_ID) JOIN VEREINE VH on (VH.VEREIN_ID = MH.VEREIN_ID) "
                       "JOIN VEREINE VG on (VG.VEREIN_ID = MG.VEREIN_ID) WHERE W.DURCHGANGNR = :DURCHGANGNR AND "
                       "W.SAISON_ID = :SAISON_ID ORDER BY W.WETTKAMPF_ID"));
    registeredQuery(QStringLiteral("qrwettkampf2"))->setDisplayLabel(QStringLiteral("DURCHGANGNR"),
                                                                           QStringLiteral("Nächster Durchgang"));

    // A new current row in Ergebnistabelle1 sets the parameters of its detail queries, and one in
    // Ergebnistabelle1a those of the shooter queries below it.
    GuardedConnect(registeredQuery(QStringLiteral("qrergebnistabelle1")), &EditableQuery::currentRowChanged, this,
            [this] { onErgebnistabelle1Row(); });
    GuardedConnect(registeredQuery(QStringLiteral("qrergebnistabelle1a")), &EditableQuery::currentRowChanged, this,
            [this] { onErgebnistabelle1aRow(); });
}

// Hands the group, round and league of the current Ergebnistabelle1 row to the detail queries; it
// only sets their parameters and opens none of them.
void TdmH::onErgebnistabelle1Row()
{
    EditableQuery *master = registeredQuery(QStringLiteral("qrergebnistabelle1"));
    const QVariant gruppe = master->value(QStringLiteral("LIGAGRUPPE_ID"));
    const QVariant durchgang = master->value(QStringLiteral("DURCHGANGNR"));
    EditableQuery *a = registeredQuery(QStringLiteral("qrergebnistabelle1a"));
    // The two detail statements name the round parameter differently, durchgang here and
    // durchgangNr below, each as its own statement expects.
    a->setParam(QStringLiteral("ligagruppe_id"), gruppe);
    a->setParam(QStringLiteral("durchgang"), durchgang);
    EditableQuery *b = registeredQuery(QStringLiteral("qrergebnistabelle1b"));
    b->setParam(QStringLiteral("ligagruppe_id"), gruppe);
    b->setParam(QStringLiteral("durchgangNr"), durchgang);
    // The league-wide shooter list is needed only by the Ergebnistabelle2 form.
    if (ReportFormular == rfErgebnistabelle2) {
        EditableQuery *c = registeredQuery(QStringLiteral("qrergebnistabelle2c"));
        c->setParam(QStringLiteral("ligen_id"), master->value(QStringLiteral("LIGEN_ID")));
        c->setParam(QStringLiteral("ligagruppe_id"), gruppe);
        c->setParam(QStringLiteral("durchgang"), durchgang);
    }
}

// Hands the home and guest team of the current match row, with its round, to the two shooter
// queries of the Ergebnistabelle2 form and does nothing for any other form.
void TdmH::onErgebnistabelle1aRow()
{
    if (ReportFormular != rfErgebnistabelle2)
        return;
    EditableQuery *a = registeredQuery(QStringLiteral("qrergebnistabelle1a"));
    EditableQuery *h = registeredQuery(QStringLiteral("qreinzelergebnis2h"));
    EditableQuery *g = registeredQuery(QStringLiteral("qreinzelergebnis2g"));
    h->setParam(QStringLiteral("mannschaft_id"), a->value(QStringLiteral("HEIM_MANNSCHAFT_ID")));
    h->setParam(QStringLiteral("durchgang"), a->value(QStringLiteral("DURCHGANGNR")));
    g->setParam(QStringLiteral("mannschaft_id"), a->value(QStringLiteral("GAST_MANNSCHAFT_ID")));
    g->setParam(QStringLiteral("durchgang"), a->value(QStringLiteral("DURCHGANGNR")));
}

void TdmH::Connect(const ConnectionParams &params)
{
    // Closing first means a new connection never leaves queries or cursors of the old one open.
    Disconnect();
    coTNLX.open(params);
    // The existence cursors are made only once the connection is open; until then they stay empty
    // and HasRow reports no row.
    cuExistWettkampfPlan = std::make_unique<Query>(coTNLX, QStringLiteral("SELECT WETTKAMPF_ID FROM WETTKAMPF WHERE SAISON_ID = :SAISON_ID"));
    cuExistErgebnisse = std::make_unique<Query>(coTNLX, QStringLiteral("SELECT ERGEBNISHEADER_ID FROM ERGEBNISMELDUNGHEADER WHERE SAISON_ID = :SAISON_ID"));
    // Opening the active-season query is the last step, so the season data is ready as soon as
    // Connect returns.
    qrAktiveSaison->open();
}

// Closes every query and both cursors and then the connection; report queries also forget whether
// they could be prepared, so the next database is probed afresh.
void TdmH::Disconnect()
{
    for (auto &[key, info] : m_reportQueries) {
        Q_UNUSED(key)
        info.query->close();
        info.preparable.reset();
    }
    qrBlakoVerein->close();
    qrHilfe->close();
    qrEinstellungen->close();
    qrAktiveSaison->close();
    // The cursors are released before the connection they were made on is closed.
    cuExistWettkampfPlan.reset();
    cuExistErgebnisse.reset();
    coTNLX.close();
}

// ---------------------------------------------------------------- services

ReportQueryInfo *TdmH::reportQuery(const QString &name)
{
    // Returns null for an unknown name, where registeredQuery throws.
    auto it = m_reportQueries.find(name.toLower());
    return it == m_reportQueries.end() ? nullptr : &it->second;
}

// Throws AppError for a name that was never registered or has no query, so callers can use the
// result without a null check.
EditableQuery *TdmH::registeredQuery(const QString &name) const
{
    const auto it = m_reportQueries.find(name.toLower());
    if (it == m_reportQueries.end() || !it->second.query)
        throw AppError(QStringLiteral("Unbekannte Abfrage %1").arg(name));
    return it->second.query;
}

// The prepare test is made once per query and remembered until Disconnect resets it.
bool TdmH::ReportQueryAvailable(ReportQueryInfo &info)
{
    // A statement that names a procedure the database does not have yet cannot be prepared;
    // its evaluation then says so instead of failing half way.
    if (!info.preparable) {
        QSqlQuery probe(coTNLX.database());
        QStringList names;
        // The named parameters are turned into positional ones first, as the plain Qt prepare
        // expects; the collected names are not needed for the probe.
        info.preparable = probe.prepare(ToPositionalSql(SelectSql(info.sql).text(), names));
    }
    return *info.preparable;
}

// Gives the query of a registered report only when the database can run its statement, and
// otherwise ends the evaluation with a message naming the dataset.
EditableQuery *TdmH::requireReportQuery(const QString &name)
{
    ReportQueryInfo *info = reportQuery(name);
    if (!info)
        throw AppError(QStringLiteral("Unbekannte Abfrage %1").arg(name));
    if (!ReportQueryAvailable(*info))
        throw AppError(QStringLiteral("Die Auswertung \"%1\" kann mit dieser Datenbank nicht ausgeführt werden: "
                                      "ihr fehlt eine gespeicherte Prozedur.")
                           .arg(info->datasetName));
    return info->query;
}

// 0 while the season query is closed; an open query without a current row gives whatever its value
// accessor returns there, taken as a number.
int TdmH::ActiveSaisonID() const
{
    return qrAktiveSaison->isOpen() ? qrAktiveSaison->value(QStringLiteral("SAISON_ID")).toInt() : 0;
}

// Also 0 while the season query is closed, which requireActiveSeason treats as having no season.
int TdmH::GetSportjahr() const
{
    return qrAktiveSaison->isOpen() ? qrAktiveSaison->value(QStringLiteral("SPORTJAHR")).toInt() : 0;
}

QString TdmH::GetErgebnisseFtpRoot() const
{
    return ErgebnisseFtpRoot;
}

// Both the season id and the sport year must be positive, or the action stops after the notice.
void TdmH::requireActiveSeason() const
{
    if (ActiveSaisonID() > 0 && GetSportjahr() > 0)
        return;
    InfoMessage(kKeineSaison);
    throw SilentAbort();
}

// Lists the teams of the active season that have no result in the given round; an open query is
// refreshed with the new parameters instead of being opened again.
void TdmH::OpenKeineErgebnisse(int durchgang)
{
    EditableQuery *q = requireReportQuery(QStringLiteral("qrkeineErgebnisse"));
    q->setParam(QStringLiteral("saison_id"), ActiveSaisonID());
    q->setParam(QStringLiteral("durchgangnr"), durchgang);
    if (q->isOpen())
        q->refresh();
    else
        q->open();
}

// Lists the shooters of the active season whose birth date falls into an age range counted from
// the sport year, and moves to the first of them.
void TdmH::OpenErgebnisseAlterVonBis(int alterVon, int alterBis)
{
    // An age range from sport year 0 is nonsense: refused without an active season.
    requireActiveSeason();
    EditableQuery *q = requireReportQuery(QStringLiteral("qrErgebnisseAlterVonBis"));
    const int jahr = GetSportjahr();
    // Ages count by sport year: for sport year J with ages 18 to 20, the range runs from 1 January
    // of J−20 to 31 December of J−18.
    q->setParam(QStringLiteral("von"), QDate(jahr - alterBis, 1, 1));
    q->setParam(QStringLiteral("bis"), QDate(jahr - alterVon, 12, 31));
    q->setParam(QStringLiteral("saison_id"), ActiveSaisonID());
    if (q->isOpen())
        q->refresh();
    else
        q->open();
    q->first();
}

// The average of a team for the active season up to the given round; refused while no connection
// is open.
double TdmH::DuchschnittBerechnen(int mannschaftID, int aktuellerDurchgang)
{
    if (!coTNLX.isOpen())
        throw AppError(QStringLiteral("Keine Verbindung zur Datenbank"));
    return Mannschaftsdurchschnitt(coTNLX, ActiveSaisonID(), mannschaftID, aktuellerDurchgang);
}

// Averages the rings rows the CalcDurchschnitt procedure returns for the team, e.g. 380, 390 and
// 385 give 385.0.
double Mannschaftsdurchschnitt(Connection &connection, int saisonId, int mannschaftId, int durchgangNr)
{
    Query q(connection, QStringLiteral("select ringe from CalcDurchschnitt(:saisonID, :mannschaftID, :AktuellerDurchgang)"));
    q.setParam(QStringLiteral("saisonID"), saisonId);
    q.setParam(QStringLiteral("mannschaftID"), mannschaftId);
    q.setParam(QStringLiteral("AktuellerDurchgang"), durchgangNr);
    q.open();
    double sum = 0;
    int count = 0;
    while (q.next()) {
        sum += q.value(0).toDouble();
        ++count;
    }
    // A team without a single row gets 0.0 instead of a division by zero.
    return count > 0 ? sum / count : 0.0;
}

namespace {
// Answers whether the cursor has any row for the season; only the first row is fetched and the
// cursor is closed again at once.
bool HasRow(Query *cursor, int saisonID)
{
    if (!cursor)
        return false;
    cursor->setParam(QStringLiteral("SAISON_ID"), saisonID);
    cursor->open();
    const bool found = cursor->next();
    cursor->close();
    return found;
}
} // namespace

// True when the active season already has matches planned.
bool TdmH::ExistWettkampfPlan()
{
    return HasRow(cuExistWettkampfPlan.get(), ActiveSaisonID());
}

// Never returns true: a plan that already exists stops the action with a notice.
bool TdmH::CheckExistWettkampfPlan()
{
    if (!ExistWettkampfPlan())
        return false;
    InfoMessage(QStringLiteral("Es existiert bereits ein Wettkampfplan. Vorgang nicht möglich!"));
    throw SilentAbort();
}

// True when the active season already has at least one result header.
bool TdmH::ExistErgebnisse()
{
    return HasRow(cuExistErgebnisse.get(), ActiveSaisonID());
}

// Set when the season's SAISONEN row marks the offline reporting database as created with "J";
// false while the season query is closed.
bool TdmH::IsOfflineMelderErzeugt() const
{
    return qrAktiveSaison->isOpen() && qrAktiveSaison->value(QStringLiteral("OFFLINEDBERZEUGT")).toString() == QLatin1String("J");
}

// Shows the active season's competition number in brackets before its discipline, e.g. "[7] " and
// the discipline name.
QString TdmH::GetDisziplinInfo() const
{
    return QLatin1Char('[') + qrAktiveSaison->value(QStringLiteral("WETTKAMPFNR")).toString() + QStringLiteral("] ")
        + qrAktiveSaison->value(QStringLiteral("DISZIPLIN")).toString();
}

// Returns the id of the bye club of the active season's district and creates the club when it does
// not exist yet.
int TdmH::GetBlankoVereinID()
{
    // Without a district the bye club would get the number 999 and no district.
    requireActiveSeason();
    // The club number is the district number times 1000 plus 999, so district 5 gives 5999.
    const int vereinsNr = qrAktiveSaison->value(QStringLiteral("GAUNR")).toInt() * 1000 + 999;
    qrBlakoVerein->setParam(QStringLiteral("VEREINSNR"), vereinsNr);
    qrBlakoVerein->open();
    qrBlakoVerein->first();
    // An existing club is used as it is; a null id means the lookup found no row.
    if (!qrBlakoVerein->value(QStringLiteral("VEREIN_ID")).isNull())
        return qrBlakoVerein->value(QStringLiteral("VEREIN_ID")).toInt();
    // The new club is named "Frei" in all three name columns, the name that marks a bye club.
    qrBlakoVerein->insert();
    qrBlakoVerein->setValue(QStringLiteral("VEREINSNR"), vereinsNr);
    for (const char *column : {"VEREIN", "KURZNAME", "ZWEITNAME"})
        qrBlakoVerein->setValue(QString::fromLatin1(column), QStringLiteral("Frei"));
    qrBlakoVerein->setValue(QStringLiteral("SPERREN_MD"), QStringLiteral("J"));
    // A failed post cancels the insert so the query does not stay in insert mode, and the error is
    // passed on.
    try {
        qrBlakoVerein->post();
    } catch (...) {
        qrBlakoVerein->cancel();
        throw;
    }
    // Read after the post, when the row holds the key the generator gave it.
    return qrBlakoVerein->value(QStringLiteral("VEREIN_ID")).toInt();
}


// Sums the bytes of the text of every column of the current row that belongs to the given table;
// columns of joined tables and the checksum columns themselves are left out.
int TdmH::GetChecksum(const EditableQuery &query, const QString &tableName) const
{
    qint32 sum = 0;
    for (int i = 0; i < query.columnCountTotal(); ++i) {
        const EditableQuery::Column &c = query.column(i);
        // The relation of each column tells which table it comes from, so a query joining other
        // tables still sums only its own table's fields.
        if (c.relation.compare(tableName, Qt::CaseInsensitive) != 0)
            continue;
        // The stored checksums are left out so a checksum never feeds into itself.
        if (c.name == QLatin1String("CHECKSUM") || c.name == QLatin1String("ICHECKSUM"))
            continue;
        // The sum is kept in a signed 32-bit integer, the type the function returns.
        sum += ByteSum(VariantText(query.valueAt(query.currentRow(), i)));
    }
    return sum;
}

// Copies the group sizes of one discipline with all their pairing keys to another discipline in a
// single transaction; true on success, false after a notice when anything fails.
bool TdmH::CopyDisziplinen(int source, int target)
{
    try {
        coTNLX.startTransaction();
        Query groups(coTNLX, QStringLiteral("SELECT GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL FROM GRUPPEN WHERE DISZIPLIN_ID = :Source"));
        Query keys(coTNLX, QStringLiteral("SELECT PAARSCHLUESSEL_ID, GRUPPEN_ID, DURCHGANGNR, PAARUNGNR, HEIMSETZNR, GASTSETZNR "
                                          "FROM PAARUNGSSCHLUESSEL WHERE GRUPPEN_ID = :GruppenID"));
        Query insertGroup(coTNLX, QStringLiteral("INSERT INTO GRUPPEN (GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL) values "
                                                 "(:GRUPPEN_ID, :DISZIPLIN_ID, :GRUPPENZAHL)"));
        Query insertKey(coTNLX, QStringLiteral("INSERT INTO PAARUNGSSCHLUESSEL (GRUPPEN_ID, DURCHGANGNR, PAARUNGNR, HEIMSETZNR, "
                                               "GASTSETZNR) values (:GRUPPEN_ID, :DURCHGANGNR, :PAARUNGNR, :HEIMSETZNR, :GASTSETZNR)"));
        groups.setParam(QStringLiteral("Source"), source);
        groups.open();
        struct Group { int id; QVariant count; };
        std::vector<Group> sourceGroups;
        // All source groups are read and the cursor closed before the first insert, so groups
        // added to the target are never read back as sources, even when source and target are the
        // same discipline.
        while (groups.next())
            sourceGroups.push_back({groups.value(0).toInt(), groups.value(2)});
        groups.close();
        // The pairing keys of a group are likewise collected before its copy is inserted.
        for (const Group &g : sourceGroups) {
            keys.setParam(QStringLiteral("GruppenID"), g.id);
            keys.open();
            std::vector<std::array<QVariant, 4>> rows;
            while (keys.next())
                rows.push_back({keys.value(2), keys.value(3), keys.value(4), keys.value(5)});
            keys.close();
            // The new group key comes from the generator, so the copied keys below can refer to it
            // before anything is committed.
            const qint64 newId = coTNLX.genId(QStringLiteral("GEN_GRUPPEN_ID"));
            insertGroup.setParam(QStringLiteral("GRUPPEN_ID"), newId);
            insertGroup.setParam(QStringLiteral("DISZIPLIN_ID"), target);
            insertGroup.setParam(QStringLiteral("GRUPPENZAHL"), g.count);
            insertGroup.execute();
            for (const auto &r : rows) {
                insertKey.setParam(QStringLiteral("GRUPPEN_ID"), newId);
                insertKey.setParam(QStringLiteral("DURCHGANGNR"), r[0]);
                insertKey.setParam(QStringLiteral("PAARUNGNR"), r[1]);
                insertKey.setParam(QStringLiteral("HEIMSETZNR"), r[2]);
                insertKey.setParam(QStringLiteral("GASTSETZNR"), r[3]);
                insertKey.execute();
            }
        }
        // Only the commit makes the copied groups and keys visible; any error before it leaves the
        // target as it was.
        coTNLX.commit();
        return true;
    } catch (const std::exception &e) {
        // A failing rollback is swallowed, so the notice still reports the error that caused the
        // rollback.
        if (coTNLX.inTransaction()) {
            try {
                coTNLX.rollback();
            } catch (...) {
            }
        }
        // The notice adds the text of the exception that ended the copy.
        InfoMessage(QStringLiteral("Das Kopiere war nicht erfolgreich!") + QLatin1Char('\n') + ExceptionText(e));
        return false;
    }
}

// Only remembers the object id; nothing here opens or shows help.
void TdmH::DoContextHelp(const QString &objectId)
{
    contextHelpId = objectId;
}

// Moves the season query to the season stored as active in the settings; false when there is none
// to find.
bool TdmH::PositionAktiveSaison()
{
    if (!qrAktiveSaison->isOpen())
        qrAktiveSaison->open();
    // A closed settings query or a missing id both count as no stored season.
    const int stored = qrEinstellungen->isOpen() ? qrEinstellungen->value(QStringLiteral("ACTIVESAISON_ID")).toInt() : 0;
    const bool found = stored > 0 && qrAktiveSaison->locateKey(stored);
    // A hidden or deleted season leaves no active season, never silently the first one.
    if (!found)
        qrAktiveSaison->clearCurrentRow();
    // Listeners are told in both cases, also when there is no active season.
    emit aktiveSaisonPositioned();
    return found;
}

// ---------------------------------------------------------------- structure version

int TdmH::CheckDBVersion()
{
    // Any error while reading, e.g. a database without the settings table, counts as version 0,
    // from which every script would be run.
    try {
        return Query(coTNLX, QStringLiteral("SELECT DBVERSION FROM EINSTELLUNGEN")).scalar().toInt();
    } catch (const std::exception &) {
        return 0;
    }
}

bool TdmH::UpdateDB(int version)
{
    // The script log is discarded; only success or failure is passed on.
    QString log;
    return RunUpdateScript(coTNLX, version, log);
}

// Brings the database structure to kDBVersion after the user agrees; false when the user cancels,
// when the database is newer than the program, or when a script fails.
bool TdmH::UpdateDBToActualVersion()
{
    int v = CheckDBVersion();
    // update records whether scripts are to run, which decides the reconnect and the statistics
    // refresh at the end.
    const bool update = v < kDBVersion;
    // The parameters are taken before the disconnect, which would drop the open connection they
    // are read from.
    const ConnectionParams params = coTNLX.params();
    if (update) {
        if (!Ui().warningOkCancel(QStringLiteral("Die Datenbankstruktur hat sich geändert und wird sogleich aktualisiert "
                                                 "von Version %1 auf %2")
                                      .arg(v)
                                      .arg(kDBVersion)))
            return false;
        // Statements prepared on the old structure would keep its tables and procedures in use.
        Disconnect();
        // Only the bare connection is reopened for the scripts; queries and cursors are rebuilt by
        // Connect once they are done.
        coTNLX.open(params);
    }
    // Read again only where the scripts may have changed it.
    for (bool again = update;; again = true) {
        if (again)
            v = CheckDBVersion();
        // A version above the program's is never lowered; the login ends here instead.
        if (v > kDBVersion) {
            InfoMessage(QStringLiteral("Die Datenbankstruktur ist neuer als die von der Anwendung verlangte Datenbankstruktur.\r"
                                       "Die Anwendung wird beendet. Bitte fordern Sie eine aktuelle Programmversion an.\r"
                                       "Ihre Datenbank hat die Version %1\rDie Anwendung verlangt jedoch eine Datenbankversion %2")
                            .arg(v)
                            .arg(kDBVersion));
            return false;
        }
        // Without an update the loop ends here on its first pass, so no script ever runs for a
        // current database.
        if (v == kDBVersion)
            break;
        try {
            // Scripts run one version at a time: from version 40 to 42 they are scripts 40 and 41,
            // and the next pass reads the version again.
            for (int n = v; n < kDBVersion; ++n)
                if (!UpdateDB(n))
                    throw EDBStrukturUpdate(QStringLiteral("Update versuch von %1 auf %2 fehlgeschlagen").arg(n).arg(n + 1));
        } catch (const std::exception &e) {
            InfoMessage(QStringLiteral("Während der aktualisierung der Datenbankstruktur ist ein Konflikt aufgetreten.\r"
                                       "Bitte starten Sie die Anwendung noch ein mal. Sollte erneut ein Konflikt auftreten,\r"
                                       "so melden Sie das bitte\r")
                        + ExceptionText(e));
            return false;
        }
    }
    // After the scripts, Connect rebuilds the cursors and reopens the season query on the new
    // structure.
    if (update)
        Connect(params);
    // A database of this version made by an older installation may lack lookup indexes and
    // references ...
    EnsureSchemaIndexes(coTNLX);
    // A reference that could not be added is only written to the log; the login still goes on.
    for (const SkippedForeignKey &skipped : EnsureSchemaForeignKeys(coTNLX).skipped)
        qWarning().noquote() << SkippedForeignKeyText(skipped);
    // ... and the procedures of that installation, without the corrections of the program's.
    for (const QString &name : EnsureSchemaProcedures(coTNLX).failed)
        qWarning().noquote() << QStringLiteral("Prozedur %1 nicht erneuert; sie wird bei der nächsten Anmeldung erneuert.").arg(name);
    // The scripts rewrote tables: the figures the optimizer picks indexes by are taken anew.
    if (update) {
        // Refreshed only after the scripts, since they are what rewrote the tables.
        RefreshIndexStatistics(coTNLX);
        // The structure changed under the season query.
        if (qrAktiveSaison->isOpen())
            qrAktiveSaison->open();
    }
    // Reached only when the database has exactly the version the program expects.
    return true;
}
