"""Reads a mail file with Python's email package and prints what it holds as JSON:
the headers (decoded), the content types in walking order, and every leaf part."""
import base64
import email
import email.policy
import json
import sys


def leaf(part):
    payload = part.get_payload(decode=True) or b""
    info = {
        "type": part.get_content_type(),
        "cid": part.get("Content-ID"),
        "disposition": part.get_content_disposition(),
        "filename": part.get_filename(),
        "data": base64.b64encode(payload).decode(),
    }
    if part.get_content_maintype() == "text":
        info["text"] = part.get_content()
    return info


def main():
    with open(sys.argv[1], "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    headers = {}
    for name, value in msg.items():
        headers.setdefault(name.lower(), []).append(str(value))
    result = {
        "headers": headers,
        "structure": [p.get_content_type() for p in msg.walk()],
        "parts": [leaf(p) for p in msg.walk() if not p.is_multipart()],
        "defects": [str(d) for d in msg.defects],
    }
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
