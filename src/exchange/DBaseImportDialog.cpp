/*
 * Builds the modal window for the DBase import and drives one DBaseImport run from it.
 * acImportierenExecute reads the source folder from the program INI and gives the import
 * callbacks. These mark the current step in lbSchritte, copy the counts into the status bar, move
 * the progress bar and append new protocol lines, and the import then runs while the window is
 * busy. appendLines keeps m_shownLines, so each call adds only the lines the protocol gained since
 * the previous call. A new run resets that count together with the text. The finished protocol can
 * be saved as RTF in the program folder or printed through a report template.
 */
#include "DBaseImportDialog.h"

#include "BusyWindow.h"
#include "FRPrint.h"
#include "DBaseImport.h"
#include "DM0.h"
#include "GuardedConnect.h"
#include "IniFile.h"
#include "KeyboardAccess.h"
#include "ProgramEnd.h"
#include "Readini.h"
#include "RtfFiles.h"
#include "RtfWriter.h"
#include "UserInteraction.h"
#include "Wexllib.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Section, key and fallback value that acImportierenExecute passes to readString to find the
// folder of the DBase files.
const QString kIniSection = QStringLiteral("Datenimport");
const QString kIniKey = QStringLiteral("DBase");
const QString kIniDefault = QStringLiteral("c:\\");

// The font of the lines appended to the protocol view. A new QFont is built for each append.
QFont ProtocolFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return font;
}

} // namespace

TfrDatenimport::TfrDatenimport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frDatenimport"));
    setWindowTitle(QStringLiteral("Importieren der DBase-Dateien"));
    // ShowDatenimport keeps the dialog on the stack, so closing it must not also delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *layout = new QVBoxLayout(this);
    auto *header = new QLabel(QStringLiteral("<b>Importieren der DBase-Dateien</b>"), this);
    header->setStyleSheet(QStringLiteral("background: white; padding: 8px;"));
    layout->addWidget(header);

    auto *bar = new QToolBar(this);
    acBeenden = bar->addAction(QStringLiteral("Beenden"));
    acImportieren = bar->addAction(QStringLiteral("Import starten"));
    acAbbrechen = bar->addAction(QStringLiteral("Abbrechen"));
    layout->addWidget(bar);

    auto *body = new QHBoxLayout;
    lbSchritte = new QListWidget(this);
    lbSchritte->setObjectName(QStringLiteral("lbSchritte"));
    // One row per import step. showStep and the reset in acImportierenExecute rely on row i
    // matching kStepNames[i] and the step numbers that onStep reports.
    lbSchritte->addItems(DBaseImport::kStepNames);
    lbSchritte->setSelectionMode(QAbstractItemView::NoSelection);
    lbSchritte->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body->addWidget(lbSchritte);
    auto *right = new QVBoxLayout;
    auto *reportBar = new QToolBar(this);
    reportBar->addWidget(new QLabel(QStringLiteral("Importbericht "), reportBar));
    acSpeichern = reportBar->addAction(QStringLiteral("Speichern"));
    acDrucken = reportBar->addAction(QStringLiteral("Drucken"));
    right->addWidget(reportBar);
    reProtokoll = new QTextEdit(this);
    reProtokoll->setObjectName(QStringLiteral("reProtokoll"));
    reProtokoll->setReadOnly(true);
    right->addWidget(reProtokoll, 1);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Adds a caption and a counter label that starts at "0". The label is stored in the member
    // passed by reference, so onCounts can overwrite its text later.
    auto addCount = [this, status](const QString &caption, QLabel *&label, const char *name) {
        status->addWidget(new QLabel(caption, this));
        label = new QLabel(QStringLiteral("0"), this);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(60);
        status->addWidget(label);
    };
    addCount(QStringLiteral("Neuanlagen"), lbNeu, "lbNeu");
    addCount(QStringLiteral("Aktualisiert"), lbAktualisiert, "lbAktualisiert");
    addCount(QStringLiteral("Unverändert"), lbUnveraendert, "lbUnveraendert");
    pbFortschritt = new QProgressBar(this);
    pbFortschritt->setObjectName(QStringLiteral("pbFortschritt"));
    // onProgress reports percentages, so the bar spans 0 to 100.
    pbFortschritt->setRange(0, 100);
    pbFortschritt->setValue(0);
    pbFortschritt->setFormat(QStringLiteral("Verarbeitet...[%p%]"));
    status->addPermanentWidget(pbFortschritt, 1);
    layout->addWidget(status);

    // Escape stops a running import (and closes the idle window, as a dialog's Escape does);
    // the close keys close it as they close the program's other windows.
    SetCloseKeys(acBeenden);
    SetActionKey(acImportieren, QKeySequence(Qt::CTRL | Qt::Key_Return));
    SetActionKey(acAbbrechen, QKeySequence(Qt::Key_Escape));
    SetActionKey(acSpeichern, QKeySequence(Qt::CTRL | Qt::Key_S));
    SetActionKey(acDrucken, QKeySequence(Qt::CTRL | Qt::Key_P));
    ProvideKeyboardAccess(this);

    // Beenden simply closes the dialog. setRunning disables it while an import runs, so a run
    // cannot be closed from under itself this way.
    GuardedConnect(acBeenden, &QAction::triggered, this, &QDialog::close);
    GuardedConnect(acImportieren, &QAction::triggered, this, &TfrDatenimport::acImportierenExecute);
    GuardedConnect(acAbbrechen, &QAction::triggered, this, &TfrDatenimport::acAbbrechenExecute);
    GuardedConnect(acSpeichern, &QAction::triggered, this, &TfrDatenimport::acSpeichernExecute);
    GuardedConnect(acDrucken, &QAction::triggered, this, &TfrDatenimport::acDruckenExecute);
    // Idle state: every action except Abbrechen is enabled, and the first step row is marked.
    setRunning(false);
    showStep(DBaseImport::StepStart, DBaseImport::kStepNames[DBaseImport::StepStart]);
    // Takes at least 900 by 560 pixels, or more if the layout needs it, and is then centred on the
    // screen's available area.
    resize(QSize(900, 560).expandedTo(sizeHint()));
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TfrDatenimport::ProtocolFile()
{
    // Both saving and the message after it use this one fixed path in the program folder.
    return ExeDir() + QStringLiteral("/Importbericht.rtf");
}

void TfrDatenimport::setRunning(bool running)
{
    // The two states are exact opposites: while running, only Abbrechen is enabled; when idle,
    // only Abbrechen is disabled.
    acImportieren->setEnabled(!running);
    acDrucken->setEnabled(!running);
    acSpeichern->setEnabled(!running);
    acBeenden->setEnabled(!running);
    acAbbrechen->setEnabled(running);
}

void TfrDatenimport::showStep(int step, const QString &caption)
{
    // Marks exactly one row: the row whose index equals step gets bold text and a blue background,
    // and every other row loses both. A step outside the list marks none.
    for (int i = 0; i < lbSchritte->count(); ++i) {
        QListWidgetItem *item = lbSchritte->item(i);
        QFont f = item->font();
        f.setBold(i == step);
        item->setFont(f);
        item->setBackground(i == step ? QColor(0xAA, 0xCC, 0xFF) : QColor(Qt::transparent));
    }
    // Only the current row's text is replaced, for example by a summary with counts. The other
    // rows keep their last text until the next run resets them.
    if (step >= 0 && step < lbSchritte->count())
        lbSchritte->item(step)->setText(caption);
    // The new caption may be wider than any before, so the size is worked out again after each
    // step.
    fitStepList();
}

void TfrDatenimport::fitStepList()
{
    // Every step whole, in bold as the current one is, and the longest summary a district's files
    // give: the list never hides a step behind a scroll bar.
    QFont bold = lbSchritte->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The sample summary with five-digit counts sets a floor, so the list does not widen step by
    // step as the counts grow.
    int widest = metrics.horizontalAdvance(QStringLiteral("Zweitvereine Neu: 99999 Aktualisiert: 99999 Unverändert: 99999"));
    for (int i = 0; i < lbSchritte->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(lbSchritte->item(i)->text()));
    const int frame = 2 * lbSchritte->frameWidth();
    // Taking the maximum with the old minimum means the list never shrinks when a shorter caption
    // replaces a longer one. Pinning the maximum to the same value keeps the body layout from
    // stretching it.
    lbSchritte->setMinimumWidth(std::max(lbSchritte->minimumWidth(), widest + frame + 16));
    lbSchritte->setMaximumWidth(lbSchritte->minimumWidth());
    int rows = 0;
    for (int i = 0; i < lbSchritte->count(); ++i)
        rows += std::max(lbSchritte->sizeHintForRow(i), metrics.height() + 4);
    lbSchritte->setMinimumHeight(rows + frame + 4);
}

void TfrDatenimport::appendLines(const QList<RtfLine> &lines)
{
    if (m_shownLines >= lines.size())
        return;
    AppendRtfLines(*reProtokoll->document(), lines.mid(m_shownLines), ProtocolFont());
    m_shownLines = int(lines.size());
    // Scrolls to the newest line.
    reProtokoll->moveCursor(QTextCursor::End);
}

void TfrDatenimport::acImportierenExecute()
{
    // Resets the cancel flag, the protocol view, its shown-line count and any step captions a
    // previous run replaced with summaries.
    m_cancel = false;
    reProtokoll->clear();
    m_shownLines = 0;
    for (int i = 0; i < lbSchritte->count(); ++i)
        lbSchritte->item(i)->setText(DBaseImport::kStepNames[i]);

    IniFile ini(ProgramIni());
    const QString folder = ini.readString(kIniSection, kIniKey, kIniDefault);
    // Stays a null variant when the active season query is closed or has no row. The import then
    // receives no district number.
    QVariant activeGauNr;
    if (dmH->qrAktiveSaison->isOpen() && dmH->qrAktiveSaison->rowCount() > 0)
        activeGauNr = dmH->qrAktiveSaison->value(QStringLiteral("GAUNR"));

    DBaseImport import(dmH->coTNLX, LocalPath(folder), activeGauNr);
    import.onStep = [this, &import](int step, const QString &caption) {
        showStep(step, caption);
        appendLines(import.protocol());
        ProcessMessages();
    };
    import.onCounts = [this](const DBaseImport::Counts &c) {
        lbNeu->setText(QString::number(c.neu));
        lbAktualisiert->setText(QString::number(c.aktualisiert));
        lbUnveraendert->setText(QString::number(c.unveraendert));
    };
    import.onProgress = [this](int percent) {
        pbFortschritt->setValue(percent);
        ProcessMessages();
    };
    import.cancelRequested = [this] { return m_cancel; };
    import.confirmDeletion = [](const QString &question) { return Ui().question(question, false); };

    // After every record the event loop runs: only "Abbrechen" stays usable meanwhile.
    const BusyWindow busy(this, {acAbbrechen});
    const RunningJob job(windowTitle());
    setRunning(true);
    // The guard re-enables the idle actions however Run ends, including when it throws.
    const auto idle = qScopeGuard([this] { setRunning(false); });
    import.Run();
    // Picks up protocol lines written after the last step callback.
    appendLines(import.protocol());
    if (!import.filesOpened()) {
        // Written back so the key can be corrected in the INI file.
        ini.writeString(kIniSection, kIniKey, folder);
        ini.save();
    }
}

void TfrDatenimport::acAbbrechenExecute()
{
    // Only sets the flag. The import sees it the next time it calls cancelRequested.
    m_cancel = true;
}

void TfrDatenimport::acSpeichernExecute()
{
    // On a failed write the user gets the path in an error message, and the success notice is
    // skipped.
    if (!SaveRtfFile(ProtocolFile(), *reProtokoll->document())) {
        Ui().error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(ProtocolFile()));
        return;
    }
    // Tells the user where the protocol was written.
    InfoMessage(ProtocolFile());
}

void TfrDatenimport::acDruckenExecute()
{
    // The template receives the protocol as plain text, so the RTF formatting does not reach it.
    PrintProtocolTemplate(QStringLiteral("Importbericht.fr3"), reProtokoll->toPlainText(), this);
}

void ShowDatenimport()
{
    // exec returns once the dialog is closed, and the stack object is destroyed afterwards.
    TfrDatenimport dialog;
    dialog.exec();
}
