/*
 * Serves a folder through the Python HTTP test server and checks that HttpGetText returns a page
 * as text, with the single byte written for ü arriving as ü. It must also throw NetError for a
 * missing page and for a file URL.
 */
#include "HttpClient.h"

#include "NetError.h"
#include "ServerProcess.h"
#include "TempHome.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {
TEST(HttpGetText, FetchesAPageInItsCharsetAndRefusesErrorStatus)
{
    TempHome home;
    WriteBytes(home.file(QStringLiteral("www/liste.txt")), "<fl>DAT.7.zip</fl>\n<fl>M\xFC.zip</fl>\n");
    ServerProcess server(QStringLiteral("http_server.py"), {QStringLiteral("--root"), home.file(QStringLiteral("www"))});
    ASSERT_TRUE(server.started()) << server.errors().toStdString();
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());

    EXPECT_EQ(HttpGetText(base + QStringLiteral("liste.txt")),
              QStringLiteral("<fl>DAT.7.zip</fl>\n<fl>Mü.zip</fl>\n"));
    // A missing path must throw rather than return the server's error page as text.
    EXPECT_THROW(HttpGetText(base + QStringLiteral("fehlt.php?pfad=12/2025")), NetError);
    EXPECT_THROW(HttpGetText(QStringLiteral("file:///etc/passwd")), NetError);
}
} // namespace
