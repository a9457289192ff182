// GMime first: its GLib headers use "signals" as a name, which Qt headers turn into a keyword.
#include <gmime/gmime.h>

#include "MimeMail.h"

#include "Errors.h"
#include "LoadedLibrary.h"
#include "NetLibraries.h"
#include "Wexllib.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSysInfo>

namespace {
void EnsureGMime()
{
    // LoadGMime names what could not be loaded; anything missing stops the mail functions before
    // any GMime call.
    if (const QString missing = LoadGMime(); !missing.isEmpty())
        throw LibraryError(missing);
    // g_mime_init runs once per process, on the first call that found the library; the static
    // initialiser makes that thread-safe.
    static const bool done = [] {
        g_mime_init();
        return true;
    }();
    Q_UNUSED(done)
}

// Owns one reference of a GObject.
template <typename T>
class GRef
{
public:
    // Adopts a reference the caller already owns; no reference is added.
    explicit GRef(T *object = nullptr) : m_object(object) {}
    ~GRef()
    {
        if (m_object)
            g_object_unref(m_object);
    }
    // Copying is deleted because two owners would drop the same reference twice.
    GRef(const GRef &) = delete;
    GRef &operator=(const GRef &) = delete;
    T *get() const { return m_object; }
    // The conversion lets a GRef be passed straight to GMime functions taking T*.
    operator T *() const { return m_object; }

private:
    T *m_object;
};

QByteArray Utf8(const QString &text)
{
    return text.toUtf8();
}

// "a@b.de; Name <c@d.de>" -> the parsed list, or null when nothing is in it.
InternetAddressList *ParseAddresses(const QString &text)
{
    // Control characters become spaces first, so a line break cannot start a new header;
    // semicolons become commas, the separator the address parser reads.
    QString list = HeaderSafeText(text);
    list.replace(QLatin1Char(';'), QLatin1Char(','));
    if (list.trimmed().isEmpty())
        return nullptr;
    return internet_address_list_parse(nullptr, Utf8(list).constData());
}

void CollectMailboxes(InternetAddressList *list, QStringList &addresses)
{
    // A null list counts as empty.
    const int count = list ? internet_address_list_length(list) : 0;
    for (int i = 0; i < count; ++i) {
        InternetAddress *address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
            const char *addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
            if (addr && *addr)
                addresses.append(QString::fromUtf8(addr));
        } else if (INTERNET_ADDRESS_IS_GROUP(address)) {
            CollectMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), addresses);
        }
    }
}

// Puts the addresses into the message's header (To, Cc, From) and hands back their mailboxes.
QStringList AddAddresses(GMimeMessage *message, GMimeAddressType type, const QString &text)
{
    QStringList mailboxes;
    GRef<InternetAddressList> parsed(ParseAddresses(text));
    if (!parsed.get())
        return mailboxes;
    CollectMailboxes(parsed, mailboxes);
    // The parsed list itself stays with the GRef and is released on return.
    internet_address_list_append(g_mime_message_get_addresses(message, type), parsed);
    return mailboxes;
}

QStringList MailboxesOf(const QString &text)
{
    QStringList mailboxes;
    GRef<InternetAddressList> parsed(ParseAddresses(text));
    CollectMailboxes(parsed, mailboxes);
    return mailboxes;
}

GMimeObject *TextPart(const char *subtype, const QString &text)
{
    GMimeTextPart *part = g_mime_text_part_new_with_subtype(subtype);
    g_mime_text_part_set_charset(part, "utf-8");
    g_mime_text_part_set_text(part, Utf8(text).constData());
    // Encoding under the 7-bit constraint makes GMime pick a transfer encoding that keeps the
    // UTF-8 text 7-bit clean.
    g_mime_object_encode(GMIME_OBJECT(part), GMIME_ENCODING_CONSTRAINT_7BIT);
    return GMIME_OBJECT(part);
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path));
    return file.readAll();
}

// A file as a base64 part: an attachment, or an inline picture with a Content-ID.
GMimeObject *FilePart(const QString &path, const char *disposition, const QString &contentId = QString())
{
    const QByteArray data = ReadWholeFile(path);
    // The type is guessed from the file extension only; a type string without '/' falls back to
    // application, then octet-stream.
    const QStringList type =
        QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().split(QLatin1Char('/'));
    const QByteArray major = type.value(0, QStringLiteral("application")).toLatin1();
    const QByteArray minor = type.value(1, QStringLiteral("octet-stream")).toLatin1();
    GMimePart *part = g_mime_part_new_with_type(major.constData(), minor.constData());
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(data.constData(), size_t(data.size())));
    // The wrapper marks the data as not yet encoded; the base64 encoding set below is applied when
    // the message is written.
    GRef<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(part), disposition);
    // Only the file name, not its folder, is put into the part.
    g_mime_part_set_filename(part, Utf8(QFileInfo(path).fileName()).constData());
    if (!contentId.isEmpty())
        g_mime_object_set_content_id(GMIME_OBJECT(part), Utf8(contentId).constData());
    return GMIME_OBJECT(part);
}

// Takes over the reference of each child.
GMimeObject *Multipart(const char *subtype, std::initializer_list<GMimeObject *> children)
{
    GMimeMultipart *multipart = g_mime_multipart_new_with_subtype(subtype);
    for (GMimeObject *child : children) {
        g_mime_multipart_add(multipart, child);
        g_object_unref(child);
    }
    return GMIME_OBJECT(multipart);
}

void AddPart(GMimeObject *multipart, GMimeObject *child)
{
    // Same ownership as Multipart: the child's reference passes to the multipart.
    g_mime_multipart_add(GMIME_MULTIPART(multipart), child);
    g_object_unref(child);
}

GMimeObject *HtmlBody(const MailContent &content)
{
    GMimeObject *html = TextPart("html", content.html);
    // With pictures, the HTML and its inline images go into multipart/related with type=text/html,
    // so the Content-IDs the HTML refers to resolve to the image parts.
    if (content.pictures.isEmpty())
        return html;
    GMimeObject *related = Multipart("related", {html});
    g_mime_object_set_content_type_parameter(related, "type", "text/html");
    for (const MailPicture &picture : content.pictures)
        AddPart(related, FilePart(picture.path, "inline", picture.contentId));
    return related;
}

GMimeObject *Body(const MailContent &content)
{
    GMimeObject *plain = TextPart("plain", content.plainText);
    // With HTML, plain text and HTML become multipart/alternative with plain first, the plainer
    // version leading as that subtype expects.
    GMimeObject *body = content.html.isEmpty() ? plain : Multipart("alternative", {plain, HtmlBody(content)});
    if (content.attachments.isEmpty())
        return body;
    // Attachments wrap the body in multipart/mixed, body first. Text, HTML, one picture and one
    // file give mixed(alternative(plain, related(html, picture)), file).
    GMimeObject *mixed = Multipart("mixed", {body});
    for (const QString &path : content.attachments)
        AddPart(mixed, FilePart(path, "attachment"));
    return mixed;
}

QByteArray Serialize(GMimeMessage *message)
{
    GMimeFormatOptions *options = g_mime_format_options_new();
    // Lines end with CRLF, as mail transport expects.
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(message), options, stream);
    g_mime_format_options_free(options);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    // The bytes are copied into the QByteArray before the stream GRef releases the memory stream
    // that holds them.
    return QByteArray(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len));
}

void SetDateAndId(GMimeMessage *message)
{
    // The Date header carries the local time and its offset.
    GDateTime *now = g_date_time_new_now_local();
    g_mime_message_set_date(message, now);
    g_date_time_unref(now);
    QString host = QSysInfo::machineHostName();
    // An empty host name falls back to localhost, so the Message-ID still has a domain part.
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    char *id = g_mime_utils_generate_message_id(Utf8(host).constData());
    g_mime_message_set_message_id(message, id);
    g_free(id);
}

QString AttachmentName(const char *name)
{
    QString fileName = QString::fromUtf8(name);
    // Everything up to the last '/' or '\' is cut off; with neither, lastIndexOf gives -1 and
    // mid(0) keeps the whole name, so "..\x\a.pdf" becomes "a.pdf" before SafeFileNamePart.
    const int slash = int(std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\'))));
    return SafeFileNamePart(fileName.mid(slash + 1));
}

void CollectAttachment(GMimeObject *, GMimeObject *object, gpointer data)
{
    // Multiparts carry no content of their own and are passed over.
    if (!GMIME_IS_PART(object))
        return;
    GMimePart *part = GMIME_PART(object);
    const char *name = g_mime_part_get_filename(part);
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    // Parts without a file name, such as the body text, are not taken as attachments.
    if (!name || !content)
        return;
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    // Writing through the data wrapper undoes the transfer encoding, so base64 attachments come
    // out as their raw bytes.
    g_mime_data_wrapper_write_to_stream(content, stream);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    auto *attachments = static_cast<QList<MailAttachment> *>(data);
    // The first field is the name reduced to a safe file name, the second the name as the mail
    // gave it.
    attachments->append({AttachmentName(name), QString::fromUtf8(name),
                         QByteArray(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len))});
}
} // namespace

QString HeaderSafeText(const QString &text)
{
    QString safe = text;
    // Every C0 control character and DEL becomes a space, so CR and LF cannot end a header line.
    for (QChar &c : safe)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char(' ');
    return safe;
}

BuiltMail BuildMail(const MailContent &content)
{
    EnsureGMime();
    GRef<GMimeMessage> message(g_mime_message_new(TRUE));
    BuiltMail built;
    const QStringList senders = AddAddresses(message, GMIME_ADDRESS_TYPE_FROM, content.from);
    // The first From mailbox becomes the envelope sender; without one it stays empty.
    built.envelopeFrom = senders.value(0);
    built.recipients += AddAddresses(message, GMIME_ADDRESS_TYPE_TO, content.to);
    built.recipients += AddAddresses(message, GMIME_ADDRESS_TYPE_CC, content.cc);
    // Bcc mailboxes join the envelope recipients but are never written into a header.
    built.recipients += MailboxesOf(content.bcc);
    g_mime_message_set_subject(message, Utf8(HeaderSafeText(content.subject)).constData(), "utf-8");
    SetDateAndId(message);
    // A read receipt is asked for only when there is a sender address to send it back to.
    if (content.receiptRequest && !built.envelopeFrom.isEmpty())
        g_mime_object_set_header(GMIME_OBJECT(message.get()), "Disposition-Notification-To",
                                 Utf8(QLatin1Char('<') + built.envelopeFrom + QLatin1Char('>')).constData(),
                                 nullptr);
    GMimeObject *body = Body(content);
    g_mime_message_set_mime_part(message, body);
    // The message keeps its own reference to the body, so the one Body handed over is dropped
    // here.
    g_object_unref(body);
    built.mime = Serialize(message);
    return built;
}

ParsedMail ParseMail(const QByteArray &raw)
{
    EnsureGMime();
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size())));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    GRef<GMimeMessage> message(g_mime_parser_construct_message(parser, nullptr));
    // Input GMime cannot turn into a message yields null and is refused here.
    if (!message.get())
        throw AppError(QStringLiteral("Die Nachricht kann nicht gelesen werden."));
    ParsedMail parsed;
    parsed.subject = QString::fromUtf8(g_mime_message_get_subject(message));
    InternetAddressList *from = g_mime_message_get_from(message);
    if (from && internet_address_list_length(from) > 0) {
        char *text = internet_address_list_to_string(from, nullptr, FALSE);
        parsed.from = QString::fromUtf8(text);
        g_free(text);
    }
    // Attachments are gathered in the order GMime visits the parts.
    g_mime_message_foreach(message, &CollectAttachment, &parsed.attachments);
    return parsed;
}
