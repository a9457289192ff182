// The functions the program hands on to the libraries it loads at their first use stay its own:
// another library of the process that calls one of these names (GLib's and GTK's callers of
// g_object_unref, say) reaches the library's function, never the program's. This test program
// exports every symbol it may, as a program does whose linked libraries call these names.
#include <gmime/gmime.h>

#include <curl/curl.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <utility>

TEST(LoadedLibraries, NoOtherLibraryReachesTheProgramsForwarders)
{
    const std::pair<const char *, void *> forwarders[] = {
        {"g_object_unref", reinterpret_cast<void *>(&g_object_unref)},
        {"g_type_check_instance_cast", reinterpret_cast<void *>(&g_type_check_instance_cast)},
        {"g_type_check_instance_is_a", reinterpret_cast<void *>(&g_type_check_instance_is_a)},
        {"g_mime_init", reinterpret_cast<void *>(&g_mime_init)},
        {"curl_easy_init", reinterpret_cast<void *>(&curl_easy_init)},
        {"curl_easy_setopt", reinterpret_cast<void *>(&curl_easy_setopt)},
        {"zip_open", reinterpret_cast<void *>(&zip_open)},
        {"workbook_new_opt", reinterpret_cast<void *>(&workbook_new_opt)},
    };
    for (const auto &[name, forwarder] : forwarders)
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), forwarder) << name;
}
