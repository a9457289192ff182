// Writes one picture per window and dialog of the program, opened on a small season at the
// size of a 1366x768 screen: tnx_screenshots FOLDER.
#include "AppFixture.h"
#include "Application.h"
#include "Main1.h"
#include "WindowCatalogue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTextStream>

#include <cstdio>

QString UseSmallOffscreenScreen();

namespace {
// The screen as the user sees it: the main window, every other window of its own with a plain
// title bar as a window manager adds it at the window's position, the pictured window on top.
// Parts off the screen are cut off, as on the screen.
QPixmap ScreenPicture(QWidget &main, QWidget *window)
{
    QPixmap screen(kScreenWidth, kScreenHeight);
    screen.fill(QColor(0x3c, 0x3c, 0x46));
    QPainter painter(&screen);
    painter.drawPixmap(main.geometry().topLeft(), main.grab());
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != &main && w != window && w->isVisible() && w->isWindow() && !qobject_cast<QMenu *>(w))
            windows << w;
    windows << window;
    for (QWidget *w : windows) {
        // A window's position is its frame's: the title bar there, the window below it.
        const QPoint frame = w->frameGeometry().topLeft();
        const QRect bar(frame, QSize(w->width(), kTitleBarHeight));
        const QRect client(bar.bottomLeft() + QPoint(0, 1), w->size());
        painter.fillRect(bar, QColor(0x2a, 0x5d, 0x9f));
        painter.setPen(Qt::white);
        // A title longer than the bar beside its buttons is cut, as a window manager cuts it.
        const QRect text = bar.adjusted(8, 0, -80, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(w->windowTitle(), Qt::ElideRight, text.width()));
        for (int i = 1; i <= 3; ++i)
            painter.drawRect(QRect(bar.right() - 24 * i, bar.top() + 6, 14, 14));
        painter.drawPixmap(client.topLeft(), w->grab());
    }
    return screen;
}
} // namespace

int main(int argc, char **argv)
{
    const QString screen = UseSmallOffscreenScreen();
    TApplication application(argc, argv);
    QFile::remove(screen); // read when the application started
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    InstallQtTranslations();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    AppFixture app;
    const std::unique_ptr<TfrMain1> started = StartWithSmallSeason(app);
    if (!started) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }

    TfrMain1 &main = *started;
    int written = 0;
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            // A child is seen inside the main window, as the user sees it.
            const QPixmap picture = shot.onScreen ? ScreenPicture(main, window) : shot.child ? main.grab() : window->grab();
            const QString file = folder + QLatin1Char('/') + shot.name + QStringLiteral(".png");
            if (picture.save(file))
                ++written;
            else
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        });
    }
    QTextStream(stdout) << written << " pictures in " << folder << Qt::endl;
    for (const auto &shown : app.user.shown)
        if (shown.kind == QLatin1String("error"))
            QTextStream(stderr) << "error shown: " << shown.text << Qt::endl;
    return written == int(WindowCatalogue().size()) ? 0 : 1;
}
