#pragma once

#include "Connection.h"
#include "ScriptRunner.h"

#include <QString>

#include <functional>

// The season as the companion database describes it.
struct CompanionSeason {
    int saisonId = 0;
    int disziplinId = 0;
    int gauId = 0;
    QString bezeichnung;
    int sportjahr = 0;
    int gaunr = 0;
    QString wettkampfnr;
};

// The companion's manual evaluation, written into its settings row.
struct CompanionSettings {
    int auswerttyp = 0;
    double grossterRing = 10;
    int schusszahl1 = 15;
    int schusszahl2 = 15;
};

// The companion's table being filled and the rows written to it so far (from 1).
enum class CompanionTable { Wettkaempfe, Paesse, Saison, Zugang };
using CompanionProgress = std::function<void(CompanionTable table, int count)>;

// Reads the season with its district and discipline; throws AppError when it does not exist.
CompanionSeason ReadCompanionSeason(Connection &main, int saisonId);

// The season's name when the sport year occurs in it, else the name followed by the year.
QString ProposeCompanionDbName(const QString &bezeichnung, int sportjahr);
// Keeps - 0-9 A-Z _ a-z of the typed name and appends ".FDB"; empty when no character is left.
QString CompanionDbFileName(const QString &entered);

// Below the program folder: "Vandrello/Quelle/OFFLINEMELDER.FDB" and "Vandrello/Ziel".
QString CompanionTemplatePath();
QString CompanionTargetFolder();

// Builds the empty companion database (the template) at path from the shipped table scripts.
void CreateCompanionTemplate(const ConnectionParams &params, const ScriptCallbacks &callbacks = {});

// Throws AppError naming the first pass that has two second clubs in the discipline.
void CheckSecondClubsUnique(Connection &main, int disziplinId);

// Writes the season's matches, passes, the season, the district's access codes and the
// settings into the open companion database, all in one transaction: an error writes nothing.
void FillCompanionDatabase(Connection &main, Connection &companion, const CompanionSeason &season,
                           const CompanionSettings &settings, const CompanionProgress &progress = {});

// Marks the season as exported, which locks its leagues, teams and schedule.
void MarkCompanionExported(Connection &main, int saisonId);

// The whole build: copies the template to targetPath, opens it with companionParams (its path
// set here), fills it and marks the season. On any failure the target file is removed again,
// the season stays unmarked and the error is rethrown. connected is told after the login.
void BuildCompanionDatabase(Connection &main, const QString &templatePath, const QString &targetPath,
                            ConnectionParams companionParams, const CompanionSeason &season,
                            const CompanionSettings &settings, const std::function<void()> &connected = {},
                            const CompanionProgress &progress = {});

// The archive next to the database: its path with the extension ".zip".
QString CompanionArchivePath(const QString &databasePath);
// Packs the database as the archive's only entry under its bare name (level 9) and returns
// the archive's path; an older archive of that name is replaced.
QString PackCompanionDatabase(const QString &databasePath);
