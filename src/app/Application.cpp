#include "Application.h"

#include "DialogUserInteraction.h"
#include "Errors.h"
#include "ProgramEnd.h"
#include "Readini.h"
#include "UserInteraction.h"
#include "Wexllib.h"

#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include <fontconfig/fontconfig.h>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Velkarin"));
    setApplicationName(QStringLiteral("Tornalbex"));
    setApplicationDisplayName(QStringLiteral("Tornalbex"));
    setApplicationVersion(QStringLiteral(TORNALBEX_VERSION));
    // Every window without an icon of its own shows the program's, the child windows too.
    setWindowIcon(ProgramIcon());
    InstallDialogUserInteraction();
}

QIcon ProgramIcon()
{
    // A shooting target: a white disc with rings, the inner ones on a black centre.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(0.5, 0.5, size - 1.0, size - 1.0);
        painter.setPen(QPen(QColor(0x20, 0x20, 0x20), qMax(1.0, size / 32.0)));
        painter.setBrush(Qt::white);
        painter.drawEllipse(disc);
        painter.setBrush(QColor(0x20, 0x20, 0x20));
        painter.drawEllipse(disc.center(), size * 0.30, size * 0.30);
        painter.setPen(QPen(Qt::white, qMax(1.0, size / 32.0)));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(disc.center(), size * 0.18, size * 0.18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xC0, 0x20, 0x20));
        painter.drawEllipse(disc.center(), size * 0.07, size * 0.07);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const ProgramEnd &) {
        return false;
    } catch (const SilentAbort &) {
        return false;
    } catch (const std::exception &e) {
        Ui().error(ExceptionText(e));
        return false;
    }
}

namespace {
class MainWindowWatch : public QObject
{
public:
    explicit MainWindowWatch(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A minimised window stays visible; a closed or hidden one does not.
        if (event->type() == QEvent::Hide && !static_cast<QWidget *>(watched)->isVisible())
            // Every event loop ends, a dialog's too: quit() would ask the dialogs to close first.
            QCoreApplication::exit(0);
        return false;
    }
};
} // namespace

void EndWithTheMainWindow(QWidget *mainWindow)
{
    new MainWindowWatch(mainWindow);
}

void InitModules()
{
    // Helper module.
    AlreadyRunning();
    // German number formats; dates never go through the locale but through the fixed
    // "dd.mm.yyyy" and "hh:mm:ss" routines.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    // Settings module.
    InitSettings();

    // The start-up unit: the temporary folder, one level, failures ignored.
    QDir().mkdir(TempFolder());

    InstallQtTranslations();
}

void InstallQtTranslations()
{
    // "&Ja", "&Nein", "Abbrechen" on the standard buttons.
    auto *qtTranslator = new QTranslator(QCoreApplication::instance());
    if (qtTranslator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator);
}

FontConfigWarmUp::FontConfigWarmUp()
    : m_thread([this] {
        FcInit();
        m_ready.count_down();
    })
{
}

void FontConfigWarmUp::wait()
{
    // Two loads at once would both run to the end: the font database's own one waits.
    m_ready.wait();
}
