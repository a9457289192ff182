/*
 * Builds the shared data of the report tests: a two-league table held in memory, the group
 * template XML that lays it out, and a prepared report made from both. Helpers write templates
 * into the program folder, run external readers on written files and list a folder's files.
 */
#include "ReportTestData.h"

#include "ReportTemplate.h"
#include "ReportTemplateReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

QString WriteTemplate(const TempHome &home, const QString &identifier, const QString &xml)
{
    // home is not read. The path comes from ReportTemplatePath alone, which depends on the program
    // folder that TempHome has set up.
    Q_UNUSED(home);
    const QString path = ReportTemplatePath(identifier);
    WriteBytes(path, xml.toUtf8());
    return path;
}

std::unique_ptr<MemoryDataset> LeagueTable()
{
    auto table = std::make_unique<MemoryDataset>(QStringList{"LIGA", "MANNSCHAFT", "RINGE"});
    // League A has three teams. League B adds eight more, with rings from 1380 down to 1310 in
    // steps of 10, enough rows to push the small page onto a second one.
    table->addRow({"A", "SV Adler 1", 1500});
    table->addRow({"A", "SV Bär 2", 1450});
    table->addRow({"A", "Schützengilde Cölbe", 1400});
    const char *teams[] = {"Dorf 1", "Eiche 1", "Falke 1", "Greif 1", "Hubertus 1", "Igel 1", "Jäger 1", "Kranich 1"};
    int rings = 1380;
    for (const char *team : teams) {
        table->addRow({"B", QString::fromUtf8(team), rings});
        rings -= 10;
    }
    return table;
}

QString GroupTemplateXml()
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Ergebnisliste" font="Arial" size="10">
  <page name="Page1" paper="100x120" margins="10">
    <reporttitle height="10"><text size="14" bold="yes">Ergebnisliste</text></reporttitle>
    <pageheader height="6"><text>Kreis Nord</text></pageheader>
    <columnheader height="6" bold="yes">
      <text w="60">Mannschaft</text>
      <text x="60" w="20" align="right">Ringe</text>
    </columnheader>
    <group condition='Tab."LIGA"'>
      <header height="7" repeat="yes"><text bold="yes">Liga [Tab."LIGA"]</text></header>
      <data name="Zeilen" dataset="Tab" height="6">
        <text w="8" align="right">[Line].</text>
        <text x="10" w="50">[Tab."MANNSCHAFT"]</text>
        <text x="60" w="20" align="right" format="#,##0">[Tab."RINGE"]</text>
      </data>
      <footer height="7">
        <text x="10" w="50">Summe [Tab."LIGA"]</text>
        <text x="60" w="20" align="right" format="#,##0">[SUM(Tab."RINGE")]</text>
      </footer>
    </group>
    <summary height="8"><text>Gesamt: [COUNT()] Mannschaften, [FORMAT('#,##0', SUM(Tab."RINGE"))] Ringe</text></summary>
    <pagefooter height="6"><text align="right">Seite [Page] von [TotalPages]</text></pagefooter>
  </page>
</report>
)");
}

PreparedReport GroupReport()
{
    // The table is static, so it is built once and stays alive after the call. first() rewinds its
    // cursor so that each call lays out the table from its first row.
    static auto table = LeagueTable();
    table->first();
    Report report;
    report.setTemplate(ParseReportTemplate(GroupTemplateXml().toUtf8(), "rfTest.fr3"));
    report.addDataset("Tab", table.get());
    report.setAuthor("Tornalbex");
    return report.prepare();
}

QString RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // EXPECT rather than ASSERT: a tool that times out after 30 seconds or fails still fails the
    // test, but whatever it printed is still returned to the caller.
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}
