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
    // the build goes on to its end; false when it stopped before, without an extract. A build
    // with failures does not reach StepEnd: a new database that is not whole is removed (only
    // one this build made), and a notice says either way how many statements failed.
    bool Build(const QStringList &tables);
    // Statements of the build that failed (a creation that failed counts as one).
    int failedStatements() const { return m_failed; }

    // Writes the extract, owner-only: it holds every row, password hashes included. False when
    // it cannot be written; throws DbError when the open database cannot be read.
    bool exportStructure(const QStringList &tables);
    // Creates the new database and runs the extract in it; nothing without a readable extract.
    // Throws DbError when the file cannot be created or opened.
    void createDatabase();
    // Every copied season has no companion database yet; without the seasons the settings row
    // names no active season.
    void resetCompanionFlag(bool withSeasons);
    // After a build with failed statements: keeps a whole new database, removes one that is not
    // whole where this build made it, and says so.
    void judgeFailedBuild();

private:
    ConnectionParams newDatabaseParams() const;
    void log(const QString &line);
    void notice(const QString &text);
    // The new database this build made goes (dropped through the engine on a server); false
    // when it cannot, or when there is none of this build's.
    bool removeNewDatabase();

    Connection &m_source;
    QString m_password;
    QString m_newPath;
    QString m_extractFile;
    int m_failed = 0;
    bool m_created = false;
    bool m_removed = false;
};
