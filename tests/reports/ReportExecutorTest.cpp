/*
 * Runs the report executor end to end against an application fixture. It covers printer-definition
 * lookup in DRUCKER with its rfStandartdrucker fallback, page shape from the definition, list
 * windows and PrintReportFormular modes writing PDF, HTML and xlsx files, printing, designer and
 * preview, e-mail, and reports over data-module queries. The fixture replaces the print function
 * with a recorder that answers from a queue, so print runs leave PrintJob entries instead of
 * paper. Written files are checked by content through pdftotext, pdfinfo or Python. SetUp empties
 * DRUCKER, so each test inserts the printer rows it relies on. TearDown clears every hook the
 * tests install.
 */
#include "FRPrint.h"

#include "AppFixture.h"
#include "AuswahlMindeststarts.h"
#include "Disziplinen.h"
#include "Errors.h"
#include "Gaue.h"
#include "LeagueData.h"
#include "NumEdit.h"
#include "QtPrinters.h"
#include "Readini.h"
#include "ReportCatalogue.h"
#include "ReportDesigner.h"
#include "ReportFormular.h"
#include "ReportPreview.h"
#include "SendEmail.h"
#include "ServerProcess.h"
#include "Vereine.h"
#include "WindowOpeners.h"
#include "Wexllib.h"
#include "WindowArea.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Starts an external tool, waits at most 60 seconds and returns its standard output decoded as
// UTF-8. A tool that is missing or times out gives empty or partial text, so the content checks
// fail instead of throwing.
QString RunTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PdfText(const QString &path)
{
    // The "-" target makes pdftotext write the extracted text to standard output, where RunTool
    // reads it.
    return RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
}

// Width and height of the first page in points.
QSizeF PdfPageSize(const QString &path)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {path});
    // Parses pdfinfo's "Page size: W x H pts" line. Without a match the default QSizeF (-1 × -1)
    // is returned, which fails the size checks.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// What the replaced print function received for one print: the prepared report's text and the
// options it was given.
struct PrintJob {
    QString text;
    PrintOptions options;
};

class Executor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.connect();
        // Each test sets up the printer definitions it needs, the new database's fallback row too.
        data.exec(QStringLiteral("DELETE FROM DRUCKER"));
        // Uses the same number 10 that every ShowChildForm call below passes, and is released
        // again in TearDown.
        area.use(10);
        app.useReportTemplates();
        // Records every print and answers from printAnswers in order, or true once the queue is
        // empty. A queued false is how the cancelled-dialog case declines the first print.
        SetReportPrintFunction([this](const PreparedReport &report, const PrintOptions &options, QWidget *) {
            jobs.push_back({report.text(), options});
            if (printAnswers.empty())
                return true;
            const bool answer = printAnswers.front();
            printAnswers.pop_front();
            return answer;
        });
    }

    void TearDown() override
    {
        // The installed print function captures this fixture, so it must be cleared before the
        // fixture is destroyed. The check-message and print-report hooks some tests set are
        // cleared here too.
        SetReportPrintFunction({});
        SetReportCheckMessageSource({});
        SetPrintReportHook({});
        area.release();
    }

    // Inserts one DRUCKER row. The fax printer is always "Fax" and the left margin always 5, with
    // the other margins 0. A negative papier stores NULL in PAPIERINDEX.
    void printerRow(const QString &formular, const QVariant &drucker, int ausrichtung = 0, int duplikate = 0,
                    int papier = -1)
    {
        data.exec(QStringLiteral("INSERT INTO DRUCKER (FORMULAR, DRUCKERNAME, FAXDRUCKER, RAND_LINKS, RAND_OBEN, "
                                 "RAND_RECHTS, RAND_UNTEN, DUPLIKATE, DUPLEX, AUSRICHTUNG, PAPIERINDEX) "
                                 "VALUES (:P1, :P2, 'Fax', 5, 0, 0, 0, :P3, 0, :P4, :P5)"),
                  {formular, drucker, duplikate, ausrichtung, papier < 0 ? QVariant() : QVariant(papier)});
    }

    // The rfStandartdrucker row is the fallback that reports without their own row use, as the
    // lookup cases show.
    void standardPrinter() { printerRow(QStringLiteral("rfStandartdrucker"), QStringLiteral("Büro")); }

    void gaue()
    {
        // Same three GAUE rows as in the dataset tests, with GAU_ID and GAUNR both 1 to 3.
        int nr = 1;
        for (const char *gau : {"Allgäu", "Augsburg", "Donau-Ries"})
            data.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, BEZIRKNR, GAUNR, GAU, DBASEABGLEICH) "
                                     "VALUES (:P1, 3, :P1, :P2, 'N')"),
                      {nr++, QString::fromUtf8(gau)});
    }

    QString exportFile(const QString &storedFolder, const QString &name) const
    {
        // The export path of a file: the stored folder turned into a local path, followed by the
        // bare name.
        return LocalPath(storedFolder) + name;
    }

    QStringList filesBelowHome(const QString &suffix) const
    {
        QStringList found;
        // Walks the whole fixture home recursively, so a test can assert that no other file with
        // the suffix was written anywhere.
        for (QDirIterator it(app.home.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString file = it.next();
            if (file.endsWith(suffix))
                found << file;
        }
        return found;
    }

    AppFixture app;
    WindowArea area;
    // Declared after app and so constructed after it, on the connection dmH provides.
    LeagueData data{dmH->coTNLX};
    std::vector<PrintJob> jobs;
    // Answers for the recording print function, consumed front first.
    std::deque<bool> printAnswers;
};

// ---------------------------------------------------------------- template and printer definition

TEST_F(Executor, MissingTemplateGivesTheNoticeAndNoFile)
{
    standardPrinter();
    gaue();
    const QString path = ProgramFile(QStringLiteral("FRReports")) + QStringLiteral("/rfGaue.fr3");
    // Removes the template so the run must fail before anything is prepared or written.
    QFile::remove(path);
    auto *w = ShowChildForm<TfrGaue>(10);

    // Mode 5 is the PDF mode used throughout; here it must return false.
    EXPECT_FALSE(PrintReportFormular(rfGaue, 5, w, QStringLiteral("Gaue")));

    // The notice joins its text and the template path with a single "\r".
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{QStringLiteral("Formular nicht gefunden:\r") + path});
    EXPECT_EQ(filesBelowHome(QStringLiteral(".pdf")), QStringList());
    // The executor object is gone again after the failed run.
    EXPECT_EQ(frFRPrint, nullptr);
}

struct DefinitionCase {
    const char *name;
    // Whether rfGaue gets its own row, with orientation 1 and 2 copies.
    bool ownRow;
    // Stores NULL as the own row's printer name.
    bool ownPrinterNull;
    // Whether the rfStandartdrucker row exists, with orientation 1 and 1 copy.
    bool fallbackRow;
    // Mode passed to GetPrinterInfos; 4 selects the FAXDRUCKER column, as own_row_fax shows.
    int mode;
    bool found;
    QString printer;
    int orientation;
    int copies;
};

void PrintTo(const DefinitionCase &c, std::ostream *os)
{
    *os << c.name;
}

class PrinterDefinitionLookup : public Executor, public ::testing::WithParamInterface<DefinitionCase> {};

TEST_P(PrinterDefinitionLookup, FindsTheReportsRowElseTheFallback)
{
    const DefinitionCase &c = GetParam();
    if (c.ownRow)
        printerRow(QStringLiteral("rfGaue"), c.ownPrinterNull ? QVariant() : QVariant(QStringLiteral("Eigener")), 1, 2);
    if (c.fallbackRow)
        printerRow(QStringLiteral("rfStandartdrucker"), QStringLiteral("Büro"), 1, 1);

    TPrinterDefinition definition;
    // GetPrinterInfos fills definition in place and returns whether any usable row was found.
    EXPECT_EQ(GetPrinterInfos(dmH->coTNLX, QStringLiteral("rfGaue"), c.mode, true, definition), c.found);

    EXPECT_EQ(definition.printerName, c.printer);
    EXPECT_EQ(definition.orientation, c.orientation);
    EXPECT_EQ(definition.copies, c.copies);
    const QStringList notices = app.user.texts(QStringLiteral("information"));
    if (c.found) {
        EXPECT_EQ(notices, QStringList());
        // 5.0 is the RAND_LINKS value every printerRow writes.
        EXPECT_EQ(definition.left, 5.0);
    } else {
        // A missing definition shows the long notice with the fallback tip, then the short one,
        // and beeps once with each.
        EXPECT_EQ(notices, (QStringList{
                               QStringLiteral("Das Formular rfGaue ist in der Druckerdefinition nicht angelegt\r\n\r\n"
                                              "Tip: Wenn Sie für alle Formulare den gleichen Drucken verwenden wollen,\r\n"
                                              "so reicht es nur das Standartformular \"rfStandartdrucker\" einzurichten.\r\n"
                                              "Alle Formulare die nicht angelegt wurden, werden die Druckerdefinitionen\r\n"
                                              "des Standartformulares verwenden, ausser das Attribut \"Aurichtung\"!"),
                               QStringLiteral("Das Formular rfGaue ist in der Druckerdefinition nicht angelegt")}));
        EXPECT_EQ(app.user.texts(QStringLiteral("beep")), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    }
}

// Traced cases: an own row named NULL counts as missing, so the fallback's Büro with 1 copy is
// used. With the fallback the orientation stays -1 although its row says 1, so the template
// decides. With nothing usable the result is false, the printer empty, orientation -1 and copies
// 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, PrinterDefinitionLookup,
    ::testing::Values(DefinitionCase{"own_row", true, false, true, 1, true, QStringLiteral("Eigener"), 1, 2},
                      DefinitionCase{"own_row_fax", true, false, false, 4, true, QStringLiteral("Fax"), 1, 2},
                      DefinitionCase{"fallback_keeps_the_templates_orientation", false, false, true, 1, true,
                                     QStringLiteral("Büro"), -1, 1},
                      DefinitionCase{"own_row_without_printer_counts_as_missing", true, true, true, 1, true,
                                     QStringLiteral("Büro"), -1, 1},
                      DefinitionCase{"neither", false, false, false, 1, false, QString(), -1, 0},
                      DefinitionCase{"neither_named", true, true, false, 1, false, QString(), -1, 0}),
    [](const ::testing::TestParamInfo<DefinitionCase> &info) { return std::string(info.param.name); });

struct PageCase {
    const char *name;
    const char *formular;
    int ausrichtung;
    int papier;
    QSizeF points;
};

void PrintTo(const PageCase &c, std::ostream *os)
{
    *os << c.name;
}

class PageFromDefinition : public Executor, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageFromDefinition, ShapesTheWrittenPages)
{
    const PageCase &c = GetParam();
    // The row goes under whichever formular the case names, either the report's own or the
    // fallback.
    printerRow(QString::fromLatin1(c.formular), QStringLiteral("Büro"), c.ausrichtung, 0, c.papier);
    gaue();
    auto *w = ShowChildForm<TfrGaue>(10);

    ASSERT_TRUE(PrintReportFormular(rfGaue, 5, w, QStringLiteral("Gaue")));

    // Measured from the PDF actually written, within one point of the expected size.
    const QSizeF size = PdfPageSize(exportFile(PDFExportPath, QStringLiteral("Gaue.pdf")));
    EXPECT_NEAR(size.width(), c.points.width(), 1.0);
    EXPECT_NEAR(size.height(), c.points.height(), 1.0);
}

// ISO A4 in PostScript points, portrait and then landscape.
const QSizeF kA4Portrait(595.3, 841.9);
const QSizeF kA4Landscape(841.9, 595.3);
// Orientation 1 on the report's own row turns the page to landscape, while the same value on the
// fallback row leaves the template's portrait. A5 is stored by its Windows paper number and comes
// out as 419.5 × 595.3 points.
INSTANTIATE_TEST_SUITE_P(
    Definitions, PageFromDefinition,
    ::testing::Values(PageCase{"own_row_turns_the_page", "rfGaue", 1, -1, kA4Landscape},
                      PageCase{"fallback_row_keeps_the_template", "rfStandartdrucker", 1, -1, kA4Portrait},
                      PageCase{"paper_size_by_number", "rfGaue", 0, QPageSize(QPageSize::A5).windowsId(), QSizeF(419.5, 595.3)}),
    [](const ::testing::TestParamInfo<PageCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the lists through their windows

struct ListCase {
    const char *name;
    // Inserts the rows the list should show.
    std::function<void(LeagueData &)> fill;
    // Opens the list window; its result must not be null.
    std::function<TfrListBase *()> open;
    QString baseName;
    QString title;
    QStringList texts;
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListToPdf : public Executor, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListToPdf, WritesTheListWithItsTitleAndRows)
{
    const ListCase &c = GetParam();
    standardPrinter();
    c.fill(data);
    TfrListBase *w = c.open();
    ASSERT_NE(w, nullptr);

    // Printing from the window itself, not through PrintReportFormular, must produce the PDF under
    // the list's base name.
    w->Print(PrintMode::Pdf);

    const QString file = exportFile(PDFExportPath, c.baseName + QStringLiteral(".pdf"));
    EXPECT_EQ(filesBelowHome(QStringLiteral(".pdf")), QStringList{file});
    const QString text = PdfText(file);
    EXPECT_TRUE(text.contains(c.title)) << text.toStdString();
    for (const QString &t : c.texts)
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    // The run also sets the subject later used for e-mail to the report title.
    EXPECT_EQ(ReportEmailSubject, c.title);
    // After printing, the window's query is expected back on its first row.
    EXPECT_EQ(w->qr1->currentRow(), 0) << "the list returns to its first row";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ListToPdf,
    ::testing::Values(
        ListCase{"Gaue",
                 [](LeagueData &d) {
                     d.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, BEZIRKNR, GAUNR, GAU) VALUES (1, 3, 12, 'Allgäu')"));
                     d.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, BEZIRKNR, GAUNR, GAU) VALUES (2, 3, 14, 'Augsburg')"));
                 },
                 [] { return static_cast<TfrListBase *>(ShowChildForm<TfrGaue>(10)); }, QStringLiteral("Gaue"),
                 QStringLiteral("Liste aller Gaue"),
                 {QStringLiteral("GAUNR"), QStringLiteral("Allgäu"), QStringLiteral("Augsburg"), QStringLiteral("14")}},
        ListCase{"Disziplinen",
                 [](LeagueData &d) {
                     d.exec(QStringLiteral("INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, ABKUERZUNG, DISZIPLIN, "
                                           "VERWENDUNG, SCHEIBENTYP, ZENTELWERTUNG) VALUES (1, '1.10', 'LG', "
                                           "'Luftgewehr Auflage', 'J', 1, 'N')"));
                 },
                 [] { return static_cast<TfrListBase *>(ShowChildForm<TfrDisziplinen>(10)); },
                 QStringLiteral("Disziplinen"), QStringLiteral("Liste aller Disziplinen"),
                 {QStringLiteral("Luftgewehr Auflage"), QStringLiteral("1.10"), QStringLiteral("Luftgewehr 10m"),
                  QStringLiteral("Zehntelwertung")}},
        ListCase{"Vereine",
                 [](LeagueData &d) {
                     d.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, BEZIRKNR, GAUNR, GAU) VALUES (1, 3, 12, 'Allgäu')"));
                     // Structured bindings over tuples. :P3 is reused so name, short name and
                     // second name get the same text.
                     for (const auto &[id, nr, name] : {std::tuple{1, 12001, "SV Adler Kempten"},
                                                        std::tuple{2, 12002, "SG Bergheim"}})
                         d.exec(QStringLiteral("INSERT INTO VEREINE (VEREIN_ID, GAU_ID, VEREINSNR, VEREIN, KURZNAME, "
                                               "ZWEITNAME, STAENDE_10M, SPERREN_MD, MANUELLENEUANLAGE) "
                                               "VALUES (:P1, 1, :P2, :P3, :P3, :P3, 8, 'N', 'N')"),
                                {id, nr, QString::fromLatin1(name)});
                 },
                 [] { return static_cast<TfrListBase *>(ShowChildForm<TfrVereine>(10)); }, QStringLiteral("Vereine"),
                 QStringLiteral("Liste aller Vereine"),
                 {QStringLiteral("SV Adler Kempten"), QStringLiteral("SG Bergheim"), QStringLiteral("12002")}}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- files

struct FileCase {
    const char *name;
    int mode;
    // A pointer to the global folder setting, so its value is read when the test runs, after the
    // fixture has set the application up, not when the cases are built.
    QString *folder;
    QString extension;
};

void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.name;
}

class FileModes : public Executor, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileModes, WriteExactlyTheFolderBaseNameAndExtension)
{
    const FileCase &c = GetParam();
    // Mode 6 runs without any DRUCKER row, showing that the HTML export needs no printer
    // definition.
    if (c.mode != 6)
        standardPrinter();
    gaue();
    auto *w = ShowChildForm<TfrGaue>(10);
    const QString file = exportFile(*c.folder, QStringLiteral("Gaue") + c.extension);

    EXPECT_TRUE(PrintReportFormular(rfGaue, c.mode, w, QStringLiteral("Gaue")));

    // Exactly one file with the extension, at exactly the expected folder and base name.
    EXPECT_EQ(filesBelowHome(c.extension), QStringList{file});
    QString text;
    if (c.extension == QLatin1String(".pdf"))
        text = PdfText(file);
    else if (c.extension == QLatin1String(".htm"))
        text = QString::fromUtf8(ReadBytes(file));
    else
        text = QString::fromUtf8(RunPython(
            {QStringLiteral("-c"),
             QStringLiteral("import openpyxl,sys\nfor r in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):\n"
                            "  print(' | '.join(str(v) for v in r if v is not None))"),
             file}));
    for (const char *t : {"Liste aller Gaue", "Allgäu", "Donau-Ries"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    // File modes must not go through the print function at all.
    EXPECT_TRUE(jobs.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, FileModes,
                         ::testing::Values(FileCase{"pdf", 5, &PDFExportPath, QStringLiteral(".pdf")},
                                           FileCase{"html_without_printer_definition", 6, &HTMLExportPath,
                                                    QStringLiteral(".htm")},
                                           FileCase{"spreadsheet", 7, &ExcelExportPath, QStringLiteral(".xlsx")}),
                         [](const ::testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });

TEST_F(Executor, AnOldFileIsReplacedAndAFailedWriteIsNoSuccess)
{
    standardPrinter();
    gaue();
    auto *w = ShowChildForm<TfrGaue>(10);
    const QString file = exportFile(PDFExportPath, QStringLiteral("Gaue.pdf"));
    // Puts a non-PDF file at the target to show it is replaced.
    WriteBytes(file, "alte Datei");

    EXPECT_TRUE(PrintReportFormular(rfGaue, 5, w, QStringLiteral("Gaue")));
    EXPECT_TRUE(PdfText(file).contains(QStringLiteral("Augsburg")));
    // The user is never asked before the old file is overwritten.
    EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList()) << "overwritten without asking";

    // A folder in the file's place: nothing can be written, and the old state is no success.
    const QString blocked = exportFile(PDFExportPath, QStringLiteral("Gesperrt.pdf"));
    // A directory at the target path makes the write fail. The run then returns false and reports
    // the path in an error message.
    QDir().mkpath(blocked);
    EXPECT_FALSE(PrintReportFormular(rfGaue, 5, w, QStringLiteral("Gesperrt")));
    EXPECT_EQ(app.user.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(blocked)});
}

TEST_F(Executor, BaseNamesStayInsideTheExportFolder)
{
    standardPrinter();
    gaue();
    auto *w = ShowChildForm<TfrGaue>(10);
    const QString folder = LocalPath(PDFExportPath);
    // Parent steps, an absolute path, backslashes with a drive-like colon, and a bare ".." must
    // each still produce a file directly inside the PDF export folder.
    for (const char *name : {"../../Gaue", "/tmp/Gaue", "a\\..\\b:c", ".."}) {
        EXPECT_TRUE(PrintReportFormular(rfGaue, 5, w, QString::fromLatin1(name))) << name;
        // ReportExportFile gives the path the executor wrote for that name and extension.
        const QFileInfo written(ReportExportFile(PDFExportPath, QString::fromLatin1(name), QStringLiteral(".pdf")));
        EXPECT_EQ(written.absolutePath() + QLatin1Char('/'), QDir::cleanPath(folder) + QLatin1Char('/')) << name;
        EXPECT_TRUE(written.exists()) << name;
    }
    // Every PDF anywhere under home must also sit under the export folder.
    for (const QString &file : filesBelowHome(QStringLiteral(".pdf")))
        EXPECT_TRUE(file.startsWith(folder)) << file.toStdString();
}

// ---------------------------------------------------------------- printing

struct PrintCase {
    const char *name;
    int mode;
    std::deque<bool> answers;
    bool result;
    QStringList printers;
    // Taken from each job's text after the word "Exemplar"; empty when nothing follows it.
    QStringList copyTexts; // what each print shows of the copy number
    bool dialog;
};

void PrintTo(const PrintCase &c, std::ostream *os)
{
    *os << c.name;
}

class Printing : public Executor, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(Printing, PrintsWithTheDefinitionAndItsExtraCopies)
{
    const PrintCase &c = GetParam();
    // The report's own row asks for 2 duplicates and uses printer Büro.
    printerRow(QStringLiteral("rfGaue"), QStringLiteral("Büro"), 0, 2);
    gaue();
    // The template prints [NumCopies] after "Exemplar", so each job's text shows which copy it is.
    WriteBytes(ProgramFile(QStringLiteral("FRReports/rfGaue.fr3")),
               R"(<report title="Gaue"><page name="Page1"><table dataset="Gaue"/>
                  <summary><text>Exemplar [NumCopies]</text></summary></page></report>)");
    auto *w = ShowChildForm<TfrGaue>(10);
    printAnswers = c.answers;

    EXPECT_EQ(PrintReportFormular(rfGaue, c.mode, w, QStringLiteral("Gaue")), c.result);

    QStringList printers, copies;
    for (const PrintJob &job : jobs) {
        printers << job.options.printerName;
        copies << job.text.section(QStringLiteral("Exemplar"), 1).trimmed();
        EXPECT_EQ(job.options.showDialog, c.dialog);
        EXPECT_TRUE(job.text.contains(QStringLiteral("Augsburg")));
    }
    EXPECT_EQ(printers, c.printers);
    EXPECT_EQ(copies, c.copyTexts);
}

// Traced cases: mode 1 prints three times on Büro with copy texts "", "1", "2", each with the
// dialog. A first answer of false ends the run after one job with result false. Mode 4 prints once
// on Fax without the dialog, even though 2 duplicates are set.
INSTANTIATE_TEST_SUITE_P(
    Modes, Printing,
    ::testing::Values(
        PrintCase{"extra_copies_see_their_number", 1, {}, true,
                  {QStringLiteral("Büro"), QStringLiteral("Büro"), QStringLiteral("Büro")},
                  {QString(), QStringLiteral("1"), QStringLiteral("2")}, true},
        PrintCase{"cancelled_dialog_prints_no_copies", 1, {false}, false, {QStringLiteral("Büro")}, {QString()}, true},
        PrintCase{"fax_without_dialog_or_copies", 4, {}, true, {QStringLiteral("Fax")}, {QString()}, false}),
    [](const ::testing::TestParamInfo<PrintCase> &info) { return std::string(info.param.name); });

TEST_F(Executor, PrintingWithoutAnyPrinterSaysSo)
{
    // Only meaningful where no printer is installed, since the real print path is used below.
    if (PrinterInstalled())
        GTEST_SKIP() << "this computer has a printer";
    standardPrinter();
    gaue();
    // Removes the fake print function so the executor's own printing path runs.
    SetReportPrintFunction({});
    auto *w = ShowChildForm<TfrGaue>(10);
    for (const int mode : {1, 4}) {
        // Clears the recorded notices so each mode is checked on its own.
        app.user.clear();
        EXPECT_FALSE(PrintReportFormular(rfGaue, mode, w, QStringLiteral("Gaue"))) << mode;
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{kNoPrinterNotice}) << mode;
    }
}

TEST_F(Executor, CtrlAltOpensTheDesignerWithoutAPrinterDefinition)
{
    gaue();
    auto *w = ShowChildForm<TfrGaue>(10);
    // Ctrl+Alt held during the call opens the designer in place of the run; no DRUCKER row is
    // inserted.
    app.user.modifiers = Qt::ControlModifier | Qt::AltModifier;
    bool designed = false;
    AppFixture::whenModal<ReportDesigner>([&designed](ReportDesigner *d) {
        // The designer must show the report's template, recognised by its title.
        designed = d->currentTemplate().title == QStringLiteral("Liste aller Gaue");
        static_cast<QDialog *>(d)->reject();
    });

    // Rejecting the designer returns false, with no notice and no file.
    EXPECT_FALSE(PrintReportFormular(rfGaue, 5, w, QStringLiteral("Gaue")));

    EXPECT_TRUE(designed);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    EXPECT_EQ(filesBelowHome(QStringLiteral(".pdf")), QStringList());
}

TEST_F(Executor, PreviewOffersItsFilesUnderTheBaseName)
{
    standardPrinter();
    gaue();
    auto *w = ShowChildForm<TfrGaue>(10);
    const QString file = exportFile(PDFExportPath, QStringLiteral("Gaue.pdf"));
    // Exporting from inside the preview writes the PDF under the run's base name and asks the
    // fixture to open it.
    AppFixture::whenModal<ReportPreview>([](ReportPreview *preview) {
        preview->exportPdf();
        preview->reject();
    });

    // Mode 2 opens the preview; leaving it by reject returns false although a file was exported.
    EXPECT_FALSE(PrintReportFormular(rfGaue, 2, w, QStringLiteral("Gaue")));

    EXPECT_TRUE(PdfText(file).contains(QStringLiteral("Donau-Ries")));
    EXPECT_EQ(app.user.texts(QStringLiteral("open")), QStringList{file});
}

// ---------------------------------------------------------------- e-mail

TEST_F(Executor, PdfByMailReachesTheServerWithTheReportAttached)
{
    // A local SMTP server script writes each received mail into this folder, where 1.eml is read
    // back below.
    const QString outDir = app.home.file(QStringLiteral("smtp"));
    QDir().mkpath(outDir);
    ServerProcess server(QStringLiteral("smtp_server.py"), {QStringLiteral("--dir"), outDir});
    ASSERT_TRUE(server.started()) << server.errors().toStdString();
    SMTPServer = QStringLiteral("127.0.0.1");
    SMTPPort = QString::number(server.port());
    // No login data, so the test server is reached without authentication.
    SMTPUsername.clear();
    SMTPPasswort.clear();
    CurrentUser.EMail = QStringLiteral("rwk@gau.de");
    CurrentUser.Username = QStringLiteral("Kreisreferent");
    standardPrinter();
    gaue();
    auto *w = ShowChildForm<TfrGaue>(10);
    const QString file = exportFile(EmailExportPath, QStringLiteral("Gaue.pdf"));
    QString subject, from;
    QStringList body, attachments;
    // The mail dialog's prefilled fields are captured, a recipient is entered, and the mail is
    // sent before the dialog is closed.
    AppFixture::whenModal<TfrICSSendEmail>([&](TfrICSSendEmail *dialog) {
        subject = dialog->edSubject->text();
        from = dialog->edFrom->text();
        body = dialog->memoBody->toPlainText().split(QLatin1Char('\n'));
        attachments = dialog->Attachments();
        dialog->edTo->setText(QStringLiteral("verein@example.org"));
        dialog->acSend->trigger();
        dialog->acClose->trigger();
    });

    EXPECT_TRUE(w->acEmail->isEnabled());
    // Cleared so the expected subject must come from this run's report title.
    ReportEmailSubject.clear();
    w->acEmail->trigger();

    EXPECT_EQ(subject, QStringLiteral("Liste aller Gaue"));
    EXPECT_EQ(from, QStringLiteral("rwk@gau.de"));
    EXPECT_EQ(body.value(0), QStringLiteral("als Anlage erhalten Sie das Dokument als PDF."));
    EXPECT_EQ(body.mid(4, 4), (QStringList{QString(), QString(), QStringLiteral("Mit den besten grüßen"),
                                           QStringLiteral("Kreisreferent")}));
    EXPECT_EQ(attachments, QStringList{file});
    const QJsonObject mail = ParseMailWithPython(outDir + QStringLiteral("/1.eml"));
    const QJsonArray parts = mail.value(QStringLiteral("parts")).toArray();
    ASSERT_EQ(parts.size(), 2) << QJsonDocument(mail).toJson().toStdString();
    EXPECT_EQ(parts.at(1).toObject().value(QStringLiteral("filename")).toString(), QStringLiteral("Gaue.pdf"));
    // The attachment arrives base64 encoded and must be byte for byte the file in EmailExportPath.
    const QByteArray pdf = QByteArray::fromBase64(parts.at(1).toObject().value(QStringLiteral("data")).toString().toLatin1());
    EXPECT_EQ(pdf, ReadBytes(file));
    const QString received = app.home.file(QStringLiteral("received.pdf"));
    WriteBytes(received, pdf);
    EXPECT_TRUE(PdfText(received).contains(QStringLiteral("Allgäu")));
    EXPECT_EQ(mail.value(QStringLiteral("headers")).toObject().value(QStringLiteral("subject")).toArray().at(0).toString(),
              QStringLiteral("Liste aller Gaue"));
}

TEST_F(Executor, MailModeReportsWhetherTheMailWasSent)
{
    standardPrinter();
    gaue();
    auto *w = ShowChildForm<TfrGaue>(10);
    // The dialog is closed without sending.
    AppFixture::whenModal<TfrICSSendEmail>([](TfrICSSendEmail *dialog) { dialog->acClose->trigger(); });

    // Mode 8 returns false when no mail was sent, yet the PDF is still left in the e-mail folder.
    EXPECT_FALSE(PrintReportFormular(rfGaue, 8, w, QStringLiteral("Gaue")));
    EXPECT_TRUE(QFile::exists(exportFile(EmailExportPath, QStringLiteral("Gaue.pdf"))));
}

TEST_F(Executor, HtmlByMailGoesToTheUserWithTheFileAsBody)
{
    CurrentUser.EMail = QStringLiteral("rwk@gau.de");
    // Preset subject; this mode is still expected to leave the subject field empty.
    ReportEmailSubject = QStringLiteral("Liste aller Gaue");
    gaue();
    auto *w = ShowChildForm<TfrGaue>(10);
    QString to, subject, html, body;
    AppFixture::whenModal<TfrICSSendEmail>([&](TfrICSSendEmail *dialog) {
        to = dialog->edTo->text();
        subject = dialog->edSubject->text();
        html = dialog->HtmlFile();
        body = dialog->memoBody->toPlainText();
        dialog->acClose->trigger();
    });

    // Mode 9 writes the HTML file and hands it to the dialog as the mail body, addressed to the
    // user's own address.
    EXPECT_FALSE(PrintReportFormular(rfGaue, 9, w, QStringLiteral("Gaue")));

    const QString file = exportFile(HTMLExportPath, QStringLiteral("Gaue.htm"));
    EXPECT_EQ(to, QStringLiteral("rwk@gau.de"));
    EXPECT_EQ(subject, QString());
    EXPECT_EQ(html, file);
    EXPECT_EQ(body, QStringLiteral("Um diese HTML-Email zu sehen sollten Sie Ihren Email-Client\n"
                                   "auf HTML Emails anzeigen einstellen."));
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(file)).contains(QStringLiteral("Allgäu")));
    // No DRUCKER row exists, yet no notice appears.
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList()) << "no printer definition needed";
}

// ---------------------------------------------------------------- reports over the executor's and the data module's datasets

TEST_F(Executor, CheckResultsPrintOneRowPerMessage)
{
    standardPrinter();
    // The hook supplies the messages the check-results report lists, each with a number and a
    // text.
    SetReportCheckMessageSource([] {
        return std::vector<TReportCheckMessage>{{2, QStringLiteral("Pass 70123: Stammschütze startet unterhalb")},
                                                {3, QStringLiteral("Mannschaft Adler 1: nur 3 Schützen")}};
    });

    // Run without a window; the report's dataset comes from the hook.
    ASSERT_TRUE(PrintReportFormular(rfPruefungsergebnis, 5, nullptr, QStringLiteral("Prüfungsergebnis")));

    const QString text = PdfText(exportFile(PDFExportPath, QStringLiteral("Prüfungsergebnis.pdf")));
    // The PDF must show each message, the words Fehler and Warnung, and the total of 2.
    for (const char *t : {"Prüfungsergebnis", "Fehler", "Pass 70123: Stammschütze startet unterhalb", "Warnung",
                          "Mannschaft Adler 1: nur 3 Schützen", "Anzahl Meldungen: 2"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
}

TEST_F(Executor, MissingResultReportsListTheMatchesWithoutReport)
{
    standardPrinter();
    const int saison = data.saison(QStringLiteral("RWK 2025 Luftgewehr"));
    // One group with two teams and three matches, on 3 Oct, 17 Oct and 7 Nov 2025.
    const int gruppe = data.gruppe(data.liga(saison, QStringLiteral("Kreisliga"), 1), QStringLiteral("Gruppe A"), 1);
    const int adler = data.mannschaft(gruppe, data.verein(101, QStringLiteral("Adler")), 1);
    const int baer = data.mannschaft(gruppe, data.verein(102, QStringLiteral("Bär")), 2);
    // Only the first match gets a header through data.header; it is expected absent from the list.
    data.header(data.wettkampf(gruppe, 1, QDate(2025, 10, 3), adler, baer));
    data.wettkampf(gruppe, 2, QDate(2025, 10, 17), baer, adler);
    data.wettkampf(gruppe, 3, QDate(2025, 11, 7), adler, baer);
    dmH->qrAktiveSaison->refresh();
    // Makes the new season the active one that the report's season line reads.
    ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));
    // Cut-off day 31 Oct: the 7 Nov match lies after it and the 17 Oct match is the one listed.
    dmH->WettkampfTag = QDateTime(QDate(2025, 10, 31), QTime(0, 0));
    // The report's query is parameterised and opened by the test before the run.
    EditableQuery *q = dmH->requireReportQuery(QStringLiteral("qrFehlendeErgebnismeldungen"));
    q->setParam(QStringLiteral("SaisonID"), saison);
    q->setParam(QStringLiteral("wettkampftag"), dmH->WettkampfTag);
    q->open();

    ASSERT_TRUE(PrintReportFormular(rfFehlendeErgebnismeldungen, 5, nullptr, QStringLiteral("WelcheErgebnismeldungFehlt")));

    const QString text = PdfText(exportFile(PDFExportPath, QStringLiteral("WelcheErgebnismeldungFehlt.pdf")));
    // Only the 17 Oct match, with both teams, a count of 1 and a single page.
    for (const char *t : {"Fehlende Ergebnismeldungen", "Saison: RWK 2025 Luftgewehr", "bis einschließlich 31.10.2025",
                          "2. Durchgang am 17.10.2025", "Bär 2", "Adler 1", "Fehlende Ergebnismeldungen: 1",
                          "Seite 1 von 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("03.10.2025")));
    EXPECT_FALSE(text.contains(QStringLiteral("07.11.2025")));
}

TEST_F(Executor, CancelledRankingDialogPrintsNothingAndKeepsTheQuery)
{
    standardPrinter();
    EditableQuery *q = dmH->reportQuery(QStringLiteral("qrAvgLigaEinzelrang"))->query;
    // Closing the minimum-starts dialog with acBeenden cancels the run.
    AppFixture::whenModal<TfrAuswahlMindeststarts>([](TfrAuswahlMindeststarts *d) { d->acBeenden->trigger(); });

    EXPECT_FALSE(PrintReportFormular(rfLigaEinzelrangDurchschnitt, 5, nullptr, QStringLiteral("Rang")));

    // After a cancel the query has no mindurchgaenge parameter and stays closed.
    EXPECT_FALSE(q->param(QStringLiteral("mindurchgaenge")).isValid());
    EXPECT_FALSE(q->isOpen());
    EXPECT_EQ(filesBelowHome(QStringLiteral(".pdf")), QStringList());
    EXPECT_EQ(frFRPrint, nullptr);
}

TEST_F(Executor, AcceptedRankingDialogParameterisesTheRanking)
{
    standardPrinter();
    ReportQueryInfo *info = dmH->reportQuery(QStringLiteral("qrAvgLigaEinzelrang"));
    AppFixture::whenModal<TfrAuswahlMindeststarts>([](TfrAuswahlMindeststarts *d) {
        // Manual choice with 3 as the minimum number of starts.
        d->rbManuell->setChecked(true);
        d->edMindeststarts->setText(QStringLiteral("3"));
        d->acUebernehmen->trigger();
    });

    // Where the ranking's procedure is not in the database, the run throws an AppError and the
    // executor is still gone afterwards.
    if (!dmH->ReportQueryAvailable(*info)) {
        // Without its procedure the ranking says so; the executor still goes away.
        EXPECT_THROW(PrintReportFormular(rfLigaEinzelrangDurchschnitt, 5, nullptr, QStringLiteral("Rang")), AppError);
        EXPECT_EQ(frFRPrint, nullptr);
        return;
    }
    ASSERT_TRUE(PrintReportFormular(rfLigaEinzelrangDurchschnitt, 5, nullptr, QStringLiteral("Rang")));
    // The accepted value reaches the query's mindurchgaenge parameter and the printed header.
    EXPECT_EQ(info->query->param(QStringLiteral("mindurchgaenge")).toInt(), 3);
    EXPECT_TRUE(PdfText(exportFile(PDFExportPath, QStringLiteral("Rang.pdf"))).contains(QStringLiteral("Mindeststarts: 3")));
}

// ---------------------------------------------------------------- the catalogue against the data module

TEST_F(Executor, DataModuleDatasetsOfferTheColumnsOfTheirQueries)
{
    int checked = 0;
    for (const ReportDatasetDefinition &d : ReportDatasetDefinitions()) {
        // Only datasets the data module owns are compared; the active-season dataset is checked
        // separately below.
        if (d.owner != ReportDatasetOwner::DataModule || d.name == kAktiveSaisonDataset)
            continue;
        ReportQueryInfo *info = dmH->reportQuery(d.query);
        ASSERT_NE(info, nullptr) << d.query.toStdString();
        EXPECT_EQ(info->datasetName, d.name);
        // Its procedure is not in this database, so its columns cannot be read.
        if (!dmH->ReportQueryAvailable(*info))
            continue; // its procedure is not in this database yet
        info->query->open();
        QStringList columns = info->query->columnNames();
        // Omitted fields are upper-cased before removal, since column names are compared in upper
        // case.
        for (const QString &omitted : info->omittedFields)
            columns.removeAll(omitted.toUpper());
        QStringList offered = d.offeredFields();
        for (const QString &calculated : d.calculated)
            offered.removeAll(calculated);
        // List equality also checks order: the offered fields, minus calculated ones, must match
        // the query's columns one for one.
        EXPECT_EQ(offered, columns) << d.name.toStdString();
        ++checked;
    }
    // At least four datasets must actually have been compared, so skipping cannot hollow the test
    // out.
    EXPECT_GE(checked, 4);

    const QStringList seasonColumns = dmH->qrAktiveSaison->columnNames();
    // A field line may be COLUMN=ALIAS; the part before '=' must be a column of the active-season
    // query.
    for (const QString &line : FindReportDataset(kAktiveSaisonDataset)->fields)
        EXPECT_TRUE(seasonColumns.contains(line.section(QLatin1Char('='), 0, 0))) << line.toStdString();
}

} // namespace
