// Preloaded into a program (LD_PRELOAD) by the start-up benchmark: ends the process at once
// after the first paint of a window, so that the time from the start of the process to its
// end is the time to that first paint. TNX_PROBE_WINDOW names the window (its object name);
// without it the first window that paints counts. The process ends with status 42, which
// tells the benchmark that the window was painted.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <unistd.h>

namespace {

constexpr int kPainted = 42;

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QString window)
        : QObject(QCoreApplication::instance())
        , m_window(std::move(window))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_painted)
            return false;
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !widget->isWindow() || (!m_window.isEmpty() && widget->objectName() != m_window))
            return false;
        m_painted = true;
        // After this round of painting has reached the screen.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { ::_exit(kPainted); }, Qt::QueuedConnection);
        return false;
    }

private:
    QString m_window;
    bool m_painted = false;
};

void InstallFirstPaint()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaint(qEnvironmentVariable("TNX_PROBE_WINDOW")));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaint)
