#pragma once

#include "ErgebnisMeldungRules.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class Connection;
class EditableQuery;
class Query;
class QSqlQuery;

// The failed checks of one shooter row, one bit each.
namespace CheckBit {
constexpr quint32 PassNrNichtGefunden = 0x1;
constexpr quint32 PassNrDoppelt = 0x2;
constexpr quint32 PassGesperrt = 0x4;
constexpr quint32 TieferGestartet = 0x8;
constexpr quint32 StartHoeher = 0x10;
constexpr quint32 Manschaftsstaerke = 0x20;
constexpr quint32 MaxRingeUeberschritten = 0x40;
constexpr quint32 InnerhalbLiga = 0x80;
constexpr quint32 ManyST = 0x100;
constexpr quint32 Zweitvereineintrag = 0x200;
constexpr quint32 Vereinsmitglied = 0x400;
constexpr quint32 VereinsmitgliedAK = 0x800;
constexpr quint32 ManschaftsstaerkeMin = 0x1000;
constexpr quint32 ManschaftsstaerkeMax = 0x2000;
constexpr quint32 TieferGestartetV2 = 0x4000;
// The user took the row over in a violation dialog ("Dennoch übernehmen").
constexpr quint32 DennochUebernommen = 0x8000;
constexpr quint32 FestLigaQuer = 0x10000;
} // namespace CheckBit

// Levels of the message list.
constexpr quint8 kMsgFehler = 2;
constexpr quint8 kMsgWarnung = 3;

// One message of a batch check run.
struct TMsgItem {
    QString Text;
    quint8 MsgTyp = 0;
    int PassNr = 0; // 0: the message is about a team as a whole
    // The message as the list reads it back: the whole text and a line break.
    QString ReadBack() const { return Text + QStringLiteral("\r\n"); }
};

// The shooter row being checked, as the result entry holds it.
struct TCheckRow {
    int TEMP_PASSNR = 0;
    QString SCHUETZE;
    QVariant ERGEBNISMELDUNG_ID; // null while the row is not stored yet
    int ERGEBNISHEADER_ID = 0;
    int PASS_ID = 0;
    double RINGE = 0.0;
    bool MW = false;
    bool ST = false;
    bool AK = false;
};

// The current row of a result-row query ("J" reads as true, empty as false).
TCheckRow CheckRowOf(const EditableQuery &rows);

// What the checks read of the active season and the settings row, at each call.
class CheckEnvironment
{
public:
    virtual ~CheckEnvironment() = default;
    virtual int SaisonID() const = 0;
    virtual int DisziplinID() const = 0;
    // A switch column of EINSTELLUNGEN as stored: CHECKINNERHALBLIGA, CHECKSTARTTIEFER_V2,
    // CHECKFESTLIGAQUER.
    virtual QString Einstellung(const QString &column) const = 0;
};

// The data module's active season and settings row.
class DataModuleCheckEnvironment : public CheckEnvironment
{
public:
    int SaisonID() const override;
    int DisziplinID() const override;
    QString Einstellung(const QString &column) const override;
};

// Fixed values (a check run without the data module, tests, benchmarks).
class FixedCheckEnvironment : public CheckEnvironment
{
public:
    int saisonId = 0;
    int disziplinId = 0;
    QString checkInnerhalbLiga = QStringLiteral("J");
    QString checkStartTieferV2 = QStringLiteral("N");
    QString checkFestLigaQuer = QStringLiteral("N");

    int SaisonID() const override { return saisonId; }
    int DisziplinID() const override { return disziplinId; }
    QString Einstellung(const QString &column) const override;
};

// The violation dialogs of an interactive run; each answers true when the user took the row
// over anyway. The windows install them; without them nothing is taken over.
class CheckDialogs
{
public:
    virtual ~CheckDialogs() = default;
    virtual bool StartUnterhalb(EditableQuery &rows, const QString &text) = 0;
    virtual bool StartFestQuer(EditableQuery &rows) = 0;
    virtual bool AnalyseStartOberharb(EditableQuery &rows) = 0;
    // A check the database could not answer (text names the check and the database's error).
    virtual bool PruefungNichtMoeglich(const QString &text);
};

// The league order a shooter is fixed to by his starts with rings (league orders in date
// order, a smaller order is a higher league), or none. Fixed is who started three times in a
// league, or three times in it and higher leagues together, and then starts below it.
std::optional<int> StartHoeherOrder(const std::vector<int> &orders);

// The rule checks of shooter rows and the message list of a check run. Interactive runs end
// at the first failure and ask the user; batch runs collect every failure in MsgItems.
class TdmCheck : public QObject
{
    Q_OBJECT

public:
    TdmCheck(Connection &connection, CheckEnvironment &environment, QObject *parent = nullptr);
    ~TdmCheck() override;

    void SetDialogs(CheckDialogs *dialogs) { m_dialogs = dialogs; }

    // Checks one row of the home (heim) or guest side; the set of failed checks, 0 when it passed.
    quint32 ChecksBeforePost(const TCheckRow &row, bool heim, bool interactive, int ligenId, int ligaGruppeId,
                             double maxRinge, int vereinId, int mannschaftId, const QString &mannschaft,
                             int durchgangNr, int maxST, int minST);
    quint32 ChecksBeforePost(const EditableQuery &row, bool heim, bool interactive, int ligenId, int ligaGruppeId,
                             double maxRinge, int vereinId, int mannschaftId, const QString &mannschaft,
                             int durchgangNr, int maxST, int minST);
    // The same against the header of the row's report.
    quint32 ChecksBeforePost(const TCheckRow &row, bool heim, bool interactive, const ErgebnisRules::MeldungKopf &kopf);

    // ---- operations other windows call ----
    int ExistPassNr(int passNr);
    // Another row of the report whose pass has this number; 0 when there is none.
    int CheckPassNrInErgebnismeldung(int passNr, int ergebnisHeaderId, const QVariant &ergebnismeldungId);
    bool CheckErfassteDurchgaenge(int ligenId, int ligaGruppeId);
    bool CheckSollKaempfe(int passId, int saisonId, int durchgaenge, double prozent, int &sollKaempfe,
                          int &istKaempfe);
    QString GetStartberechtigtVerein(int passId);
    void SetGeprueft(int ergebnisHeaderId, bool geprueft);

    // ---- a run over many reports ----
    // While a run goes the rows it checks do not change: the answers that depend on the pass
    // (and its league or club) alone are kept from the first row of a pass to the run's end.
    // The season, its discipline and the switches are taken as they are when the run begins, so
    // an edit of the season while the run lets the window's loop go on changes nothing it checks.
    void BeginRunCache();
    void EndRunCache();
    // A stored shooter row as the run reads it with its report.
    struct RunZeile {
        int id = 0;
        std::optional<int> passNr; // none: the row names no stored pass
        QString typ; // "H" or "G"
        bool mw = false, st = false;
        double ringe = 0.0;
    };
    // The rows of a report, read by the run together with those of the other reports: the
    // checks of its rows then read none of them themselves.
    void SetRunZeilen(int ergebnisHeaderId, std::vector<RunZeile> zeilen);
    // The rows a run checks: those of the season's reports, or of its reports not yet verified.
    struct RunScope {
        int saisonId = 0;
        bool alle = true;
        // The condition on the reports ERGEBNISMELDUNGHEADER H, with the parameter :RUN_SAISON_ID.
        QString reportsWhere() const;
        // "FROM ... WHERE ..." over the rows ERGEBNISMELDUNG E of those reports H.
        QString rowsFrom() const;
    };
    // Reads what the checks of the scope's rows ask about their passes in a few statements
    // over all of them, so that the run does not ask the database row by row. The procedures
    // are called as the single checks call them, once for each pass; whatever cannot be read
    // in one go is left to the single checks.
    void PrefillRunCache(const RunScope &scope);
    // Inside a run's own transaction SetGeprueft keeps its statement prepared until the run
    // ends the transaction; the run says when it begins and before it ends.
    void BeginRunTransaction();
    void EndRunTransaction();

    // ---- the message list ----
    std::vector<TMsgItem> MsgItems;
    void AddMsgItem(quint8 msgTyp, const QString &text, int passNr);
    void ClearMsgItems();
    bool IsPassNrChecked(int passNr) const;

    // ---- the single checks ----
    bool CheckPassGesperrt(int passNr, QString &sperrgrund);
    bool CheckTieferGestartet(int passId);
    std::optional<int> CheckTieferGestartetV2(int passId);
    bool CheckFestLigaQuer(int passId, QString &festLiga);
    std::optional<int> CheckStartHoeher(int passId);
    int GetAnzahlMannschaftswertungen(bool heim, int ergebnisHeaderId, const QVariant &ergebnismeldungId);
    int GetAnzahlST(bool heim, int ergebnisHeaderId);
    struct InnerhalbLigaStart {
        QString Liga;
        int LigenGruppenNr = 0;
        QString Verein;
        int MannschaftsNr = 0;
        int DurchgangNr = 0;
    };
    bool CheckInnerhalbLiga(int vereinId, int ligenId, int passId, const QVariant &ergebnismeldungId,
                            int mannschaftId, double ringe, InnerhalbLigaStart &found);
    bool CheckManyST(int passNr, int ligenId, QString &schuetze, QString &liga);
    bool CheckZweitvereineintrag(int passId, QString &kurzname, int &vereinsNr, int &vereinId);
    bool CheckVereinsmitglied(int passNr, int vereinId, QString &schuetze);
    bool GetStammVerein(int passId, int &vereinsNr, QString &kurzname);
    QString GetLigaName(int reihenfolge);
    QString GetLigaGruppenName(int ligaGruppeId);

    // The rows behind a violation, for its dialog (opened anew on each call).
    EditableQuery &qrCheckTieferGestartet(int passId);
    EditableQuery &qrCheckTieferGestartetV2(int passId);
    EditableQuery &qrCheckFestLigaQuer(int passId);
    EditableQuery &qrCheckStartHoeher(int passId);

private:
    friend class CheckRun;
    struct RunCache {
        std::map<int, int> existPassNr;
        std::map<int, std::pair<bool, QString>> gesperrt;
        std::map<int, bool> tieferGestartet;
        std::map<int, std::optional<int>> tieferGestartetV2, startHoeher;
        std::map<int, std::pair<bool, QString>> festLigaQuer;
        std::map<std::pair<int, int>, std::tuple<bool, QString, QString>> manyST;
        std::map<int, std::tuple<bool, QString, int, int>> zweitverein;
        std::map<std::pair<int, int>, std::pair<bool, QString>> vereinsmitglied;
        std::map<int, QString> ligaName, ligaGruppenName;
        // The rows of the report being checked, read once for all its rows.
        using Zeile = RunZeile;
        int headerId = 0;
        std::vector<Zeile> zeilen;
        // The rows of the reports of a run, read for all of them at once.
        std::map<int, std::vector<Zeile>> zeilenByHeader;

        // Read for all passes of a run at once, each for its season or discipline.
        // A pass number that names one pass or none: that pass's club and name.
        struct PassByNr {
            int count = 0;
            QVariant vereinId;
            QString schuetze;
        };
        std::map<int, PassByNr> passByNr;
        // The regular starts (ST) of the season by pass number, in the order of their rows.
        struct StammStart {
            int ligenId = 0;
            QString liga, schuetze;
        };
        std::optional<int> stammStartsSaison;
        std::map<int, std::vector<StammStart>> stammStarts;
        // The second-club entries of the discipline by pass.
        std::optional<int> zweitvereineDisziplin;
        std::map<int, std::vector<std::tuple<QString, int, int>>> zweitvereine;
        // The starts with rings in competition of the season by pass and league, and the
        // club of their pass: a start within a league can only be found among them.
        struct LigaStart {
            int id = 0;
            QVariant passVereinId, heimMannschaftId, gastMannschaftId;
        };
        std::optional<int> ligaStartsSaison;
        std::map<std::pair<int, int>, std::vector<LigaStart>> ligaStarts;
    };
    const std::vector<RunCache::Zeile> *cachedZeilen(int ergebnisHeaderId);
    bool MayHaveStartInOtherTeam(int vereinId, int ligenId, int passId, const QVariant &ergebnismeldungId,
                                 int mannschaftId) const;
    std::unique_ptr<RunCache> m_cache;
    bool m_runTransaction = false;
    std::unique_ptr<QSqlQuery> m_runMarks;
    // The stored messages by pass number and text, as AddMsgItem compares them.
    QHash<int, QSet<QString>> m_msgIndex;
    size_t m_msgIndexed = 0;
    Query &cursor(std::unique_ptr<Query> &slot, const char *sql);
    EditableQuery &dialogQuery(std::unique_ptr<EditableQuery> &slot, const char *sql, int passId);
    int saison() const { return env().SaisonID(); }
    // The run's copy while a run goes, else the live one.
    const CheckEnvironment &env() const;

    Connection &m_connection;
    CheckEnvironment &m_env;
    std::unique_ptr<FixedCheckEnvironment> m_runEnv;
    CheckDialogs *m_dialogs = nullptr;

    std::unique_ptr<Query> cuExistPassNr, cuCheckPassNrInErgebnismeldung, cuCheckPassGesperrt, cuTieferGestartet,
        cuTieferGestartetV2, cuFestLigaQuer, cuStartHoeher, cuCheckInnerhalbLiga, cuGetAnzahlMannschaftswertungen,
        cuGetAnzahlST, cuCheckManyST, cuCheckZweitvereineintrag, cuCheckErfassteDurchgaenge, cuCheckSollKaempfe,
        dsUpdateGeprueft, cuGetLigaName, cuGetStammVerein, cuLigaGruppenName;
    std::unique_ptr<EditableQuery> m_qrTieferGestartet, m_qrTieferGestartetV2, m_qrFestLigaQuer, m_qrStartHoeher;
};

extern TdmCheck *dmCheck;
