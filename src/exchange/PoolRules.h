#pragma once

// Rules on the two pool reports of a pairing (the home club's "H" and the guest club's "G"):
// which report the transfer takes, and the release of one report at a time. No widgets: the
// pool window and the transfer call these.

#include <QString>
#include <QVariant>

#include <optional>

class Connection;

// The three agreement flags of a pairing as the database keeps them ("J", "N" or empty).
struct PoolFlags {
    QVariant headerEquel, heimEquel, gastEquel;
    bool allAgree() const;
};

// What the rules need of one pool report.
struct PoolReportState {
    bool released = false; // IMPORTFREIGABE "J"
    QString bemerkung;
};

// The report a pairing is taken from and how it was captured; side 0 when it stays in the pool.
struct Takeover {
    char side = 0; // 'H' or 'G'
    int erfassungsmethode = 0;
    explicit operator bool() const { return side != 0; }
};

// Agreeing reports go from the home report (method 2), otherwise the released report
// (3 home, 4 guest). A remark holds back a pairing neither of whose reports is released.
Takeover DecideTakeover(const PoolFlags &flags, const std::optional<PoolReportState> &heim,
                        const std::optional<PoolReportState> &gast);

// Releases one pool report and takes the release from the other report of its pairing, in one
// transaction. False when the report no longer exists.
bool ReleaseReport(Connection &connection, int importHeaderId);
// Flips a report's release; a report released this way also takes it from the other one.
bool ToggleRelease(Connection &connection, int importHeaderId);
// After a report or one of its lines was saved: when that report is released, the other
// report of the pairing is not. Auto-committed.
void ApplyExclusiveRelease(Connection &connection, int importHeaderId);
