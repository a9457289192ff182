"""SMTP server for the tests: prints "PORT <n>", stores every message it accepts in the
output folder (<n>.eml plus <n>.json with the envelope) and logs AUTH attempts to auth.log."""
import argparse
import asyncio
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--implicit-tls", action="store_true")
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--refuse-rcpt", action="append", default=[])
    p.add_argument("--refuse-data", action="store_true")
    p.add_argument("--stall", action="store_true", help="accept connections but never greet")
    return p.parse_args()


class Handler:
    def __init__(self, args):
        self.args = args
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.args.refuse_rcpt:
            return "550 5.1.1 Empfaenger unbekannt"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.args.refuse_data:
            return "554 5.6.0 Nachricht abgelehnt"
        self.count += 1
        base = os.path.join(self.args.dir, str(self.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w") as f:
            json.dump({
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None,
                "auth_user": session.auth_data if session.authenticated else None,
            }, f)
        return "250 2.0.0 Angenommen"


def make_authenticator(args):
    def authenticator(server, session, envelope, mechanism, auth_data):
        with open(os.path.join(args.dir, "auth.log"), "a") as f:
            f.write(mechanism + "\n")
        ok = (args.user is not None and auth_data.login.decode() == args.user
              and auth_data.password.decode() == args.password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data.login.decode() if ok else None)
    return authenticator


async def stall(reader, writer):
    await asyncio.sleep(3600)


def main():
    args = parse_args()
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    if args.stall:
        server = loop.run_until_complete(asyncio.start_server(stall, "127.0.0.1", 0))
    else:
        def factory():
            return SMTP(Handler(args), hostname="testserver", loop=loop,
                        tls_context=None if args.implicit_tls else context,
                        authenticator=make_authenticator(args),
                        auth_require_tls=context is not None)
        server = loop.run_until_complete(loop.create_server(
            factory, "127.0.0.1", 0, ssl=context if args.implicit_tls else None))
    port = server.sockets[0].getsockname()[1]
    print("PORT", port, flush=True)
    loop.run_forever()


if __name__ == "__main__":
    sys.exit(main())
