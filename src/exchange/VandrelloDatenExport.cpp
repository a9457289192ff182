#include "VandrelloDatenExport.h"

#include "BusyWindow.h"
#include "CompanionUpdate.h"
#include "DM0.h"
#include "ExportOfflineMelder.h"
#include "GuardedConnect.h"
#include "NetError.h"
#include "Readini.h"
#include "WaitCursor.h"
#include "WexlDateUtil.h"
#include "UserInteraction.h"
#include "Wexllib.h"

#include <QFile>
#include <QListWidget>
#include <QProgressBar>
#include <QTime>
#include <QVBoxLayout>

const QStringList TfrVandrelloDatenExport::kSteps = {
    QStringLiteral("Start"),
    QStringLiteral("Aus dem Internet das letzt Update abfragen"),
    QStringLiteral("Update-Datei aus den Schützendaten erzeugen"),
    QStringLiteral("Die erzeuge Update-Datei ins Internet bereitstellen"),
    QStringLiteral("Ende"),
};

namespace {
const QString kCaption = QStringLiteral("Vandrello Daten-Update");
} // namespace

TfrVandrelloDatenExport::TfrVandrelloDatenExport(QWidget *parent)
    : TfrBaseChild(parent)
{
    setObjectName(QStringLiteral("frVandrelloDatenExport"));
    auto *layout = new QVBoxLayout(clientArea());
    auto *header = new QWidget(clientArea());
    header->setObjectName(QStringLiteral("lbWizardHeader"));
    header->setStyleSheet(QStringLiteral("background: white;"));
    auto *headerLayout = new QVBoxLayout(header);
    auto *title = new QLabel(kCaption, header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // Plain text keeps the comment's two blanks.
    auto *comment = new QLabel(QStringLiteral("Daten-Update für den Vandrello aus den  aktuellen Schützendaten bereitstellen"), header);
    comment->setTextFormat(Qt::PlainText);
    headerLayout->addWidget(title);
    headerLayout->addWidget(comment);
    layout->addWidget(header);

    lbSteps = new QListWidget(clientArea());
    lbSteps->setObjectName(QStringLiteral("lbSteps"));
    lbSteps->addItems(kSteps);
    lbSteps->setCurrentRow(0);
    layout->addWidget(lbSteps, 1);

    // The status text is the first panel and takes the room the others leave; the list
    // windows' first panel has no place here.
    sb1->removeWidget(sbPanel0);
    sbStatus = new QLabel(sb1);
    // A failure's reason can be long: it wraps instead of widening the window past the screen.
    sbStatus->setWordWrap(true);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    auto *empty = new QLabel(sb1);
    empty->setFixedWidth(200);
    pbUpload = new QProgressBar(sb1);
    pbUpload->setObjectName(QStringLiteral("pbUpload"));
    pbUpload->setTextVisible(false);
    sb1->insertWidget(0, sbStatus, 1);
    sb1->insertWidget(1, empty);
    sb1->insertWidget(2, pbUpload);

    acExport = new QAction(QStringLiteral("Export"), this);
    acExport->setObjectName(QStringLiteral("acExport"));
    acExport->setToolTip(QStringLiteral("Stellt die aktuellen Schützendaten  ins Internet zum Update bereit"));
    acExport->setStatusTip(acExport->toolTip());
    tbBeenden->addAction(acExport);
    GuardedConnect(acExport, &QAction::triggered, this, &TfrVandrelloDatenExport::acExportExecute);

    m_progress = std::make_unique<TransferProgress>(sbStatus, pbUpload);
    m_progress->attach(m_upload.client());
    m_upload.showStatusIn([this](const QString &text) { Display(text); });
    setWindowTitle(kCaption);
    // Wide enough that a failure's reason takes a few lines of the status, not the step list's room.
    resize(QSize(760, 400).expandedTo(sizeHint()));
}

void TfrVandrelloDatenExport::step(int index)
{
    lbSteps->setCurrentRow(index);
    lbSteps->repaint();
}

QString TfrVandrelloDatenExport::GetUpdateListURL()
{
    return CompanionUpdateListUrl(DataHttpRoot, dmH->qrAktiveSaison->value(QStringLiteral("WETTKAMPFNR")).toString(),
                                  dmH->GetSportjahr());
}

int TfrVandrelloDatenExport::GetNextUpdateNumber()
{
    const WaitCursor wait;
    return FetchNextUpdateNumber(GetUpdateListURL());
}

bool TfrVandrelloDatenExport::CreateUpdateFile(int number, QString &archivePath)
{
    archivePath = WriteCompanionUpdate(dmH->coTNLX, dmH->qrAktiveSaison->value(QStringLiteral("DISZIPLIN_ID")).toInt(),
                                       number, ExeDir());
    return QFile::exists(archivePath);
}

bool TfrVandrelloDatenExport::FTPConnect()
{
    m_upload.account = DataFtpAccount();
    m_upload.folders = CompanionUpdateFolders(DataFtpRoot, dmH->qrAktiveSaison->value(QStringLiteral("WETTKAMPFNR")).toString(),
                                              dmH->GetSportjahr());
    const bool connected = m_upload.FTPConnect();
    Display((connected ? QStringLiteral("Verbindung zum FTP-Server hergestellt ")
                       : QStringLiteral("Verbindung zur FTP-Server war nicht möglich "))
            + TimeToStr(QTime::currentTime()));
    return connected;
}

bool TfrVandrelloDatenExport::UploadUpdateFile(const QString &archivePath)
{
    // Without the folder walk the archive would land in the login folder: refused there.
    return m_upload.Upload(archivePath);
}

void TfrVandrelloDatenExport::Display(const QString &text)
{
    sbStatus->setText(text);
}

void TfrVandrelloDatenExport::acExportExecute()
{
    if (BusyWindow::isBusy(this))
        return;
    // The HTTP request and the upload let the event loop run: the window waits for the run.
    const BusyWindow busy(this);
    sbStatus->clear();
    pbUpload->setValue(0);

    step(1);
    const int number = GetNextUpdateNumber();
    step(2);
    QString archive;
    if (!CreateUpdateFile(number, archive))
        return;
    const bool connected = FTPConnect();
    step(3);
    const bool uploaded = connected && UploadUpdateFile(archive);
    m_upload.ShowOutcome(uploaded);
    // A failed upload leaves the archive for a later run or a copy by hand; it is an error to
    // acknowledge, not a notice.
    if (!uploaded) {
        Ui().error(m_upload.FailedUploadNotice(
            QStringLiteral("FEHLER: Das Daten-Update wurde NICHT im Internet bereitgestellt!"), m_upload.failure(), archive,
            QStringLiteral("starten Sie das Daten-Update erneut, sobald der Server wieder erreichbar ist,")));
        step(4);
        return;
    }
    QFile::remove(archive);
    step(4);
    InfoMessage(QStringLiteral("Das Update wurde im Internet bereitgestellt"));
}
