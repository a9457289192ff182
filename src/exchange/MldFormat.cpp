#include "MldFormat.h"

#include "TextFiles.h"
#include "Wexllib.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

QStringList MldFileLines(const QByteArray &bytes)
{
    // CR LF is replaced before a lone CR, so a Windows line ending counts as one break rather than
    // two.
    QString text = FromCp1252(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Only the empty piece after a final line break is dropped. "a\n" gives ["a"], "a\n\n" gives
    // ["a", ""], and an empty file keeps its one empty line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool MldInteger(const QString &text, int &value)
{
    // Ten digits can exceed 32 bits, so the pattern alone is not enough. "9999999999" matches but
    // fails the range check below.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]{1,10}$"));
    if (!pattern.match(text).hasMatch())
        return false;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    value = int(number);
    return true;
}

bool MldDateTime(const QString &text, QDateTime &value)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})(?:[ ]+([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    // QDate takes year, month and day, so the captures are reversed. A date such as "31.02.2024"
    // is invalid and rejected.
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return false;
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        // Missing seconds count as 0. An out-of-range time such as "25:00" is rejected.
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0);
        if (!time.isValid())
            return false;
    }
    // A date without a time becomes midnight of that day.
    value = QDateTime(date, time);
    return true;
}

bool MldRinge(const QString &text, double &value)
{
    // Every "." becomes the decimal comma first, so a second separator (9.5.1) is no number.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+,?[0-9]*|,[0-9]+)$"));
    QString comma = text;
    comma.replace(QLatin1Char('.'), QLatin1Char(','));
    // Longer texts are refused before matching. As examples, "9.5" and "9,5" both pass as "9,5",
    // ",5" passes, and "9,5,1" fails the pattern.
    if (comma.size() > 40 || !pattern.match(comma).hasMatch())
        return false;
    // The comma goes back to "." because the C locale reads only the point as the decimal
    // separator.
    comma.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = QLocale::c().toDouble(comma, &ok);
    if (!ok || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

namespace {

bool IsJN(const QString &text)
{
    return text == QLatin1String("J") || text == QLatin1String("N");
}

} // namespace

std::optional<MldHeader> ParseMldHeader(const QString &line, const QString &fileName, QString &error)
{
    TFields f;
    SplitFields(line, f, QLatin1Char(';'));
    // The field count is read from f[100]. Only 12 or 14 fields are accepted.
    const int count = SafeStrToInt(f[100]);
    if (count != 12 && count != 14) {
        error = QStringLiteral("Der Header der Datei %1 hat <> %2 bzw. %3 Felder").arg(fileName, QString::number(12), QString::number(14));
        return std::nullopt;
    }
    MldHeader h;
    if (!MldInteger(f[1], h.vereinsNr)) {
        error = QStringLiteral("Die VereinsNr in %1 ist keine gültige Zahl").arg(fileName);
        return std::nullopt;
    }
    h.unterschrift = f[2];
    if (!MldInteger(f[3], h.durchgang)) {
        error = QStringLiteral("Der Durch gang  in %1 ist keine gültige Zahl").arg(fileName);
        return std::nullopt;
    }
    if (!MldDateTime(f[4], h.wettkampfTag)) {
        error = QStringLiteral("Der Datum in %1 ist kein gültiges Datum").arg(fileName);
        return std::nullopt;
    }
    if (!MldInteger(f[5], h.wettkampfId)) {
        error = QStringLiteral("Die WettkampfID in %1 ist keine gültige Zahl").arg(fileName);
        return std::nullopt;
    }
    // The team key is taken unchecked, and f[7] is not read at all.
    h.mannschaft = f[6];
    h.heimNichtAngetretten = f[8];
    if (!IsJN(h.heimNichtAngetretten)) {
        error = QStringLiteral("\"Heim nicht Angetretten\" ist wäder \"J\" noch \"N\" in %1").arg(fileName);
        return std::nullopt;
    }
    h.gastNichtAngetretten = f[9];
    if (!IsJN(h.gastNichtAngetretten)) {
        error = QStringLiteral("\"Gast nicht Angetretten\" ist wäder \"J\" noch \"N\" in %1").arg(fileName);
        return std::nullopt;
    }
    if (!MldInteger(f[10], h.sendeId)) {
        error = QStringLiteral("Die SendeID in %1 ist keine gültige Zahl").arg(fileName);
        return std::nullopt;
    }
    // In the 14-field form, the first four and six characters of the two version fields are cut
    // off, and the remark moves to f[13].
    if (count == 12) {
        h.bemerkung = f[11];
    } else {
        h.prgVersion = f[11].mid(4);
        h.datenVersion = f[12].mid(6);
        h.bemerkung = f[13];
    }
    return h;
}

std::optional<MldLine> ParseMldLine(const QString &line, int lineNo, const QString &fileName,
                                    const std::function<bool(int)> &passExists, QString &error)
{
    TFields f;
    SplitFields(line, f, QLatin1Char(';'));
    const int count = SafeStrToInt(f[100]);
    // Accepts 6 to 9 fields, and the field positions below depend on the count.
    if (count < 6 || count > 9) {
        error = QStringLiteral("Die Ergebniszeile %1 in %2 hat <> %3 Felder").arg(QString::number(lineNo), fileName, QString::number(7));
        return std::nullopt;
    }
    MldLine l;
    l.meldeTyp = f[0];
    if (l.meldeTyp != QLatin1String("H") && l.meldeTyp != QLatin1String("G")) {
        error = QStringLiteral("In der Ergebniszeile %1 in %2 ist der MeldeTyp wäder H noch G").arg(QString::number(lineNo), fileName);
        return std::nullopt;
    }
    if (!MldInteger(f[1], l.passNr)) {
        error = QStringLiteral("In der Ergebniszeile %1 in %2 ist der wert für die PassNr keine gültige Zahl")
                    .arg(QString::number(lineNo), fileName);
        return std::nullopt;
    }
    // With no callback the pass number is not looked up.
    if (passExists && !passExists(l.passNr)) {
        error = QStringLiteral("Die PassNr %1 existiert nicht in %2").arg(QString::number(l.passNr), fileName);
        return std::nullopt;
    }
    // Six fields lack the unread third one; every later field moves up by one.
    const int shift = count == 6 ? 0 : 1;
    // Example: with 6 fields, rings, AK, ST and MW are f[2] to f[5]. With 7 or more fields they
    // are f[3] to f[6].
    if (!MldRinge(f[2 + shift], l.ringe)) {
        error = QStringLiteral("In der Ergebniszeile %1 in %2 ist kein gültiger Wert für Ringe").arg(QString::number(lineNo), fileName);
        return std::nullopt;
    }
    struct Flag {
        const char *name;
        QString *value;
        int index;
    };
    // SE defaults to "N" and is read from f[7] only when the line has at least 8 fields. It is not
    // shifted.
    l.se = QStringLiteral("N");
    const Flag flags[] = {{"AK", &l.ak, 3 + shift}, {"ST", &l.st, 4 + shift}, {"MW", &l.mw, 5 + shift}, {"SE", &l.se, 7}};
    for (const Flag &flag : flags) {
        // SE is the last flag, so leaving the loop skips only its check.
        if (flag.index == 7 && count < 8)
            break;
        *flag.value = f[flag.index];
        if (!IsJN(*flag.value)) {
            error = QStringLiteral("In der Ergebniszeile %1 in %2 ist bei %3 wäder J noch N")
                        .arg(QString::number(lineNo), fileName, QLatin1String(flag.name));
            return std::nullopt;
        }
    }
    return l;
}
