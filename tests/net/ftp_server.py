"""FTP server for the tests (pyftpdlib): prints "PORT <n>" and serves --root for one user.
With --cert and --key it offers TLS (AUTH TLS, PROT P) besides plain FTP; with --log every login
appends "LOGIN tls=<yes|no>" and every stored file "STORED <name> tls=<yes|no>" to the file, so a
test can see whether the password and the data went encrypted."""
import argparse
import logging
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    # Names (one a line) every folder listing shows as files besides the real ones, for names no
    # file system can hold ("../x.rtf").
    p.add_argument("--extra-listing")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--log")
    args = p.parse_args()
    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    base = FTPHandler
    attributes = {"authorizer": authorizer, "permit_foreign_addresses": False}
    if args.cert:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class DTPHandler(TLS_DTPHandler):
            # libcurl opens a passive data connection with its TLS handshake before it sends STOR
            # or RETR; pyftpdlib 1.5 takes traffic on a data connection that waits for its command
            # for a dropped connection and closes it. Let the handshake through.
            def readable(self):
                return True if self._ssl_accepting else super().readable()

        base = TLS_FTPHandler
        attributes.update(certfile=args.cert, keyfile=args.key, tls_control_required=False, tls_data_required=False,
                          dtp_handler=DTPHandler)
    if args.log:
        def on_login(self, username):
            with open(args.log, "a", encoding="utf-8") as f:
                f.write("LOGIN tls=%s\n" % ("yes" if getattr(self, "_ssl_established", False) else "no"))

        def on_file_received(self, path):
            with open(args.log, "a", encoding="utf-8") as f:
                f.write("STORED %s tls=%s\n" % (os.path.basename(path), "yes" if getattr(self, "_prot", False) else "no"))

        attributes["on_login"] = on_login
        attributes["on_file_received"] = on_file_received
    handler = type("Handler", (base,), attributes)
    if args.extra_listing:
        with open(args.extra_listing, encoding="utf-8") as f:
            extra = [line.rstrip("\n") for line in f if line.strip()]

        class ExtraListingFS(AbstractedFS):
            def format_list(self, basedir, listing, ignore_err=True):
                yield from super().format_list(basedir, listing, ignore_err)
                for name in extra:
                    yield ("-rw-r--r--   1 owner    group          10 Jan 02 12:00 %s\r\n" % name).encode("utf-8")

        handler.abstracted_fs = ExtraListingFS
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT", server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
