#pragma once

// Transfer of the pool pairings the takeover rule accepts into ERGEBNISMELDUNGHEADER and
// ERGEBNISMELDUNG: one transaction per pairing, an existing result report is never
// overwritten, and a refused or failed pairing stays in the pool with its reason in
// EXPORTFEHLER and the protocol. No widgets: the pool window and the import run call it.

#include "PoolRules.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class Connection;

// What the pool list shows, as the pool window's filter box and date filter choose it.
struct PoolFilter {
    enum class Choice {
        AllesAnzeigen = 0,
        NurUnterschiedliche = 1,
        UnterschiedlicheNichtAnzeigen = 2,
        NichtUebernommene = 3,
    };
    Choice choice = Choice::AllesAnzeigen;
    // While the date filter is on: reports with a later match day are not shown and count as
    // missing.
    std::optional<QDate> bis;
};

// One pairing of the pool list.
struct PoolListRow {
    int wettkampfId = 0;
    PoolFlags flags;
};

class PoolTransfer
{
public:
    static const QString kProgressCaption;
    static const QString kExistiertBereits;

    PoolTransfer(Connection &connection, int saisonId, const PoolFilter &filter = {});
    ~PoolTransfer();

    // The pairings of the season that have pool reports, in order of arrival, as filtered.
    QList<PoolListRow> PoolList();
    // Its statement: one row per pairing (WETTKAMPF_ID and the three flags) for :SAISON_ID.
    static QString PoolListSql(PoolFilter::Choice choice);

    // Transfers every pairing of the pool list that the takeover rule accepts; returns how
    // many went over.
    int MeldungenUebertragen();

    // Told each refusal and failure, one line per pairing (the import run's protocol).
    void setProtocol(std::function<void(const QString &)> protocol) { m_protocol = std::move(protocol); }
    // Told the position 0..maximum per pairing, -1 when done.
    void setProgress(std::function<void(int position, int maximum)> progress) { m_progress = std::move(progress); }

private:
    struct Line {
        QVariant passNr, ringe;
        QString ak, st, mw, ergebnisTyp;
        int passCount = 0;
        int passId = 0;
    };
    struct Report {
        int id = 0;
        PoolReportState state;
        QVariant wettkampftag, heimRinge, gastRinge, heimNichtAngetretten, gastNichtAngetretten;
    };
    struct Pairing {
        int wettkampfId = 0, saisonId = 0, heimMannschaftId = 0, gastMannschaftId = 0;
        QVariant ligaGruppeId, durchgangNr, ligenId;
    };

    // The reports of the listed pairings and their lines, read for all of them at once: a
    // run neither reads nor writes the pool reports of one pairing while it deals with another.
    void LoadPool();
    std::optional<Report> LoadReport(int wettkampfId, const QString &side);
    QList<Line> LoadLines(int importHeaderId);
    bool ViewWettkampf(int wettkampfId, Pairing &pairing);
    bool ExistErgebnismeldung(int wettkampfId);
    // Why the report cannot go over as it stands; empty when it can.
    static QString LinesRefused(const QList<Line> &lines);

    // Inside the pairing's transaction.
    int InsertErgebnisHeader(int methode, const Report &report, const Pairing &pairing);
    void InsertErgebnisZeile(int headerId, const Line &line, const Pairing &pairing);
    bool GetST(const Pairing &pairing, int passId);
    void DeleteImportHeaders(int wettkampfId);
    // After the commit: the rows of a round-1 pairing now decide the regular shooters too.
    void RememberRegularShooters(const QList<Line> &lines, const Pairing &pairing);

    void RollbackQuietly();
    // Auto-committed: the reason stays with the report and goes to the protocol.
    void Refuse(int wettkampfId, int importHeaderId, const QString &reason);

    Connection &m_connection;
    int m_saisonId;
    PoolFilter m_filter;
    QHash<int, Report> m_heimReports, m_gastReports; // by pairing
    QHash<int, QList<Line>> m_lines;                  // by pool report
    QHash<QPair<int, int>, QString> m_stRunde1;       // ST by group and pass
    class RowInsert;
    std::unique_ptr<RowInsert> m_rowInsert;
    std::function<void(const QString &)> m_protocol;
    std::function<void(int, int)> m_progress;
};
