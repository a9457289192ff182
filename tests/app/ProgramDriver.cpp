// Preloaded into the program (LD_PRELOAD) by the start test: answers the login dialog through
// its widgets as a user would and reports on stdout when the main window appears, then ends
// the program's message loop. TNX_DRIVE_LOGIN is the password to type, or "Abbrechen". It also
// reports when the login appears, and the text of a message box, which it closes.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

class LoginDriver : public QObject
{
public:
    LoginDriver()
        : QObject(QCoreApplication::instance())
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !widget->isWindow())
            return false;
        if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            std::printf("Meldung: %s\n", qPrintable(box->text()));
            std::fflush(stdout);
            QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
        } else if (widget->objectName() == QLatin1String("frPaswort") && !m_answered) {
            m_answered = true;
            std::printf("Anmeldung\n");
            std::fflush(stdout);
            // As a user does: a moment after the dialog appeared.
            QTimer::singleShot(300, widget, [widget] { Answer(widget); });
        } else if (widget->objectName() == QLatin1String("frMain1") && !m_reported) {
            m_reported = true;
            const auto *user = widget->findChild<QLabel *>(QStringLiteral("sbUser"));
            std::printf("Hauptfenster: %s | %s\n", qPrintable(widget->windowTitle()), user ? qPrintable(user->text()) : "");
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    static void Answer(QWidget *dialog)
    {
        const QString answer = qEnvironmentVariable("TNX_DRIVE_LOGIN");
        if (answer == QLatin1String("Abbrechen")) {
            QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("btnAbbrechen")), Qt::LeftButton);
            return;
        }
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edPasswort"));
        QTest::keyClicks(edit, answer);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    bool m_answered = false;
    bool m_reported = false;
};

void InstallLoginDriver()
{
    QCoreApplication::instance()->installEventFilter(new LoginDriver);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallLoginDriver)
