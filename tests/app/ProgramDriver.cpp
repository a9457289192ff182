// Preloaded into the program (LD_PRELOAD) by the tests of the real executable: answers the login
// dialog through its widgets as a user would and reports on stdout when the main window appears.
// TNX_DRIVE_LOGIN is the password to type, or "Abbrechen". It also reports when the login
// appears, and the text of a message box, which it closes.
//
// Without TNX_DRIVE_JOB the main window's appearance ends the program's message loop. With it,
// the driver starts that job through the main window's action and the job window's own button:
//   "dbase"     "Importieren der DBase-Daten", then "Import starten"
//   "pruefung"  "Ergebnismeldung", then "Komplettprüfung"
//   "export"    "Neue Vandrello Datenbank erzeugen", then "Export starten" (the name as proposed)
//   "upload"    the same export, under way once it transfers the database
//   "pool"      the result-report pool, then "Importiere Vandrello mld Dateien"
//   "abholen"   "RWK-Meldungen aus dem Internet abrufen", then "Meldungen abholen"
//   "tabelle"   "Gaue", "Vorschau", then the preview's "Excel"
//   "mail"      "Gaue", "Email", then the e-mail dialog's "Senden" and "Beenden"; the recipient
//               typed first is TNX_DRIVE_MAIL_TO, if set; TNX_DRIVE_MAIL_FROM=Vereine mails from
//               "Vereine" instead
//   "leer"      "Leere Datenbank anlegen", then "Neue Datenbank anlegen"
//   "sicherung" at the login "Datensicherung", the first database, "Sichern" and "Beenden"
//               before the login goes on; the backup folder is the one the INI names
// It prints "Läuft: <job>" once the job is well under way and then sends the program the signal
// TNX_DRIVE_SIGNAL names (a number), if any; with TNX_DRIVE_SIGNAL_AFTER (milliseconds) it does so
// that long after it pressed the job's button instead, from a thread of its own, wherever the job
// is then;
// it prints every protocol or status text the job leaves ("Protokoll: ...", "Status: ..."), the title of any
// other dialog it closes ("Fenster: ...") and "Ende" when the job came back, then ends the loop;
// with TNX_DRIVE_STAY set the program goes on until its main window is closed.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdio>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

void Say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// As a user does: the tool button that shows the action, else the action itself (a menu entry).
void Press(QWidget *window, QAction *action, const QString &name)
{
    if (!action) {
        Say(QStringLiteral("Fehlt: %1").arg(name));
        QCoreApplication::exit(3);
        return;
    }
    for (QToolButton *button : window->findChildren<QToolButton *>()) {
        if (button->defaultAction() == action && button->isVisible() && button->isEnabled()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    action->trigger();
}

void Press(QWidget *window, const QString &actionName)
{
    Press(window, window->findChild<QAction *>(actionName), actionName);
}

QAction *ActionByText(QWidget *window, const QString &text)
{
    for (QAction *action : window->findChildren<QAction *>())
        if (action->text() == text)
            return action;
    return nullptr;
}

int Number(const QString &text)
{
    return text.section(QLatin1Char(' '), 0, 0).toInt();
}

bool IsA(const QWidget *widget, const char *className)
{
    return qstrcmp(widget->metaObject()->className(), className) == 0;
}

// For actions without a name: the one with that text.
void PressText(QWidget *window, const QString &text)
{
    Press(window, ActionByText(window, text), text);
}

class Driver : public QObject
{
public:
    Driver()
        : QObject(QCoreApplication::instance())
        , m_job(qEnvironmentVariable("TNX_DRIVE_JOB"))
    {
        m_watch.setInterval(20);
        connect(&m_watch, &QTimer::timeout, this, [this] { watch(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        if (m_job == QLatin1String("sicherung") && IsA(widget, "TfrDatensicherung")) {
            QTimer::singleShot(0, widget, [widget] { Backup(widget); });
            return false;
        }
        if (m_job == QLatin1String("tabelle") && IsA(widget, "ReportPreview")) {
            QTimer::singleShot(0, widget, [widget] {
                Press(widget, QStringLiteral("actExportXlsx"));
                static_cast<QDialog *>(widget)->reject();
            });
            return false;
        }
        if (m_job == QLatin1String("mail") && IsA(widget, "TfrICSSendEmail")) {
            QTimer::singleShot(0, widget, [widget] {
                if (qEnvironmentVariableIsSet("TNX_DRIVE_MAIL_TO"))
                    for (const QLabel *label : widget->findChildren<QLabel *>())
                        if (label->text() == QStringLiteral("Empfänger: ") && label->buddy())
                            QTest::keyClicks(label->buddy(), qEnvironmentVariable("TNX_DRIVE_MAIL_TO"));
                PressText(widget, QStringLiteral("Senden"));
                if (const auto *log = widget->findChild<QPlainTextEdit *>(QStringLiteral("moSendProtokoll")))
                    Say(QStringLiteral("Protokoll: %1").arg(log->toPlainText().simplified()));
                PressText(widget, QStringLiteral("Beenden"));
            });
            return false;
        }
        if (!m_jobWindow && !m_job.isEmpty() && widget->objectName() == jobWindowName()) {
            // A modal window or a child of the main window: its button is pressed once it is there.
            m_jobWindow = widget;
            QTimer::singleShot(0, widget, [this] { runJob(); });
            return false;
        }
        if (!widget->isWindow())
            return false;
        if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            Say(QStringLiteral("Meldung: %1").arg(box->text()));
            QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
        } else if (widget->objectName() == QLatin1String("frPaswort")) {
            if (m_answered)
                return false;
            m_answered = true;
            Say(QStringLiteral("Anmeldung"));
            // As a user does: a moment after the dialog appeared.
            const bool backup = m_job == QLatin1String("sicherung");
            QTimer::singleShot(300, widget, [widget, backup] {
                // The backup window is modal: the login goes on once it is closed.
                if (backup)
                    QTest::mouseClick(widget->findChild<QToolButton *>(QStringLiteral("btnDatensicherung")), Qt::LeftButton);
                Answer(widget);
            });
        } else if (widget->objectName() == QLatin1String("frMain1")) {
            if (m_reported)
                return false;
            m_reported = true;
            const auto *user = widget->findChild<QLabel *>(QStringLiteral("sbUser"));
            Say(QStringLiteral("Hauptfenster: %1 | %2").arg(widget->windowTitle(), user ? user->text() : QString()));
            m_main = widget;
            QTimer::singleShot(0, qApp, [this] { startJob(); });
        } else if (auto *input = qobject_cast<QInputDialog *>(widget)) {
            // The proposal is taken as it stands.
            QTimer::singleShot(0, input, [input] { QTest::keyClick(input->findChild<QLineEdit *>(), Qt::Key_Return); });
        } else if (auto *dialog = qobject_cast<QDialog *>(widget)) {
            // The pool's protocol and report previews: what they say, then closed.
            if (const auto *text = dialog->findChild<QTextEdit *>(QStringLiteral("reProtokoll")))
                Say(QStringLiteral("Protokoll: %1").arg(text->toPlainText().simplified()));
            else
                Say(QStringLiteral("Fenster: %1").arg(dialog->windowTitle()));
            QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        }
        return false;
    }

private:
    // The first database into the backup folder the window shows, then the window closes.
    static void Backup(QWidget *window)
    {
        if (auto *databases = window->findChild<QListWidget *>(QStringLiteral("flbDatenbanken")); databases && databases->count() > 0)
            databases->setCurrentRow(0);
        Press(window, QStringLiteral("acSichern"));
        Press(window, QStringLiteral("acBeenden"));
    }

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

    QString jobWindowName() const
    {
        if (m_job == QLatin1String("dbase"))
            return QStringLiteral("frDatenimport");
        if (m_job == QLatin1String("pruefung"))
            return QStringLiteral("frErgebnisMeldung");
        if (m_job == QLatin1String("export") || m_job == QLatin1String("upload"))
            return QStringLiteral("frExportOfflineMelder");
        if (m_job == QLatin1String("abholen"))
            return QStringLiteral("frDownloadMeldungen");
        if (m_job == QLatin1String("mail") && mailFromClubs())
            return QStringLiteral("frVereine");
        if (m_job == QLatin1String("tabelle") || m_job == QLatin1String("mail"))
            return QStringLiteral("frGaue");
        if (m_job == QLatin1String("leer"))
            return QStringLiteral("frLeereDatenbank");
        return QStringLiteral("frImportMeldungen");
    }

    static bool mailFromClubs() { return qEnvironmentVariable("TNX_DRIVE_MAIL_FROM") == QLatin1String("Vereine"); }

    // As a service manager does: the signal comes at its time, not when the event loop runs (the
    // pool import, say, takes its files without it).
    void signalLater()
    {
        const int after = qEnvironmentVariableIntValue("TNX_DRIVE_SIGNAL_AFTER");
        const int signal = qEnvironmentVariableIntValue("TNX_DRIVE_SIGNAL");
        if (after <= 0 || signal <= 0)
            return;
        m_running = true;
        std::thread([after, signal, job = m_job] {
            std::this_thread::sleep_for(std::chrono::milliseconds(after));
            Say(QStringLiteral("Läuft: %1").arg(job));
            ::kill(::getpid(), signal);
        }).detach();
    }

    // The main window's action opens the job's window, modal or as a child.
    void startJob()
    {
        if (m_job.isEmpty() || m_job == QLatin1String("sicherung")) {
            if (!m_job.isEmpty())
                Say(QStringLiteral("Ende"));
            QCoreApplication::exit(0);
            return;
        }
        m_watch.start();
        if (m_job == QLatin1String("dbase"))
            Press(m_main, QStringLiteral("acDBaseImport"));
        else if (m_job == QLatin1String("pruefung"))
            Press(m_main, QStringLiteral("acErgebnisMeldung"));
        else if (m_job == QLatin1String("export") || m_job == QLatin1String("upload"))
            Press(m_main, QStringLiteral("acOfflineMelderExport"));
        else if (m_job == QLatin1String("abholen"))
            Press(m_main, QStringLiteral("acOfflineMeldungenImportieren"));
        else if (m_job == QLatin1String("mail") && mailFromClubs())
            Press(m_main, QStringLiteral("acVereine"));
        else if (m_job == QLatin1String("tabelle") || m_job == QLatin1String("mail"))
            Press(m_main, QStringLiteral("acGaue"));
        else if (m_job == QLatin1String("leer"))
            Press(m_main, QStringLiteral("acLeereDBAnlegen"));
        else
            Press(m_main, QStringLiteral("acImportMLDs"));
    }

    // The job window's own button; once the job came back, the program's loops end.
    void runJob()
    {
        signalLater();
        if (m_job == QLatin1String("dbase")) {
            if (QAction *start = ActionByText(m_jobWindow, QStringLiteral("Import starten")))
                for (QToolButton *button : m_jobWindow->findChildren<QToolButton *>())
                    if (button->defaultAction() == start)
                        QTest::mouseClick(button, Qt::LeftButton);
        } else if (m_job == QLatin1String("pruefung")) {
            Press(m_jobWindow, QStringLiteral("acKomplettPruefung"));
        } else if (m_job == QLatin1String("export") || m_job == QLatin1String("upload")) {
            Press(m_jobWindow, QStringLiteral("acExport"));
            if (const auto *status = m_jobWindow->findChild<QLabel *>(QStringLiteral("sbUpload")))
                Say(QStringLiteral("Status: %1").arg(status->text().simplified()));
        } else if (m_job == QLatin1String("abholen")) {
            Press(m_jobWindow, QStringLiteral("acDownload"));
            if (const auto *status = m_jobWindow->findChild<QLabel *>(QStringLiteral("sbStep")))
                Say(QStringLiteral("Status: %1").arg(status->text().simplified()));
        } else if (m_job == QLatin1String("tabelle")) {
            Press(m_jobWindow, QStringLiteral("acVorschau"));
        } else if (m_job == QLatin1String("mail")) {
            Press(m_jobWindow, QStringLiteral("acEmail"));
        } else if (m_job == QLatin1String("leer")) {
            Press(m_jobWindow, QStringLiteral("acNeueDatenbank"));
        } else {
            Press(m_jobWindow, QStringLiteral("miImportMLDFiles"));
        }
        Say(QStringLiteral("Ende"));
        if (!qEnvironmentVariableIsSet("TNX_DRIVE_STAY"))
            QCoreApplication::exit(0);
    }

    // Once the job has done a good part of its work, the test may end the program.
    void watch()
    {
        if (m_running || !m_jobWindow)
            return;
        bool running = false;
        if (m_job == QLatin1String("dbase")) {
            const auto *neu = m_jobWindow->findChild<QLabel *>(QStringLiteral("lbNeu"));
            running = neu && Number(neu->text()) >= 2000;
        } else if (m_job == QLatin1String("pruefung")) {
            const auto *bar = m_jobWindow->findChild<QProgressBar *>(QStringLiteral("pbPruefung"));
            running = bar && bar->isVisible() && bar->maximum() > 0;
        } else if (m_job == QLatin1String("export")) {
            const auto *matches = m_jobWindow->findChild<QLabel *>(QStringLiteral("sbCounter0"));
            running = matches && Number(matches->text()) >= 50;
        } else if (m_job == QLatin1String("upload")) {
            // The step "Datenbank auf die Webseite übertragen": only the transfer lets the
            // event loop run there.
            const auto *steps = m_jobWindow->findChild<QListWidget *>(QStringLiteral("lbSteps"));
            running = steps && steps->currentRow() == 7;
        } else if (m_job == QLatin1String("abholen")) {
            const auto *status = m_jobWindow->findChild<QLabel *>(QStringLiteral("sbStep"));
            running = status && status->text().startsWith(QLatin1String("Verbinden"));
        }
        if (running) {
            m_running = true;
            Say(QStringLiteral("Läuft: %1").arg(m_job));
            // Sent here, the signal comes while the job is surely still at work.
            if (const int signal = qEnvironmentVariableIntValue("TNX_DRIVE_SIGNAL"))
                ::kill(::getpid(), signal);
        }
    }

    const QString m_job;
    QTimer m_watch;
    QWidget *m_main = nullptr;
    QWidget *m_jobWindow = nullptr;
    bool m_answered = false;
    bool m_reported = false;
    bool m_running = false;
};

void InstallDriver()
{
    QCoreApplication::instance()->installEventFilter(new Driver);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallDriver)
