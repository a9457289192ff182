/*
 * Runs the settings window, which copies program-wide settings globals into line edits and writes
 * them back when the window closes. The constructor first fills two tables that pair each settings
 * key with the address of its global, one for text and one for integers. It then builds seven
 * pages, registering each edit in m_edits under that same key, so loadSettings and storeSettings
 * can find every edit by key. The check switches are not copied: they are bound to the settings
 * query and change only through its edit, post and cancel actions. Ctrl+Shift+F12 shows five of
 * the masked passwords in clear.
 */
#include "Config.h"

#include "DM0.h"
#include "DbControls.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "Readini.h"
#include "UserInteraction.h"
#include "Wexllib.h"

#include <QCloseEvent>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The constructor switches each of these edits to password echo without checking the lookup, so
// every key listed here must be one that a build*Page call passes to addEdit.
const QStringList TfrConfig::kMaskedKeys = {
    QStringLiteral("SMTPPasswort"),       QStringLiteral("FtpPasswort"),         QStringLiteral("Pop3Passwort"),
    QStringLiteral("Pop3Passwort2"),      QStringLiteral("MelderSMTPPasswort"),  QStringLiteral("MelderSMTPPasswort2"),
    QStringLiteral("FtpVisPasswort"),
};

// These are five of the seven masked keys; the two MelderSMTPPasswort edits stay masked after a
// reveal. Each entry must also have an edit registered under its key.
const QStringList TfrConfig::kRevealedKeys = {
    QStringLiteral("SMTPPasswort"),  QStringLiteral("FtpPasswort"),    QStringLiteral("Pop3Passwort"),
    QStringLiteral("Pop3Passwort2"), QStringLiteral("FtpVisPasswort"),
};

namespace {
// Word wrap lets the long hint texts break at the page width instead of widening the page.
QLabel *WrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}
} // namespace

TfrConfig::TfrConfig(QWidget *parent)
    : TfrBaseChild(parent)
{
    // Every key here must also be given to addEdit or addFolderRow, because loadSettings and
    // storeSettings use the looked-up edit without a null check. SMTPPort is listed here rather
    // than in m_integers, so it is copied as raw text with no number conversion.
    m_texts = {
        {QStringLiteral("PDFExportPath"), &PDFExportPath},
        {QStringLiteral("HTMLExportPath"), &HTMLExportPath},
        {QStringLiteral("ExcelExportPath"), &ExcelExportPath},
        {QStringLiteral("EmailExportPath"), &EmailExportPath},
        {QStringLiteral("SMTPServer"), &SMTPServer},
        {QStringLiteral("SMTPPort"), &SMTPPort},
        {QStringLiteral("SMTPSignOn"), &SMTPSignOn},
        {QStringLiteral("SMTPUsername"), &SMTPUsername},
        {QStringLiteral("SMTPPasswort"), &SMTPPasswort},
        {QStringLiteral("DataHttpRoot"), &DataHttpRoot},
        {QStringLiteral("DataFtpRoot"), &DataFtpRoot},
        {QStringLiteral("ErgebnisseFtpRoot"), &ErgebnisseFtpRoot},
        {QStringLiteral("FtpHost"), &FtpHost},
        {QStringLiteral("FtpUser"), &FtpUser},
        {QStringLiteral("FtpPasswort"), &FtpPasswort},
        {QStringLiteral("Pop3Host"), &Pop3Host},
        {QStringLiteral("Pop3User"), &Pop3User},
        {QStringLiteral("Pop3Passwort"), &Pop3Passwort},
        {QStringLiteral("Pop3User2"), &Pop3User2},
        {QStringLiteral("Pop3Passwort2"), &Pop3Passwort2},
        {QStringLiteral("GueltigerBetreff"), &GueltigerBetreff},
        {QStringLiteral("GueltigerAbsenderEmail"), &GueltigerAbsenderEmail},
        {QStringLiteral("MelderSMTPServer"), &MelderSMTPServer},
        {QStringLiteral("MelderSMTPTo"), &MelderSMTPTo},
        {QStringLiteral("MelderSMTPUsername"), &MelderSMTPUsername},
        {QStringLiteral("MelderSMTPPasswort"), &MelderSMTPPasswort},
        {QStringLiteral("MelderSMTPServer2"), &MelderSMTPServer2},
        {QStringLiteral("MelderSMTPTo2"), &MelderSMTPTo2},
        {QStringLiteral("MelderSMTPUsername2"), &MelderSMTPUsername2},
        {QStringLiteral("MelderSMTPPasswort2"), &MelderSMTPPasswort2},
        {QStringLiteral("FtpVisRoot"), &FtpVisRoot},
        {QStringLiteral("FtpVisHost"), &FtpVisHost},
        {QStringLiteral("FtpVisUser"), &FtpVisUser},
        {QStringLiteral("FtpVisPasswort"), &FtpVisPasswort},
        {QStringLiteral("HTTPVisRoot"), &HTTPVisRoot},
    };
    // These are converted with SafeIntToStr on load and SafeStrToInt on store; the other port
    // fields are plain text.
    m_integers = {
        {QStringLiteral("FtpPort"), &FtpPort},
        {QStringLiteral("Pop3Port"), &Pop3Port},
        {QStringLiteral("MelderSMTPPort"), &MelderSMTPPort},
        {QStringLiteral("MelderSMTPPort2"), &MelderSMTPPort2},
        {QStringLiteral("FtpVisPort"), &FtpVisPort},
    };

    // The tree is capped at 220 pixels and the page stack has stretch factor 1, so any extra width
    // goes to the pages.
    auto *layout = new QHBoxLayout(clientArea());
    tvNavigation = new QTreeWidget(clientArea());
    tvNavigation->setObjectName(QStringLiteral("tvNavigation"));
    tvNavigation->setHeaderHidden(true);
    tvNavigation->setRootIsDecorated(false);
    tvNavigation->setMaximumWidth(220);
    pcConfig = new QStackedWidget(clientArea());
    pcConfig->setObjectName(QStringLiteral("pcConfig"));
    layout->addWidget(tvNavigation);
    layout->addWidget(pcConfig, 1);

    // Each addPage call appends a tree entry and a stack page together, so the call order fixes
    // the page indices: Drucker is 0, Email 1, and so on up to the web page at 6. Moving a call
    // moves its entry and its page together.
    buildPrinterPage();
    buildEmailPage();
    buildDataUpdatePage();
    buildMailboxPage();
    buildVandrelloPage();
    buildChecksPage();
    buildWebPage();

    // This step must come after all the build calls, because only those calls fill m_edits.
    for (const QString &key : kMaskedKeys)
        m_edits.value(key)->setEchoMode(QLineEdit::Password);

    // currentItemChanged passes nullptr when there is no current item, so the guard is needed.
    // Because pages and entries are added in lockstep, the top-level row number is also the stack
    // index.
    GuardedConnect(tvNavigation, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            showPage(tvNavigation->indexOfTopLevelItem(item));
    });
    tvNavigation->setCurrentItem(tvNavigation->topLevelItem(0));
    showPage(0);
    // This runs last so that every edit the tables refer to already exists.
    loadSettings();
    resize(760, 520);
}

// Returns a page whose layout is always a QVBoxLayout, which the build functions rely on when they
// cast page->layout() to add a stretch. An empty caption, as on the Vandrello page, adds no bold
// title.
QWidget *TfrConfig::addPage(const QString &treeEntry, const QString &caption)
{
    new QTreeWidgetItem(tvNavigation, {treeEntry});
    auto *page = new QWidget(pcConfig);
    auto *layout = new QVBoxLayout(page);
    if (!caption.isEmpty()) {
        auto *title = new QLabel(caption, page);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        layout->addWidget(title);
    }
    pcConfig->addWidget(page);
    return page;
}

// Registers the edit under key and names it "ed" + key. QHash::insert replaces the entry for a
// repeated key, so a second edit with the same key would be left out of load and store.
QLineEdit *TfrConfig::addEdit(QFormLayout *form, const QString &label, const QString &key)
{
    auto *edit = new QLineEdit(form->parentWidget());
    edit->setObjectName(QStringLiteral("ed") + key);
    form->addRow(label, edit);
    m_edits.insert(key, edit);
    return edit;
}

// Zero margins keep the edit-plus-button row aligned with the plain edits of the form. The lambda
// captures key by value, so each "..." button opens the chooser for its own edit.
void TfrConfig::addFolderRow(QFormLayout *form, const QString &label, const QString &key)
{
    auto *row = new QWidget(form->parentWidget());
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *edit = new QLineEdit(row);
    edit->setObjectName(QStringLiteral("ed") + key);
    auto *button = new QToolButton(row);
    button->setObjectName(QStringLiteral("bt") + key);
    button->setText(QStringLiteral("..."));
    rowLayout->addWidget(edit, 1);
    rowLayout->addWidget(button);
    form->addRow(label, row);
    m_edits.insert(key, edit);
    m_folderButtons.insert(key, button);
    GuardedConnect(button, &QToolButton::clicked, this, [this, key] { chooseFolder(key); });
}

// Lays out the four export folders, each as a folder row with a chooser button.
void TfrConfig::buildPrinterPage()
{
    QWidget *page = addPage(QStringLiteral("Drucker"), QStringLiteral("Wo sollen die exportierten Reports abgelegt werden"));
    auto *group = new QGroupBox(QStringLiteral("Reports werden abgelegt in:"), page);
    auto *form = new QFormLayout(group);
    addFolderRow(form, QStringLiteral("PDF"), QStringLiteral("PDFExportPath"));
    addFolderRow(form, QStringLiteral("HTML"), QStringLiteral("HTMLExportPath"));
    addFolderRow(form, QStringLiteral("Excel"), QStringLiteral("ExcelExportPath"));
    addFolderRow(form, QStringLiteral("Email"), QStringLiteral("EmailExportPath"));
    page->layout()->addWidget(group);
    // The stretch pushes the group to the top of the page. The cast is valid because addPage
    // always gives the page a QVBoxLayout.
    static_cast<QVBoxLayout *>(page->layout())->addStretch();
}

// Holds the five plain edits of the outgoing mail server; SMTPPasswort is masked later by the
// constructor.
void TfrConfig::buildEmailPage()
{
    QWidget *page = addPage(QStringLiteral("Email"), QStringLiteral("Einstellungen für den Email SMTP-Server"));
    auto *group = new QGroupBox(QStringLiteral("Email versand"), page);
    auto *form = new QFormLayout(group);
    addEdit(form, QStringLiteral("SMTP Server"), QStringLiteral("SMTPServer"));
    addEdit(form, QStringLiteral("Port"), QStringLiteral("SMTPPort"));
    addEdit(form, QStringLiteral("Versender Name"), QStringLiteral("SMTPSignOn"));
    addEdit(form, QStringLiteral("Benutzername"), QStringLiteral("SMTPUsername"));
    addEdit(form, QStringLiteral("Passwort"), QStringLiteral("SMTPPasswort"));
    page->layout()->addWidget(group);
    static_cast<QVBoxLayout *>(page->layout())->addStretch();
}

// The form sits in a plain widget rather than a group box, so the explanatory labels below it line
// up with the form.
void TfrConfig::buildDataUpdatePage()
{
    QWidget *page = addPage(QStringLiteral("Einstellungen Datenupdates"),
                            QStringLiteral("Webserver-Einstellungen für die Datenupdates"));
    auto *box = new QWidget(page);
    auto *form = new QFormLayout(box);
    addEdit(form, QStringLiteral("DataHttpRoot"), QStringLiteral("DataHttpRoot"));
    addEdit(form, QStringLiteral("DataFtpRoot"), QStringLiteral("DataFtpRoot"));
    addEdit(form, QStringLiteral("ErgebnisseFtpRoot"), QStringLiteral("ErgebnisseFtpRoot"));
    addEdit(form, QStringLiteral("FtpHost"), QStringLiteral("FtpHost"));
    addEdit(form, QStringLiteral("FtpPort"), QStringLiteral("FtpPort"));
    addEdit(form, QStringLiteral("FtpUser"), QStringLiteral("FtpUser"));
    addEdit(form, QStringLiteral("FtpPasswort"), QStringLiteral("FtpPasswort"));
    page->layout()->addWidget(box);
    page->layout()->addWidget(WrappedLabel(
        QStringLiteral("DataHttpRoot: die absolute, mit einem Webbrowser erreichbare Adresse des Ordners, in dem die "
                       "vier PHP-Skripte (\"existfile.php\" usw.) liegen, z.B. \"http://www.example.org/RWK/download/\"."),
        page));
    page->layout()->addWidget(WrappedLabel(
        QStringLiteral("DataFtpRoot: der absolute Pfad dieses Ordners, wie er per FTP erreicht wird, "
                       "z.B. \"/www/RWK/download/\"."),
        page));
    page->layout()->addWidget(WrappedLabel(
        QStringLiteral("ErgebnisseFtpRoot: der absolute Pfad auf dem Webserver für die Ergebnislisten als PDF, "
                       "z.B. \"/RWK/Ergebnisse/2013/\"."),
        page));
    static_cast<QVBoxLayout *>(page->layout())->addStretch();
}

// Holds the POP3 account and its alternative account. The subject and sender fields hold the text
// that the hint label explains: the subject must begin with it and the sender must match exactly.
void TfrConfig::buildMailboxPage()
{
    QWidget *page = addPage(QStringLiteral("Meldungen abrufen"),
                            QStringLiteral("POP3-Einstellungen zum abrufen der Vandrello Dateien"));
    auto *box = new QWidget(page);
    auto *form = new QFormLayout(box);
    addEdit(form, QStringLiteral("Pop3-Host"), QStringLiteral("Pop3Host"));
    addEdit(form, QStringLiteral("Pop3-Port"), QStringLiteral("Pop3Port"));
    addEdit(form, QStringLiteral("Pop3-Benutzer"), QStringLiteral("Pop3User"));
    addEdit(form, QStringLiteral("Pop3-Passwort"), QStringLiteral("Pop3Passwort"));
    addEdit(form, QStringLiteral("Pop3-Alternativbenutzer"), QStringLiteral("Pop3User2"));
    addEdit(form, QStringLiteral("Pop3-Alternativbenutzer-Passwort"), QStringLiteral("Pop3Passwort2"));
    addEdit(form, QStringLiteral("Gültiger Betreff"), QStringLiteral("GueltigerBetreff"));
    addEdit(form, QStringLiteral("Gültige Absenderemailadresse"), QStringLiteral("GueltigerAbsenderEmail"));
    page->layout()->addWidget(box);
    page->layout()->addWidget(WrappedLabel(
        QStringLiteral("Damit eine echte Meldung des Vandrello-Programms von Spam unterschieden werden kann, werden "
                       "Betreff und Absender geprüft: Der Betreff muss mit dem eingestellten Text beginnen und darf "
                       "weitere Zeichen enthalten; der Absender muss identisch sein."),
        page));
    static_cast<QVBoxLayout *>(page->layout())->addStretch();
}

// No caption is given, so this page has no bold title.
void TfrConfig::buildVandrelloPage()
{
    QWidget *page = addPage(QStringLiteral("Vandrello Einstellungen"), QString());
    // The lambda builds the keys from a suffix. The first call, with an empty suffix, gives
    // MelderSMTPServer and MelderSMTPPort; the second, with "2", gives MelderSMTPServer2 and
    // MelderSMTPPort2. These match the entries in m_texts and m_integers.
    const auto addServer = [&](const QString &title, const QString &suffix) {
        auto *group = new QGroupBox(title, page);
        auto *form = new QFormLayout(group);
        addEdit(form, QStringLiteral("SMTP Server"), QStringLiteral("MelderSMTPServer") + suffix);
        addEdit(form, QStringLiteral("Port"), QStringLiteral("MelderSMTPPort") + suffix);
        addEdit(form, QStringLiteral("Empfänger Email-Adresse"), QStringLiteral("MelderSMTPTo") + suffix);
        addEdit(form, QStringLiteral("Benutzername"), QStringLiteral("MelderSMTPUsername") + suffix);
        addEdit(form, QStringLiteral("Passwort"), QStringLiteral("MelderSMTPPasswort") + suffix);
        page->layout()->addWidget(group);
    };
    addServer(QStringLiteral("Standart Server für den Versand der Meldungen"), QString());
    addServer(QStringLiteral("Alternativ Server für den Versand der Meldungen"), QStringLiteral("2"));
    static_cast<QVBoxLayout *>(page->layout())->addStretch();
}

// Builds the check-switch page, whose switches are bound to dmH->qrEinstellungen rather than to
// the settings globals.
void TfrConfig::buildChecksPage()
{
    QWidget *page = addPage(QStringLiteral("Prüfungen"), QStringLiteral("Prüfungen ein-/ausschalten"));
    auto *bar = new QToolBar(page);
    bar->setObjectName(QStringLiteral("tbPruefungen"));
    acPruefBearbeiten = bar->addAction(QStringLiteral("Bearbeiten"));
    acPruefBearbeiten->setObjectName(QStringLiteral("acPruefBearbeiten"));
    acPruefBestaetigen = bar->addAction(QStringLiteral("Bestätigen"));
    acPruefBestaetigen->setObjectName(QStringLiteral("acPruefBestaetigen"));
    acPruefVerwerfen = bar->addAction(QStringLiteral("Verwerfen"));
    acPruefVerwerfen->setObjectName(QStringLiteral("acPruefVerwerfen"));
    // The switches' keys are the record keys, on their page.
    SetActionKey(acPruefBearbeiten, RecordKeySequence(RecordKey::Bearbeiten), {page});
    SetActionKey(acPruefBestaetigen, RecordKeySequence(RecordKey::Bestaetigen), {page});
    SetActionKey(acPruefVerwerfen, RecordKeySequence(RecordKey::Verwerfen), {page});
    page->layout()->addWidget(bar);
    // Without the data module, the actions stay disabled and no switches are built, so the three
    // cb* members stay nullptr and the actions get no handlers.
    if (!dmH) {
        acPruefBearbeiten->setEnabled(false);
        acPruefBestaetigen->setEnabled(false);
        acPruefVerwerfen->setEnabled(false);
        return;
    }
    EditableQuery *q = dmH->qrEinstellungen;
    // Unposted switches are guarded by the close question like any edit of the window.
    watchQuery(q);
    // Each switch is a DbCheckBox bound to one column of q. It is followed by its explanation
    // lines, joined with newlines and indented 20 pixels.
    const auto addSwitch = [&](const QString &column, const QString &caption, const QStringList &lines) {
        auto *box = new DbCheckBox(q, column, caption, page);
        page->layout()->addWidget(box);
        auto *explanation = WrappedLabel(lines.join(QLatin1Char('\n')), page);
        explanation->setIndent(20);
        page->layout()->addWidget(explanation);
        return box;
    };
    // The first argument is the query column and the second is the caption shown on the checkbox.
    cbCheckInnerhalbLiga = addSwitch(
        QStringLiteral("CHECKINNERHALBLIGA"), QStringLiteral("CheckInnerhalbLiga"),
        {QStringLiteral("Bei aktiver Prüfung: (Standart)"),
         QStringLiteral("-Stammschützen und Ersatzschützen dürfen in der gleichen Liga nur in einer Gruppe aushelfen!"),
         QStringLiteral("Bei nicht aktiver Prüfung:"),
         QStringLiteral("-Stammschützen dürfen in der gleichen Liga nur in einer Gruppe aushelfen!"),
         QStringLiteral("-Ersatzschützen dürfen in der gleichen Liga in mehrere Gruppen aushelfen")});
    cbCheckStartTiefer = addSwitch(
        QStringLiteral("CHECKSTARTTIEFER_V2"), QStringLiteral("CheckStartTiefer_V2"),
        {QStringLiteral("Bei aktiver Prüfung:"), QStringLiteral("-Stammschüte darf nicht tiefer schießen."),
         QStringLiteral("-Ersatzschütze darf nicht tiefer schießen als er im ersten Wettkampf gestartet ist."),
         QStringLiteral("Bei nicht aktiver Prüfung: (Standart)"), QStringLiteral("-Stammschüte darf nicht tiefer schießen."),
         QStringLiteral("-Ersatzschütze kann unabhängig vom ersten Wettkampf auch tiefer schießen")});
    cbCheckFestLigaQuer = addSwitch(
        QStringLiteral("CHECKFESTLIGAQUER"), QStringLiteral("CheckFestLigaQuer"),
        {QStringLiteral("Bei aktiver Prüfung:"),
         QStringLiteral("-Ein Stammschütze oder Ersatzschütze darf in seiner festgeschriebenen Liga nicht querschießen"),
         QStringLiteral("Bei nicht aktiver Prüfung: (Standart)"),
         QStringLiteral("-Prüfung wird nicht durchgeführt, Stammschützen und Ersatzschützen dürfen nicht querschießen")});
    static_cast<QVBoxLayout *>(page->layout())->addStretch();

    // The actions drive the query directly. stateChanged keeps their enabled state current, and
    // the call that follows sets that state for the query as it is now.
    GuardedConnect(acPruefBearbeiten, &QAction::triggered, this, [q] { q->edit(); });
    GuardedConnect(acPruefBestaetigen, &QAction::triggered, this, [q] { q->post(); });
    GuardedConnect(acPruefVerwerfen, &QAction::triggered, this, [q] { q->cancel(); });
    GuardedConnect(q, &EditableQuery::stateChanged, this, [this] { updateCheckActions(); });
    updateCheckActions();
}

void TfrConfig::buildWebPage()
{
    QWidget *page = addPage(QStringLiteral("Web-Visualisierung"),
                            QStringLiteral("FTP-Zugangsdaten für die Web-Visualisierung"));
    auto *box = new QWidget(page);
    auto *form = new QFormLayout(box);
    addEdit(form, QStringLiteral("FTP-Root"), QStringLiteral("FtpVisRoot"));
    addEdit(form, QStringLiteral("FtpHost"), QStringLiteral("FtpVisHost"));
    addEdit(form, QStringLiteral("FtpPort"), QStringLiteral("FtpVisPort"));
    addEdit(form, QStringLiteral("FtpUser"), QStringLiteral("FtpVisUser"));
    addEdit(form, QStringLiteral("FtpPasswort"), QStringLiteral("FtpVisPasswort"));
    addEdit(form, QStringLiteral("HTTP-Root"), QStringLiteral("HTTPVisRoot"));
    page->layout()->addWidget(box);
    page->layout()->addWidget(WrappedLabel(
        QStringLiteral("FTP-Root: der absolute Pfad, unter dem das Skript mit den Daten abgelegt werden soll, z.B. \"/\"."),
        page));
    page->layout()->addWidget(WrappedLabel(
        QStringLiteral("HTTP-Root: die absolute Adresse der Startseite der Visualisierung, "
                       "z.B. \"http://www.example.org/rwk/\"."),
        page));
    static_cast<QVBoxLayout *>(page->layout())->addStretch();
}

// With no data module, q is nullptr and open is false, so short-circuiting skips q->isEmpty() and
// disables all three actions. With an open, non-empty query that is not being edited, only
// Bearbeiten is enabled. While editing, only Bestätigen and Verwerfen are enabled.
void TfrConfig::updateCheckActions()
{
    EditableQuery *q = dmH ? dmH->qrEinstellungen : nullptr;
    const bool open = q && q->isOpen();
    const bool editing = open && q->isEditing();
    acPruefBearbeiten->setEnabled(open && !editing && !q->isEmpty());
    acPruefBestaetigen->setEnabled(editing);
    acPruefVerwerfen->setEnabled(editing);
}

// Out-of-range indices are ignored, for example -1 from indexOfTopLevelItem.
void TfrConfig::showPage(int index)
{
    if (index >= 0 && index < pcConfig->count())
        pcConfig->setCurrentIndex(index);
}

// Text globals are copied unchanged into their edits; integer globals go through SafeIntToStr.
void TfrConfig::loadSettings()
{
    for (const TextSetting &s : m_texts)
        m_edits.value(s.key)->setText(*s.variable);
    for (const IntegerSetting &s : m_integers)
        m_edits.value(s.key)->setText(SafeIntToStr(*s.variable));
}

// Overwrites every global in both tables with its edit's current content, including fields left
// empty.
void TfrConfig::storeSettings()
{
    for (const TextSetting &s : m_texts)
        *s.variable = m_edits.value(s.key)->text();
    for (const IntegerSetting &s : m_integers)
        *s.variable = SafeStrToInt(m_edits.value(s.key)->text());
}

// Only the echo mode changes. Nothing in this window masks the edits again, so they stay readable
// until the window closes.
void TfrConfig::revealPasswords()
{
    for (const QString &key : kRevealedKeys)
        m_edits.value(key)->setEchoMode(QLineEdit::Normal);
}

// The dialog starts in the folder last chosen in this window. Until one has been chosen, it starts
// in the edit's own text passed through LocalPath. An empty result means the dialog was cancelled,
// and the edit is left as it was.
void TfrConfig::chooseFolder(const QString &key)
{
    QLineEdit *edit = m_edits.value(key);
    const QString start = m_lastFolder.isEmpty() ? LocalPath(edit->text()) : m_lastFolder;
    const QString chosen = Ui().getExistingDirectory(QStringLiteral("Verzeichnis auswählen"), start);
    if (chosen.isEmpty())
        return;
    m_lastFolder = chosen;
    // Stored folders end with their separator: the report files are appended to them directly.
    QString folder = QDir::fromNativeSeparators(chosen);
    // For example, "C:\Reports" is stored as "C:/Reports/", and "D:/Out/" stays as it is.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    edit->setText(folder);
}

// Acts only on F12 when Ctrl and Shift are both down, as read by CtrlDown and ShiftDown rather
// than from the event's own modifiers. The key must also be aimed at this window or one of its
// children. The event is then consumed; every other event goes to the base filter.
bool TfrConfig::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F12) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == this || isAncestorOf(widget)) && CtrlDown() && ShiftDown()) {
            revealPasswords();
            return true;
        }
    }
    return TfrBaseChild::eventFilter(watched, event);
}

// The base class decides whether the window may close, and that includes the question about
// unposted switch edits registered through watchQuery. Only an accepted close stores and writes
// the settings. A write error is shown, but the close still goes ahead. If the program INI write
// throws, the security INI is not written.
void TfrConfig::closeEvent(QCloseEvent *event)
{
    TfrBaseChild::closeEvent(event);
    if (!event->isAccepted())
        return;
    storeSettings();
    try {
        ReadWriteProgramIni(kIniWrite);
        ReadWriteSecurityIni(kIniWrite);
    } catch (const AppError &e) {
        Ui().error(e.message());
    }
}
