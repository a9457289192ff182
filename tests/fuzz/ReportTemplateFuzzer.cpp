// Any bytes through the report template reader and the expression parser: refusals are
// exceptions with a message, never a crash; what the reader accepted is written and read again.
#include "Errors.h"
#include "ReportExpression.h"
#include "ReportTemplateReader.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Qt gets arguments of its own, so it cannot take any of the fuzzer's options.
    static int argc = 1;
    static char name[] = "report_template_fuzzer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const ReportTemplate report = ParseReportTemplate(bytes, QStringLiteral("fuzz.fr3"));
        ParseReportTemplate(ReportTemplateXml(report), QStringLiteral("fuzz.fr3"));
    } catch (const AppError &) {
    }
    const QString text = QString::fromUtf8(bytes);
    try {
        ReportExpr::parse(text);
    } catch (const ReportExprError &) {
    }
    try {
        ReportText::parse(text);
    } catch (const ReportExprError &) {
    }
    return 0;
}
