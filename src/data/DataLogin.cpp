#include "DataLogin.h"

#include "DM0.h"
#include "Errors.h"
#include "Readini.h"
#include "Wexllib.h"

#include <QByteArray>

#include <cerrno>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QString kAdminEMail = QStringLiteral("admin@localhost");
} // namespace

// How long the login waits for a database server before it says so; the database client
// itself would wait minutes for a host that does not answer.
constexpr int kServerAnswerMs = 4000;

namespace {
enum class ServerReach { Answers, Refused, Silent, Unknown };

// Opens and closes a TCP connection to the server's port, waiting at most timeoutMs.
ServerReach ProbeServer(const QString &host, const QString &port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray service = (port.isEmpty() ? QStringLiteral("3050") : port).toLatin1();
    if (getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found) != 0 || !found)
        return ServerReach::Unknown;
    ServerReach result = ServerReach::Silent;
    for (addrinfo *a = found; a && result != ServerReach::Answers; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            result = ServerReach::Answers;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, timeoutMs) == 1) {
                int error = 0;
                socklen_t length = sizeof error;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                result = error == 0 ? ServerReach::Answers : ServerReach::Refused;
            }
        } else {
            result = ServerReach::Refused;
        }
        close(fd);
    }
    freeaddrinfo(found);
    return result;
}

// A server connection that cannot succeed is said in German before the client library tries.
void CheckServerAnswers(const ConnectionParams &params)
{
    if (params.protocol != ConnectionParams::Protocol::Tcp)
        return;
    const QString where = QStringLiteral("%1 (Port %2)").arg(params.server, params.port.isEmpty() ? QStringLiteral("3050") : params.port);
    switch (ProbeServer(params.server, params.port, kServerAnswerMs)) {
    case ServerReach::Silent:
        throw AppError(QStringLiteral("Der Datenbankserver %1 antwortet nicht.\nBitte prüfen Sie Server und Port in den "
                                      "Einstellungen und ob der Server läuft.").arg(where));
    case ServerReach::Refused:
        throw AppError(QStringLiteral("Der Datenbankserver %1 ist nicht erreichbar: die Verbindung wurde abgewiesen.\n"
                                      "Läuft dort ein Firebird-Server auf diesem Port?").arg(where));
    case ServerReach::Unknown:
        throw AppError(QStringLiteral("Der Datenbankserver %1 ist unbekannt.").arg(where));
    case ServerReach::Answers:
        break;
    }
}

// The server's refusal in German; its own words follow as the detail.
QString ConnectionErrorText(const std::exception &e)
{
    const auto *db = dynamic_cast<const DbError *>(&e);
    const QString detail = db ? db->driverText() : QString();
    QString german;
    if (detail.contains(QLatin1String("user name and password are not defined"), Qt::CaseInsensitive))
        german = QStringLiteral("Der Datenbankserver hat die Anmeldung abgelehnt: Benutzer oder Passwort sind falsch.\n"
                                "Das Passwort des Datenbankservers muss der Einstellung DataBasePasswort entsprechen.");
    // The embedded engine of another program holds the file: its lock fails as an I/O error too.
    else if (detail.contains(QLatin1String("already opened with engine instance"), Qt::CaseInsensitive))
        german = QStringLiteral("Die Datenbankdatei wird gerade von einem anderen Programm benutzt.\n"
                                "Bitte beenden Sie das andere Programm. Mehrere Programme arbeiten nur über "
                                "einen Datenbankserver gemeinsam an einer Datenbank.");
    else if (detail.contains(QLatin1String("I/O error"), Qt::CaseInsensitive)
             || detail.contains(QLatin1String("No such file"), Qt::CaseInsensitive))
        german = QStringLiteral("Die Datenbankdatei kann auf dem Datenbankserver nicht geöffnet werden.\n"
                                "Bitte prüfen Sie den Ordner DataBasePath und die Rechte des Servers daran.");
    else if (detail.contains(QLatin1String("network request"), Qt::CaseInsensitive))
        german = QStringLiteral("Der Datenbankserver ist nicht erreichbar.");
    if (german.isEmpty())
        return ExceptionText(e);
    return german + QStringLiteral("\n\n") + detail;
}
} // namespace

ConnectionParams LoginConnectionParams(const QString &fileName)
{
    ConnectionParams params = dmH ? dmH->coTNLX.params() : ConnectionParams();
    // "cpLocal" and "cpTCP_IP" choose the protocol; another value leaves it as it was.
    if (DataBaseProtocol == QLatin1String("cpLocal"))
        params.protocol = ConnectionParams::Protocol::Local;
    else if (DataBaseProtocol == QLatin1String("cpTCP_IP"))
        params.protocol = ConnectionParams::Protocol::Tcp;
    params.server = DataBaseServer;
    params.port = params.protocol == ConnectionParams::Protocol::Tcp ? DataBasePort : QString();
    // Folder and file are joined as they stand: the folder is stored with its closing separator.
    params.path = LocalPath(DataBasePath + fileName);
    params.password = DataBasePasswort;
    return params;
}

void LoginBuiltinAdmin()
{
    CurrentUser.Passwort = AdminZugangscode;
    CurrentUser.Kurzzeichen = QStringLiteral("@@");
    CurrentUser.Username = QStringLiteral("Admin");
    CurrentUser.PrgKey = kRechtAdmin;
    CurrentUser.EMail = kAdminEMail;
}

void LoginDisconnect()
{
    if (dmH && dmH->coTNLX.isOpen())
        dmH->Disconnect();
}

QString LoginConnectFile(const QString &fileName)
{
    if (!dmH)
        return QStringLiteral("Das Datenmodul fehlt.");
    try {
        const ConnectionParams params = LoginConnectionParams(fileName);
        CheckServerAnswers(params);
        dmH->Connect(params);
    } catch (const std::exception &e) {
        return ConnectionErrorText(e);
    }
    return {};
}

bool LoginUpdateStructure()
{
    return dmH && dmH->UpdateDBToActualVersion();
}

bool LoginWithPassword(const QString &password)
{
    return dmH && LoginByPassword(password, CurrentUser);
}
