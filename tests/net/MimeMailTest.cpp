/*
 * Builds mails with BuildMail and reads them back with the Python parser script, which reports
 * headers, MIME structure and leaf parts as JSON. This checks recipients, headers, nesting,
 * embedded pictures and attachments. ParseMail is checked on a hand-written multipart mail whose
 * encoded words, RFC 2231 file name and path-like attachment name must come out as plain text. The
 * helpers differ only in which part of the parser's JSON they read: a header's first value, the
 * structure list, or a part's base64-decoded data.
 */
#include "MimeMail.h"

#include "Errors.h"
#include "ServerProcess.h"
#include "TempHome.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {
// Writes the raw MIME bytes to a file in the temporary home, because the parser script reads from
// a path.
QJsonObject ReadBack(const TempHome &home, const BuiltMail &mail)
{
    const QString path = home.file(QStringLiteral("mail.eml"));
    WriteBytes(path, mail.mime);
    return ParseMailWithPython(path);
}

QStringList HeaderNames(const QJsonObject &parsed)
{
    return parsed.value(QStringLiteral("headers")).toObject().keys();
}

// The parser lists each header as an array of values under a lowercase key. Only the first value
// is returned, and an absent header gives an empty string.
QString Header(const QJsonObject &parsed, const char *name)
{
    return parsed.value(QStringLiteral("headers")).toObject().value(QLatin1String(name)).toArray().at(0).toString();
}

QJsonArray Parts(const QJsonObject &parsed)
{
    return parsed.value(QStringLiteral("parts")).toArray();
}

// Part bodies come back base64-encoded in JSON, so binary attachments can be compared byte for
// byte with the source file.
QByteArray PartData(const QJsonValue &part)
{
    return QByteArray::fromBase64(part.toObject().value(QStringLiteral("data")).toString().toLatin1());
}

QStringList Structure(const QJsonObject &parsed)
{
    QStringList types;
    for (const QJsonValue &v : parsed.value(QStringLiteral("structure")).toArray())
        types << v.toString();
    return types;
}

// A tiny solid-colour 8×6 image. The tests compare the file's bytes rather than pixels, so the
// lossy JPEG encoding does not matter.
QString WritePicture(const TempHome &home, const QString &name, Qt::GlobalColor color)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    const QString path = home.file(name);
    image.save(path, "JPG");
    return path;
}

TEST(BuildMail, PlainTextMailReadsBackWithAllRecipients)
{
    TempHome home;
    MailContent content;
    content.from = QStringLiteral("Rundenwettkampfleiter <rwk@gau.de>");
    // Recipients are separated by a semicolon here, yet the To header is expected with a comma and
    // the envelope list is expected split into single addresses.
    content.to = QStringLiteral("a@verein.de; b@verein.de");
    content.cc = QStringLiteral("c@verein.de");
    content.bcc = QStringLiteral("geheim@verein.de");
    content.subject = QStringLiteral("Ergebnisse Kreisliga Süd – Grüße");
    content.plainText = QStringLiteral("Hallo,\nanbei die Tabelle.\n\u00A0\n");

    const BuiltMail mail = BuildMail(content);
    // The envelope sender is the bare address without the display name.
    EXPECT_EQ(mail.envelopeFrom, QStringLiteral("rwk@gau.de"));
    // Envelope recipients are To, then Cc, then Bcc, in typed order. Bcc is delivered to but never
    // written into the headers.
    EXPECT_EQ(mail.recipients, (QStringList{QStringLiteral("a@verein.de"), QStringLiteral("b@verein.de"),
                                            QStringLiteral("c@verein.de"), QStringLiteral("geheim@verein.de")}));

    const QJsonObject parsed = ReadBack(home, mail);
    // An empty defects list means the parser found the generated MIME well formed.
    EXPECT_TRUE(parsed.value(QStringLiteral("defects")).toArray().isEmpty());
    EXPECT_EQ(Header(parsed, "subject"), content.subject);
    EXPECT_EQ(Header(parsed, "to"), QStringLiteral("a@verein.de, b@verein.de"));
    EXPECT_EQ(Header(parsed, "cc"), QStringLiteral("c@verein.de"));
    EXPECT_FALSE(HeaderNames(parsed).contains(QStringLiteral("bcc")));
    // No receipt header appears unless receiptRequest is set; compare the HTML test.
    EXPECT_FALSE(HeaderNames(parsed).contains(QStringLiteral("disposition-notification-to")));
    EXPECT_EQ(Structure(parsed), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(Parts(parsed).at(0).toObject().value(QStringLiteral("text")).toString(), content.plainText);
}

TEST(BuildMail, LineBreaksInTypedTextAddNoHeader)
{
    TempHome home;
    MailContent content;
    content.from = QStringLiteral("rwk@gau.de");
    // The CRLF in the To field must not start a Bcc header; only the first address is required
    // among the recipients.
    content.to = QStringLiteral("a@verein.de\r\nBcc: evil@x.de");
    content.subject = QStringLiteral("Tabelle\r\nX-Evil: 1\nBcc: evil@x.de");
    content.plainText = QStringLiteral("Text");

    const BuiltMail mail = BuildMail(content);
    EXPECT_TRUE(mail.recipients.contains(QStringLiteral("a@verein.de")));
    const QJsonObject parsed = ReadBack(home, mail);
    EXPECT_FALSE(HeaderNames(parsed).contains(QStringLiteral("x-evil")));
    EXPECT_FALSE(HeaderNames(parsed).contains(QStringLiteral("bcc")));
    // Each line break becomes a space: the CRLF after "Tabelle" gives two spaces and the lone LF
    // before "Bcc" gives one, so the injected text stays inside the subject.
    EXPECT_EQ(Header(parsed, "subject"), QStringLiteral("Tabelle  X-Evil: 1 Bcc: evil@x.de"));
}

TEST(BuildMail, HtmlWithEmbeddedPicturesAndAttachment)
{
    TempHome home;
    const QString a = WritePicture(home, QStringLiteral("a.jpg"), Qt::red);
    const QString b = WritePicture(home, QStringLiteral("b.jpg"), Qt::blue);
    const QString pdf = home.file(QStringLiteral("Bericht ä.pdf"));
    // The explicit length keeps the embedded zero bytes, which a C-string length would cut off at
    // the first zero.
    WriteBytes(pdf, QByteArray("%PDF-1.4\n\x00\x01\x02 binary", 20));

    MailContent content;
    content.from = QStringLiteral("rwk@gau.de");
    content.to = QStringLiteral("a@verein.de");
    content.subject = QStringLiteral("HTML");
    content.plainText = QStringLiteral("Bitte HTML anzeigen.");
    content.html = QStringLiteral("<html><body><img src=\"cid:IMAGE1\"><img src=\"cid:IMAGE2\"></body></html>");
    content.pictures = {{a, QStringLiteral("IMAGE1")}, {b, QStringLiteral("IMAGE2")}};
    content.attachments = {pdf};
    content.receiptRequest = true;

    const QJsonObject parsed = ReadBack(home, BuildMail(content));
    // Expected nesting: mixed holds an alternative (plain text, then a related group of HTML and
    // both pictures) followed by the PDF.
    EXPECT_EQ(Structure(parsed),
              (QStringList{QStringLiteral("multipart/mixed"), QStringLiteral("multipart/alternative"),
                           QStringLiteral("text/plain"), QStringLiteral("multipart/related"),
                           QStringLiteral("text/html"), QStringLiteral("image/jpeg"), QStringLiteral("image/jpeg"),
                           QStringLiteral("application/pdf")}));
    // Going by these indices, parts holds only the leaf parts in order: 0 plain text, 1 HTML, 2
    // and 3 pictures, 4 the PDF.
    const QJsonArray parts = Parts(parsed);
    EXPECT_EQ(parts.at(1).toObject().value(QStringLiteral("text")).toString().trimmed(), content.html);
    // Each picture's Content-ID is the cid name from the HTML, wrapped in angle brackets.
    EXPECT_EQ(parts.at(2).toObject().value(QStringLiteral("cid")).toString(), QStringLiteral("<IMAGE1>"));
    EXPECT_EQ(parts.at(3).toObject().value(QStringLiteral("cid")).toString(), QStringLiteral("<IMAGE2>"));
    EXPECT_EQ(PartData(parts.at(2)), ReadBytes(a));
    EXPECT_EQ(PartData(parts.at(3)), ReadBytes(b));
    EXPECT_EQ(parts.at(4).toObject().value(QStringLiteral("disposition")).toString(), QStringLiteral("attachment"));
    // The non-ASCII attachment name must survive the header encoding unchanged.
    EXPECT_EQ(parts.at(4).toObject().value(QStringLiteral("filename")).toString(), QStringLiteral("Bericht ä.pdf"));
    EXPECT_EQ(PartData(parts.at(4)), ReadBytes(pdf));
    EXPECT_EQ(Header(parsed, "disposition-notification-to"), QStringLiteral("rwk@gau.de"));
}

TEST(BuildMail, MissingAttachmentIsAnError)
{
    MailContent content;
    content.to = QStringLiteral("a@verein.de");
    content.attachments = {QStringLiteral("/nicht/da.pdf")};
    // A listed attachment that cannot be read makes BuildMail throw AppError; no partial mail is
    // returned.
    EXPECT_THROW(BuildMail(content), AppError);
}

// Hand-written report mail: a display name with an encoded word inside quotes, a subject with an
// encoded word followed by plain text, an attachment whose name climbs folders, and a zip named by
// RFC 2231 percent-encoding.
const char kReportMail[] =
    "From: \"Verein =?utf-8?q?M=C3=BCnchen?=\" <melder@verein.de>\r\n"
    "To: rwk@gau.de\r\n"
    "Subject: =?utf-8?q?Ergebnismeldung_M=C3=BCnchen?=,x,y,12,2025]\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"XX\"\r\n"
    "\r\n"
    "--XX\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "Meldung anbei\r\n"
    "--XX\r\n"
    "Content-Type: application/octet-stream; name=\"..\\\\..\\\\evil.mld\"\r\n"
    "Content-Disposition: attachment; filename=\"../../evil.mld\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "MTsyOzM=\r\n"
    "--XX\r\n"
    "Content-Type: application/zip\r\n"
    "Content-Disposition: attachment; filename*=utf-8''R%C3%BCck.zip\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA==\r\n"
    "--XX--\r\n";

TEST(ParseMail, ReadsSubjectSenderAndAttachmentsWithSafeNames)
{
    const ParsedMail mail = ParseMail(QByteArray(kReportMail));
    // The encoded word is decoded, its underscore becomes a space, and the text after it stays as
    // written.
    EXPECT_EQ(mail.subject, QStringLiteral("Ergebnismeldung München,x,y,12,2025]"));
    EXPECT_EQ(mail.from, QStringLiteral("Verein München <melder@verein.de>"));
    ASSERT_EQ(mail.attachments.size(), 2);
    // fileName keeps only the last path element for saving, while mailName keeps the name exactly
    // as the mail gave it.
    EXPECT_EQ(mail.attachments[0].fileName, QStringLiteral("evil.mld"));
    EXPECT_EQ(mail.attachments[0].mailName, QStringLiteral("../../evil.mld"));
    EXPECT_EQ(mail.attachments[0].data, QByteArray("1;2;3"));
    EXPECT_EQ(mail.attachments[1].fileName, QStringLiteral("Rück.zip"));
    // The test expects 22 bytes after base64 decoding of the zip part.
    EXPECT_EQ(mail.attachments[1].data.size(), 22);
}

TEST(ParseMail, HeadersAloneGiveSubjectAndSender)
{
    const QByteArray raw(kReportMail);
    // The cut keeps everything up to and including the blank line after the headers. This mirrors
    // a header-only download, which must still give subject and sender and no attachments.
    const ParsedMail mail = ParseMail(raw.left(raw.indexOf("\r\n\r\n") + 4));
    EXPECT_EQ(mail.subject, QStringLiteral("Ergebnismeldung München,x,y,12,2025]"));
    EXPECT_TRUE(mail.from.contains(QStringLiteral("melder@verein.de")));
    EXPECT_TRUE(mail.attachments.isEmpty());
}
} // namespace
