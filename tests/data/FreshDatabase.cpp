/*
 * Gives each test a private empty database by copying one template file, which the first caller in
 * any test process builds from the schema scripts into a cache folder named after a hash of those
 * scripts. EmptyDatabaseTemplate builds at most once per process, and BuildTemplate makes test
 * processes wait on a lock file and builds under a side name before renaming. FreshDatabase copies
 * the template into its own temporary folder and opens a connection only on first use. The
 * remaining helpers give TCP parameters for the test server and check whether the index statistics
 * of a table are current.
 */
#include "FreshDatabase.h"

#include "EmptyDatabase.h"
#include "Query.h"
#include "Readini.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMap>

#include <stdexcept>

namespace {

// The template is named after the schema it holds, so a changed script builds a new one.
QString SchemaFingerprint()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const SchemaScript &script : SchemaScripts()) {
        hash.addData(script.name.toUtf8());
        hash.addData(script.text.toUtf8());
    }
    // The first sixteen hex digits of the hash, 64 bits, go into the file name.
    return QString::fromLatin1(hash.result().toHex().left(16));
}

QString BuildTemplate()
{
    const QString folder = QStringLiteral(TNX_TEST_DB_CACHE);
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/empty-") + SchemaFingerprint() + QStringLiteral(".fdb");

    // Test processes run side by side; one builds, the others wait for it.
    QLockFile lock(path + QStringLiteral(".lock"));
    // A stale time of 0 keeps a long build from being taken over because of its age; lock() waits
    // until the holder releases the lock.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        throw std::runtime_error("cannot lock the template database");
    if (QFile::exists(path))
        return path;

    // The template is built under a side name and then renamed, so the final path exists only once
    // the build is complete; leftovers of a broken build are removed first.
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    ConnectionParams params;
    params.path = building;
    CreateEmptyDatabase(params);
    if (!QFile::rename(building, path))
        throw std::runtime_error("cannot move the template database into place");
    return path;
}

} // namespace

QString EmptyDatabaseTemplate()
{
    // A local static is built once per process; if BuildTemplate throws, the next call tries
    // again.
    static const QString path = BuildTemplate();
    return path;
}

// m_dir is declared before m_path, so the folder already exists when its path is taken.
FreshDatabase::FreshDatabase()
    : m_path(m_dir.filePath(QStringLiteral("TEST.FDB")))
{
    if (!QFile::copy(EmptyDatabaseTemplate(), m_path))
        throw std::runtime_error("cannot copy the template database");
}

// m_connection is declared last and so is destroyed first, which closes the connection before
// m_dir removes the copy.
FreshDatabase::~FreshDatabase() = default;

ConnectionParams FreshDatabase::params() const
{
    ConnectionParams params;
    params.path = m_path;
    return params;
}

Connection &FreshDatabase::connection()
{
    if (!m_connection) {
        m_connection = std::make_unique<Connection>();
        m_connection->open(params());
    }
    return *m_connection;
}

QString TestServerPort()
{
    return qEnvironmentVariable("TORNALBEX_TEST_FB_PORT");
}

ConnectionParams TestServerParams(const QString &path)
{
    ReadWriteSecurityIni(kIniRead);
    ConnectionParams params;
    params.protocol = ConnectionParams::Protocol::Tcp;
    params.server = QStringLiteral("127.0.0.1");
    params.port = TestServerPort();
    params.path = path;
    params.password = DataBasePasswort;
    return params;
}

bool IndexFiguresCurrent(Connection &connection, const QString &table)
{
    const auto figures = [&] {
        QMap<QString, double> byIndex;
        Query q(connection, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME), RDB$STATISTICS FROM RDB$INDICES "
                                           "WHERE RDB$RELATION_NAME = :T"));
        q.setParam(QStringLiteral("T"), table);
        q.open();
        while (q.next())
            byIndex.insert(q.value(0).toString(), q.value(1).toDouble());
        return byIndex;
    };
    const QMap<QString, double> stored = figures();
    for (const QString &index : stored.keys())
        connection.execute(QStringLiteral("SET STATISTICS INDEX %1").arg(index));
    // A table without indexes gives false; otherwise every stored figure must equal the one just
    // counted.
    return !stored.isEmpty() && figures() == stored;
}
