// Writes one picture per window and dialog of the program, opened on a small season at the
// size of a 1366x768 screen: tnx_screenshots FOLDER.
#include "AppFixture.h"
#include "Application.h"
#include "Main1.h"
#include "WindowCatalogue.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTextStream>

#include <cstdio>

QString UseSmallOffscreenScreen();

int main(int argc, char **argv)
{
    const QString screen = UseSmallOffscreenScreen();
    TApplication application(argc, argv);
    QFile::remove(screen); // read when the application started
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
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
            const QPixmap picture = shot.child ? main.grab() : window->grab();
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
