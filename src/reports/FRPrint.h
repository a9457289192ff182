#pragma once

#include "Base.h"
#include "PrinterDefinition.h"
#include "Report.h"
#include "ReportDatasets.h"
#include "ReportExport.h"
#include "ReportPrint.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

struct ReportCatalogueEntry;
class TfrICSSendEmail;

// The report executor: every report of TReportFormular is produced here. The caller sets
// ReportEmailSubject (ListBase.h) for mode 8 and passes a base file name without folder and
// extension. Modes: 0 preview with printer dialog, 1 print with the extra copies, 2 preview,
// 3 designer, 4 fax printer, 5 PDF, 6 HTML, 7 spreadsheet (XLSX), 8 PDF by e-mail, 9 HTML by
// e-mail. True only when the output was really produced: printed, written, or the mail sent.
bool PrintReportFormular(int report, int mode, QWidget *caller, const QString &baseName);

// Makes the list windows' print actions call the executor.
void InstallPrintReportFormular();

// A protocol printed with a template of its own from "FRReports" (no printer definition): the
// text goes to the template as the variable "file"; the preview shows no page thumbnails;
// Ctrl+Alt opens the designer instead.
void PrintProtocolTemplate(const QString &templateFile, const QString &text, QWidget *parent);

// Where the check module's messages come from for the check-result report.
using ReportCheckMessageSource = std::function<std::vector<TReportCheckMessage>()>;
void SetReportCheckMessageSource(ReportCheckMessageSource source);

// How modes 1 and 4 print; tests record the jobs instead of printing.
using ReportPrintFunction = std::function<bool(const PreparedReport &, const PrintOptions &, QWidget *)>;
void SetReportPrintFunction(ReportPrintFunction print);

// The file a mode writes: the export folder as stored, the base name made safe as one file
// name, the extension.
QString ReportExportFile(const QString &storedFolder, const QString &baseName, const QString &extension);

// The executor's window, alive for one call only and never shown.
class TfrFRPrint : public TfrBase
{
    Q_OBJECT

public:
    TfrFRPrint(int report, int mode, QWidget *caller, const QString &baseName, QWidget *parent = nullptr);
    ~TfrFRPrint() override;

    bool Run();

    // ---- the print job ----
    QString TemplateFolder;
    int Mode = 0;
    int ReportNr = 0;
    QPointer<QWidget> Caller;
    QString BaseFileName;
    TPrinterDefinition Drucker;
    int Mindeststarts = 0;
    int Geschlecht = 0;
    int JahrgangVon = 0;
    int JahrgangBis = 0;
    bool RangTiefeBegrenzt = false;
    int RangTiefe = 0;

    Report frxReport1;

    bool GetPrinterInfos(bool showNotices);
    // Answers the template's variables of this report; false leaves a name unset.
    bool frxReport1GetValue(const QString &name, QVariant &value) const;

private:
    QString identifier() const;
    const ReportCatalogueEntry &entry() const;
    bool loadTemplate();
    bool askParameters();
    bool askMindeststarts(bool manuellOnly, const QString &query, int ordering);
    bool askGeschlechtJahrgang(bool jahrgangAnzeigen);
    void prepareDatasets();
    void reReadDetails(const QString &master);
    void frxReport1BeginDoc();
    PrintOptions printOptions(bool showDialog) const;

    bool output();
    bool preview(bool showPrintDialog, bool presetExportFiles);
    bool design();
    bool print(bool showDialog, bool withCopies);
    bool exportFile(const QString &storedFolder, const QString &extension,
                    ReportFileWriter write, QString &written);
    bool mail(bool html, const QString &file);
    void fillMail(TfrICSSendEmail &dialog, bool html, const QString &file) const;

    std::unique_ptr<ReportRunDatasets> m_datasets;
};

extern TfrFRPrint *frFRPrint;
