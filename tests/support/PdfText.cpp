/*
 * Runs pdftotext with the file and "-" so the text goes to stdout. It waits at most 60 seconds and
 * returns what was printed, read as UTF-8.
 */
#include "PdfText.h"

#include <QProcess>
#include <QStringList>

QString PdfText(const QString &path, PdfLayout layout)
{
    QStringList arguments;
    if (layout == PdfLayout::Physical)
        arguments << QStringLiteral("-layout");
    arguments << path << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}
