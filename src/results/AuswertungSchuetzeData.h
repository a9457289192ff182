#pragma once

#include <QDate>
#include <QString>

#include <vector>

class Connection;

// The course of one shooter's season and the voiding of a result, without widgets.

// The history of a pass number in a season, match by match.
extern const QString kSqlSchuetzeWettkampfInfo;
// The pass of a number.
extern const QString kSqlSchuetzeName;
// Every row of one report and one team (the shooter's own row included).
extern const QString kSqlDurchgangSchuetzen;

// AENDERUNGSGRUND holds this many characters.
constexpr int kAenderungsgrundLaenge = 50;

struct SchuetzeWettkampf {
    QDate wettkampftag;
    int durchgangNr = 0;
    double ringe = 0.0;
    QString ak, st, mw, geaendert, aenderungsgrund;
    QString liga, mannschaft;
    int ergebnismeldungId = 0;
    int mannschaftId = 0;
    int ergebnisheaderId = 0;
};

std::vector<SchuetzeWettkampf> SchuetzeWettkampfInfo(Connection &connection, int passNr, int saisonId);

// The comment line of the evaluation's title band; an empty name and club for an unknown pass.
QString SchuetzeKommentar(int passNr, const QString &schuetze, const QString &verein);

// The shooter and round a voiding would change, for the question before it:
// "Schütze 70001-Huber, Anna" and "Durchgang 1 am 26.09.2025, Kreisliga 1, SV Nord 1: 280 Ringe".
QString RingeLoeschenZiel(Connection &connection, int ergebnismeldungId);

// Voids one result row: rings 0, GEAENDERT "J", the reason. The row trigger recomputes the
// report's sides; GEPRUEFT stays as it is. A reason longer than the column is refused
// (AppError) before anything changes. False when there is no such row.
bool RingeLoeschen(Connection &connection, int ergebnismeldungId, const QString &grund);
