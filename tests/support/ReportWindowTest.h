#pragma once

#include "AppFixture.h"
#include "LeagueData.h"

#include <gtest/gtest.h>

// A connected program whose reports go through the program's templates and one printer
// definition for every report ("Büro", fax "Fax", 5 mm left margin): the base of the tests of
// windows that print and publish reports.
class ReportWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // The PDF a report writes under `name` in the PDF export folder.
    QString pdf(const QString &name) const;

    AppFixture app;
    LeagueData data{dmH->coTNLX};
};

// The next preview writes its PDF under its preset name and closes.
void ExportPreview();
