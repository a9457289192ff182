#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AppFixture;
class LeagueData;
class QWidget;
class TfrMain1;

// Every window and dialog of the program, for the pictures and the size check.
struct WindowShot {
    QString name;
    // A child window opens in the main window's MDI area; the others stand alone.
    bool child = false;
    // Opens the window, calls `visit` with it while it is open, then closes it.
    std::function<void(TfrMain1 &main, const std::function<void(QWidget *)> &visit)> show;
    // A window of its own pictured on the whole screen at its place, with a title bar, over the
    // main window and the windows it was opened from.
    bool onScreen = false;
    // A picker: a list to choose a row from, opened as a window of its own.
    bool picker = false;
};

// The height a window manager's title bar takes above a window.
constexpr int kTitleBarHeight = 26;

const std::vector<WindowShot> &WindowCatalogue();

// A small season: district, discipline, four clubs with passes, a league with one group of
// four teams, its group size with keys and round dates, and the schedule. Makes it active.
void SeedSmallSeason(LeagueData &data);

// Logs in with the built-in access code and shows the main window at the size of a small screen.
bool StartMainWindow(TfrMain1 &main);

// The program folder with its templates and a database holding the small season, then the
// main window, logged in as StartMainWindow does; null when the login failed.
std::unique_ptr<TfrMain1> StartWithSmallSeason(AppFixture &app);

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
