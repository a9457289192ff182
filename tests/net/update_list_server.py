"""The web server's update list for the tests: answers GET .../getalldat.php?pfad=<discipline>/<year>
over the folders below --root (the FTP server's data folder) with one <fl> element a line per file
of the folder, as the web server does; a missing folder lists nothing. While the file
"getalldat.status" lies in --root, every answer carries the status code written in it.
Prints "PORT <n>"."""
import argparse
import functools
import html
import http.server
import os
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    def __init__(self, *args, root, **kwargs):
        self.root = root
        super().__init__(*args, **kwargs)

    def log_message(self, *args):
        pass

    def answer(self, status, text):
        body = text.encode("cp1252", "replace")
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=windows-1252")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        status_file = os.path.join(self.root, "getalldat.status")
        if os.path.exists(status_file):
            with open(status_file, encoding="ascii") as f:
                self.answer(int(f.read().strip()), "<html><body>Fehler</body></html>\n")
            return
        if not url.path.endswith("/getalldat.php"):
            self.answer(404, "not found\n")
            return
        pfad = urllib.parse.parse_qs(url.query).get("pfad", [""])[0]
        folder = os.path.realpath(os.path.join(self.root, pfad))
        if os.path.commonpath([folder, os.path.realpath(self.root)]) != os.path.realpath(self.root):
            self.answer(400, "bad folder\n")
            return
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        lines = ["<html><body>"]
        for name in names:
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                lines.append('<fl size="%d">%s</fl>' % (os.path.getsize(path), html.escape(name)))
        lines.append("</body></html>")
        self.answer(200, "\n".join(lines) + "\n")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    args = p.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, root=args.root))
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
