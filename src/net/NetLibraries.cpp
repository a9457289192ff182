// GMime first: its GLib headers use "signals" as a name, which Qt headers turn into a keyword.
#include <gmime/gmime.h>

#include "NetLibraries.h"

#include "LoadedLibrary.h"

#include <curl/curl.h>
// libzip declares its functions visible to every library; the forwarders here must stay hidden.
#define ZIP_EXTERN
#include <zip.h>

#include <cstdarg>

// The library files are those the build found (TNX_CURL_LIBRARY and the others are their
// sonames): a build against another flavour of a library loads that flavour.
namespace {
// Holds the LibraryFunctions object whose names() Curl() passes to the libcurl LoadedLibrary. As a
// function-local static it is built on its first call, whenever that falls, and not at a point
// fixed by the order in which translation units are initialised. The language also makes that
// first construction happen once, even when two threads call at the same time.
LibraryFunctions &CurlFunctions()
{
    static LibraryFunctions functions;
    return functions;
}

// Returns the one LoadedLibrary for TNX_CURL_LIBRARY, built on the first call from the names
// CurlFunctions() holds at that moment. Building it and loading it are separate steps: LoadCurl
// asks for the load, and the forwarders below name Curl as their library.
LoadedLibrary &Curl()
{
    static LoadedLibrary library(TNX_CURL_LIBRARY, CurlFunctions().names());
    // A reference to the static is returned, so every caller shares one object that lives until
    // the program ends.
    return library;
}

// GMime's handle finds the GObject functions too: they are of the libraries it loads.
LibraryFunctions &GMimeFunctions()
{
    // Built on first use for the same reason as CurlFunctions' object. Its names serve both the
    // GMime functions and the GObject functions forwarded through GMime below.
    static LibraryFunctions functions;
    return functions;
}

// Same pattern as Curl(): one LoadedLibrary for TNX_GMIME_LIBRARY, built with
// GMimeFunctions().names() on its first call and loaded through LoadGMime.
LoadedLibrary &GMime()
{
    static LoadedLibrary library(TNX_GMIME_LIBRARY, GMimeFunctions().names());
    return library;
}

// A separate object from the libcurl and GMime ones, so the names Zip() receives are those of this
// object alone.
LibraryFunctions &ZipFunctions()
{
    static LibraryFunctions functions;
    return functions;
}

// Loaded through LoadZip. The libzip forwarders at the end of the file name Zip as their library.
LoadedLibrary &Zip()
{
    static LoadedLibrary library(TNX_ZIP_LIBRARY, ZipFunctions().names());
    return library;
}
} // namespace

// Passes load()'s text on unchanged. Each call reaches load() again; what load() does for a
// library already loaded is up to LoadedLibrary, and this function adds no caching of its own.
QString LoadCurl()
{
    return Curl().load();
}

// The if-with-initialiser keeps `missing` scoped to the test. A non-empty text is the reason the
// load failed and becomes the LibraryError's message word for word. An empty one means the library
// is there, and the function returns without effect.
void RequireCurl()
{
    if (const QString missing = LoadCurl(); !missing.isEmpty())
        throw LibraryError(missing);
}

// GMime and libzip have no throwing variant here, unlike libcurl: the caller gets the reason as
// text and decides how to report it.
QString LoadGMime()
{
    return GMime().load();
}

// Returns load()'s text unchanged, as LoadCurl and LoadGMime do.
QString LoadZip()
{
    return Zip().load();
}

// ---------------------------------------------------------------- libcurl

TNX_FORWARD(Curl, CURLcode, curl_global_init, (long flags), (flags))
TNX_FORWARD(Curl, CURL *, curl_easy_init, (), ())
TNX_FORWARD(Curl, void, curl_easy_cleanup, (CURL *curl), (curl))
TNX_FORWARD(Curl, void, curl_easy_reset, (CURL *curl), (curl))

TNX_LIBRARY_FUNCTION(Curl, curl_easy_setopt)
TNX_FORWARDER CURLcode(curl_easy_setopt)(CURL *curl, CURLoption option, ...)
{
    // The macro makes `real` available: the library's own curl_easy_setopt, which the call is
    // passed on to below.
    TNX_LOADED_FUNCTION(Curl, curl_easy_setopt);
    // A variadic function cannot hand its `...` on to another variadic function. So the one option
    // argument must be taken out of the va_list with its true type and passed on explicitly.
    va_list args;
    // va_start names `option`, the last fixed parameter, so va_arg below yields the argument that
    // follows it.
    va_start(args, option);
    // Worked cases: CURLOPT_NOBODY lies below CURLOPTTYPE_OBJECTPOINT, so it is read as long, and
    // callers must pass 1L rather than a plain int 1. CURLOPT_URL lies in the object-pointer range
    // and is read as void *. CURLOPT_INFILESIZE_LARGE lies in the curl_off_t range and is read as
    // curl_off_t. Function-pointer options and those from CURLOPTTYPE_BLOB up fall to the last
    // branch.
    CURLcode code;
    // The option's number says what its argument is, as libcurl itself reads it.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = real(curl, option, va_arg(args, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        code = real(curl, option, va_arg(args, curl_off_t));
    else
        code = real(curl, option, va_arg(args, void *));
    // va_end pairs with va_start, and nothing between them returns early.
    va_end(args);
    return code;
}

// Variadic like curl_easy_setopt, so it gets a hand-written body rather than a TNX_FORWARD line,
// whose argument list is fixed.
TNX_LIBRARY_FUNCTION(Curl, curl_easy_getinfo)
TNX_FORWARDER CURLcode(curl_easy_getinfo)(CURL *curl, CURLINFO info, ...)
{
    TNX_LOADED_FUNCTION(Curl, curl_easy_getinfo);
    va_list args;
    // One argument is expected after `info`: the pointer libcurl writes the answer into, for
    // example a long * for CURLINFO_RESPONSE_CODE.
    va_start(args, info);
    // Every piece of information is written through a pointer.
    const CURLcode code = real(curl, info, va_arg(args, void *));
    va_end(args);
    // The code is returned as libcurl gave it; the answer itself has already gone through the
    // caller's pointer.
    return code;
}

// The returned text belongs to libcurl, so callers copy or print it and never free it.
TNX_FORWARD(Curl, const char *, curl_easy_strerror, (CURLcode code), (code))
TNX_FORWARD(Curl, CURLM *, curl_multi_init, (), ())
TNX_FORWARD(Curl, CURLMcode, curl_multi_cleanup, (CURLM *multi), (multi))
TNX_FORWARD(Curl, CURLMcode, curl_multi_add_handle, (CURLM *multi, CURL *curl), (multi, curl))
TNX_FORWARD(Curl, CURLMcode, curl_multi_remove_handle, (CURLM *multi, CURL *curl), (multi, curl))
TNX_FORWARD(Curl, CURLMcode, curl_multi_perform, (CURLM *multi, int *running), (multi, running))
TNX_FORWARD(Curl, CURLMcode, curl_multi_poll, (CURLM *multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int *ready), (multi, extra, extraCount, timeoutMs, ready))
TNX_FORWARD(Curl, CURLMsg *, curl_multi_info_read, (CURLM *multi, int *queued), (multi, queued))
TNX_FORWARD(Curl, struct curl_slist *, curl_slist_append, (struct curl_slist *list, const char *data), (list, data))
TNX_FORWARD(Curl, void, curl_slist_free_all, (struct curl_slist *list), (list))

// ---------------------------------------------------------------- GObject (through GMime)

TNX_FORWARD(GMime, void, g_object_unref, (gpointer object), (object))
TNX_FORWARD(GMime, GTypeInstance *, g_type_check_instance_cast, (GTypeInstance *instance, GType type), (instance, type))
TNX_FORWARD(GMime, gboolean, g_type_check_instance_is_a, (GTypeInstance *instance, GType type), (instance, type))

// ---------------------------------------------------------------- GMime

TNX_FORWARD(GMime, void, g_mime_init, (), ())
TNX_FORWARD(GMime, char *, g_mime_utils_generate_message_id, (const char *fqdn), (fqdn))
TNX_FORWARD(GMime, GMimeFormatOptions *, g_mime_format_options_new, (), ())
TNX_FORWARD(GMime, void, g_mime_format_options_free, (GMimeFormatOptions *options), (options))
TNX_FORWARD(GMime, void, g_mime_format_options_set_newline_format, (GMimeFormatOptions *options, GMimeNewLineFormat newline), (options, newline))
TNX_FORWARD(GMime, GMimeStream *, g_mime_stream_mem_new, (), ())
TNX_FORWARD(GMime, GMimeStream *, g_mime_stream_mem_new_with_buffer, (const char *buffer, size_t length), (buffer, length))
TNX_FORWARD(GMime, GByteArray *, g_mime_stream_mem_get_byte_array, (GMimeStreamMem *stream), (stream))
TNX_FORWARD(GMime, GType, g_mime_stream_mem_get_type, (), ())
TNX_FORWARD(GMime, GMimeDataWrapper *, g_mime_data_wrapper_new_with_stream, (GMimeStream *stream, GMimeContentEncoding encoding), (stream, encoding))
TNX_FORWARD(GMime, ssize_t, g_mime_data_wrapper_write_to_stream, (GMimeDataWrapper *wrapper, GMimeStream *stream), (wrapper, stream))
TNX_FORWARD(GMime, GMimeParser *, g_mime_parser_new_with_stream, (GMimeStream *stream), (stream))
TNX_FORWARD(GMime, GMimeMessage *, g_mime_parser_construct_message, (GMimeParser *parser, GMimeParserOptions *options), (parser, options))
TNX_FORWARD(GMime, GMimeMessage *, g_mime_message_new, (gboolean prettyHeaders), (prettyHeaders))
TNX_FORWARD(GMime, void, g_mime_message_foreach, (GMimeMessage *message, GMimeObjectForeachFunc callback, gpointer data), (message, callback, data))
TNX_FORWARD(GMime, InternetAddressList *, g_mime_message_get_addresses, (GMimeMessage *message, GMimeAddressType type), (message, type))
TNX_FORWARD(GMime, InternetAddressList *, g_mime_message_get_from, (GMimeMessage *message), (message))
TNX_FORWARD(GMime, const char *, g_mime_message_get_subject, (GMimeMessage *message), (message))
TNX_FORWARD(GMime, void, g_mime_message_set_subject, (GMimeMessage *message, const char *subject, const char *charset), (message, subject, charset))
TNX_FORWARD(GMime, void, g_mime_message_set_date, (GMimeMessage *message, GDateTime *date), (message, date))
TNX_FORWARD(GMime, void, g_mime_message_set_message_id, (GMimeMessage *message, const char *id), (message, id))
TNX_FORWARD(GMime, void, g_mime_message_set_mime_part, (GMimeMessage *message, GMimeObject *part), (message, part))
TNX_FORWARD(GMime, GType, g_mime_object_get_type, (), ())
TNX_FORWARD(GMime, void, g_mime_object_encode, (GMimeObject *object, GMimeEncodingConstraint constraint), (object, constraint))
TNX_FORWARD(GMime, void, g_mime_object_set_content_id, (GMimeObject *object, const char *id), (object, id))
TNX_FORWARD(GMime, void, g_mime_object_set_content_type_parameter, (GMimeObject *object, const char *name, const char *value), (object, name, value))
TNX_FORWARD(GMime, void, g_mime_object_set_disposition, (GMimeObject *object, const char *disposition), (object, disposition))
TNX_FORWARD(GMime, void, g_mime_object_set_header, (GMimeObject *object, const char *header, const char *value, const char *charset), (object, header, value, charset))
TNX_FORWARD(GMime, ssize_t, g_mime_object_write_to_stream, (GMimeObject *object, GMimeFormatOptions *options, GMimeStream *stream), (object, options, stream))
TNX_FORWARD(GMime, GType, g_mime_multipart_get_type, (), ())
TNX_FORWARD(GMime, GMimeMultipart *, g_mime_multipart_new_with_subtype, (const char *subtype), (subtype))
TNX_FORWARD(GMime, void, g_mime_multipart_add, (GMimeMultipart *multipart, GMimeObject *part), (multipart, part))
TNX_FORWARD(GMime, GType, g_mime_part_get_type, (), ())
TNX_FORWARD(GMime, GMimePart *, g_mime_part_new_with_type, (const char *type, const char *subtype), (type, subtype))
TNX_FORWARD(GMime, GMimeDataWrapper *, g_mime_part_get_content, (GMimePart *part), (part))
TNX_FORWARD(GMime, void, g_mime_part_set_content, (GMimePart *part, GMimeDataWrapper *content), (part, content))
TNX_FORWARD(GMime, void, g_mime_part_set_content_encoding, (GMimePart *part, GMimeContentEncoding encoding), (part, encoding))
TNX_FORWARD(GMime, const char *, g_mime_part_get_filename, (GMimePart *part), (part))
TNX_FORWARD(GMime, void, g_mime_part_set_filename, (GMimePart *part, const char *filename), (part, filename))
TNX_FORWARD(GMime, GMimeTextPart *, g_mime_text_part_new_with_subtype, (const char *subtype), (subtype))
TNX_FORWARD(GMime, void, g_mime_text_part_set_charset, (GMimeTextPart *part, const char *charset), (part, charset))
TNX_FORWARD(GMime, void, g_mime_text_part_set_text, (GMimeTextPart *part, const char *text), (part, text))
TNX_FORWARD(GMime, InternetAddressList *, internet_address_list_parse, (GMimeParserOptions *options, const char *text), (options, text))
TNX_FORWARD(GMime, int, internet_address_list_length, (InternetAddressList *list), (list))
TNX_FORWARD(GMime, InternetAddress *, internet_address_list_get_address, (InternetAddressList *list, int index), (list, index))
TNX_FORWARD(GMime, void, internet_address_list_append, (InternetAddressList *list, InternetAddressList *append), (list, append))
TNX_FORWARD(GMime, char *, internet_address_list_to_string, (InternetAddressList *list, GMimeFormatOptions *options, gboolean encode), (list, options, encode))
TNX_FORWARD(GMime, GType, internet_address_group_get_type, (), ())
TNX_FORWARD(GMime, InternetAddressList *, internet_address_group_get_members, (InternetAddressGroup *group), (group))
TNX_FORWARD(GMime, GType, internet_address_mailbox_get_type, (), ())
TNX_FORWARD(GMime, const char *, internet_address_mailbox_get_addr, (InternetAddressMailbox *mailbox), (mailbox))

// ---------------------------------------------------------------- libzip

TNX_FORWARD(Zip, zip_t *, zip_open, (const char *path, int flags, int *error), (path, flags, error))
TNX_FORWARD(Zip, int, zip_close, (zip_t *zip), (zip))
TNX_FORWARD(Zip, void, zip_discard, (zip_t *zip), (zip))
TNX_FORWARD(Zip, zip_error_t *, zip_get_error, (zip_t *zip), (zip))
TNX_FORWARD(Zip, int, zip_error_code_zip, (const zip_error_t *error), (error))
TNX_FORWARD(Zip, int, zip_error_code_system, (const zip_error_t *error), (error))
TNX_FORWARD(Zip, int, zip_error_system_type, (const zip_error_t *error), (error))
TNX_FORWARD(Zip, void, zip_error_init_with_code, (zip_error_t *error, int code), (error, code))
TNX_FORWARD(Zip, void, zip_error_fini, (zip_error_t *error), (error))
TNX_FORWARD(Zip, const char *, zip_error_strerror, (zip_error_t *error), (error))
TNX_FORWARD(Zip, zip_source_t *, zip_source_file, (zip_t *zip, const char *path, zip_uint64_t start, zip_int64_t length), (zip, path, start, length))
TNX_FORWARD(Zip, void, zip_source_free, (zip_source_t *source), (source))
TNX_FORWARD(Zip, zip_int64_t, zip_file_add, (zip_t *zip, const char *name, zip_source_t *source, zip_flags_t flags), (zip, name, source, flags))
TNX_FORWARD(Zip, int, zip_set_file_compression, (zip_t *zip, zip_uint64_t index, zip_int32_t method, zip_uint32_t level), (zip, index, method, level))
TNX_FORWARD(Zip, int, zip_file_set_encryption, (zip_t *zip, zip_uint64_t index, zip_uint16_t method, const char *password), (zip, index, method, password))
TNX_FORWARD(Zip, int, zip_set_default_password, (zip_t *zip, const char *password), (zip, password))
TNX_FORWARD(Zip, int, zip_register_progress_callback_with_state, (zip_t *zip, double precision, zip_progress_callback callback, void (*freeState)(void *), void *state), (zip, precision, callback, freeState, state))
TNX_FORWARD(Zip, int, zip_register_cancel_callback_with_state, (zip_t *zip, zip_cancel_callback callback, void (*freeState)(void *), void *state), (zip, callback, freeState, state))
TNX_FORWARD(Zip, zip_int64_t, zip_get_num_entries, (zip_t *zip, zip_flags_t flags), (zip, flags))
TNX_FORWARD(Zip, int, zip_stat_index, (zip_t *zip, zip_uint64_t index, zip_flags_t flags, zip_stat_t *stat), (zip, index, flags, stat))
TNX_FORWARD(Zip, zip_file_t *, zip_fopen_index, (zip_t *zip, zip_uint64_t index, zip_flags_t flags), (zip, index, flags))
TNX_FORWARD(Zip, zip_int64_t, zip_fread, (zip_file_t *file, void *buffer, zip_uint64_t length), (file, buffer, length))
TNX_FORWARD(Zip, zip_error_t *, zip_file_get_error, (zip_file_t *file), (file))
TNX_FORWARD(Zip, int, zip_fclose, (zip_file_t *file), (file))
