"""HTTP server for the tests: serves the files of --root, prints "PORT <n>"; a missing file is 404.
Text files go out as "text/plain; charset=iso-8859-1" to test the charset handling."""
import argparse
import functools
import http.server


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {".txt": "text/plain; charset=iso-8859-1", "": "application/octet-stream"}

    def log_message(self, *args):
        pass


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    args = p.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=args.root))
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
