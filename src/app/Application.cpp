#include "Application.h"

#include "DialogUserInteraction.h"
#include "Errors.h"
#include "ProgramEnd.h"
#include "Readini.h"
#include "UserInteraction.h"
#include "Wexllib.h"

#include <QDir>
#include <QEvent>
#include <QLibraryInfo>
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
    InstallDialogUserInteraction();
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
