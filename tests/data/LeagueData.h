#pragma once

#include <QDate>
#include <QList>
#include <QVariantMap>
#include <QString>
#include <QVariant>

class Connection;

// Rows of a small league for tests: each call inserts one row and returns its key.
class LeagueData
{
public:
    explicit LeagueData(Connection &connection);

    int saison(const QString &name = QStringLiteral("Saison"), int sportjahr = 2025);
    int liga(int saisonId, const QString &name, int reihenfolge);
    int gruppe(int ligenId, const QString &name, int reihenfolge);
    int verein(int vereinsNr, const QString &kurzname, bool sperrenMd = false);
    int mannschaft(int ligaGruppeId, int vereinId, int mannschaftsNr, int setzNr = 1);
    // A club key of 0 makes a pass without a club.
    int pass(int passNr, int vereinId, const QString &namen = QStringLiteral("Muster"),
             const QString &vorname = QStringLiteral("Max"));
    // A match of a group; season and date come along.
    int wettkampf(int ligaGruppeId, int durchgang, const QDate &tag, int heimMannschaftId, int gastMannschaftId);
    // The result report of a match, with the match's season, teams, league, group and date.
    int header(int wettkampfId);
    // A shooter row on side 'H' or 'G' of a report, for the report's team of that side.
    int start(int headerId, int passId, char side, double ringe, const QString &ak = QStringLiteral("N"),
              const QString &st = QStringLiteral("J"), const QString &mw = QStringLiteral("J"));

    // One value read with bound parameters :P1, :P2, ...
    QVariant value(const QString &sql, const QVariantList &params = {});
    // Every row, each as column name (as the database names it) -> value.
    QList<QVariantMap> rows(const QString &sql, const QVariantList &params = {});
    void exec(const QString &sql, const QVariantList &params = {});

private:
    int insert(const QString &generator, const QString &sql, const QVariantList &params);

    Connection &m_connection;
};
