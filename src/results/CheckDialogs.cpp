/*
 * Builds the modal dialogs that a result check shows when a rule is broken or a check could not be
 * run, and turns their outcome into a yes or no for the check module. TfrRegelverstoss lays out a
 * white header band, a read-only grid over the caller's query with first, prior, next and last
 * buttons, and accept and cancel buttons that set the modal result. The three violation dialogs
 * only add a title, a message, display labels and columns. TfrPruefungNichtMoeglich has the same
 * header and buttons but no grid. Each Show function builds its dialog on the stack and runs it
 * modally, and TCheckViolationDialogs answers true only for mrOk.
 */
#include "CheckDialogs.h"

#include "DM0.h"
#include "DbGrid.h"
#include "GuardedConnect.h"
#include "EditableQuery.h"
#include "Wexllib.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Makes a push button with an object name under the given parent. Each button of both dialog kinds
// is made here, so none of them is auto-default.
QPushButton *Button(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // An auto-default button that has the focus would be pressed by Enter. Without it, Enter
    // presses none of these buttons, and ChoiceKeys adds the keys that do choose.
    b->setAutoDefault(false);
    return b;
}

// A violation is taken over by the key of its button (Alt and its first letter) or a click,
// never by a stray Enter; Escape cancels.
void ChoiceKeys(QPushButton *accept, QPushButton *cancel)
{
    // Prefixing & turns the caption's first letter into an Alt mnemonic. For example, "Dennoch
    // übernehmen" becomes "&Dennoch übernehmen" and is taken by Alt+D.
    accept->setText(QLatin1Char('&') + accept->text());
    // The shortcut sits on the cancel button itself, so Escape clicks it and sets mrCancel through
    // its clicked connection.
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
}

// The white band on top of every violation: "Regelverstoß" and the message.
QWidget *ViolationHeader(QWidget *parent, const QString &text, QLabel *&caption, QLabel *&textLabel)
{
    // The caption and text labels are handed back through the reference parameters, so the
    // caller's lbCaption and lbText members point at the labels made here.
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("pnHeader"));
    // Without auto-fill the widget would not paint its Window colour, and the white set below
    // would not show.
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, Qt::white);
    header->setPalette(palette);
    caption = new QLabel(QStringLiteral("Regelverstoß"), header);
    caption->setObjectName(QStringLiteral("lbCaption"));
    QFont captionFont = caption->font();
    captionFont.setBold(true);
    // The caption keeps the label's font family and grows by 1.3 times its point size, e.g. 9 pt
    // becomes 11.7 pt.
    captionFont.setPointSizeF(captionFont.pointSizeF() * 1.3);
    caption->setFont(captionFont);
    textLabel = new QLabel(text, header);
    textLabel->setObjectName(QStringLiteral("lbText"));
    textLabel->setWordWrap(true);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(caption);
    headerLayout->addWidget(textLabel);
    // The stretch under the text keeps the two labels at the top when the band gets more height
    // than they need.
    headerLayout->addStretch(1);
    return header;
}

// Places the window so that its rectangle's centre meets the centre of the primary screen's
// available area. It uses the current size, so it must follow resize.
void CentreOnScreen(QWidget *window)
{
    // With no primary screen the window keeps the position it has.
    if (const QScreen *screen = QApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

// Builds the dialog on the stack from the forwarded arguments and returns the result of its modal
// run. The dialog is destroyed when the function returns.
template <typename Dialog, typename... Args>
int ShowDialog(Args &&...args)
{
    Dialog dialog(std::forward<Args>(args)...);
    return dialog.showModal();
}

} // namespace

// The grid and the buttons work on the caller's query directly. m_rows keeps a reference, so the
// query must outlive the dialog.
TfrRegelverstoss::TfrRegelverstoss(EditableQuery &rows, const QString &title, const QString &text,
                                   const QString &acceptCaption, QWidget *parent)
    : TfrBase(parent)
    , m_rows(rows)
{
    setWindowTitle(title);
    // The dialog blocks every other window of the program while it shows.
    setWindowModality(Qt::ApplicationModal);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("pnClient"));

    QWidget *header = ViolationHeader(content, text, lbCaption, lbText);

    grCheck = new DbGrid(content);
    grCheck->setObjectName(QStringLiteral("grCheck"));
    // The grid shows the query's rows and follows its current row, so the navigation buttons below
    // move the grid's cursor too.
    grCheck->setQuery(&rows);
    // The rows only show why the rule is broken: no cell can be edited.
    grCheck->setEditTriggers(QAbstractItemView::NoEditTriggers);

    btErster = Button(QStringLiteral("Erster"), QStringLiteral("btErster"), content);
    btVorheriger = Button(QStringLiteral("Vorheriger"), QStringLiteral("btVorheriger"), content);
    btNaechster = Button(QStringLiteral("Nächster"), QStringLiteral("btNaechster"), content);
    btLetzter = Button(QStringLiteral("Letzter"), QStringLiteral("btLetzter"), content);
    btUebernehmen = Button(acceptCaption, QStringLiteral("btUebernehmen"), content);
    btAbbrechen = Button(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), content);
    // Each navigation button moves the query's current row; the grid shows the move.
    GuardedConnect(btErster, &QPushButton::clicked, this, [this] { m_rows.first(); });
    GuardedConnect(btVorheriger, &QPushButton::clicked, this, [this] { m_rows.prior(); });
    GuardedConnect(btNaechster, &QPushButton::clicked, this, [this] { m_rows.next(); });
    GuardedConnect(btLetzter, &QPushButton::clicked, this, [this] { m_rows.last(); });
    // Accept and cancel only set the modal result; showModal in ShowDialog returns it, and the
    // TCheckViolationDialogs methods compare it with mrOk.
    GuardedConnect(btUebernehmen, &QPushButton::clicked, this, [this] { setModalResult(mrOk); });
    GuardedConnect(btAbbrechen, &QPushButton::clicked, this, [this] { setModalResult(mrCancel); });
    ChoiceKeys(btUebernehmen, btAbbrechen);

    auto *navigation = new QHBoxLayout;
    navigation->addWidget(btErster);
    navigation->addWidget(btVorheriger);
    navigation->addWidget(btNaechster);
    navigation->addWidget(btLetzter);
    navigation->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btUebernehmen);
    buttons->addWidget(btAbbrechen);

    auto *layout = new QVBoxLayout(content);
    layout->addWidget(header);
    layout->addLayout(navigation);
    // The grid alone takes the stretch, so extra height goes to the rows and not to the header or
    // the button rows.
    layout->addWidget(grCheck, 1);
    layout->addLayout(buttons);
    setCentralWidget(content);
    resize(640, 360);
    // Centring follows resize because CentreOnScreen measures the window's current size.
    CentreOnScreen(this);
    BeepKind(4);
}

// Same header band and choice buttons as a violation, but with no rows to show: the text explains
// why the check could not be run.
TfrPruefungNichtMoeglich::TfrPruefungNichtMoeglich(const QString &text, QWidget *parent)
    : TfrBase(parent)
{
    setObjectName(QStringLiteral("frPruefungNichtMoeglich"));
    setWindowTitle(QStringLiteral("Prüfung nicht möglich"));
    setWindowModality(Qt::ApplicationModal);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("pnClient"));
    QString lines = text;
    // Dropping carriage returns leaves "\r\n" as a single line break in the word-wrapped label.
    lines.remove(QLatin1Char('\r'));
    QWidget *header = ViolationHeader(content, lines, lbCaption, lbText);
    // The text can be selected with the mouse, e.g. to copy the message elsewhere.
    lbText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btUebernehmen = Button(QStringLiteral("Dennoch übernehmen"), QStringLiteral("btUebernehmen"), content);
    btAbbrechen = Button(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), content);
    GuardedConnect(btUebernehmen, &QPushButton::clicked, this, [this] { setModalResult(mrOk); });
    GuardedConnect(btAbbrechen, &QPushButton::clicked, this, [this] { setModalResult(mrCancel); });
    ChoiceKeys(btUebernehmen, btAbbrechen);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btUebernehmen);
    buttons->addWidget(btAbbrechen);
    auto *layout = new QVBoxLayout(content);
    // With no grid, the header takes the stretch and the buttons stay at the bottom.
    layout->addWidget(header, 1);
    layout->addLayout(buttons);
    setCentralWidget(content);
    resize(560, 240);
    CentreOnScreen(this);
    // Nothing is taken over by a stray Enter: the choice to post despite the check is explicit.
    btAbbrechen->setFocus();
    BeepKind(4);
}

// The minimum text is set before the columns, so the PASSNR column gets room for the longest pass
// number from the start. A list without PASSNR leaves that setting unused.
void TfrRegelverstoss::setColumns(const QVector<std::pair<QString, int>> &columns)
{
    grCheck->setColumnMinimumText(QStringLiteral("PASSNR"), QString::fromLatin1(kLongestPassNr));
    grCheck->setColumns(columns);
}

// ---------------------------------------------------------------- the three dialogs

const QString TfrStartUnterhalb::kDefaultText = QStringLiteral("Ein Stammschüze darf nicht unterhalb starten, auch nicht als Ersatz.");

namespace {
// The header shows the message on as few lines as it needs.
QString HeaderText(QString text)
{
    // Example: "Zeile eins\r\nZeile zwei" becomes "Zeile eins Zeile zwei".
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The display labels are set on the query itself, so they stay on the caller's query after the
// dialog closes.
void LowerStartLabels(EditableQuery &rows)
{
    rows.setDisplayLabel(QStringLiteral("PASSNR"), QStringLiteral("PassNr"));
    rows.setDisplayLabel(QStringLiteral("SCHUETZE"), QStringLiteral("Schütze"));
    rows.setDisplayLabel(QStringLiteral("VEREINSNR"), QStringLiteral("VereinsNr"));
    rows.setDisplayLabel(QStringLiteral("LIGA"), QStringLiteral("Stammliga"));
    rows.setDisplayLabel(QStringLiteral("FEHLER"), QStringLiteral("Fehlerliga"));
    rows.setDisplayLabel(QStringLiteral("RINGE"), QStringLiteral("Ringe"));
}
} // namespace

// The caller's text is flattened to one line by HeaderText before the base constructor builds the
// header with it.
TfrStartUnterhalb::TfrStartUnterhalb(EditableQuery &rows, const QString &text, QWidget *parent)
    : TfrRegelverstoss(rows, QStringLiteral("Start unterhalb"), HeaderText(text), QStringLiteral("Dennoch übernehmen"), parent)
{
    setObjectName(QStringLiteral("frStartUnterhalb"));
    LowerStartLabels(rows);
    // Column names with their widths, in display order; all six labelled columns are shown.
    setColumns({{QStringLiteral("PASSNR"), 60}, {QStringLiteral("SCHUETZE"), 160}, {QStringLiteral("VEREINSNR"), 70},
                {QStringLiteral("LIGA"), 120}, {QStringLiteral("FEHLER"), 120}, {QStringLiteral("RINGE"), 60}});
}

// The message is fixed here: the header takes no text from the caller.
TfrStartFestQuer::TfrStartFestQuer(EditableQuery &rows, QWidget *parent)
    : TfrRegelverstoss(rows, QStringLiteral("frStartFestQuer"),
                       QStringLiteral("Ein Stammschütze oder Ersatzschütze darf in seiner festgeschriebenen Liga nicht "
                                      "querschießen."),
                       QStringLiteral("Dennoch übernehmen"), parent)
{
    setObjectName(QStringLiteral("frStartFestQuer"));
    LowerStartLabels(rows);
    // The lower-start column list; the fixed-league rows have four of its columns.
    setColumns({{QStringLiteral("PASSNR"), 60}, {QStringLiteral("SCHUETZE"), 160}, {QStringLiteral("VEREINSNR"), 70},
                {QStringLiteral("RINGE"), 60}});
}

// The accept button reads "Übernehmen" here, while the other two violations read "Dennoch
// übernehmen".
TfrAnalyseStartOberharb::TfrAnalyseStartOberharb(EditableQuery &rows, QWidget *parent)
    : TfrRegelverstoss(rows, QStringLiteral("Analyse Startberechtigung"),
                       QStringLiteral("Schütze hat mehr als zwei mal oberhalb geschossen. Dennoch übernehmen?"),
                       QStringLiteral("Übernehmen"), parent)
{
    setObjectName(QStringLiteral("frAnalyseStartOberharb"));
    // These three labels are set here and not through LowerStartLabels, because this query has its
    // own columns.
    rows.setDisplayLabel(QStringLiteral("DURCHGANGNR"), QStringLiteral("Durchgang"));
    rows.setDisplayLabel(QStringLiteral("WETTKAMPFTAG"), QStringLiteral("Wettkampftag"));
    rows.setDisplayLabel(QStringLiteral("BEZEICHNUNG"), QStringLiteral("Liga"));
    setColumns({{QStringLiteral("DURCHGANGNR"), 70}, {QStringLiteral("WETTKAMPFTAG"), 90}, {QStringLiteral("BEZEICHNUNG"), 200}});
}

// Returns the dialog's modal result unchanged; TCheckViolationDialogs::StartUnterhalb turns it
// into a bool.
int ShowStartUnterhalb(EditableQuery &rows, const QString &text)
{
    return ShowDialog<TfrStartUnterhalb>(rows, text);
}

int ShowStartFestQuer(EditableQuery &rows)
{
    return ShowDialog<TfrStartFestQuer>(rows);
}

int ShowAnalyseStartOberharb(EditableQuery &rows)
{
    return ShowDialog<TfrAnalyseStartOberharb>(rows);
}

int ShowPruefungNichtMoeglich(const QString &text)
{
    return ShowDialog<TfrPruefungNichtMoeglich>(text);
}

// Any result other than mrOk counts as a refusal, the Escape key and the cancel button included.
bool TCheckViolationDialogs::StartUnterhalb(EditableQuery &rows, const QString &text)
{
    return ShowStartUnterhalb(rows, text) == TfrBase::mrOk;
}

bool TCheckViolationDialogs::StartFestQuer(EditableQuery &rows)
{
    return ShowStartFestQuer(rows) == TfrBase::mrOk;
}

bool TCheckViolationDialogs::AnalyseStartOberharb(EditableQuery &rows)
{
    return ShowAnalyseStartOberharb(rows) == TfrBase::mrOk;
}

bool TCheckViolationDialogs::PruefungNichtMoeglich(const QString &text)
{
    return ShowPruefungNichtMoeglich(text) == TfrBase::mrOk;
}
