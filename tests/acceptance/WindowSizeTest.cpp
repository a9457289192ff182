#include "AppFixture.h"
#include "DM0.h"
#include "DbGrid.h"
#include "ListBase.h"
#include "Main1.h"
#include "Query.h"
#include "WindowCatalogue.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {
// The pixels of the image whose colour lies within `distance` of the colour (red, green and blue
// differences summed).
int PixelsNear(const QImage &image, const QColor &colour, int distance)
{
    int near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            near += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                        + std::abs(pixel.blue() - colour.blue())
                    < distance;
        }
    return near;
}

// Logs in anew as an administrator of that name.
void LoginAs(TfrMain1 &main, const QString &name)
{
    Query add(dmH->coTNLX, QStringLiteral("INSERT INTO BENUTZER (BENUTZERID, PASSWORT, USERNAME, KURZZEICHEN, PRGKEY, EMAIL) "
                                          "VALUES (GEN_ID(GEN_BENUTZER_ID, 1), 'Lang123', :N, 'MOS', 0, 'm@example.org')"));
    add.setParam(QStringLiteral("N"), name);
    add.execute();
    AnswerLogin(QStringLiteral("Lang123"));
    main.action(QStringLiteral("acAnmelden"))->trigger();
    QApplication::processEvents();
}
} // namespace

// Every window and dialog can be made small enough for a 1366x768 screen: a child window fits
// the main window's MDI area at that size, a dialog fits the screen. A picker opens wide enough
// for the columns of its list, and every status panel shows its whole text (the name of a user
// with a long name among them).
TEST(WindowSizes, EveryWindowFitsASmallScreen)
{
    AppFixture app;
    const std::unique_ptr<TfrMain1> started = StartWithSmallSeason(app);
    ASSERT_TRUE(started);
    TfrMain1 &main = *started;
    const QString longName = QStringLiteral("Maximilian-Alexander Oberhausener-Schmidtbauer");
    LoginAs(main, longName);
    ASSERT_EQ(main.sbUser->text(), QStringLiteral("Angemeldet: ") + longName);
    const QSize area = main.mdiArea->viewport()->size();
    ASSERT_LE(area.width(), kScreenWidth);
    ASSERT_GT(area.width(), 1200) << "the main window takes the screen's width";

    QStringList panels;
    const auto checkPanels = [&](const QString &name, QWidget *window) {
        for (const QStatusBar *bar : window->findChildren<QStatusBar *>())
            for (QLabel *label : bar->findChildren<QLabel *>()) {
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                panels << name + QLatin1Char('/') + label->objectName();
                if (label->wordWrap()) {
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                        << name.toStdString() << ": " << label->text().toStdString();
                } else {
                    EXPECT_GE(label->width(), label->sizeHint().width()) << name.toStdString() << ": " << label->text().toStdString();
                }
            }
    };
    checkPanels(QStringLiteral("Main1"), &main);
    EXPECT_TRUE(panels.contains(QStringLiteral("Main1/sbUser"))) << panels.join(QLatin1Char(' ')).toStdString();

    int visited = 0;
    int pickers = 0;
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            ++visited;
            checkPanels(shot.name, window);
            if (shot.picker) {
                ++pickers;
                // The list of rows found, with every column in sight: no horizontal scroll bar.
                if (auto *list = qobject_cast<TfrListBase *>(window)) {
                    list->runSearchAndShowGrid();
                    QApplication::processEvents();
                }
                const QList<DbGrid *> grids = window->findChildren<DbGrid *>();
                EXPECT_FALSE(grids.isEmpty()) << shot.name.toStdString();
                for (DbGrid *grid : grids)
                    if (grid->isVisible()) {
                        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible()) << shot.name.toStdString();
                    }
                EXPECT_LE(window->frameGeometry().width(), kScreenWidth) << shot.name.toStdString();
            }
            const QSize room = shot.child ? area : QSize(kScreenWidth, kScreenHeight);
            const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
            EXPECT_LE(least.width(), room.width()) << shot.name.toStdString();
            EXPECT_LE(least.height(), room.height()) << shot.name.toStdString();
            // Every action of a tool bar is in sight, none behind the bar's overflow button.
            for (const QToolBar *bar : window->findChildren<QToolBar *>()) {
                const QWidget *more = bar->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
                if (bar->isVisible() && more) {
                    EXPECT_FALSE(more->isVisible()) << shot.name.toStdString() << ": " << bar->objectName().toStdString();
                }
            }
            if (shot.onScreen) {
                // The whole window with the title bar a window manager adds lies on the screen,
                // and the bar has room for the whole title beside its buttons.
                const QRect outer(window->frameGeometry().topLeft(), window->size() + QSize(0, kTitleBarHeight));
                EXPECT_TRUE(QRect(0, 0, kScreenWidth, kScreenHeight).contains(outer))
                    << shot.name.toStdString() << " at " << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
                EXPECT_GE(window->width(), window->fontMetrics().horizontalAdvance(window->windowTitle()) + 96)
                    << shot.name.toStdString();
                // The program places it (a dialog is placed over its parent by the toolkit): a window
                // manager left to choose may put it below the screen's edge.
                EXPECT_TRUE(window->testAttribute(Qt::WA_Moved) || qobject_cast<QDialog *>(window))
                    << shot.name.toStdString() << " is not placed";
            }
        });
    }
    EXPECT_EQ(visited, int(WindowCatalogue().size())) << "every window opened";
    EXPECT_GE(pickers, 8) << "the pickers of the catalogue";
}

// A caption given a colour of its own (the blue season and discipline names, the red warnings)
// is painted in it wherever it stands: in a menu or tool bar a label would otherwise take the
// bar's text colour.
TEST(WindowSizes, EveryColouredCaptionIsPaintedInItsColour)
{
    AppFixture app;
    const std::unique_ptr<TfrMain1> started = StartWithSmallSeason(app);
    ASSERT_TRUE(started);
    TfrMain1 &main = *started;

    QStringList checked;
    const auto look = [&](const QString &window, QWidget *top) {
        for (QLabel *label : top->findChildren<QLabel *>()) {
            const QColor own = label->palette().color(QPalette::WindowText);
            if (!label->isVisible() || label->text().trimmed().isEmpty() || label->width() <= 0
                || own == QApplication::palette(label).color(QPalette::WindowText))
                continue;
            const QString name = window + QLatin1Char('/') + (label->objectName().isEmpty() ? label->text() : label->objectName());
            checked << name;
            const int inColour = PixelsNear(label->grab().toImage(), own, 90);
            EXPECT_GT(inColour, 10) << name.toStdString() << " is not painted in " << own.name().toStdString();
        }
    };
    look(QStringLiteral("Main1"), &main);
    for (const WindowShot &shot : WindowCatalogue())
        shot.show(main, [&](QWidget *window) { look(shot.name, window); });
    for (const char *expected : {"Main1/lbSaison", "ImportMeldungen/lbSaison", "Paarungsschluessel/lbDisziplin"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(expected))) << expected << " in " << checked.join(QLatin1Char(' ')).toStdString();
}

// A tool button that shows only its picture shows one: the style's pictures are built only when
// first painted, and a button left blank could not be told from the others.
TEST(WindowSizes, EveryPictureButtonShowsItsPicture)
{
    AppFixture app;
    const std::unique_ptr<TfrMain1> started = StartWithSmallSeason(app);
    ASSERT_TRUE(started);
    TfrMain1 &main = *started;

    int buttons = 0;
    const auto look = [&](const QString &window, QWidget *top) {
        for (QToolButton *button : top->findChildren<QToolButton *>()) {
            if (!button->isVisible() || button->toolButtonStyle() != Qt::ToolButtonIconOnly || button->icon().isNull()
                || !qobject_cast<QToolBar *>(button->parentWidget()))
                continue;
            ++buttons;
            const QImage image = button->grab().toImage();
            const int drawn = int(image.width() * image.height()) - PixelsNear(image, image.pixelColor(0, 0), 61);
            EXPECT_GT(drawn, 20) << window.toStdString() << ": " << button->text().toStdString() << " shows no picture";
        }
    };
    look(QStringLiteral("Main1"), &main);
    for (const WindowShot &shot : WindowCatalogue())
        shot.show(main, [&](QWidget *window) { look(shot.name, window); });
    EXPECT_GT(buttons, 50) << "the windows' navigation and editing buttons";
}
