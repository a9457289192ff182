// The complete check run ("Komplettprüfung") over the large district season: every shooter row
// of every report of the active season through all rule checks in batch mode, and the verified
// mark of each report written. The run commits its marks in slices, as the entry window does
// between two turns of its message loop.
//
// Floor, measured in the same process on the same database: one join over the season's shooter
// rows with everything the checks look at, and one update of the marks of all its reports.
// The figure compared with it is the first complete run with the default switches.
//
// Every run must give exactly the messages (level, pass number, text, in their order) and the
// marks of the reference file check_run_reference.txt beside this source; a difference is
// printed and makes the exit status 1. `--write-reference FILE` writes the file anew from what
// the runs give.
//
//   bench_check_run [--write-reference FILE] [--db FILE] [--tiny]
//
// --db starts from a copy of a database that bench_rankings --keep wrote, instead of
// generating the season (for profilers, which would take long over the generation); --tiny
// runs on the tiny season and compares with no reference.
#include "Check.h"
#include "Connection.h"
#include "LargeSeason.h"
#include "Pruefungslauf.h"
#include "Query.h"
#include "TinyRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct RunResult {
    QString title;
    double seconds = 0;
    QStringList lines; // the messages, then the marks
};

QString Escaped(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"));
}

QStringList Outcome(Connection &db, const TdmCheck &check, int saisonId)
{
    QStringList lines;
    for (const TMsgItem &item : check.MsgItems)
        lines << QStringLiteral("M\t%1\t%2\t%3").arg(item.MsgTyp).arg(item.PassNr).arg(Escaped(item.Text));
    Query marks(db, QStringLiteral("SELECT ERGEBNISHEADER_ID, GEPRUEFT FROM ERGEBNISMELDUNGHEADER "
                                   "WHERE SAISON_ID = :S ORDER BY ERGEBNISHEADER_ID"));
    marks.setParam(QStringLiteral("S"), saisonId);
    marks.open();
    while (marks.next())
        lines << QStringLiteral("G\t%1\t%2")
                     .arg(marks.value(0).toInt())
                     .arg(marks.value(1).isNull() ? QStringLiteral("<null>") : marks.value(1).toString());
    return lines;
}

// One run as the window makes it: a slice of reports, then the marks committed.
RunResult Run(Connection &db, TdmCheck &check, int saisonId, bool alle, const char *title)
{
    QElapsedTimer total;
    total.start();
    TPruefungslauf lauf(db, check, saisonId, alle);
    const double listed = double(total.nsecsElapsed()) / 1e6;
    QElapsedTimer slice;
    slice.start();
    int commits = 0;
    for (int i = 0; i < lauf.Anzahl(); ++i) {
        if (slice.elapsed() >= 200) {
            lauf.Commit();
            ++commits;
            slice.restart();
        }
        lauf.Pruefe(i);
    }
    lauf.Commit();
    RunResult result;
    result.title = QString::fromUtf8(title);
    result.seconds = double(total.nsecsElapsed()) / 1e9;
    std::printf("%s: %.3f s for %d reports listed, %d checked, %d verified, %zu messages "
                "(set-up %.0f ms, %d intermediate commits)\n",
                title, result.seconds, lauf.Anzahl(), lauf.Geprueft(), lauf.Bestanden(), check.MsgItems.size(), listed,
                commits);
    result.lines = Outcome(db, check, saisonId);
    return result;
}

// The plainest work that gives a run's result: every row read once with what the checks look
// at, and every mark written once.
double Floor(Connection &db, int saisonId)
{
    QElapsedTimer timer;
    timer.start();
    db.startTransaction();
    Query rows(db, QStringLiteral(
        "SELECT E.ERGEBNISMELDUNG_ID, E.ERGEBNISHEADER_ID, E.PASS_ID, E.TEMP_PASSNR, E.ERGEBNISTYP, E.AK, E.ST, E.MW, "
        "E.RINGE, P.PASSNR, P.SCHUETZE, P.VEREIN_ID, H.LIGEN_ID, H.LIGAGRUPPE_ID, H.WETTKAMPFTAG, W.DURCHGANGNR, "
        "L.REIHENFOLGE, L.MAXRINGE, G.REIHENFOLGE, MH.VEREIN_ID, MG.VEREIN_ID "
        "FROM ERGEBNISMELDUNG E JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) "
        "JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) JOIN LIGEN L ON (L.LIGEN_ID = H.LIGEN_ID) "
        "JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = H.LIGAGRUPPE_ID) "
        "JOIN MANNSCHAFTEN MH ON (MH.MANNSCHAFT_ID = H.HEIM_MANNSCHAFT_ID) "
        "JOIN MANNSCHAFTEN MG ON (MG.MANNSCHAFT_ID = H.GAST_MANNSCHAFT_ID) "
        "LEFT JOIN PASS P ON (P.PASS_ID = E.PASS_ID) WHERE H.SAISON_ID = :S"));
    rows.setParam(QStringLiteral("S"), saisonId);
    rows.open();
    double sum = 0;
    while (rows.next())
        sum += rows.value(8).toDouble();
    rows.close();
    Query marks(db, QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET GEPRUEFT = GEPRUEFT WHERE SAISON_ID = :S"));
    marks.setParam(QStringLiteral("S"), saisonId);
    marks.execute();
    db.commit();
    (void)sum;
    return double(timer.nsecsElapsed()) / 1e9;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The reference: one section per run, "# " and its title, then its lines.
QList<QStringList> ReadReference(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> sections;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("# ")))
            sections.append(QStringList());
        else if (!sections.isEmpty())
            sections.last().append(line);
    }
    return sections;
}

bool Compare(const RunResult &run, const QStringList &expected)
{
    if (run.lines == expected) {
        std::printf("  same as the reference: %lld lines of messages and marks\n", qlonglong(expected.size()));
        return true;
    }
    int shown = 0;
    const qsizetype n = std::max(run.lines.size(), expected.size());
    std::printf("  DIFFERS from the reference (%lld lines, reference %lld):\n", qlonglong(run.lines.size()),
                qlonglong(expected.size()));
    for (qsizetype i = 0; i < n && shown < 10; ++i) {
        const QString got = run.lines.value(i), want = expected.value(i);
        if (got == want)
            continue;
        std::printf("  line %lld\n    now:       %s\n    reference: %s\n", qlonglong(i + 1), qPrintable(got),
                    qPrintable(want));
        ++shown;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    const bool tiny = TinyRun(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype write = args.indexOf(QStringLiteral("--write-reference"));
    const QString referencePath = write > 0 ? args.value(write + 1) : QStringLiteral(TNX_CHECK_RUN_REFERENCE);

    QTemporaryDir dir;
    ConnectionParams params;
    params.path = dir.filePath(QStringLiteral("large.fdb"));
    LargeSeason season;
    if (const qsizetype kept = args.indexOf(QStringLiteral("--db")); kept > 0 && kept + 1 < args.size()) {
        if (!QFile::copy(args[kept + 1], params.path)) {
            std::printf("cannot copy %s\n", qPrintable(args[kept + 1]));
            return 2;
        }
        QFile::setPermissions(params.path, QFile::ReadOwner | QFile::WriteOwner);
    } else {
        season = CreateLargeSeasonDatabase(params, tiny ? LargeSeasonSize::Tiny : LargeSeasonSize::District);
        std::printf("season: %d teams, %d reports, %d shooter rows (both seasons)\n", season.teams, season.reports,
                    season.shooterRows);
    }
    Connection db;
    db.open(params);
    if (season.saisonId == 0)
        season.saisonId = Query(db, QStringLiteral("SELECT ACTIVESAISON_ID FROM EINSTELLUNGEN")).scalar().toInt();

    FixedCheckEnvironment env;
    env.saisonId = season.saisonId;
    Query dz(db, QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :S"));
    dz.setParam(QStringLiteral("S"), season.saisonId);
    env.disziplinId = dz.scalar().toInt();
    TdmCheck check(db, env);

    Floor(db, season.saisonId);
    std::vector<double> floors;
    for (int i = 0; i < 3; ++i)
        floors.push_back(Floor(db, season.saisonId));

    QList<RunResult> runs;
    runs << Run(db, check, season.saisonId, true, "complete run, default switches (first run after the start)");
    runs << Run(db, check, season.saisonId, true, "complete run again");
    runs << Run(db, check, season.saisonId, false, "normal run right after it (only the unverified reports)");
    env.checkStartTieferV2 = QStringLiteral("J");
    env.checkFestLigaQuer = QStringLiteral("J");
    runs << Run(db, check, season.saisonId, true, "complete run, both optional checks on");
    env.checkStartTieferV2 = QStringLiteral("N");
    env.checkFestLigaQuer = QStringLiteral("N");
    env.checkInnerhalbLiga = QStringLiteral("N");
    runs << Run(db, check, season.saisonId, true, "complete run, every optional check off");

    for (int i = 0; i < 3; ++i)
        floors.push_back(Floor(db, season.saisonId));
    const double floor = Median(floors);
    std::printf("floor (one join over the rows, one update of the marks): median %.3f s of %zu\n", floor,
                floors.size());
    std::printf("ratio to floor: %.1f\n", runs.first().seconds / floor);

    if (write > 0) {
        QFile file(referencePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::printf("cannot write %s\n", qPrintable(referencePath));
            return 2;
        }
        for (const RunResult &run : runs) {
            file.write(QStringLiteral("# %1\n").arg(run.title).toUtf8());
            for (const QString &line : run.lines)
                file.write((line + QLatin1Char('\n')).toUtf8());
        }
        std::printf("reference written: %s\n", qPrintable(referencePath));
        return 0;
    }
    // The reference holds the messages of the large season.
    if (tiny)
        return 0;
    const QList<QStringList> reference = ReadReference(referencePath);
    if (reference.size() != runs.size()) {
        std::printf("reference %s: %lld runs, expected %lld\n", qPrintable(referencePath), qlonglong(reference.size()),
                    qlonglong(runs.size()));
        return 1;
    }
    bool same = true;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        std::printf("%s\n", qPrintable(runs[i].title));
        same = Compare(runs[i], reference[i]) && same;
    }
    return same ? 0 : 1;
}
