"""A mail or FTP server that talks like a real one up to one point of the conversation and then
holds the connection without another word, as a slow or broken server does:

    stalling_server.py smtp greeting|tls|data|dot|quit
    stalling_server.py ftp  data|stored|quit|refused
    stalling_server.py pop3 request|quit

smtp: greeting - greets, never answers EHLO; tls - offers STARTTLS, agrees, never shakes hands;
data - stops reading the message after DATA; dot - reads the message up to "." and never
replies; quit - takes the message, never answers QUIT.
ftp: data - stops reading an upload's data; stored - reads the whole upload, never sends 226;
quit - takes everything, never answers QUIT; refused - refuses every upload (553), never answers
QUIT.
pop3 (one message): request - never answers the first TOP or RETR; quit - answers everything,
never QUIT.

The point "none" holds nowhere: the server talks to the end, as a sound one does.

Prints "PORT <n>" when it listens, "HOLD" once it holds, and each command verb it receives
("GOT QUIT", say). Sockets read little at a time, so that an upload larger than a few kilobytes
fills the buffers when the server stops reading."""
import socket
import sys
import threading

PROTOCOL, POINT = sys.argv[1], sys.argv[2]
SMALL_BUFFER = 4096


def say(text):
    print(text, flush=True)


def listener():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, SMALL_BUFFER)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    return server


def hold(*connections):
    say("HOLD")
    held.extend(connections)
    threading.Event().wait()


held = []


class Lines:
    def __init__(self, connection):
        self.connection = connection
        self.buffer = b""

    def read(self):
        while b"\n" not in self.buffer:
            data = self.connection.recv(SMALL_BUFFER)
            if not data:
                return None
            self.buffer += data
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.rstrip(b"\r").decode("latin-1")

    def until_dot(self):
        # Only the end of what came is searched: a message of megabytes arrives in small pieces.
        chunks = [self.buffer]
        tail = self.buffer
        while b"\r\n.\r\n" not in tail:
            data = self.connection.recv(SMALL_BUFFER)
            if not data:
                return
            chunks.append(data)
            tail = tail[-4:] + data
        self.buffer = b"".join(chunks).split(b"\r\n.\r\n", 1)[1]


def send(connection, text):
    connection.sendall(text.encode("latin-1"))


def command(lines):
    line = lines.read()
    if line is None:
        return None, ""
    verb = line.split(" ", 1)[0].upper()
    say("GOT " + verb)
    return verb, line


def smtp(connection):
    lines = Lines(connection)
    send(connection, "220 stall ESMTP\r\n")
    while True:
        verb, _ = command(lines)
        if verb is None:
            return
        if verb in ("EHLO", "HELO"):
            if POINT == "greeting":
                hold(connection)
            send(connection, "250-stall\r\n250-STARTTLS\r\n250 8BITMIME\r\n" if POINT == "tls" else "250-stall\r\n250 8BITMIME\r\n")
        elif verb == "STARTTLS":
            send(connection, "220 go ahead\r\n")
            hold(connection)
        elif verb in ("MAIL", "RCPT", "RSET", "NOOP"):
            send(connection, "250 ok\r\n")
        elif verb == "DATA":
            send(connection, "354 go on\r\n")
            if POINT == "data":
                hold(connection)
            lines.until_dot()
            if POINT == "dot":
                hold(connection)
            send(connection, "250 queued\r\n")
        elif verb == "QUIT":
            if POINT == "quit":
                hold(connection)
            send(connection, "221 bye\r\n")
            return
        else:
            send(connection, "502 not here\r\n")


def pop3(connection):
    body = ("From: verein@example.org\r\nTo: rwk@gau.example\r\nSubject: Hallo\r\n\r\nKein Bericht.\r\n")
    lines = Lines(connection)
    send(connection, "+OK stall\r\n")
    while True:
        verb, line = command(lines)
        if verb is None:
            return
        if verb == "CAPA":
            send(connection, "+OK\r\nUSER\r\n.\r\n")
        elif verb in ("USER", "PASS", "NOOP"):
            send(connection, "+OK\r\n")
        elif verb == "STAT":
            send(connection, "+OK 1 %d\r\n" % len(body))
        elif verb == "LIST":
            send(connection, "+OK 1 %d\r\n" % len(body) if " " in line else "+OK\r\n1 %d\r\n.\r\n" % len(body))
        elif verb in ("TOP", "RETR"):
            if POINT == "request":
                hold(connection)
            send(connection, "+OK\r\n" + body + ".\r\n")
        elif verb == "QUIT":
            if POINT == "quit":
                hold(connection)
            send(connection, "+OK bye\r\n")
            return
        else:
            send(connection, "+OK\r\n")


def ftp(connection):
    lines = Lines(connection)
    files = {}
    folders = set()
    passive = None
    active = None
    send(connection, "220 stall\r\n")

    def data_connection():
        if active:
            data = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            data.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, SMALL_BUFFER)
            data.connect(active)
            return data
        return passive.accept()[0]

    while True:
        verb, line = command(lines)
        if verb is None:
            return
        argument = line.split(" ", 1)[1] if " " in line else ""
        if verb == "AUTH":
            send(connection, "500 no TLS here\r\n")
        elif verb == "USER":
            send(connection, "331 password\r\n")
        elif verb == "PASS":
            send(connection, "230 in\r\n")
        elif verb == "PWD":
            send(connection, '257 "/"\r\n')
        elif verb == "CWD":
            send(connection, "250 ok\r\n")
        elif verb == "MKD":
            folders.add(argument)
            send(connection, '257 "%s"\r\n' % argument)
        elif verb == "TYPE":
            send(connection, "200 ok\r\n")
        elif verb == "EPRT":
            fields = argument.split(argument[0])
            active, passive = (fields[2], int(fields[3])), None
            send(connection, "200 ok\r\n")
        elif verb == "PORT":
            numbers = [int(n) for n in argument.split(",")]
            active, passive = (".".join(map(str, numbers[:4])), numbers[4] * 256 + numbers[5]), None
            send(connection, "200 ok\r\n")
        elif verb in ("EPSV", "PASV"):
            active = None
            passive = listener()
            port = passive.getsockname()[1]
            if verb == "EPSV":
                send(connection, "229 Entering Extended Passive Mode (|||%d|)\r\n" % port)
            else:
                send(connection, "227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n" % (port // 256, port % 256))
        elif verb == "SIZE":
            send(connection, "550 no\r\n")
        elif verb in ("LIST", "NLST"):
            data = data_connection()
            send(connection, "150 listing\r\n")
            listing = "".join("drwxr-xr-x 1 o g 0 Jan 02 12:00 %s\r\n" % f for f in sorted(folders))
            listing += "".join("-rw-r--r-- 1 o g %d Jan 02 12:00 %s\r\n" % (s, f) for f, s in sorted(files.items()))
            data.sendall(listing.encode("latin-1"))
            data.close()
            send(connection, "226 done\r\n")
        elif verb == "STOR" and POINT == "refused":
            send(connection, "553 not allowed here\r\n")
        elif verb == "STOR":
            data = data_connection()
            send(connection, "150 go on\r\n")
            if POINT == "data":
                data.recv(SMALL_BUFFER)
                hold(connection, data)
            size = 0
            while True:
                chunk = data.recv(SMALL_BUFFER)
                if not chunk:
                    break
                size += len(chunk)
            data.close()
            files[argument] = size
            if POINT == "stored":
                hold(connection)
            send(connection, "226 stored\r\n")
        elif verb == "QUIT":
            if POINT in ("quit", "refused"):
                hold(connection)
            send(connection, "221 bye\r\n")
            return
        else:
            send(connection, "200 ok\r\n")


def main():
    server = listener()
    say("PORT %d" % server.getsockname()[1])
    talk = {"smtp": smtp, "ftp": ftp, "pop3": pop3}[PROTOCOL]
    while True:
        connection, _ = server.accept()
        threading.Thread(target=talk, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    main()
