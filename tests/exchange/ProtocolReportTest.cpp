// The protocols of the dBase import and of "Leere Datenbank anlegen", printed through their
// windows' "Drucken" with the program's templates: a protocol of several hundred lines goes on
// over as many sheets as it needs, and the preview shows no page thumbnails.
#include "AppFixture.h"
#include "DBaseFixture.h"
#include "DBaseImportDialog.h"
#include "IniFile.h"
#include "LeereDatenbank.h"
#include "PdfText.h"
#include "Readini.h"
#include "ReportPreview.h"
#include "Wexllib.h"

#include <QAction>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

class ProtocolReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.connect();
        app.useReportTemplates();
    }

    // The button a user clicks for an action of the window's tool bars.
    static void click(QWidget &window, QAction *action)
    {
        for (QToolBar *bar : window.findChildren<QToolBar *>())
            if (QWidget *button = bar->widgetForAction(action)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button for " << action->text().toStdString();
    }

    // "Drucken" in `window`; the preview that opens is saved as a PDF, as a user does, and
    // closed. The PDF's pages as pdftotext reads them.
    QStringList print(QWidget &window, QAction *drucken, const QString &name)
    {
        const QString file = app.home.file(name + QStringLiteral(".pdf"));
        app.user.fileAnswers.push_back(file);
        bool previewed = false;
        bool thumbnails = true;
        AppFixture::whenModal<ReportPreview>([&](ReportPreview *preview) {
            previewed = true;
            thumbnails = preview->findChild<QListWidget *>(QStringLiteral("lstThumbnails")) != nullptr;
            preview->findChild<QAction *>(QStringLiteral("actExportPdf"))->trigger();
            preview->reject();
        });
        click(window, drucken);
        EXPECT_TRUE(previewed);
        EXPECT_FALSE(thumbnails) << "the protocol's preview shows no page thumbnails";
        return PdfText(file).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    }

    // Every page ends with the footer, readable on a line of its own; the protocol's lines,
    // in order and each once, are what the pages hold besides the title and the footers.
    static void expectWholeProtocol(const QStringList &pages, const QString &title, int titleLines, const QString &protocol)
    {
        ASSERT_GE(pages.size(), 3) << "several sheets";
        QStringList body;
        for (int p = 0; p < pages.size(); ++p) {
            QStringList lines;
            for (const QString &line : pages[p].split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty())
                    lines << line.simplified();
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.takeLast(), QStringLiteral("%1 Seite %2 von %3").arg(title).arg(p + 1).arg(pages.size()))
                << "page " << p + 1;
            if (p == 0) {
                ASSERT_GT(lines.size(), titleLines);
                EXPECT_EQ(lines.first(), title);
                lines = lines.mid(titleLines);
            }
            body << lines;
        }
        QStringList expected;
        for (const QString &line : protocol.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                expected << line.simplified();
        ASSERT_EQ(body.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            ASSERT_EQ(body[i], expected[i]) << "line " << i + 1;
    }

    AppFixture app;
};

TEST_F(ProtocolReport, TheDBaseImportPrintsItsWholeProtocolWithTheTotalsLast)
{
    const QString folder = app.home.file(QStringLiteral("DBase"));
    IniFile ini(ProgramIni());
    ini.writeString(QStringLiteral("Datenimport"), QStringLiteral("DBase"), folder);
    ASSERT_TRUE(ini.save());
    // 20 passes of a known club, 250 of clubs that do not exist: one red line each.
    DBaseFiles files = DBaseFiles::Sample();
    for (int i = 0; i < 20; ++i)
        files.paesse << QList<QByteArray>{QByteArray::number(71000 + i), "1", "7001", "Huber", "Anna", "19900312", "W"};
    for (int i = 0; i < 250; ++i)
        files.paesse << QList<QByteArray>{QByteArray::number(90000 + i), "1", QByteArray::number(9000 + i % 7), "Wolf", "Udo", "", "M"};
    files.write(folder);

    TfrDatenimport dialog;
    dialog.show();
    click(dialog, dialog.acImportieren);
    const QString protocol = dialog.reProtokoll->toPlainText();
    ASSERT_GE(protocol.count(QStringLiteral("ist nicht angelegt!")), 250) << protocol.toStdString();

    const QStringList pages = print(dialog, dialog.acDrucken, QStringLiteral("Importbericht"));
    expectWholeProtocol(pages, QStringLiteral("Importbericht"), 2, protocol);
    const QStringList last = pages.last().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(last.size(), 3);
    EXPECT_TRUE(last[last.size() - 3].trimmed().startsWith(QStringLiteral("Import beendet am: "))) << pages.last().toStdString();
    EXPECT_TRUE(last[last.size() - 2].trimmed().startsWith(QStringLiteral("Dauer: "))) << pages.last().toStdString();
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("Pässe Neu: 23 Aktualisiert: 0 Unverändert: 0")));
}

TEST_F(ProtocolReport, LeereDatenbankPrintsEveryErrorOfALongLog)
{
    // A build whose statements fail from the 214th line on, as on a full disk.
    QStringList log;
    for (int i = 1; i <= 213; ++i)
        log << QStringLiteral("CREATE INDEX IX_%1 ON PASS (PASSNR);").arg(i);
    for (int i = 1; i <= 120; ++i)
        log << QStringLiteral("------- STATEMENT --------") << QStringLiteral("INSERT INTO PASS (PASS_ID) VALUES (%1);").arg(i)
            << QStringLiteral("-------   ERROR   --------") << QStringLiteral("I/O error during write, Fehler %1").arg(i);
    TfrLeereDatenbank window;
    window.show();
    window.moLog->setPlainText(log.join(QLatin1Char('\n')));

    const QStringList pages = print(window, window.acDrucken, QStringLiteral("LeereDatenbankBericht"));
    expectWholeProtocol(pages, QStringLiteral("Leere Datenbank anlegen"), 2, window.moLog->toPlainText());
    EXPECT_TRUE(pages.last().contains(QStringLiteral("I/O error during write, Fehler 120")));
}

} // namespace
