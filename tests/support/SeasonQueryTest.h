#pragma once

#include "FreshDatabase.h"
#include "LeagueData.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

// A fresh database filled through LeagueData, read back through the statements the data module
// runs: the base of the tests of a season's result tables and rankings.
class SeasonQueryTest : public ::testing::Test
{
protected:
    // A club of full name "Schützenverein <name>", short name "SV <name>" and second name
    // "<name>", so that each text shows which of them it is.
    int club(int nr, const QString &name);
    // Round 1 is shot on 03.10.2025, every further round a week later.
    static QDate dayOf(int durchgang);
    // The rows of `sql` with its named parameters bound, each as column name -> value.
    QList<QVariantMap> select(const QString &sql, const QVariantMap &params);

    FreshDatabase db;
    LeagueData data{db.connection()};
};

// One column of rows, as texts and as numbers.
QStringList Column(const QList<QVariantMap> &rows, const QString &name);
QList<int> IntColumn(const QList<QVariantMap> &rows, const QString &name);
