/*
 * Checks one result row against the database before it is stored, either interactively or in a
 * batch. In interactive runs the first violation shows a notice or question and ends the run. In
 * batch runs every violation becomes a deduplicated entry in MsgItems. Each single check runs its
 * own statement on a cursor created on first use. Between BeginRunCache and EndRunCache their
 * answers are memoized and the settings are frozen, and PrefillRunCache can answer most of them
 * for a whole scope in a few statements. PrefillRunCache and SetRunZeilen only work while a run
 * cache exists. SetGeprueft reuses one prepared statement inside a run transaction opened by
 * BeginRunTransaction.
 */
#include "Check.h"

#include "Connection.h"
#include "DM0.h"
#include "EditableQuery.h"
#include "Query.h"
#include "UserInteraction.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <map>

// Stays null until it is assigned; callers such as the evaluation window check it before use.
TdmCheck *dmCheck = nullptr;

namespace {

const QString kJ = QStringLiteral("J");

bool IsJ(const QVariant &value)
{
    // Leading and trailing blanks are ignored, so "J " counts as set. Null and every other value
    // count as unset.
    return value.toString().trimmed() == kJ;
}

QString Num(int value)
{
    return QString::number(value);
}

// "%8.1f" as the program has always written it: eight wide, one decimal, a German comma.
QString Rings81(double value)
{
    // Right-aligned in eight characters with the point replaced by a comma: 280 gives "   280,0"
    // and 1234.56 gives "  1234,6".
    return QString::asprintf("%8.1f", value).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Trims blanks and control characters at both ends.
QString TrimControl(const QString &text)
{
    // Every code unit up to 32 counts as trimmable, which covers blanks, tabs and CR/LF. For
    // example, "\r\nText \r\n" becomes "Text".
    int begin = 0;
    int end = int(text.size());
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString ErrorText(const std::exception &e)
{
    // A database error falls back to its driver text when its own message is empty. An exception
    // of any other type is described by what(), read in the local 8-bit encoding.
    if (const auto *db = dynamic_cast<const DbError *>(&e))
        return db->message().isEmpty() ? db->driverText() : db->message();
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return app->message();
    return QString::fromLocal8Bit(e.what());
}

// The first row of an opened query, or none; a procedure failing while fetching throws.
bool First(Query &q)
{
    // Leaves the query open; the caller must close it.
    q.open();
    return q.next();
}

int ScalarInt(Query &q)
{
    const bool found = First(q);
    // A query that yields no row gives 0, so "no row" and a count or id of 0 read the same to the
    // caller.
    const int value = found ? q.value(0).toInt() : 0;
    q.close();
    return value;
}

} // namespace

// ---------------------------------------------------------------- environments

int DataModuleCheckEnvironment::SaisonID() const
{
    // Answers 0 when the data module does not exist.
    return dmH ? dmH->ActiveSaisonID() : 0;
}

int DataModuleCheckEnvironment::DisziplinID() const
{
    if (!dmH || !dmH->qrAktiveSaison->isOpen())
        return 0;
    // Read from the season query's current row, so the answer follows wherever that query is
    // positioned.
    return dmH->qrAktiveSaison->value(QStringLiteral("DISZIPLIN_ID")).toInt();
}

QString DataModuleCheckEnvironment::Einstellung(const QString &column) const
{
    // A closed settings query gives an empty setting, which every check here treats as neither "J"
    // nor "N".
    if (!dmH || !dmH->qrEinstellungen->isOpen())
        return QString();
    return dmH->qrEinstellungen->value(column).toString().trimmed();
}

QString FixedCheckEnvironment::Einstellung(const QString &column) const
{
    // Only these three names are known, compared case-insensitively; any other column gives an
    // empty text.
    if (column.compare(QLatin1String("CHECKINNERHALBLIGA"), Qt::CaseInsensitive) == 0)
        return checkInnerhalbLiga;
    if (column.compare(QLatin1String("CHECKSTARTTIEFER_V2"), Qt::CaseInsensitive) == 0)
        return checkStartTieferV2;
    if (column.compare(QLatin1String("CHECKFESTLIGAQUER"), Qt::CaseInsensitive) == 0)
        return checkFestLigaQuer;
    return QString();
}

bool CheckDialogs::PruefungNichtMoeglich(const QString &text)
{
    // Returning false means a row whose check could not run is not taken over.
    Ui().error(text);
    return false;
}

TCheckRow CheckRowOf(const EditableQuery &rows)
{
    TCheckRow row;
    row.TEMP_PASSNR = rows.value(QStringLiteral("TEMP_PASSNR")).toInt();
    row.SCHUETZE = rows.value(QStringLiteral("SCHUETZE")).toString();
    row.ERGEBNISMELDUNG_ID = rows.value(QStringLiteral("ERGEBNISMELDUNG_ID"));
    // A row that has not been stored yet keeps a null id. OtherRow and the IS DISTINCT FROM
    // conditions then count every stored row as another one.
    if (row.ERGEBNISMELDUNG_ID.isValid() && !row.ERGEBNISMELDUNG_ID.isNull())
        row.ERGEBNISMELDUNG_ID = row.ERGEBNISMELDUNG_ID.toInt();
    else
        row.ERGEBNISMELDUNG_ID = QVariant();
    row.ERGEBNISHEADER_ID = rows.value(QStringLiteral("ERGEBNISHEADER_ID")).toInt();
    row.PASS_ID = rows.value(QStringLiteral("PASS_ID")).toInt();
    row.RINGE = rows.value(QStringLiteral("RINGE")).toDouble();
    row.MW = IsJ(rows.value(QStringLiteral("MW")));
    row.ST = IsJ(rows.value(QStringLiteral("ST")));
    row.AK = IsJ(rows.value(QStringLiteral("AK")));
    return row;
}

// ---------------------------------------------------------------- the higher-start rule

std::optional<int> StartHoeherOrder(const std::vector<int> &orders)
{
    // One counter per league order that occurred, whatever its number.
    std::map<int, int> starts;
    // The result is the lowest order that reaches three starts, alone or counted together with all
    // lower orders, as soon as a later start is in a higher order. For orders 1,1,2,3: after 1,1,2
    // the running sum reaches 3 at order 2, but 2 is not above 2. Then 3 arrives, 3 > 2, and 2 is
    // returned.
    for (const int p : orders) {
        ++starts[p];
        // The map is sorted ascending, so this finds the lowest order with three starts of its
        // own. The loop breaks there whether or not p is above it.
        for (const auto &[order, count] : starts) {
            if (count >= 3) {
                if (p > order)
                    return order;
                break;
            }
        }
        // The cumulative pass: a running sum over the ascending orders, stopping at the order
        // where the sum first reaches 3.
        int sum = 0;
        for (const auto &[order, count] : starts) {
            sum += count;
            if (sum >= 3) {
                if (p > order)
                    return order;
                break;
            }
        }
    }
    // Fewer than three starts, or no start above the order where three were reached, gives no
    // order; an empty list does too.
    return std::nullopt;
}

// ---------------------------------------------------------------- the module

TdmCheck::TdmCheck(Connection &connection, CheckEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_env(environment)
{
    setObjectName(QStringLiteral("dmCheck"));
}

TdmCheck::~TdmCheck()
{
    // Empties the message list and its index along with the module.
    ClearMsgItems();
}

Query &TdmCheck::cursor(std::unique_ptr<Query> &slot, const char *sql)
{
    // The statement is built only on the first use of a slot, and later sql arguments are ignored.
    // Every caller of one slot must therefore pass the same text, as ExistPassNr and
    // CheckVereinsmitglied do for cuExistPassNr.
    if (!slot)
        slot = std::make_unique<Query>(m_connection, QString::fromLatin1(sql));
    return *slot;
}

EditableQuery &TdmCheck::dialogQuery(std::unique_ptr<EditableQuery> &slot, const char *sql, int passId)
{
    if (!slot) {
        slot = std::make_unique<EditableQuery>(m_connection);
        slot->setSql(QString::fromLatin1(sql));
    }
    // Closed and rebound on every call, so the dialog always shows the current season and the
    // given pass.
    slot->close();
    // The season and the pass are each bound under two names, so one helper serves statements that
    // name their parameters differently.
    for (const char *name : {"ISAISON_ID", "SAISON_ID"})
        slot->setParam(QString::fromLatin1(name), saison());
    for (const char *name : {"PASS_ID", "IPASS_ID"})
        slot->setParam(QString::fromLatin1(name), passId);
    slot->open();
    return *slot;
}

namespace {
const char *const kSqlTieferGestartet =
    "SELECT PASS_ID, PASSNR, SCHUETZE, VEREINSNR, STAMMLIGE || ' ' || STAMMREIHENFOLGE AS LIGA, "
    "FEHLERLIGA || ' ' || FEHLERREIHENFOLGE AS FEHLER, RINGE, ERGEBNISMELDUNG_ID "
    "FROM CHECKSTARTTIEFER(:ISAISON_ID, :PASS_ID)";
const char *const kSqlTieferGestartetV2 =
    "SELECT PASS_ID, PASSNR, SCHUETZE, VEREINSNR, STARTLIGA || ' ' || GRUPPENREIHENFOLGE AS LIGA, "
    "FEHLERLIGA || ' ' || FEHLERREIHENFOLGE AS FEHLER, RINGE, ERGEBNISMELDUNG_ID, STARTREIHENFOLGE, "
    "GRUPPENREIHENFOLGE FROM CHECKSTARTTIEFER_V2(:ISAISON_ID, :PASS_ID)";
const char *const kSqlFestLigaQuer =
    "SELECT FESTLIGA, FESTGRUPPE, FESTWETTKAMPFTAG, FESTDURCHGANGNR, FEHLERGRUPPE, FEHLERDURCHGANGNR, VEREINSNR, "
    "SCHUETZE, PASS_ID, PASSNR, RINGE, ERGEBNISMELDUNG_ID FROM CHECKFESTLIGAQUER(:ISAISON_ID, :IPASS_ID)";
const char *const kSqlStartHoeher =
    "select reihenfolge, durchgangnr, wettkampftag, bezeichnung from CHECKSTAMMHOEHER(:saison_id, :pass_id)";
} // namespace

// The dialog queries below are reopened for the pass on each call. The reference points to a query
// the module owns, and the query stays alive after the dialog closes.
EditableQuery &TdmCheck::qrCheckTieferGestartet(int passId)
{
    return dialogQuery(m_qrTieferGestartet, kSqlTieferGestartet, passId);
}

EditableQuery &TdmCheck::qrCheckTieferGestartetV2(int passId)
{
    return dialogQuery(m_qrTieferGestartetV2, kSqlTieferGestartetV2, passId);
}

EditableQuery &TdmCheck::qrCheckFestLigaQuer(int passId)
{
    return dialogQuery(m_qrFestLigaQuer, kSqlFestLigaQuer, passId);
}

EditableQuery &TdmCheck::qrCheckStartHoeher(int passId)
{
    return dialogQuery(m_qrStartHoeher, kSqlStartHoeher, passId);
}

// ---------------------------------------------------------------- single operations

void TdmCheck::BeginRunCache()
{
    // A new cache replaces any earlier one and its answers. The settings and ids below are read
    // once here; until EndRunCache, changes to them do not reach the checks.
    m_cache = std::make_unique<RunCache>();
    auto fixed = std::make_unique<FixedCheckEnvironment>();
    fixed->saisonId = m_env.SaisonID();
    fixed->disziplinId = m_env.DisziplinID();
    fixed->checkInnerhalbLiga = m_env.Einstellung(QStringLiteral("CHECKINNERHALBLIGA"));
    fixed->checkStartTieferV2 = m_env.Einstellung(QStringLiteral("CHECKSTARTTIEFER_V2"));
    fixed->checkFestLigaQuer = m_env.Einstellung(QStringLiteral("CHECKFESTLIGAQUER"));
    m_runEnv = std::move(fixed);
}

void TdmCheck::EndRunCache()
{
    // From here on every check asks the database again and reads the live settings.
    m_cache.reset();
    m_runEnv.reset();
}

const CheckEnvironment &TdmCheck::env() const
{
    // The frozen copy while a run cache exists, otherwise the live environment.
    return m_runEnv ? *m_runEnv : m_env;
}

void TdmCheck::SetRunZeilen(int ergebnisHeaderId, std::vector<RunZeile> zeilen)
{
    // Rows given here take precedence over database reads in cachedZeilen. Without a cache, or for
    // header 0, they are dropped.
    if (m_cache && ergebnisHeaderId != 0)
        m_cache->zeilenByHeader[ergebnisHeaderId] = std::move(zeilen);
}

namespace {
// The cached answer for key, or the one body computes, kept while a run cache is on.
template <typename Map, typename Key, typename Body>
auto Cached(Map *map, const Key &key, Body body)
{
    // Without a map the body runs on every call. If the body throws, nothing is stored, so the
    // next call asks again.
    if (!map)
        return body();
    if (auto it = map->find(key); it != map->end())
        return it->second;
    auto value = body();
    map->emplace(key, value);
    return value;
}
} // namespace

int TdmCheck::ExistPassNr(int passNr)
{
    // Answers the PASS_ID of the number, or 0 when there is none; the answer is cached per number.
    return Cached(m_cache ? &m_cache->existPassNr : nullptr, passNr, [&] {
        Query &q = cursor(cuExistPassNr, "SELECT PASS_ID, PASSNR, NAMEN, VORNAME, VEREIN_ID FROM PASS WHERE PASSNR = :PASSNR");
        q.setParam(QStringLiteral("PASSNR"), passNr);
        return ScalarInt(q);
    });
}

const std::vector<TdmCheck::RunCache::Zeile> *TdmCheck::cachedZeilen(int ergebnisHeaderId)
{
    if (!m_cache)
        return nullptr;
    // Rows handed in through SetRunZeilen win over everything else.
    if (const auto it = m_cache->zeilenByHeader.find(ergebnisHeaderId); it != m_cache->zeilenByHeader.end())
        return &it->second;
    // One header's rows are kept at a time and re-read when another header is asked for. Header 0
    // is re-read on every call.
    if (m_cache->headerId != ergebnisHeaderId || ergebnisHeaderId == 0) {
        Query q(m_connection, QStringLiteral("SELECT E.ERGEBNISMELDUNG_ID, P.PASSNR, E.ERGEBNISTYP, E.MW, E.ST, E.RINGE "
                                             "FROM ERGEBNISMELDUNG E LEFT JOIN PASS P ON (P.PASS_ID = E.PASS_ID) "
                                             "WHERE E.ERGEBNISHEADER_ID = :ERGEBNISHEADER_ID"));
        q.setParam(QStringLiteral("ERGEBNISHEADER_ID"), ergebnisHeaderId);
        q.open();
        std::vector<RunCache::Zeile> zeilen;
        while (q.next()) {
            RunCache::Zeile z;
            z.id = q.value(0).toInt();
            // A row whose PASS_ID has no PASS entry keeps the default pass number.
            if (!q.value(1).isNull())
                z.passNr = q.value(1).toInt();
            z.typ = q.value(2).toString().trimmed();
            z.mw = IsJ(q.value(3));
            z.st = IsJ(q.value(4));
            z.ringe = q.value(5).toDouble();
            zeilen.push_back(z);
        }
        q.close();
        m_cache->zeilen = std::move(zeilen);
        m_cache->headerId = ergebnisHeaderId;
    }
    // The pointer stays valid only until a call for another header replaces the slot.
    return &m_cache->zeilen;
}

namespace {
// A stored row other than the one being checked (which has no key while it is new).
bool OtherRow(int id, const QVariant &ergebnismeldungId)
{
    // A null or invalid id means the checked row is new, so every stored row is another one.
    return ergebnismeldungId.isNull() || !ergebnismeldungId.isValid() || id != ergebnismeldungId.toInt();
}
} // namespace

int TdmCheck::CheckPassNrInErgebnismeldung(int passNr, int ergebnisHeaderId, const QVariant &ergebnismeldungId)
{
    // The first other row carrying the number gives its id; 0 means the number occurs in no other
    // row of the report.
    if (const auto *zeilen = cachedZeilen(ergebnisHeaderId)) {
        for (const RunCache::Zeile &z : *zeilen)
            if (z.passNr == passNr && OtherRow(z.id, ergebnismeldungId))
                return z.id;
        return 0;
    }
    // A row not stored yet has no key of its own: every stored row of the report is another one.
    Query &q = cursor(cuCheckPassNrInErgebnismeldung,
                      "SELECT E.ERGEBNISMELDUNG_ID FROM ERGEBNISMELDUNG E JOIN PASS P ON (P.PASS_ID = E.PASS_ID) "
                      "WHERE P.PASSNR = :PASSNR AND E.ERGEBNISHEADER_ID = :ERGEBNISHEADER_ID "
                      "AND E.ERGEBNISMELDUNG_ID IS DISTINCT FROM CAST(:ERGEBNISMELDUNG_ID AS INTEGER)");
    q.setParam(QStringLiteral("PASSNR"), passNr);
    q.setParam(QStringLiteral("ERGEBNISHEADER_ID"), ergebnisHeaderId);
    q.setParam(QStringLiteral("ERGEBNISMELDUNG_ID"), ergebnismeldungId);
    return ScalarInt(q);
}

bool TdmCheck::CheckPassGesperrt(int passNr, QString &sperrgrund)
{
    // The answer is cached as a found flag plus reason. When the pass is not blocked the reason is
    // handed out empty.
    const auto [found, grund] = Cached(m_cache ? &m_cache->gesperrt : nullptr, passNr, [&] {
        Query &q = cursor(cuCheckPassGesperrt, "SELECT GESPERRTEPAESSE_ID, SPERRGRUND FROM GESPERRTEPAESSE WHERE PASSNR = :PASSNR");
        q.setParam(QStringLiteral("PASSNR"), passNr);
        const bool hit = First(q);
        const QString text = hit ? q.value(1).toString() : QString();
        q.close();
        return std::pair{hit, text};
    });
    sperrgrund = grund;
    return found;
}

bool TdmCheck::CheckTieferGestartet(int passId)
{
    return Cached(m_cache ? &m_cache->tieferGestartet : nullptr, passId, [&] {
        Query &q = cursor(cuTieferGestartet, kSqlTieferGestartet);
        q.setParam(QStringLiteral("ISAISON_ID"), saison());
        q.setParam(QStringLiteral("PASS_ID"), passId);
        // A procedure row whose ERGEBNISMELDUNG_ID is null counts as no finding.
        const bool found = First(q) && !q.value(QStringLiteral("ERGEBNISMELDUNG_ID")).isNull();
        q.close();
        return found;
    });
}

std::optional<int> TdmCheck::CheckTieferGestartetV2(int passId)
{
    return Cached(m_cache ? &m_cache->tieferGestartetV2 : nullptr, passId, [&] {
        Query &q = cursor(cuTieferGestartetV2, kSqlTieferGestartetV2);
        q.setParam(QStringLiteral("ISAISON_ID"), saison());
        q.setParam(QStringLiteral("PASS_ID"), passId);
        std::optional<int> order;
        // The first row's STARTREIHENFOLGE is the answer; no row gives no order.
        if (First(q))
            order = q.value(QStringLiteral("STARTREIHENFOLGE")).toInt();
        q.close();
        return order;
    });
}

bool TdmCheck::CheckFestLigaQuer(int passId, QString &festLiga)
{
    const auto [found, liga] = Cached(m_cache ? &m_cache->festLigaQuer : nullptr, passId, [&] {
        Query &q = cursor(cuFestLigaQuer, kSqlFestLigaQuer);
        q.setParam(QStringLiteral("ISAISON_ID"), saison());
        q.setParam(QStringLiteral("IPASS_ID"), passId);
        // As with the lower-start rule, a row without a result id counts as no finding, and the
        // league name is taken only on a finding.
        const bool hit = First(q) && !q.value(QStringLiteral("ERGEBNISMELDUNG_ID")).isNull();
        const QString name = hit ? q.value(QStringLiteral("FESTLIGA")).toString() : QString();
        q.close();
        return std::pair{hit, name};
    });
    festLiga = liga;
    return found;
}

std::optional<int> TdmCheck::CheckStartHoeher(int passId)
{
    return Cached(m_cache ? &m_cache->startHoeher : nullptr, passId, [&] {
        Query &q = cursor(cuStartHoeher, kSqlStartHoeher);
        q.setParam(QStringLiteral("saison_id"), saison());
        q.setParam(QStringLiteral("pass_id"), passId);
        q.open();
        std::vector<int> orders;
        // All orders in the procedure's row order; StartHoeherOrder depends on that sequence.
        while (q.next())
            orders.push_back(q.value(0).toInt());
        q.close();
        return StartHoeherOrder(orders);
    });
}

int TdmCheck::GetAnzahlMannschaftswertungen(bool heim, int ergebnisHeaderId, const QVariant &ergebnismeldungId)
{
    // The row itself is left out by its own key, so a stored row whose pass was just changed
    // does not count twice, and a new row (no key yet) leaves out nothing.
    if (const auto *zeilen = cachedZeilen(ergebnisHeaderId))
        return int(std::count_if(zeilen->begin(), zeilen->end(), [&](const RunCache::Zeile &z) {
            // The same conditions as the SQL below: team scoring set, rings above 0, the side's
            // result type (H or G), and a row other than the checked one.
            return z.mw && z.ringe > 0.0 && z.typ == (heim ? QLatin1String("H") : QLatin1String("G")) &&
                   OtherRow(z.id, ergebnismeldungId);
        }));
    Query &q = cursor(cuGetAnzahlMannschaftswertungen,
                      "select count(*) from ERGEBNISMELDUNG where mw = 'J' and ringe > 0.0 and ergebnistyp = :ergebnistyp "
                      "and ergebnisheader_id = :ergebnisheader_id "
                      "and ergebnismeldung_id is distinct from cast(:ergebnismeldung_id as integer)");
    q.setParam(QStringLiteral("ergebnistyp"), heim ? QStringLiteral("H") : QStringLiteral("G"));
    q.setParam(QStringLiteral("ergebnisheader_id"), ergebnisHeaderId);
    q.setParam(QStringLiteral("ergebnismeldung_id"), ergebnismeldungId);
    return ScalarInt(q);
}

// Unlike the team-scoring count, this counts the checked row itself and ignores rings.
int TdmCheck::GetAnzahlST(bool heim, int ergebnisHeaderId)
{
    if (const auto *zeilen = cachedZeilen(ergebnisHeaderId))
        return int(std::count_if(zeilen->begin(), zeilen->end(),
                                 [&](const RunCache::Zeile &z) { return z.st && z.typ == (heim ? QLatin1String("H") : QLatin1String("G")); }));
    Query &q = cursor(cuGetAnzahlST,
                      "select count(*) from ERGEBNISMELDUNG where st = 'J' and ergebnistyp = :ergebnistyp "
                      "and ergebnisheader_id = :ergebnisheader_id");
    q.setParam(QStringLiteral("ergebnistyp"), heim ? QStringLiteral("H") : QStringLiteral("G"));
    q.setParam(QStringLiteral("ergebnisheader_id"), ergebnisHeaderId);
    return ScalarInt(q);
}

bool TdmCheck::CheckInnerhalbLiga(int vereinId, int ligenId, int passId, const QVariant &ergebnismeldungId,
                                  int mannschaftId, double ringe, InnerhalbLigaStart &found)
{
    // Only "N" switches the check off; an empty or any other setting leaves it on.
    if (env().Einstellung(QStringLiteral("CHECKINNERHALBLIGA")) == QLatin1String("N"))
        return false;
    // The cache can rule out a finding without calling the procedure.
    if (!MayHaveStartInOtherTeam(vereinId, ligenId, passId, ergebnismeldungId, mannschaftId))
        return false;
    Query &q = cursor(cuCheckInnerhalbLiga,
                      "select Liga, LigenGruppenNr, Verein, MannschaftsNr, durchgangnr from "
                      "CHECKINNERHLBLIGA(:saisonid, :vereinid, :ligenid, :passid, :ergebnisID, :mannschaftid, :iringe)");
    q.setParam(QStringLiteral("saisonid"), saison());
    q.setParam(QStringLiteral("vereinid"), vereinId);
    q.setParam(QStringLiteral("ligenid"), ligenId);
    q.setParam(QStringLiteral("passid"), passId);
    q.setParam(QStringLiteral("ergebnisID"), ergebnismeldungId);
    q.setParam(QStringLiteral("mannschaftid"), mannschaftId);
    q.setParam(QStringLiteral("iringe"), ringe);
    // A row with a null round number counts as no finding. found is written only on a finding.
    const bool hasRow = First(q) && !q.value(4).isNull();
    if (hasRow) {
        found.Liga = q.value(0).toString();
        found.LigenGruppenNr = q.value(1).toInt();
        found.Verein = q.value(2).toString();
        found.MannschaftsNr = q.value(3).toInt();
        found.DurchgangNr = q.value(4).toInt();
    }
    q.close();
    return hasRow;
}

// The procedure finds the first other start of the pass in the league with rings, in
// competition, for a team of the pass's club, and reports it only when it was for another
// team. Without any such start among the starts of the season there is nothing to find.
bool TdmCheck::MayHaveStartInOtherTeam(int vereinId, int ligenId, int passId, const QVariant &ergebnismeldungId,
                                       int mannschaftId) const
{
    // Without a cache, or with starts cached for another season (or none cached), the procedure
    // must decide, so the answer is true.
    if (!m_cache || m_cache->ligaStartsSaison != saison())
        return true;
    const auto it = m_cache->ligaStarts.find({passId, ligenId});
    // No start of the pass in this league at all means nothing can be found.
    if (it == m_cache->ligaStarts.end())
        return false;
    // A team counts as other when it is set and differs from the checked row's team.
    auto otherTeam = [&](const QVariant &team) { return !team.isNull() && team.toInt() != mannschaftId; };
    for (const RunCache::LigaStart &start : it->second)
        if (!start.passVereinId.isNull() && start.passVereinId.toInt() == vereinId
            && OtherRow(start.id, ergebnismeldungId)
            && (otherTeam(start.heimMannschaftId) || otherTeam(start.gastMannschaftId)))
            return true;
    return false;
}

bool TdmCheck::CheckManyST(int passNr, int ligenId, QString &schuetze, QString &liga)
{
    Query &q = cursor(cuCheckManyST,
                      "select h.ligen_id, l.bezeichnung, p.vorname, p.namen, m.ergebnismeldung_id from ergebnismeldung m "
                      "join ergebnismeldungheader h on (h.ergebnisheader_id = m.ergebnisheader_id) "
                      "join ligen l on (l.ligen_id = h.ligen_id) join pass p on (p.pass_id = m.pass_id) "
                      "where m.temp_passnr = :PassNr and h.saison_id = :saison_id and m.st = 'J' and h.ligen_id <> :LigenID "
                      "order by m.ergebnismeldung_id");
    const auto [found, name, ligaName] = Cached(m_cache ? &m_cache->manyST : nullptr, std::pair{passNr, ligenId}, [&] {
        // The cached starts are sorted by result id like the SQL below, so the first one in
        // another league gives the same shooter and league.
        if (m_cache && m_cache->stammStartsSaison == saison()) {
            // The first regular start of the pass, by its row, in another league.
            if (const auto it = m_cache->stammStarts.find(passNr); it != m_cache->stammStarts.end())
                for (const RunCache::StammStart &start : it->second)
                    if (start.ligenId != ligenId)
                        return std::tuple<bool, QString, QString>{true, start.schuetze, start.liga};
            return std::tuple<bool, QString, QString>{false, QString(), QString()};
        }
        q.setParam(QStringLiteral("PassNr"), passNr);
        q.setParam(QStringLiteral("saison_id"), saison());
        q.setParam(QStringLiteral("LigenID"), ligenId);
        const bool hit = First(q);
        std::tuple<bool, QString, QString> answer{hit, QString(), QString()};
        if (hit)
            answer = {true, q.value(2).toString() + QLatin1Char(' ') + q.value(3).toString(), q.value(1).toString()};
        q.close();
        return answer;
    });
    // Outputs are written only on a finding; otherwise the caller's strings keep their values.
    if (found) {
        schuetze = name;
        liga = ligaName;
    }
    return found;
}

bool TdmCheck::CheckZweitvereineintrag(int passId, QString &kurzname, int &vereinsNr, int &vereinId)
{
    Query &q = cursor(cuCheckZweitvereineintrag,
                      "SELECT Z.ZWEITVEREIN_ID, Z.VEREIN_ID, V.KURZNAME, V.VEREINSNR FROM ZWEITVEREINE Z "
                      "JOIN VEREINE V ON (V.VEREIN_ID = Z.VEREIN_ID) WHERE Z.PASS_ID = :PASS_ID AND Z.DISZIPLIN_ID = :DISZIPLIN_ID");
    const auto [found, name, nr, id] = Cached(m_cache ? &m_cache->zweitverein : nullptr, passId, [&] {
        // Cached entries are used only when they were loaded for the current discipline.
        if (m_cache && m_cache->zweitvereineDisziplin == env().DisziplinID()) {
            const auto it = m_cache->zweitvereine.find(passId);
            // A pass with no entry in the prefilled map has no second club for this discipline.
            if (it == m_cache->zweitvereine.end())
                return std::tuple<bool, QString, int, int>{false, QString(), 0, 0};
            // Which of several entries comes first is the database's to say.
            if (it->second.size() == 1) {
                const auto &[kurzname, vereinsNr, vereinId] = it->second.front();
                return std::tuple<bool, QString, int, int>{true, kurzname, vereinsNr, vereinId};
            }
        }
        // Reached without a cache, for another discipline, or for a pass with several entries.
        q.setParam(QStringLiteral("PASS_ID"), passId);
        q.setParam(QStringLiteral("DISZIPLIN_ID"), env().DisziplinID());
        const bool hit = First(q);
        std::tuple<bool, QString, int, int> answer{hit, QString(), 0, 0};
        if (hit)
            answer = {true, q.value(2).toString(), q.value(3).toInt(), q.value(1).toInt()};
        q.close();
        return answer;
    });
    if (found) {
        vereinId = id;
        kurzname = name;
        vereinsNr = nr;
    }
    return found;
}

bool TdmCheck::CheckVereinsmitglied(int passNr, int vereinId, QString &schuetze)
{
    Query &q = cursor(cuExistPassNr, "SELECT PASS_ID, PASSNR, NAMEN, VORNAME, VEREIN_ID FROM PASS WHERE PASSNR = :PASSNR");
    const auto [member, name] = Cached(m_cache ? &m_cache->vereinsmitglied : nullptr, std::pair{passNr, vereinId}, [&] {
        if (m_cache) {
            if (const auto it = m_cache->passByNr.find(passNr); it != m_cache->passByNr.end()) {
                const RunCache::PassByNr &p = it->second;
                // A count of 0 means the number names no pass: not a member, and a single blank as
                // the name, the same as the database path below.
                if (p.count == 0)
                    return std::pair<bool, QString>{false, QStringLiteral(" ")};
                // Membership means the pass's home club is the given club. The name is first name,
                // then surname.
                return std::pair<bool, QString>{!p.vereinId.isNull() && p.vereinId.toInt() == vereinId, p.schuetze};
            }
        }
        q.setParam(QStringLiteral("PASSNR"), passNr);
        std::pair<bool, QString> answer{false, QStringLiteral(" ")};
        // A number with several passes is not in passByNr, so it is answered here by the first
        // PASS row found.
        if (First(q))
            answer = {!q.value(4).isNull() && q.value(4).toInt() == vereinId,
                      q.value(3).toString() + QLatin1Char(' ') + q.value(2).toString()};
        q.close();
        return answer;
    });
    schuetze = name;
    return member;
}

bool TdmCheck::GetStammVerein(int passId, int &vereinsNr, QString &kurzname)
{
    Query &q = cursor(cuGetStammVerein,
                      "select v.vereinsnr, v.kurzname from pass p join vereine v on (v.verein_id = p.verein_id) "
                      "where p.pass_id = :PassID");
    q.setParam(QStringLiteral("PassID"), passId);
    const bool found = First(q);
    // Without a home club both outputs are reset to 0 and empty.
    vereinsNr = found ? q.value(0).toInt() : 0;
    kurzname = found ? q.value(1).toString() : QString();
    q.close();
    return found;
}

QString TdmCheck::GetLigaName(int reihenfolge)
{
    Query &q = cursor(cuGetLigaName,
                      "SELECT LIGEN_ID, REIHENFOLGE, BEZEICHNUNG FROM LIGEN WHERE REIHENFOLGE = :REIHENFOLGE AND SAISON_ID = :SAISON_ID");
    // The league name of an order within the current season, empty when there is none; cached per
    // order.
    return Cached(m_cache ? &m_cache->ligaName : nullptr, reihenfolge, [&] {
        q.setParam(QStringLiteral("REIHENFOLGE"), reihenfolge);
        q.setParam(QStringLiteral("SAISON_ID"), saison());
        const QString name = First(q) ? q.value(2).toString() : QString();
        q.close();
        return name;
    });
}

QString TdmCheck::GetLigaGruppenName(int ligaGruppeId)
{
    Query &q = cursor(cuLigaGruppenName,
                      "SELECT G.LIGAGRUPPE_ID, L.BEZEICHNUNG AS LIGA, G.BEZEICHNUNG AS GRUPPE FROM LIGENGRUPPEN G "
                      "JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID) WHERE G.LIGAGRUPPE_ID = :LIGAGRUPPE_ID AND L.SAISON_ID = :SAISON_ID");
    return Cached(m_cache ? &m_cache->ligaGruppenName : nullptr, ligaGruppeId, [&] {
        q.setParam(QStringLiteral("LIGAGRUPPE_ID"), ligaGruppeId);
        q.setParam(QStringLiteral("SAISON_ID"), saison());
        // "League group", for example a league and group named "Kreisliga" and "1" give "Kreisliga
        // 1"; empty when the group is not in this season.
        const QString name = First(q) ? q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString() : QString();
        q.close();
        return name;
    });
}

bool TdmCheck::CheckErfassteDurchgaenge(int ligenId, int ligaGruppeId)
{
    Query &q = cursor(cuCheckErfassteDurchgaenge,
                      "select count(*) from ergebnismeldungheader where ligen_id = :ligen_id and ligagruppe_id = :ligagruppe_id "
                      "and saison_id = :saison_id");
    q.setParam(QStringLiteral("ligen_id"), ligenId);
    q.setParam(QStringLiteral("ligagruppe_id"), ligaGruppeId);
    q.setParam(QStringLiteral("saison_id"), saison());
    // True only with more than one header, so a single recorded round gives false.
    return ScalarInt(q) > 1;
}

bool TdmCheck::CheckSollKaempfe(int passId, int saisonId, int durchgaenge, double prozent, int &sollKaempfe,
                                int &istKaempfe)
{
    sollKaempfe = -1;
    istKaempfe = -1;
    Query &q = cursor(cuCheckSollKaempfe,
                      "select count(*) from ergebnismeldung m join ergebnismeldungheader h on "
                      "(h.ergebnisheader_id = m.ergebnisheader_id) where m.st = 'J' and m.ringe > 0.0 "
                      "and m.pass_id = :Pass_ID and h.saison_id = :Saison_ID");
    q.setParam(QStringLiteral("Pass_ID"), passId);
    q.setParam(QStringLiteral("Saison_ID"), saisonId);
    // Counts only regular starts with rings, in the season passed in (not the module's season).
    istKaempfe = ScalarInt(q);
    // The target is truncated: 14 rounds at 50 % give 7, and 3 rounds at 30 % give 0.9, which
    // becomes 0 and makes the result false.
    sollKaempfe = int(durchgaenge * (prozent / 100.0));
    return sollKaempfe > 0;
}

QString TdmCheck::GetStartberechtigtVerein(int passId)
{
    QString kurzname;
    int vereinsNr = 0;
    int vereinId = 0;
    // A second-club entry for the discipline takes precedence over the home club. The result reads
    // number-short name, for example 12 and "SV" give "12-SV"; it is empty when neither is found.
    if (CheckZweitvereineintrag(passId, kurzname, vereinsNr, vereinId) || GetStammVerein(passId, vereinsNr, kurzname))
        return QStringLiteral("%1-%2").arg(Num(vereinsNr), kurzname);
    return QString();
}

void TdmCheck::BeginRunTransaction()
{
    // Records whether the caller already had a transaction open. The prepared statement of an
    // earlier run is discarded.
    m_runMarks.reset();
    m_runTransaction = m_connection.inTransaction();
}

void TdmCheck::EndRunTransaction()
{
    m_runMarks.reset();
    m_runTransaction = false;
}

namespace {
// Only headers whose flag differs are updated, so repeated marks do not rewrite a header.
const char *const kSqlUpdateGeprueft = "UPDATE ERGEBNISMELDUNGHEADER SET GEPRUEFT = :GEPRUEFT WHERE ERGEBNISHEADER_ID = "
                                       ":ERGEBNISHEADER_ID AND GEPRUEFT <> :GEPRUEFT";
}

void TdmCheck::SetGeprueft(int ergebnisHeaderId, bool geprueft)
{
    // The fast path applies only when the run began inside a transaction and that transaction is
    // still open.
    if (m_runTransaction && m_connection.inTransaction()) {
        // Prepared in the run's transaction, it serves the marks of that transaction.
        if (!m_runMarks) {
            QStringList names;
            auto marks = std::make_unique<QSqlQuery>(m_connection.database());
            // The named parameters become positional; the three binds below follow their order in
            // the text: GEPRUEFT, ERGEBNISHEADER_ID, GEPRUEFT.
            if (!marks->prepare(ToPositionalSql(QString::fromLatin1(kSqlUpdateGeprueft), names)))
                ThrowDbError(marks->lastError());
            m_runMarks = std::move(marks);
        }
        const QString value = geprueft ? kJ : QStringLiteral("N");
        m_runMarks->bindValue(0, value);
        m_runMarks->bindValue(1, ergebnisHeaderId);
        m_runMarks->bindValue(2, value);
        if (!m_runMarks->exec())
            ThrowDbError(m_runMarks->lastError());
        return;
    }
    // Outside a run transaction the named cursor runs the same update.
    Query &q = cursor(dsUpdateGeprueft, kSqlUpdateGeprueft);
    q.setParam(QStringLiteral("GEPRUEFT"), geprueft ? kJ : QStringLiteral("N"));
    q.setParam(QStringLiteral("ERGEBNISHEADER_ID"), ergebnisHeaderId);
    q.execute();
    q.close();
}

// ---------------------------------------------------------------- a run's answers in a few statements

QString TdmCheck::RunScope::reportsWhere() const
{
    // With alle unset, only reports not already marked "J" are included; IS DISTINCT FROM also
    // keeps those with a null flag.
    return QStringLiteral("H.SAISON_ID = :RUN_SAISON_ID")
           + (alle ? QString() : QStringLiteral(" AND H.GEPRUEFT IS DISTINCT FROM 'J'"));
}

QString TdmCheck::RunScope::rowsFrom() const
{
    // Starts with FROM so it can be embedded as a subquery. Every statement using it must bind
    // RUN_SAISON_ID.
    return QStringLiteral("FROM ERGEBNISMELDUNG E JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) "
                          "WHERE ")
           + reportsWhere();
}

namespace {

// Runs `sql` (parameters :LO and :HI bound to a range of the sorted keys) for all keys at
// once and hands every row to `row`; `done` takes the keys the rows were for. A statement
// that fails (a procedure refusing one pass) is split until the keys it fails for are left
// alone, unanswered.
void ForKeyRanges(Query &q, const std::vector<int> &keys, size_t begin, size_t end,
                  const std::function<void(Query &)> &row, const std::function<void(size_t, size_t)> &done,
                  const std::function<void()> &undo)
{
    // An empty range issues no statement.
    if (begin >= end)
        return;
    // The keys are sorted and unique, so LO and HI cover exactly keys[begin, end) among the
    // scope's passes.
    q.setParam(QStringLiteral("LO"), keys[begin]);
    q.setParam(QStringLiteral("HI"), keys[end - 1]);
    try {
        q.open();
        while (q.next())
            row(q);
        q.close();
        // done runs only after the whole range has succeeded, so each range's answers are stored
        // together or not at all.
        done(begin, end);
        return;
    } catch (const DbError &) {
        q.close();
        // undo drops the rows the failed statement had already delivered; ranges that finished
        // earlier are already stored.
        undo();
    }
    if (end - begin == 1)
        return;
    // Halving isolates failing keys. With 8 keys failing only on the sixth: [0,4) succeeds, [4,8)
    // splits into [4,6) and [6,8), [4,6) splits again, and only the sixth key stays unanswered.
    // Its single check later asks the database directly.
    const size_t middle = begin + (end - begin) / 2;
    ForKeyRanges(q, keys, begin, middle, row, done, undo);
    ForKeyRanges(q, keys, middle, end, row, done, undo);
}

// The passes of the scope's rows, by the pass numbers typed into them.
QString ScopePasses(const TdmCheck::RunScope &scope)
{
    // The scope's typed numbers are resolved to pass ids, and those are limited to the LO-HI
    // range.
    return QStringLiteral("SELECT DISTINCT P.PASS_ID FROM (SELECT DISTINCT E.TEMP_PASSNR AS NR %1) N "
                          "JOIN PASS P ON (P.PASSNR = N.NR) WHERE P.PASS_ID BETWEEN :LO AND :HI")
        .arg(scope.rowsFrom());
}

} // namespace

void TdmCheck::PrefillRunCache(const RunScope &scope)
{
    // Without a run cache there is nowhere to store answers, so nothing is read.
    if (!m_cache)
        return;
    RunCache &c = *m_cache;
    // The procedures use the frozen module season, and the scope's rows use scope.saisonId.
    const int saisonId = saison();

    // The passes by the numbers typed into the rows: a number that names one pass or none
    // answers for every row that carries it.
    std::map<int, std::vector<std::pair<int, RunCache::PassByNr>>> byNr;
    {
        Query q(m_connection, QStringLiteral("SELECT N.NR, P.PASS_ID, P.NAMEN, P.VORNAME, P.VEREIN_ID "
                                             "FROM (SELECT DISTINCT E.TEMP_PASSNR AS NR %1) N "
                                             "LEFT JOIN PASS P ON (P.PASSNR = N.NR) WHERE N.NR IS NOT NULL")
                                  .arg(scope.rowsFrom()));
        q.setParam(QStringLiteral("RUN_SAISON_ID"), scope.saisonId);
        q.open();
        while (q.next()) {
            // The entry is created before the null test, so a number without a pass is recorded
            // with no passes.
            auto &passes = byNr[q.value(0).toInt()];
            if (q.value(1).isNull())
                continue;
            RunCache::PassByNr p;
            p.vereinId = q.value(4);
            p.schuetze = q.value(3).toString() + QLatin1Char(' ') + q.value(2).toString();
            passes.emplace_back(q.value(1).toInt(), p);
        }
    }
    std::vector<int> passIds;
    for (const auto &[nr, passes] : byNr) {
        for (const auto &pass : passes)
            passIds.push_back(pass.first);
        // A number naming several passes is not cached, so single checks ask the database; its
        // pass ids still join the procedure statements.
        if (passes.size() > 1)
            continue; // which one the database finds first is its own affair
        RunCache::PassByNr p = passes.empty() ? RunCache::PassByNr{} : passes.front().second;
        p.count = int(passes.size());
        // A number without a pass caches 0, and a count of 0 in passByNr.
        c.existPassNr.emplace(nr, passes.empty() ? 0 : passes.front().first);
        c.passByNr.emplace(nr, p);
    }
    // ForKeyRanges needs the keys sorted and free of duplicates.
    std::sort(passIds.begin(), passIds.end());
    passIds.erase(std::unique(passIds.begin(), passIds.end()), passIds.end());

    // Blocked passes.
    {
        std::map<int, std::vector<QString>> gruende;
        Query q(m_connection, QStringLiteral("SELECT N.NR, G.SPERRGRUND FROM (SELECT DISTINCT E.TEMP_PASSNR AS NR %1) N "
                                             "JOIN GESPERRTEPAESSE G ON (G.PASSNR = N.NR)")
                                  .arg(scope.rowsFrom()));
        q.setParam(QStringLiteral("RUN_SAISON_ID"), scope.saisonId);
        q.open();
        while (q.next())
            gruende[q.value(0).toInt()].push_back(q.value(1).toString());
        // Only numbers from the scope are cached: none found means not blocked, one reason is
        // cached, and several reasons are left to the database.
        for (const auto &[nr, passes] : byNr) {
            const auto it = gruende.find(nr);
            if (it == gruende.end())
                c.gesperrt.emplace(nr, std::pair{false, QString()});
            else if (it->second.size() == 1)
                c.gesperrt.emplace(nr, std::pair{true, it->second.front()});
        }
    }

    // The procedures, once for each pass, all passes in one statement. A pass that is not in
    // the rows the statement gives has no row of the procedure.
    auto perPass = [&](const QString &procedureSql, const std::function<void(Query &)> &row,
                       const std::function<void(int)> &noRow, const std::function<void()> &undo) {
        Query q(m_connection, procedureSql.arg(ScopePasses(scope)));
        q.setParam(QStringLiteral("S"), saisonId);
        q.setParam(QStringLiteral("RUN_SAISON_ID"), scope.saisonId);
        // The per-key callback stores an answer for every pass of a successful range; a pass the
        // procedure gave no row for gets the not-found answer.
        ForKeyRanges(q, passIds, 0, passIds.size(), row, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                noRow(passIds[i]);
        }, undo);
    };
    const QString startTieferV2 = env().Einstellung(QStringLiteral("CHECKSTARTTIEFER_V2"));
    // Only the rule the setting selects is prefilled, matching ChecksBeforePost: "N" runs rule 1,
    // "J" runs rule 2, and any other value runs neither.
    if (startTieferV2 == QLatin1String("N")) {
        std::map<int, bool> answers;
        perPass(QStringLiteral("SELECT X.PASS_ID, C.ERGEBNISMELDUNG_ID FROM (%1) X "
                               "JOIN CHECKSTARTTIEFER(:S, X.PASS_ID) C ON (1 = 1)"),
                [&](Query &q) { answers.emplace(q.value(0).toInt(), !q.value(1).isNull()); },
                [&](int pass) { c.tieferGestartet.emplace(pass, answers.count(pass) ? answers[pass] : false); },
                [&] { answers.clear(); });
    } else if (startTieferV2 == QLatin1String("J")) {
        std::map<int, int> answers;
        perPass(QStringLiteral("SELECT X.PASS_ID, C.STARTREIHENFOLGE FROM (%1) X "
                               "JOIN CHECKSTARTTIEFER_V2(:S, X.PASS_ID) C ON (1 = 1)"),
                [&](Query &q) { answers.emplace(q.value(0).toInt(), q.value(1).toInt()); },
                [&](int pass) {
                    const auto it = answers.find(pass);
                    c.tieferGestartetV2.emplace(pass, it == answers.end() ? std::nullopt : std::optional(it->second));
                },
                [&] { answers.clear(); });
    }
    // Prefilled only when the check is switched on with "J".
    if (env().Einstellung(QStringLiteral("CHECKFESTLIGAQUER")) == QLatin1String("J")) {
        std::map<int, std::pair<bool, QString>> answers;
        perPass(QStringLiteral("SELECT X.PASS_ID, C.ERGEBNISMELDUNG_ID, C.FESTLIGA FROM (%1) X "
                               "JOIN CHECKFESTLIGAQUER(:S, X.PASS_ID) C ON (1 = 1)"),
                [&](Query &q) {
                    const bool hit = !q.value(1).isNull();
                    answers.emplace(q.value(0).toInt(), std::pair{hit, hit ? q.value(2).toString() : QString()});
                },
                [&](int pass) {
                    const auto it = answers.find(pass);
                    c.festLigaQuer.emplace(pass, it == answers.end() ? std::pair{false, QString()} : it->second);
                },
                [&] { answers.clear(); });
    }
    {
        std::map<int, std::vector<int>> orders;
        // Orders are collected per pass in row order, because StartHoeherOrder depends on the
        // sequence.
        perPass(QStringLiteral("SELECT X.PASS_ID, C.REIHENFOLGE FROM (%1) X JOIN CHECKSTAMMHOEHER(:S, X.PASS_ID) C ON (1 = 1)"),
                [&](Query &q) { orders[q.value(0).toInt()].push_back(q.value(1).toInt()); },
                [&](int pass) {
                    const auto it = orders.find(pass);
                    c.startHoeher.emplace(pass, it == orders.end() ? std::nullopt : StartHoeherOrder(it->second));
                },
                [&] { orders.clear(); });
    }

    // Regular starts of the season, for the regular shooter in another league.
    {
        // The whole season's regular starts, not just the scope's, ordered by result id like
        // CheckManyST's own statement.
        Query q(m_connection,
                QStringLiteral("SELECT M.TEMP_PASSNR, H.LIGEN_ID, L.BEZEICHNUNG, P.VORNAME, P.NAMEN FROM ERGEBNISMELDUNG M "
                               "JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = M.ERGEBNISHEADER_ID) "
                               "JOIN LIGEN L ON (L.LIGEN_ID = H.LIGEN_ID) JOIN PASS P ON (P.PASS_ID = M.PASS_ID) "
                               "WHERE H.SAISON_ID = :S AND M.ST = 'J' AND M.TEMP_PASSNR IS NOT NULL "
                               "ORDER BY M.ERGEBNISMELDUNG_ID"));
        q.setParam(QStringLiteral("S"), saisonId);
        q.open();
        while (q.next())
            c.stammStarts[q.value(0).toInt()].push_back(
                {q.value(1).toInt(), q.value(2).toString(), q.value(3).toString() + QLatin1Char(' ') + q.value(4).toString()});
        // Recording the season lets CheckManyST use the map only for the same season.
        c.stammStartsSaison = saisonId;
    }

    // Second-club entries of the discipline.
    {
        const int disziplinId = env().DisziplinID();
        Query q(m_connection, QStringLiteral("SELECT Z.PASS_ID, V.KURZNAME, V.VEREINSNR, Z.VEREIN_ID FROM ZWEITVEREINE Z "
                                             "JOIN VEREINE V ON (V.VEREIN_ID = Z.VEREIN_ID) "
                                             "WHERE Z.DISZIPLIN_ID = :DISZIPLIN_ID AND Z.PASS_ID IS NOT NULL"));
        q.setParam(QStringLiteral("DISZIPLIN_ID"), disziplinId);
        q.open();
        while (q.next())
            c.zweitvereine[q.value(0).toInt()].emplace_back(q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt());
        // Recording the discipline lets CheckZweitvereineintrag use the map only for the same
        // discipline.
        c.zweitvereineDisziplin = disziplinId;
    }

    // Starts with rings in competition, for the check within the league.
    if (env().Einstellung(QStringLiteral("CHECKINNERHALBLIGA")) != QLatin1String("N")) {
        Query q(m_connection, QStringLiteral("SELECT E.PASS_ID, H.LIGEN_ID, E.ERGEBNISMELDUNG_ID, P.VEREIN_ID, "
                                             "E.HEIM_MANNSCHAFT_ID, E.GAST_MANNSCHAFT_ID FROM ERGEBNISMELDUNG E "
                                             "JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) "
                                             "JOIN PASS P ON (P.PASS_ID = E.PASS_ID) "
                                             "WHERE H.SAISON_ID = :S AND E.RINGE > 0.0 AND E.AK = 'N' AND H.LIGEN_ID IS NOT NULL"));
        q.setParam(QStringLiteral("S"), saisonId);
        q.open();
        while (q.next())
            c.ligaStarts[{q.value(0).toInt(), q.value(1).toInt()}].push_back(
                {q.value(2).toInt(), q.value(3), q.value(4), q.value(5)});
        // From here on MayHaveStartInOtherTeam can answer from these starts for this season.
        c.ligaStartsSaison = saisonId;
    }
}

// ---------------------------------------------------------------- the message list

void TdmCheck::AddMsgItem(quint8 msgTyp, const QString &text, int passNr)
{
    // The index follows the list, also where others emptied or filled it.
    if (m_msgIndexed > MsgItems.size()) {
        // A list shorter than the indexed count has been cleared or cut elsewhere, so the index is
        // rebuilt from the start.
        m_msgIndex.clear();
        m_msgIndexed = 0;
    }
    // Items appended since the last call are indexed here by their trimmed read-back text.
    for (; m_msgIndexed < MsgItems.size(); ++m_msgIndexed) {
        const TMsgItem &item = MsgItems[m_msgIndexed];
        m_msgIndex[item.PassNr].insert(TrimControl(item.ReadBack()));
    }
    // A text already listed for the same pass number is not added twice; team messages share pass
    // number 0.
    if (m_msgIndex.value(passNr).contains(text))
        return;
    MsgItems.push_back(TMsgItem{text, msgTyp, passNr});
}

// Resets the index along with the list so the next AddMsgItem starts fresh.
void TdmCheck::ClearMsgItems()
{
    MsgItems.clear();
    m_msgIndex.clear();
    m_msgIndexed = 0;
}

bool TdmCheck::IsPassNrChecked(int passNr) const
{
    // True as soon as any message exists for the number, whatever its level.
    for (const TMsgItem &item : MsgItems)
        if (item.PassNr == passNr)
            return true;
    return false;
}

// ---------------------------------------------------------------- one check run

// The state of one ChecksBeforePost: the collected bits and whether the run has ended.
class CheckRun
{
public:
    CheckRun(TdmCheck &module, bool interactive, int passNr, const QString &name)
        : m(module), interactive(interactive), passNr(passNr), name(name) {}
    ~CheckRun() { release(); }
    CheckRun(const CheckRun &) = delete;
    CheckRun &operator=(const CheckRun &) = delete;

    TdmCheck &m;
    const bool interactive;
    const int passNr;
    const QString name;
    quint32 result = 0;
    bool ended = false;
    bool ownTransaction = false;

    // The checks of a row read in one transaction of their own: a transaction per statement
    // costs more than the statement. A caller's open transaction is used as it is.
    void read()
    {
        // Starts a transaction only when none is open. A caller's transaction is never committed
        // here.
        if (!ownTransaction && !m.m_connection.inTransaction()) {
            m.m_connection.startTransaction();
            ownTransaction = true;
        }
    }

    // Nothing is held while the user reads or answers.
    void release()
    {
        // Commits only a transaction this run opened itself.
        if (!ownTransaction)
            return;
        ownTransaction = false;
        try {
            m.m_connection.commit();
        } catch (const std::exception &) {
            // The checks only read: a failed end of their transaction loses nothing.
        }
    }

    // A failure: interactively the notice and the end of the run, in batch mode a message.
    void report(quint32 bit, quint8 level, const QString &text, int msgPassNr)
    {
        // In an interactive run the transaction is released before the notice, and the run ends so
        // no later check runs. A batch run continues after listing the message.
        result |= bit;
        if (interactive) {
            release();
            Ui().beep(1);
            Ui().information(text);
            ended = true;
        } else {
            m.AddMsgItem(level, text, msgPassNr);
        }
    }

    // A check the database could not answer counts as failed: batch runs list it; an
    // interactive run shows it as a violation the user may take the row over despite, so a
    // row is never blocked for good by data the check cannot judge.
    void failed(quint32 bit, quint8 level, const char *check, const std::exception &e, int msgPassNr)
    {
        // The failure bit is set however the failure is handled.
        result |= bit;
        const QString text = QStringLiteral("Prüfung nicht möglich\r\nSchütze: %1-%2\r\nFehler: %3\r\nPrüfung:%4")
                                 .arg(Num(passNr), name, ErrorText(e), QString::fromUtf8(check));
        if (interactive) {
            release();
            ended = true;
            // Without a dialog object the error is shown and counts as not taken over. With one,
            // its true answer adds DennochUebernommen.
            if (m.m_dialogs ? m.m_dialogs->PruefungNichtMoeglich(text) : (Ui().error(text), false))
                result |= CheckBit::DennochUebernommen;
        } else {
            m.AddMsgItem(level, text, msgPassNr);
        }
    }

    // Runs one check unless the run has ended; its database errors become its failure.
    template <typename Body>
    void check(quint32 bit, quint8 level, const char *checkName, int msgPassNr, Body body)
    {
        // After the run has ended, later checks are skipped entirely, including their database
        // reads.
        if (ended)
            return;
        try {
            read();
            body();
        } catch (const std::exception &e) {
            // Any std::exception from the body, not only database errors, becomes a failure under
            // this check's bit.
            failed(bit, level, checkName, e, msgPassNr);
        }
    }

    void questionBeep()
    {
        // Releases before the dialog, like report, but with a different beep (4 instead of 1).
        release();
        Ui().beep(4);
    }
};

quint32 TdmCheck::ChecksBeforePost(const EditableQuery &row, bool heim, bool interactive, int ligenId,
                                   int ligaGruppeId, double maxRinge, int vereinId, int mannschaftId,
                                   const QString &mannschaft, int durchgangNr, int maxST, int minST)
{
    // The query's current row is converted once, then checked like any other row.
    return ChecksBeforePost(CheckRowOf(row), heim, interactive, ligenId, ligaGruppeId, maxRinge, vereinId, mannschaftId,
                            mannschaft, durchgangNr, maxST, minST);
}

quint32 TdmCheck::ChecksBeforePost(const TCheckRow &row, bool heim, bool interactive, const ErgebnisRules::MeldungKopf &kopf)
{
    // heim selects the home or the guest club, team id and team name from the header.
    return ChecksBeforePost(row, heim, interactive, kopf.ligenId, kopf.ligaGruppeId, kopf.maxRinge,
                            heim ? kopf.heimVereinId : kopf.gastVereinId, heim ? kopf.heimMannschaftId : kopf.gastMannschaftId,
                            heim ? kopf.heimMannschaft : kopf.gastMannschaft, kopf.durchgangNr, kopf.maxST, kopf.minST);
}

quint32 TdmCheck::ChecksBeforePost(const TCheckRow &row, bool heim, bool interactive, int ligenId, int ligaGruppeId,
                                   double maxRinge, int vereinId, int mannschaftId, const QString &mannschaft,
                                   int durchgangNr, int maxST, int minST)
{
    using namespace CheckBit;
    const int passNr = row.TEMP_PASSNR;
    CheckRun run(*this, interactive, passNr, row.SCHUETZE);
    const QString nr = Num(passNr);
    const QString &name = row.SCHUETZE;
    // Checks that need the PASS_ID use this value. It stays 0 when ExistPassNr finds nothing (a
    // batch run continues) or throws.
    int pass = 0;

    // 1. the pass exists
    run.check(PassNrNichtGefunden, kMsgFehler, "ExistPassNr", passNr, [&] {
        // In interactive mode an unknown number ends the run here.
        pass = ExistPassNr(passNr);
        if (pass <= 0)
            run.report(PassNrNichtGefunden, kMsgFehler, QStringLiteral("Die PassNr %1 exisitiert nicht").arg(nr), passNr);
    });
    // 2. not twice in this report
    run.check(PassNrDoppelt, kMsgFehler, "CheckPassNrInErgebnismeldung", passNr, [&] {
        // The row's own id excludes it from the duplicate search.
        if (CheckPassNrInErgebnismeldung(passNr, row.ERGEBNISHEADER_ID, row.ERGEBNISMELDUNG_ID) >= 1)
            run.report(PassNrDoppelt, kMsgFehler,
                       QStringLiteral("Der Schütze %1-%2 ist bereits in der aktuellen Ergebnismeldung vorhanden").arg(nr, name),
                       passNr);
    });
    // 3. not blocked
    run.check(PassGesperrt, kMsgFehler, "CheckPassGesperrt", passNr, [&] {
        QString grund;
        if (CheckPassGesperrt(passNr, grund))
            run.report(PassGesperrt, kMsgFehler,
                       QStringLiteral("Der Schütze %1-%2 ist gesperrt!\r\n%3\r\nPrüfung:CheckPassGesperrt").arg(nr, name, grund),
                       passNr);
    });
    // Read once for both rule branches. Between BeginRunCache and EndRunCache this is the frozen
    // value.
    const QString startTieferV2 = env().Einstellung(QStringLiteral("CHECKSTARTTIEFER_V2"));
    // 4. lower start, rule 1
    if (startTieferV2 == QLatin1String("N")) {
        run.check(TieferGestartet, kMsgFehler, "CheckTieferGestartet", passNr, [&] {
            // The bit is set before the question. Accepting adds DennochUebernommen, and the run
            // ends either way.
            if (!CheckTieferGestartet(pass))
                return;
            run.result |= TieferGestartet;
            if (interactive) {
                run.questionBeep();
                EditableQuery &rows = qrCheckTieferGestartet(pass);
                if (m_dialogs && m_dialogs->StartUnterhalb(
                        rows, QStringLiteral("Ein Stammschüze darf nicht unterhalb starten, auch nicht als Ersatz.")))
                    run.result |= DennochUebernommen;
                run.ended = true;
            } else {
                AddMsgItem(kMsgFehler,
                           QStringLiteral("Der Schütze %1-%2 ist tiefer gestartet\r\n   (Prüfung:CheckTieferGestartet)").arg(nr, name),
                           passNr);
            }
        });
    }
    // 5. lower start, rule 2
    if (startTieferV2 == kJ) {
        run.check(TieferGestartetV2, kMsgWarnung, "CheckTieferGestartetV2", passNr, [&] {
            const std::optional<int> order = CheckTieferGestartetV2(pass);
            if (!order)
                return;
            run.result |= TieferGestartetV2;
            const QString text = QStringLiteral("Der Schütze %1-%2 ist tiefer gestartet. \r\nEr ist festgeschrieben auf die Liga: "
                                                "%3\r\n   (Prüfung:CheckTieferGestartetV2)")
                                     .arg(nr, name, GetLigaName(*order));
            if (interactive) {
                run.questionBeep();
                EditableQuery &rows = qrCheckTieferGestartetV2(pass);
                if (m_dialogs && m_dialogs->StartUnterhalb(rows, text))
                    run.result |= DennochUebernommen;
                run.ended = true;
            } else {
                AddMsgItem(kMsgWarnung, text, passNr);
            }
        });
    }
    // 6. fixed league, other group
    if (env().Einstellung(QStringLiteral("CHECKFESTLIGAQUER")) == kJ) {
        run.check(FestLigaQuer, kMsgWarnung, "CheckFestLigaQuer", passNr, [&] {
            QString festLiga;
            if (!CheckFestLigaQuer(pass, festLiga))
                return;
            run.result |= FestLigaQuer;
            if (interactive) {
                run.questionBeep();
                EditableQuery &rows = qrCheckFestLigaQuer(pass);
                if (m_dialogs && m_dialogs->StartFestQuer(rows))
                    run.result |= DennochUebernommen;
                run.ended = true;
            } else {
                AddMsgItem(kMsgWarnung,
                           QStringLiteral("Der Schütze %1-%2 ist in seiner festgeschriebenen Liga: %3\r\nin einer anderen "
                                          "Gruppe gestartet.\r\n   (Prüfung:CheckFestLigaQuer)")
                               .arg(nr, name, festLiga),
                           passNr);
            }
        });
    }
    // 7. fixed by higher starts
    if (row.RINGE > 0) {
        run.check(StartHoeher, kMsgWarnung, "CheckStartHoeher", passNr, [&] {
            const std::optional<int> order = CheckStartHoeher(pass);
            if (!order)
                return;
            // Interactively, an accepted dialog sets no bit and lets the run continue. A refusal,
            // or no dialog object, sets the bit and ends the run.
            if (interactive) {
                run.release();
                EditableQuery &rows = qrCheckStartHoeher(pass);
                if (!m_dialogs || !m_dialogs->AnalyseStartOberharb(rows)) {
                    run.result |= StartHoeher;
                    run.ended = true;
                }
            } else {
                run.result |= StartHoeher;
                AddMsgItem(kMsgWarnung,
                           QStringLiteral("Der Schütze %1-%2 ist höher gestartet. \r\nEr ist festgeschrieben auf die Liga "
                                          "%3\r\nPrüfung:CheckStartHoeher")
                               .arg(nr, name, GetLigaName(*order)),
                           passNr);
            }
        });
    }
    // 8. shooters in team scoring
    if (row.MW && row.RINGE > 0) {
        run.check(Manschaftsstaerke, kMsgFehler, "CheckManschaftsstärke", passNr, [&] {
            // The count excludes this row, so it fails once minST others already score. With minST
            // 3: two others give 2 > 2, which passes; three others fail.
            if (GetAnzahlMannschaftswertungen(heim, row.ERGEBNISHEADER_ID, row.ERGEBNISMELDUNG_ID) > minST - 1)
                run.report(Manschaftsstaerke, kMsgFehler,
                           QStringLiteral("Es dürfen nur Maximal %1 Schützen in der Mannschaftswertung aufgenommen "
                                          "werden\r\nMannschaft: %2\r\nDurchgang: %3\r\nPrüfung:CheckManschaftsstärke")
                               .arg(Num(minST), mannschaft, Num(durchgangNr)),
                           passNr);
        });
    }
    // 9. regular shooters of the team in round 1 (batch only)
    if (!interactive && durchgangNr == 1) {
        // Message pass number 0 ties the message to the team rather than a shooter, so one message
        // per team survives deduplication.
        run.check(ManschaftsstaerkeMin, kMsgFehler, "CheckManschaftsstärkeMin", 0, [&] {
            const int n = GetAnzahlST(heim, row.ERGEBNISHEADER_ID);
            // With minST 3 and maxST 5: 2 regular shooters report the minimum, 6 report the
            // maximum, and 3 to 5 pass. A database error counts under the minimum's bit.
            if (n < minST)
                run.report(ManschaftsstaerkeMin, kMsgFehler,
                           QStringLiteral("Es müssen mindestens %1 Stammschützen angemeldet sein\r\nMannschaft: %2\r\nLiga: "
                                          "%3\r\nPrüfung:CheckManschaftsstärkeMin")
                               .arg(Num(minST), mannschaft, GetLigaGruppenName(ligaGruppeId)),
                           0);
            else if (n > maxST)
                run.report(ManschaftsstaerkeMax, kMsgFehler,
                           QStringLiteral("Es dürfen nur Maximal %1 Stammschützen angemeldet werden\r\nMannschaft: %2\r\nLiga: "
                                          "%3\r\nPrüfung:CheckManschaftsstärkeMax")
                               .arg(Num(maxST), mannschaft, GetLigaGruppenName(ligaGruppeId)),
                           0);
        });
    }
    // 10. rings above the league maximum
    if (!run.ended && row.RINGE > maxRinge) {
        // No database read, so this is not wrapped in check; it is still skipped once the run has
        // ended. Example: maxRinge 300 prints "   300,0".
        if (interactive)
            run.questionBeep();
        run.report(MaxRingeUeberschritten, kMsgFehler,
                   QStringLiteral("In der Liga sind Maximal %1 Ringe möglich!\r\nSchütze: %2\r\nPrüfung:MaxRingeÜberschritten")
                       .arg(Rings81(maxRinge), name),
                   passNr);
    }
    // 11. another team of the same league
    run.check(InnerhalbLiga, kMsgWarnung, "CheckInnerhalbLiga", passNr, [&] {
        InnerhalbLigaStart found;
        if (!CheckInnerhalbLiga(vereinId, ligenId, row.PASS_ID, row.ERGEBNISMELDUNG_ID, mannschaftId, row.RINGE, found))
            return;
        const QString text =
            QStringLiteral("Der Schütze %1-%2 ist in einer anderen Mannschaft in der gleichen Liga schon gestartet.").arg(nr, name)
            + QStringLiteral("\r\n") + QStringLiteral("Gestartet in:") + QStringLiteral("\r\n")
            + QStringLiteral("Liga: %1 %2").arg(found.Liga, Num(found.LigenGruppenNr)) + QStringLiteral("\r\n")
            + QStringLiteral("Mannschaft: %1 %2").arg(found.Verein, Num(found.MannschaftsNr)) + QStringLiteral("\r\n")
            + QStringLiteral("Durchgang: %1").arg(Num(found.DurchgangNr)) + QStringLiteral("\r\n\r\n")
            + QStringLiteral("Dennoch übernehmen?") + QStringLiteral("\r\n") + QStringLiteral("Prüfung:CheckInnerhalbLiga");
        if (interactive) {
            run.questionBeep();
            // The default answer is no; declining sets the bit and ends the run.
            if (!Ui().question(text, false)) {
                run.result |= InnerhalbLiga;
                run.ended = true;
            }
        } else {
            run.result |= InnerhalbLiga;
            AddMsgItem(kMsgWarnung, text, passNr);
        }
    });
    // 12. regular shooter in another league too
    if (row.ST) {
        run.check(ManyST, kMsgFehler, "CheckManyST", passNr, [&] {
            QString other;
            QString liga;
            if (!CheckManyST(passNr, ligenId, other, liga))
                return;
            if (interactive)
                run.questionBeep();
            run.report(ManyST, kMsgFehler,
                       QStringLiteral("Der Schütze %1-%2 ist als Stammschütze in der Liga %3-%4 \r\nangemeldet. Ein weiterer "
                                      "Eintrag als Stammschütze ist nicht zulässig!\r\nPrüfung:CheckManyST")
                           .arg(nr, other, liga, GetLigaGruppenName(ligaGruppeId)),
                       passNr);
        });
    }
    // 13. start right for the club
    auto askOrList = [&](quint32 bit, const QString &text) {
        if (interactive) {
            run.questionBeep();
            if (!Ui().question(text, false))
                run.result |= bit;
        } else {
            run.result |= bit;
            AddMsgItem(kMsgWarnung, text, passNr);
        }
    };
    // For AK rows only membership of the home club counts; second-club entries are not consulted.
    if (row.AK) {
        run.check(VereinsmitgliedAK, kMsgWarnung, "CheckVereinsmitgliedAK", passNr, [&] {
            QString schuetze;
            if (!CheckVereinsmitglied(passNr, vereinId, schuetze))
                askOrList(VereinsmitgliedAK,
                          QStringLiteral("AK(Ausser Konkurenz) darf nur im Stammverein starten\r\nSchütze %1-%2\r\nDennoch "
                                         "aufnehmen?\r\nPrüfung:CheckVereinsmitgliedAK")
                              .arg(nr, schuetze));
        });
    } else {
        bool zweitverein = false;
        run.check(Zweitvereineintrag, kMsgFehler, "CheckZweitvereineintrag", passNr, [&] {
            QString kurzname;
            int vereinsNr = 0;
            int zweitVereinId = 0;
            zweitverein = CheckZweitvereineintrag(pass, kurzname, vereinsNr, zweitVereinId);
            // No entry, or an entry for this very club, passes.
            if (!zweitverein || zweitVereinId == vereinId)
                return;
            if (interactive)
                run.questionBeep();
            run.report(Zweitvereineintrag, kMsgFehler,
                       QStringLiteral("Der Schütze %1-%2 hat einen Zweitvereineintrag für die aktuelle Disziplin,\rjedoch "
                                      "für einen anderen Verein!\rZweitverein ist: %3\rDer Schütze ist nicht "
                                      "Startberechtigt!\r\nPrüfung:CheckZweitvereineintrag")
                           .arg(nr, name, kurzname),
                       passNr);
        });
        // Membership is asked only when there is no second-club entry and the second-club check
        // did not fail, whether by a finding or by an error.
        if (!zweitverein && !(run.result & Zweitvereineintrag)) {
            run.check(Vereinsmitglied, kMsgWarnung, "CheckVereinsmitglied", passNr, [&] {
                QString schuetze;
                if (!CheckVereinsmitglied(passNr, vereinId, schuetze))
                    askOrList(Vereinsmitglied,
                              QStringLiteral("Der Schütze %1-%2 hat keine Startberechtigung für diesen Verein.\r\nDennoch "
                                             "aufnehmen?\r\nPrüfung:CheckVereinsmitglied")
                                  .arg(nr, schuetze));
            });
        }
    }
    // The collected bits: failures, and DennochUebernommen wherever the user accepted a row
    // despite a finding.
    return run.result;
}
