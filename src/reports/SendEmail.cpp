/*
 * Runs the e-mail window: the user fills in the header, body text, an optional HTML file and
 * attachments, and send builds the message and hands it to the SMTP client. composeMail gathers
 * the fields and embeds the pictures the HTML file refers to. It also replaces any earlier
 * attachment notice in the body with a fresh one and, when ZIP is chosen, packs all attachments
 * into one archive. The client reports each request and protocol line back through callbacks set
 * in the constructor, which write to the send log. m_busy ties the steps together: abortSend
 * clears it to stop packing, and once it is clear, further request results are only logged.
 */
#include "SendEmail.h"

#include "BusyWindow.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "NetError.h"
#include "ProgramEnd.h"
#include "Readini.h"
#include "SelectImages.h"
#include "TextFiles.h"
#include "UserInteraction.h"
#include "Wexllib.h"
#include "ZipArchive.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cxxabi.h>

#include <memory>
#include <typeinfo>

namespace {
// Marker lines: a line of one non-breaking space opens the attachment notice and a line of two
// closes it. RemoveAttachmentNotice looks for them to find a notice written by an earlier send.
const QString kNbsp1 = QString(QChar(0xA0));
const QString kNbsp2 = QString(2, QChar(0xA0));
// Fixed header heights for the window without and with the two ZIP fields.
constexpr int kHeaderHeight = 167;
constexpr int kHeaderHeightWithZip = 223;
// The send log's line limit; the oldest lines are dropped first.
constexpr int kMaxLogLines = 200;

QString FileNameOf(const QString &path)
{
    // Both separators count. With no separator, lastIndexOf gives -1 and the whole string is
    // returned.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

// The class of an exception as the send log names it.
QString ExceptionClassName(const std::exception &e)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, freed here by std::free. When demangling fails
    // (non-zero status or null), the raw typeid name is used instead.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                 std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : typeid(e).name());
}

// The memo's lines as typed; toPlainText() would turn the notice's non-breaking spaces into blanks.
QStringList MemoLines(const QPlainTextEdit *memo)
{
    QStringList lines;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

// HTML files come from the report exports (UTF-8) or from elsewhere (Windows-1252).
QString DecodeHtml(const QByteArray &bytes, bool &utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Any invalid UTF-8 sequence marks the file as not UTF-8, and it is decoded as Windows-1252
    // instead. The flag lets the caller write derived files in the same encoding.
    const QString text = decoder(bytes);
    utf8 = !decoder.hasError();
    return utf8 ? text : FromCp1252(bytes);
}

// Bare archive entry names; a second file of the same name gets "(1)" before its extension.
QList<ZipSource> ZipSources(const QStringList &files)
{
    QList<ZipSource> sources;
    QStringList taken;
    for (const QString &file : files) {
        QString name = FileNameOf(file);
        const QString base = FileNameWithoutExt(name);
        const QString ext = name.mid(base.size());
        // Counting restarts at 1 for every file and stops at the first name not yet taken,
        // compared case-insensitively, so a third a.jpg becomes a(2).jpg because a(1).jpg is
        // already taken.
        for (int n = 1; taken.contains(name, Qt::CaseInsensitive); ++n)
            name = base + QStringLiteral("(%1)").arg(n) + ext;
        taken.append(name);
        // The source keeps its full path; only the entry name changes.
        sources.append({file, name});
    }
    return sources;
}
} // namespace

// ---------------------------------------------------------------- notice, pictures, archive

QStringList RemoveAttachmentNotice(const QStringList &body)
{
    // The first line holding exactly one non-breaking space and the first holding exactly two
    // bound the notice. Without both, or with the end before the start, the body is returned
    // unchanged.
    const qsizetype first = body.indexOf(kNbsp1);
    const qsizetype last = body.indexOf(kNbsp2);
    if (first < 0 || last < 0 || last < first)
        return body;
    QStringList result = body;
    // The two lines before the opening marker are the single-space lines AttachmentNotice puts
    // there. max keeps the start at 0 when the marker sits within the first two lines.
    const qsizetype from = std::max<qsizetype>(0, first - 2);
    result.erase(result.begin() + from, result.begin() + last + 1);
    return result;
}

QStringList AttachmentNotice(const QStringList &files)
{
    // The notice is two single-space lines, the opening marker, a rule of 40 underscores, the
    // heading, one bare file name per attachment, the rule again and the closing marker.
    QStringList lines{QStringLiteral(" "), QStringLiteral(" "), kNbsp1, QString(40, QLatin1Char('_')),
                      QStringLiteral("Die Email enthält folgende Dateianlagen:")};
    for (const QString &file : files)
        lines << FileNameOf(file);
    lines << QString(40, QLatin1Char('_')) << kNbsp2;
    return lines;
}

QStringList ZipAttachmentNotice(const QString &zipName, const QStringList &files)
{
    // Same frame with 38-underscore rules, naming the archive and then its contents, each on a "
    // -name" line.
    QStringList lines{QStringLiteral(" "), QStringLiteral(" "), kNbsp1, QString(38, QLatin1Char('_')),
                      QStringLiteral("Die Email enthält eine ZIP-Dateianlage"), QStringLiteral("mit dem folgenden Inhalt:"),
                      zipName};
    for (const QString &file : files)
        lines << QStringLiteral(" -") + FileNameOf(file);
    lines << QString(38, QLatin1Char('_')) << kNbsp2;
    return lines;
}

QString EmbedHtmlPictures(const QString &html, const QString &htmlFolder, QList<MailPicture> &pictures)
{
    // A reference ends at its closing quote: it must not run on into the next attribute.
    static const QRegularExpression reference(QStringLiteral(R"re(src="([^"]*?\.jpg)")re"));
    QString result;
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = reference.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Content ids continue from the pictures already in the list, so when the list already
        // holds IMAGE1, the first new picture gets IMAGE2.
        const QString contentId = QStringLiteral("IMAGE%1").arg(pictures.size() + 1);
        // Text between matches is copied unchanged, and each match is replaced by a cid reference:
        // src="bilder/a.jpg" becomes src="cid:IMAGE1".
        result += html.mid(done, match.capturedStart() - done);
        result += QStringLiteral("src=\"cid:") + contentId + QLatin1Char('"');
        done = match.capturedEnd();
        // Only the file name is kept, so bilder/a.jpg is looked for as a.jpg directly in the HTML
        // file's folder.
        pictures.append({QDir(htmlFolder).filePath(FileNameOf(match.captured(1))), contentId});
    }
    return result + html.mid(done);
}

QString ZipAttachmentPath(const QString &zipName)
{
    const QString folder = ProgramFile(QStringLiteral("EmailAnhang"));
    // The folder is created when it is missing.
    QDir().mkpath(folder);
    const QString base = FileNameWithoutExt(SafeFileNamePart(zipName));
    QString path = folder + QLatin1Char('/') + base + QStringLiteral(".ZIP");
    // An existing file is never overwritten: the candidates are base.ZIP, then base1.ZIP,
    // base2.ZIP and so on, always with an upper-case suffix.
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = folder + QLatin1Char('/') + base + QString::number(n) + QStringLiteral(".ZIP");
    return path;
}

// ---------------------------------------------------------------- window

TfrICSSendEmail::TfrICSSendEmail(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Email versenden"));
    createActions();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(createHeader());
    pcMain = new QTabWidget(this);
    pcMain->addTab(createTextPage(), QStringLiteral("Text"));
    pcMain->addTab(createHtmlPage(), QStringLiteral("HTML"));
    pcMain->addTab(createAttachmentPage(), QStringLiteral("Dateianlagen"));
    pcMain->addTab(createServerPage(), QStringLiteral("Servereinstellungen"));
    pcMain->addTab(createLogPage(), QStringLiteral("Sendeprotokoll"));
    layout->addWidget(pcMain, 1);
    resize(640, 560);

    // The server fields start from the stored SMTP values; serverSettings reads the fields, not
    // these values.
    edHost->setText(SMTPServer);
    edPort->setText(SMTPPort);
    edUserID->setText(SMTPUsername);
    edPassword->setText(SMTPPasswort);
    edSignOn->setText(SMTPSignOn);

    // Each finished request goes to requestDone and each protocol line to protocolLine.
    m_client.onRequestDone = [this](const SmtpRequest &request) { requestDone(request); };
    m_client.onProtocolLine = [this](const QString &line) { protocolLine(line); };
    // The window starts idle, with Senden and Beenden enabled, Abbrechen disabled and the busy bar
    // hidden.
    setSending(false);
    ProvideKeyboardAccess(this);
}

TfrICSSendEmail::~TfrICSSendEmail() = default;

void TfrICSSendEmail::createActions()
{
    acSend = new QAction(QStringLiteral("Senden"), this);
    acAbort = new QAction(QStringLiteral("Übertragung abbrechen"), this);
    acClose = new QAction(QStringLiteral("Beenden"), this);
    acInsertAttachment = new QAction(QStringLiteral("Einfügen"), this);
    acInsertAttachment->setToolTip(QStringLiteral("Dateianlage einfügen"));
    acImageAttachments = new QAction(QStringLiteral("Bildanlagen"), this);
    acImageAttachments->setToolTip(QStringLiteral("Bildbearbeitung und auswahl in die Dateianlage übernehmen"));
    acDeleteAttachment = new QAction(QStringLiteral("Löschen"), this);
    acDeleteAttachment->setToolTip(QStringLiteral("Dateianlage löschen"));
    // Escape stops a transfer (and closes the idle window, as a dialog's Escape does); the close
    // keys close it as they close the program's other windows.
    SetActionKey(acSend, QKeySequence(Qt::CTRL | Qt::Key_Return));
    SetActionKey(acAbort, QKeySequence(Qt::Key_Escape));
    SetCloseKeys(acClose);
    GuardedConnect(acSend, &QAction::triggered, this, &TfrICSSendEmail::send);
    GuardedConnect(acAbort, &QAction::triggered, this, &TfrICSSendEmail::abortSend);
    GuardedConnect(acClose, &QAction::triggered, this, &QDialog::close);
    GuardedConnect(acInsertAttachment, &QAction::triggered, this, &TfrICSSendEmail::insertAttachment);
    GuardedConnect(acImageAttachments, &QAction::triggered, this, &TfrICSSendEmail::imageAttachments);
    GuardedConnect(acDeleteAttachment, &QAction::triggered, this, &TfrICSSendEmail::deleteAttachment);
}

QToolBar *TfrICSSendEmail::createToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(acSend);
    bar->addAction(acAbort);
    bar->addAction(acClose);
    m_animation = new QProgressBar(bar);
    // A range of 0 to 0 makes the progress bar show a running busy indicator instead of a value.
    m_animation->setRange(0, 0);
    m_animation->setMaximumWidth(120);
    m_animation->setTextVisible(false);
    m_animation->setToolTip(QStringLiteral("Das Email wird soeben versendet. Bitte warten..."));
    // In a tool bar the widget's action decides whether it shows.
    m_animationAction = bar->addWidget(m_animation);
    return bar;
}

QWidget *TfrICSSendEmail::createHeader()
{
    m_header = new QWidget(this);
    auto *form = new QFormLayout(m_header);
    form->setContentsMargins(0, 0, 0, 0);
    edTo = new QLineEdit(m_header);
    edCC = new QLineEdit(m_header);
    edBCC = new QLineEdit(m_header);
    edFrom = new QLineEdit(m_header);
    edSubject = new QLineEdit(m_header);
    form->addRow(QStringLiteral("Empfänger: "), edTo);
    form->addRow(QStringLiteral("Kopie: "), edCC);
    form->addRow(QStringLiteral("Blindkopie: "), edBCC);
    form->addRow(QStringLiteral("Absender: "), edFrom);
    form->addRow(QStringLiteral("Betreff: "), edSubject);

    auto *options = new QHBoxLayout;
    chkZip = new QCheckBox(QStringLiteral("Dateianlagen Komprimieren (ZIP)"), m_header);
    chkReturnReciept = new QCheckBox(QStringLiteral("mit Rückantwort"), m_header);
    cboPriority = new QComboBox(m_header);
    cboPriority->addItems({QStringLiteral("Maximal"), QStringLiteral("Hoch"), QStringLiteral("Normal"),
                           QStringLiteral("Niedrig"), QStringLiteral("Minimal")});
    // Normal is preselected.
    cboPriority->setCurrentIndex(2);
    options->addWidget(chkZip);
    options->addWidget(chkReturnReciept);
    options->addStretch();
    options->addWidget(new QLabel(QStringLiteral("Priorität: "), m_header));
    options->addWidget(cboPriority);
    form->addRow(options);

    m_zipFields = new QWidget(m_header);
    auto *zipForm = new QFormLayout(m_zipFields);
    zipForm->setContentsMargins(0, 0, 0, 0);
    edZIPName = new QLineEdit(m_zipFields);
    edZIPPasswort = new QLineEdit(m_zipFields);
    edZIPPasswort->setEchoMode(QLineEdit::Password);
    zipForm->addRow(QStringLiteral("Zip-Name:"), edZIPName);
    zipForm->addRow(QStringLiteral("Zip-Passwort:"), edZIPPasswort);
    form->addRow(m_zipFields);
    GuardedConnect(chkZip, &QCheckBox::toggled, this, &TfrICSSendEmail::showZipFields);
    // The window starts with the ZIP fields hidden and the smaller header height.
    showZipFields(false);
    return m_header;
}

void TfrICSSendEmail::showZipFields(bool show)
{
    m_zipFields->setVisible(show);
    // A fixed header height lets the tab pages below take all extra space; the ZIP rows need the
    // larger value.
    m_header->setFixedHeight(show ? kHeaderHeightWithZip : kHeaderHeight);
}

QWidget *TfrICSSendEmail::createTextPage()
{
    tsText = new QWidget(this);
    auto *layout = new QVBoxLayout(tsText);
    memoBody = new QPlainTextEdit(tsText);
    layout->addWidget(memoBody);
    return tsText;
}

QWidget *TfrICSSendEmail::createHtmlPage()
{
    tsHTML = new QWidget(this);
    auto *layout = new QVBoxLayout(tsHTML);
    memoHtml = new QPlainTextEdit(tsHTML);
    // The HTML source is shown for reference only; addHtmlBody reads the file again at send time.
    memoHtml->setReadOnly(true);
    layout->addWidget(memoHtml);
    return tsHTML;
}

QWidget *TfrICSSendEmail::createAttachmentPage()
{
    tsAttachments = new QWidget(this);
    auto *layout = new QVBoxLayout(tsAttachments);
    auto *bar = new QToolBar(tsAttachments);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(acInsertAttachment);
    bar->addAction(acImageAttachments);
    bar->addAction(acDeleteAttachment);
    lbAttachments = new QListWidget(tsAttachments);
    // The attachments' keys are a record's, on their page only: in the texts Ins and Ctrl+Del
    // are the editor's.
    SetActionKey(acInsertAttachment, RecordKeySequence(RecordKey::Einfuegen), {tsAttachments});
    SetActionKey(acImageAttachments, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert), {tsAttachments});
    SetActionKey(acDeleteAttachment, RecordKeySequence(RecordKey::Loeschen), {tsAttachments});
    GuardedConnect(lbAttachments, &QListWidget::itemDoubleClicked, this, &TfrICSSendEmail::openAttachment);
    layout->addWidget(bar);
    layout->addWidget(lbAttachments);
    return tsAttachments;
}

QWidget *TfrICSSendEmail::createServerPage()
{
    tsServer = new QWidget(this);
    auto *form = new QFormLayout(tsServer);
    edHost = new QLineEdit(tsServer);
    edPort = new QLineEdit(tsServer);
    edUserID = new QLineEdit(tsServer);
    edPassword = new QLineEdit(tsServer);
    edPassword->setEchoMode(QLineEdit::Password);
    edSignOn = new QLineEdit(tsServer);
    form->addRow(QStringLiteral("Host: "), edHost);
    form->addRow(QStringLiteral("Port: "), edPort);
    form->addRow(QStringLiteral("Benutzer: "), edUserID);
    form->addRow(QStringLiteral("Passwort: "), edPassword);
    form->addRow(QStringLiteral("Name: "), edSignOn);
    return tsServer;
}

QWidget *TfrICSSendEmail::createLogPage()
{
    tsSendProtokoll = new QWidget(this);
    auto *layout = new QVBoxLayout(tsSendProtokoll);
    moSendProtokoll = new QPlainTextEdit(tsSendProtokoll);
    moSendProtokoll->setObjectName(QStringLiteral("moSendProtokoll"));
    moSendProtokoll->setReadOnly(true);
    // A hidden page is laid out only when it shows; the log must still open at its end.
    moSendProtokoll->installEventFilter(this);
    layout->addWidget(moSendProtokoll);
    return tsSendProtokoll;
}

void TfrICSSendEmail::SetHtmlFile(const QString &path)
{
    // The path is kept even when the file cannot be opened. The page then stays empty, and the
    // next send stops in addHtmlBody with its error.
    m_htmlFile = path;
    QFile file(path);
    bool utf8 = true;
    memoHtml->setPlainText(file.open(QIODevice::ReadOnly) ? DecodeHtml(file.readAll(), utf8) : QString());
}

void TfrICSSendEmail::AddAttachment(const QString &path)
{
    // Each path is listed once. The comparison is exact, so two differently written paths to one
    // file both stay.
    if (!Attachments().contains(path))
        lbAttachments->addItem(path);
}

QStringList TfrICSSendEmail::Attachments() const
{
    QStringList files;
    for (int i = 0; i < lbAttachments->count(); ++i)
        files << lbAttachments->item(i)->text();
    return files;
}

void TfrICSSendEmail::SendLog(const QString &line)
{
    QTextDocument *log = moSendProtokoll->document();
    // Oldest lines go first while the log holds more than 200. Selecting from the first block to
    // the start of the next one takes the line together with its line break.
    while (log->blockCount() > kMaxLogLines) {
        QTextCursor cursor(log->firstBlock());
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    moSendProtokoll->appendPlainText(line);
    scrollLogToEnd();
}

void TfrICSSendEmail::scrollLogToEnd()
{
    // Puts the cursor at the end and the scroll bar at its maximum, so the latest line is visible.
    moSendProtokoll->moveCursor(QTextCursor::End);
    moSendProtokoll->ensureCursorVisible();
    moSendProtokoll->verticalScrollBar()->setValue(moSendProtokoll->verticalScrollBar()->maximum());
}

bool TfrICSSendEmail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == moSendProtokoll) {
        const QScrollBar *bar = moSendProtokoll->verticalScrollBar();
        // Shown, or resized while at its end: the log stays at its end once the view has its new size.
        if (event->type() == QEvent::Show || (event->type() == QEvent::Resize && bar->value() == bar->maximum()))
            QTimer::singleShot(0, this, &TfrICSSendEmail::scrollLogToEnd);
    }
    // The event is never consumed; the log still handles it.
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- attachments

void TfrICSSendEmail::insertAttachment()
{
    // The dialog opens in m_pictureFolder; a cancelled dialog returns an empty name and nothing is
    // added.
    const QString file = Ui().getOpenFileName(
        QStringLiteral("Dateianlage einfügen"), m_pictureFolder,
        QStringLiteral("All graphics (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.jp2 *.j2k);;"
                       "JPEG (*.jpg *.jpeg);;PNG (*.png);;Bitmap (*.bmp);;GIF (*.gif);;TIFF (*.tif *.tiff);;"
                       "JPEG 2000 (*.jp2 *.j2k);;Alle Dateien (*)"));
    if (!file.isEmpty())
        AddAttachment(file);
}

void TfrICSSendEmail::imageAttachments()
{
    // The current attachments are handed in, so the picker appends only new files. AddAttachment
    // then skips those already listed, leaving the new ones at the end.
    QStringList files = Attachments();
    if (SelectImages(files, m_pictureFolder) != QDialog::Accepted)
        return;
    for (const QString &file : files)
        AddAttachment(file);
}

void TfrICSSendEmail::deleteAttachment()
{
    // Deleting the item removes it from the list; with no current item nothing happens.
    delete lbAttachments->currentItem();
}

void TfrICSSendEmail::openAttachment()
{
    // A double-click opens the file through ShellOpen.
    if (QListWidgetItem *item = lbAttachments->currentItem())
        ShellOpen(item->text());
}

// ---------------------------------------------------------------- sending

void TfrICSSendEmail::setSending(bool sending)
{
    // Senden and Beenden are enabled only while idle, and Abbrechen and the busy bar only while
    // sending.
    acSend->setEnabled(!sending);
    acClose->setEnabled(!sending);
    acAbort->setEnabled(sending);
    m_animationAction->setVisible(sending);
}

SmtpSettings TfrICSSendEmail::serverSettings() const
{
    SmtpSettings settings;
    settings.host = edHost->text().trimmed();
    // The port falls back to 25 when the field gives no positive number, for example when it holds
    // 0 or -5.
    settings.port = SafeStrToInt(edPort->text());
    if (settings.port <= 0)
        settings.port = 25;
    settings.user = edUserID->text();
    settings.password = edPassword->text();
    return settings;
}

void TfrICSSendEmail::addHtmlBody(MailContent &content)
{
    QFile file(m_htmlFile);
    // Failures throw AppError, which send catches and logs.
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(m_htmlFile));
    bool utf8 = true;
    const QString html = DecodeHtml(file.readAll(), utf8);
    const QString folder = QFileInfo(m_htmlFile).absolutePath();
    // Picture references are replaced in the HTML that will be sent, and the pictures to attach
    // are added to content.pictures.
    content.html = EmbedHtmlPictures(html, folder, content.pictures);
    // The converted HTML is also written as convert.htm next to the source, in the encoding the
    // source was read in; a failed write stops the send.
    const QString converted = QDir(folder).filePath(QStringLiteral("convert.htm"));
    if (!WriteFileAtomic(converted, utf8 ? content.html.toUtf8() : ToCp1252(content.html)))
        throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(converted));
}

QStringList TfrICSSendEmail::packAttachments(QStringList &body)
{
    const QStringList files = Attachments();
    // With no attachments, nothing is packed and no notice is added.
    if (files.isEmpty())
        return files;
    if (!chkZip->isChecked()) {
        // Without ZIP, each file goes as its own attachment and the notice lists them all.
        body += AttachmentNotice(files);
        return files;
    }
    const QString archive = ZipAttachmentPath(edZIPName->text());
    ZipWriteOptions options;
    // An empty password means an unencrypted archive.
    options.encrypt = !edZIPPasswort->text().isEmpty();
    options.password = edZIPPasswort->text();
    // "Übertragung abbrechen" stops the packing as well, and so does the program's end.
    options.progress = [this](double) {
        // Processing events during packing lets abortSend run. It clears m_busy, so the next
        // progress call returns false.
        QCoreApplication::processEvents();
        return m_busy && !ProgramEnding();
    };
    WriteZip(archive, ZipSources(files), options);
    body += ZipAttachmentNotice(QFileInfo(archive).fileName(), files);
    // Only the archive is attached; the notice in the body lists the original files.
    return {archive};
}

MailContent TfrICSSendEmail::composeMail()
{
    MailContent content;
    content.from = edFrom->text();
    content.to = edTo->text();
    content.cc = edCC->text();
    content.bcc = edBCC->text();
    content.subject = edSubject->text();
    content.receiptRequest = chkReturnReciept->isChecked();
    // The HTML part is done first, so a missing HTML file stops the send before the body text is
    // changed.
    if (!m_htmlFile.isEmpty())
        addHtmlBody(content);
    // Any notice from an earlier send is removed before the new one is appended, so sending again
    // does not stack notices; the memo then shows exactly the text that is sent.
    QStringList body = RemoveAttachmentNotice(MemoLines(memoBody));
    content.attachments = packAttachments(body);
    content.plainText = body.join(QLatin1Char('\n'));
    memoBody->setPlainText(content.plainText);
    return content;
}

void TfrICSSendEmail::send()
{
    // The conversation lets the event loop run: only "Übertragung abbrechen" stays usable.
    const BusyWindow busy(this, {acAbort});
    setSending(true);
    // Lets the disabled actions and the busy bar show before the work starts.
    QCoreApplication::processEvents();
    m_sent = false;
    // A second send while one is running is only logged; the running send's guard restores the
    // actions when it ends.
    if (m_busy) {
        BeepKind(0);
        SendLog(QStringLiteral("**** Übertragung leuft bereits ****"));
        return;
    }
    m_busy = true;
    // However the send ends, the window would otherwise keep "Senden" and "Beenden" disabled.
    const auto ready = qScopeGuard([this] {
        m_busy = false;
        setSending(false);
    });
    SmtpResult result;
    try {
        const SmtpSettings settings = serverSettings();
        // Composing and building can throw before any connection is made; the catch below handles
        // those failures as well as the client's.
        const BuiltMail mail = BuildMail(composeMail());
        SendLog(QStringLiteral("Verbinde zum SMTP server..."));
        result = m_client.send(settings, mail);
    } catch (const std::exception &e) {
        // The packing stopped by the program's end says so as a failure of its own: none to
        // log or show.
        if (ProgramEnding())
            throw ProgramEnd();
        // The log line names the exception's class, then its text.
        SendLog(ExceptionClassName(e) + QStringLiteral(": ") + ExceptionText(e));
        // The line says why nothing was sent: the log comes forward, as after a failed send.
        pcMain->setCurrentWidget(tsSendProtokoll);
        return;
    }
    // Only reached when the client has returned; the scope guard runs after sessionClosed has
    // already reset the state.
    sessionClosed(result);
}

void TfrICSSendEmail::abortSend()
{
    // Clearing m_busy stops a running ZIP packing at its next progress call and makes later
    // requestDone calls only log.
    SendLog(QStringLiteral("Abbrechen..."));
    m_busy = false;
    m_client.abort();
}

void TfrICSSendEmail::requestDone(const SmtpRequest &request)
{
    // Non-zero errors below 10000 log the server's reply text; larger errors log their number, and
    // success logs 0.
    const bool textual = request.error != 0 && request.error < 10000;
    SendLog(QStringLiteral("RequestDone Rq=") + request.name + QStringLiteral(" Fehler=")
            + (textual ? request.reply : QString::number(request.error)));
    // After an abort or an earlier failure, results are only logged.
    if (!m_busy)
        return;
    // The first failing request ends the busy state; a failed RcptTo also logs its error number.
    if (request.error != 0) {
        if (request.name == QLatin1String("RcptTo"))
            SendLog(QStringLiteral("Error: ") + QString::number(request.error));
        m_busy = false;
        SendLog(QStringLiteral("Fehler, stop."));
        return;
    }
    // A successful Quit is the normal end of the conversation.
    if (request.name == QLatin1String("Quit")) {
        SendLog(QStringLiteral("Done !"));
        m_busy = false;
    }
}

void TfrICSSendEmail::protocolLine(const QString &line)
{
    // Protocol lines are logged only while the log page is shown; otherwise they are dropped.
    if (pcMain->currentWidget() == tsSendProtokoll)
        SendLog(line);
}

void TfrICSSendEmail::sessionClosed(const SmtpResult &result)
{
    SendLog(QStringLiteral("Verbindung getrennt!"));
    // The state is reset here as well as by send's guard, so the message boxes below appear with
    // the window already idle.
    m_busy = false;
    m_sent = result.accepted;
    SendLog(QStringLiteral("Meldung: ") + QString::number(result.code));
    setSending(false);
    if (m_sent) {
        InfoMessage(QStringLiteral("EMail wurde gesendet an ") + edTo->text());
        return;
    }
    // The warning gives the result code, followed by NetFailureText's description of the failure
    // and the server's reply.
    QString text = QStringLiteral("Das Email konnte nicht versendet werden.\r\nSchauen Sie auf das Protokoll.\r"
                                  "Fehlernummer: ")
        + QString::number(result.code);
    // What failed in German, then the server's or the client's own words.
    text += QStringLiteral("\r\n") + NetFailureText(NetService::Smtp, result.failure, result.reply);
    Ui().warning(text);
    // The log page comes forward so the failed conversation can be read.
    pcMain->setCurrentWidget(tsSendProtokoll);
}
