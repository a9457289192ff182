#pragma once

#include "DM0.h"
#include "FtpTestServer.h"
#include "Readini.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

// The tests of a window that exports data and uploads it, on top of the fixture `Base` with its
// season: the window opened as the main window opens a child, the program's FTP settings on a
// loopback server (passive, data folder "/daten/"), and the upload's status lines in `status`.
template <typename Base, typename Window>
class ExchangeWindowTest : public Base
{
protected:
    // The server must run; FTP settings that the window reads when it opens are set before.
    void openWindow(FtpTestServer &server)
    {
        ASSERT_TRUE(server.started()) << server.errors().toStdString();
        server.useInSettings();
        FtpPassiveMode = QStringLiteral("1");
        DataFtpRoot = QStringLiteral("/daten/");
        area.use(10);
        window = ShowChildForm<Window>(kRechtJeder);
        ASSERT_NE(window, nullptr);
        auto inner = window->upload().display;
        window->upload().display = [this, inner](const QString &text) {
            status << text;
            inner(text);
        };
    }

    void TearDown() override
    {
        area.release();
        ForgetFtpSettings();
        Base::TearDown();
    }

    // The window's "Export" button, clicked.
    void clickExport() { QTest::mouseClick(window->tbBeenden->widgetForAction(window->acExport), Qt::LeftButton); }

    WindowArea area;
    Window *window = nullptr;
    QStringList status;
};
