#pragma once

// A large district season for benchmarks, generated the same way on every run.
//
// Two seasons (sport years 2024 and 2025) of one discipline with 120 clubs, a bye club "Frei"
// and 3,000 passes. Each season has five leagues with 19 groups: 18 groups of 8 teams (14
// rounds, home and away) and one group of 10 teams (18 rounds, so rounds beyond 14 occur);
// the last league counts 300 rings, the others 400. That makes 308 teams, 2,196 matches,
// about 2,140 result reports (some matches are not reported yet) and about 28,600 shooter
// rows: 6 or 7 shooters a side, four of them counting, some out of competition, some without
// rings, regular shooters flagged, a few no-shows with an average result of the other side.
// The later season is the active one.
//
//     ConnectionParams params;
//     params.path = dir.filePath("large.fdb");
//     const LargeSeason season = CreateLargeSeasonDatabase(params);
//     // ... measure on season.saisonId

#include "Connection.h"

#include <QList>

struct LargeSeason {
    int saisonId = 0;   // the later, active season
    int vorjahrId = 0;  // the earlier season
    QList<int> groupIds;  // groups of saisonId, in league and group order
    QList<int> teamIds;   // teams of saisonId
    QList<int> passIds;   // every pass
    // Counts over both seasons.
    int passes = 0;
    int teams = 0;
    int matches = 0;
    int reports = 0;
    int shooterRows = 0;
};

// The district above, or a tiny one of the same kind for smoke runs of the benchmarks: 12
// clubs, two leagues of one group each (8 and 10 teams), about 290 matches a season.
enum class LargeSeasonSize { District, Tiny };

// Loads the season into an empty database at the structure in force (one transaction) and
// makes it the active season. The generators are moved past the keys used.
LargeSeason LoadLargeSeason(Connection &connection, LargeSeasonSize size = LargeSeasonSize::District);

// Creates a new database with the schema in force and loads the season into it; its indexes
// are then brought up to date the way the program does after a job that writes many rows.
LargeSeason CreateLargeSeasonDatabase(const ConnectionParams &params, LargeSeasonSize size = LargeSeasonSize::District);
