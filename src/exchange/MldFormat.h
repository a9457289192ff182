#pragma once

// The result-report file (".mld") written by the clubs' companion program: single-byte
// Windows text, line 1 the header, every further line one shooter. The readers here check
// a line's own structure and give the protocol line of the first fault; lookups in the
// database come afterwards (MldImport).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct MldHeader {
    int vereinsNr = 0;
    QString unterschrift;
    int durchgang = 0;
    QDateTime wettkampfTag;
    int wettkampfId = 0;
    QString heimNichtAngetretten; // "J" or "N"
    QString gastNichtAngetretten;
    // Field 7: the sending team's key. Read only for a pairing of two teams of one club,
    // where the club number alone cannot tell the side.
    QString mannschaft;
    int sendeId = 0;
    QString prgVersion;
    QString datenVersion;
    QString bemerkung;
};

struct MldLine {
    QString meldeTyp; // "H" home shooter, "G" guest shooter
    int passNr = 0;
    double ringe = 0;
    QString ak, st, mw, se;
};

// The lines of a file as the import reads them: CR LF, LF or CR end a line, the end of the
// last line needs none, and an empty file is one empty line.
QStringList MldFileLines(const QByteArray &bytes);

// A decimal integer of 32 bits with an optional sign.
bool MldInteger(const QString &text, int &value);
// "dd.mm.yyyy", optionally followed by a time "hh:mm" or "hh:mm:ss".
bool MldDateTime(const QString &text, QDateTime &value);
// Rings: "." and "," both mark the decimals (9.5 and 9,5 are nine and a half).
bool MldRinge(const QString &text, double &value);

// The header line; on a fault nothing and the protocol line in `error`.
std::optional<MldHeader> ParseMldHeader(const QString &line, const QString &fileName, QString &error);

// A shooter line, numbered from 2 in its file. `passExists` is asked right after the pass
// number was read, so its message comes before those of the later fields.
std::optional<MldLine> ParseMldLine(const QString &line, int lineNo, const QString &fileName,
                                    const std::function<bool(int)> &passExists, QString &error);
