/*
 * Runs one report template from the program's FRReports folder in one of ten output modes. Run
 * loads the template, reads the printer definition unless it is a design or HTML run, asks the
 * parameters the catalogue entry names, registers datasets and the variable provider, and then
 * produces the output. PrintReportFormular keeps the running window in frFRPrint only for the
 * length of the run. Module setters let other code supply check messages and replace system
 * printing. PrintProtocolTemplate shows a single-variable template on its own, without a printer
 * definition.
 */
#include "FRPrint.h"

#include "AuswahlMindeststarts.h"
#include "DM0.h"
#include "GeschlechtJahrgang.h"
#include "GuardedConnect.h"
#include "ListBase.h"
#include "Readini.h"
#include "Report.h"
#include "ReportCatalogue.h"
#include "ReportDesigner.h"
#include "ReportFormular.h"
#include "ReportPreview.h"
#include "SendEmail.h"
#include "UserInteraction.h"
#include "WaitCursor.h"
#include "WexllibUi.h"
#include "Wexllib.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>

// Non-null only while PrintReportFormular runs; its guard resets it when Run returns or throws.
TfrFRPrint *frFRPrint = nullptr;

namespace {
// Both stay empty unless set through their setters. Empty means no check messages and normal
// system printing.
ReportCheckMessageSource g_checkMessages;
ReportPrintFunction g_print;

const QString kPdfReaderAddress = QStringLiteral("https://get.adobe.com/de/reader/");

// A set print function takes over entirely, including the check for an installed printer.
bool PrintThroughSystem(const PreparedReport &report, const PrintOptions &options, QWidget *parent)
{
    if (g_print)
        return g_print(report, options, parent);
    // Without any printer the job would vanish without a word.
    if (!PrinterInstalled()) {
        InfoMessage(kNoPrinterNotice);
        return false;
    }
    return PrintReport(report, options, parent);
}

// Variable names match without regard to case, so "wettkampftag" matches "WettkampfTag".
bool SameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Null gives 0 and anything else 1; the report reads the value as a flag.
QVariant NullAsZero(bool isNull)
{
    return isNull ? 0 : 1;
}

// Null when there is no data module or it has no query of that name.
EditableQuery *DmQuery(const QString &name)
{
    ReportQueryInfo *info = dmH ? dmH->reportQuery(name) : nullptr;
    return info ? info->query : nullptr;
}

// A missing or closed query gives an invalid QVariant, which isNull treats as null, so NullAsZero
// sees such a query as empty.
QVariant DmValue(const QString &query, const QString &field)
{
    EditableQuery *q = DmQuery(query);
    return q && q->isOpen() ? q->value(field) : QVariant();
}

// Where a report file went, in the status lines of the calling window and the main window.
void NoticeWritten(const QString &file, QWidget *caller)
{
    ShowStatusNotice(QStringLiteral("Datei geschrieben: %1").arg(QDir::toNativeSeparators(file)), caller);
}

// The save dialog of a preview offers the report's base name in the export folder.
QString OfferedFile(const QString &storedFolder, const QString &baseName, const QString &extension)
{
    // With no base name the dialog starts in the folder alone.
    if (baseName.trimmed().isEmpty())
        return LocalPath(storedFolder);
    return ReportExportFile(storedFolder, baseName, extension);
}

QString MeldungText(const QString &text)
{
    // Example: "a\r\nb" becomes "a\nb\n".
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines + QLatin1Char('\n');
}
} // namespace

// ---------------------------------------------------------------- module routines

void SetReportCheckMessageSource(ReportCheckMessageSource source)
{
    g_checkMessages = std::move(source);
}

void SetReportPrintFunction(ReportPrintFunction print)
{
    g_print = std::move(print);
}

QString ReportExportFile(const QString &storedFolder, const QString &baseName, const QString &extension)
{
    // The trailing blanks of baseName are counted and appended to the safe name part. Example:
    // "Tabelle (Kf) " keeps one blank before ".pdf". A name made only of blanks gets none added.
    QString name = SafeFileNamePart(baseName);
    // Blanks closing a name belong to it: a published table is "... (Kf) .pdf" when nothing
    // is added, and links on the website name it so.
    qsizetype blanks = 0;
    while (blanks < baseName.size() && baseName.at(baseName.size() - 1 - blanks) == QLatin1Char(' '))
        ++blanks;
    if (blanks < baseName.size())
        name += QString(blanks, QLatin1Char(' '));
    return LocalPath(storedFolder) + name + extension;
}

bool PrintReportFormular(int report, int mode, QWidget *caller, const QString &baseName)
{
    // The guard's destructor deletes the window both on a normal return and when Run throws.
    struct Release {
        ~Release()
        {
            delete frFRPrint;
            frFRPrint = nullptr;
        }
    } release;
    frFRPrint = new TfrFRPrint(report, mode, caller, baseName);
    return frFRPrint->Run();
}

void InstallPrintReportFormular()
{
    SetPrintReportHook(&PrintReportFormular);
}

// ---------------------------------------------------------------- the executor window

TfrFRPrint::TfrFRPrint(int report, int mode, QWidget *caller, const QString &baseName, QWidget *parent)
    : TfrBase(parent)
    , TemplateFolder(ProgramFile(QStringLiteral("FRReports")) + QLatin1Char('/'))
    , Mode(mode)
    , ReportNr(report)
    , Caller(caller)
    , BaseFileName(baseName)
{
    setObjectName(QStringLiteral("frFRPrint"));
}

TfrFRPrint::~TfrFRPrint() = default;

QString TfrFRPrint::identifier() const
{
    return ReportFormularName(ReportNr);
}

const ReportCatalogueEntry &TfrFRPrint::entry() const
{
    return ReportCatalogue(ReportNr);
}

// Returns false when any step is cancelled or fails, and otherwise the result of output.
bool TfrFRPrint::Run()
{
    // Holding Ctrl and Alt turns any run into design mode 3.
    if (CtrlDown() && AltDown())
        Mode = 3;
    if (!loadTemplate())
        return false;
    // Design (3) and the HTML outputs (6, 9) need no printer definition. Every other mode stops if
    // it cannot be read.
    if (Mode != 3 && Mode != 6 && Mode != 9) {
        if (!GetPrinterInfos(true))
            return false;
        ApplyPrinterDefinition(Drucker, frxReport1.reportTemplate());
    }
    frxReport1.setAuthor(QStringLiteral("Tornalbex"));
    // Cancelling the parameter dialog ends the run before any dataset is prepared.
    if (!askParameters())
        return false;
    prepareDatasets();
    return output();
}

bool TfrFRPrint::loadTemplate()
{
    // An empty identifier is never loaded; the message then shows the bare folder path with
    // ".fr3".
    const QString path = TemplateFolder + identifier() + QStringLiteral(".fr3");
    if (!identifier().isEmpty() && frxReport1.load(path))
        return true;
    InfoMessage(QStringLiteral("Formular nicht gefunden:") + QLatin1Char('\r') + path);
    return false;
}

bool TfrFRPrint::GetPrinterInfos(bool showNotices)
{
    // Fills Drucker, which printOptions and the copy loop of print read later.
    return ::GetPrinterInfos(dmH->coTNLX, identifier(), Mode, showNotices, Drucker);
}

// ---------------------------------------------------------------- parameters

bool TfrFRPrint::askParameters()
{
    // The catalogue entry decides which dialog and query are used. Group averages keep the
    // ordering set in their query text (-1), league averages sort by league (0), and the manual
    // variant sorts by average (1).
    switch (entry().dialog) {
    case TRankingDialog::Mindeststarts:
        if (ReportNr == rfGruppeEinzelrangDurchschnitt)
            return askMindeststarts(false, QStringLiteral("qrAvgGrpEinzelrang"), -1);
        return askMindeststarts(false, QStringLiteral("qrAvgLigaEinzelrang"), 0);
    case TRankingDialog::MindeststartsManuell:
        return askMindeststarts(true, QStringLiteral("qrAvgLigaEinzelrang"), 1);
    case TRankingDialog::GeschlechtJahrgang:
        return askGeschlechtJahrgang(true);
    case TRankingDialog::Geschlecht:
        return askGeschlechtJahrgang(false);
    case TRankingDialog::None:
        return true;
    }
    return true;
}

// ordering: the query's ordering to choose (0 by league, 1 by average), -1 for the one of its text.
bool TfrFRPrint::askMindeststarts(bool manuellOnly, const QString &query, int ordering)
{
    // The dialog fills Mindeststarts, RangTiefeBegrenzt and RangTiefe, which frxReport1GetValue
    // hands to the template.
    if (SelectMindeststarts(Mindeststarts, manuellOnly, RangTiefeBegrenzt, RangTiefe) != mrOk)
        return false;
    WaitCursor wait;
    EditableQuery *q = dmH->requireReportQuery(query);
    // The query is closed before its ordering and parameters change and is then opened again, so
    // the new values are used.
    q->close();
    if (ordering >= 0)
        q->setOrdering(ordering);
    q->setParam(QStringLiteral("mindurchgaenge"), Mindeststarts);
    q->setParam(QStringLiteral("saisonid"), dmH->ActiveSaisonID());
    q->open();
    q->first();
    return true;
}

bool TfrFRPrint::askGeschlechtJahrgang(bool jahrgangAnzeigen)
{
    if (SelectGeschlechtJahrgang(Geschlecht, jahrgangAnzeigen, JahrgangVon, JahrgangBis, RangTiefeBegrenzt, RangTiefe)
        != mrOk)
        return false;
    WaitCursor wait;
    EditableQuery *q = dmH->requireReportQuery(QStringLiteral("qrAVG_Schuetze"));
    q->close();
    // Geschlecht 1 is sent as "M", 2 as "W", and any other value as "?".
    q->setParam(QStringLiteral("ageschlecht"), Geschlecht == 1 ? QStringLiteral("M") : Geschlecht == 2 ? QStringLiteral("W")
                                                                                                    : QStringLiteral("?"));
    q->setParam(QStringLiteral("saisonid"), dmH->ActiveSaisonID());
    // Without the year dialog, the range 0 to 3000 lets every birth year through.
    q->setParam(QStringLiteral("JahrgangVon"), jahrgangAnzeigen ? JahrgangVon : 0);
    q->setParam(QStringLiteral("JahrgangBis"), jahrgangAnzeigen ? JahrgangBis : 3000);
    q->open();
    return true;
}

// ---------------------------------------------------------------- datasets and variables

void TfrFRPrint::prepareDatasets()
{
    // The datasets are built again for each run from the data module, the calling window and the
    // check messages.
    m_datasets = std::make_unique<ReportRunDatasets>(identifier());
    m_datasets->addDataModuleDatasets();
    m_datasets->addWindowDatasets(Caller);
    m_datasets->addCheckMessages(g_checkMessages ? g_checkMessages() : std::vector<TReportCheckMessage>());
    // Only a list window and a catalogue entry with a cross table name add the window's grid. Its
    // printable columns are fitted to that table in the template.
    if (auto *list = qobject_cast<TfrListBase *>(Caller.data()); list && !entry().crossTab.isEmpty()) {
        m_datasets->addListGrid(entry().crossTab, list->gr1);
        std::vector<ReportTableColumn> columns = ListPrintableColumns(*list->gr1);
        FitColumnsToTable(columns, frxReport1.reportTemplate(), entry().crossTab);
        frxReport1.setTableColumns(QString(), columns);
    }
    m_datasets->registerWith(frxReport1);
    frxReport1.setVariableProvider([this](const QString &name, QVariant &value) { return frxReport1GetValue(name, value); });
    // Each new master row re-reads the details that depend on it; see reReadDetails.
    frxReport1.setMasterRowHook([this](const QString &dataset) { reReadDetails(dataset); });
    frxReport1BeginDoc();
}

// A detail's parameters follow its master's row; its rows are read again for each master row.
void TfrFRPrint::reReadDetails(const QString &master)
{
    for (const ReportDetailLink &link : entry().details) {
        if (link.master.compare(master, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString &detail : link.details) {
            TfrxIBODataset *ds = m_datasets->adapter(detail);
            // A detail that is not registered, or has no dataset, is skipped.
            if (!ds || !ds->dataSet())
                continue;
            ds->dataSet()->close();
            ds->dataSet()->open();
        }
    }
}

void TfrFRPrint::frxReport1BeginDoc()
{
    // Only the first result table needs start values, read from the current row of
    // qrErgebnistabelle1a.
    if (ReportNr != rfErgebnistabelle1)
        return;
    frxReport1.setVariable(QStringLiteral("StartDurchgang"), DmValue(QStringLiteral("qrErgebnistabelle1a"), QStringLiteral("DURCHGANGNR")));
    frxReport1.setVariable(QStringLiteral("StartWettkampftag"),
                           DmValue(QStringLiteral("qrErgebnistabelle1a"), QStringLiteral("WETTKAMPFTAG")));
}

bool TfrFRPrint::frxReport1GetValue(const QString &name, QVariant &value) const
{
    // -1 stands for an unlimited ranking depth.
    const int rangTiefe = RangTiefeBegrenzt ? RangTiefe : -1;
    // Returns true only for a variable this report supplies, with value set; every other name
    // gives false with value unchanged.
    switch (ReportNr) {
    case rfFehlendeErgebnismeldungen:
        if (SameName(name, "WettkampfTag") && dmH)
            value = dmH->WettkampfTag.date();
        else
            return false;
        return true;
    case rfPruefungsergebnis: {
        const PruefungsergebnisDataset *messages = m_datasets ? m_datasets->checkMessages() : nullptr;
        const TReportCheckMessage *message = messages ? messages->current() : nullptr;
        // Numbering starts at 1: record 0 is shown as Nr 1.
        if (SameName(name, "Nr") && messages)
            value = messages->recNo() + 1;
        else if (SameName(name, "Typ") && message)
            value = message->MsgTyp;
        else if (SameName(name, "Meldung") && message)
            value = MeldungText(message->Text);
        else
            return false;
        return true;
    }
    case rfErgebnistabelle1:
    case rfErgebnistabelle2:
        // 0 only when both WETTKAMPF_ID and DURCHGANG are null or their queries are unavailable;
        // otherwise 1.
        if (SameName(name, "BandDrucken"))
            value = NullAsZero(DmValue(QStringLiteral("qrErgebnistabelle1a"), QStringLiteral("WETTKAMPF_ID")).isNull()
                               && DmValue(QStringLiteral("qrErgebnistabelle1b"), QStringLiteral("DURCHGANG")).isNull());
        else if (SameName(name, "Ergebnis2AbRingeDrucken"))
            value = NullAsZero(DmValue(QStringLiteral("qrErgebnistabelle1d"), QStringLiteral("SCHUETZE")).isNull());
        else
            return false;
        return true;
    case rfLigaEinzelrangDurchschnitt:
    case rfGruppeEinzelrangDurchschnitt:
    case rfEinzelrangDurchschnittAlle:
        if (SameName(name, "Mindeststarts"))
            value = Mindeststarts;
        else if (SameName(name, "RangTiefe"))
            value = rangTiefe;
        else
            return false;
        return true;
    case rfEinzelrangJahrgang:
    case rfEinzelrangAlle:
        if (SameName(name, "Von"))
            value = JahrgangVon;
        else if (SameName(name, "Bis"))
            value = JahrgangBis;
        else if (SameName(name, "Geschlecht"))
            value = Geschlecht;
        else if (SameName(name, "RangTiefe"))
            value = rangTiefe;
        else
            return false;
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- outputs

PrintOptions TfrFRPrint::printOptions(bool showDialog) const
{
    PrintOptions options;
    // The printer name comes from Drucker, which stays as it was when GetPrinterInfos was skipped.
    options.printerName = Drucker.printerName;
    options.showDialog = showDialog;
    options.documentName = identifier();
    return options;
}

bool TfrFRPrint::output()
{
    QString file;
    // 0 and 2 preview (0 with the print dialog, 2 with preset export names), 1 prints with dialog
    // and extra copies, 3 designs, 4 prints silently, 5 to 7 export, 8 and 9 export and then mail.
    switch (Mode) {
    case 0: return preview(true, false);
    case 1: return print(true, true);
    case 2: return preview(false, true);
    case 3: return design();
    case 4: return print(false, false);
    case 5: return exportFile(PDFExportPath, QStringLiteral(".pdf"), &ExportPdf, file);
    case 6: return exportFile(HTMLExportPath, QStringLiteral(".htm"), &ExportHtml, file);
    case 7: return exportFile(ExcelExportPath, QStringLiteral(".xlsx"), &ExportXlsx, file);
    // The mail dialog opens only after the export succeeded, since && skips it otherwise.
    case 8: return exportFile(EmailExportPath, QStringLiteral(".pdf"), &ExportPdf, file) && mail(false, file);
    case 9: return exportFile(HTMLExportPath, QStringLiteral(".htm"), &ExportHtml, file) && mail(true, file);
    default: return false;
    }
}

bool TfrFRPrint::preview(bool showPrintDialog, bool presetExportFiles)
{
    PreparedReport prepared;
    {
        WaitCursor wait;
        prepared = frxReport1.prepare();
    }
    ReportPreview window(prepared, Caller);
    window.setPrintOptions(printOptions(showPrintDialog));
    // Only mode 2 presets the export file names; both preview modes offer the base name in the
    // save dialogs.
    if (presetExportFiles)
        window.setExportFileNames(ReportExportFile(PDFExportPath, BaseFileName, QStringLiteral(".pdf")),
                                  ReportExportFile(HTMLExportPath, BaseFileName, QStringLiteral(".htm")),
                                  ReportExportFile(ExcelExportPath, BaseFileName, QStringLiteral(".xlsx")));
    window.setOfferedFileNames(OfferedFile(PDFExportPath, BaseFileName, QStringLiteral(".pdf")),
                               OfferedFile(HTMLExportPath, BaseFileName, QStringLiteral(".htm")),
                               OfferedFile(ExcelExportPath, BaseFileName, QStringLiteral(".xlsx")));
    // A QPointer turns null once the caller is destroyed, so the lambda never holds a dangling
    // pointer.
    QPointer<QWidget> caller = Caller;
    GuardedConnect(&window, &ReportPreview::fileWritten, &window, [caller](const QString &file) { NoticeWritten(file, caller); });
    window.exec();
    // A preview reports false even when the user printed or saved from it.
    return false;
}

bool TfrFRPrint::design()
{
    ReportDesigner designer(frxReport1, Caller);
    designer.exec();
    return false;
}

bool TfrFRPrint::print(bool showDialog, bool withCopies)
{
    PreparedReport prepared;
    {
        WaitCursor wait;
        prepared = frxReport1.prepare();
    }
    bool printed = PrintThroughSystem(prepared, printOptions(showDialog), Caller);
    // After the first print each copy 1..Drucker.copies is prepared again with its number in
    // kNumCopiesVariable. Example: copies 2 gives three prints. The first failure stops the loop.
    for (int copy = 1; withCopies && printed && copy <= Drucker.copies; ++copy) {
        frxReport1.setVariable(kNumCopiesVariable, copy);
        {
            WaitCursor wait;
            prepared = frxReport1.prepare();
        }
        printed = PrintThroughSystem(prepared, printOptions(showDialog), Caller);
    }
    return printed;
}

bool TfrFRPrint::exportFile(const QString &storedFolder, const QString &extension,
                            ReportFileWriter write, QString &written)
{
    WaitCursor wait;
    // The export folder is created if it does not exist yet.
    QDir().mkpath(LocalPath(storedFolder));
    written = ReportExportFile(storedFolder, BaseFileName, extension);
    // WriteReportFile returns an empty text on success and a message otherwise.
    if (const QString failure = WriteReportFile(write, frxReport1.prepare(), written); !failure.isEmpty()) {
        Ui().error(failure);
        return false;
    }
    // No viewer opens the file: the user learns where it went.
    NoticeWritten(written, Caller);
    return true;
}

void TfrFRPrint::fillMail(TfrICSSendEmail &dialog, bool html, const QString &file) const
{
    dialog.edFrom->setText(CurrentUser.EMail);
    // An HTML mail is addressed to the user's own address by default; a PDF mail starts with no
    // recipient.
    dialog.edTo->setText(html ? CurrentUser.EMail : QString());
    dialog.edHost->setText(SMTPServer);
    dialog.edPort->setText(SMTPPort);
    dialog.edSignOn->setText(SMTPSignOn);
    dialog.edUserID->setText(SMTPUsername);
    dialog.edPassword->setText(SMTPPasswort);
    dialog.cboPriority->setCurrentIndex(2);
    dialog.SetPictureFolder(QString());
    // An HTML mail carries the file as its body with a short hint; a PDF mail has the stored
    // subject, a text body and the file as attachment.
    if (html) {
        dialog.edSubject->clear();
        dialog.memoBody->setPlainText(QStringList{QStringLiteral("Um diese HTML-Email zu sehen sollten Sie Ihren Email-Client"),
                                                  QStringLiteral("auf HTML Emails anzeigen einstellen.")}
                                          .join(QLatin1Char('\n')));
        dialog.SetHtmlFile(file);
        return;
    }
    dialog.edSubject->setText(ReportEmailSubject);
    dialog.memoBody->setPlainText(QStringList{QStringLiteral("als Anlage erhalten Sie das Dokument als PDF."),
                                              QStringLiteral("Falls Sie keinen PDF-Reader installiert haben,"),
                                              QStringLiteral("können Sie diesen kostenlos von der folgenden Adresse"),
                                              QStringLiteral("Downloaden. ") + kPdfReaderAddress, QString(), QString(),
                                              QStringLiteral("Mit den besten grüßen"), CurrentUser.Username}
                                      .join(QLatin1Char('\n')));
    dialog.AddAttachment(file);
    dialog.pcMain->setCurrentWidget(dialog.tsText);
}

bool TfrFRPrint::mail(bool html, const QString &file)
{
    TfrICSSendEmail dialog(this);
    fillMail(dialog, html, file);
    dialog.exec();
    // The result is true only when the dialog sent the mail, so closing it without sending counts
    // as a failure.
    return dialog.Sent();
}

void PrintProtocolTemplate(const QString &templateFile, const QString &text, QWidget *parent)
{
    const QString path = ProgramFile(QStringLiteral("FRReports/") + templateFile);
    Report report;
    // A missing file and a failed load both end with the same message.
    if (!QFileInfo::exists(path) || !report.load(path)) {
        InfoMessage(QStringLiteral("Formular nicht gefunden:") + QLatin1Char('\r') + path);
        return;
    }
    report.setAuthor(QStringLiteral("Tornalbex"));
    report.setVariable(QStringLiteral("file"), text);
    // As in Run, Ctrl and Alt open the designer instead of the preview.
    if (CtrlDown() && AltDown()) {
        ReportDesigner designer(report, parent);
        designer.exec();
        return;
    }
    // The preview offers files named after the template's base name and presets no export names;
    // printing uses the default printer, since no definition is read.
    ReportPreview preview(report.prepare(), parent, ReportPreview::Thumbnails::None);
    preview.setOfferedFileNames(OfferedFile(PDFExportPath, QFileInfo(templateFile).completeBaseName(), QStringLiteral(".pdf")),
                                OfferedFile(HTMLExportPath, QFileInfo(templateFile).completeBaseName(), QStringLiteral(".htm")),
                                OfferedFile(ExcelExportPath, QFileInfo(templateFile).completeBaseName(), QStringLiteral(".xlsx")));
    GuardedConnect(&preview, &ReportPreview::fileWritten, &preview,
                   [parent = QPointer<QWidget>(parent)](const QString &file) { NoticeWritten(file, parent); });
    PrintOptions options;
    options.showDialog = true;
    preview.setPrintOptions(options);
    preview.exec();
}
