// GMime first: its GLib headers use "signals" as a name, which Qt headers turn into a keyword.
#include <gmime/gmime.h>

#include "NetLibraries.h"

#include "LoadedLibrary.h"

#include <curl/curl.h>
#include <zip.h>

#include <cstdarg>

namespace {
const LoadedLibrary &Curl()
{
    static const LoadedLibrary library("libcurl.so.4");
    return library;
}

// GMime's handle finds the GObject functions too: they are of the libraries it loads.
const LoadedLibrary &GMime()
{
    static const LoadedLibrary library("libgmime-3.0.so.0");
    return library;
}

const LoadedLibrary &Zip()
{
    static const LoadedLibrary library("libzip.so.4");
    return library;
}
} // namespace

QString LoadCurl()
{
    return Curl().error();
}

QString LoadGMime()
{
    return GMime().error();
}

QString LoadZip()
{
    return Zip().error();
}

// ---------------------------------------------------------------- libcurl

CURLcode curl_global_init(long flags)
{
    TNX_LOADED_FUNCTION(Curl, curl_global_init);
    return real(flags);
}

CURL *curl_easy_init()
{
    TNX_LOADED_FUNCTION(Curl, curl_easy_init);
    return real();
}

void curl_easy_cleanup(CURL *curl)
{
    TNX_LOADED_FUNCTION(Curl, curl_easy_cleanup);
    real(curl);
}

void curl_easy_reset(CURL *curl)
{
    TNX_LOADED_FUNCTION(Curl, curl_easy_reset);
    real(curl);
}

CURLcode(curl_easy_setopt)(CURL *curl, CURLoption option, ...)
{
    TNX_LOADED_FUNCTION(Curl, curl_easy_setopt);
    va_list args;
    va_start(args, option);
    CURLcode code;
    // The option's number says what its argument is, as libcurl itself reads it.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = real(curl, option, va_arg(args, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        code = real(curl, option, va_arg(args, curl_off_t));
    else
        code = real(curl, option, va_arg(args, void *));
    va_end(args);
    return code;
}

CURLcode(curl_easy_getinfo)(CURL *curl, CURLINFO info, ...)
{
    TNX_LOADED_FUNCTION(Curl, curl_easy_getinfo);
    va_list args;
    va_start(args, info);
    // Every piece of information is written through a pointer.
    const CURLcode code = real(curl, info, va_arg(args, void *));
    va_end(args);
    return code;
}

const char *curl_easy_strerror(CURLcode code)
{
    TNX_LOADED_FUNCTION(Curl, curl_easy_strerror);
    return real(code);
}

CURLM *curl_multi_init()
{
    TNX_LOADED_FUNCTION(Curl, curl_multi_init);
    return real();
}

CURLMcode curl_multi_cleanup(CURLM *multi)
{
    TNX_LOADED_FUNCTION(Curl, curl_multi_cleanup);
    return real(multi);
}

CURLMcode curl_multi_add_handle(CURLM *multi, CURL *curl)
{
    TNX_LOADED_FUNCTION(Curl, curl_multi_add_handle);
    return real(multi, curl);
}

CURLMcode curl_multi_remove_handle(CURLM *multi, CURL *curl)
{
    TNX_LOADED_FUNCTION(Curl, curl_multi_remove_handle);
    return real(multi, curl);
}

CURLMcode curl_multi_perform(CURLM *multi, int *running)
{
    TNX_LOADED_FUNCTION(Curl, curl_multi_perform);
    return real(multi, running);
}

CURLMcode curl_multi_poll(CURLM *multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int *ready)
{
    TNX_LOADED_FUNCTION(Curl, curl_multi_poll);
    return real(multi, extra, extraCount, timeoutMs, ready);
}

CURLMsg *curl_multi_info_read(CURLM *multi, int *queued)
{
    TNX_LOADED_FUNCTION(Curl, curl_multi_info_read);
    return real(multi, queued);
}

struct curl_slist *curl_slist_append(struct curl_slist *list, const char *data)
{
    TNX_LOADED_FUNCTION(Curl, curl_slist_append);
    return real(list, data);
}

void curl_slist_free_all(struct curl_slist *list)
{
    TNX_LOADED_FUNCTION(Curl, curl_slist_free_all);
    real(list);
}

// ---------------------------------------------------------------- GObject (through GMime)

void g_object_unref(gpointer object)
{
    TNX_LOADED_FUNCTION(GMime, g_object_unref);
    real(object);
}

GTypeInstance *g_type_check_instance_cast(GTypeInstance *instance, GType type)
{
    TNX_LOADED_FUNCTION(GMime, g_type_check_instance_cast);
    return real(instance, type);
}

gboolean g_type_check_instance_is_a(GTypeInstance *instance, GType type)
{
    TNX_LOADED_FUNCTION(GMime, g_type_check_instance_is_a);
    return real(instance, type);
}

// ---------------------------------------------------------------- GMime

void g_mime_init()
{
    TNX_LOADED_FUNCTION(GMime, g_mime_init);
    real();
}

char *g_mime_utils_generate_message_id(const char *fqdn)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_utils_generate_message_id);
    return real(fqdn);
}

GMimeFormatOptions *g_mime_format_options_new()
{
    TNX_LOADED_FUNCTION(GMime, g_mime_format_options_new);
    return real();
}

void g_mime_format_options_free(GMimeFormatOptions *options)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_format_options_free);
    real(options);
}

void g_mime_format_options_set_newline_format(GMimeFormatOptions *options, GMimeNewLineFormat newline)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_format_options_set_newline_format);
    real(options, newline);
}

GMimeStream *g_mime_stream_mem_new()
{
    TNX_LOADED_FUNCTION(GMime, g_mime_stream_mem_new);
    return real();
}

GMimeStream *g_mime_stream_mem_new_with_buffer(const char *buffer, size_t length)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_stream_mem_new_with_buffer);
    return real(buffer, length);
}

GByteArray *g_mime_stream_mem_get_byte_array(GMimeStreamMem *stream)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_stream_mem_get_byte_array);
    return real(stream);
}

GType g_mime_stream_mem_get_type()
{
    TNX_LOADED_FUNCTION(GMime, g_mime_stream_mem_get_type);
    return real();
}

GMimeDataWrapper *g_mime_data_wrapper_new_with_stream(GMimeStream *stream, GMimeContentEncoding encoding)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_data_wrapper_new_with_stream);
    return real(stream, encoding);
}

ssize_t g_mime_data_wrapper_write_to_stream(GMimeDataWrapper *wrapper, GMimeStream *stream)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_data_wrapper_write_to_stream);
    return real(wrapper, stream);
}

GMimeParser *g_mime_parser_new_with_stream(GMimeStream *stream)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_parser_new_with_stream);
    return real(stream);
}

GMimeMessage *g_mime_parser_construct_message(GMimeParser *parser, GMimeParserOptions *options)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_parser_construct_message);
    return real(parser, options);
}

GMimeMessage *g_mime_message_new(gboolean prettyHeaders)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_message_new);
    return real(prettyHeaders);
}

void g_mime_message_foreach(GMimeMessage *message, GMimeObjectForeachFunc callback, gpointer data)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_message_foreach);
    real(message, callback, data);
}

InternetAddressList *g_mime_message_get_addresses(GMimeMessage *message, GMimeAddressType type)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_message_get_addresses);
    return real(message, type);
}

InternetAddressList *g_mime_message_get_from(GMimeMessage *message)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_message_get_from);
    return real(message);
}

const char *g_mime_message_get_subject(GMimeMessage *message)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_message_get_subject);
    return real(message);
}

void g_mime_message_set_subject(GMimeMessage *message, const char *subject, const char *charset)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_message_set_subject);
    real(message, subject, charset);
}

void g_mime_message_set_date(GMimeMessage *message, GDateTime *date)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_message_set_date);
    real(message, date);
}

void g_mime_message_set_message_id(GMimeMessage *message, const char *id)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_message_set_message_id);
    real(message, id);
}

void g_mime_message_set_mime_part(GMimeMessage *message, GMimeObject *part)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_message_set_mime_part);
    real(message, part);
}

GType g_mime_object_get_type()
{
    TNX_LOADED_FUNCTION(GMime, g_mime_object_get_type);
    return real();
}

void g_mime_object_encode(GMimeObject *object, GMimeEncodingConstraint constraint)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_object_encode);
    real(object, constraint);
}

void g_mime_object_set_content_id(GMimeObject *object, const char *id)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_object_set_content_id);
    real(object, id);
}

void g_mime_object_set_content_type_parameter(GMimeObject *object, const char *name, const char *value)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_object_set_content_type_parameter);
    real(object, name, value);
}

void g_mime_object_set_disposition(GMimeObject *object, const char *disposition)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_object_set_disposition);
    real(object, disposition);
}

void g_mime_object_set_header(GMimeObject *object, const char *header, const char *value, const char *charset)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_object_set_header);
    real(object, header, value, charset);
}

ssize_t g_mime_object_write_to_stream(GMimeObject *object, GMimeFormatOptions *options, GMimeStream *stream)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_object_write_to_stream);
    return real(object, options, stream);
}

GType g_mime_multipart_get_type()
{
    TNX_LOADED_FUNCTION(GMime, g_mime_multipart_get_type);
    return real();
}

GMimeMultipart *g_mime_multipart_new_with_subtype(const char *subtype)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_multipart_new_with_subtype);
    return real(subtype);
}

void g_mime_multipart_add(GMimeMultipart *multipart, GMimeObject *part)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_multipart_add);
    real(multipart, part);
}

GType g_mime_part_get_type()
{
    TNX_LOADED_FUNCTION(GMime, g_mime_part_get_type);
    return real();
}

GMimePart *g_mime_part_new_with_type(const char *type, const char *subtype)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_part_new_with_type);
    return real(type, subtype);
}

GMimeDataWrapper *g_mime_part_get_content(GMimePart *part)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_part_get_content);
    return real(part);
}

void g_mime_part_set_content(GMimePart *part, GMimeDataWrapper *content)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_part_set_content);
    real(part, content);
}

void g_mime_part_set_content_encoding(GMimePart *part, GMimeContentEncoding encoding)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_part_set_content_encoding);
    real(part, encoding);
}

const char *g_mime_part_get_filename(GMimePart *part)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_part_get_filename);
    return real(part);
}

void g_mime_part_set_filename(GMimePart *part, const char *filename)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_part_set_filename);
    real(part, filename);
}

GMimeTextPart *g_mime_text_part_new_with_subtype(const char *subtype)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_text_part_new_with_subtype);
    return real(subtype);
}

void g_mime_text_part_set_charset(GMimeTextPart *part, const char *charset)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_text_part_set_charset);
    real(part, charset);
}

void g_mime_text_part_set_text(GMimeTextPart *part, const char *text)
{
    TNX_LOADED_FUNCTION(GMime, g_mime_text_part_set_text);
    real(part, text);
}

InternetAddressList *internet_address_list_parse(GMimeParserOptions *options, const char *text)
{
    TNX_LOADED_FUNCTION(GMime, internet_address_list_parse);
    return real(options, text);
}

int internet_address_list_length(InternetAddressList *list)
{
    TNX_LOADED_FUNCTION(GMime, internet_address_list_length);
    return real(list);
}

InternetAddress *internet_address_list_get_address(InternetAddressList *list, int index)
{
    TNX_LOADED_FUNCTION(GMime, internet_address_list_get_address);
    return real(list, index);
}

void internet_address_list_append(InternetAddressList *list, InternetAddressList *append)
{
    TNX_LOADED_FUNCTION(GMime, internet_address_list_append);
    real(list, append);
}

char *internet_address_list_to_string(InternetAddressList *list, GMimeFormatOptions *options, gboolean encode)
{
    TNX_LOADED_FUNCTION(GMime, internet_address_list_to_string);
    return real(list, options, encode);
}

GType internet_address_group_get_type()
{
    TNX_LOADED_FUNCTION(GMime, internet_address_group_get_type);
    return real();
}

InternetAddressList *internet_address_group_get_members(InternetAddressGroup *group)
{
    TNX_LOADED_FUNCTION(GMime, internet_address_group_get_members);
    return real(group);
}

GType internet_address_mailbox_get_type()
{
    TNX_LOADED_FUNCTION(GMime, internet_address_mailbox_get_type);
    return real();
}

const char *internet_address_mailbox_get_addr(InternetAddressMailbox *mailbox)
{
    TNX_LOADED_FUNCTION(GMime, internet_address_mailbox_get_addr);
    return real(mailbox);
}

// ---------------------------------------------------------------- libzip

zip_t *zip_open(const char *path, int flags, int *error)
{
    TNX_LOADED_FUNCTION(Zip, zip_open);
    return real(path, flags, error);
}

int zip_close(zip_t *zip)
{
    TNX_LOADED_FUNCTION(Zip, zip_close);
    return real(zip);
}

void zip_discard(zip_t *zip)
{
    TNX_LOADED_FUNCTION(Zip, zip_discard);
    real(zip);
}

zip_error_t *zip_get_error(zip_t *zip)
{
    TNX_LOADED_FUNCTION(Zip, zip_get_error);
    return real(zip);
}

int zip_error_code_zip(const zip_error_t *error)
{
    TNX_LOADED_FUNCTION(Zip, zip_error_code_zip);
    return real(error);
}

void zip_error_init_with_code(zip_error_t *error, int code)
{
    TNX_LOADED_FUNCTION(Zip, zip_error_init_with_code);
    real(error, code);
}

void zip_error_fini(zip_error_t *error)
{
    TNX_LOADED_FUNCTION(Zip, zip_error_fini);
    real(error);
}

const char *zip_error_strerror(zip_error_t *error)
{
    TNX_LOADED_FUNCTION(Zip, zip_error_strerror);
    return real(error);
}

zip_source_t *zip_source_file(zip_t *zip, const char *path, zip_uint64_t start, zip_int64_t length)
{
    TNX_LOADED_FUNCTION(Zip, zip_source_file);
    return real(zip, path, start, length);
}

void zip_source_free(zip_source_t *source)
{
    TNX_LOADED_FUNCTION(Zip, zip_source_free);
    real(source);
}

zip_int64_t zip_file_add(zip_t *zip, const char *name, zip_source_t *source, zip_flags_t flags)
{
    TNX_LOADED_FUNCTION(Zip, zip_file_add);
    return real(zip, name, source, flags);
}

int zip_set_file_compression(zip_t *zip, zip_uint64_t index, zip_int32_t method, zip_uint32_t level)
{
    TNX_LOADED_FUNCTION(Zip, zip_set_file_compression);
    return real(zip, index, method, level);
}

int zip_file_set_encryption(zip_t *zip, zip_uint64_t index, zip_uint16_t method, const char *password)
{
    TNX_LOADED_FUNCTION(Zip, zip_file_set_encryption);
    return real(zip, index, method, password);
}

int zip_set_default_password(zip_t *zip, const char *password)
{
    TNX_LOADED_FUNCTION(Zip, zip_set_default_password);
    return real(zip, password);
}

int zip_register_progress_callback_with_state(zip_t *zip, double precision, zip_progress_callback callback, void (*freeState)(void *), void *state)
{
    TNX_LOADED_FUNCTION(Zip, zip_register_progress_callback_with_state);
    return real(zip, precision, callback, freeState, state);
}

int zip_register_cancel_callback_with_state(zip_t *zip, zip_cancel_callback callback, void (*freeState)(void *), void *state)
{
    TNX_LOADED_FUNCTION(Zip, zip_register_cancel_callback_with_state);
    return real(zip, callback, freeState, state);
}

zip_int64_t zip_get_num_entries(zip_t *zip, zip_flags_t flags)
{
    TNX_LOADED_FUNCTION(Zip, zip_get_num_entries);
    return real(zip, flags);
}

int zip_stat_index(zip_t *zip, zip_uint64_t index, zip_flags_t flags, zip_stat_t *stat)
{
    TNX_LOADED_FUNCTION(Zip, zip_stat_index);
    return real(zip, index, flags, stat);
}

zip_file_t *zip_fopen_index(zip_t *zip, zip_uint64_t index, zip_flags_t flags)
{
    TNX_LOADED_FUNCTION(Zip, zip_fopen_index);
    return real(zip, index, flags);
}

zip_int64_t zip_fread(zip_file_t *file, void *buffer, zip_uint64_t length)
{
    TNX_LOADED_FUNCTION(Zip, zip_fread);
    return real(file, buffer, length);
}

zip_error_t *zip_file_get_error(zip_file_t *file)
{
    TNX_LOADED_FUNCTION(Zip, zip_file_get_error);
    return real(file);
}

int zip_fclose(zip_file_t *file)
{
    TNX_LOADED_FUNCTION(Zip, zip_fclose);
    return real(file);
}
