// The date dialog of the missing-reports list, worked from the keyboard: where it opens, Enter
// on the chosen day, Escape.
#include "AppFixture.h"
#include "Datumauswahl.h"
#include "ErgebnisMeldung.h"
#include "LeagueData.h"
#include "Readini.h"
#include "ReportPreview.h"
#include "WidgetDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace Drive;

namespace {

class MissingReportsDate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.connect();
        d = std::make_unique<LeagueData>(app.dm->coTNLX);
        const int saison = d->saison(QStringLiteral("RWK 2025"));
        const int liga = d->liga(saison, QStringLiteral("Kreisliga"), 1);
        const int gruppe = d->gruppe(liga, QStringLiteral("Gruppe A"), 1);
        const int a = d->mannschaft(gruppe, d->verein(7001, QStringLiteral("Adler")), 1);
        const int b = d->mannschaft(gruppe, d->verein(7002, QStringLiteral("Biber")), 1);
        d->wettkampf(gruppe, 1, QDate(2025, 10, 4), a, b);
        d->wettkampf(gruppe, 2, QDate(2025, 10, 11), b, a);
        app.dm->qrAktiveSaison->refresh();
        ASSERT_TRUE(app.dm->qrAktiveSaison->locateKey(saison));
        CurrentUser.PrgKey = kRechtJeder;
        app.useReportTemplates();
        w = new TfrErgebnisMeldung;
        w->resize(1000, 700);
        w->show();
        QApplication::setActiveWindow(w);
        Settle();
    }
    void TearDown() override
    {
        delete w;
        CurrentUser.PrgKey = kRechtAdmin;
    }

    // The days of the calendar, where its keys go.
    static QAbstractItemView *Days(TfrDatumauswahl *dialog)
    {
        auto *days = dialog->Calendar->findChild<QAbstractItemView *>();
        EXPECT_NE(days, nullptr);
        if (days) {
            QApplication::setActiveWindow(dialog);
            days->setFocus();
        }
        return days;
    }

    // The text of the missing-reports list the preview writes as PDF; empty when none was shown.
    QString previewedList()
    {
        QString text;
        AppFixture::whenModal<ReportPreview>([&text](ReportPreview *preview) {
            if (preview->exportPdf()) {
                QProcess pdftotext;
                pdftotext.start(QStringLiteral("pdftotext"),
                                {QStringLiteral("-layout"), LocalPath(PDFExportPath) + QStringLiteral("WelcheErgebnismeldungFehlt.pdf"),
                                 QStringLiteral("-")});
                pdftotext.waitForFinished(60000);
                text = QString::fromUtf8(pdftotext.readAllStandardOutput());
            }
            preview->reject();
        });
        Click(w->acFehlendeErgebnismeldungen);
        return text;
    }

    AppFixture app;
    std::unique_ptr<LeagueData> d;
    TfrErgebnisMeldung *w = nullptr;
};

} // namespace

TEST_F(MissingReportsDate, DialogOpensCentredWithItsWholeCaption)
{
    bool seen = false;
    AppFixture::whenModal<TfrDatumauswahl>([&seen](TfrDatumauswahl *dialog) {
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("frDatumauswahl"));
        EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::Tool));
        const QRect screen = dialog->screen()->availableGeometry();
        const QPoint centre = dialog->frameGeometry().center();
        EXPECT_LE(std::abs(centre.x() - screen.center().x()), 1) << "centred across";
        EXPECT_LE(std::abs(centre.y() - screen.center().y()), 1) << "centred down";
        // The title bar holds the caption in bold beside the window's buttons.
        QFont bold = QApplication::font("QMdiSubWindowTitleBar");
        bold.setBold(true);
        EXPECT_GT(dialog->width(), QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()));
        EXPECT_GE(dialog->width(), dialog->captionWidth());
        EXPECT_TRUE(screen.contains(dialog->frameGeometry())) << "on the screen as a whole";
        dialog->close();
    });
    QDate date;
    EXPECT_NE(TfrErgebnisMeldung::SelectDatum(date), TfrBase::mrOk);
    EXPECT_TRUE(seen);
}

TEST_F(MissingReportsDate, EnterOnTheChosenDayTakesItAsADoubleClickDoes)
{
    // Round 1 (04.10.) has no report yet, round 2 (11.10.) lies after the chosen day. The day is
    // typed as digits on the calendar, then Enter.
    AppFixture::whenModal<TfrDatumauswahl>([](TfrDatumauswahl *dialog) {
        QAbstractItemView *days = Days(dialog);
        ASSERT_NE(days, nullptr);
        QTest::keyClicks(days, QStringLiteral("05102025"));
        QTest::keyClick(days, Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible()) << "Enter chose the day";
    });
    const QString text = previewedList();
    EXPECT_EQ(app.dm->WettkampfTag.date(), QDate(2025, 10, 5));
    EXPECT_TRUE(text.contains(QStringLiteral("04.10.2025"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("11.10.2025"))) << text.toStdString();

    // The arrow keys walk through the days; Enter takes the one reached.
    AppFixture::whenModal<TfrDatumauswahl>([](TfrDatumauswahl *dialog) {
        QAbstractItemView *days = Days(dialog);
        ASSERT_NE(days, nullptr);
        dialog->Calendar->setSelectedDate(QDate(2025, 10, 4));
        QTest::keyClick(days, Qt::Key_Down);
        EXPECT_EQ(dialog->Calendar->selectedDate(), QDate(2025, 10, 11));
        QTest::keyClick(days, Qt::Key_Enter);
    });
    const QString both = previewedList();
    EXPECT_EQ(app.dm->WettkampfTag.date(), QDate(2025, 10, 11));
    EXPECT_TRUE(both.contains(QStringLiteral("04.10.2025"))) << both.toStdString();
    EXPECT_TRUE(both.contains(QStringLiteral("11.10.2025"))) << both.toStdString();
}

TEST_F(MissingReportsDate, EscapeClosesTheDialogWithoutAChoice)
{
    bool closed = false;
    AppFixture::whenModal<TfrDatumauswahl>([&closed](TfrDatumauswahl *dialog) {
        QAbstractItemView *days = Days(dialog);
        ASSERT_NE(days, nullptr);
        QTest::keyClick(days, Qt::Key_Right);
        QTest::keyClick(days, Qt::Key_Escape);
        closed = !dialog->isVisible();
        if (!closed)
            dialog->close();
    });
    // Without a day no list is previewed (a preview would wait for its user here).
    app.dm->WettkampfTag = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    Click(w->acFehlendeErgebnismeldungen);
    EXPECT_TRUE(closed);
    EXPECT_EQ(app.dm->WettkampfTag.date(), QDate(2000, 1, 1));

    // A day being typed as digits is given up by the first Escape; the second closes the dialog.
    QDate date(2020, 1, 1);
    int result = -1;
    AppFixture::whenModal<TfrDatumauswahl>([](TfrDatumauswahl *dialog) {
        QAbstractItemView *days = Days(dialog);
        ASSERT_NE(days, nullptr);
        QTest::keyClicks(days, QStringLiteral("0510"));
        QTest::keyClick(days, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        QTest::keyClick(days, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    });
    result = TfrErgebnisMeldung::SelectDatum(date);
    EXPECT_NE(result, TfrBase::mrOk);
    EXPECT_EQ(date, QDate(1900, 1, 1));
}
