// Preloaded into a program (LD_PRELOAD) by the start-up benchmark. It notes in the file
// TNX_PROBE_TIMES when the process reached what the user waits for (the monotonic clock, and the
// processor time the process has used), and ends it with status 42 once that is on the screen:
//   without TNX_PROBE_CODE: "shown" after the first paint of any window (a bare window);
//   with it: at the first paint of the login dialog the code is typed into its password edit
//   and Enter pressed, as a user who types at once; "enter" when Enter reaches the edit,
//   "shown" after the first paint of the main window.
// Key events go through the event loop like typed ones; nothing of Qt's test library is loaded
// into the process measured.
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <cstdio>
#include <ctime>

#include <unistd.h>

namespace {

constexpr int kShown = 42;

double Ms(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void Note(const char *what)
{
    const double wall = Ms(CLOCK_MONOTONIC);
    const double processor = Ms(CLOCK_PROCESS_CPUTIME_ID);
    const QByteArray file = qgetenv("TNX_PROBE_TIMES");
    if (file.isEmpty())
        return;
    if (FILE *f = std::fopen(file.constData(), "a")) {
        std::fprintf(f, "%s %.3f %.3f\n", what, wall, processor);
        std::fclose(f);
    }
}

class Probe : public QObject
{
public:
    Probe()
        : QObject(QCoreApplication::instance())
        , m_code(qEnvironmentVariable("TNX_PROBE_CODE"))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && m_typed && watched == m_edit
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return)
            Note("enter");
        if (event->type() != QEvent::Paint)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !widget->isWindow())
            return false;
        if (!m_code.isEmpty() && !m_typed && widget->objectName() == QLatin1String("frPaswort")) {
            m_typed = true;
            Note("login");
            m_edit = widget->findChild<QLineEdit *>(QStringLiteral("edPasswort"));
            Type(m_edit);
        } else if (!m_shown && (m_code.isEmpty() || widget->objectName() == QLatin1String("frMain1"))) {
            m_shown = true;
            // After this round of painting has reached the screen.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    Note("shown");
                    ::_exit(kShown);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Type(QLineEdit *edit)
    {
        if (!edit)
            return;
        for (const QChar c : m_code) {
            const int key = c.toUpper().unicode();
            QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
            QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
        }
        QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
    }

    QString m_code;
    QLineEdit *m_edit = nullptr;
    bool m_typed = false;
    bool m_shown = false;
};

void InstallProbe()
{
    QCoreApplication::instance()->installEventFilter(new Probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
