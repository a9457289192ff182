#pragma once

#include <QVariant>

class Connection;

// "Ø-Berechnen": a side whose opponent did not appear is scored with its team's average of the
// season before the report's round (Mannschaftsdurchschnitt), the opponent with nothing. No
// widgets: the entry window asks and calls these.
namespace ErgebnisRules {

// A side's average is offered while the other side did not appear ("J").
bool DurchschnittAngeboten(bool heim, const QVariant &heimNichtAngetreten, const QVariant &gastNichtAngetreten);

// What an average of 0 needs before it is taken over: the home side asks, the guest side
// refuses it with a notice.
enum class NullDurchschnitt { Frage, Hinweis };
NullDurchschnitt BeiNullDurchschnitt(bool heim);

// Writes the average result of a side into a report in one transaction: the side's average
// mark "J", its rings the average, the opponent's rings 0, points 2:0. Where that changes the
// report its verified mark goes; a report that already holds exactly this result stays as it
// is. The database keeps rings and points as written while an average mark is set.
void DurchschnittUebernehmen(Connection &connection, int ergebnisHeaderId, bool heim, double durchschnitt);

} // namespace ErgebnisRules
