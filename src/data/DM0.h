#pragma once

#include "Connection.h"
#include "EditableQuery.h"
#include "Query.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// Rights levels (PRGKEY): a smaller number is a higher right.
inline constexpr int kRechtAdmin = 0;  // "Admin": may do everything
inline constexpr int kRechtJeder = 10; // "Jeder": the ordinary level

// The longest pass number a district gives: a column showing pass numbers has room for it.
inline constexpr char kLongestPassNr[] = "999999999";

// The logged-in user.
struct TUser {
    int BenutzerID = 0;
    QString Passwort;
    QString Kurzzeichen;
    QString Username;
    int PrgKey = kRechtAdmin;
    QString EMail;
};

extern TUser CurrentUser;

// A shared query that report templates read under a dataset name.
struct ReportQueryInfo {
    QString name;        // qr...
    QString datasetName; // the name templates use
    QString sql;
    QStringList omittedFields;
    EditableQuery *query = nullptr;
    // Whether the open database can run it (false while a procedure it calls is missing): found
    // out at the first ask after connecting, see TdmH::ReportQueryAvailable.
    std::optional<bool> preparable;
};

// The central data module: the one database connection, the active season, the settings row,
// the shared report queries and the small services every window calls.
class TdmH : public QObject
{
    Q_OBJECT

public:
    explicit TdmH(QObject *parent = nullptr);
    ~TdmH() override;

    // The connection and its default transaction (statements outside an explicit transaction
    // commit at once).
    Connection coTNLX;
    Connection &trTNLX() { return coTNLX; }

    EditableQuery *qrAktiveSaison = nullptr;
    EditableQuery *qrEinstellungen = nullptr;
    EditableQuery *qrBlakoVerein = nullptr;
    // Help texts of one screen object (parameter OBJEKTID).
    EditableQuery *qrHilfe = nullptr;

    // Report being prepared (a TReportFormular value) and the cut-off day of the missing-reports list.
    int ReportFormular = 0;
    QDateTime WettkampfTag;

    // Opens the connection (the login does this) and the active-season query; prepares the
    // report queries whose procedures exist.
    void Connect(const ConnectionParams &params);
    void Disconnect();

    // ---- services on the active season (none: season 0, sport year 0) ----
    int ActiveSaisonID() const;
    int GetSportjahr() const;
    QString GetErgebnisseFtpRoot() const;
    void OpenKeineErgebnisse(int durchgang);
    void OpenErgebnisseAlterVonBis(int alterVon, int alterBis);
    double DuchschnittBerechnen(int mannschaftID, int aktuellerDurchgang);
    bool ExistWettkampfPlan();
    bool CheckExistWettkampfPlan();
    bool ExistErgebnisse();
    bool IsOfflineMelderErzeugt() const;
    QString GetDisziplinInfo() const;
    int GetBlankoVereinID();
    int GetChecksum(const EditableQuery &query, const QString &tableName) const;
    bool CopyDisziplinen(int source, int target);
    void DoContextHelp(const QString &objectId);

    // Stands the active-season query on the stored active season, or on no row when that
    // season is hidden or gone; tells the main window.
    bool PositionAktiveSaison();

    // ---- structure version ----
    static constexpr int kDBVersion = 51;
    // DBVERSION of the settings row; 0 when it cannot be read.
    int CheckDBVersion();
    // Brings the database to the version this program needs, after the user's confirmation;
    // false asks the program to end.
    bool UpdateDBToActualVersion();
    // Runs script "UpdateV<version>" and on success stores version+1. Throws DbError when the
    // version cannot be stored.
    bool UpdateDB(int version);

    // ---- the shared report queries ----
    // nullptr for an unknown name.
    ReportQueryInfo *reportQuery(const QString &name);
    // The query, refusing one that the database cannot run yet.
    EditableQuery *requireReportQuery(const QString &name);
    // False while the database lacks a procedure the query calls. The statement is prepared
    // once after each connect, when first asked: preparing all of them at the login would
    // load every procedure they call.
    bool ReportQueryAvailable(ReportQueryInfo &info);
    const std::map<QString, ReportQueryInfo> &reportQueries() const { return m_reportQueries; }

    QString contextHelpId;

signals:
    // The active season was positioned anew (another season, or none).
    void aktiveSaisonPositioned();

private:
    void createReportQueries();
    void addReportQuery(const QString &name, const QString &datasetName, const QString &sql,
                        const QStringList &omitted = {});
    void onErgebnistabelle1Row();
    void onErgebnistabelle1aRow();
    // Refuses work that needs an active season.
    void requireActiveSeason() const;

    std::unique_ptr<Query> cuExistWettkampfPlan;
    std::unique_ptr<Query> cuExistErgebnisse;
    // A query registered under that name (any case); throws AppError for an unknown name.
    EditableQuery *registeredQuery(const QString &name) const;
    std::map<QString, ReportQueryInfo> m_reportQueries;
};

extern TdmH *dmH;

// Sets the main window's progress bar (0..100); the main window installs the display.
void SetProgress(int percent);
void SetProgressDisplay(std::function<void(int)> display);

// True when the user's level allows the required one; otherwise the notice and the silent abort.
bool CheckRights(int requiredLevel);
// The mean of the rings CALCDURCHSCHNITT gives for a team of a season before a round; 0 when
// it gives none.
double Mannschaftsdurchschnitt(Connection &connection, int saisonId, int mannschaftId, int durchgangNr);
// A reference the delete check knows: rows of `referring` name a row of `table` in `column`.
struct CheckedReference {
    QString table;
    QString referring;
    QString column;
};
QList<CheckedReference> CheckedReferences();
// What still refers to a row of the table, as "Mannschaften (2), Pässe (5)"; empty when nothing does.
QString ReferencesTo(Connection &db, const QString &table, const QVariant &key);
// Before a window deletes the query's current row: a row others refer to is refused with a
// notice naming them, and the silent abort.
void CheckNotReferenced(EditableQuery &query);
// Finds the user whose password this is; an empty password never matches.
bool LoginByPassword(const QString &password, TUser &user);
// A password as it is stored: a salted, slow hash.
QString HashPasswort(const QString &password);
bool IsPasswortHash(const QString &stored);
// True for a plain password and for a hash made with other parameters than HashPasswort's.
bool PasswortNeedsRehash(const QString &stored);
// Index of the first stored password or hash that the password matches, -1 for none.
int MatchingPasswort(const QStringList &stored, const QString &password);
