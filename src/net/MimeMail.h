#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A picture of an HTML mail, referred to in the HTML as "cid:" + contentId.
struct MailPicture {
    QString path;
    QString contentId;
};

// What a mail says, as typed. Address fields take several addresses separated by "," or ";".
struct MailContent {
    QString from;
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString plainText;
    // Not empty: the mail carries this HTML beside the plain text, with the pictures embedded.
    QString html;
    QList<MailPicture> pictures;
    // Files sent as they are.
    QStringList attachments;
    // Asks the recipient's program for a receipt.
    bool receiptRequest = false;
};

// The mail ready for the transport: the MIME text (CRLF line ends), the sender for MAIL FROM
// and every recipient of To, Cc and Bcc for RCPT TO (Bcc appears in no header).
struct BuiltMail {
    QByteArray mime;
    QString envelopeFrom;
    QStringList recipients;
};

// Builds the message with GMime. Line breaks in typed header text become blanks, so no text can
// add a header. Throws AppError when a picture or an attachment cannot be read.
BuiltMail BuildMail(const MailContent &content);

struct MailAttachment {
    // The name the mail gives, made safe as one file name (no folders).
    QString fileName;
    // The name exactly as the mail gives it, for callers that refuse rather than repair.
    QString mailName;
    QByteArray data;
};

struct ParsedMail {
    QString subject;
    // The From line's name and address as text, e.g. "Verein <mail@verein.de>".
    QString from;
    QList<MailAttachment> attachments;
};

// Reads a whole message or only its headers (POP3 TOP n 0). Throws AppError when it is no mail.
ParsedMail ParseMail(const QByteArray &raw);

// Typed text for a header: every control character, CR and LF above all, becomes a blank.
QString HeaderSafeText(const QString &text);
