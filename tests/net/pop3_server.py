"""A small POP3 server for the tests: the files of --maildir, sorted by name, are the messages.
Prints "PORT <n>". Messages marked with DELE are removed when the session ends with QUIT.
Every successful login appends a line to --log."""
import argparse
import os
import socketserver


class Session(socketserver.StreamRequestHandler):
    def send(self, line):
        self.wfile.write(line.encode("latin-1") + b"\r\n")

    def messages(self):
        names = sorted(n for n in os.listdir(self.server.maildir) if not n.startswith("."))
        return [os.path.join(self.server.maildir, n) for n in names]

    def handle(self):
        self.send("+OK POP3 test server ready")
        user = None
        logged_in = False
        files = []
        deleted = set()
        while True:
            raw = self.rfile.readline()
            if not raw:
                return  # dropped without QUIT: nothing is deleted
            words = raw.decode("latin-1").rstrip("\r\n").split(" ")
            command, params = words[0].upper(), words[1:]
            if command == "CAPA":
                self.wfile.write(b"+OK\r\nUSER\r\nTOP\r\n.\r\n")
            elif command == "USER":
                user = params[0] if params else None
                self.send("+OK")
            elif command == "PASS":
                if user == self.server.user and " ".join(params) == self.server.password:
                    logged_in = True
                    files = self.messages()
                    with open(self.server.log, "a") as f:
                        f.write("LOGIN\n")
                    self.send("+OK angemeldet")
                else:
                    self.send("-ERR Anmeldung abgelehnt")
            elif command == "QUIT":
                for index in deleted:
                    os.remove(files[index])
                self.send("+OK bye")
                return
            elif not logged_in:
                self.send("-ERR erst anmelden")
            elif command == "NOOP":
                self.send("+OK")
            elif command == "STAT":
                live = [i for i in range(len(files)) if i not in deleted]
                self.send("+OK %d %d" % (len(live), sum(os.path.getsize(files[i]) for i in live)))
            elif command in ("RETR", "TOP", "DELE", "LIST"):
                self.numbered(command, params, files, deleted)
            else:
                self.send("-ERR unbekannt")

    def numbered(self, command, params, files, deleted):
        try:
            index = int(params[0]) - 1
        except (IndexError, ValueError):
            self.send("-ERR Nummer fehlt")
            return
        if index < 0 or index >= len(files) or index in deleted:
            self.send("-ERR keine solche Nachricht")
            return
        if command == "DELE":
            deleted.add(index)
            self.send("+OK markiert")
            return
        if command == "LIST":
            self.send("+OK %d %d" % (index + 1, os.path.getsize(files[index])))
            return
        with open(files[index], "rb") as f:
            data = f.read()
        if command == "TOP":
            head, _, body = data.partition(b"\r\n\r\n")
            lines = int(params[1]) if len(params) > 1 else 0
            data = head + b"\r\n\r\n" + b"\r\n".join(body.split(b"\r\n")[:lines]) if lines else head + b"\r\n\r\n"
        if data.endswith(b"\r\n"):
            data = data[:-2]
        self.wfile.write(b"+OK\r\n")
        for line in data.split(b"\r\n"):
            self.wfile.write((b"." + line if line.startswith(b".") else line) + b"\r\n")
        self.wfile.write(b".\r\n")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--maildir", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--log", required=True)
    args = p.parse_args()
    socketserver.ThreadingTCPServer.allow_reuse_address = True
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Session)
    server.maildir, server.user, server.password, server.log = args.maildir, args.user, args.password, args.log
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
