#pragma once

#include "NetError.h"
#include "TransferEvents.h"

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

#include <QElapsedTimer>

#include <functional>
#include <memory>

class QIODevice;
struct SessionSockets;

// The polite goodbye (QUIT) waits this long at most for the server's answer; then the
// connection is cut.
constexpr int kGoodbyeMilliseconds = 5000;

// Waits for the goodbyes of sessions destroyed while connected, which run on threads of their
// own: each ends within kGoodbyeMilliseconds of its start. The program's end waits so too.
void FinishGoodbyes();

// Keeps passwords out of a protocol display: the argument of PASS, the AUTH initial response
// and every line the client sends during an AUTH exchange become "****".
class SecretMasker
{
public:
    QString outgoing(const QString &line);
    void incoming(const QString &line);
    void reset() { m_inAuth = false; }

private:
    bool m_inAuth = false;
};

// A server reply line that refuses: "4xx"/"5xx" (SMTP, FTP) or "-ERR" (POP3).
bool IsRefusalReply(const QString &line);
// The three-digit code of a reply line, 0 when it has none.
int ReplyCode(const QString &line);
// The handshake of TLS failed: no encrypted connection came about (a certificate that does not
// verify, no common cipher).
bool IsTlsHandshakeFailure(CURLcode code);

// One client session on libcurl. Requests run one at a time on the UI thread; connections
// stay open between requests (FTP and POP3 sessions rely on that) until close().
// While a request runs the event loop keeps running, so the window stays responsive and
// an event handler may cancel(); libcurl's own waits for a reply (the one after an upload's
// data, say) run the events from the progress callback. The window whose code runs the request
// holds itself for it (BusyWindow), so that the user can neither close nor reuse it meanwhile.
// A request cancelled or broken off by the program's end drops its connections without a word:
// no QUIT, nothing waits for the server. The goodbye of a session closed or destroyed while
// connected runs on a thread of its own and is cut after kGoodbyeMilliseconds.
class CurlSession
{
public:
    explicit CurlSession(NetService service);
    ~CurlSession();
    CurlSession(const CurlSession &) = delete;
    CurlSession &operator=(const CurlSession &) = delete;

    // Starts a new request: every option back to the session's common ones.
    CURL *prepare();
    // The response body goes to a callback (false stops the transfer) or into a buffer.
    void receiveWith(std::function<bool(const char *data, size_t size)> sink);
    void receiveInto(QByteArray *buffer);
    // The request body comes from an open device or from bytes that outlive the request.
    void sendFrom(QIODevice *device, qint64 size);
    void sendBytes(const QByteArray *bytes);

    // Runs the prepared request; throws NetError when it fails or is cancelled, ProgramEnd
    // (the connection dropped) when the program ends meanwhile.
    void perform();
    // The NetError perform() throws for libcurl's result.
    NetError failure(CURLcode code) const;
    // What failed, judged by the refused command or else by libcurl's result.
    NetFailure failureKind(CURLcode code) const;
    // Like perform() but hands back libcurl's result instead of throwing NetError.
    CURLcode performRaw();

    void cancel();
    bool running() const { return m_running; }
    bool cancelled() const { return m_cancelled; }
    // Ends every connection of the session the polite way (QUIT) and starts afresh; while a
    // request runs, that request is cancelled and the session closes once it has unwound.
    // The goodbye is waited for with the events running, kGoodbyeMilliseconds at most:
    // cancel() and the program's end drop the connections instead (ProgramEnd follows when the
    // program ended during the wait).
    void close();
    // Ends every connection at once without a word (after a goodbye of the client's own).
    void drop();
    // From now on until the next close() or drop(), a request opens no new connection: one
    // that finds none to reuse fails at once.
    void reuseOnly();

    // Why a request failed, as the user should read it: the server's refusal when there was one.
    QString failureText(CURLcode code) const;
    // The server's last reply line during the last request.
    const QString &lastReply() const { return m_lastReply; }
    // The refusal that answered the last command sent (QUIT aside), empty when none.
    const QString &refusal() const { return m_refusal; }
    // A request has succeeded since the session was (re)started: a connection that cannot be
    // made now was lost, not refused.
    bool established() const { return m_established; }
    NetService service() const { return m_service; }

    // The server dialogue with secrets masked: "> " what was sent, "< " what came back.
    std::function<void(const QString &line)> onProtocolLine;
    // The same dialogue unmasked, for clients that follow the conversation; never to be shown.
    std::function<void(bool incoming, const QString &line)> onDialogue;
    TransferEvents events;

private:
    static int debugCallback(CURL *, curl_infotype type, char *data, size_t size, void *self);
    static int progressCallback(void *self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                curl_off_t ulnow);
    static size_t writeCallback(char *data, size_t size, size_t count, void *self);
    static size_t readCallback(char *buffer, size_t size, size_t count, void *self);
    static curl_socket_t openSocket(void *self, curlsocktype purpose, curl_sockaddr *address);
    static int closeSocket(void *self, curl_socket_t socket);

    // Cancelled, or the program ends: the transfer that runs is to stop.
    bool stopping() const;
    void createHandles();
    void destroyHandles();
    // Shuts down every socket, so that what still waits on one ends at once.
    void shutDownSockets();
    // The connections go without a goodbye.
    void dropConnections();
    // Open connections that have a goodbye to say.
    bool politeGoodbyeDue() const;
    // The polite goodbye, sent by libcurl on another thread while the events run here.
    void closePolitely();
    // The polite goodbye on a thread of its own, waited for by nobody here.
    void closeInTheBackground();
    // Runs the events when libcurl has kept them waiting (one of its own waits for a reply).
    void runLateEvents();
    void dialogueLine(bool incoming, const QString &line);
    void progress(qint64 total, qint64 done);

    NetService m_service;
    CURLM *m_multi = nullptr;
    CURL *m_easy = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::function<bool(const char *, size_t)> m_sink;
    std::function<size_t(char *, size_t)> m_source;
    bool m_uploading = false;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_begun = false;
    bool m_closeRequested = false;
    bool m_closing = false;
    QElapsedTimer m_sinceEvents;
    // The open sockets of the session's connections, shared with the thread of a goodbye, on
    // which libcurl closes them, also after the session is gone.
    std::shared_ptr<SessionSockets> m_sockets;
    qint64 m_lastDone = -1;
    bool m_established = false;
    bool m_anyReply = false;
    QString m_lastReply;
    QString m_refusal;
    // The verb of the last command sent and of the one the refusal answered ("" for the greeting).
    QString m_lastCommand;
    QString m_refusedCommand;
    SecretMasker m_masker;
};
