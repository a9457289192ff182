// A whole season through the windows a user touches: from the login on an empty database to a
// printed schedule. Later workflows (result entry, check run, result table) extend this run.
#include "AppFixture.h"
#include "ActiveWindow.h"
#include "AuswahlMindeststarts.h"
#include "AuswahlSaison.h"
#include "AuswertungSchuetze.h"
#include "Benutzer.h"
#include "CheckModule.h"
#include "CompanionExport.h"
#include "DbControls.h"
#include "Disziplinen.h"
#include "DovecotServer.h"
#include "DownloadMeldungen.h"
#include "ExportOfflineMelder.h"
#include "FTPTransfer.h"
#include "Gaue.h"
#include "GesperrtePaesse.h"
#include "LeagueData.h"
#include "MldImport.h"
#include "Ligen.h"
#include "Nachrichten.h"
#include "Main1.h"
#include "NumEdit.h"
#include "Openers.h"
#include "Paarungsschluessel.h"
#include "Paesse.h"
#include "Paswort.h"
#include "PdfText.h"
#include "QtPrinters.h"
#include "Readini.h"
#include "ReportPreview.h"
#include "Saisonen.h"
#include "ServerProcess.h"
#include "TerminDurchgaenge.h"
#include "VandrelloDatenExport.h"
#include "Vereine.h"
#include "WidgetDriver.h"
#include "XKeys.h"
#include "CheckDialogs.h"
#include "DialogUserInteraction.h"
#include "WindowCatalogue.h"
#include "WebseiteExport.h"
#include "Zweitvereine.h"
#include "Wettkampfplan.h"
#include "CheckModule.h"
#include "ErgebnisMeldung.h"
#include "Pruefungsergebnis.h"
#include "ImportMeldungen.h"
#include "MldImport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QListWidget>
#include <QMap>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace Drive;

namespace {
struct Club {
    const char *nr;
    const char *kurzname;
    const char *name;
    const char *passNr;
    const char *shooter;
};
// The district (12) gives seven-digit pass numbers: "120", the club, the shooter.
const Club kClubs[] = {
    {"1201", "Adler", "SV Adler Au", "1200101", "Amann"},
    {"1202", "Biber", "SG Biber Bach", "1200201", "Berger"},
    {"1203", "Dachs", "SV Dachs Dorf", "1200301", "Decker"},
    {"1204", "Falke", "SG Falke Feld", "1200401", "Fink"},
};

// The four shooters of each club (in kClubs' order); the first is the club's own pass above.
struct Shooter {
    const char *passNr;
    const char *name;
};
const Shooter kShooters[4][4] = {
    {{"1200101", "Amann"}, {"1200102", "Albers"}, {"1200103", "Arndt"}, {"1200104", "Auer"}},
    {{"1200201", "Berger"}, {"1200202", "Brandt"}, {"1200203", "Busch"}, {"1200204", "Bauer"}},
    {{"1200301", "Decker"}, {"1200302", "Dietz"}, {"1200303", "Dorn"}, {"1200304", "Dreher"}},
    {{"1200401", "Fink"}, {"1200402", "Frank"}, {"1200403", "Fuchs"}, {"1200404", "Funk"}},
};

// The rings a shooter (club c, shooter i) shot in a round.
int Rings(int round, int club, int i)
{
    return 360 + (club * 7 + i * 5 + round * 3) % 37;
}

// The keys of a group of four: every seed once per round.
struct PairingKey {
    int round, pairing, home, guest;
};
const PairingKey kKeys[] = {{1, 1, 1, 4}, {1, 2, 2, 3}, {2, 1, 4, 3}, {2, 2, 1, 2}, {3, 1, 2, 4}, {3, 2, 3, 1}};

// Weeks of the six rounds in 2025; the group shoots on Saturday.
const int kWeeks[] = {40, 41, 42, 43, 44, 45};
const QDate kRoundDays[] = {QDate(2025, 10, 4), QDate(2025, 10, 11), QDate(2025, 10, 18),
                            QDate(2025, 10, 25), QDate(2025, 11, 1), QDate(2025, 11, 8)};

const QString kSeason = QStringLiteral("Rundenwettkampf 2025/26");
} // namespace

class Acceptance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CopyReportTemplates(app.home.file(QStringLiteral("FRReports")));
        RegisterWindowOpeners();
    }

    void TearDown() override
    {
        if (main)
            main->mdiArea->closeAllSubWindows();
        Settle();
        main.reset();
    }

    // ---- steps, each through the windows ----

    void login()
    {
        AppFixture::whenModal<TfrPaswort>([](TfrPaswort *d) {
            QTest::keyClicks(d->edPasswort, QStringLiteral("zuna"));
            Click(d->btnAnmelden);
            if (d->isVisible()) {
                ADD_FAILURE() << "login refused";
                d->btnAbbrechen->click();
            }
        });
        main = std::make_unique<TfrMain1>();
        ASSERT_TRUE(main->Startup());
        main->resize(1366, 768);
        main->show();
        Settle();
    }

    template <typename Window>
    Window *open(const char *action)
    {
        Click(main->action(QString::fromLatin1(action)));
        QMdiSubWindow *sub = main->mdiArea->activeSubWindow();
        auto *window = sub ? qobject_cast<Window *>(sub->widget()) : nullptr;
        EXPECT_NE(window, nullptr) << action << " opened no window";
        return window;
    }

    void closeActive()
    {
        if (QMdiSubWindow *sub = main->mdiArea->activeSubWindow())
            sub->close();
        Settle();
    }

    // Posts the row of a list window and checks that it was stored.
    void confirm(TfrListBase *w)
    {
        Click(w->acBestaetigen);
        EXPECT_EQ(w->qr1->state(), EditableQuery::State::Browse)
            << w->objectName().toStdString() << " kept the row open: " << app.user.texts().join(QLatin1Char('|')).toStdString();
    }

    void createDistrict(const QString &bezirkNr, const QString &gauNr, const QString &name)
    {
        auto *w = open<TfrGaue>("acGaue");
        ASSERT_NE(w, nullptr);
        Click(w->acEinfuegen);
        Type(w, QStringLiteral("BEZIRKNR"), bezirkNr);
        Type(w, QStringLiteral("GAUNR"), gauNr);
        Type(w, QStringLiteral("GAU"), name);
        confirm(w);
        closeActive();
    }

    void createDiscipline(const QString &nr, const QString &abkuerzung, const QString &name)
    {
        auto *w = open<TfrDisziplinen>("acDisziplinen");
        ASSERT_NE(w, nullptr);
        Click(w->acEinfuegen);
        Type(w, QStringLiteral("WETTKAMPFNR"), nr);
        Type(w, QStringLiteral("ABKUERZUNG"), abkuerzung);
        Type(w, QStringLiteral("DISZIPLIN"), name);
        confirm(w);
        closeActive();
    }

    void createClub(const Club &club, const QString &gauNr)
    {
        auto *w = open<TfrVereine>("acVereine");
        ASSERT_NE(w, nullptr);
        Click(w->acEinfuegen);
        PickRow<TfrGaue>(QStringLiteral("GAUNR"), gauNr);
        Click(w->acGauAuswaehlen);
        Type(w, QStringLiteral("VEREINSNR"), QString::fromUtf8(club.nr));
        Type(w, QStringLiteral("KURZNAME"), QString::fromUtf8(club.kurzname));
        Type(w, QStringLiteral("VEREIN"), QString::fromUtf8(club.name));
        // The schedule names a team by this second short name and its number.
        Type(w, QStringLiteral("ZWEITNAME"), QString::fromUtf8(club.kurzname));
        confirm(w);
        closeActive();
    }

    void createPass(const Club &club, const char *passNr = nullptr, const char *shooter = nullptr)
    {
        auto *w = open<TfrPaesse>("acPaesse");
        ASSERT_NE(w, nullptr);
        Click(w->acEinfuegen);
        PickRow<TfrVereine>(QStringLiteral("VEREINSNR"), QString::fromUtf8(club.nr));
        Click(w->acVereinAuswaehlen);
        Type(w, QStringLiteral("PASSNR"), QString::fromUtf8(passNr ? passNr : club.passNr));
        Type(w, QStringLiteral("NAMEN"), QString::fromUtf8(shooter ? shooter : club.shooter));
        Type(w, QStringLiteral("VORNAME"), QStringLiteral("Eva"));
        confirm(w);
        closeActive();
    }

    void createSeason(const QString &sportjahr, const QString &name, const QString &wettkampfNr, const QString &gauNr)
    {
        auto *w = open<TfrSaisonen>("acSaisonen");
        ASSERT_NE(w, nullptr);
        Click(w->acEinfuegen);
        Type(w, QStringLiteral("SPORTJAHR"), sportjahr);
        Type(w, QStringLiteral("BEZEICHNUNG"), name);
        PickRow<TfrDisziplinen>(QStringLiteral("WETTKAMPFNR"), wettkampfNr);
        Click(w->acDisziplinAuswaehlen);
        PickRow<TfrGaue>(QStringLiteral("GAUNR"), gauNr);
        Click(w->acGauAuswaehlen);
        confirm(w);
        closeActive();
    }

    // "Gaue": "Löschen" on a district that clubs and a season use is refused, naming them.
    void refuseDistrictDelete(const QString &gauNr, const QString &notice)
    {
        auto *w = open<TfrGaue>("acGaue");
        ASSERT_NE(w, nullptr);
        const int row = RowOf(w->gr1, QStringLiteral("GAUNR"), gauNr);
        ASSERT_GE(row, 0);
        ClickCell(w->gr1, row, QStringLiteral("GAUNR"));
        app.user.clear();
        Click(w->acLoeschen);
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{notice});
        EXPECT_TRUE(app.user.texts(QStringLiteral("question")).isEmpty()) << "refused before the question";
        EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM GAUE WHERE GAUNR = :P1"), {gauNr.toInt()}).toInt(), 1);
        closeActive();
    }

    // "Zweitvereine": a new entry with only the shooter is refused, naming what it lacks; with
    // club and discipline chosen it is stored.
    void createSecondClub(const Club &shooter, const Club &club, const QString &wettkampfNr)
    {
        auto *w = open<TfrZweitvereine>("acZweitvereine");
        ASSERT_NE(w, nullptr);
        Click(w->acEinfuegen);
        PickRow<TfrPaesse>(QStringLiteral("PASSNR"), QString::fromUtf8(shooter.passNr));
        Click(w->acSchuetzeAuswaehlen);
        app.user.clear();
        Click(w->acBestaetigen);
        EXPECT_EQ(app.user.texts(QStringLiteral("information")),
                  QStringList{TfrZweitvereine::kEintragUnvollstaendig.arg(QStringLiteral("den Verein und die Disziplin"))});
        EXPECT_EQ(w->qr1->state(), EditableQuery::State::Insert) << "the typed entry stays";
        PickRow<TfrVereine>(QStringLiteral("VEREINSNR"), QString::fromUtf8(club.nr));
        Click(w->acVereinAuswaehlen);
        PickRow<TfrDisziplinen>(QStringLiteral("WETTKAMPFNR"), wettkampfNr);
        Click(w->acDisziplinAuswaehlen);
        confirm(w);
        EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM ZWEITVEREINE Z JOIN PASS P ON (P.PASS_ID = Z.PASS_ID) "
                                            "JOIN VEREINE V ON (V.VEREIN_ID = Z.VEREIN_ID) "
                                            "JOIN DISZIPLINEN D ON (D.DISZIPLIN_ID = Z.DISZIPLIN_ID) "
                                            "WHERE P.PASSNR = :P1 AND V.VEREINSNR = :P2 AND D.WETTKAMPFNR = :P3"),
                             {QString::fromUtf8(shooter.passNr).toInt(), QString::fromUtf8(club.nr).toInt(), wettkampfNr})
                      .toInt(),
                  1);
        closeActive();
    }

    // "Saisonen" -> "Drucken..." -> "Vorschau" -> "PDF".
    QString printSeasonList()
    {
        auto *w = open<TfrSaisonen>("acSaisonen");
        if (!w)
            return QString();
        const QString text = printToPdf(w, QStringLiteral("Saisonen"));
        closeActive();
        return text;
    }

    void chooseActiveSeason(const QString &name)
    {
        AppFixture::whenModal<TfrAuswahlSaison>([name](TfrAuswahlSaison *d) {
            const int row = RowOf(d->grSaisonen, QStringLiteral("BEZEICHNUNG"), name);
            if (row < 0) {
                ADD_FAILURE() << "season not offered";
                d->close();
                return;
            }
            DoubleClickCell(d->grSaisonen, row, QStringLiteral("BEZEICHNUNG"));
        });
        Click(main->action(QStringLiteral("acSaisonAuswaehlen")));
        EXPECT_TRUE(main->lbSaison->text().startsWith(name)) << main->lbSaison->text().toStdString();
    }

    TfrLigen *createLeague(const QString &name, const QString &kurzname)
    {
        auto *w = open<TfrLigen>("acLigen");
        if (!w)
            return nullptr;
        Click(w->acLiga.Einfuegen);
        Type(w->gbLiga, QStringLiteral("BEZEICHNUNG"), name);
        Type(w->gbLiga, QStringLiteral("KURZNAME"), kurzname);
        Type(w->gbLiga, QStringLiteral("GRUPPENANZAHL"), QStringLiteral("1"));
        Type(w->gbLiga, QStringLiteral("MINDESTSTARTS"), QStringLiteral("3"));
        Click(w->acLiga.Bestaetigen);
        EXPECT_EQ(w->qr1->state(), EditableQuery::State::Browse) << app.user.texts().join(QLatin1Char('|')).toStdString();
        return w;
    }

    void createGroup(TfrLigen *w, const QString &name, const QString &kurzname, int teams, const QString &weekday)
    {
        Click(w->acGruppe.Einfuegen);
        Type(w->gbGruppe, QStringLiteral("BEZEICHNUNG"), name);
        Type(w->gbGruppe, QStringLiteral("KURZNAME"), kurzname);
        Type(w->gbGruppe, QStringLiteral("ANZAHLVEREINE"), QString::number(teams));
        for (QRadioButton *day : w->rbWochentag)
            if (day->text() == weekday)
                Click(day);
        Click(w->acGruppe.Bestaetigen);
        EXPECT_EQ(w->qr2->state(), EditableQuery::State::Browse);
    }

    // The clubs' teams come from the club picker (double-click marks a club); then each team
    // gets its seed number in the order listed.
    void addTeamsWithSeeds(TfrLigen *w)
    {
        AppFixture::whenModal<TfrVereine>([](TfrVereine *d) {
            for (const Club &club : kClubs) {
                const int row = RowOf(d->gr1, QStringLiteral("VEREINSNR"), QString::fromUtf8(club.nr));
                if (row < 0)
                    ADD_FAILURE() << "club " << club.nr << " not offered";
                else
                    DoubleClickCell(d->gr1, row, QStringLiteral("VEREINSNR"));
            }
            Click(d->acUebernehmen);
            if (d->isVisible())
                d->close();
        });
        Click(w->acMannschaft.Einfuegen);
        ASSERT_EQ(w->qr3->rowCount(), 4);
        Click(w->acMannschaft.Erster);
        for (int seed = 1; seed <= 4; ++seed) {
            Click(w->acMannschaft.Bearbeiten);
            Type(w->gbMannschaft, QStringLiteral("SETZNR"), QString::number(seed));
            Click(w->acMannschaft.Bestaetigen);
            EXPECT_EQ(w->qr3->state(), EditableQuery::State::Browse);
            if (seed < 4)
                Click(w->acMannschaft.Naechster);
        }
    }

    void createGroupSizeWithKeys(int size)
    {
        auto *w = open<TfrPaarungsschluessel>("acPaarungsschluessel");
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->gr1->isVisible()) << "the group sizes show beside the keys";
        Click(w->acEinfuegen);
        TypeCell(w->gr1, QString::number(size), false);
        confirm(w);
        for (const PairingKey &key : kKeys) {
            Click(w->acAppend2);
            TypeCell(w->gr2, QString::number(key.round), true);
            TypeCell(w->gr2, QString::number(key.pairing), true);
            TypeCell(w->gr2, QString::number(key.home), true);
            TypeCell(w->gr2, QString::number(key.guest), false);
            Click(w->acBestaetigen2);
            EXPECT_EQ(w->qr2->state(), EditableQuery::State::Browse);
        }
        EXPECT_EQ(w->qr2->rowCount(), 6);
        closeActive();
    }

    void enterRoundDates(int year)
    {
        auto *w = open<TfrTerminDurchgaenge>("acTerminDurchgaenge");
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->gr1->isVisible()) << "the group sizes show above the rounds";
        ASSERT_EQ(w->gr1->model()->rowCount(), 1);
        ClickCell(w->gr1, 0, QStringLiteral("GRUPPENZAHL"));
        Click(w->acCreateGruppen);
        ASSERT_EQ(w->qr2->rowCount(), 6);
        for (int row = 0; row < 6; ++row) {
            ClickCell(w->gr2, row, QStringLiteral("DURCHGANG"));
            Click(w->IB_ActionEdit1);
            TypeCell(w->gr2, QString::number(kWeeks[row]), true);
            TypeCell(w->gr2, QString::number(year), false);
            Click(w->IB_ActionPost1);
            EXPECT_EQ(w->qr2->state(), EditableQuery::State::Browse);
        }
        closeActive();
    }

    TfrWettkampfplan *generateSchedule()
    {
        auto *w = open<TfrWettkampfplan>("acWettkampfPlan");
        if (!w)
            return nullptr;
        app.user.clear();
        Click(w->acCreateWettkampf);
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{QStringLiteral("fertig")});
        return w;
    }

    // "Neue Offline-Melder Datenbank erzeugen" -> "Export starten" with the FTP server of the
    // data updates, first with a wrong password as the official may have typed it: the notice
    // names the archive left on disk and asks for another run, which then goes up; returns the
    // status texts of the upload.
    QStringList exportCompanionDatabase(const QString &name)
    {
        const QString ftpRoot = app.home.file(QStringLiteral("ftp"));
        QDir().mkpath(ftpRoot);
        ServerProcess ftp(QStringLiteral("ftp_server.py"), {QStringLiteral("--root"), ftpRoot, QStringLiteral("--user"),
                                                            QStringLiteral("gau"), QStringLiteral("--password"), QStringLiteral("ftp-geheim")});
        EXPECT_TRUE(ftp.started()) << ftp.errors().toStdString();
        FtpHost = QStringLiteral("127.0.0.1");
        FtpPort = ftp.port();
        FtpUser = QStringLiteral("gau");
        FtpPasswort = QStringLiteral("ftp-geheim");
        FtpPassiveMode = QStringLiteral("1");
        DataFtpRoot = QStringLiteral("/daten/");
        QDir().mkpath(app.home.file(QStringLiteral("Vandrello/Quelle")));
        ConnectionParams params;
        params.path = app.home.file(QStringLiteral("Vandrello/Quelle/OFFLINEMELDER.FDB"));
        CreateCompanionTemplate(params);

        auto *w = open<TfrExportOfflineMelder>("acOfflineMelderExport");
        if (!w)
            return {};
        QStringList status;
        auto shown = w->upload().display;
        w->upload().display = [&status, shown](const QString &text) {
            status << text;
            shown(text);
        };
        FtpPasswort = QStringLiteral("ftp-falsch");
        app.user.clear();
        app.user.textAnswers = {name};
        Click(w->acExport);
        EXPECT_EQ(w->lbSteps->currentItem()->text(), QStringLiteral("Ende"));
        EXPECT_TRUE(w->sbUpload->text().startsWith(QStringLiteral("Übertragung fehlgeschlagen: Der FTP-Server hat die Anmeldung abgelehnt.")))
            << w->sbUpload->text().toStdString();
        const QString archive = app.home.file(QStringLiteral("Vandrello/Ziel/") + name + QStringLiteral(".zip"));
        const QStringList notices = app.user.texts(QStringLiteral("error"));
        EXPECT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices.value(0).contains(QDir::toNativeSeparators(archive))) << notices.join('|').toStdString();
        EXPECT_TRUE(notices.value(0).contains(QStringLiteral("starten Sie den Export erneut"))) << notices.join('|').toStdString();
        EXPECT_TRUE(QFileInfo::exists(archive));

        FtpPasswort = QStringLiteral("ftp-geheim");
        status.clear();
        app.user.clear();
        app.user.textAnswers = {name};
        Click(w->acExport);
        EXPECT_EQ(w->lbSteps->currentItem()->text(), QStringLiteral("Ende"));
        EXPECT_EQ(w->sbUpload->text(), QStringLiteral("Übertragung abgeschlossen"));
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
        EXPECT_TRUE(QFileInfo::exists(ftpRoot + QStringLiteral("/daten/Datenbanken/2026/") + name + QStringLiteral(".zip")));

        // Once more, and the official closes the window from its frame while the archive goes up:
        // the window stays until the run has ended, the archive is on the server, then it goes.
        const QString uploaded = ftpRoot + QStringLiteral("/daten/Datenbanken/2026/") + name + QStringLiteral(".zip");
        QFile::remove(uploaded);
        QPointer<TfrExportOfflineMelder> alive(w);
        QMdiSubWindow *frame = main->mdiArea->activeSubWindow();
        bool stayed = false;
        FtpClient &client = w->upload().client();
        auto closed = std::make_shared<bool>(false);
        client.events().work = [&client, work = client.events().work, closed, frame, alive, &stayed](qint64 done, qint64 total) {
            if (work)
                work(done, total);
            if (done > 0 && !*closed && client.busy()) {
                *closed = true;
                QTimer::singleShot(0, frame, [frame, alive, &stayed] {
                    frame->close();
                    stayed = alive && alive->isVisible();
                });
            }
        };
        app.user.clear();
        app.user.textAnswers = {name};
        Click(w->acExport);
        EXPECT_TRUE(stayed) << "the window stays while its run goes on";
        EXPECT_TRUE(QFileInfo::exists(uploaded));
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
        Settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alive) << "closed once the run had ended";
        return status;
    }

    // "OfflineMelderUpdate" -> "Export" with the web server's update list over the FTP server's
    // data folder; returns the lines of the published update file.
    QStringList publishDataUpdate()
    {
        const QString ftpRoot = app.home.file(QStringLiteral("ftp"));
        QDir().mkpath(ftpRoot + QStringLiteral("/daten"));
        ServerProcess ftp(QStringLiteral("ftp_server.py"), {QStringLiteral("--root"), ftpRoot, QStringLiteral("--user"),
                                                            QStringLiteral("gau"), QStringLiteral("--password"), QStringLiteral("ftp-geheim")});
        ServerProcess web(QStringLiteral("update_list_server.py"), {QStringLiteral("--root"), ftpRoot + QStringLiteral("/daten")});
        EXPECT_TRUE(ftp.started() && web.started()) << ftp.errors().toStdString() << web.errors().toStdString();
        FtpPort = ftp.port();
        DataHttpRoot = QStringLiteral("http://127.0.0.1:%1/rwk/").arg(web.port());
        auto *w = open<TfrVandrelloDatenExport>("acOfflineMelderUpdate");
        if (!w)
            return {};
        app.user.clear();
        Click(w->acExport);
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{QStringLiteral("Das Update wurde im Internet bereitgestellt")});
        EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
        EXPECT_EQ(w->lbSteps->currentItem()->text(), QStringLiteral("Ende"));
        closeActive();
        const QByteArray text = RunPython({QStringLiteral("-c"),
                                           QStringLiteral("import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read('DAT.0.upd'))"),
                                           ftpRoot + QStringLiteral("/daten/%1/2026/DAT.0.zip").arg(dmH->qrAktiveSaison->value(QStringLiteral("WETTKAMPFNR")).toString())});
        EXPECT_TRUE(text.endsWith("\r\n"));
        return QString::fromLatin1(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // A club's report mail and a foreign one lie in the mailbox (dovecot); "Offline-Meldungen aus
    // dem Internet abrufen" -> "Meldungen abholen" saves the report into the season's import
    // folder and empties the mailbox.
    void downloadReports(const QString &subject, const QString &seasonFolder)
    {
        QTemporaryDir root;
        DovecotServer server(root.path(), {{QStringLiteral("rwk"), QStringLiteral("pop-geheim")}});
        const QJsonArray mails{
            QJsonObject{{"from", "Vandrello SV Adler <melder@adler.example>"}, {"subject", subject},
                        {"attachments", QJsonArray{QJsonObject{{"name", "Meldung1201.mld"}, {"text", "Meldung"}}}}},
            QJsonObject{{"from", "Werbung <spam@example.org>"}, {"subject", subject}, {"attachments", QJsonArray{}}},
        };
        const QString json = root.filePath(QStringLiteral("mails.json"));
        QFile file(json);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(mails).toJson());
        file.close();
        const QString script = QStringLiteral(TNX_EXCHANGE_TEST_DIR "/report_mails.py");
        RunPython({script, QStringLiteral("fill"), server.maildir(QStringLiteral("rwk")), json});
        ASSERT_TRUE(server.start()) << server.errors().toStdString();
        Pop3Host = QStringLiteral("127.0.0.1");
        Pop3Port = server.port();
        Pop3User = QStringLiteral("rwk");
        Pop3Passwort = QStringLiteral("pop-geheim");
        GueltigerBetreff = QStringLiteral("RWK-Meldung");
        GueltigerAbsenderEmail = QStringLiteral("Vandrello");

        auto *w = open<TfrDownloadMeldungen>("acOfflineMeldungenImportieren");
        ASSERT_NE(w, nullptr);
        Click(w->acDownload);
        EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
        EXPECT_EQ(w->sbStep->text(), QStringLiteral("Alle Ergebnismeldungen abgerufen"));
        EXPECT_EQ(QDir(MldImport::ImportRoot() + seasonFolder).entryList(QDir::Files), QStringList{QStringLiteral("Meldung1201.mld")});
        EXPECT_EQ(RunPython({script, QStringLiteral("list"), server.maildir(QStringLiteral("rwk"))}).trimmed(), QByteArray("[]"));
        closeActive();
    }

    // "WebseiteExport" -> "Export": the season's load script goes to the website's FTP account
    // and the load page opens; returns the uploaded script.
    QByteArray publishWebsite()
    {
        const QString ftpRoot = app.home.file(QStringLiteral("webftp"));
        QDir().mkpath(ftpRoot);
        ServerProcess ftp(QStringLiteral("ftp_server.py"), {QStringLiteral("--root"), ftpRoot, QStringLiteral("--user"),
                                                            QStringLiteral("web"), QStringLiteral("--password"), QStringLiteral("web-geheim")});
        EXPECT_TRUE(ftp.started()) << ftp.errors().toStdString();
        FtpVisHost = QStringLiteral("127.0.0.1");
        FtpVisPort = ftp.port();
        FtpVisUser = QStringLiteral("web");
        FtpVisPasswort = QStringLiteral("web-geheim");
        FtpVisRoot = QStringLiteral("/vis/");
        HTTPVisRoot = QStringLiteral("https://rwk.example.org/");
        QString step;
        AppFixture::whenModal<TfrWebseiteExport>([&step](TfrWebseiteExport *w) {
            Click(w->acExport);
            step = w->lbSteps->currentItem()->text();
            w->close();
        });
        Click(main->action(QStringLiteral("acWebseiteExport")));
        EXPECT_EQ(step, QStringLiteral("Ende"));
        EXPECT_EQ(app.user.texts(QStringLiteral("open")), QStringList{QStringLiteral("https://rwk.example.org/dataload.twig.php")});
        return ReadBytes(ftpRoot + QStringLiteral("/vis/RWKWebseiteExport.sql"));
    }

    // "Drucken..." -> "Vorschau", then the preview's "PDF"; returns the text of the file.
    QString printToPdf(TfrListBase *w, const QString &baseName)
    {
        return previewToPdf(w->acVorschau, baseName);
    }

    // A preview action, then the preview's "PDF"; returns the text of the file.
    QString previewToPdf(QAction *preview, const QString &baseName)
    {
        AppFixture::whenModal<ReportPreview>([](ReportPreview *d) {
            Click(d->findChild<QAction *>(QStringLiteral("actExportPdf")));
            Click(d->findChild<QAction *>(QStringLiteral("actClose")));
        });
        Click(preview);
        const QString pdf = app.home.file(QStringLiteral("export/pdf/") + baseName + QStringLiteral(".pdf"));
        if (!QFileInfo::exists(pdf)) {
            ADD_FAILURE() << "no PDF " << pdf.toStdString() << ": " << app.user.texts().join(QLatin1Char('|')).toStdString();
            return QString();
        }
        return PdfText(pdf);
    }

    // "Auswertungen" -> "Einzelrang Durchschnitt aller Schützen": the minimum of starts typed into
    // its dialog, then the preview's "PDF". The save dialog offers the report's name; the name
    // typed without ".pdf" gets it, and the main window's status line tells where the file went.
    QString saveRankingFromPreview(const QString &typedName)
    {
        AppFixture::whenModal<TfrAuswahlMindeststarts>([](TfrAuswahlMindeststarts *d) {
            d->edMindeststarts->setFocus();
            QTest::keyClick(d->edMindeststarts, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(d->edMindeststarts, QStringLiteral("1"));
            Click(d->acUebernehmen);
        });
        AppFixture::whenModal<ReportPreview>([](ReportPreview *d) {
            Click(d->findChild<QAction *>(QStringLiteral("actExportPdf")));
            Click(d->findChild<QAction *>(QStringLiteral("actClose")));
        });
        app.user.offeredSaveNames.clear();
        app.user.fileAnswers = {typedName};
        Click(main->action(QStringLiteral("acAVGEinzelrangDurchschnittAlle")));
        EXPECT_EQ(app.user.offeredSaveNames,
                  QStringList{app.home.file(QStringLiteral("export/pdf/EinzelrangDurchschnittAlle.pdf"))});
        const QString pdf = typedName + QStringLiteral(".pdf");
        EXPECT_EQ(main->statusBar()->currentMessage(), QStringLiteral("Datei geschrieben: ") + QDir::toNativeSeparators(pdf));
        if (!QFileInfo::exists(pdf)) {
            ADD_FAILURE() << "no PDF " << pdf.toStdString() << ": " << app.user.texts().join(QLatin1Char('|')).toStdString();
            return QString();
        }
        return PdfText(pdf);
    }

    // "Auswertung Schütze": the district's prefix is typed on, Enter shows the shooter's season;
    // "Ringe löschen" in the team-mates grid voids the history's row with its reason.
    void evaluateAndVoid(int saison)
    {
        // Adler's row of round 1, as the result entry stored it above.
        const QVariantMap entered = data.rows(QStringLiteral(
            "SELECT E.ERGEBNISMELDUNG_ID, E.ERGEBNISHEADER_ID, E.ERGEBNISTYP, E.RINGE FROM ERGEBNISMELDUNG E "
            "JOIN PASS P ON (P.PASS_ID = E.PASS_ID) JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) "
            "JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) WHERE P.PASSNR = 1200101 AND H.SAISON_ID = :P1 "
            "AND W.DURCHGANGNR = 1"), {saison}).value(0);
        ASSERT_FALSE(entered.isEmpty());
        const int row = entered.value(QStringLiteral("ERGEBNISMELDUNG_ID")).toInt();
        const int report = entered.value(QStringLiteral("ERGEBNISHEADER_ID")).toInt();
        const QString ringsColumn = entered.value(QStringLiteral("ERGEBNISTYP")).toString() == QLatin1String("H")
            ? QStringLiteral("HEIM_RINGE")
            : QStringLiteral("GAST_RINGE");
        const double sideBefore =
            data.value(QStringLiteral("SELECT %1 FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1").arg(ringsColumn), {report}).toDouble();

        auto *w = open<TfrAuswertungSchutzen>("acAuswertungSchuetzen");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->edPassNr->selectedText(), QStringLiteral("120"));
        w->edPassNr->setCursorPosition(3);
        QTest::keyClicks(w->edPassNr, QStringLiteral("0101"));
        QTest::keyClick(w->edPassNr, Qt::Key_Return);
        Settle();
        EXPECT_EQ(w->lbKommentar->text(), QStringLiteral("Schütze 1200101-Amann, Eva     Startberechtigt für 1201-Adler"));
        ASSERT_EQ(w->qr1->rowCount(), 2) << "rounds 1 and 2";
        ASSERT_EQ(w->qr1->currentRow(), 0);
        ClickCell(w->gr2, 0, QStringLiteral("SCHUETZE"));
        app.user.textAnswers.push_back(QStringLiteral("Falscher Stand"));
        ASSERT_TRUE(w->gr2->actions().contains(w->acRingeLoeschen)) << "the team-mates grid's context menu";
        w->acRingeLoeschen->trigger();
        EXPECT_TRUE(app.user.texts(QStringLiteral("input")).value(0).startsWith(QStringLiteral("Schütze 1200101-Amann, Eva")));
        EXPECT_EQ(data.value(QStringLiteral("SELECT AENDERUNGSGRUND FROM ERGEBNISMELDUNG WHERE ERGEBNISMELDUNG_ID = :P1"), {row}).toString(),
                  QStringLiteral("Falscher Stand"));
        EXPECT_EQ(data.value(QStringLiteral("SELECT %1 FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1").arg(ringsColumn), {report}).toDouble(),
                  sideBefore - entered.value(QStringLiteral("RINGE")).toDouble());
        closeActive();
    }

    // Both clubs of a round-3 match send their reports as files; the pool imports them, finds
    // them agreeing and transfers the match into the results. The guest club's file ends in a
    // blank line. A round-1 match typed in by hand arrives as files too: the protocol says it
    // was not taken over, and it stays in the pool.
    void importReportFiles(int saison)
    {
        const QString folder = MldImport::ImportRoot() + MldImport::SeasonFolderName(kSeason, 2026);
        QDir().mkpath(folder);
        auto send = [&](const QString &condition, const QString &suffix, bool blankLast) {
            const QVariantMap match = data.rows(QStringLiteral(
                "SELECT FIRST 1 W.WETTKAMPF_ID, W.DURCHGANGNR, VH.VEREINSNR AS HEIM, VG.VEREINSNR AS GAST, PH.PASSNR AS HPASS, "
                "PG.PASSNR AS GPASS FROM WETTKAMPF W JOIN MANNSCHAFTEN MH ON (MH.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID) "
                "JOIN MANNSCHAFTEN MG ON (MG.MANNSCHAFT_ID = W.GAST_MANNSCHAFT_ID) "
                "JOIN VEREINE VH ON (VH.VEREIN_ID = MH.VEREIN_ID) JOIN VEREINE VG ON (VG.VEREIN_ID = MG.VEREIN_ID) "
                "JOIN PASS PH ON (PH.VEREIN_ID = VH.VEREIN_ID) JOIN PASS PG ON (PG.VEREIN_ID = VG.VEREIN_ID) "
                "WHERE W.SAISON_ID = :P1 AND ") + condition + QStringLiteral(" ORDER BY W.WETTKAMPF_ID"), {saison}).value(0);
            const int wettkampf = match.value(QStringLiteral("WETTKAMPF_ID")).toInt();
            const QStringList shooters = {QStringLiteral("H;%1;x;383;N;J;J").arg(match.value(QStringLiteral("HPASS")).toInt()),
                                          QStringLiteral("G;%1;x;377,5;N;J;J").arg(match.value(QStringLiteral("GPASS")).toInt())};
            for (const char *sender : {"HEIM", "GAST"}) {
                const QString head = QStringLiteral("RWK;%1;Eva;%2;11.10.2025 19:30;%3;;;N;N;1;")
                                         .arg(match.value(QString::fromLatin1(sender)).toInt())
                                         .arg(match.value(QStringLiteral("DURCHGANGNR")).toInt())
                                         .arg(wettkampf);
                QStringList lines = QStringList{head} + shooters;
                if (blankLast && QLatin1String(sender) == QLatin1String("GAST"))
                    lines.append(QString());
                WriteBytes(folder + QLatin1Char('/') + QString::fromLatin1(sender) + suffix + QStringLiteral(".mld"),
                           ToCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
            }
            return wettkampf;
        };
        const int wettkampf = send(QStringLiteral("W.DURCHGANGNR = 3"), QString(), true);
        const int typed = send(QStringLiteral("W.DURCHGANGNR = 1 AND EXISTS (SELECT 1 FROM ERGEBNISMELDUNGHEADER E "
                                              "WHERE E.WETTKAMPF_ID = W.WETTKAMPF_ID)"),
                               QStringLiteral("1"), false);
        ASSERT_NE(wettkampf, 0);
        ASSERT_NE(typed, 0);
        const QVariantMap typedBefore = data.rows(QStringLiteral("SELECT HEIM_RINGE, GAST_RINGE, ERFASSUNGSMETHODE "
                                                                 "FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1"), {typed}).value(0);

        QString protocol;
        int listedAfter = -1;
        AppFixture::whenModal<TfrImportMeldungen>([&](TfrImportMeldungen *pool) {
            AppFixture::whenModal<ReportPreview>([](ReportPreview *d) { d->reject(); });
            AppFixture::whenModal<TfrProtokoll>([&](TfrProtokoll *d) {
                protocol = d->reProtokoll->toPlainText();
                d->accept();
            });
            Click(pool->acImportMLDFiles);
            pool->qrMaster->fetchAll();
            listedAfter = pool->qrMaster->rowCount();
            Click(pool->acBeenden);
        });
        Click(main->action(QStringLiteral("acImportMLDs")));
        EXPECT_TRUE(protocol.contains(QStringLiteral("Danach wurden 1 korrekte Meldungen automatisch übertragen")))
            << protocol.toStdString();
        EXPECT_TRUE(protocol.contains(QStringLiteral("Die Ergebniszeile 4 in GAST.mld hat <> 7 Felder"))) << protocol.toStdString();
        EXPECT_TRUE(protocol.contains(QStringLiteral("Die Meldung der WettkampfID %1 wurde nicht übertragen: "
                                                     "Ergebnismeldung existiert bereits.").arg(typed)))
            << protocol.toStdString();
        EXPECT_EQ(listedAfter, 1) << "the agreeing match left the pool, the typed one waits";
        EXPECT_EQ(data.rows(QStringLiteral("SELECT HEIM_RINGE, GAST_RINGE, ERFASSUNGSMETHODE FROM ERGEBNISMELDUNGHEADER "
                                           "WHERE WETTKAMPF_ID = :P1"), {typed}).value(0),
                  typedBefore);
        const QVariantMap report = data.rows(QStringLiteral("SELECT HEIM_RINGE, GAST_RINGE, HEIM_PUNKTE, ERFASSUNGSMETHODE "
                                                            "FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1"), {wettkampf}).value(0);
        EXPECT_DOUBLE_EQ(report.value(QStringLiteral("HEIM_RINGE")).toDouble(), 383.0);
        EXPECT_DOUBLE_EQ(report.value(QStringLiteral("GAST_RINGE")).toDouble(), 377.5);
        EXPECT_EQ(report.value(QStringLiteral("HEIM_PUNKTE")).toInt(), 2);
        EXPECT_EQ(report.value(QStringLiteral("ERFASSUNGSMETHODE")).toInt(), 2);
    }

    // ---- the result entry at the keyboard: every key event goes where a user's key goes and counts ----

    int keystrokes = 0;
    int digits = 0; // of the keys counted, the digits of pass numbers and rings

    // The key goes through the X server, where the window manager's focus and the platform's
    // key bindings decide what it does.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ++keystrokes;
        QString reason;
        ASSERT_TRUE(XKeys::Press(key, modifiers, &reason)) << "key " << QKeySequence(key | modifiers).toString().toStdString()
                                                           << ": " << reason.toStdString();
    }

    void typeKeys(const QString &text)
    {
        for (const QChar c : text) {
            ++keystrokes;
            if (c.isDigit())
                ++digits;
            QString reason;
            ASSERT_TRUE(XKeys::Type(QString(c), &reason)) << text.toStdString() << ": " << reason.toStdString();
        }
        Settle();
    }

    // A menu of the window's menu bar by its accelerator, then the entries by the arrow keys:
    // Right opens a submenu, Return chooses the last one.
    void chooseFromMenu(QMenuBar *bar, const QStringList &path)
    {
        QAction *title = nullptr;
        for (QAction *a : bar->actions())
            if (a->text().remove(QLatin1Char('&')) == path.first())
                title = a;
        ASSERT_NE(title, nullptr) << path.first().toStdString();
        const QKeySequence alt = QKeySequence::mnemonic(title->text());
        ASSERT_FALSE(alt.isEmpty()) << title->text().toStdString();
        press(alt[0].key(), alt[0].keyboardModifiers());
        for (qsizetype i = 1; i < path.size(); ++i) {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr) << "no menu open for " << path.value(i).toStdString();
            for (int step = 0; step < menu->actions().size() && (!menu->activeAction() || menu->activeAction()->text() != path[i]); ++step)
                press(Qt::Key_Down);
            ASSERT_NE(menu->activeAction(), nullptr);
            ASSERT_EQ(menu->activeAction()->text(), path[i]);
            press(i + 1 < path.size() ? Qt::Key_Right : Qt::Key_Return);
        }
    }

    // A modal window the keys go to: the window manager activates it as for a user, the test
    // only waits for that (a dialog's parent counts as active while the dialog is).
    void activate(QWidget *window)
    {
        EXPECT_TRUE(QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); }, 3000))
            << window->objectName().toStdString() << " never became active";
    }

    // The report's figures: keys in all and the keys beyond the digits typed, per row.
    double reportKeystrokes(int rows)
    {
        const double beyond = double(keystrokes - digits) / rows;
        std::printf("keystrokes per report: %d\n", keystrokes);
        std::printf("keys beyond digits per row: %.2f\n", beyond);
        std::fflush(stdout);
        return beyond;
    }

    // The club whose team a line of the match list names ("Adler, 1").
    static int ClubOf(const QString &team)
    {
        for (int c = 0; c < 4; ++c)
            if (team.startsWith(QString::fromUtf8(kClubs[c].kurzname)))
                return c;
        return -1;
    }

    // F7 puts the focus into the rounds (one on), Home and Down choose the round unless F7 got
    // there; Tab goes to the match list, Down to the next match.
    void chooseMatch(TfrErgebnisMeldung *w, int round, int match)
    {
        press(Qt::Key_F7);
        ASSERT_EQ(QApplication::focusWidget(), w->cbDurchgang);
        if (w->cbDurchgang->currentText() != QString::number(round)) {
            press(Qt::Key_Home);
            for (int r = 1; r < round; ++r)
                press(Qt::Key_Down);
        }
        ASSERT_EQ(w->cbDurchgang->currentText(), QString::number(round));
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), w->grWettkampf);
        for (int m = 0; m < match; ++m)
            press(Qt::Key_Down);
        ASSERT_EQ(w->ChosenMatch(), match);
    }

    // The rings the report's sides were typed with, and what the database made of them.
    void expectReport(TfrErgebnisMeldung *w, int match, double home, double guest)
    {
        const QVariantMap report = data.rows(QStringLiteral(
            "SELECT H.HEIM_RINGE, H.GAST_RINGE, H.HEIM_PUNKTE, H.GAST_PUNKTE FROM ERGEBNISMELDUNGHEADER H "
            "WHERE H.ERGEBNISHEADER_ID = :P1"), {w->qrErgebnisHeader->value(QStringLiteral("ERGEBNISHEADER_ID"))}).value(0);
        ASSERT_FALSE(report.isEmpty());
        EXPECT_DOUBLE_EQ(report.value(QStringLiteral("HEIM_RINGE")).toDouble(), home);
        EXPECT_DOUBLE_EQ(report.value(QStringLiteral("GAST_RINGE")).toDouble(), guest);
        EXPECT_EQ(report.value(QStringLiteral("HEIM_PUNKTE")).toInt(), home > guest ? 2 : home == guest ? 1 : 0);
        EXPECT_EQ(report.value(QStringLiteral("GAST_PUNKTE")).toInt(), guest > home ? 2 : home == guest ? 1 : 0);
        // The window shows what the database computed.
        EXPECT_DOUBLE_EQ(w->findChild<DbEdit *>(QStringLiteral("heimRinge"))->text().toDouble(), home);
        EXPECT_DOUBLE_EQ(w->findChild<DbEdit *>(QStringLiteral("gastRinge"))->text().toDouble(), guest);
        EXPECT_DOUBLE_EQ(w->grWettkampf->item(2 * match, 1)->text().toDouble(), home);
        EXPECT_DOUBLE_EQ(w->grWettkampf->item(2 * match + 1, 1)->text().toDouble(), guest);
    }

    // "PassNr suchen" (F3): the picker lists the side's club; Enter searches, the arrows go to
    // the shooter, Enter takes him.
    void searchPass(const QString &passNr)
    {
        AppFixture::whenModal<TfrPaesse>([this, passNr](TfrPaesse *picker) {
            activate(picker);
            press(Qt::Key_Return);
            const int row = RowOf(picker->gr1, QStringLiteral("PASSNR"), passNr);
            if (row < 0) {
                ADD_FAILURE() << "pass " << passNr.toStdString() << " not offered";
                picker->close();
                return;
            }
            for (int r = 0; r < row; ++r)
                press(Qt::Key_Down);
            press(Qt::Key_Return);
            if (picker->isVisible()) {
                ADD_FAILURE() << "the picker stayed open";
                picker->close();
            }
        });
        press(Qt::Key_F3);
        activate(main.get());
    }

    // Where the table of marks of a side stands: which rows are regular shooters, by pass number.
    QMap<QString, QString> regularShooters(int match)
    {
        QMap<QString, QString> marks;
        for (const QVariantMap &r : data.rows(QStringLiteral(
                 "SELECT E.TEMP_PASSNR, E.ST FROM ERGEBNISMELDUNG E JOIN ERGEBNISMELDUNGHEADER H ON "
                 "(H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) WHERE H.WETTKAMPF_ID = :P1"),
                                              {match}))
            marks.insert(r.value(QStringLiteral("TEMP_PASSNR")).toString(), r.value(QStringLiteral("ST")).toString());
        return marks;
    }

    // A round-1 report: the match chosen, Shift+Ins creates the report, then each side's four
    // shooters: the rest of the pass number after the district's "120" (or "PassNr suchen"),
    // Enter, the rings, "+" marks the first three as regular shooters (the fourth is a
    // substitute); Insert opens the next row, Ctrl+PgDown and Ctrl+PgUp store the last and change
    // the page. With a typo, one guest's rings get a letter: the cell refuses them naming the
    // field and keeps the cursor, the rings typed again replace the selected text.
    void typeRoundOneReport(TfrErgebnisMeldung *w, int match, bool withPassSearch, bool withTypo = false)
    {
        keystrokes = 0;
        digits = 0;
        ASSERT_NO_FATAL_FAILURE(chooseMatch(w, 1, match));
        const int clubs[2] = {ClubOf(w->grWettkampf->item(2 * match, 2)->text()), ClubOf(w->grWettkampf->item(2 * match + 1, 2)->text())};
        ASSERT_GE(clubs[0], 0);
        ASSERT_GE(clubs[1], 0);
        press(Qt::Key_Insert, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), w->grH) << "the new report's home rows";
        const int wettkampf = w->qrErgebnisHeader->value(QStringLiteral("WETTKAMPF_ID")).toInt();
        double sums[2] = {0, 0};
        QMap<QString, QString> marks;
        for (int side = 0; side < 2; ++side) {
            DbGrid *grid = side == 0 ? w->grH : w->grG;
            ASSERT_EQ(QApplication::focusWidget(), grid);
            press(Qt::Key_Insert);
            for (int i = 0; i < 4; ++i) {
                const QString passNr = QString::fromUtf8(kShooters[clubs[side]][i].passNr);
                ASSERT_EQ(passNr.size(), 7) << "the district's pass numbers";
                if (withPassSearch && side == 0 && i == 0) {
                    ASSERT_NO_FATAL_FAILURE(searchPass(passNr));
                } else {
                    ASSERT_TRUE(passNr.startsWith(QStringLiteral("120"))) << "the district's prefix is there";
                    typeKeys(passNr.mid(3));
                    press(Qt::Key_Return);
                }
                ASSERT_EQ(grid->query()->value(QStringLiteral("TEMP_PASSNR")).toString(), passNr);
                ASSERT_EQ(grid->query()->column(grid->currentIndex().column()).name, QStringLiteral("RINGE"));
                const int rings = Rings(1, clubs[side], i);
                if (withTypo && side == 1 && i == 2) {
                    const QString typed = QString::number(rings).insert(1, QLatin1Char('a'));
                    const int before = grid->query()->currentRow();
                    app.user.clear();
                    typeKeys(typed);
                    press(Qt::Key_Insert);
                    EXPECT_EQ(app.user.texts(QStringLiteral("error")),
                              QStringList{QStringLiteral("„%1“ ist keine gültige Zahl für das Feld „Ringe“.").arg(typed)});
                    ASSERT_EQ(grid->query()->currentRow(), before) << "the refused row keeps the cursor";
                    ASSERT_EQ(grid->query()->column(grid->currentIndex().column()).name, QStringLiteral("RINGE"));
                    app.user.clear();
                }
                typeKeys(QString::number(rings));
                sums[side] += rings;
                const bool regular = i < 3;
                if (regular) {
                    press(Qt::Key_Plus);
                    ASSERT_EQ(grid->query()->value(QStringLiteral("ST")).toString(), QStringLiteral("J"));
                }
                marks.insert(passNr, regular ? QStringLiteral("J") : QStringLiteral("N"));
                if (i < 3)
                    press(Qt::Key_Insert);
                else
                    press(side == 0 ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::ControlModifier);
            }
        }
        EXPECT_LE(reportKeystrokes(8), 4.0) << "a round-1 report of eight rows with the regular shooters marked";
        EXPECT_EQ(w->pc1->currentIndex(), 0);
        ASSERT_NO_FATAL_FAILURE(expectReport(w, match, sums[0], sums[1]));
        EXPECT_EQ(regularShooters(wettkampf), marks);
        roundOne[match][0] = sums[0];
        roundOne[match][1] = sums[1];
    }

    // A round-2 report: Shift+Ins pre-fills each side with its team's shooters of round 1 ("nur
    // Stamm. Übernehmen" is unticked once, so the substitute comes too); with "Auto Edit" (F8)
    // typing opens a row in its rings, Down stores it and goes on. F4 shows a shooter's
    // evaluation; Ctrl+Delete removes the substitute who did not start.
    void typeRoundTwoReport(TfrErgebnisMeldung *w, int match, bool untickNurStamm, bool withEvaluation, bool deleteLastGuest)
    {
        keystrokes = 0;
        digits = 0;
        ASSERT_NO_FATAL_FAILURE(chooseMatch(w, 2, match));
        const int clubs[2] = {ClubOf(w->grWettkampf->item(2 * match, 2)->text()), ClubOf(w->grWettkampf->item(2 * match + 1, 2)->text())};
        if (untickNurStamm) {
            press(Qt::Key_Tab);
            auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            ASSERT_NE(button, nullptr);
            ASSERT_EQ(button->text(), QStringLiteral("Einfügen"));
            press(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), w->cbNurStamm);
            press(Qt::Key_Space);
            EXPECT_FALSE(w->cbNurStamm->isChecked());
        }
        press(Qt::Key_Insert, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), w->grH);
        if (!w->acAutoEdit->isChecked()) {
            press(Qt::Key_F8);
            ASSERT_TRUE(w->acAutoEdit->isChecked());
        }
        double sums[2] = {0, 0};
        int rows = 0;
        for (int side = 0; side < 2; ++side) {
            DbGrid *grid = side == 0 ? w->grH : w->grG;
            EditableQuery *q = grid->query();
            ASSERT_EQ(q->rowCount(), 4) << "the pre-fill: the team's four shooters";
            ASSERT_EQ(QApplication::focusWidget(), grid);
            ASSERT_EQ(q->column(grid->currentIndex().column()).name, QStringLiteral("RINGE"));
            for (int r = 0; r < 4; ++r) {
                ASSERT_EQ(q->currentRow(), r);
                const QString passNr = q->value(QStringLiteral("TEMP_PASSNR")).toString();
                int i = 0;
                while (i < 4 && passNr != QString::fromUtf8(kShooters[clubs[side]][i].passNr))
                    ++i;
                ASSERT_LT(i, 4) << passNr.toStdString();
                const bool last = r == 3;
                if (last && side == 1 && deleteLastGuest) {
                    // The substitute did not start: Ctrl+Delete, the question answered, the totals follow at once.
                    ASSERT_EQ(q->value(QStringLiteral("ST")).toString(), QStringLiteral("N"));
                    app.user.questionAnswers = {true};
                    press(Qt::Key_Delete, Qt::ControlModifier);
                    EXPECT_EQ(app.user.texts(QStringLiteral("question")).value(0), QStringLiteral("Wollen Sie wirklich den Datensatz löschen?"));
                    app.user.clear();
                    EXPECT_EQ(q->rowCount(), 3);
                    EXPECT_DOUBLE_EQ(w->findChild<DbEdit *>(QStringLiteral("gastRinge"))->text().toDouble(), sums[1]);
                    EXPECT_DOUBLE_EQ(w->grWettkampf->item(2 * match + 1, 1)->text().toDouble(), sums[1]);
                    // Ctrl+Tab changes the page as Ctrl+PgUp does, also inside the main window.
                    press(Qt::Key_Tab, Qt::ControlModifier);
                    break;
                }
                const int rings = Rings(2, clubs[side], i);
                typeKeys(QString::number(rings));
                EXPECT_TRUE(q->isEditing()) << "Auto Edit opened the row";
                sums[side] += rings;
                ++rows;
                if (!last)
                    press(Qt::Key_Down);
                else
                    press(side == 0 ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::ControlModifier);
            }
        }
        EXPECT_LE(reportKeystrokes(rows), 3.0) << "a round-2 report";
        EXPECT_EQ(w->pc1->currentIndex(), 0);
        ASSERT_NO_FATAL_FAILURE(expectReport(w, match, sums[0], sums[1]));
        if (withEvaluation) {
            // F4 on the first home row: the shooter's evaluation over the window; Escape leaves it.
            const QString passNr = w->qrHErgebnisMeldung->value(QStringLiteral("TEMP_PASSNR")).toString();
            QString comment;
            AppFixture::whenModal<TfrAuswertungSchutzen>([this, &comment](TfrAuswertungSchutzen *evaluation) {
                activate(evaluation);
                comment = evaluation->lbKommentar->text();
                press(Qt::Key_Escape);
                if (evaluation->isVisible()) {
                    ADD_FAILURE() << "Escape left the evaluation open";
                    evaluation->close();
                }
            });
            ASSERT_EQ(QApplication::focusWidget(), w->grH);
            press(Qt::Key_F4);
            activate(main.get());
            EXPECT_TRUE(comment.startsWith(QStringLiteral("Schütze %1-").arg(passNr))) << comment.toStdString();
        }
    }

    // A preview the keys lead to, written as PDF with its key and left with Escape; the text of the file.
    QString previewByKeysToPdf(const std::function<void()> &keys, const QString &baseName)
    {
        AppFixture::whenModal<ReportPreview>([this](ReportPreview *preview) {
            activate(preview);
            press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
            press(Qt::Key_Escape);
            if (preview->isVisible()) {
                ADD_FAILURE() << "Escape left the preview open";
                preview->reject();
            }
        });
        keys();
        activate(main.get());
        const QString pdf = app.home.file(QStringLiteral("export/pdf/") + baseName + QStringLiteral(".pdf"));
        if (!QFileInfo::exists(pdf)) {
            ADD_FAILURE() << "no PDF " << pdf.toStdString() << ": " << app.user.texts().join(QLatin1Char('|')).toStdString();
            return QString();
        }
        return PdfText(pdf);
    }

    double roundOne[2][2] = {};

    AppFixture app;
    std::unique_ptr<TfrMain1> main;
    LeagueData data{dmH->coTNLX};
};

TEST_F(Acceptance, FromAnEmptyDatabaseToAPrintedSchedule)
{
    // The website's server is known at start-up, so the main window offers the website export.
    FtpVisHost = QStringLiteral("127.0.0.1");
    ASSERT_NO_FATAL_FAILURE(login());
    ASSERT_NO_FATAL_FAILURE(createDistrict(QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("Schwaben")));
    ASSERT_NO_FATAL_FAILURE(createDiscipline(QStringLiteral("1.10"), QStringLiteral("LG"), QStringLiteral("Luftgewehr")));
    for (const Club &club : kClubs)
        ASSERT_NO_FATAL_FAILURE(createClub(club, QStringLiteral("12")));
    for (const Club &club : kClubs)
        ASSERT_NO_FATAL_FAILURE(createPass(club));
    // Four shooters a club, a team's report of eight rows.
    for (int c = 0; c < 4; ++c)
        for (int i = 1; i < 4; ++i)
            ASSERT_NO_FATAL_FAILURE(createPass(kClubs[c], kShooters[c][i].passNr, kShooters[c][i].name));
    ASSERT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM PASS P JOIN VEREINE V ON (V.VEREIN_ID = P.VEREIN_ID) "
                                        "JOIN GAUE G ON (G.GAU_ID = V.GAU_ID) WHERE G.GAUNR = 12")).toInt(), 16);
    ASSERT_NO_FATAL_FAILURE(createSeason(QStringLiteral("2026"), kSeason, QStringLiteral("1.10"), QStringLiteral("12")));
    ASSERT_NO_FATAL_FAILURE(chooseActiveSeason(kSeason));
    ASSERT_NO_FATAL_FAILURE(refuseDistrictDelete(
        QStringLiteral("12"), QStringLiteral("Der Gau kann nicht gelöscht werden, weil noch darauf verwiesen wird: Vereine (4), Saisons (1).")));
    const QString seasons = printSeasonList();
    for (const QString &part : {QStringLiteral("Saisonen-Liste"), kSeason, QStringLiteral("Luftgewehr"), QStringLiteral("Schwaben")})
        EXPECT_TRUE(seasons.contains(part)) << part.toStdString() << "\n" << seasons.toStdString();

    TfrLigen *ligen = createLeague(QStringLiteral("Kreisliga"), QStringLiteral("KL"));
    ASSERT_NE(ligen, nullptr);
    ASSERT_NO_FATAL_FAILURE(createGroup(ligen, QStringLiteral("Gruppe A"), QStringLiteral("A"), 4, QStringLiteral("Sa")));
    ASSERT_NO_FATAL_FAILURE(addTeamsWithSeeds(ligen));
    {
        // The last team dragged onto the first in the tree takes its place: still one team per seed.
        QTreeWidgetItem *group = ligen->VST->topLevelItem(0)->child(0);
        ASSERT_EQ(group->childCount(), 4);
        const QString last = group->child(3)->text(0);
        DragNode(ligen->VST, group->child(3), group->child(0));
        EXPECT_EQ(group->child(0)->text(0), last);
        const auto seeds = data.rows(QStringLiteral("SELECT SETZNR FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1 ORDER BY SETZNR"),
                                     {TfrLigen::NodeData(group).LigaGruppeID});
        ASSERT_EQ(seeds.size(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(seeds[i].value(QStringLiteral("SETZNR")).toInt(), i + 1);
    }
    closeActive();
    ASSERT_NO_FATAL_FAILURE(createGroupSizeWithKeys(4));
    ASSERT_NO_FATAL_FAILURE(enterRoundDates(2025));
    TfrWettkampfplan *plan = generateSchedule();
    ASSERT_NE(plan, nullptr);
    const QString text = printToPdf(plan, QStringLiteral("Wettkampfplan"));

    // The twelve matches: keys in rounds 1 to 3, mirrored in rounds 4 to 6, on the group's Saturday.
    const int saison = data.value(QStringLiteral("SELECT SAISON_ID FROM SAISONEN WHERE BEZEICHNUNG = :P1"), {kSeason}).toInt();
    const auto matches = data.rows(QStringLiteral(
        "SELECT W.DURCHGANGNR, W.WETTKAMPFTAG, H.SETZNR AS HEIM, G.SETZNR AS GAST FROM WETTKAMPF W "
        "JOIN MANNSCHAFTEN H ON (H.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID) "
        "JOIN MANNSCHAFTEN G ON (G.MANNSCHAFT_ID = W.GAST_MANNSCHAFT_ID) WHERE W.SAISON_ID = :P1"), {saison});
    ASSERT_EQ(matches.size(), 12);
    for (const PairingKey &key : kKeys)
        for (const auto &[round, home, guest] : {std::tuple{key.round, key.home, key.guest}, std::tuple{key.round + 3, key.guest, key.home}}) {
            const auto found = std::count_if(matches.begin(), matches.end(), [&](const QVariantMap &m) {
                return m.value(QStringLiteral("DURCHGANGNR")).toInt() == round && m.value(QStringLiteral("HEIM")).toInt() == home
                    && m.value(QStringLiteral("GAST")).toInt() == guest
                    && m.value(QStringLiteral("WETTKAMPFTAG")).toDate() == kRoundDays[round - 1];
            });
            EXPECT_EQ(found, 1) << "round " << round << ": " << home << " - " << guest;
        }

    EXPECT_TRUE(text.contains(QStringLiteral("Kreisliga"))) << text.toStdString();
    for (const Club &club : kClubs)
        EXPECT_TRUE(text.contains(QString::fromUtf8(club.kurzname) + QStringLiteral(" 1"))) << club.kurzname << "\n" << text.toStdString();
    for (const QDate &day : kRoundDays)
        EXPECT_EQ(text.count(day.toString(QStringLiteral("dd.MM.yyyy"))), 2) << day.toString().toStdString() << "\n" << text.toStdString();
    closeActive();

    // The clubs get the season for their companion program; the season is locked from then on.
    const QStringList status = exportCompanionDatabase(QStringLiteral("Kreisliga2026"));
    EXPECT_TRUE(status.contains(QStringLiteral("Übertragung abgeschlossen"))) << status.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(data.value(QStringLiteral("SELECT OFFLINEDBERZEUGT FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toString(),
              QStringLiteral("J"));
    {
        Connection companion;
        ConnectionParams params;
        params.path = app.home.file(QStringLiteral("Vandrello/Ziel/Kreisliga2026.FDB"));
        companion.open(params);
        LeagueData rows(companion);
        EXPECT_EQ(rows.value(QStringLiteral("SELECT COUNT(*) FROM WETTKAEMPFE")).toInt(), 12);
        EXPECT_EQ(rows.value(QStringLiteral("SELECT COUNT(*) FROM PAESSE")).toInt(), 16);
        EXPECT_EQ(rows.value(QStringLiteral("SELECT COUNT(*) FROM ZUGANG")).toInt(), 4);
        EXPECT_EQ(rows.value(QStringLiteral("SELECT GAUNR FROM SAISON")).toInt(), 12);
    }
    plan = open<TfrWettkampfplan>("acWettkampfPlan");
    ASSERT_NE(plan, nullptr);
    app.user.clear();
    Click(plan->acCreateWettkampf);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Vandrello Datenbank ist erzeugt. Vorgang nicht möglich!")});
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());

    // Rounds 1 and 2 are typed in through the result-report entry, once it is open with the keys
    // alone. The program creates the check module at start-up; its club text also fills the
    // shooter evaluation's comment.
    const auto checkModule = CreateCheckModule(*dmH);
    // The league was created without its maximum rings; the rule checks need them.
    data.exec(QStringLiteral("UPDATE LIGEN SET MAXRINGE = 400"));
    closeActive();
    // "Erfassen" -> "Ergebnismeldung" from the keyboard.
    Activate(main.get());
    Settle();
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(main->menuBar(), {QStringLiteral("Erfassen"), QStringLiteral("Ergebnismeldung")}));
    QMdiSubWindow *entryFrame = main->mdiArea->activeSubWindow();
    ASSERT_NE(entryFrame, nullptr);
    auto *entry = qobject_cast<TfrErgebnisMeldung *>(entryFrame->widget());
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->cbDurchgang->currentText(), QStringLiteral("1"));
    ASSERT_EQ(entry->grWettkampf->rowCount(), 4);
    app.user.clear();
    ASSERT_NO_FATAL_FAILURE(typeRoundOneReport(entry, 0, false, true));
    ASSERT_NO_FATAL_FAILURE(typeRoundOneReport(entry, 1, true));
    EXPECT_EQ(app.user.texts(), QStringList());
    ASSERT_NO_FATAL_FAILURE(typeRoundTwoReport(entry, 0, true, true, false));
    ASSERT_NO_FATAL_FAILURE(typeRoundTwoReport(entry, 1, false, false, true));
    EXPECT_EQ(app.user.texts(), QStringList());
    const auto reports = data.rows(QStringLiteral(
        "SELECT W.DURCHGANGNR, H.GEPRUEFT, H.ERFASSUNGSMETHODE, (SELECT COUNT(*) FROM ERGEBNISMELDUNG E "
        "WHERE E.ERGEBNISHEADER_ID = H.ERGEBNISHEADER_ID) AS ZEILEN, (SELECT COUNT(*) FROM ERGEBNISMELDUNG E "
        "WHERE E.ERGEBNISHEADER_ID = H.ERGEBNISHEADER_ID AND E.ST = 'J') AS STAMM FROM ERGEBNISMELDUNGHEADER H "
        "JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) WHERE W.SAISON_ID = :P1 ORDER BY W.DURCHGANGNR, W.WETTKAMPF_ID"), {saison});
    ASSERT_EQ(reports.size(), 4);
    const int rowsOfReport[4] = {8, 8, 8, 7};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reports[i][QStringLiteral("DURCHGANGNR")].toInt(), 1 + i / 2) << i;
        EXPECT_EQ(reports[i][QStringLiteral("ZEILEN")].toInt(), rowsOfReport[i]) << i;
        EXPECT_EQ(reports[i][QStringLiteral("STAMM")].toInt(), 6) << "three regular shooters a side, kept in round 2: " << i;
        EXPECT_EQ(reports[i][QStringLiteral("GEPRUEFT")].toString(), QStringLiteral("N")) << i;
        EXPECT_EQ(reports[i][QStringLiteral("ERFASSUNGSMETHODE")].toInt(), 1) << i;
    }
    // Back to round 1 for its result table: F7 and Home in the rounds.
    press(Qt::Key_F7);
    press(Qt::Key_Home);
    ASSERT_EQ(entry->cbDurchgang->currentText(), QStringLiteral("1"));

    // The week's short-form result table: "Formular" -> "Drucken..." -> "Vorschau", the preview
    // written as PDF with its key.
    {
        const QString table = previewByKeysToPdf(
            [&] {
                chooseFromMenu(entry->menuBar(), {QStringLiteral("Formular"), QStringLiteral("Drucken..."), QStringLiteral("Vorschau")});
            },
            QStringLiteral("Ergebnistabelle"));
        EXPECT_TRUE(table.contains(QStringLiteral("1. Durchgang vom 04.10.2025"))) << table.toStdString();
        EXPECT_TRUE(table.contains(QStringLiteral("Kreisliga A"))) << table.toStdString();
        for (const auto &sides : roundOne) {
            const QString result = QStringLiteral("%1 : %2").arg(sides[0]).arg(sides[1]);
            EXPECT_TRUE(table.contains(result)) << result.toStdString() << "\n" << table.toStdString();
        }
        for (int row = 0; row < 4; ++row) {
            const QString team = entry->grWettkampf->item(row, 2)->text().replace(QStringLiteral(", "), QStringLiteral(" "));
            EXPECT_TRUE(table.contains(team)) << team.toStdString() << "\n" << table.toStdString();
        }
        // Published under the round and the week's Sunday.
        EXPECT_TRUE(entry->BuildErgebnistabelleTitle().startsWith(QStringLiteral("01. RWK-")));
        EXPECT_TRUE(entry->BuildErgebnistabelleTitle().endsWith(QStringLiteral(" vom 05.10.2025")));
    }

    // The check run: "Prüfen und veröffentlichen" -> "Prüfung durchführen". Round 1 needs four
    // regular shooters a team (the league's team strength) and got three: its reports stay
    // unverified and the check-result list names each team; the reports of round 2 pass.
    // The official works with the entry window maximised: the list opens maximised over it, named
    // in the main window's title, as the active window with the focus on its first message.
    entryFrame->showMaximized();
    Settle();
    ASSERT_TRUE(entryFrame->isMaximized());
    entry->grH->setFocus();
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(entry->menuBar(), {QStringLiteral("Prüfen und veröffentlichen"), QStringLiteral("Prüfung durchführen")}));
    EXPECT_FALSE(entry->PruefungLaeuft());
    QMdiSubWindow *listFrame = main->mdiArea->activeSubWindow();
    auto *checkList = qobject_cast<TfrPruefungsergebnis *>(listFrame->widget());
    ASSERT_NE(checkList, nullptr) << "the check-result list opens after the run";
    EXPECT_EQ(QApplication::focusWidget(), checkList->sgPruefungsergebnis) << "the keys go to the list";
    EXPECT_EQ(checkList->sgPruefungsergebnis->currentRow(), 0);
    EXPECT_TRUE(listFrame->isMaximized());
    EXPECT_EQ(listFrame->geometry(), main->mdiArea->viewport()->rect());
    EXPECT_TRUE(main->windowTitle().endsWith(QStringLiteral("[") + checkList->windowTitle() + QStringLiteral("]")))
        << main->windowTitle().toStdString();
    EXPECT_EQ(main->mdiArea->subWindowList(QMdiArea::StackingOrder).last(), listFrame) << "on top";
    QStringList listed;
    for (int row = 0; row < checkList->sgPruefungsergebnis->rowCount(); ++row)
        if (QTableWidgetItem *item = checkList->sgPruefungsergebnis->item(row, TfrPruefungsergebnis::colMeldung))
            listed << item->text();
    EXPECT_EQ(listed.size(), 4) << listed.join(QLatin1Char('|')).toStdString();
    for (const QString &text : listed)
        EXPECT_TRUE(text.startsWith(QStringLiteral("Es müssen mindestens 4 Stammschützen angemeldet sein"))) << text.toStdString();
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM ERGEBNISMELDUNGHEADER WHERE GEPRUEFT = 'N'")).toInt(), 2);
    // Ctrl+F4 closes the list; the entry is the active window again, the keys go to it.
    press(Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(main->mdiArea->subWindowList().size(), 1);
    ASSERT_EQ(main->mdiArea->activeSubWindow(), entryFrame);
    EXPECT_TRUE(entryFrame->isMaximized());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(entry->isAncestorOf(QApplication::focusWidget())) << QApplication::focusWidget()->objectName().toStdString();
    entryFrame->showNormal();
    Settle();
    // The official accepts the chosen report by hand (Ctrl+G); the stamp shows it.
    press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(entry->imGeprueft->isVisible());
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM ERGEBNISMELDUNGHEADER H JOIN WETTKAMPF W ON "
                                        "(W.WETTKAMPF_ID = H.WETTKAMPF_ID) WHERE H.GEPRUEFT = 'J' AND W.DURCHGANGNR = 1")).toInt(), 1);
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM ERGEBNISMELDUNGHEADER WHERE GEPRUEFT = 'J'")).toInt(), 3);

    // The reports still missing up to the day of round 3: "Ansicht" -> "Fehlende
    // Ergebnismeldungen", the day typed on the date dialog's calendar, Enter takes it.
    AppFixture::whenModal<TfrDatumauswahl>([](TfrDatumauswahl *dialog) {
        auto *days = dialog->Calendar->findChild<QAbstractItemView *>();
        ASSERT_NE(days, nullptr);
        Activate(dialog);
        days->setFocus();
        QTest::keyClicks(days, kRoundDays[2].toString(QStringLiteral("ddMMyyyy")));
        QTest::keyClick(days, Qt::Key_Return);
    });
    const QString missing = previewByKeysToPdf(
        [&] { chooseFromMenu(entry->menuBar(), {QStringLiteral("Ansicht"), QStringLiteral("Fehlende Ergebnismeldungen")}); },
        QStringLiteral("WelcheErgebnismeldungFehlt"));
    EXPECT_EQ(missing.count(kRoundDays[2].toString(QStringLiteral("dd.MM.yyyy"))), 2) << missing.toStdString();
    EXPECT_FALSE(missing.contains(kRoundDays[0].toString(QStringLiteral("dd.MM.yyyy")))) << missing.toStdString();
    EXPECT_FALSE(missing.contains(kRoundDays[1].toString(QStringLiteral("dd.MM.yyyy")))) << missing.toStdString();
    closeActive();

    ASSERT_NO_FATAL_FAILURE(evaluateAndVoid(saison));

    // The ranking of all shooters, saved from its preview.
    {
        const QString ranking = saveRankingFromPreview(app.home.file(QStringLiteral("Eigene Dateien/Rangliste Runde 1")));
        EXPECT_TRUE(ranking.contains(QStringLiteral("Einzelrang Durchschnitt aller Schützen"))) << ranking.toStdString();
        EXPECT_TRUE(ranking.contains(QStringLiteral("Mindeststarts: 1"))) << ranking.toStdString();
        for (const Club &club : {kClubs[1], kClubs[2], kClubs[3]})
            EXPECT_TRUE(ranking.contains(QString::fromUtf8(club.shooter))) << club.shooter << "\n" << ranking.toStdString();
    }

    // The clubs' companion program gets the current passes and the regular shooters of round 1.
    const QStringList update = publishDataUpdate();
    ASSERT_EQ(update.value(16), QStringLiteral("[Stammschuetzen]")) << update.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(update.first().startsWith(QStringLiteral("1200101;Amann"))) << update.first().toStdString();
    EXPECT_EQ(update.size() - 17, data.value(QStringLiteral(
        "SELECT COUNT(DISTINCT E.PASS_ID) FROM ERGEBNISMELDUNG E JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) "
        "JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) WHERE W.DURCHGANGNR = 1 AND E.ST = 'J'")).toInt());

    // The results website gets the season: its two reports of round 1 among the pairings.
    app.user.clear();
    const QByteArray script = publishWebsite();
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
    EXPECT_TRUE(script.startsWith(QStringLiteral("DELETE FROM rwk_saisonen WHERE SAISONID = '2026-1.10-%1';\r\n").arg(saison).toUtf8()))
        << script.left(200).toStdString();
    EXPECT_EQ(script.count("INSERT INTO rwk_paarungen "), 4);
    EXPECT_EQ(script.count("INSERT INTO rwk_terminplan "), 12);
    for (const QVariantMap &report : data.rows(QStringLiteral("SELECT HEIM_RINGE, GAST_RINGE FROM ERGEBNISMELDUNGHEADER "
                                                             "WHERE SAISON_ID = :P1"), {saison})) {
        const QString rings = QStringLiteral(",%1,%2,").arg(report.value(QStringLiteral("HEIM_RINGE")).toDouble(), 0, 'f', 2)
                                  .arg(report.value(QStringLiteral("GAST_RINGE")).toDouble(), 0, 'f', 2);
        EXPECT_TRUE(script.contains(rings.toUtf8())) << rings.toStdString() << "\n" << script.toStdString();
    }

    // Both clubs of a round-3 match send their files; the pool imports them.
    ASSERT_NO_FATAL_FAILURE(importReportFiles(saison));

    // The clubs' companion program mails its reports; they are fetched for the pool's import.
    app.user.clear();
    ASSERT_NO_FATAL_FAILURE(downloadReports(QStringLiteral("RWK-Meldung [1201,Adler,1,1.10,2026]"),
                                            MldImport::SeasonFolderName(kSeason, 2026)));

    // A shooter of one club gets the right to shoot for another.
    ASSERT_NO_FATAL_FAILURE(createSecondClub(kClubs[0], kClubs[1], QStringLiteral("1.10")));
}

// The official types into a district and ends the program before posting: "Beenden" asks as
// closing the window would; No keeps the program and what was typed, Yes ends without storing it.
TEST_F(Acceptance, EndingTheProgramAsksBeforeAnUnpostedEditIsLost)
{
    ASSERT_NO_FATAL_FAILURE(login());
    ASSERT_NO_FATAL_FAILURE(createDistrict(QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("Schwaben")));
    auto *w = open<TfrGaue>("acGaue");
    ASSERT_NE(w, nullptr);
    Click(w->acBearbeiten);
    Click(w->acAnsichtWechseln);
    Type(w, QStringLiteral("GAU"), QStringLiteral("Oberschwaben"));

    app.user.clear();
    app.user.questionAnswers = {false};
    Click(main->action(QStringLiteral("acBeenden")));
    EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{TfrBaseChild::kDiscardQuestion});
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(main->mdiArea->activeSubWindow()->widget(), w);
    EXPECT_TRUE(w->qr1->isEditing());

    app.user.clear();
    app.user.questionAnswers = {true};
    Click(main->action(QStringLiteral("acBeenden")));
    EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{TfrBaseChild::kDiscardQuestion});
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(main->mdiArea->subWindowList().isEmpty());
    EXPECT_EQ(data.value(QStringLiteral("SELECT GAU FROM GAUE WHERE GAUNR = 12")).toString(), QStringLiteral("Schwaben"));
}

// "Ligen" by the keys alone: the tree to a team, the club fields, Ctrl+F searches the team's
// club, its number typed and Enter find the club, Ctrl+S stores it. A second search, left to a
// key move in the tree, sets no club: the fields show the next team's club.
TEST_F(Acceptance, TheClubOfATeamIsChosenByItsSearchFromTheKeyboard)
{
    app.connect();
    const int saison = data.saison(QStringLiteral("RWK 2026"), 2026);
    const int gau = data.value(QStringLiteral("SELECT GAU_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
    int clubs[3];
    for (int c = 0; c < 3; ++c) {
        clubs[c] = data.verein(QString::fromUtf8(kClubs[c].nr).toInt(), QString::fromUtf8(kClubs[c].kurzname));
        data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = :P1, VEREIN = :P2 WHERE VEREIN_ID = :P3"),
                  {gau, QString::fromUtf8(kClubs[c].name), clubs[c]});
    }
    const int gruppe = data.gruppe(data.liga(saison, QStringLiteral("Kreisliga"), 1), QStringLiteral("Gruppe A"), 1);
    const int adler = data.mannschaft(gruppe, clubs[0], 1, 1);
    const int biber = data.mannschaft(gruppe, clubs[1], 1, 2);
    data.exec(QStringLiteral("UPDATE EINSTELLUNGEN SET ACTIVESAISON_ID = :P1"), {saison});
    dmH->Disconnect();
    ASSERT_NO_FATAL_FAILURE(login());
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(main->menuBar(), {QStringLiteral("Geschäftsbereiche"), QStringLiteral("Stammdaten"),
                                                             QStringLiteral("Ligen")}));
    QMdiSubWindow *frame = main->mdiArea->activeSubWindow();
    ASSERT_NE(frame, nullptr);
    auto *w = qobject_cast<TfrLigen *>(frame->widget());
    ASSERT_NE(w, nullptr);
    auto teamClub = [this](int team) {
        return data.value(QStringLiteral("SELECT VEREIN_ID FROM MANNSCHAFTEN WHERE MANNSCHAFT_ID = :P1"), {team}).toInt();
    };
    auto tabTo = [this](QWidget *target) {
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
            press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target) << "Tab never reached " << target->objectName().toStdString();
    };
    auto nodeText = [w] { return w->VST->currentItem() ? w->VST->currentItem()->text(0).trimmed() : QString(); };

    ASSERT_NO_FATAL_FAILURE(tabTo(w->VST));
    for (int i = 0; i < 5 && nodeText() != QStringLiteral("Biber, 1"); ++i)
        press(Qt::Key_Down);
    ASSERT_EQ(nodeText(), QStringLiteral("Biber, 1"));
    ASSERT_NO_FATAL_FAILURE(tabTo(w->edVereinsNr));
    EXPECT_EQ(w->edVereinsNr->text(), QStringLiteral("1202"));
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(w->qrVerein->state(), EditableQuery::State::Search);
    EXPECT_TRUE(w->edVereinsNr->text().isEmpty());
    typeKeys(QStringLiteral("1203"));
    press(Qt::Key_Return);
    EXPECT_EQ(w->qr3->state(), EditableQuery::State::Edit);
    EXPECT_EQ(w->edVerein->text(), QString::fromUtf8(kClubs[2].name));
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->qr3->state(), EditableQuery::State::Browse);
    EXPECT_EQ(teamClub(biber), clubs[2]);
    EXPECT_EQ(nodeText(), QStringLiteral("Dachs, 1")) << "the tree shows the team with its club";

    // The search is left open; the tree moves up to Adler's team.
    press(Qt::Key_F, Qt::ControlModifier);
    typeKeys(QStringLiteral("1202"));
    ASSERT_NO_FATAL_FAILURE(tabTo(w->VST));
    ASSERT_EQ(w->qrVerein->state(), EditableQuery::State::Search);
    press(Qt::Key_Up);
    EXPECT_EQ(nodeText(), QStringLiteral("Adler, 1"));
    EXPECT_EQ(w->qrVerein->state(), EditableQuery::State::Browse) << "the move ended the search";
    EXPECT_EQ(w->edVereinsNr->text(), QStringLiteral("1201"));
    press(Qt::Key_Return);
    EXPECT_EQ(w->qr3->state(), EditableQuery::State::Browse);
    EXPECT_EQ(teamClub(adler), clubs[0]);
    EXPECT_EQ(teamClub(biber), clubs[2]);
    closeActive();
}

// The administrator adds users in the grid of "Benutzer": password, name, short sign and level,
// one cell after the other. A new user is an ordinary one unless "Admin" is chosen; a user of an
// older database without a level shows no level and is stored as an ordinary one. Each then logs
// in with the level given.
TEST_F(Acceptance, AnAdministratorAddsUsersInTheGridAndEachLogsInWithItsLevel)
{
    ASSERT_NO_FATAL_FAILURE(login());
    data.exec(QStringLiteral("INSERT INTO BENUTZER (BENUTZERID, PASSWORT, USERNAME, KURZZEICHEN) "
                             "VALUES (GEN_ID(GEN_BENUTZER_ID, 1), :P1, 'Altbestand', 'AB')"),
              {HashPasswort(QStringLiteral("Alt123"))});
    auto *w = open<TfrBenutzer>("acBenutzer");
    ASSERT_NE(w, nullptr);
    const auto levelEditor = [w]() -> QComboBox * {
        for (auto *combo : w->gr1->viewport()->findChildren<QComboBox *>())
            if (combo->isVisible())
                return combo;
        return nullptr;
    };
    const auto addUser = [&](const QString &password, const QString &name, const QString &sign, const QString &level) {
        Click(w->acEinfuegen);
        ASSERT_TRUE(w->gridVisible()) << "the new row is typed into the grid";
        ASSERT_EQ(w->qr1->state(), EditableQuery::State::Insert);
        TypeCell(w->gr1, password, true);
        TypeCell(w->gr1, name, true);
        TypeCell(w->gr1, sign, true);
        QComboBox *combo = levelEditor();
        ASSERT_NE(combo, nullptr) << "the level is chosen in its cell";
        EXPECT_EQ(combo->currentText(), QStringLiteral("Jeder")) << "a new user starts as an ordinary one";
        if (level != combo->currentText())
            TypeCell(w->gr1, level, false);
        EXPECT_EQ(combo->currentText(), level);
        confirm(w);
        EXPECT_TRUE(w->gridVisible());
    };
    ASSERT_NO_FATAL_FAILURE(addUser(QStringLiteral("Anna123"), QStringLiteral("Anna Berger"), QStringLiteral("ABE"), QStringLiteral("Jeder")));
    ASSERT_NO_FATAL_FAILURE(addUser(QStringLiteral("Chef456"), QStringLiteral("Carl Chef"), QStringLiteral("CC"), QStringLiteral("Admin")));

    // "Einfügen" and then "Verwerfen" leaves the grid as it was.
    Click(w->acEinfuegen);
    Click(w->acVerwerfen);
    EXPECT_TRUE(w->gridVisible());
    EXPECT_EQ(w->qr1->rowCount(), 3);

    // The user without a level: an empty cell whose choice shows no level; stored, it is an ordinary one.
    const int old = RowOf(w->gr1, QStringLiteral("USERNAME"), QStringLiteral("Altbestand"));
    ASSERT_GE(old, 0);
    const auto shownLevel = [w](int row) {
        struct DelegateProbe : QStyledItemDelegate {
            using QStyledItemDelegate::initStyleOption;
        };
        const QModelIndex cell = w->qr1->index(row, w->qr1->columnIndex(QStringLiteral("PRGKEY")));
        auto *delegate = static_cast<QStyledItemDelegate *>(w->gr1->itemDelegateForIndex(cell));
        QStyleOptionViewItem option;
        (delegate->*(&DelegateProbe::initStyleOption))(&option, cell);
        return option.text;
    };
    EXPECT_EQ(shownLevel(RowOf(w->gr1, QStringLiteral("USERNAME"), QStringLiteral("Anna Berger"))), QStringLiteral("Jeder"));
    EXPECT_EQ(shownLevel(RowOf(w->gr1, QStringLiteral("USERNAME"), QStringLiteral("Carl Chef"))), QStringLiteral("Admin"));
    EXPECT_EQ(shownLevel(old), QString());
    ClickCell(w->gr1, old, QStringLiteral("PRGKEY"));
    Click(w->acBearbeiten);
    QTest::keyClick(w->gr1, Qt::Key_F2);
    QComboBox *combo = levelEditor();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), -1) << combo->currentText().toStdString();
    confirm(w);
    closeActive();

    const auto stored = data.rows(QStringLiteral("SELECT USERNAME, KURZZEICHEN, PRGKEY, PASSWORT FROM BENUTZER ORDER BY BENUTZERID"));
    ASSERT_EQ(stored.size(), 3);
    const std::tuple<const char *, const char *, int> expected[] = {{"Altbestand", "AB", 10}, {"Anna Berger", "ABE", 10}, {"Carl Chef", "CC", 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stored[i].value(QStringLiteral("USERNAME")).toString(), QString::fromUtf8(std::get<0>(expected[i])));
        EXPECT_EQ(stored[i].value(QStringLiteral("KURZZEICHEN")).toString(), QString::fromUtf8(std::get<1>(expected[i])));
        EXPECT_EQ(stored[i].value(QStringLiteral("PRGKEY")), QVariant(std::get<2>(expected[i])));
        EXPECT_TRUE(IsPasswortHash(stored[i].value(QStringLiteral("PASSWORT")).toString()));
    }

    // Each logs in with the level given: only the administrator opens the users.
    const std::tuple<const char *, const char *, bool> logins[] = {
        {"Anna123", "Anna Berger", false}, {"Chef456", "Carl Chef", true}, {"Alt123", "Altbestand", false}};
    for (const auto &[password, name, admin] : logins) {
        SCOPED_TRACE(name);
        AppFixture::whenModal<TfrPaswort>([password = QString::fromUtf8(password)](TfrPaswort *d) {
            QTest::keyClicks(d->edPasswort, password);
            Click(d->btnAnmelden);
            if (d->isVisible()) {
                ADD_FAILURE() << "login refused";
                d->btnAbbrechen->click();
            }
        });
        Click(main->action(QStringLiteral("acAnmelden")));
        ASSERT_EQ(CurrentUser.Username, QString::fromUtf8(name));
        app.user.clear();
        Click(main->action(QStringLiteral("acBenutzer")));
        QMdiSubWindow *sub = main->mdiArea->activeSubWindow();
        EXPECT_EQ(sub && qobject_cast<TfrBenutzer *>(sub->widget()), admin);
        EXPECT_EQ(app.user.texts(QStringLiteral("information")),
                  admin ? QStringList() : QStringList{QStringLiteral("Für diese aktion haben Sie keine Berechtigung")});
        closeActive();
    }
}

// A failed upload of an exchange window is announced as the kind of message it is: an error the
// official acknowledges, unless its words are a notice of their own (the website's script).
namespace {
// The program's messages and questions as their real boxes, answered by the keys; each text is
// noted by the scripted user, which answers again once this is gone. A box takes the focus from
// the window behind it and gives it back when it closes, as it does for a user.
class ShownMessages : public UserInteraction
{
public:
    explicit ShownMessages(ScriptedUser &notes) : m_notes(notes) { SetUserInteraction(this); }
    ~ShownMessages() override { SetUserInteraction(&m_notes); }

    void information(const QString &text) override
    {
        m_notes.information(text);
        m_real.information(text);
    }
    void error(const QString &text) override
    {
        m_notes.error(text);
        m_real.error(text);
    }
    void warning(const QString &text) override
    {
        m_notes.warning(text);
        m_real.warning(text);
    }
    bool question(const QString &text, bool defaultYes) override
    {
        m_notes.shown.push_back({QStringLiteral("question"), text});
        return m_real.question(text, defaultYes);
    }
    bool warningQuestion(const QString &text, bool defaultYes) override
    {
        m_notes.shown.push_back({QStringLiteral("warningQuestion"), text});
        return m_real.warningQuestion(text, defaultYes);
    }
    Answer questionYesNoCancel(const QString &text) override
    {
        m_notes.shown.push_back({QStringLiteral("question"), text});
        return m_real.questionYesNoCancel(text);
    }
    bool getText(const QString &title, const QString &label, QString &value) override { return m_notes.getText(title, label, value); }
    QString getOpenFileName(const QString &title, const QString &dir, const QString &filter) override
    {
        return m_notes.getOpenFileName(title, dir, filter);
    }
    QString getSaveFileName(const QString &title, const QString &dir, const QString &filter) override
    {
        return m_notes.getSaveFileName(title, dir, filter);
    }
    QString getExistingDirectory(const QString &title, const QString &dir) override { return m_notes.getExistingDirectory(title, dir); }
    int chooseItem(const QString &title, const QString &label, const QStringList &items, int current) override
    {
        return m_notes.chooseItem(title, label, items, current);
    }
    Qt::KeyboardModifiers keyboardModifiers() override { return m_real.keyboardModifiers(); }
    void beep(int kind) override { m_notes.beep(kind); }
    void shellOpen(const QString &target) override { m_notes.shellOpen(target); }

private:
    ScriptedUser &m_notes;
    DialogUserInteraction m_real;
};
} // namespace

// District 12, a league of two groups: Adler 1 meets Biber 1 in group A, Adler 2 meets Dachs 1
// in group B. Adler's 1200104 and 1200105 shot round 1 for Adler 1, 1200105 round 2 for Adler 2
// as well; 1200109 is blocked.
class KeyboardAcceptance : public Acceptance
{
protected:
    void SetUp() override
    {
        Acceptance::SetUp();
        app.connect();
        const int saison = data.saison(QStringLiteral("RWK 2026"), 2026);
        data.exec(QStringLiteral("UPDATE GAUE SET GAUNR = 12"));
        const int gau = data.value(QStringLiteral("SELECT GAU_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        const int liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
        const int groups[2] = {data.gruppe(liga, QStringLiteral("Gruppe A"), 1), data.gruppe(liga, QStringLiteral("Gruppe B"), 2)};
        data.exec(QStringLiteral("UPDATE LIGENGRUPPEN SET ANZAHLVEREINE = 2, WOCHENTAG = 7"));
        int clubs[3];
        const char *names[] = {"Adler", "Biber", "Dachs"};
        for (int c = 0; c < 3; ++c) {
            clubs[c] = data.verein(1201 + c, QString::fromLatin1(names[c]));
            data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = :P1 WHERE VEREIN_ID = :P2"), {gau, clubs[c]});
            for (int i = 1; i <= 5; ++i)
                passes[1200100 + 100 * c + i] =
                    data.pass(1200100 + 100 * c + i, clubs[c], QStringLiteral("%1%2").arg(QString::fromLatin1(names[c])).arg(i), QStringLiteral("Eva"));
        }
        passes[1200109] = data.pass(1200109, clubs[0], QStringLiteral("Gesperrt"), QStringLiteral("Gerd"));
        data.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (1, 1200109, 'Doppelpass')"));
        const QDate day(2026, 10, 3);
        const int adler1 = data.mannschaft(groups[0], clubs[0], 1, 1);
        const int biber1 = data.mannschaft(groups[0], clubs[1], 1, 2);
        const int adler2 = data.mannschaft(groups[1], clubs[0], 2, 1);
        const int dachs1 = data.mannschaft(groups[1], clubs[2], 1, 2);
        const int matchA = data.wettkampf(groups[0], 1, day, adler1, biber1);
        data.wettkampf(groups[1], 1, day, adler2, dachs1);
        data.wettkampf(groups[0], 2, day.addDays(7), biber1, adler1);
        const int matchB2 = data.wettkampf(groups[1], 2, day.addDays(7), dachs1, adler2);
        // 1200105 shot round 2 for Adler 2 already: a start outside the group he is fixed in.
        data.start(data.header(matchB2), passes[1200105], 'G', 370, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J"));
        const int report = data.header(matchA);
        data.start(report, passes[1200104], 'H', 375, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"));
        data.start(report, passes[1200105], 'H', 375, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J"));
        data.exec(QStringLiteral("UPDATE EINSTELLUNGEN SET ACTIVESAISON_ID = :P1, CHECKFESTLIGAQUER = 'J', CHECKINNERHALBLIGA = 'J'"),
                  {saison});
        dmH->Disconnect();
        // A box or dialog no step of the test expects fails the test instead of waiting for ever.
        watchdog.setInterval(500);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal != waitingModal) {
                waitingModal = modal;
                waitingSince.start();
                return;
            }
            if (!waitingSince.hasExpired(8000))
                return;
            const auto *box = qobject_cast<QMessageBox *>(modal);
            ADD_FAILURE() << "nobody answered " << modal->objectName().toStdString() << " "
                          << (box ? box->text() : modal->windowTitle()).toStdString();
            if (auto *base = qobject_cast<TfrBase *>(modal))
                base->setModalResult(TfrBase::mrCancel);
            else
                modal->close();
        });
        watchdog.start();
    }

    QTimer watchdog;
    QPointer<QWidget> waitingModal;
    QElapsedTimer waitingSince;

    // Answers each dialog of type Dialog that shows while the answerer lives with the next of
    // the lists of keys (the last list again once they are used up), pressed one by one while
    // the dialog has the keyboard and is open. Notes for each dialog the key that closed it.
    template <typename Dialog>
    struct Answerer {
        QTimer timer;
        QList<int> closedBy; // per dialog shown: the index of the key that closed it, -1 for none
    };
    template <typename Dialog>
    std::unique_ptr<Answerer<Dialog>> answer(QList<QList<QKeyCombination>> keys)
    {
        auto answerer = std::make_unique<Answerer<Dialog>>();
        Answerer<Dialog> *a = answerer.get();
        a->timer.setInterval(20);
        QObject::connect(&a->timer, &QTimer::timeout, [this, a, keys]() mutable {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->property("tnxAnswered").toBool())
                return;
            dialog->setProperty("tnxAnswered", true);
            const QList<QKeyCombination> these = keys.size() > 1 ? keys.takeFirst() : keys.value(0);
            const QPointer<Dialog> open(dialog);
            int closedBy = -1;
            activate(dialog);
            for (int i = 0; i < these.size() && closedBy < 0; ++i) {
                press(these[i].key(), these[i].keyboardModifiers());
                // A button's key shows the button pressed for a moment before it acts.
                if (QTest::qWaitFor([&open] { return !open || !open->isVisible(); }, 1000))
                    closedBy = i;
            }
            a->closedBy << closedBy;
        });
        a->timer.start();
        return answerer;
    }

    // "Erfassen" -> "Ergebnismeldung" by its keys.
    TfrErgebnisMeldung *openResultEntry()
    {
        chooseFromMenu(main->menuBar(), {QStringLiteral("Erfassen"), QStringLiteral("Ergebnismeldung")});
        QMdiSubWindow *frame = main->mdiArea->activeSubWindow();
        return frame ? qobject_cast<TfrErgebnisMeldung *>(frame->widget()) : nullptr;
    }

    // The cell shows the pass number with the district's "120" kept; `selected` is what the next
    // digits replace, the caret at the end.
    void expectPassCell(const QString &text, const QString &selected)
    {
        // The window behind a box that just closed gets the keyboard back from the window manager.
        (void)QTest::qWaitFor([] { return FocusedEdit() != nullptr; }, 2000);
        QLineEdit *edit = FocusedEdit();
        ASSERT_NE(edit, nullptr) << "the pass number's cell is not open";
        EXPECT_EQ(edit->text(), text);
        EXPECT_EQ(edit->selectedText(), selected);
        EXPECT_EQ(edit->cursorPosition(), text.size());
    }

    QMap<int, int> passes;
};

// The official types pass numbers the checks refuse, and rows a rule dialog lets through only
// when asked. After each box or dialog the cell keeps the district's "120" and the next digits
// go behind it: a refused number has its own digits selected to be typed over, a new row shows
// "120" with the caret after it. Enter never takes a violation over; Escape cancels it, its key
// (Alt+D) or "Ja" takes it over.
TEST_F(KeyboardAcceptance, RefusalsAndRuleDialogsKeepTheDistrictsDigitsForTheNextKeys)
{
    ShownMessages shownMessages(app.user);
    ScriptedUser &messages = app.user;
    login();
    const auto checkModule = CreateCheckModule(*dmH);
    TfrErgebnisMeldung *entry = openResultEntry();
    ASSERT_NE(entry, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseMatch(entry, 1, 0));
    ASSERT_EQ(entry->qrHErgebnisMeldung->rowCount(), 2) << "Adler 1's report of round 1";
    for (int i = 0; i < 12 && QApplication::focusWidget() != entry->grH; ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), entry->grH) << "Tab reaches the home rows";
    press(Qt::Key_Insert);
    ASSERT_NO_FATAL_FAILURE(expectPassCell(QStringLiteral("120"), QString()));

    // Blocked, already in the report, unknown: each box closed with Enter, the right number typed over.
    struct Refusal {
        const char *name, *typed, *message;
    };
    const Refusal refusals[] = {
        {"blocked", "0109", "Der Schütze 1200109-Gesperrt, Gerd ist gesperrt!"},
        {"duplicate", "0104", "ist bereits in der aktuellen Ergebnismeldung vorhanden"},
        {"unknown", "0199", "PassNr nicht vorhanden"},
    };
    int stored = 2;
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        messages.clear();
        typeKeys(QString::fromLatin1(r.typed));
        const auto boxes = answer<QMessageBox>({{QKeyCombination(Qt::Key_Return)}});
        press(Qt::Key_Return);
        EXPECT_EQ(boxes->closedBy, QList<int>{0}) << "Enter closes the notice";
        const QStringList shown = messages.texts(QStringLiteral("information"));
        ASSERT_EQ(shown.size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown.first().contains(QString::fromUtf8(r.message))) << shown.first().toStdString();
        ASSERT_NO_FATAL_FAILURE(expectPassCell(QStringLiteral("120") + QString::fromLatin1(r.typed), QString::fromLatin1(r.typed)));
        typeKeys(QStringLiteral("010%1").arg(stored - 1));
        press(Qt::Key_Return);
        ASSERT_EQ(entry->grH->query()->column(entry->grH->currentIndex().column()).name, QStringLiteral("RINGE"));
        typeKeys(QStringLiteral("371"));
        press(Qt::Key_Insert);
        ++stored;
        ASSERT_EQ(entry->qrHErgebnisMeldung->rowCount(), stored + 1) << "the rows stored and the new one";
        ASSERT_NO_FATAL_FAILURE(expectPassCell(QStringLiteral("120"), QString()));
    }
    press(Qt::Key_Escape);

    // Group B's match (F6, Down): Adler 2's report, created with Shift+Ins.
    press(Qt::Key_F6);
    press(Qt::Key_Down);
    ASSERT_EQ(entry->cbGruppe->currentText(), QStringLiteral("Gruppe B"));
    ASSERT_NO_FATAL_FAILURE(chooseMatch(entry, 1, 0));
    press(Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), entry->grH);
    press(Qt::Key_Insert);

    // 1200105 is fixed in group A and shot for Adler 2 in group B: the fixed-league dialog. Enter
    // leaves it open and Escape cancels: the number is typed again. Its key (Alt+D) takes the
    // row over, the rings follow, the next row opens.
    {
        const auto dialogs = answer<TfrStartFestQuer>(
            {{QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Escape)}, {QKeyCombination(Qt::AltModifier, Qt::Key_D)}});
        typeKeys(QStringLiteral("0105"));
        press(Qt::Key_Return);
        ASSERT_EQ(dialogs->closedBy, QList<int>{1}) << "Enter took the violation over, or Escape did not cancel it";
        EXPECT_TRUE(entry->qrHErgebnisMeldung->isEditing()) << "cancelled, the row stays open";
        ASSERT_NO_FATAL_FAILURE(expectPassCell(QStringLiteral("1200105"), QStringLiteral("0105")));
        press(Qt::Key_Return);
        ASSERT_EQ(dialogs->closedBy, (QList<int>{1, 0})) << "Alt+D took the row over";
        ASSERT_EQ(entry->grH->query()->column(entry->grH->currentIndex().column()).name, QStringLiteral("RINGE"));
        typeKeys(QStringLiteral("368"));
        press(Qt::Key_Insert);
        for (int i = 2; i < dialogs->closedBy.size(); ++i)
            EXPECT_EQ(dialogs->closedBy[i], 0) << "Alt+D";
    }
    EXPECT_EQ(data.value(QStringLiteral("SELECT RINGE FROM ERGEBNISMELDUNG WHERE TEMP_PASSNR = 1200105 AND ERGEBNISTYP = 'H' "
                                        "AND RINGE = 368")).toInt(), 368);
    ASSERT_NO_FATAL_FAILURE(expectPassCell(QStringLiteral("120"), QString()));

    // Without the fixed-league check, 1200104's start for Adler 1 asks the within-league
    // question once his rings are in: Enter answers No and the row stays; "Ja" takes it over.
    data.exec(QStringLiteral("UPDATE EINSTELLUNGEN SET CHECKFESTLIGAQUER = 'N'"));
    dmH->qrEinstellungen->refresh();
    {
        messages.clear();
        const auto boxes = answer<QMessageBox>({{QKeyCombination(Qt::Key_Return)}, {QKeyCombination(Qt::AltModifier, Qt::Key_J)}});
        typeKeys(QStringLiteral("0104"));
        press(Qt::Key_Return);
        ASSERT_EQ(entry->grH->query()->column(entry->grH->currentIndex().column()).name, QStringLiteral("RINGE"));
        typeKeys(QStringLiteral("366"));
        press(Qt::Key_Insert);
        ASSERT_EQ(boxes->closedBy, QList<int>{0}) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages.texts(QStringLiteral("question")).value(0).endsWith(QStringLiteral("Prüfung:CheckInnerhalbLiga")));
        EXPECT_TRUE(entry->qrHErgebnisMeldung->isEditing()) << "No: the row stays open";
        EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM ERGEBNISMELDUNG WHERE TEMP_PASSNR = 1200104 AND RINGE = 366")).toInt(), 0);
        press(Qt::Key_Insert);
        EXPECT_EQ(boxes->closedBy, (QList<int>{0, 0})) << "Alt+J answered Ja";
    }
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM ERGEBNISMELDUNG WHERE TEMP_PASSNR = 1200104 AND RINGE = 366")).toInt(), 1);
    ASSERT_NO_FATAL_FAILURE(expectPassCell(QStringLiteral("120"), QString()));
    typeKeys(QStringLiteral("0103"));
    EXPECT_EQ(FocusedEdit()->text(), QStringLiteral("1200103"));
    press(Qt::Key_Escape);
}

// Whatever box or dialog comes up over a new row, the pass number's cell comes back as the
// official left it: the district's "120" kept and not selected, the caret after it, so that the
// next digits go on behind it.
TEST_F(KeyboardAcceptance, EveryBoxAndDialogOverANewRowKeepsTheDistrictsDigits)
{
    ShownMessages shownMessages(app.user);
    login();
    const auto checkModule = CreateCheckModule(*dmH);
    TfrErgebnisMeldung *entry = openResultEntry();
    ASSERT_NE(entry, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseMatch(entry, 1, 0));
    for (int i = 0; i < 12 && QApplication::focusWidget() != entry->grH; ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), entry->grH) << "Tab reaches the home rows";

    // The key pressed on the new row, the box or dialog it brings up, the keys that close it
    // (the picker opens searching: a first Escape ends the search, the next one the picker).
    enum class Shows { Message, PassPicker };
    struct Case {
        const char *name;
        QKeyCombination key;
        Shows shows;
        QList<QKeyCombination> answer;
        const char *kind, *text; // of the message, if one
    };
    const QKeyCombination enter(Qt::Key_Return), escape(Qt::Key_Escape), n(Qt::Key_N);
    const char *const unknown = "PassNr nicht vorhanden";
    const char *const discard = "Wollen Sie wirklich alle änderungen verwerfen?";
    const Case cases[] = {
        {"Down: no such pass", QKeyCombination(Qt::Key_Down), Shows::Message, {enter}, "information", unknown},
        {"Up: no such pass", QKeyCombination(Qt::Key_Up), Shows::Message, {enter}, "information", unknown},
        {"Ctrl+PgDown: the page switch refused", QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown), Shows::Message, {enter},
         "information", unknown},
        {"F7: the next round refused", QKeyCombination(Qt::Key_F7), Shows::Message, {enter}, "information", unknown},
        {"F3: the pass picker closed with Escape", QKeyCombination(Qt::Key_F3), Shows::PassPicker, {escape, escape}, nullptr, nullptr},
        {"F3: the pass picker closed with Ctrl+F4", QKeyCombination(Qt::Key_F3), Shows::PassPicker,
         {QKeyCombination(Qt::ControlModifier, Qt::Key_F4)}, nullptr, nullptr},
        {"Ctrl+W: not discarded", QKeyCombination(Qt::ControlModifier, Qt::Key_W), Shows::Message, {n}, "question", discard},
        {"Ctrl+F4: not discarded", QKeyCombination(Qt::ControlModifier, Qt::Key_F4), Shows::Message, {n}, "question", discard},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app.user.clear();
        press(Qt::Key_Insert);
        ASSERT_NO_FATAL_FAILURE(expectPassCell(QStringLiteral("120"), QString()));
        {
            const auto boxes = answer<QMessageBox>({c.shows == Shows::Message ? c.answer : QList<QKeyCombination>{enter}});
            const auto pickers = answer<TfrPaesse>({c.shows == Shows::PassPicker ? c.answer : QList<QKeyCombination>{escape, escape}});
            press(c.key.key(), c.key.keyboardModifiers());
            const QList<int> &shown = c.shows == Shows::Message ? boxes->closedBy : pickers->closedBy;
            const QList<int> &other = c.shows == Shows::Message ? pickers->closedBy : boxes->closedBy;
            ASSERT_EQ(shown.size(), 1) << "it came up once";
            EXPECT_EQ(shown.first(), c.answer.size() - 1) << "the answer closed it";
            EXPECT_TRUE(other.isEmpty()) << app.user.texts().join(QLatin1Char('|')).toStdString();
        }
        if (c.text) {
            EXPECT_EQ(app.user.texts(QString::fromLatin1(c.kind)), QStringList{QString::fromUtf8(c.text)});
        }
        ASSERT_EQ(main->mdiArea->activeSubWindow() ? main->mdiArea->activeSubWindow()->widget() : nullptr, entry);
        EXPECT_EQ(entry->pc1->currentIndex(), 0) << "the home page stays";
        ASSERT_TRUE(entry->qrHErgebnisMeldung->isEditing()) << "the new row stays";
        ASSERT_NO_FATAL_FAILURE(expectPassCell(QStringLiteral("120"), QString()));
        typeKeys(QStringLiteral("020007"));
        ASSERT_NE(FocusedEdit(), nullptr);
        EXPECT_EQ(FocusedEdit()->text(), QStringLiteral("120020007"));
        press(Qt::Key_Escape);
        ASSERT_FALSE(entry->qrHErgebnisMeldung->isEditing()) << "Escape gives the row up";
        ASSERT_EQ(QApplication::focusWidget(), entry->grH);
    }
}

// The three violation dialogs by their keys: Enter takes nothing over and leaves the dialog
// open, Escape cancels it, Alt with the accept button's letter takes the row over.
TEST_F(KeyboardAcceptance, ViolationDialogsTakeARowOverOnlyByTheirKey)
{
    app.connect();
    EditableQuery rows(dmH->coTNLX);
    rows.setSql(QStringLiteral(
        "SELECT CAST(1200101 AS INTEGER) AS PASSNR, CAST('Adler1, Eva' AS VARCHAR(60)) AS SCHUETZE, CAST(1201 AS INTEGER) AS VEREINSNR, "
        "CAST('Kreisliga 1' AS VARCHAR(40)) AS LIGA, CAST('Kreisliga 2' AS VARCHAR(40)) AS FEHLER, CAST(371 AS DOUBLE PRECISION) AS RINGE, "
        "CAST(3 AS INTEGER) AS DURCHGANGNR, CAST('2026-10-17' AS DATE) AS WETTKAMPFTAG, CAST('Kreisliga' AS VARCHAR(40)) AS BEZEICHNUNG "
        "FROM RDB$DATABASE"));
    rows.open();
    struct Case {
        const char *dialog;
        std::function<std::unique_ptr<TfrRegelverstoss>()> make;
        QKeyCombination accept;
    };
    const Case cases[] = {
        {"Start unterhalb", [&] { return std::make_unique<TfrStartUnterhalb>(rows, TfrStartUnterhalb::kDefaultText); },
         QKeyCombination(Qt::AltModifier, Qt::Key_D)},
        {"frStartFestQuer", [&] { return std::make_unique<TfrStartFestQuer>(rows); }, QKeyCombination(Qt::AltModifier, Qt::Key_D)},
        {"Analyse Startberechtigung", [&] { return std::make_unique<TfrAnalyseStartOberharb>(rows); },
         QKeyCombination(Qt::AltModifier, Qt::Key_Udiaeresis)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog);
        for (const auto &[keys, closedBy, result] :
             {std::tuple{QList<QKeyCombination>{QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Escape)}, 1, int(TfrBase::mrCancel)},
              std::tuple{QList<QKeyCombination>{c.accept}, 0, int(TfrBase::mrOk)}}) {
            const std::unique_ptr<TfrRegelverstoss> dialog = c.make();
            EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.dialog));
            EXPECT_EQ(QKeySequence::mnemonic(dialog->btUebernehmen->text()), QKeySequence(c.accept));
            const auto answerer = answer<TfrRegelverstoss>({keys});
            EXPECT_EQ(dialog->showModal(), result);
            EXPECT_EQ(answerer->closedBy, QList<int>{closedBy});
        }
    }
}

// Ctrl+F4 and Ctrl+W close the window the keys are in. The window below gets the keys, and once
// none is left the main window has them: F10 opens its menu and its keys act at once.
TEST_F(KeyboardAcceptance, CloseKeysHandTheKeyboardToTheWindowBelow)
{
    login();
    for (const QKeySequence &close : {QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(close.toString().toStdString());
        chooseFromMenu(main->menuBar(), {QStringLiteral("Geschäftsbereiche"), QStringLiteral("Stammdaten"), QStringLiteral("Gaue")});
        chooseFromMenu(main->menuBar(), {QStringLiteral("Geschäftsbereiche"), QStringLiteral("Stammdaten"), QStringLiteral("Vereine")});
        ASSERT_EQ(main->mdiArea->subWindowList().size(), 2);
        QMdiSubWindow *gaue = main->mdiArea->subWindowList().first();
        press(close[0].key(), close[0].keyboardModifiers());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(main->mdiArea->subWindowList().size(), 1) << "the key closed no window";
        EXPECT_EQ(main->mdiArea->activeSubWindow(), gaue);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(gaue->isAncestorOf(QApplication::focusWidget())) << "the keys go to the window below";
        press(close[0].key(), close[0].keyboardModifiers());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(main->mdiArea->subWindowList().size(), 0);

        press(Qt::Key_F10);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "F10 opened no menu";
        EXPECT_TRUE(main->menuBar()->actions().contains(menu->menuAction()));
        press(Qt::Key_Escape);
        press(Qt::Key_Escape);
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        // "Saison auswahl" (Shift+F9) at once.
        bool opened = false;
        AppFixture::whenModal<TfrAuswahlSaison>([&](TfrAuswahlSaison *d) {
            opened = true;
            d->close();
        });
        press(Qt::Key_F9, Qt::ShiftModifier);
        EXPECT_TRUE(opened) << "the main window's key did not act";
    }
}

// Districts typed in a row at the keyboard: "+" puts the keys in the first field of the new row,
// however the last row was posted, and Tab leads through the fields in their order.
TEST_F(KeyboardAcceptance, DistrictsTypedInARowLandInTheirColumns)
{
    login();
    chooseFromMenu(main->menuBar(), {QStringLiteral("Geschäftsbereiche"), QStringLiteral("Stammdaten"), QStringLiteral("Gaue")});
    QMdiSubWindow *frame = main->mdiArea->activeSubWindow();
    auto *w = frame ? qobject_cast<TfrGaue *>(frame->widget()) : nullptr;
    ASSERT_NE(w, nullptr);
    const struct {
        const char *bezirk, *gau, *name;
    } rows[] = {{"1", "6", "Gau Nordheide"}, {"1", "7", "Gau Lüneburger Heide"}};
    for (const auto &row : rows) {
        Click(w->acEinfuegen);
        typeKeys(QString::fromUtf8(row.bezirk));
        press(Qt::Key_Tab);
        typeKeys(QString::fromUtf8(row.gau));
        press(Qt::Key_Tab);
        typeKeys(QString::fromUtf8(row.name));
        press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(w->qr1->state(), EditableQuery::State::Browse) << app.user.texts().join(QLatin1Char('|')).toStdString();
    }
    for (const auto &row : rows) {
        const QVariantMap stored = data.rows(QStringLiteral("SELECT BEZIRKNR, GAUNR FROM GAUE WHERE GAU = :P1"),
                                             {QString::fromUtf8(row.name)})
                                       .value(0);
        EXPECT_EQ(stored.value(QStringLiteral("BEZIRKNR")).toString(), QString::fromUtf8(row.bezirk)) << row.name;
        EXPECT_EQ(stored.value(QStringLiteral("GAUNR")).toString(), QString::fromUtf8(row.gau)) << row.name;
    }
}

// The row the official sees is the row that is edited. In the districts a number typed and Down
// store the row and go on to the next; a district number another district has is refused on Up
// and on Ctrl+Home, the cursor stays in the row and the digits typed next go into its cell.
// Closing the window with a cell open asks first and "Nein" keeps the typed text; a menu opened
// and closed with Escape gives the keys back to the cell. In the result entry rings the league
// does not allow keep the row on Ctrl+Home; in the blocked passes a number cleared and left by Up
// asks before the row is given up.
TEST_F(KeyboardAcceptance, TheRowTheOfficialSeesIsTheRowThatIsEdited)
{
    ShownMessages shownMessages(app.user);
    ScriptedUser &messages = app.user;
    login();
    const auto checkModule = CreateCheckModule(*dmH);
    for (const auto &[nr, name] : {std::pair{21, "Gau Nord"}, std::pair{22, "Gau Sued"}, std::pair{23, "Gau West"}})
        data.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, BEZIRKNR, GAUNR, GAU) VALUES (GEN_ID(GEN_GAUE_ID, 1), 1, :P1, :P2)"),
                  {nr, QString::fromLatin1(name)});
    data.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (2, 1200101, 'Verloren')"));
    const auto district = [this](const char *name) {
        const QVariantMap row = data.rows(QStringLiteral("SELECT BEZIRKNR, GAUNR FROM GAUE WHERE GAU = :P1"), {QString::fromLatin1(name)}).value(0);
        return QStringLiteral("%1/%2").arg(row.value(QStringLiteral("BEZIRKNR")).toString(), row.value(QStringLiteral("GAUNR")).toString());
    };
    // What a grid shows under its cursor and highlights, by a column of the rows.
    const auto underCursor = [](DbGrid *grid, const char *column) {
        EditableQuery *q = grid->query();
        return q->valueAt(grid->currentIndex().row(), q->columnIndex(QString::fromLatin1(column))).toString();
    };
    const auto highlighted = [](DbGrid *grid, const char *column) {
        QStringList shown;
        for (const QModelIndex &i : grid->selectionModel()->selectedIndexes())
            shown << grid->query()->valueAt(i.row(), grid->query()->columnIndex(QString::fromLatin1(column))).toString();
        shown.removeDuplicates();
        return shown;
    };
    const auto cellHolds = [](const QString &text) {
        return QTest::qWaitFor([&text] { return FocusedEdit() && FocusedEdit()->text() == text; }, 3000);
    };

    // "Gau Nord": district 8 typed, Down stores it and goes on to "Gau Sued".
    chooseFromMenu(main->menuBar(), {QStringLiteral("Geschäftsbereiche"), QStringLiteral("Stammdaten"), QStringLiteral("Gaue")});
    QMdiSubWindow *frame = main->mdiArea->activeSubWindow();
    auto *gaue = frame ? qobject_cast<TfrGaue *>(frame->widget()) : nullptr;
    ASSERT_NE(gaue, nullptr);
    press(Qt::Key_Down);
    ASSERT_EQ(underCursor(gaue->gr1, "GAU"), QStringLiteral("Gau Nord"));
    press(Qt::Key_F2);
    typeKeys(QStringLiteral("8"));
    press(Qt::Key_Down);
    EXPECT_FALSE(gaue->qr1->isEditing());
    EXPECT_EQ(underCursor(gaue->gr1, "GAU"), QStringLiteral("Gau Sued"));
    EXPECT_EQ(highlighted(gaue->gr1, "GAU"), QStringList{QStringLiteral("Gau Sued")});
    EXPECT_EQ(district("Gau Nord"), QStringLiteral("8/21"));

    // "Gau West" given "Gau Sued"'s number: Up and Ctrl+Home are refused, the row stays.
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    ASSERT_EQ(underCursor(gaue->gr1, "GAU"), QStringLiteral("Gau West"));
    press(Qt::Key_F2);
    typeKeys(QStringLiteral("22"));
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Up), QKeyCombination(Qt::ControlModifier, Qt::Key_Home)}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        messages.clear();
        const auto boxes = answer<QMessageBox>({{QKeyCombination(Qt::Key_Return)}});
        press(key.key(), key.keyboardModifiers());
        EXPECT_EQ(boxes->closedBy, QList<int>{0});
        EXPECT_EQ(messages.texts(QStringLiteral("error")),
                  QStringList{QStringLiteral("„GAUNR“ 22 ist schon vergeben an „Gau Sued“.")});
        EXPECT_TRUE(gaue->qr1->isEditing());
        EXPECT_EQ(gaue->qr1->text(QStringLiteral("GAU")), QStringLiteral("Gau West"));
        EXPECT_EQ(underCursor(gaue->gr1, "GAU"), QStringLiteral("Gau West"));
        EXPECT_EQ(highlighted(gaue->gr1, "GAU"), QStringList{QStringLiteral("Gau West")});
        EXPECT_TRUE(cellHolds(QStringLiteral("22"))) << "the keys are not back in the cell";
    }
    press(Qt::Key_Backspace);
    typeKeys(QStringLiteral("4"));
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(district("Gau West"), QStringLiteral("1/24"));
    EXPECT_EQ(district("Gau Sued"), QStringLiteral("1/22"));
    EXPECT_EQ(district("Gau Nord"), QStringLiteral("8/21"));

    // Ctrl+W with "9" typed: "Nein" keeps the 9 in the open cell; Escape gives it up.
    press(Qt::Key_F2);
    typeKeys(QStringLiteral("9"));
    {
        messages.clear();
        const auto boxes = answer<QMessageBox>({{QKeyCombination(Qt::Key_N)}});
        press(Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(boxes->closedBy, QList<int>{0});
        EXPECT_EQ(messages.texts(QStringLiteral("question")), QStringList{TfrBaseChild::kDiscardQuestion});
        ASSERT_EQ(main->mdiArea->activeSubWindow(), frame);
        EXPECT_TRUE(cellHolds(QStringLiteral("9")));
    }
    // Escape gives the cell up, a second one the row.
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    EXPECT_FALSE(gaue->qr1->isEditing());
    EXPECT_EQ(district("Gau West"), QStringLiteral("1/24"));

    // A menu by its letter and by F10, each closed with Escape: the digits go on in the cell.
    press(Qt::Key_F2);
    typeKeys(QStringLiteral("5"));
    QAction *business = nullptr;
    for (QAction *title : main->menuBar()->actions())
        if (title->text().remove(QLatin1Char('&')) == QStringLiteral("Geschäftsbereiche"))
            business = title;
    ASSERT_NE(business, nullptr);
    const QKeySequence alt = QKeySequence::mnemonic(business->text());
    ASSERT_FALSE(alt.isEmpty());
    QString typed = QStringLiteral("5");
    for (const QKeyCombination key : {alt[0], QKeyCombination(Qt::Key_F10)}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        press(key.key(), key.keyboardModifiers());
        EXPECT_NE(QApplication::activePopupWidget(), nullptr) << "no menu opened";
        press(Qt::Key_Escape);
        EXPECT_TRUE(cellHolds(typed));
        const QString digit = typed.size() == 1 ? QStringLiteral("6") : QStringLiteral("7");
        typeKeys(digit);
        typed += digit;
        EXPECT_TRUE(cellHolds(typed));
    }
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(district("Gau West"), QStringLiteral("1/567"));
    press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(main->mdiArea->subWindowList().size(), 0);

    // The result entry: its menu "Ansicht" by Alt+A, though the main window has one too.
    TfrErgebnisMeldung *entry = openResultEntry();
    ASSERT_NE(entry, nullptr);
    press(Qt::Key_A, Qt::AltModifier);
    auto *ansicht = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(ansicht, nullptr) << "Alt+A opened no menu";
    EXPECT_TRUE(entry->menuBar()->actions().contains(ansicht->menuAction())) << ansicht->title().toStdString();
    press(Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);

    // 998 rings in Adler's first row, refused on Ctrl+End; corrected, stored.
    ASSERT_NO_FATAL_FAILURE(chooseMatch(entry, 1, 0));
    for (int i = 0; i < 12 && QApplication::focusWidget() != entry->grH; ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), entry->grH);
    ASSERT_EQ(entry->qrHErgebnisMeldung->rowCount(), 2);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    ASSERT_EQ(underCursor(entry->grH, "TEMP_PASSNR"), QStringLiteral("1200104"));
    ASSERT_EQ(entry->grH->query()->column(entry->grH->currentIndex().column()).name, QStringLiteral("RINGE"));
    press(Qt::Key_F2);
    typeKeys(QStringLiteral("998"));
    {
        messages.clear();
        const auto boxes = answer<QMessageBox>({{QKeyCombination(Qt::Key_Return)}});
        press(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(boxes->closedBy, QList<int>{0});
        const QStringList shown = messages.texts(QStringLiteral("information"));
        ASSERT_EQ(shown.size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown.first().contains(QStringLiteral("400,0 Ringe möglich!"))) << shown.first().toStdString();
    }
    EXPECT_TRUE(entry->qrHErgebnisMeldung->isEditing());
    EXPECT_EQ(underCursor(entry->grH, "TEMP_PASSNR"), QStringLiteral("1200104"));
    EXPECT_EQ(highlighted(entry->grH, "TEMP_PASSNR"), QStringList{QStringLiteral("1200104")});
    EXPECT_TRUE(cellHolds(QStringLiteral("998")));
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Backspace);
    typeKeys(QStringLiteral("371"));
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_FALSE(entry->qrHErgebnisMeldung->isEditing());
    EXPECT_EQ(underCursor(entry->grH, "TEMP_PASSNR"), QStringLiteral("1200105"));
    const auto rings = [this](int passNr) {
        return data.value(QStringLiteral("SELECT RINGE FROM ERGEBNISMELDUNG WHERE TEMP_PASSNR = :P1 AND ERGEBNISTYP = 'H'"),
                          {passNr}).toDouble();
    };
    EXPECT_EQ(rings(1200104), 371.0);
    EXPECT_EQ(rings(1200105), 375.0);
    press(Qt::Key_W, Qt::ControlModifier);

    // The blocked passes: 1200109's number cleared, Up asks; "Nein" keeps the row, "Ja" brings the
    // number back and the cursor goes up.
    chooseFromMenu(main->menuBar(), {QStringLiteral("Geschäftsbereiche"), QStringLiteral("Stammdaten"), QStringLiteral("Gesperrte Pässe")});
    frame = main->mdiArea->activeSubWindow();
    auto *blocked = frame ? qobject_cast<TfrGesperrtePaessse *>(frame->widget()) : nullptr;
    ASSERT_NE(blocked, nullptr);
    press(Qt::Key_Down);
    ASSERT_EQ(underCursor(blocked->gr1, "PASSNR"), QStringLiteral("1200109"));
    press(Qt::Key_F2);
    press(Qt::Key_Delete);
    {
        messages.clear();
        const auto boxes = answer<QMessageBox>({{QKeyCombination(Qt::Key_N)}, {QKeyCombination(Qt::AltModifier, Qt::Key_J)}});
        press(Qt::Key_Up);
        EXPECT_EQ(messages.texts(QStringLiteral("question")), QStringList{TfrBaseChild::kDiscardQuestion});
        EXPECT_TRUE(blocked->qr1->isEditing());
        EXPECT_EQ(underCursor(blocked->gr1, "GESPERRTEPAESSE_ID"), QStringLiteral("1"));
        EXPECT_EQ(highlighted(blocked->gr1, "GESPERRTEPAESSE_ID"), QStringList{QStringLiteral("1")});
        EXPECT_TRUE(cellHolds(QString()));
        press(Qt::Key_Up);
        EXPECT_EQ(boxes->closedBy, (QList<int>{0, 0}));
    }
    EXPECT_FALSE(blocked->qr1->isEditing());
    EXPECT_EQ(underCursor(blocked->gr1, "PASSNR"), QStringLiteral("1200101"));
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM GESPERRTEPAESSE WHERE PASSNR IN (1200101, 1200109)")).toInt(), 2);
    EXPECT_EQ(messages.texts(QStringLiteral("error")), QStringList());
}

TEST(FailedUploads, EachExchangeWindowAnnouncesItWithTheIconItsKindCalls)
{
    AppFixture app;
    const std::unique_ptr<TfrMain1> main = StartWithSmallSeason(app);
    ASSERT_TRUE(main);
    const QString ftpRoot = app.home.file(QStringLiteral("ftp"));
    QDir().mkpath(ftpRoot + QStringLiteral("/daten"));
    ServerProcess web(QStringLiteral("update_list_server.py"), {QStringLiteral("--root"), ftpRoot + QStringLiteral("/daten")});
    ASSERT_TRUE(web.started()) << web.errors().toStdString();
    DataHttpRoot = QStringLiteral("http://127.0.0.1:%1/rwk/").arg(web.port());
    // The data updates' account names a port nobody listens on; the website's server takes the
    // login but cannot store the script, whose name a folder holds.
    FtpHost = FtpVisHost = QStringLiteral("127.0.0.1");
    FtpPort = ClosedPort();
    FtpUser = FtpVisUser = QStringLiteral("gau");
    FtpPasswort = FtpVisPasswort = QStringLiteral("ftp-geheim");
    DataFtpRoot = QStringLiteral("/daten/");
    FtpVisRoot = QStringLiteral("/vis/");
    QDir().mkpath(ftpRoot + QStringLiteral("/vis/RWKWebseiteExport.sql"));
    ServerProcess ftp(QStringLiteral("ftp_server.py"), {QStringLiteral("--root"), ftpRoot, QStringLiteral("--user"),
                                                        QStringLiteral("gau"), QStringLiteral("--password"), QStringLiteral("ftp-geheim")});
    ASSERT_TRUE(ftp.started()) << ftp.errors().toStdString();
    FtpVisPort = ftp.port();
    QDir().mkpath(app.home.file(QStringLiteral("Vandrello/Quelle")));
    ConnectionParams templateParams;
    templateParams.path = app.home.file(QStringLiteral("Vandrello/Quelle/OFFLINEMELDER.FDB"));
    CreateCompanionTemplate(templateParams);

    const auto runChild = [&](const char *action) {
        Click(main->action(QString::fromLatin1(action)));
        QMdiSubWindow *sub = main->mdiArea->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        Click(sub->widget()->findChild<QAction *>(QStringLiteral("acExport")));
        sub->close();
        Settle();
    };
    struct Case {
        const char *window;
        std::function<void()> run;
        const char *kind;
        QString words; // the message begins with them
    };
    const Case cases[] = {
        {"Export OfflineMelder",
         [&] {
             app.user.textAnswers = {QStringLiteral("Liga")};
             runChild("acOfflineMelderExport");
         },
         "error", QStringLiteral("FEHLER: Die Vandrello-Datenbank wurde NICHT auf den Web-Server übertragen!")},
        {"Vandrello Daten-Update", [&] { runChild("acOfflineMelderUpdate"); }, "error",
         QStringLiteral("FEHLER: Das Daten-Update wurde NICHT im Internet bereitgestellt!")},
        {"WebseiteExport",
         [&] {
             AppFixture::whenModal<TfrWebseiteExport>([](TfrWebseiteExport *w) {
                 Click(w->acExport);
                 w->close();
             });
             ShowModalForm<TfrWebseiteExport>(kRechtJeder);
         },
         "information", TfrWebseiteExport::kUploadFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        app.user.clear();
        c.run();
        QStringList messages;
        for (const ScriptedUser::Shown &shown : app.user.shown)
            if (shown.kind == QLatin1String("information") || shown.kind == QLatin1String("error") || shown.kind == QLatin1String("warning"))
                messages << shown.kind + QStringLiteral(": ") + shown.text.left(c.words.size());
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.kind) + QStringLiteral(": ") + c.words});
    }
}

// Every upload enters its folder from the settings through one check: a root with a ".." is
// refused before a folder is entered or made, the window says why, and nothing goes up.
TEST(UploadRoots, EveryUploadRefusesARootThatLeavesItsFolder)
{
    AppFixture app;
    const std::unique_ptr<TfrMain1> main = StartWithSmallSeason(app);
    ASSERT_TRUE(main);
    // "/a/../b" would lead into "b".
    const QString ftpRoot = app.home.file(QStringLiteral("ftp"));
    QDir().mkpath(ftpRoot + QStringLiteral("/b"));
    ServerProcess ftp(QStringLiteral("ftp_server.py"), {QStringLiteral("--root"), ftpRoot, QStringLiteral("--user"),
                                                        QStringLiteral("gau"), QStringLiteral("--password"), QStringLiteral("ftp-geheim")});
    ServerProcess web(QStringLiteral("update_list_server.py"), {QStringLiteral("--root"), ftpRoot + QStringLiteral("/b")});
    ASSERT_TRUE(ftp.started() && web.started()) << ftp.errors().toStdString() << web.errors().toStdString();
    FtpHost = FtpVisHost = QStringLiteral("127.0.0.1");
    FtpPort = FtpVisPort = ftp.port();
    FtpUser = FtpVisUser = QStringLiteral("gau");
    FtpPasswort = FtpVisPasswort = QStringLiteral("ftp-geheim");
    FtpPassiveMode = QStringLiteral("1");
    DataHttpRoot = QStringLiteral("http://127.0.0.1:%1/rwk/").arg(web.port());
    ErgebnisseFtpRoot = QStringLiteral("/a/../b");
    DataFtpRoot = QStringLiteral("/a/../b/");
    FtpVisRoot = QStringLiteral("/a/../b");
    QDir().mkpath(app.home.file(QStringLiteral("Vandrello/Quelle")));
    ConnectionParams templateParams;
    templateParams.path = app.home.file(QStringLiteral("Vandrello/Quelle/OFFLINEMELDER.FDB"));
    CreateCompanionTemplate(templateParams);

    // The upload dialog of the result tables and evaluations: "Senden", then its protocol.
    const auto sendInDialog = [](QString &said) {
        AppFixture::whenModal<TfrFTPTransfer>([&said](TfrFTPTransfer *d) {
            d->acSenden->trigger();
            said = d->moProtokoll->toPlainText();
            d->acBeenden->trigger();
        });
    };
    // An exchange window of the main window's MDI area: "Export", then its status line.
    const auto exportInChild = [&](const char *action, const std::function<QString(QWidget *)> &status) {
        Click(main->action(QString::fromLatin1(action)));
        QMdiSubWindow *sub = main->mdiArea->activeSubWindow();
        if (!sub)
            return QStringLiteral("no window");
        Click(sub->widget()->findChild<QAction *>(QStringLiteral("acExport")));
        const QString said = status(sub->widget());
        sub->close();
        Settle();
        return said;
    };
    struct Case {
        const char *upload;
        std::function<QString()> run; // what the window said besides its messages
    };
    const Case cases[] = {
        {"Ergebnistabelle",
         [&] {
             QString said;
             Click(main->action(QStringLiteral("acErgebnisMeldung")));
             QMdiSubWindow *sub = main->mdiArea->activeSubWindow();
             auto *entry = sub ? qobject_cast<TfrErgebnisMeldung *>(sub->widget()) : nullptr;
             if (!entry)
                 return QStringLiteral("no window");
             app.user.questionAnswers = {true};
             sendInDialog(said);
             Click(entry->acErgebnisInsInternetStellen);
             sub->close();
             Settle();
             return said;
         }},
        {"Auswertung",
         [&] {
             QString said;
             app.user.questionAnswers = {true};
             sendInDialog(said);
             Click(main->action(QStringLiteral("acAVGMannschaftsTabelle")));
             return said;
         }},
        {"Export OfflineMelder",
         [&] {
             app.user.textAnswers = {QStringLiteral("Liga")};
             return exportInChild("acOfflineMelderExport",
                                  [](QWidget *w) { return static_cast<TfrExportOfflineMelder *>(w)->sbUpload->text(); });
         }},
        {"Vandrello Daten-Update",
         [&] {
             return exportInChild("acOfflineMelderUpdate",
                                  [](QWidget *w) { return static_cast<TfrVandrelloDatenExport *>(w)->sbStatus->text(); });
         }},
        {"WebseiteExport",
         [&] {
             QString said;
             AppFixture::whenModal<TfrWebseiteExport>([&said](TfrWebseiteExport *w) {
                 Click(w->acExport);
                 said = w->sbStatus->text();
                 w->close();
             });
             ShowModalForm<TfrWebseiteExport>(kRechtJeder);
             return said;
         }},
        {"Nachrichten",
         [&] {
             QString said;
             AppFixture::whenModal<TfrNachrichten>([&said](TfrNachrichten *w) {
                 w->pcMessages->setCurrentWidget(w->tsServer);
                 Settle();
                 Click(w->acLogin);
                 w->reNachricht->setFocus();
                 QTest::keyClicks(w->reNachricht, QStringLiteral("Training faellt aus"));
                 if (w->acSenden->isEnabled())
                     Click(w->acSenden);
                 said = w->sbStatus->text();
                 w->close();
             });
             ShowModalForm<TfrNachrichten>(kRechtJeder);
             return said;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.upload);
        app.user.clear();
        const QString said = c.run() + QLatin1Char('\n') + app.user.texts().join(QLatin1Char('\n'));
        EXPECT_TRUE(said.contains(QStringLiteral("Der Ordner \"/a/../b")) && said.contains(QStringLiteral("\" auf dem FTP-Server enthält \"..\".")))
            << said.toStdString();
    }
    QStringList left;
    for (QDirIterator it(ftpRoot, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();)
        left << QDir(ftpRoot).relativeFilePath(it.next());
    EXPECT_EQ(left, QStringList{QStringLiteral("b")}) << "nothing was made or sent";
}
