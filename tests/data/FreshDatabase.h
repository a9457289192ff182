#pragma once

#include "Connection.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// An empty database at the structure version in force, for one test: a private copy of a
// template that the builder makes once from the embedded schema and that later tests and test
// processes share. The copy goes when the object goes.
//
//     FreshDatabase db;
//     Query q(db.connection(), "SELECT DBVERSION FROM EINSTELLUNGEN");
class FreshDatabase
{
public:
    FreshDatabase();
    ~FreshDatabase();
    FreshDatabase(const FreshDatabase &) = delete;
    FreshDatabase &operator=(const FreshDatabase &) = delete;

    QString path() const { return m_path; }
    // Embedded engine on the copy.
    ConnectionParams params() const;
    // A connection on the copy, opened on first use.
    Connection &connection();

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Connection> m_connection;
};

// Where the Firebird test server listens (scripts/test starts one on loopback); empty when none
// runs, and the test skips: "if (TestServerPort().isEmpty()) GTEST_SKIP() << kNoTestServer;".
QString TestServerPort();
inline constexpr const char *kNoTestServer =
    "TORNALBEX_TEST_FB_PORT is not set: no Firebird test server (scripts/test starts one)";
// A database file at `path` on the test server, reached over TCP with the administrator's
// password of the settings (read here from the ini). Not created yet.
ConnectionParams TestServerParams(const QString &path);

// The shared template's path; built on first use, rebuilt when the schema scripts change.
// Never open it: copy it.
QString EmptyDatabaseTemplate();

// True when the optimizer's figure of every index of `table` is what counting the keys now
// gives. The indexes are counted for it, so their figures are current afterwards in any case.
bool IndexFiguresCurrent(Connection &connection, const QString &table);
