"""Report mails for the download tests, written by Python's email package into a Maildir.

fill MAILDIR MAILS.json: MAILS is a list of {"from", "subject", "attachments": [...]} or
{"raw": text}; an attachment is {"name", "text"} or {"name", "zip": {"password", "files":
{name: text}}}, the latter packed by Info-ZIP's `zip -P`; "disposition" replaces its
Content-Disposition verbatim (names the package would clean). The messages keep the list's order.
list MAILDIR: prints the subjects of the messages left, in their order, as JSON."""
import json
import os
import subprocess
import sys
import tempfile
from email import policy
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.parser import BytesParser


def zipped(spec):
    with tempfile.TemporaryDirectory() as work:
        names = []
        for name, text in spec["files"].items():
            with open(os.path.join(work, name), "w", encoding="latin-1", newline="") as f:
                f.write(text)
            names.append(name)
        subprocess.run(["zip", "-q", "-P", spec["password"], "out.zip"] + names, cwd=work, check=True)
        with open(os.path.join(work, "out.zip"), "rb") as f:
            return f.read()


def message(spec):
    if "raw" in spec:
        return spec["raw"].encode("latin-1")
    msg = MIMEMultipart()
    msg["From"] = spec["from"]
    msg["To"] = "rwk@gau.example"
    msg["Subject"] = spec["subject"]
    msg.attach(MIMEText("Ergebnismeldung im Anhang.\n", "plain", "utf-8"))
    for spec_part in spec.get("attachments", []):
        if "zip" in spec_part:
            part = MIMEApplication(zipped(spec_part["zip"]), "zip")
        else:
            part = MIMEApplication(spec_part["text"].encode("latin-1"), "octet-stream")
        if "disposition" in spec_part:
            part["Content-Disposition"] = spec_part["disposition"]
        else:
            part.add_header("Content-Disposition", "attachment", filename=spec_part["name"])
        msg.attach(part)
    return msg.as_bytes(policy=policy.compat32.clone(linesep="\r\n"))


def files(maildir):
    names = []
    for sub in ("new", "cur"):
        folder = os.path.join(maildir, sub)
        names += [os.path.join(folder, n) for n in os.listdir(folder)]
    return sorted(names, key=os.path.basename)


def main():
    mode, maildir = sys.argv[1], sys.argv[2]
    if mode == "fill":
        with open(sys.argv[3], encoding="utf-8") as f:
            mails = json.load(f)
        for i, spec in enumerate(mails, 1):
            # Dovecot numbers new mails in the order of the time in their file names.
            name = "%d.M%dP1.tnxtest:2," % (1700000000 + i, i)
            with open(os.path.join(maildir, "cur", name), "wb") as f:
                f.write(message(spec))
    else:
        subjects = []
        for path in files(maildir):
            with open(path, "rb") as f:
                subjects.append(str(BytesParser(policy=policy.default).parse(f, headersonly=True)["subject"]))
        print(json.dumps(subjects, ensure_ascii=False))


main()
