/*
 * Holds the result rules for a side whose opponent did not appear. Whether an average is offered
 * depends on the opponent's no-show mark, and a zero average gets a different handling for each
 * side. DurchschnittUebernehmen writes the average result into the report with one conditional
 * UPDATE in its own transaction.
 */
#include "ErgebnisDurchschnitt.h"

#include "Query.h"
#include "Transaction.h"

namespace ErgebnisRules {

bool DurchschnittAngeboten(bool heim, const QVariant &heimNichtAngetreten, const QVariant &gastNichtAngetreten)
{
    // The opponent's mark decides: for the home side it is the guest's no-show flag. A null flag
    // reads as an empty string and offers nothing.
    const QVariant &gegner = heim ? gastNichtAngetreten : heimNichtAngetreten;
    return gegner.toString().trimmed() == QLatin1String("J");
}

NullDurchschnitt BeiNullDurchschnitt(bool heim)
{
    return heim ? NullDurchschnitt::Frage : NullDurchschnitt::Hinweis;
}

void DurchschnittUebernehmen(Connection &connection, int ergebnisHeaderId, bool heim, double durchschnitt)
{
    const QString seite = heim ? QStringLiteral("HEIM") : QStringLiteral("GAST");
    const QString gegner = heim ? QStringLiteral("GAST") : QStringLiteral("HEIM");
    // Only a real change is written: it alone clears the verified mark.
    Transaction transaction(connection);
    // %1 is the scoring side, %2 the opponent. For the home side the statement sets
    // HEIM_DURCHSCHNITT 'J', HEIM_RINGE to the average, GAST_RINGE 0, HEIM_PUNKTE 2, GAST_PUNKTE 0
    // and GEPRUEFT 'N'. IS DISTINCT FROM also treats NULL columns as differing.
    Query q(connection,
            QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET %1_DURCHSCHNITT = 'J', %1_RINGE = :RINGE, %2_RINGE = 0, "
                           "%1_PUNKTE = 2, %2_PUNKTE = 0, GEPRUEFT = 'N' WHERE ERGEBNISHEADER_ID = :ID AND "
                           "(%1_DURCHSCHNITT IS DISTINCT FROM 'J' OR %1_RINGE IS DISTINCT FROM :RINGE OR "
                           "%2_RINGE IS DISTINCT FROM 0 OR %1_PUNKTE IS DISTINCT FROM 2 OR %2_PUNKTE IS DISTINCT FROM 0)")
                .arg(seite, gegner));
    q.setParam(QStringLiteral("RINGE"), durchschnitt);
    q.setParam(QStringLiteral("ID"), ergebnisHeaderId);
    q.execute();
    // The commit is reached only after execute returns.
    transaction.commit();
}

} // namespace ErgebnisRules
