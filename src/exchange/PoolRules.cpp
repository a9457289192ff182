/*
 * Applies the pool rules to a pairing's reports. DecideTakeover chooses the report to take through
 * a fixed order of checks. The release functions set IMPORTFREIGABE on one report and then clear
 * it on the other reports of the same pairing, inside a Transaction that is committed only when
 * the report exists.
 */
#include "PoolRules.h"

#include "Connection.h"
#include "Query.h"
#include "Transaction.h"

namespace {

// A null flag, or any text other than "J", counts as not agreeing.
bool IsJ(const QVariant &flag)
{
    return !flag.isNull() && flag.toString() == QLatin1String("J");
}

bool HasRemark(const std::optional<PoolReportState> &report)
{
    return report && !report->bemerkung.trimmed().isEmpty();
}

// A missing report is neither released nor unreleased.
bool Unreleased(const std::optional<PoolReportState> &report)
{
    return report && !report->released;
}

bool Released(const std::optional<PoolReportState> &report)
{
    return report && report->released;
}

} // namespace

bool PoolFlags::allAgree() const
{
    return IsJ(headerEquel) && IsJ(heimEquel) && IsJ(gastEquel);
}

Takeover DecideTakeover(const PoolFlags &flags, const std::optional<PoolReportState> &heim,
                        const std::optional<PoolReportState> &gast)
{
    // A missing report makes this false, so a remark holds back a pairing only when both reports
    // exist and neither is released. A lone unreleased home report with a remark goes on to the
    // agreement check.
    const bool bothUnreleased = Unreleased(heim) && Unreleased(gast);
    if ((HasRemark(heim) || HasRemark(gast)) && bothUnreleased)
        return {};
    // Agreement is only worth something while the home report is there to be taken.
    if (flags.allAgree() && heim)
        return {'H', 2};
    // Home wins when both reports are released, because its check comes first.
    if (Released(heim))
        return {'H', 3};
    if (Released(gast))
        return {'G', 4};
    return {};
}

void ApplyExclusiveRelease(Connection &connection, int importHeaderId)
{
    // The subquery finds the pairing only when this report is released. Otherwise it yields no
    // row, the comparison with NULL matches nothing and no row changes.
    Query q(connection, QStringLiteral("UPDATE IMPORTMLDHEADER SET IMPORTFREIGABE = 'N' "
                                       "WHERE IMPORTFREIGABE = 'J' AND IMPORTHEADER_ID <> :ID "
                                       "AND WETTKAMPF_ID = (SELECT S.WETTKAMPF_ID FROM IMPORTMLDHEADER S "
                                       "WHERE S.IMPORTHEADER_ID = :ID AND S.IMPORTFREIGABE = 'J')"));
    q.setParam(QStringLiteral("ID"), importHeaderId);
    q.execute();
}

namespace {

bool SetRelease(Connection &connection, int importHeaderId, const QString &sql)
{
    Transaction transaction(connection);
    Query exists(connection, QStringLiteral("SELECT COUNT(*) FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = :ID"));
    exists.setParam(QStringLiteral("ID"), importHeaderId);
    // Returning here skips the commit.
    if (exists.scalar().toInt() == 0)
        return false;
    Query q(connection, sql);
    q.setParam(QStringLiteral("ID"), importHeaderId);
    q.execute();
    ApplyExclusiveRelease(connection, importHeaderId);
    transaction.commit();
    return true;
}

} // namespace

bool ReleaseReport(Connection &connection, int importHeaderId)
{
    // IS DISTINCT FROM also catches a NULL flag, which a plain <> would leave unchanged.
    return SetRelease(connection, importHeaderId,
                      QStringLiteral("UPDATE IMPORTMLDHEADER SET IMPORTFREIGABE = 'J' "
                                     "WHERE IMPORTHEADER_ID = :ID AND IMPORTFREIGABE IS DISTINCT FROM 'J'"));
}

bool ToggleRelease(Connection &connection, int importHeaderId)
{
    // A NULL or "N" flag becomes "J". A flag turned to "N" makes the following
    // ApplyExclusiveRelease change nothing.
    return SetRelease(connection, importHeaderId,
                      QStringLiteral("UPDATE IMPORTMLDHEADER SET IMPORTFREIGABE = "
                                     "CASE WHEN IMPORTFREIGABE = 'J' THEN 'N' ELSE 'J' END WHERE IMPORTHEADER_ID = :ID"));
}
