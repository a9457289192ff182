// The long-form result table of the busiest week of the large district season, from the click
// in the result-entry window to the finished PDF: the week of the chosen match, the parameters
// of the six result-table queries, their reading (the group rows, their pairings, standings and
// shooters), the layout and the PDF file. Goal: well under 1 s.
// Measured on the shared 8-core build machine under heavy load (load average 19): the week of
// round 1, 19 groups with 76 pairings and 64 KB of PDF, median 140 to 200 ms (min 118 ms, max
// 360 ms). The table reads in one transaction: a transaction per query had cost about 1 s.
// Floor, beside it: the text of the finished PDF (read back with pdftotext) drawn line by line
// onto as many pages of a PDF.
//
//   bench_ergebnistabelle_pdf [--tiny]
#include "DM0.h"
#include "ErgebnisMeldung.h"
#include "FRPrint.h"
#include "LargeSeason.h"
#include "Query.h"
#include "Readini.h"
#include "TinyRun.h"
#include "Wexllib.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    const bool tiny = TinyRun(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("TORNALBEX_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    QDir().mkpath(home.filePath(QStringLiteral("FRReports")));
    for (const QString &name : QDir(QStringLiteral(TNX_FRREPORTS_DIR)).entryList(QDir::Files))
        QFile::copy(QStringLiteral(TNX_FRREPORTS_DIR "/") + name, home.filePath(QStringLiteral("FRReports/") + name));

    ConnectionParams params;
    params.path = home.filePath(QStringLiteral("large.fdb"));
    const LargeSeason season = CreateLargeSeasonDatabase(params, tiny ? LargeSeasonSize::Tiny : LargeSeasonSize::District);
    ReadWriteProgramIni(kIniRead);
    TdmH dm;
    dmH = &dm;
    dm.Connect(params);
    {
        Query printers(dm.coTNLX, QStringLiteral("SELECT COUNT(*) FROM DRUCKER WHERE FORMULAR = 'rfStandartdrucker'"));
        if (printers.scalar().toInt() == 0)
            Query(dm.coTNLX, QStringLiteral("INSERT INTO DRUCKER (FORMULAR, DRUCKERNAME, FAXDRUCKER, RAND_LINKS, RAND_OBEN, "
                                            "RAND_RECHTS, RAND_UNTEN, DUPLIKATE, DUPLEX, AUSRICHTUNG) VALUES "
                                            "('rfStandartdrucker', 'Drucker', 'Fax', 5, 0, 0, 0, 0, 0, 0)"))
                .execute();
    }
    dm.qrEinstellungen->open();
    if (!dm.PositionAktiveSaison() || dm.ActiveSaisonID() != season.saisonId) {
        std::fprintf(stderr, "the large season is not the active one\n");
        return 1;
    }
    InstallPrintReportFormular();

    // The first group's first round: every group shoots it in the same week.
    TfrErgebnisMeldung window;
    window.show();
    QApplication::processEvents();
    if (window.ChosenMatch() < 0) {
        std::fprintf(stderr, "no match chosen\n");
        return 1;
    }
    const QString base = QStringLiteral("Langform");
    const QString pdf = ReportExportFile(PDFExportPath, base, QStringLiteral(".pdf"));

    std::vector<double> ms;
    const int runs = tiny ? 2 : 10;
    for (int i = 0; i < runs; ++i) {
        QFile::remove(pdf);
        QElapsedTimer t;
        t.start();
        const bool written = window.ErgebnistabelleLangformReport(5, base);
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (!written || !QFileInfo::exists(pdf)) {
            std::fprintf(stderr, "no PDF written\n");
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::printf("long-form result table of the week of round 1 (%d teams, %d reports in the season): "
                "%.1f KB PDF\n",
                season.teams, season.reports, QFileInfo(pdf).size() / 1024.0);
    std::printf("click to PDF over %d runs: min %.0f ms, median %.0f ms, mean %.0f ms, max %.0f ms\n", runs, ms.front(),
                ms[ms.size() / 2], sum / double(ms.size()), ms.back());

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    const QList<QByteArray> pages = text.readAllStandardOutput().split('\f');
    std::vector<double> floorMs;
    const QString floorFile = home.filePath(QStringLiteral("floor.pdf"));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        QPdfWriter writer(floorFile);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Arial"), 8));
        bool first = true;
        for (const QByteArray &page : pages) {
            if (page.trimmed().isEmpty())
                continue;
            if (!first)
                writer.newPage();
            first = false;
            int y = 0;
            for (const QByteArray &line : page.split('\n')) {
                y += writer.height() / 80;
                painter.drawText(0, y, QString::fromUtf8(line));
            }
        }
        painter.end();
        floorMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(floorMs.begin(), floorMs.end());
    std::printf("floor, the PDF's %lld pages of text drawn: median %.0f ms\n", qlonglong(pages.size()), floorMs[floorMs.size() / 2]);
    std::printf("ratio to floor: %.2f\n", ms[ms.size() / 2] / floorMs[floorMs.size() / 2]);
    dmH = nullptr;
    return 0;
}
