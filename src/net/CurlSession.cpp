#include "CurlSession.h"

#include "NetError.h"
#include "NetLibraries.h"
#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {
void EnsureCurlGlobal()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    Q_UNUSED(done)
}

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kResponseTimeoutSeconds = 120;
constexpr int kPollMilliseconds = 20;
// Longer than this without events, and libcurl is inside a wait of its own.
constexpr qint64 kLateEventsMilliseconds = 100;

QString Masked(const QString &verb, const QString &line)
{
    return line.left(verb.size()) + QStringLiteral(" ****");
}

// What a refusal of this command means; "" is the server's greeting.
NetFailure RefusedCommandFailure(NetService service, const QString &verb)
{
    if (verb.isEmpty() || verb == QLatin1String("EHLO") || verb == QLatin1String("HELO"))
        return NetFailure::NoConnection;
    static const QStringList login = {QStringLiteral("USER"), QStringLiteral("PASS"), QStringLiteral("AUTH"),
                                      QStringLiteral("APOP"), QStringLiteral("ACCT")};
    if (login.contains(verb))
        return NetFailure::LoginRefused;
    if (service == NetService::Ftp) {
        static const QStringList folder = {QStringLiteral("CWD"),  QStringLiteral("MKD"),  QStringLiteral("XMKD"),
                                           QStringLiteral("RMD"),  QStringLiteral("LIST"), QStringLiteral("NLST"),
                                           QStringLiteral("MLSD"), QStringLiteral("PWD")};
        static const QStringList file = {QStringLiteral("STOR"), QStringLiteral("RETR"), QStringLiteral("DELE"),
                                         QStringLiteral("APPE"), QStringLiteral("SIZE"), QStringLiteral("MDTM"),
                                         QStringLiteral("REST"), QStringLiteral("RNFR"), QStringLiteral("RNTO")};
        if (folder.contains(verb))
            return NetFailure::FolderRefused;
        if (file.contains(verb))
            return NetFailure::FileRefused;
        return NetFailure::Other;
    }
    if (service == NetService::Pop3) {
        static const QStringList message = {QStringLiteral("RETR"), QStringLiteral("TOP"), QStringLiteral("DELE"),
                                            QStringLiteral("LIST"), QStringLiteral("UIDL")};
        return message.contains(verb) ? NetFailure::FileRefused : NetFailure::Other;
    }
    if (service == NetService::Smtp) {
        static const QStringList message = {QStringLiteral("MAIL"), QStringLiteral("RCPT"), QStringLiteral("DATA")};
        return message.contains(verb) ? NetFailure::FileRefused : NetFailure::Other;
    }
    return NetFailure::Other;
}

// What libcurl's result means when no refusal explains it.
NetFailure CodeFailure(NetService service, CURLcode code, bool anyReply)
{
    if (IsTlsHandshakeFailure(code))
        return NetFailure::NoConnection;
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_USE_SSL_FAILED:
        return NetFailure::NoConnection;
    case CURLE_LOGIN_DENIED:
        return NetFailure::LoginRefused;
    case CURLE_REMOTE_ACCESS_DENIED:
        return service == NetService::Ftp ? NetFailure::FolderRefused : NetFailure::FileRefused;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_UPLOAD_FAILED:
    case CURLE_QUOTE_ERROR:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_HTTP_RETURNED_ERROR:
        return NetFailure::FileRefused;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return anyReply ? NetFailure::ConnectionLost : NetFailure::NoConnection;
    default:
        return NetFailure::Other;
    }
}
} // namespace

// ---------------------------------------------------------------- sockets and goodbyes

struct SessionSockets {
    std::mutex mutex;
    std::vector<curl_socket_t> open;
    // A request may only reuse a connection: a socket opened now fails it at once.
    std::atomic<bool> reuseOnly = false;

    bool any()
    {
        const std::lock_guard lock(mutex);
        return !open.empty();
    }

    void shutDownAll()
    {
        const std::lock_guard lock(mutex);
        for (const curl_socket_t socket : open)
            ::shutdown(socket, SHUT_RDWR);
    }
};

namespace {
// libcurl says goodbye (QUIT) while it cleans the multi handle up and waits for the answer
// without a callback: that runs on a thread of its own, and a second one cuts the connections
// once kGoodbyeMilliseconds have passed, or at once when asked to.
class Goodbye
{
public:
    Goodbye(CURLM *multi, std::shared_ptr<SessionSockets> sockets)
        : m_sockets(std::move(sockets))
    {
        m_cleanup = std::thread([this, multi] {
            curl_multi_cleanup(multi);
            {
                const std::lock_guard lock(m_mutex);
                m_done = true;
            }
            m_changed.notify_all();
        });
        m_limit = std::thread([this] {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::milliseconds(kGoodbyeMilliseconds), [this] { return m_done || m_cut; });
            if (!m_done)
                m_sockets->shutDownAll();
        });
    }

    ~Goodbye()
    {
        m_cleanup.join();
        m_limit.join();
    }

    Goodbye(const Goodbye &) = delete;
    Goodbye &operator=(const Goodbye &) = delete;

    bool done()
    {
        const std::lock_guard lock(m_mutex);
        return m_done;
    }

    // Waits until the goodbye is over, `ms` at most.
    void waitFor(int ms)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; });
    }

    // The connections go now.
    void cut()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_cut = true;
        }
        m_changed.notify_all();
    }

private:
    std::shared_ptr<SessionSockets> m_sockets;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_cut = false;
    std::thread m_cleanup;
    std::thread m_limit;
};

// The goodbyes of sessions that are gone. Made at the first one, after libcurl and its TLS
// library were set up: the program's end waits for them before it tears those down.
class PendingGoodbyes
{
public:
    ~PendingGoodbyes() { finish(); }

    void add(std::unique_ptr<Goodbye> goodbye)
    {
        // Those over by now are joined once the lock is given back.
        std::vector<std::unique_ptr<Goodbye>> over;
        {
            const std::lock_guard lock(m_mutex);
            for (auto it = m_pending.begin(); it != m_pending.end();) {
                if ((*it)->done()) {
                    over.push_back(std::move(*it));
                    it = m_pending.erase(it);
                } else {
                    ++it;
                }
            }
            m_pending.push_back(std::move(goodbye));
        }
    }

    void finish()
    {
        std::vector<std::unique_ptr<Goodbye>> pending;
        {
            const std::lock_guard lock(m_mutex);
            pending.swap(m_pending);
        }
        // Each one joins its threads as it goes, within its limit of its start.
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Goodbye>> m_pending;
};

PendingGoodbyes &Pending()
{
    static PendingGoodbyes pending;
    return pending;
}

bool HasGoodbye(NetService service)
{
    return service != NetService::Http;
}
} // namespace

void FinishGoodbyes()
{
    Pending().finish();
}

// ---------------------------------------------------------------- SecretMasker

QString SecretMasker::outgoing(const QString &line)
{
    if (m_inAuth)
        return QStringLiteral("****");
    const QString upper = line.toUpper();
    if (upper.startsWith(QLatin1String("PASS ")))
        return Masked(QStringLiteral("PASS"), line);
    if (upper.startsWith(QLatin1String("APOP "))) {
        const int secondBlank = line.indexOf(QLatin1Char(' '), 5);
        return secondBlank < 0 ? line : line.left(secondBlank) + QStringLiteral(" ****");
    }
    if (upper.startsWith(QLatin1String("AUTH "))) {
        m_inAuth = true;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return words.size() > 2 ? words[0] + QLatin1Char(' ') + words[1] + QStringLiteral(" ****") : line;
    }
    return line;
}

void SecretMasker::incoming(const QString &line)
{
    if (!m_inAuth)
        return;
    const bool challenge = line.startsWith(QLatin1String("334")) || line.startsWith(QLatin1String("+ "))
        || line == QLatin1String("+");
    const bool continuation = line.size() > 3 && line[3] == QLatin1Char('-');
    if (!challenge && !continuation)
        m_inAuth = false;
}

bool IsRefusalReply(const QString &line)
{
    return line.startsWith(QLatin1String("-ERR")) || ReplyCode(line) >= 400;
}

int ReplyCode(const QString &line)
{
    if (line.size() < 3)
        return 0;
    bool ok = false;
    const int code = line.left(3).toInt(&ok);
    return ok && code >= 100 && code <= 599 ? code : 0;
}

// ---------------------------------------------------------------- CurlSession

CurlSession::CurlSession(NetService service)
    : m_service(service)
    , m_sockets(std::make_shared<SessionSockets>())
{
}

CurlSession::~CurlSession()
{
    // Nothing waits here for a server: a window that closes goes at once.
    if (ProgramEnding() || m_cancelled)
        dropConnections();
    else
        closeInTheBackground();
}

void CurlSession::createHandles()
{
    EnsureCurlGlobal();
    destroyHandles();
    m_multi = curl_multi_init();
    m_easy = curl_easy_init();
    if (!m_multi || !m_easy)
        throw NetError(m_service, NetFailure::Other, QStringLiteral("Die Netzwerkbibliothek konnte nicht gestartet werden."));
}

void CurlSession::destroyHandles()
{
    // The multi handle owns the open connections; cleaning it up sends the protocols' QUIT:
    // only for connections that are shut down already or have no goodbye.
    if (m_easy)
        curl_easy_cleanup(m_easy);
    if (m_multi)
        curl_multi_cleanup(m_multi);
    m_easy = nullptr;
    m_multi = nullptr;
}

void CurlSession::close()
{
    if (m_running || m_closing) {
        // Called from an event handler while a request runs or the goodbye is waited for: the
        // handles are still in use.
        m_closeRequested = m_running;
        cancel();
        return;
    }
    if (m_cancelled || ProgramEnding())
        dropConnections();
    else
        closePolitely();
    m_sockets->reuseOnly = false;
    m_masker.reset();
    m_established = false;
}

void CurlSession::drop()
{
    if (m_running || m_closing) {
        cancel();
        return;
    }
    dropConnections();
    m_sockets->reuseOnly = false;
}

void CurlSession::reuseOnly()
{
    m_sockets->reuseOnly = true;
}

void CurlSession::shutDownSockets()
{
    m_sockets->shutDownAll();
}

void CurlSession::dropConnections()
{
    // libcurl's goodbye then fails at once instead of waiting for the server.
    shutDownSockets();
    destroyHandles();
    m_masker.reset();
    m_established = false;
}

bool CurlSession::politeGoodbyeDue() const
{
    return m_multi && HasGoodbye(m_service) && m_sockets->any();
}

void CurlSession::closeInTheBackground()
{
    if (!politeGoodbyeDue()) {
        destroyHandles();
        return;
    }
    curl_easy_cleanup(std::exchange(m_easy, nullptr));
    Pending().add(std::make_unique<Goodbye>(std::exchange(m_multi, nullptr), m_sockets));
}

void CurlSession::closePolitely()
{
    if (!politeGoodbyeDue()) {
        destroyHandles();
        return;
    }
    // The events run here meanwhile; a cancel or the program's end cuts the goodbye.
    curl_easy_cleanup(std::exchange(m_easy, nullptr));
    m_closing = true;
    const auto closed = qScopeGuard([this] { m_closing = false; });
    Goodbye goodbye(std::exchange(m_multi, nullptr), m_sockets);
    bool cut = false;
    while (!goodbye.done()) {
        if (!cut && (m_cancelled || ProgramEnding())) {
            goodbye.cut();
            cut = true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        goodbye.waitFor(kPollMilliseconds);
    }
    // The program ended while the server kept its goodbye: the job stops here, unless it is on
    // its way out already.
    if (cut && ProgramEnding() && std::uncaught_exceptions() == 0)
        throw ProgramEnd();
}

CURL *CurlSession::prepare()
{
    if (m_running)
        throw NetError(m_service, NetFailure::Other, QStringLiteral("Es läuft bereits eine Übertragung."));
    // At each request, not with the window that holds the session: a library that cannot be
    // loaded fails that request with its own words, and one installed meanwhile is found.
    RequireCurl();
    if (!m_easy || !m_multi)
        createHandles();
    curl_easy_reset(m_easy);
    m_sink = nullptr;
    m_source = nullptr;
    m_uploading = false;
    m_errorBuffer[0] = '\0';
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(m_easy, CURLOPT_VERBOSE, 1L); // the debug callback sees the dialogue only when verbose
    curl_easy_setopt(m_easy, CURLOPT_DEBUGFUNCTION, &CurlSession::debugCallback);
    curl_easy_setopt(m_easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &CurlSession::progressCallback);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CurlSession::writeCallback);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_READFUNCTION, &CurlSession::readCallback);
    curl_easy_setopt(m_easy, CURLOPT_READDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(m_easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutSeconds);
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETFUNCTION, &CurlSession::openSocket);
    curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETDATA, m_sockets.get());
    curl_easy_setopt(m_easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlSession::closeSocket);
    curl_easy_setopt(m_easy, CURLOPT_CLOSESOCKETDATA, m_sockets.get());
    return m_easy;
}

void CurlSession::receiveWith(std::function<bool(const char *, size_t)> sink)
{
    m_sink = std::move(sink);
}

void CurlSession::receiveInto(QByteArray *buffer)
{
    m_sink = [buffer](const char *data, size_t size) {
        buffer->append(data, qsizetype(size));
        return true;
    };
}

void CurlSession::sendFrom(QIODevice *device, qint64 size)
{
    m_uploading = true;
    curl_easy_setopt(m_easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    m_source = [device](char *buffer, size_t max) -> size_t {
        const qint64 n = device->read(buffer, qint64(max));
        return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
    };
}

void CurlSession::sendBytes(const QByteArray *bytes)
{
    m_uploading = true;
    curl_easy_setopt(m_easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes->size()));
    auto offset = std::make_shared<qsizetype>(0);
    m_source = [bytes, offset](char *buffer, size_t max) -> size_t {
        const qsizetype n = std::min<qsizetype>(qsizetype(max), bytes->size() - *offset);
        memcpy(buffer, bytes->constData() + *offset, size_t(n));
        *offset += n;
        return size_t(n);
    };
}

CURLcode CurlSession::performRaw()
{
    // Nothing new starts once the program ends.
    if (ProgramEnding())
        throw ProgramEnd();
    m_running = true;
    m_cancelled = false;
    m_begun = false;
    m_lastDone = -1;
    m_lastReply.clear();
    m_refusal.clear();
    const auto finish = qScopeGuard([this] {
        curl_multi_remove_handle(m_multi, m_easy);
        m_running = false;
        // A transfer stopped half way may have left a connection that still waits for a reply.
        if (m_cancelled || ProgramEnding())
            dropConnections();
        if (m_begun && events.end)
            events.end();
        if (m_closeRequested) {
            m_closeRequested = false;
            close();
        }
    });
    m_anyReply = false;
    m_lastCommand.clear();
    m_refusedCommand.clear();
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    m_sinceEvents.start();
    for (;;) {
        // A transfer to be stopped gets one more turn, in which the progress callback stops it:
        // libcurl then drops the connection without another word. Left to itself, a transfer
        // taken away half way would still be ended the polite way, which waits for the server.
        const bool stopping = m_cancelled || ProgramEnding();
        int stillRunning = 0;
        if (curl_multi_perform(m_multi, &stillRunning) != CURLM_OK)
            return CURLE_FAILED_INIT;
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
                // The program's end, not a failed or a finished transfer: what waited for it
                // ends with the program and reports nothing.
                if (ProgramEnding())
                    throw ProgramEnd();
                if (message->data.result == CURLE_OK) {
                    m_established = true;
                    return CURLE_OK;
                }
                return message->data.result;
            }
        }
        if (stopping) {
            if (ProgramEnding())
                throw ProgramEnd();
            return CURLE_ABORTED_BY_CALLBACK;
        }
        curl_multi_poll(m_multi, nullptr, 0, kPollMilliseconds, nullptr);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_sinceEvents.restart();
    }
}

void CurlSession::perform()
{
    const CURLcode code = performRaw();
    if (code != CURLE_OK)
        throw failure(code);
}

NetError CurlSession::failure(CURLcode code) const
{
    return NetError(m_service, failureKind(code), failureText(code));
}

NetFailure CurlSession::failureKind(CURLcode code) const
{
    if (m_cancelled || code == CURLE_ABORTED_BY_CALLBACK)
        return NetFailure::Cancelled;
    NetFailure kind = m_refusal.isEmpty() ? NetFailure::Other : RefusedCommandFailure(m_service, m_refusedCommand);
    if (kind == NetFailure::Other)
        kind = CodeFailure(m_service, code, m_anyReply);
    if (kind == NetFailure::NoConnection && m_established)
        kind = NetFailure::ConnectionLost;
    return kind;
}

void CurlSession::cancel()
{
    m_cancelled = true;
    // libcurl would still say goodbye on a connection it was waiting on, and wait for that too.
    if (m_running || m_closing)
        shutDownSockets();
}

bool CurlSession::stopping() const
{
    return m_cancelled || ProgramEnding();
}

QString CurlSession::failureText(CURLcode code) const
{
    if (m_cancelled || code == CURLE_ABORTED_BY_CALLBACK)
        return QStringLiteral("Übertragung abgebrochen");
    if (!m_refusal.isEmpty())
        return m_refusal;
    if (m_errorBuffer[0])
        return QString::fromLocal8Bit(m_errorBuffer);
    return QString::fromLatin1(curl_easy_strerror(code));
}

void CurlSession::dialogueLine(bool incoming, const QString &line)
{
    if (incoming) {
        m_anyReply = true;
        m_lastReply = line;
        if (IsRefusalReply(line)) {
            m_refusal = line;
            m_refusedCommand = m_lastCommand;
        }
        m_masker.incoming(line);
    } else if (!line.startsWith(QLatin1String("QUIT"), Qt::CaseInsensitive)) {
        // A refusal the client got past (EPSV before PASV, say) is no reason for a later failure.
        m_refusal.clear();
        m_lastCommand = line.section(QLatin1Char(' '), 0, 0).toUpper();
    }
    if (onDialogue)
        onDialogue(incoming, line);
    if (onProtocolLine)
        onProtocolLine(incoming ? QStringLiteral("< ") + line : QStringLiteral("> ") + m_masker.outgoing(line));
}

int CurlSession::debugCallback(CURL *, curl_infotype type, char *data, size_t size, void *self)
{
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;
    auto *session = static_cast<CurlSession *>(self);
    const QString text = QString::fromUtf8(data, qsizetype(size));
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            session->dialogueLine(type == CURLINFO_HEADER_IN, line);
    }
    return 0;
}

void CurlSession::progress(qint64 total, qint64 done)
{
    if (!m_begun && (total > 0 || done > 0)) {
        m_begun = true;
        if (events.begin)
            events.begin(total, m_uploading);
    }
    if (m_begun && done != m_lastDone) {
        m_lastDone = done;
        if (events.work)
            events.work(done, total);
    }
}

void CurlSession::runLateEvents()
{
    if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kLateEventsMilliseconds)
        return;
    // Nothing here throws: every slot runs guarded.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_sinceEvents.restart();
}

int CurlSession::progressCallback(void *self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                  curl_off_t ulnow)
{
    auto *session = static_cast<CurlSession *>(self);
    // libcurl calls this about once a second while it waits for a reply on its own (the one
    // after an upload's data, the answer to QUIT): the window paints and the abort button works.
    session->runLateEvents();
    if (session->stopping())
        return 1;
    if (session->m_uploading)
        session->progress(qint64(ultotal), qint64(ulnow));
    else
        session->progress(qint64(dltotal), qint64(dlnow));
    return session->stopping() ? 1 : 0;
}

size_t CurlSession::writeCallback(char *data, size_t size, size_t count, void *self)
{
    auto *session = static_cast<CurlSession *>(self);
    const size_t bytes = size * count;
    if (!session->m_sink)
        return bytes;
    return session->m_sink(data, bytes) ? bytes : 0;
}

size_t CurlSession::readCallback(char *buffer, size_t size, size_t count, void *self)
{
    auto *session = static_cast<CurlSession *>(self);
    if (!session->m_source)
        return 0;
    return session->m_source(buffer, size * count);
}

curl_socket_t CurlSession::openSocket(void *data, curlsocktype, curl_sockaddr *address)
{
    auto *sockets = static_cast<SessionSockets *>(data);
    if (sockets->reuseOnly)
        return CURL_SOCKET_BAD;
    const int socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket < 0)
        return CURL_SOCKET_BAD;
    {
        const std::lock_guard lock(sockets->mutex);
        sockets->open.push_back(socket);
    }
    // The program's end shuts it down from the signal handler: no wait for a server outlasts it.
    AddEndSocket(socket);
    return socket;
}

int CurlSession::closeSocket(void *data, curl_socket_t socket)
{
    // Called on the thread of a goodbye too, also once the session is gone.
    RemoveEndSocket(socket);
    auto *sockets = static_cast<SessionSockets *>(data);
    {
        const std::lock_guard lock(sockets->mutex);
        std::erase(sockets->open, socket);
    }
    return ::close(socket);
}

bool IsTlsHandshakeFailure(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return true;
    default:
        return false;
    }
}
