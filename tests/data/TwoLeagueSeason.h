#pragma once

#include "FreshDatabase.h"
#include "LeagueData.h"

#include <gtest/gtest.h>

// A season with two leagues: "Oberliga" (order 1) with group "Gruppe O", "Kreisliga" (order 2)
// with "Gruppe A" (order 1) and "Gruppe B" (order 2). The clubs "SV Nord" (7001) and
// "SV Süd" (7002) have one team in each group, numbered 1, 2, 3 from the top.
// Members are public so that tables of cases can build their situations on it.
class TwoLeagueSeason : public ::testing::Test
{
public:
    struct Group {
        int id = 0;
        int ligenId = 0;
        int nord = 0; // the teams
        int sued = 0;
    };

    void SetUp() override
    {
        saison = data.saison();
        oberliga = data.liga(saison, "Oberliga", 1);
        kreisliga = data.liga(saison, "Kreisliga", 2);
        nordVerein = data.verein(7001, "SV Nord");
        suedVerein = data.verein(7002, "SV Süd");
        o = group(oberliga, "Gruppe O", 1, 1);
        a = group(kreisliga, "Gruppe A", 1, 2);
        b = group(kreisliga, "Gruppe B", 2, 3);
        huber = data.pass(70001, nordVerein, "Huber", "Anna");
    }

    Group group(int ligenId, const QString &name, int reihenfolge, int mannschaftsNr)
    {
        Group g;
        g.id = data.gruppe(ligenId, name, reihenfolge);
        g.ligenId = ligenId;
        g.nord = data.mannschaft(g.id, nordVerein, mannschaftsNr, 1);
        g.sued = data.mannschaft(g.id, suedVerein, mannschaftsNr, 2);
        return g;
    }

    static QDate dayOf(int durchgang) { return QDate(2025, 9, 26).addDays(7 * durchgang); }

    // A match of round `durchgang` in group g between the two clubs, with SV Nord at home
    // (side 'H') or away (side 'G'), and one shooter row for the pass on Nord's side.
    // Returns the row's key.
    int start(const Group &g, int durchgang, double ringe, const QString &ak = "N", const QString &st = "J",
              const QString &mw = "J", char side = 'H', int passId = 0, const QDate &tag = QDate())
    {
        const QDate day = tag.isValid() ? tag : dayOf(durchgang);
        const int wettkampf = side == 'H' ? data.wettkampf(g.id, durchgang, day, g.nord, g.sued)
                                          : data.wettkampf(g.id, durchgang, day, g.sued, g.nord);
        lastHeader = data.header(wettkampf);
        return data.start(lastHeader, passId ? passId : huber, side, ringe, ak, st, mw);
    }

    FreshDatabase db;
    LeagueData data{db.connection()};
    int saison = 0, oberliga = 0, kreisliga = 0, nordVerein = 0, suedVerein = 0, huber = 0, lastHeader = 0;
    Group o, a, b;
};
