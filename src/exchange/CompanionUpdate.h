#pragma once

#include "Connection.h"
#include "TransferEvents.h"

#include <QString>
#include <QStringList>

// Numbered data updates that keep the companion program's passes current between two of its
// databases: "DAT.<n>.upd" packed into "DAT.<n>.zip" in the discipline's year folder.

// "DAT.<n>.upd" and "DAT.<n>.zip".
QString CompanionUpdateFileName(int number);
QString CompanionUpdateArchiveName(int number);

// The server script that lists a year folder's published updates. The folder value is
// percent-encoded, so a discipline number cannot change the query.
QString CompanionUpdateListUrl(const QString &dataHttpRoot, const QString &wettkampfnr, int sportjahr);

// The next number from the script's answer: the largest number between the first and the second
// "." of every <fl> element plus 1 (an element without a number there counts as 0); 0 without any.
// Throws AppError when the next number would not fit.
int NextUpdateNumberFromPage(const QString &page);

// Fetches the list and reads the next number; an unreachable server or an error status throws NetError.
int FetchNextUpdateNumber(const QString &url, const TransferEvents &events = {});

// The update file's lines: the discipline's passes, then "[Stammschuetzen]" and the regular
// shooters of round 1 of every season as team ";" pass number.
QStringList CompanionUpdateLines(Connection &main, int disziplinId);

// Writes update number n into folder (Windows-1252, CRLF), packs it as the archive's only entry
// (level 9), removes the update file and returns the archive's path. Throws on any failure.
QString WriteCompanionUpdate(Connection &main, int disziplinId, int number, const QString &folder);

// The FTP folders the archive goes to: the root with the discipline number, then the year.
QStringList CompanionUpdateFolders(const QString &dataFtpRoot, const QString &wettkampfnr, int sportjahr);
