#pragma once

#include "ReportTemplate.h"

#include <QByteArray>
#include <QString>

// Report template files
// =====================
// One UTF-8 XML file per report, "FRReports/<identifier>.fr3". Lengths in millimetres, numbers
// with a decimal point. Example:
//
//   <report title="Ergebnisse" font="Arial" size="10">
//     <page name="Page1" paper="A4" orientation="portrait" margins="15 10 10 10">
//       <reporttitle height="12"><text size="14" bold="yes" align="center">Ergebnisse</text></reporttitle>
//       <pageheader height="6"><text align="right">[Date]</text></pageheader>
//       <columnheader height="6" bold="yes">
//         <text w="60">Mannschaft</text><text x="60" w="25" align="right">Ringe</text>
//         <line y="5.8" h="0"/>
//       </columnheader>
//       <group condition='Tab."LIGA"'>
//         <header height="8" repeat="yes"><text bold="yes">[Tab."LIGA"]</text></header>
//         <data name="Zeilen" dataset="Tab" height="5">
//           <text w="8" align="right">[Line].</text>
//           <text x="10" w="50" grow="yes">[Tab."MANNSCHAFT"]</text>
//           <text x="60" w="25" align="right" format="#,##0">[Tab."RINGE"]</text>
//           <data dataset="Einzel" height="4" size="8"> ... detail rows per master row ... </data>
//         </data>
//         <footer height="6"><text x="60" w="25" align="right">[SUM(Tab."RINGE")]</text></footer>
//       </group>
//       <summary height="8"><text>[COUNT()] Mannschaften</text></summary>
//       <pagefooter height="6"><text align="center">Seite [Page] von [TotalPages]</text></pagefooter>
//     </page>
//   </report>
//
// <report>  title, font attributes; holds one or more <page>; each page starts on a new sheet.
// <page>    name ("Page1" is the one the printer definition adjusts), paper ("A4", "A5", "Letter",
//           ... or "210x297"), orientation ("portrait"/"landscape"), margins ("10" for all four
//           or "left top right bottom"), font attributes.
// Bands of a page, printed in this order: <reporttitle> once at the start; <pageheader> and
// <columnheader> at the top of every sheet; the body: <data>, <group> and <table> elements one
// after another; <summary> once at the end; <pagefooter> at the bottom of every sheet.
// Every band: name, height (default 5), visible (a condition), font attributes; its objects.
// <data>    dataset (required), newpage; one band per row. Inside: its objects, an optional
//           <header> (printed before the first row; repeat="yes" prints it again at the top of
//           every further sheet) and <footer> (after the last row), and nested <data>, <group>
//           or <table> elements, run again for every row (details; the program re-reads their
//           datasets when the master row changes). continued (text with [expression]
//           placeholders) on a band with details: while a row's details go on over a sheet's end,
//           this one bold line stands at the top of every further sheet (below the repeated
//           headers of groups around it, above those of the details) naming what the details
//           belong to, e.g. continued='[Tab."LIGA"] (Fortsetzung)'. Of nested rows only the
//           innermost row's line prints: it names its outer rows itself.
// <group>   condition (an expression; a new group starts when its value changes), newpage;
//           holds an optional <header> (repeat="yes" as above), exactly one <data> or <group>,
//           and an optional <footer>. The data must come sorted by the condition.
// <table>   dataset (required), x, width, height (row height, default 5), headerfill, font
//           attributes, and <column caption="Name" width="40" field="NAME" align="left"/> elements.
//           The program may hand the columns over instead. A caption row starts the table and
//           every further sheet; each row grows to its longest cell.
// Objects (x, y default 0; w, h default to the right edge and the band's bottom; visible;
// anchor="bottom" keeps the object's distance to the band's bottom when the band grows, as a
// rule under each row should):
// <text>    content with [expression] placeholders ("[[" prints "["); format, font attributes,
//           color, fill, fillexpr (an expression giving each print's fill: a colour number of
//           the report engine, blue-green-red as 0xBBGGRR, or "#rrggbb"; empty keeps fill),
//           align (left/center/right), valign (top/center/bottom), wrap (default
//           yes), grow (height grows with the wrapped text), stretch (height reaches the bottom
//           of the grown band), frame ("all" or letters of "ltrb"), framecolor, linewidth.
//           A text that prints only a number (digits and their signs, no letters: "1.580,5",
//           "12.", "2 : 0", a date) never wraps: when it is wider than its box its font
//           shrinks until it fits.
//           Blanks at the start and end of each line of the content are dropped.
// <line>    from (x, y) to (x + w, y + h); color, linewidth. h="0" draws a horizontal line.
// <rect>    color, fill, linewidth.
// <picture> file (beside the template) or field (an expression giving the picture's bytes);
//           keepaspect (default yes).
// Font attributes: font (family), size (points), bold, italic, underline; inherited by
// everything inside. Truth values: yes/no (also ja/nein, true/false, 1/0). Colours: "#rrggbb" or
// a colour name.
// Expressions (ReportExpression.h): 12, 1.5, 'Text', Dataset."FIELD" (the dataset name may
// contain blanks), variables the program answers, the built-ins Page, TotalPages, Line (row
// number within its data band, restarting with every group and master row), Date, Time;
// + - * / = <> < > <= >= and or not; IIF(c, a, b), FORMAT('0.00', x), GREATEST(a, b, ...),
// POS(part, text), COPY(text, from [, count]), UPPER(text); aggregates SUM(x), MIN(x),
// MAX(x), AVG(x), COUNT(): in a group footer over the group's rows, in a data footer over that
// band's rows, elsewhere over the page's first data band; SUM(x, BandName) names the band.
// In attributes write expressions with single quotes outside: condition='Tab."LIGA"'.
// Formats (ReportFormat.h): "0", "0.00", "#,##0.00", "dd.mm.yyyy", "hh:mm".

// Reads a template file. Throws AppError with a German message naming the file when it is
// missing, unreadable or not a template of this format.
ReportTemplate ReadReportTemplate(const QString &path);
// The same from bytes; fileName names the template in messages.
ReportTemplate ParseReportTemplate(const QByteArray &xml, const QString &fileName);

QByteArray ReportTemplateXml(const ReportTemplate &report);
// Writes under a temporary name and renames it into place.
bool WriteReportTemplate(const QString &path, const ReportTemplate &report);
