/*
 * Runs the message exchange with clubs over an FTP server: the left tabs list local message files
 * and the server's files, and the right tabs compose a rich-text message with an optional picture
 * attachment. The constructor builds both tab sets, routes the transfer client's begin, work and
 * end events and its notices into the status bar and progress bar, and enables the server actions
 * by the client's connection state. Login, listing, fetch, remove, send and logout go through
 * m_session, and each server action then redraws the server grid from the session's stored
 * listing. The local grid is reread from the local message folder on first show and whenever its
 * tab is chosen. Choosing a local row loads an .rtf into the editor or a .png into the picture
 * page, and closing the window logs out.
 */
#include "Nachrichten.h"

#include "BusyWindow.h"
#include "DM0.h"
#include "Errors.h"
#include "FTPTransfer.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "NetError.h"
#include "NachrichtenBild.h"
#include "NumEdit.h"
#include "ProgramEnd.h"
#include "Readini.h"
#include "RtfFiles.h"
#include "TextFiles.h"
#include "UserInteraction.h"
#include "Vereine.h"
#include "WaitCursor.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"
#include "WexllibUi.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Builds one of the two file lists: an unlabelled narrow column, then name, date and size,
// read-only with single-row selection. Each text column is as wide as a sample string in the
// grid's own font plus 16 px. The minimum width adds both frame sides and the vertical scroll bar,
// so all four columns fit without horizontal scrolling.
QTableWidget *MakeGrid(QWidget *parent, const char *name)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setColumnCount(4);
    grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Datei"), QStringLiteral("Datum"), QStringLiteral("Größe")});
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A list of files: the arrow keys choose one, Tab goes on to the next control.
    grid->setTabKeyNavigation(false);
    // Room for a message name, a date with its time and a size, each on one line.
    const QFontMetrics metrics(grid->font());
    // addGridRow fills only columns 1 to 3, so this first column stays an empty 12 px margin.
    grid->setColumnWidth(0, 12);
    grid->setColumnWidth(1, metrics.horizontalAdvance(QStringLiteral("0000_0000000.rtf")) + 16);
    grid->setColumnWidth(2, metrics.horizontalAdvance(QStringLiteral("88.88.8888 88:88:88")) + 16);
    grid->setColumnWidth(3, metrics.horizontalAdvance(QStringLiteral("888,88 KB")) + 16);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setWordWrap(false);
    // For example, a 1 px frame and a 17 px scroll bar give 2 + 17 plus the sum of the four column
    // widths.
    int width = 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < grid->columnCount(); ++column)
        width += grid->columnWidth(column);
    grid->setMinimumWidth(width);
    return grid;
}
} // namespace

TfrNachrichten::TfrNachrichten(QWidget *parent)
    : TfrBaseChild(parent)
{
    setObjectName(QStringLiteral("frNachrichten"));
    // Stretch factor 1 on the compose side (index 1) gives it all extra width when the window
    // grows, while the lists keep their size.
    auto *splitter = new QSplitter(Qt::Horizontal, clientArea());
    splitter->addWidget(buildMessagePages());
    splitter->addWidget(buildComposePages());
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    sbStatus = new QLabel(sb1);
    // A failure's reason can be long: it wraps instead of widening the window past the screen.
    sbStatus->setWordWrap(true);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->setFixedWidth(700);
    pbProgress = new QProgressBar(sb1);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setTextVisible(false);
    sb1->insertWidget(0, sbStatus);
    sb1->addWidget(pbProgress, 1);

    // The end handler writes "Übertragung beendet" even after a failed transfer; transfer() then
    // overwrites it with the failure text.
    m_client.events().begin = [this](qint64 total, bool upload) { transferBegins(total, upload); };
    m_client.events().work = [this](qint64 done, qint64) { transferWorks(done); };
    m_client.events().end = [this] { sbStatus->setText(QStringLiteral("Übertragung beendet")); };
    // The notice is kept in m_notice as well, because acLoginExecute shows it again after the
    // listing has replaced the status text.
    m_client.onNotice = [this](const QString &text) {
        m_notice = text;
        sbStatus->setText(text);
    };

    SetPicture(QImage());
    EnableServerActions();
    // At least 1000 x 600, but never smaller than the layouts need.
    resize(QSize(1000, 600).expandedTo(minimumSizeHint()));
}

TfrNachrichten::~TfrNachrichten()
{
    // The handlers set in the constructor capture this; clearing them means no later event or
    // notice from the client reaches this window's widgets.
    m_client.events() = TransferEvents();
    m_client.onNotice = nullptr;
}

QWidget *TfrNachrichten::buildMessagePages()
{
    pcMessages = new QTabWidget(this);
    pcMessages->setObjectName(QStringLiteral("pcMessages"));

    tsLocal = new QWidget(pcMessages);
    tsLocal->setObjectName(QStringLiteral("tsLocal"));
    auto *localLayout = new QVBoxLayout(tsLocal);
    auto *tbLocal = new QToolBar(tsLocal);
    tbLocal->setObjectName(QStringLiteral("tbLocal"));
    // Three bars hold a "Löschen"; like the buttons beside it, it shows its caption.
    tbLocal->setProperty(kKeepCaptions, true);
    tbLocal->setToolButtonStyle(Qt::ToolButtonTextOnly);
    acDeleteLocalFile = MakeAction(this, "acDeleteLocalFile", QStringLiteral("Löschen"), QStringLiteral("Lokale Nachricht löschen"));
    tbLocal->addAction(acDeleteLocalFile);
    sgLocal = MakeGrid(tsLocal, "sgLocal");
    localLayout->addWidget(tbLocal);
    localLayout->addWidget(sgLocal, 1);
    pcMessages->addTab(tsLocal, QStringLiteral("Lokale Nachrichten"));

    tsServer = new QWidget(pcMessages);
    tsServer->setObjectName(QStringLiteral("tsServer"));
    auto *serverLayout = new QVBoxLayout(tsServer);
    auto *tbServer = new QToolBar(tsServer);
    tbServer->setObjectName(QStringLiteral("tbServer"));
    tbServer->setProperty(kKeepCaptions, true);
    tbServer->setToolButtonStyle(Qt::ToolButtonTextOnly);
    acLogin = MakeAction(this, "acLogin", QStringLiteral("Anmelden"));
    acDownloadFile = MakeAction(this, "acDownloadFile", QStringLiteral("Abrufen"), QStringLiteral("Nachricht vom Server abrufen"));
    acDeleteFile = MakeAction(this, "acDeleteFile", QStringLiteral("Löschen"), QStringLiteral("Nachricht auf dem Server löschen"));
    acLogout = MakeAction(this, "acLogout", QStringLiteral("Abmelden"));
    tbServer->addActions({acLogin, acDownloadFile, acDeleteFile, acLogout});
    sgServer = MakeGrid(tsServer, "sgServer");
    serverLayout->addWidget(tbServer);
    serverLayout->addWidget(sgServer, 1);
    pcMessages->addTab(tsServer, QStringLiteral("Server Nachrichten"));

    // resetGrid leaves each list with one empty row, which addGridRow fills before it adds any
    // more.
    resetGrid(sgLocal);
    resetGrid(sgServer);

    // Each page's "Löschen" acts on that page's list; the server's keys as the main window's login.
    SetActionKey(acDeleteLocalFile, RecordKeySequence(RecordKey::Loeschen), {tsLocal});
    SetActionKey(acDeleteFile, RecordKeySequence(RecordKey::Loeschen), {tsServer});
    SetActionKey(acLogin, QKeySequence(Qt::Key_F9));
    SetActionKey(acDownloadFile, QKeySequence(Qt::CTRL | Qt::Key_Return), {tsServer});
    SetActionKey(acLogout, QKeySequence(Qt::CTRL | Qt::Key_F9));

    GuardedConnect(acDeleteLocalFile, &QAction::triggered, this, [this] { acDeleteLocalFileExecute(); });
    GuardedConnect(acLogin, &QAction::triggered, this, [this] { acLoginExecute(); });
    GuardedConnect(acDownloadFile, &QAction::triggered, this, [this] { acDownloadFileExecute(); });
    GuardedConnect(acDeleteFile, &QAction::triggered, this, [this] { acDeleteFileExecute(); });
    GuardedConnect(acLogout, &QAction::triggered, this, [this] { acLogoutExecute(); });
    // Returning to the local page rereads the folder, so files fetched from the server appear
    // there.
    GuardedConnect(pcMessages, &QTabWidget::currentChanged, this, [this](int index) {
        if (pcMessages->widget(index) == tsLocal)
            ListLocalMessages();
    });
    GuardedConnect(sgLocal, &QTableWidget::cellClicked, this, [this](int row, int) { openLocalFile(row); });
    // The row the keys move to opens as a click opens it (the click itself opens it above).
    GuardedConnect(sgLocal, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        // Only key-driven moves open a file here: a pressed mouse button means a click, which
        // cellClicked already handles, so the file is not loaded twice. The focus check skips row
        // changes that come from refilling the list.
        if (row >= 0 && row != previous && sgLocal->hasFocus() && QApplication::mouseButtons() == Qt::NoButton)
            openLocalFile(row);
    });
    return pcMessages;
}

// Builds the formatting bar for reNachricht. It must run after reNachricht and tsNachricht exist,
// since the bar is parented to the page and its last connection uses the editor as sender.
QWidget *TfrNachrichten::buildEditorTools()
{
    auto *tools = new QToolBar(tsNachricht);
    tools->setObjectName(QStringLiteral("tbFormat"));
    auto *fonts = new QFontComboBox(tools);
    fonts->setObjectName(QStringLiteral("cbSchrift"));
    auto *sizes = new QComboBox(tools);
    sizes->setObjectName(QStringLiteral("cbGroesse"));
    sizes->setEditable(true);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36})
        sizes->addItem(QString::number(size));
    // Ten points is the size shown until the cursor's format reports one.
    sizes->setCurrentText(QStringLiteral("10"));
    tools->addWidget(fonts);
    tools->addWidget(sizes);

    auto *bold = MakeAction(this, "acFett", QStringLiteral("F"), QStringLiteral("Fett"));
    auto *italic = MakeAction(this, "acKursiv", QStringLiteral("K"), QStringLiteral("Kursiv"));
    auto *underline = MakeAction(this, "acUnterstrichen", QStringLiteral("U"), QStringLiteral("Unterstrichen"));
    // Checkable actions send toggled with their new state, which the handlers below map onto the
    // editor's current format.
    for (QAction *action : {bold, italic, underline}) {
        action->setCheckable(true);
        tools->addAction(action);
    }
    tools->addSeparator();
    auto *left = MakeAction(this, "acLinks", QStringLiteral("Links"), QStringLiteral("Linksbündig"));
    auto *centre = MakeAction(this, "acZentriert", QStringLiteral("Zentriert"), QStringLiteral("Zentriert"));
    auto *right = MakeAction(this, "acRechts", QStringLiteral("Rechts"), QStringLiteral("Rechtsbündig"));
    tools->addActions({left, centre, right});
    // A word processor's keys, while the focus is on the message's page.
    SetActionKey(bold, QKeySequence::Bold, {tsNachricht});
    SetActionKey(italic, QKeySequence::Italic, {tsNachricht});
    SetActionKey(underline, QKeySequence::Underline, {tsNachricht});
    SetActionKey(left, QKeySequence(Qt::CTRL | Qt::Key_L), {tsNachricht});
    SetActionKey(centre, QKeySequence(Qt::CTRL | Qt::Key_E), {tsNachricht});
    SetActionKey(right, QKeySequence(Qt::CTRL | Qt::Key_R), {tsNachricht});

    // The family applies to the selection or the next typed text, and focus goes back to the text
    // so typing goes on.
    GuardedConnect(fonts, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        reNachricht->setFontFamily(font.family());
        reNachricht->setFocus();
    });
    GuardedConnect(sizes, &QComboBox::textActivated, this, [this](const QString &text) {
        bool ok = false;
        // Parsed with the C locale, so "10.5" works and "10,5" fails. Only sizes strictly between
        // 0 and 400 are applied; any other entry is ignored, and the editor keeps its size.
        const double size = QLocale::c().toDouble(text, &ok);
        if (ok && size > 0 && size < 400)
            reNachricht->setFontPointSize(size);
    });
    GuardedConnect(bold, &QAction::toggled, this, [this](bool on) { reNachricht->setFontWeight(on ? QFont::Bold : QFont::Normal); });
    GuardedConnect(italic, &QAction::toggled, this, [this](bool on) { reNachricht->setFontItalic(on); });
    GuardedConnect(underline, &QAction::toggled, this, [this](bool on) { reNachricht->setFontUnderline(on); });
    // AlignAbsolute makes left and right mean the physical side regardless of layout direction.
    GuardedConnect(left, &QAction::triggered, this, [this] { reNachricht->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); });
    GuardedConnect(centre, &QAction::triggered, this, [this] { reNachricht->setAlignment(Qt::AlignHCenter); });
    GuardedConnect(right, &QAction::triggered, this, [this] { reNachricht->setAlignment(Qt::AlignRight | Qt::AlignAbsolute); });
    // Mirrors the format at the cursor into the bar. The signal blockers stop setChecked from
    // emitting toggled, which would otherwise write the shown state back onto the text.
    GuardedConnect(reNachricht, &QTextEdit::currentCharFormatChanged, this,
                   [bold, italic, underline, sizes](const QTextCharFormat &format) {
                       const QSignalBlocker b1(bold), b2(italic), b3(underline);
                       // Weights above bold also count as bold.
                       bold->setChecked(format.fontWeight() >= QFont::Bold);
                       italic->setChecked(format.fontItalic());
                       underline->setChecked(format.fontUnderline());
                       // A format without its own point size reports 0 or less; the size box then
                       // keeps its last value.
                       if (format.fontPointSize() > 0)
                           sizes->setCurrentText(QString::number(format.fontPointSize()));
                   });
    return tools;
}

QWidget *TfrNachrichten::buildComposePages()
{
    pcCompose = new QTabWidget(this);
    pcCompose->setObjectName(QStringLiteral("pcCompose"));

    tsNachricht = new QWidget(pcCompose);
    tsNachricht->setObjectName(QStringLiteral("tsNachricht"));
    auto *textLayout = new QVBoxLayout(tsNachricht);
    auto *tbNachricht = new QToolBar(tsNachricht);
    tbNachricht->setObjectName(QStringLiteral("tbNachricht"));
    tbNachricht->addWidget(new QLabel(QStringLiteral("VereinNr: "), tbNachricht));
    edVereinNr = new TNumEdit(tbNachricht);
    edVereinNr->setObjectName(QStringLiteral("edVereinNr"));
    edVereinNr->setMaximumWidth(80);
    // Starts at club number 0 until a club is chosen or typed.
    edVereinNr->SetNumber(0);
    tbNachricht->addWidget(edVereinNr);
    acVereinSuchen = MakeAction(this, "acVereinSuchen", QStringLiteral("Verein"));
    acSenden = MakeAction(this, "acSenden", QStringLiteral("Zum Server senden"));
    tbNachricht->addActions({acVereinSuchen, acSenden});
    // Rich text from clubs is only read for its text and formatting; links are never followed.
    reNachricht = new QTextEdit(tsNachricht);
    reNachricht->setObjectName(QStringLiteral("reNachricht"));
    reNachricht->setAcceptRichText(true);
    reNachricht->setTextInteractionFlags(Qt::TextEditorInteraction);
    // Tab leaves the text for the window's next control, as in every other field: kept as a
    // character it would hold the keyboard in the text for good.
    reNachricht->setTabChangesFocus(true);
    textLayout->addWidget(tbNachricht);
    textLayout->addWidget(buildEditorTools());
    textLayout->addWidget(reNachricht, 1);
    pcCompose->addTab(tsNachricht, QStringLiteral("Nachricht"));

    tsBildanhang = new QWidget(pcCompose);
    tsBildanhang->setObjectName(QStringLiteral("tsBildanhang"));
    auto *pictureLayout = new QVBoxLayout(tsBildanhang);
    auto *tbBild = new QToolBar(tsBildanhang);
    tbBild->setObjectName(QStringLiteral("tbBild"));
    tbBild->setProperty(kKeepCaptions, true);
    tbBild->setToolButtonStyle(Qt::ToolButtonTextOnly);
    acBildEinfuegen = MakeAction(this, "acBildEinfuegen", QStringLiteral("Bild aus Zwischenablage"));
    acBildLaden = MakeAction(this, "acBildLaden", QStringLiteral("Bild auswählen"));
    acBildLoeschen = MakeAction(this, "acBildLoeschen", QStringLiteral("Löschen"));
    acBildAnpassen = MakeAction(this, "acBildAnpassen", QStringLiteral("Anpassen"));
    acBildOriginal = MakeAction(this, "acBildOriginal", QStringLiteral("Original"));
    tbBild->addActions({acBildEinfuegen, acBildLaden, acBildLoeschen, acBildAnpassen, acBildOriginal});
    // The label sits in a centring scroll area, so a picture at original size can be scrolled.
    sbBild = new QScrollArea(tsBildanhang);
    sbBild->setObjectName(QStringLiteral("sbBild"));
    sbBild->setAlignment(Qt::AlignCenter);
    imBild = new QLabel(sbBild);
    imBild->setObjectName(QStringLiteral("imBild"));
    imBild->setAlignment(Qt::AlignCenter);
    sbBild->setWidget(imBild);
    pictureLayout->addWidget(tbBild);
    pictureLayout->addWidget(sbBild, 1);
    pcCompose->addTab(tsBildanhang, QStringLiteral("Bildanhang"));

    // Sending from either page of the message; the picture's keys on its page.
    SetActionKey(acVereinSuchen, QKeySequence(Qt::CTRL | Qt::Key_F), {pcCompose});
    SetActionKey(acSenden, QKeySequence(Qt::CTRL | Qt::Key_Return), {pcCompose});
    SetActionKey(acBildEinfuegen, QKeySequence(Qt::CTRL | Qt::Key_V), {tsBildanhang});
    SetActionKey(acBildLaden, QKeySequence(Qt::CTRL | Qt::Key_O), {tsBildanhang});
    SetActionKey(acBildLoeschen, RecordKeySequence(RecordKey::Loeschen), {tsBildanhang});
    SetActionKey(acBildAnpassen, QKeySequence(Qt::CTRL | Qt::Key_0), {tsBildanhang});
    SetActionKey(acBildOriginal, QKeySequence(Qt::CTRL | Qt::Key_1), {tsBildanhang});

    GuardedConnect(acVereinSuchen, &QAction::triggered, this, [this] { acVereinSuchenExecute(); });
    GuardedConnect(acSenden, &QAction::triggered, this, [this] { acSendenExecute(); });
    GuardedConnect(acBildEinfuegen, &QAction::triggered, this, [this] {
        // An empty clipboard, or one without an image, leaves the current picture unchanged.
        const QImage pasted = QApplication::clipboard()->image();
        if (pasted.isNull())
            return;
        m_fit = true;
        SetPicture(pasted);
    });
    GuardedConnect(acBildLaden, &QAction::triggered, this, [this] {
        // A cancelled dialog returns an empty name and changes nothing.
        const QString file = Ui().getOpenFileName(QStringLiteral("Bild auswählen"), QString(),
                                                  MessagePictureFilters().join(QStringLiteral(";;")));
        if (file.isEmpty())
            return;
        const QImage loaded = LoadMessagePicture(file);
        // The check comes before SetPicture, so an unreadable file leaves the shown picture as it
        // was.
        if (loaded.isNull())
            throw AppError(QStringLiteral("Die Datei %1 ist kein lesbares Bild.").arg(QFileInfo(file).fileName()));
        m_fit = true;
        SetPicture(loaded);
    });
    // Clearing keeps the fit mode, so the next picture is shown the same way.
    GuardedConnect(acBildLoeschen, &QAction::triggered, this, [this] { SetPicture(QImage()); });
    GuardedConnect(acBildAnpassen, &QAction::triggered, this, [this] {
        m_fit = true;
        showPicture();
    });
    GuardedConnect(acBildOriginal, &QAction::triggered, this, [this] {
        m_fit = false;
        showPicture();
    });
    return pcCompose;
}

// Placement happens only on the first show and only when the window is top-level. m_shown also
// limits the automatic local listing to that first show; later listings come from the tab change.
void TfrNachrichten::showEvent(QShowEvent *event)
{
    // Opened as a window of its own: on the screen, not over the main window's menu.
    if (isWindow() && !m_shown)
        PlaceOnScreen(this);
    TfrBaseChild::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    RunGuarded([this] { ListLocalMessages(); });
}

// Logs out only when the base class accepted the close; a refused close keeps the session.
void TfrNachrichten::closeEvent(QCloseEvent *event)
{
    TfrBaseChild::closeEvent(event);
    if (event->isAccepted())
        RunGuarded([this] { acLogoutExecute(); });
}

// In fit mode the picture is scaled again to the new viewport; at original size nothing needs
// redrawing.
void TfrNachrichten::resizeEvent(QResizeEvent *event)
{
    TfrBaseChild::resizeEvent(event);
    if (m_fit)
        showPicture();
}

// m_picture keeps the unscaled picture, and showPicture scales only a copy, so switching from fit
// back to original loses no detail.
void TfrNachrichten::SetPicture(const QImage &picture)
{
    m_picture = picture;
    showPicture();
}

// With no picture, the label is cleared and shrunk to 0 x 0 so the scroll area shows no scroll
// bars. In fit mode the picture is scaled into the viewport minus 2 px each way, keeping its
// proportions and enlarging small pictures too. For example, a 602 x 402 viewport gives room of
// 600 x 400, and a 1200 x 600 picture becomes 600 x 300. Before layout, when the room is empty,
// the picture is shown at original size. The label takes the shown size so the scroll area
// scrolls.
void TfrNachrichten::showPicture()
{
    if (m_picture.isNull()) {
        imBild->clear();
        imBild->resize(0, 0);
        return;
    }
    QImage shown = m_picture;
    if (m_fit) {
        const QSize room = sbBild->viewport()->size() - QSize(2, 2);
        if (room.width() > 0 && room.height() > 0)
            shown = m_picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    imBild->setPixmap(QPixmap::fromImage(shown));
    imBild->resize(shown.size());
}

void TfrNachrichten::resetGrid(QTableWidget *grid)
{
    grid->clearContents();
    // Drops every row but one and leaves that row empty.
    grid->setRowCount(1);
}

// Appends one file's row. After resetGrid, rowCount is 1 and row 0 has no name, so the first file
// fills row 0; the next finds row 0 named, raises the count to 2 and fills row 1.
void TfrNachrichten::addGridRow(QTableWidget *grid, const QString &name, const QDateTime &when, qint64 size)
{
    // The first row stays as the empty one until a file fills it.
    int row = grid->rowCount() - 1;
    if (grid->item(row, 1))
        grid->setRowCount(++row + 1);
    grid->setItem(row, 1, new QTableWidgetItem(name));
    // An invalid time, such as a server entry without a date, shows an empty cell.
    grid->setItem(row, 2, new QTableWidgetItem(when.isValid() ? DateTimeToStr(when) : QString()));
    grid->setItem(row, 3, new QTableWidgetItem(FileSizeText(size)));
}

void TfrNachrichten::ListLocalMessages()
{
    const QString folder = LocalMessageFolder();
    resetGrid(sgLocal);
    // Lists hidden files too, sorted by name, and no subfolders. A missing folder lists nothing,
    // leaving the single empty row.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files)
        addGridRow(sgLocal, file.fileName(), FileDateTime(file.filePath()), FileSize64(file.filePath()));
}

// Asks the session for a new server listing, then shows it.
void TfrNachrichten::ListServerMessages()
{
    const BusyWindow busy(this);
    WaitCursor wait;
    m_session.listServer();
    showServerListing();
}

// Draws the listing the session already holds, without contacting the server.
void TfrNachrichten::showServerListing()
{
    resetGrid(sgServer);
    for (const FtpEntry &entry : m_session.listing())
        addGridRow(sgServer, entry.name, entry.modified, entry.size);
}

// Login is enabled only while disconnected; download, delete, send and logout only while
// connected.
void TfrNachrichten::EnableServerActions()
{
    const bool connected = m_client.isConnected();
    acLogin->setEnabled(!connected);
    for (QAction *action : {acDownloadFile, acDeleteFile, acSenden, acLogout})
        action->setEnabled(connected);
}

void TfrNachrichten::acLoginExecute()
{
    // The guard updates the actions on every exit, including a failed login that throws.
    const auto states = qScopeGuard([this] { EnableServerActions(); });
    // Every exchange with the server lets the event loop run: the window waits for it.
    const BusyWindow busy(this);
    FtpAccount account;
    account.host = FtpHost;
    // A port of 0 or below falls back to 21.
    account.port = FtpPort > 0 ? FtpPort : 21;
    account.user = FtpUser;
    account.password = FtpPasswort;
    WaitCursor wait;
    // Clearing first means only notices raised by this login are shown again below.
    m_notice.clear();
    m_session.login(account, ServerMessageFolder(DataFtpRoot));
    showServerListing();
    // The listing's own status would hide that the session runs without encryption.
    if (!m_notice.isEmpty())
        sbStatus->setText(m_notice);
}

// Runs one server transfer. On a std::exception it replaces the status text with a failure text,
// then rethrows so the caller's error handling still sees it; other exceptions pass unchanged.
void TfrNachrichten::transfer(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        // The transfer's end said "Übertragung beendet"; the failure must not read like that.
        sbStatus->setText(TransferOutcomeText(false, ExceptionText(e)));
        throw;
    }
}

void TfrNachrichten::acLogoutExecute()
{
    const BusyWindow busy(this);
    // Clears the server list and updates the actions without checking the connection first.
    m_session.logout();
    resetGrid(sgServer);
    EnableServerActions();
}

void TfrNachrichten::acDownloadFileExecute()
{
    const BusyWindow busy(this);
    WaitCursor wait;
    QString fetched;
    // The server grid's current row picks the file. An empty result from fetch leaves the listing
    // and status as they are.
    transfer([this, &fetched] { fetched = m_session.fetch(sgServer->currentRow(), LocalMessageFolder()); });
    if (fetched.isEmpty())
        return;
    showServerListing();
    // Set after the listing is redrawn, so this text replaces the transfer's end text.
    sbStatus->setText(QStringLiteral("Download beendet"));
}

void TfrNachrichten::acDeleteFileExecute()
{
    // Nothing happens unless the user confirms.
    if (!Ui().question(QStringLiteral("Wollen Sie wirklich die Nachricht auf dem Server löschen?")))
        return;
    const BusyWindow busy(this);
    WaitCursor wait;
    // The list is redrawn only when remove reports success.
    if (m_session.remove(sgServer->currentRow()))
        showServerListing();
}

// After confirmation the editor is cleared even when no file is deleted. The empty placeholder row
// or a file that no longer exists deletes nothing, and the list is reread. A file that exists but
// cannot be removed throws before the reread.
void TfrNachrichten::acDeleteLocalFileExecute()
{
    if (!Ui().question(QStringLiteral("Wollen Sie wirklich die Nachricht auf Ihrem System löschen?")))
        return;
    reNachricht->clear();
    const QTableWidgetItem *item = sgLocal->item(sgLocal->currentRow(), 1);
    if (item && !item->text().isEmpty()) {
        const QString path = LocalMessageFolder() + QLatin1Char('/') + item->text();
        if (QFileInfo(path).isFile() && !QFile::remove(path))
            throw AppError(QStringLiteral("Die Datei %1 kann nicht gelöscht werden.").arg(item->text()));
    }
    ListLocalMessages();
}

void TfrNachrichten::acVereinSuchenExecute()
{
    // SelectVerein's answer replaces the number in the club field.
    edVereinNr->SetNumber(SelectVerein(kRechtJeder, true));
}

void TfrNachrichten::acSendenExecute()
{
    // Does nothing while the client is not connected.
    if (!m_client.isConnected())
        return;
    const BusyWindow busy(this);
    WaitCursor wait;
    const QString folder = LocalMessageFolder();
    // Writes the editor's document at the moment the session asks for it.
    const auto writeText = [this](const QString &path) {
        if (!SaveRtfFile(path, *reNachricht->document()))
            throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path));
    };
    const auto writePicture = [this](const QString &path) {
        // QSaveFile replaces the target only on commit, so a failed open, PNG save or commit
        // leaves no partial file and throws instead.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !m_picture.save(&file, "PNG") || !CommitSaveFile(file))
            throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path));
    };
    // The club part of the name is the number the field shows, never typed text.
    transfer([&] {
        m_session.send(edVereinNr->GetNumber(), folder, writeText,
                       m_picture.isNull() ? MessageBoardSession::FileWriter() : MessageBoardSession::FileWriter(writePicture));
    });
    showServerListing();
}

void TfrNachrichten::openLocalFile(int row)
{
    const QTableWidgetItem *item = sgLocal->item(row, 1);
    if (!item || item->text().isEmpty())
        return;
    const QString path = LocalMessageFolder() + QLatin1Char('/') + item->text();
    // The suffix is compared in lower case, so ".RTF" also opens. Files with other suffixes are
    // listed but not opened.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("rtf")) {
        pcCompose->setCurrentWidget(tsNachricht);
        WaitCursor wait;
        reNachricht->clear();
        // The editor is already cleared when a read fails, so it stays empty.
        if (!LoadRtfFile(path, *reNachricht->document()))
            throw AppError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(item->text()));
    } else if (suffix == QLatin1String("png")) {
        pcCompose->setCurrentWidget(tsBildanhang);
        m_fit = true;
        // A null image from the loader clears the picture page.
        SetPicture(LoadMessagePicture(path));
    }
}

void TfrNachrichten::transferBegins(qint64 total, bool upload)
{
    m_upload = upload;
    m_size = total;
    pbProgress->setValue(0);
    // The bar holds an int, so the total is capped at INT_MAX; the value in transferWorks is
    // capped the same way.
    pbProgress->setMaximum(int(std::min<qint64>(total, INT_MAX)));
    // The timer start is the base for the speed shown while the transfer runs.
    m_started.start();
}

void TfrNachrichten::transferWorks(qint64 done)
{
    const double elapsed = m_started.isValid() ? m_started.elapsed() / 1000.0 : 0.0;
    // Speed in KB/s is the bytes done / 1024 / seconds elapsed. For example, 512000 bytes after 2
    // s gives 250 KB/s; with a total of 1024000, the remaining (1024000 - 512000) / 1024 / 250
    // rounds to 2 s.
    const double speed = elapsed > 0 ? double(done) / 1024.0 / elapsed : 0.0;
    QString remaining;
    // With no speed yet, for example when no time has passed, no remaining time is shown. Bytes
    // beyond the announced total count as 0 remaining.
    if (speed > 0)
        remaining = TfrFTPTransfer::RemainingTimeText(qRound64(double(std::max<qint64>(m_size - done, 0)) / 1024.0 / speed));
    sbStatus->setText((m_upload ? QStringLiteral("Uploade speed ") : QStringLiteral("Download speed "))
                      + QLocale().toString(speed, 'f', 2) + QStringLiteral(" KB/s; ") + remaining);
    pbProgress->setValue(int(std::min<qint64>(done, INT_MAX)));
}
