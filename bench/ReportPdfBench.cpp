// Speed goal: a 50-page table report laid out and written as PDF in well under a second.
// Floor, beside it: the same rows drawn as lines of text straight onto the pages of a PDF.
//
//   bench_report_pdf [--tiny] [benchmark options]
#include "RatioReporter.h"
#include "Report.h"
#include "ReportExport.h"
#include "ReportTemplateReader.h"
#include "TinyRun.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// About 50 A4 pages of 5 mm rows; one page in a tiny run.
int g_rows = 2700;

const char *kTableTemplate = R"(<report title="Pässe" font="Arial" size="9">
  <page name="Page1" paper="A4" margins="15 10 10 10">
    <pageheader height="8"><text size="12" bold="yes">Passliste</text><text align="right">[Date]</text></pageheader>
    <table name="Liste" dataset="Paesse" height="5" headerfill="#e0e0e0"/>
    <pagefooter height="6"><text align="center" size="8">Seite [Page] von [TotalPages]</text></pagefooter>
  </page>
</report>)";

const char *kGroupTemplate = R"(<report title="Rangliste" font="Arial" size="9">
  <page name="Page1" paper="A4" margins="15 10 10 10">
    <pageheader height="8"><text size="12" bold="yes">Rangliste</text></pageheader>
    <group condition='Paesse."VEREIN"'>
      <header height="6" repeat="yes"><text bold="yes">[Paesse."VEREIN"]</text></header>
      <data dataset="Paesse" height="5">
        <text w="10" align="right">[Line].</text>
        <text x="12" w="40">[Paesse."NAMEN"], [Paesse."VORNAME"]</text>
        <text x="55" w="25">[Paesse."PASSNR"]</text>
        <text x="85" w="20" align="right" format="0.00">[Paesse."DURCHSCHNITT"]</text>
        <text x="110" w="20" align="right">[Paesse."GEBURTSDATUM"]</text>
      </data>
      <footer height="6"><text x="85" w="20" align="right" format="0.00">[AVG(Paesse."DURCHSCHNITT")]</text></footer>
    </group>
    <pagefooter height="6"><text align="center" size="8">Seite [Page] von [TotalPages]</text></pagefooter>
  </page>
</report>)";

// Returns one dataset shared by every benchmark, filled on the first call with g_rows rows, so
// main must set g_rows before any benchmark runs; each club covers 45 rows, which gives 60 clubs
// for 2700 rows; dates stay valid because days never pass 28.
MemoryDataset &Passes()
{
    static MemoryDataset passes({"PASSNR", "NAMEN", "VORNAME", "VEREIN", "DURCHSCHNITT", "GEBURTSDATUM"});
    if (passes.rowCount() == 0)
        for (int i = 0; i < g_rows; ++i)
            passes.addRow({20800000 + i, QString("Müller-Lüdenscheidt %1").arg(i), "Hans-Jürgen",
                           QString("Schützenverein %1").arg(i / 45), 280.0 + (i % 97) / 7.0, QDate(1950 + i % 60, 1 + i % 12, 1 + i % 28)});
    // Rewinds the shared cursor, so each caller starts at the first row whatever an earlier run
    // left behind.
    passes.first();
    return passes;
}

// Each iteration parses the template, builds the report, lays it out and writes the PDF, so all
// four steps are in the timed cost.
void ToPdf(benchmark::State &state, const char *xml, bool withColumns)
{
    const QString file = QDir::temp().filePath("tornalbex-bench.pdf");
    int pages = 0;
    for (auto _ : state) {
        Report report;
        report.setTemplate(ParseReportTemplate(xml, "bench.fr3"));
        report.addDataset("Paesse", &Passes());
        // The table template declares no columns for "Liste"; without this call it would have
        // none.
        if (withColumns)
            report.setTableColumns("Liste", {{"Pass-Nr.", 22, "PASSNR", Qt::AlignRight},
                                             {"Name", 50, "NAMEN", Qt::AlignLeft},
                                             {"Vorname", 30, "VORNAME", Qt::AlignLeft},
                                             {"Verein", 45, "VEREIN", Qt::AlignLeft},
                                             {"Geburtsdatum", 25, "GEBURTSDATUM", Qt::AlignLeft}});
        const PreparedReport prepared = report.prepare();
        // Keeps the count from the last iteration only, shown afterwards as the "pages" counter.
        pages = prepared.pageCount();
        if (!ExportPdf(prepared, file))
            state.SkipWithError("PDF nicht geschrieben");
    }
    state.counters["pages"] = pages;
    // Every iteration overwrites the same file, so it is removed once, after timing ends.
    QFile::remove(file);
}

void BM_TableReportToPdf(benchmark::State &state)
{
    ToPdf(state, kTableTemplate, true);
}
BENCHMARK(BM_TableReportToPdf)->Unit(benchmark::kMillisecond);

void BM_GroupedReportToPdf(benchmark::State &state)
{
    ToPdf(state, kGroupTemplate, false);
}
BENCHMARK(BM_GroupedReportToPdf)->Unit(benchmark::kMillisecond);

// Floor: the same rows drawn as plain text lines, with no template, layout or formatting, as the
// baseline the reports are measured against.
void BM_FloorTextLinesToPdf(benchmark::State &state)
{
    const QString file = QDir::temp().filePath("tornalbex-bench-floor.pdf");
    MemoryDataset &passes = Passes();
    for (auto _ : state) {
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Declared after the writer, so it is destroyed first and ends painting, which completes
        // the PDF inside the timed loop.
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Arial"), 9));
        // Fits 54 lines on a page: y grows by lineHeight before each draw, and 54 × lineHeight
        // never exceeds the height, so 2700 rows fill 50 pages.
        const int lineHeight = writer.height() / 54;
        int y = 0;
        passes.first();
        for (int row = 0; row < passes.rowCount(); ++row, passes.next()) {
            if (y + lineHeight > writer.height()) {
                writer.newPage();
                y = 0;
            }
            y += lineHeight;
            painter.drawText(0, y, QStringLiteral("%1  %2  %3  %4  %5")
                                       .arg(passes.value("PASSNR").toString(), passes.value("NAMEN").toString(),
                                            passes.value("VORNAME").toString(), passes.value("VEREIN").toString(),
                                            passes.value("GEBURTSDATUM").toString()));
        }
    }
    QFile::remove(file);
}
BENCHMARK(BM_FloorTextLinesToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Runs before QGuiApplication and Initialize, so neither sees "--tiny"; 50 rows fit on one
    // 54-line page.
    if (TinyRun(argc, argv))
        g_rows = 50;
    // Lets Qt paint without a display, unless the caller already chose a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // operator[] yields 0 for a benchmark that did not run, for instance one left out by a filter,
    // and the check below then prints no ratio.
    const double floor = reporter.times["BM_FloorTextLinesToPdf"];
    // The slower of the two reports against the floor: 300 ms over 60 ms prints 5.00.
    const double worst = std::max(reporter.times["BM_TableReportToPdf"], reporter.times["BM_GroupedReportToPdf"]);
    if (floor > 0 && worst > 0)
        std::printf("ratio to floor: %.2f\n", worst / floor);
    return 0;
}
