// The check module as the program creates it: on the data module's connection, reading the
// active season and the switches of the settings row at each call.
#include "AppFixture.h"
#include "CheckModule.h"
#include "LeagueData.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckModule, ReadsTheDataModulesSeasonAndSwitchesAtEachCall)
{
    AppFixture app;
    app.connect();
    {
        const auto module = CreateCheckModule(*app.dm);
        EXPECT_EQ(dmCheck, module.get());

        LeagueData d(app.dm->coTNLX);
        const int saison = d.saison(QStringLiteral("RWK 2025"));
        const int liga = d.liga(saison, QStringLiteral("Kreisliga"), 3);
        app.dm->qrAktiveSaison->refresh();
        ASSERT_TRUE(app.dm->qrAktiveSaison->locateKey(saison));
        EXPECT_EQ(dmCheck->GetLigaName(3), QStringLiteral("Kreisliga")) << liga;

        DataModuleCheckEnvironment env;
        app.dm->qrEinstellungen->open();
        EXPECT_EQ(env.Einstellung(QStringLiteral("CHECKINNERHALBLIGA")), QStringLiteral("J"));
        EXPECT_EQ(env.Einstellung(QStringLiteral("CHECKSTARTTIEFER_V2")), QStringLiteral("N"));
        d.exec(QStringLiteral("UPDATE EINSTELLUNGEN SET CHECKSTARTTIEFER_V2 = 'J'"));
        app.dm->qrEinstellungen->refresh();
        EXPECT_EQ(env.Einstellung(QStringLiteral("CHECKSTARTTIEFER_V2")), QStringLiteral("J"));
        EXPECT_EQ(env.DisziplinID(), d.value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt());
    }
    EXPECT_EQ(dmCheck, nullptr) << "dmCheck goes with its module";
}

} // namespace
