/*
 * Writes dBase test files through shapelib. WriteDbf turns "NAME:TYPE:width" specs into fields and
 * each row of raw byte strings into one record. DBaseFiles::write calls WriteDbf once per table,
 * with fixed file names and field layouts and one shared code page. Sample fills the five row
 * lists so that every district, club, pass and discipline they refer to is also present.
 */
#include "DBaseFixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <shapefil.h>

#include <stdexcept>

void WriteDbf(const QString &path, int codePage, const QStringList &fields, const QList<QList<QByteArray>> &records)
{
    // Both spellings are removed first, so no stale upper- or lower-case file from an earlier
    // write survives. path.left(size - 4) assumes a four-character extension such as ".DBF".
    QFile::remove(path);
    QFile::remove(path.left(path.size() - 4) + QStringLiteral(".dbf"));
    // Code page 437 selects one language driver id, and every other value, 850 included, selects
    // the other.
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), codePage == 437 ? "LDID/1" : "LDID/2");
    if (!dbf)
        throw std::runtime_error("DBFCreateEx failed");
    QList<char> types;
    for (const QString &spec : fields) {
        const QStringList parts = spec.split(QLatin1Char(':'));
        const QByteArray name = parts[0].toLatin1();
        const char type = parts[1].at(0).toLatin1();
        // Date fields take no width in the spec. Every other spec needs its third part: for
        // "NAME:C:20" the width is 20.
        const int width = type == 'D' ? 8 : parts[2].toInt();
        DBFAddNativeFieldType(dbf, name.constData(), type, width, 0);
        types.append(type);
    }
    for (int r = 0; r < records.size(); ++r) {
        for (int f = 0; f < records[r].size(); ++f) {
            const QByteArray &value = records[r][f];
            // An empty value becomes a NULL field, which is how the third sample pass gets no
            // birth date. N and D values both go through the integer writer via toInt(). A row may
            // hold no more values than there are fields, because types[f] is looked up by
            // position.
            if (value.isEmpty())
                DBFWriteNULLAttribute(dbf, r, f);
            else if (types[f] == 'C')
                DBFWriteStringAttribute(dbf, r, f, value.constData());
            else
                DBFWriteIntegerAttribute(dbf, r, f, value.toInt());
        }
    }
    DBFClose(dbf);
    // shapelib names the file it creates with a lower-case ".dbf".
    const QString written = path.left(path.size() - 4) + QStringLiteral(".dbf");
    // For "PASS.DBF" the written file is "PASS.dbf", so the two differ and the file is moved to
    // the requested name. A path already ending in ".dbf" is left as written.
    if (written != path) {
        QFile::remove(path);
        QFile::rename(written, path);
    }
}

DBaseFiles DBaseFiles::Sample()
{
    DBaseFiles f;
    f.disziplinen = {{"1.10", "LG", "Luftgewehr"}, {"2.10", "LP", "Luftpistole"}};
    // The literal is split after \x81 because a hex escape would otherwise take the following
    // letter d as one more hex digit. The same applies to "S\x81" "d" below.
    f.gaue = {{"7", "Nordgau", "1"}, {"8", "S\x81" "dgau", "1"}};
    f.vereine = {{"7001", "SV Nord", "7", "Nord"}, {"7002", "SV M\x81hle", "7", "M\x81hle"}, {"8001", "SV S\x81" "d", "8", "S\x81" "d"}};
    // Values follow the PASS.DBF field order given in write(): pass number, CS, club, surname,
    // first name, birth date, sex.
    f.paesse = {{"70001", "11", "7001", "Huber", "Anna", "19900312", "W"},
                {"70002", "12", "7001", "M\x81ller", "Ren\x82", "19851201", "M"},
                {"80001", "13", "8001", "Wolf", "Udo", "", "M"}};
    // One second-club row, whose pass 70001, discipline 2.10 and club 7002 all exist in the lists
    // above.
    f.zweitvereine = {{"70001", "21", "2.10", "7002"}};
    return f;
}

void DBaseFiles::write(const QString &folder) const
{
    // mkpath lets write() target a folder that does not exist yet.
    QDir().mkpath(folder);
    const QDir d(folder);
    WriteDbf(d.filePath("DISZIP.DBF"), codePage, {"WETTKAMPFN:C:4", "ABKUERZUNG:C:8", "BEZEICHNUN:C:40"}, disziplinen);
    WriteDbf(d.filePath("GAUE.DBF"), codePage, {"NR:C:4", "NAME:C:20", "BEZIRKSNR:C:2"}, gaue);
    WriteDbf(d.filePath("VEREINE.DBF"), codePage, {"NR:C:7", "NAME:C:40", "GAUNUMMER:C:4", "KURZNAME:C:20"}, vereine);
    WriteDbf(d.filePath("PASS.DBF"), codePage,
             {"PASSNR:N:8", "CS:N:6", "VEREINSNR:C:7", "NAME:C:20", "VORNAME:C:20", "GEBURTSDAT:D", "GESCHLECHT:C:1"}, paesse);
    WriteDbf(d.filePath("ZWEITVER.DBF"), codePage, {"PASSNR:N:8", "CS:N:6", "WKAMPFNR:C:4", "VEREINSNR:C:7"}, zweitvereine);
}
