#pragma once

#include "Connection.h"

#include <QString>
#include <QStringList>

#include <functional>

// Makes a new database beside the open one for a new start: the schema in force, the sequence
// values of the open one's generators and the rows of a chosen set of tables. The copy goes
// through an extract script ("Extract.sql" in the database's folder) that is removed afterwards.
class DatabaseCopy
{
public:
    enum Step { StepStart, StepExport, StepCreate, StepEnd };

    // The tables whose rows are copied with the master data, and those copied without it.
    static const QStringList &MasterDataTables();
    static const QStringList &BaseTables();

    // Fixes the new file beside the open one (its base name + "_Neu", made unique) and deletes
    // an extract left from before. `password` opens the new database.
    DatabaseCopy(Connection &source, const QString &password);

    QString newDatabasePath() const { return m_newPath; }
    QString extractFile() const { return m_extractFile; }

    // Told each step as the build reaches it.
    std::function<void(int step)> onStep;
    // Told when a script run (the export, the build) starts and ends; the log starts afresh
    // with each.
    std::function<void(bool running)> onScriptRun;
    // The log: every statement of the build, each failed one with its error, other failures.
    std::function<void(const QString &line)> onLog;
    // A notice for the user: a failed export, a missing extract.
    std::function<void(const QString &text)> onNotice;

    // The whole build with the rows of `tables`. Failures while building stand in the log and
    // the build goes on to its end; false when it stopped before, without an extract.
    bool Build(const QStringList &tables);

    // Writes the extract, owner-only: it holds every row, password hashes included. False when
    // it cannot be written; throws DbError when the open database cannot be read.
    bool exportStructure(const QStringList &tables);
    // Creates the new database and runs the extract in it; nothing without a readable extract.
    // Throws DbError when the file cannot be created or opened.
    void createDatabase();
    // Every copied season has no companion database yet; without the seasons the settings row
    // names no active season.
    void resetCompanionFlag(bool withSeasons);

private:
    ConnectionParams newDatabaseParams() const;
    void log(const QString &line);

    Connection &m_source;
    QString m_password;
    QString m_newPath;
    QString m_extractFile;
};
