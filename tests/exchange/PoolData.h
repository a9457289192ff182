#pragma once

// Pool reports for tests, written as the import writes them: the header first, then its lines,
// so that the database's comparison runs as it does on a real import.

#include "LeagueData.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

struct PoolLine {
    char typ; // 'H' home shooter, 'G' guest shooter
    int passNr;
    double ringe;
    QString ak = QStringLiteral("N");
    QString st = QStringLiteral("J");
    QString mw = QStringLiteral("J");
    QString se = QStringLiteral("N");
};

struct PoolReport {
    int wettkampfId = 0;
    int vereinNr = 0;
    char side = 'H'; // the sending club played home ('H') or guest ('G')
    QList<PoolLine> lines;
    QString bemerkung;
    QDateTime tag = QDateTime(QDate(2025, 10, 3), QTime(19, 30));
    QString heimNichtAngetretten = QStringLiteral("N");
    QString gastNichtAngetretten = QStringLiteral("N");
    int durchgang = 1;
    bool released = false;
};

inline PoolReport MakePoolReport(int wettkampfId, int vereinNr, char side, const QList<PoolLine> &lines)
{
    PoolReport r;
    r.wettkampfId = wettkampfId;
    r.vereinNr = vereinNr;
    r.side = side;
    r.lines = lines;
    return r;
}

inline int InsertPoolReport(LeagueData &data, const PoolReport &r)
{
    const int id = data.value(QStringLiteral("SELECT GEN_ID(GEN_IMPORTMLDHEADER_ID, 1) FROM RDB$DATABASE")).toInt();
    data.exec(QStringLiteral("INSERT INTO IMPORTMLDHEADER (IMPORTHEADER_ID, WETTKAMPF_ID, VEREINNR, ERGEBNISTYP, UNTERSCHRIFT, "
                             "DURCHGANG, WETTKAMPFTAG, HEIM_NICHTANGETRETTEN, GAST_NICHTANGETRETTEN, SENDE_ID, BEMERKUNG) "
                             "VALUES (:P1, :P2, :P3, :P4, 'Hans', :P5, :P6, :P7, :P8, 1, :P9)"),
              {id, r.wettkampfId, r.vereinNr, QString(QChar::fromLatin1(r.side)), r.durchgang, r.tag,
               r.heimNichtAngetretten, r.gastNichtAngetretten, r.bemerkung});
    for (const PoolLine &l : r.lines)
        data.exec(QStringLiteral("INSERT INTO IMPORTMELDUNG (IMPORTHEADER_ID, PASSNR, RINGE, AK, ST, MW, SE, ERGEBNISTYP) "
                                 "VALUES (:P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8)"),
                  {id, l.passNr, l.ringe, l.ak, l.st, l.mw, l.se, QString(QChar::fromLatin1(l.typ))});
    if (r.released)
        data.exec(QStringLiteral("UPDATE IMPORTMLDHEADER SET IMPORTFREIGABE = 'J' WHERE IMPORTHEADER_ID = :P1"), {id});
    return id;
}
