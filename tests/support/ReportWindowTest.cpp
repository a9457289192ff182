/*
 * Prepares each report test by connecting the program, replacing every printer row with one
 * standard definition, and switching to the report templates. pdf() builds export paths, and
 * ExportPreview scripts the next modal preview.
 */
#include "ReportWindowTest.h"

#include "ReportPreview.h"
#include "Readini.h"
#include "Wexllib.h"

void ReportWindowTest::SetUp()
{
    app.connect();
    data.exec(QStringLiteral("DELETE FROM DRUCKER"));
    data.exec(QStringLiteral("INSERT INTO DRUCKER (FORMULAR, DRUCKERNAME, FAXDRUCKER, RAND_LINKS, RAND_OBEN, "
                             "RAND_RECHTS, RAND_UNTEN, DUPLIKATE, DUPLEX, AUSRICHTUNG) "
                             "VALUES ('rfStandartdrucker', 'Büro', 'Fax', 5, 0, 0, 0, 0, 0, 0)"));
    app.useReportTemplates();
}

QString ReportWindowTest::pdf(const QString &name) const
{
    return LocalPath(PDFExportPath) + name + QStringLiteral(".pdf");
}

void ExportPreview()
{
    AppFixture::whenModal<ReportPreview>([](ReportPreview *preview) {
        preview->exportPdf();
        preview->reject();
    });
}
