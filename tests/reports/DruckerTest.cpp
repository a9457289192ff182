/*
 * Tests the printer-definition form TfrDrucker against a fake printer system and an emptied
 * DRUCKER table. SetUp installs FakePrinters before the app connects, clears the table and claims
 * window area 10, and TearDown undoes the area and the fake in reverse. Each test opens the form
 * with ShowChildForm, drives it through its actions and combo boxes, then checks combo entries,
 * the query state and the stored row. The choose helper stands in for a user pick, because
 * setCurrentIndex alone does not emit activated in Qt.
 */
#include "Drucker.h"

#include "AppFixture.h"
#include "Errors.h"
#include "LeagueData.h"
#include "PrinterSystem.h"
#include "QtPrinters.h"
#include "ReportFormular.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <QAction>
#include <QMap>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

// Two printers with their own bins and papers; "Kaputt" reports one bin name too many.
class FakePrinters : public PrinterSystem
{
public:
    // One printer's bins and papers as parallel lists, where each name pairs with the driver
    // number at the same position; Keller's "Kassette" pairs with 11, the value the storing test
    // expects in STARTPAPIERFACHINDEX.
    struct Device {
        QStringList binNames;
        QList<int> bins;
        QStringList paperNames;
        QList<int> papers;
    };

    QStringList printerNames() override { return {QStringLiteral("Büro"), QStringLiteral("Keller"), QStringLiteral("Kaputt")}; }
    QString defaultPrinterName() override { return QStringLiteral("Büro"); }
    QStringList binNames(const QString &p) override { return devices.value(p).binNames; }
    QList<int> bins(const QString &p) override { return devices.value(p).bins; }
    QStringList paperNames(const QString &p) override { return devices.value(p).paperNames; }
    QList<int> papers(const QString &p) override { return devices.value(p).papers; }

    // Büro is also the default printer, so its A4/A5 papers are the fallback for an unknown
    // printer. Its second bin name is longer than 24 characters, to test cutting. Kaputt has two
    // bin names but only one bin number, the mismatch behind the error test.
    QMap<QString, Device> devices{
        {QStringLiteral("Büro"),
         {{QStringLiteral("Automatisch"), QStringLiteral("Fach 1 mit einem sehr langen Namen")}, {7, 1},
          {QStringLiteral("A4"), QStringLiteral("A5")}, {0, 9}}},
        {QStringLiteral("Keller"),
         {{QStringLiteral("Kassette"), QStringLiteral("Manuell")}, {11, 3}, {QStringLiteral("Letter")}, {2}}},
        {QStringLiteral("Kaputt"), {{QStringLiteral("A"), QStringLiteral("B")}, {1}, {QStringLiteral("A4")}, {0}}},
    };
};

class PrinterDefinitions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before connect; the tests expect the form's printer lists to equal
        // FakePrinters::printerNames.
        SetPrinterSystem(&printers);
        app.connect();
        // Each test sets up the printer definitions it needs.
        data.exec(QStringLiteral("DELETE FROM DRUCKER"));
        area.use(10);
    }

    void TearDown() override
    {
        area.release();
        // The printers member dies with the fixture, so the pointer is cleared rather than left
        // dangling.
        SetPrinterSystem(nullptr);
    }

    // ASSERT_GE in a void helper only leaves choose, not the calling test, so a missing entry is
    // reported but the test continues.
    static void choose(QComboBox *box, const QString &entry)
    {
        const int index = box->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    static QStringList entries(const QComboBox *box)
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }

    FakePrinters printers;
    AppFixture app;
    WindowArea area;
    LeagueData data{dmH->coTNLX};
};

TEST_F(PrinterDefinitions, OpensOnTheListAndOffersEveryReport)
{
    auto *w = ShowChildForm<TfrDrucker>(10);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->gridVisible());
    EXPECT_EQ(w->tcSeiten->tabText(w->tcSeiten->currentIndex()), QStringLiteral("Ansicht als Liste"));
    ASSERT_EQ(w->cbFormular->count(), kReportFormularCount);
    EXPECT_EQ(w->cbFormular->itemText(0), QStringLiteral("rfNix"));
    EXPECT_EQ(w->cbFormular->itemText(34), QStringLiteral("rfWettkampfplan2"));
    EXPECT_EQ(entries(w->cbDruckername), printers.printerNames());
    EXPECT_EQ(entries(w->cbFaxdrucker), printers.printerNames());
    EXPECT_EQ(entries(w->cbDuplex), (QStringList{QStringLiteral("Standard"), QStringLiteral("Vertikal"),
                                                 QStringLiteral("Horizontal"), QStringLiteral("Simplex")}));
    EXPECT_EQ(entries(w->cbAusrichtung), (QStringList{QStringLiteral("Hochformat"), QStringLiteral("Querformat")}));
}

TEST_F(PrinterDefinitions, NewRowStartsWithZerosOnTheEditor)
{
    auto *w = ShowChildForm<TfrDrucker>(10);
    w->acEinfuegen->trigger();

    EXPECT_FALSE(w->gridVisible());
    EXPECT_EQ(w->tcSeiten->tabText(w->tcSeiten->currentIndex()), QStringLiteral("Drucker bearbeiten"));
    for (const char *margin : {"RAND_LINKS", "RAND_RECHTS", "RAND_OBEN", "RAND_UNTEN"})
        EXPECT_EQ(w->qr1->value(QString::fromLatin1(margin)).toDouble(), 0.0) << margin;
    for (const char *number : {"DUPLIKATE", "DUPLEX", "AUSRICHTUNG"})
        EXPECT_EQ(w->qr1->value(QString::fromLatin1(number)).toInt(), 0) << number;
    EXPECT_EQ(w->cbDuplex->currentText(), QStringLiteral("Standard"));
    EXPECT_EQ(w->cbAusrichtung->currentText(), QStringLiteral("Hochformat"));
    EXPECT_EQ(entries(w->cbStartpapierfach), (QStringList{QStringLiteral("Automatisch"), QStringLiteral("Fach 1 mit einem sehr la")}))
        << "bin names are cut to 24 characters";
}

TEST_F(PrinterDefinitions, AnotherPrinterBringsItsBinsAndPapersAndTheirNumbersAreStored)
{
    auto *w = ShowChildForm<TfrDrucker>(10);
    w->acEinfuegen->trigger();
    // The new row's key is taken now, because the stored row is looked up by it after confirming.
    const int key = w->qr1->value(QStringLiteral("DRUCKER_ID")).toInt();
    // rfGaue serves as the combo index and is stored by its name, "rfGaue".
    w->cbFormular->setCurrentIndex(rfGaue);
    emit w->cbFormular->activated(rfGaue);

    // Picking Keller replaces both bin lists and the paper list with Keller's. The stored numbers
    // come from the same positions: Kassette gives 11, Manuell gives 3 and Letter gives 2.
    choose(w->cbDruckername, QStringLiteral("Keller"));
    EXPECT_EQ(entries(w->cbStartpapierfach), (QStringList{QStringLiteral("Kassette"), QStringLiteral("Manuell")}));
    EXPECT_EQ(entries(w->cbFolgepapierfach), entries(w->cbStartpapierfach));
    EXPECT_EQ(entries(w->cbPapierformat), QStringList{QStringLiteral("Letter")});
    choose(w->cbStartpapierfach, QStringLiteral("Kassette"));
    choose(w->cbFolgepapierfach, QStringLiteral("Manuell"));
    choose(w->cbPapierformat, QStringLiteral("Letter"));
    choose(w->cbFaxdrucker, QStringLiteral("Büro"));
    w->acBestaetigen->trigger();

    // Being back in Browse shows the post succeeded before the row is read.
    ASSERT_EQ(w->qr1->state(), EditableQuery::State::Browse);
    const QVariantMap row = data.rows(QStringLiteral("SELECT * FROM DRUCKER WHERE DRUCKER_ID = :P1"), {key}).value(0);
    EXPECT_EQ(row.value(QStringLiteral("FORMULAR")).toString(), QStringLiteral("rfGaue"));
    EXPECT_EQ(row.value(QStringLiteral("DRUCKERNAME")).toString(), QStringLiteral("Keller"));
    EXPECT_EQ(row.value(QStringLiteral("STARTPAPIERFACH")).toString(), QStringLiteral("Kassette"));
    EXPECT_EQ(row.value(QStringLiteral("STARTPAPIERFACHINDEX")).toInt(), 11);
    EXPECT_EQ(row.value(QStringLiteral("FOLGEPAPIERFACH")).toString(), QStringLiteral("Manuell"));
    EXPECT_EQ(row.value(QStringLiteral("FOLGEPAPIERFACHINDEX")).toInt(), 3);
    EXPECT_EQ(row.value(QStringLiteral("PAPIERFORMAT")).toString(), QStringLiteral("Letter"));
    EXPECT_EQ(row.value(QStringLiteral("PAPIERINDEX")).toInt(), 2);
    EXPECT_EQ(row.value(QStringLiteral("FAXDRUCKER")).toString(), QStringLiteral("Büro"));
}

TEST_F(PrinterDefinitions, APrinterNoLongerInstalledOffersTheDefaultPrintersChoices)
{
    // The stored printer "Abgebaut" is not among the fake's printers, and "Kassette" is a bin only
    // Keller has.
    data.exec(QStringLiteral("INSERT INTO DRUCKER (DRUCKER_ID, FORMULAR, DRUCKERNAME, STARTPAPIERFACH) "
                             "VALUES (1, 'rfStandartdrucker', 'Abgebaut', 'Kassette')"));
    auto *w = ShowChildForm<TfrDrucker>(10);
    EXPECT_EQ(w->cbStartpapierfach->currentText(), QStringLiteral("Kassette")) << "shown as stored while browsing";

    // On editing, the unknown printer leaves no printer selected, and the lists fall back to the
    // default printer Büro, so "Kassette" matches no bin.
    w->acBearbeiten->trigger();

    EXPECT_EQ(w->qr1->state(), EditableQuery::State::Edit);
    EXPECT_EQ(w->cbDruckername->currentIndex(), -1);
    EXPECT_EQ(entries(w->cbPapierformat), (QStringList{QStringLiteral("A4"), QStringLiteral("A5")}));
    EXPECT_EQ(w->cbStartpapierfach->currentIndex(), -1) << "not a bin of the default printer";
}

TEST_F(PrinterDefinitions, SavingWithoutAChosenBinFailsAndStaysInEdit)
{
    auto *w = ShowChildForm<TfrDrucker>(10);
    w->acEinfuegen->trigger();
    // Only the paper is chosen, and the start bin stays unset.
    choose(w->cbPapierformat, QStringLiteral("A4"));

    // The failed post must write nothing and keep the query in Insert.
    EXPECT_THROW(w->qr1->post(), AppError);

    EXPECT_EQ(w->qr1->state(), EditableQuery::State::Insert);
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM DRUCKER")).toInt(), 0);
}

TEST_F(PrinterDefinitions, UnequalCountsFromTheDriverKeepThePreviousChoices)
{
    auto *w = ShowChildForm<TfrDrucker>(10);
    w->acEinfuegen->trigger();
    // Büro's bins, which fill the list when a row is inserted, are kept so they can be compared
    // after the failed switch.
    const QStringList before = entries(w->cbStartpapierfach);

    choose(w->cbDruckername, QStringLiteral("Kaputt"));

    // Two names against one number make the form report kBinCountError through the app user's
    // error texts and leave the old bin list in place.
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList{TfrDrucker::kBinCountError});
    EXPECT_EQ(entries(w->cbStartpapierfach), before);
}

} // namespace
