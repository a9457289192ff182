/*
 * Provides a dialog for browsing folders for JPEG pictures, viewing and editing the shown copy,
 * and picking a set of files, together with the helpers it draws on. A folder chosen in the tree
 * is loaded into the thumbnail list. Each file is checked through PictureInfoText and drawn by
 * ThumbnailDelegate from item data roles. The current thumbnail's file is read at full size into
 * ImageView, whose drag selection is what print uses. Rotating, mirroring and effects change only
 * the picture ImageView holds, until save writes it to a file the user names. The list's selection
 * is tracked in m_selectionOrder, which SelectImages reads after an accepted dialog to extend the
 * caller's attachments.
 */
#include "SelectImages.h"

#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "UserInteraction.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QSlider>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Edge of the square each thumbnail is fitted into, in pixels; the delegate's cell size is derived
// from it.
constexpr int kThumbnailSize = 110;

// These roles start at Qt::UserRole so they stay clear of Qt's own roles. PathRole holds the
// absolute file path, NumberRole the 1-based running number as text, and InfoRole the
// PictureInfoText string.
enum ThumbnailRole { PathRole = Qt::UserRole, NumberRole, InfoRole };

// Bits per sample x samples per pixel from the frame header of a JPEG file; 0 when not found.
int JpegBitsPerPixel(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Only the first 256 KiB are searched; a frame header beyond that yields 0, and the caller
    // then falls back on the reader's format.
    const QByteArray data = file.read(256 * 1024);
    // Reads past the end give -1 rather than failing, so every check below simply fails to match.
    auto byte = [&data](qsizetype i) { return i < data.size() ? int(uchar(data[i])) : -1; };
    // A JPEG file starts with the start-of-image marker FF D8; anything else is treated as not
    // JPEG.
    if (byte(0) != 0xFF || byte(1) != 0xD8)
        return 0;
    qsizetype i = 2;
    // Walks the segments. Each starts with FF, a marker byte and a two-byte big-endian length that
    // counts the length bytes but not the marker, so the next segment starts 2 + length further
    // on.
    while (i + 3 < data.size()) {
        if (byte(i) != 0xFF)
            return 0;
        const int marker = byte(i + 1);
        const int length = byte(i + 2) * 256 + byte(i + 3);
        // Start-of-frame markers are C0 to CF except C4, C8 and CC, which the JPEG standard uses
        // for other segment kinds.
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader)
            return byte(i + 4) * std::max(0, byte(i + 9));
        i += 2 + length;
    }
    return 0;
}

int BitsPerPixel(const QString &path, const QImageReader &reader)
{
    // A JPEG's own header wins. For other types, or when no frame header is found, the depth of
    // the Qt pixel format matching the reader's reported format is used.
    const int jpeg = JpegBitsPerPixel(path);
    if (jpeg > 0)
        return jpeg;
    return QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
}

QImage Thumbnail(const QString &path)
{
    // Orientation metadata is applied, and the picture is decoded directly at a size fitted into
    // 110 x 110 with its aspect ratio kept; a 4000 x 3000 file is read at about 110 x 82. When the
    // size is not known in advance, the picture is read at full size.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid()) {
        size.scale(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    return reader.read();
}

// A thumbnail: its running number on top, the picture, the file name on a light strip and the
// picture's dimensions below.
class ThumbnailDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // 130 x 174 leaves 10 pixels either side of the picture. The three text lines and their
        // gaps fit below it as long as the font's line height is at most 19 pixels.
        return {kThumbnailSize + 20, kThumbnailSize + 64};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        // The 2-pixel inset on each side leaves a gap between neighbouring cells.
        const QRect r = option.rect.adjusted(2, 2, -2, -2);
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
        const int line = option.fontMetrics.height();
        painter->drawText(QRect(r.left(), r.top(), r.width(), line), Qt::AlignCenter,
                          index.data(NumberRole).toString());
        // The icon is drawn at most 110 x 110 and centred in a box 110 pixels high, so wide and
        // tall pictures line up in one row layout.
        const QPixmap picture = index.data(Qt::DecorationRole).value<QIcon>().pixmap(kThumbnailSize, kThumbnailSize);
        const QRect box(r.left(), r.top() + line, r.width(), kThumbnailSize);
        painter->drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, picture.size(), box), picture);
        // box.bottom() is the last row inside the box, so the name strip starts 2 pixels below the
        // picture area.
        const QRect name(r.left(), box.bottom() + 2, r.width(), line);
        // The strip has a fixed light colour, so its text is drawn black whatever the palette or
        // selection state.
        painter->fillRect(name, QColor(0xF0, 0xF0, 0xE8));
        painter->setPen(Qt::black);
        painter->drawText(name, Qt::AlignCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, r.width()));
        // The info line follows the selection colours, as the cell background does.
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        painter->drawText(QRect(r.left(), name.bottom() + 2, r.width(), line), Qt::AlignCenter,
                          index.data(InfoRole).toString());
        // Undoes the pen changes so the view's next item gets the painter as it was handed over.
        painter->restore();
    }
};

int Clamp255(double value)
{
    // Rounds to the nearest integer and clamps into a colour channel: 236.25 gives 236, 270.4
    // gives 255 and -3.6 gives 0.
    return std::clamp(int(std::lround(value)), 0, 255);
}

// The effects dialog: sliders with a preview; the picture changes only on OK.
class ImageEffectsDialog : public QDialog
{
public:
    ImageEffectsDialog(const QImage &image, QWidget *parent) : QDialog(parent), m_image(image)
    {
        setWindowTitle(QStringLiteral("Effekte"));
        auto *layout = new QVBoxLayout(this);
        m_preview = new QLabel(this);
        m_preview->setMinimumSize(320, 240);
        m_preview->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_preview, 1);
        auto *form = new QFormLayout;
        m_brightness = slider();
        m_contrast = slider();
        m_grey = new QCheckBox(QStringLiteral("Graustufen"), this);
        form->addRow(QStringLiteral("Helligkeit"), m_brightness);
        form->addRow(QStringLiteral("Kontrast"), m_contrast);
        form->addRow(m_grey);
        layout->addLayout(form);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        GuardedConnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        GuardedConnect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        GuardedConnect(m_grey, &QCheckBox::toggled, this, [this] { updatePreview(); });
        // The preview works on a copy of at most 320 x 240, so moving a slider recomputes only
        // that small copy.
        m_small = image.scaled(320, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        updatePreview();
    }

    QImage result() const
    {
        // Applies the current values to the full-size picture; the owner calls this after exec
        // returns Accepted.
        return ApplyImageEffects(m_image, m_brightness->value(), m_contrast->value(), m_grey->isChecked());
    }

private:
    QSlider *slider()
    {
        auto *s = new QSlider(Qt::Horizontal, this);
        // The range matches the clamp in ApplyImageEffects. The slider starts at 0, which leaves
        // the picture unchanged.
        s->setRange(-100, 100);
        GuardedConnect(s, &QSlider::valueChanged, this, [this] { updatePreview(); });
        return s;
    }

    void updatePreview()
    {
        // Guards against calls made before all three controls exist, since slider() connects
        // updatePreview while m_contrast and m_grey are still null.
        if (!m_brightness || !m_contrast || !m_grey)
            return;
        m_preview->setPixmap(QPixmap::fromImage(
            ApplyImageEffects(m_small, m_brightness->value(), m_contrast->value(), m_grey->isChecked())));
    }

    QImage m_image;
    QImage m_small;
    QLabel *m_preview = nullptr;
    QSlider *m_brightness = nullptr;
    QSlider *m_contrast = nullptr;
    QCheckBox *m_grey = nullptr;
};
} // namespace

// ---------------------------------------------------------------- pictures

QString PictureInfoText(const QString &path)
{
    QImageReader reader(path);
    if (!reader.canRead())
        return QString();
    const QSize size = reader.size();
    return QStringLiteral("%1x%2x%3b").arg(size.width()).arg(size.height()).arg(BitsPerPixel(path, reader));
}

QImage ApplyImageEffects(const QImage &image, int brightness, int contrast, bool greyScale)
{
    // Converting to ARGB32 makes every scan line an array of QRgb that the loop reads and writes
    // in place; the caller's picture is left as it was.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    // Contrast -100 to 100 becomes a factor of 0 to 2 around mid-grey, and brightness becomes an
    // offset of -255 to 255. With contrast 50 and brightness 0, a channel of 200 becomes (200 -
    // 127.5) * 1.5 + 127.5 = 236.25, stored as 236. Contrast -100 makes every channel 128 before
    // the offset is added.
    const double factor = (100.0 + std::clamp(contrast, -100, 100)) / 100.0;
    const double offset = std::clamp(brightness, -100, 100) * 255.0 / 100.0;
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            double r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            if (greyScale)
                r = g = b = 0.299 * r + 0.587 * g + 0.114 * b;
            auto adjust = [&](double v) { return Clamp255((v - 127.5) * factor + 127.5 + offset); };
            // Alpha is carried over unchanged.
            line[x] = qRgba(adjust(r), adjust(g), adjust(b), qAlpha(line[x]));
        }
    }
    return result;
}

// ---------------------------------------------------------------- ImageView

ImageView::ImageView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(200, 150);
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

void ImageView::setImage(const QImage &image)
{
    m_image = image;
    // A new picture drops the selection, whose coordinates belonged to the old picture.
    m_selection = QRect();
    update();
}

QRect ImageView::RectBetween(const QPoint &a, const QPoint &b)
{
    // The smaller coordinates become the top-left corner and the larger ones the bottom-right, so
    // a drag in any direction gives the same rectangle. QRect corners are inclusive, so two equal
    // points give a 1 x 1 rectangle.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void ImageView::setSelection(const QRect &selection)
{
    // Intersecting with the picture's rectangle clips a drag that left the picture; with no
    // picture, every selection becomes empty.
    m_selection = selection & m_image.rect();
    update();
}

QImage ImageView::selectedImage() const
{
    // copy() works in picture coordinates, which is what m_selection holds.
    return m_selection.isEmpty() ? m_image : m_image.copy(m_selection);
}

QRect ImageView::imageRect() const
{
    if (m_image.isNull())
        return {};
    QSize size = m_image.size();
    // Pictures are only shrunk to fit, never enlarged. An 800 x 600 picture in a 400 x 400 widget
    // becomes 400 x 300, centred with 50 pixels above and below; a 100 x 80 picture stays at its
    // own size in the middle.
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, rect());
}

QPoint ImageView::toImage(const QPoint &widgetPoint) const
{
    const QRect r = imageRect();
    if (r.isEmpty())
        return {};
    // Reverses imageRect's fitting. With an 800-pixel-wide picture shown 400 wide from x = 0,
    // widget x = 250 maps to 500. Points outside the picture map to negative or too-large values,
    // which setSelection clips.
    return {int((widgetPoint.x() - r.left()) * double(m_image.width()) / r.width()),
            int((widgetPoint.y() - r.top()) * double(m_image.height()) / r.height())};
}

void ImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QRect r = imageRect();
    painter.drawImage(r, m_image);
    if (m_selection.isEmpty())
        return;
    // The selection is scaled back by the same factors imageRect used, so the dashed frame lies
    // over the selected part.
    const double sx = double(r.width()) / m_image.width();
    const double sy = double(r.height()) / m_image.height();
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawRect(QRectF(r.left() + m_selection.left() * sx, r.top() + m_selection.top() * sy,
                            m_selection.width() * sx, m_selection.height() * sy));
}

void ImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_image.isNull())
        return;
    m_dragging = true;
    // The start point is kept in picture coordinates, so it stays on the same pixel whatever the
    // widget's size.
    m_dragStart = toImage(event->position().toPoint());
    setSelection(QRect());
}

void ImageView::mouseMoveEvent(QMouseEvent *event)
{
    // Moves outside a drag are ignored.
    if (m_dragging)
        setSelection(RectBetween(m_dragStart, toImage(event->position().toPoint())));
}

void ImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // The release point sets the final rectangle of the drag.
    setSelection(RectBetween(m_dragStart, toImage(event->position().toPoint())));
}

// ---------------------------------------------------------------- window

TfrImageViewer::TfrImageViewer(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Bildauswahl"));
    // The actions are built first because the tool bar below adds them.
    createActions();
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction *action : {acPrint, acRotateLeft, acRotateRight, acMirrorHorizontal, acMirrorVertical, acEffects,
                            acSave, acTake, acClose})
        bar->addAction(action);
    layout->addWidget(bar);

    m_folders = new QFileSystemModel(this);
    // Only folders and drives are listed; the thumbnails come from loadFolder, not from this
    // model.
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Setting the root path makes the model populate from the file-system root.
    m_folders->setRootPath(QDir::rootPath());
    tvFolders = new QTreeView(this);
    tvFolders->setModel(m_folders);
    // Column 0 holds the name; every later column is hidden.
    for (int column = 1; column < m_folders->columnCount(); ++column)
        tvFolders->hideColumn(column);
    tvFolders->setHeaderHidden(true);

    lvThumbnails = new QListWidget(this);
    lvThumbnails->setViewMode(QListView::IconMode);
    lvThumbnails->setResizeMode(QListView::Adjust);
    lvThumbnails->setMovement(QListView::Static);
    // Extended selection lets Ctrl and Shift pick several pictures; selectionChanged keeps the
    // order in which they were picked.
    lvThumbnails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvThumbnails->setItemDelegate(new ThumbnailDelegate(lvThumbnails));
    imageView = new ImageView(this);

    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(lvThumbnails);
    right->addWidget(imageView);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(tvFolders);
    splitter->addWidget(right);
    // The folder tree keeps its width when the dialog grows, and the thumbnail and picture side
    // takes the extra space.
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    layout->addWidget(createStatusBar());
    resize(900, 650);

    // The tree's selection model exists only after setModel, so these connections come last. They
    // link three changes: a new folder loads it, a new current thumbnail shows its picture, and a
    // selection change updates the ordered list.
    GuardedConnect(tvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrImageViewer::folderChosen);
    GuardedConnect(lvThumbnails, &QListWidget::currentItemChanged, this, &TfrImageViewer::currentThumbnailChanged);
    GuardedConnect(lvThumbnails->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrImageViewer::selectionChanged);
    ProvideKeyboardAccess(this);
}

void TfrImageViewer::createActions()
{
    // Builds an action owned by the dialog; an empty hint sets no tool tip.
    auto action = [this](const QString &text, const QString &hint) {
        auto *a = new QAction(text, this);
        if (!hint.isEmpty())
            a->setToolTip(hint);
        return a;
    };
    acPrint = action(QStringLiteral("Drucken"), QStringLiteral("Ausgewehltes Bild drucken"));
    acRotateLeft = action(QStringLiteral("Links drehen"), QStringLiteral("Bild um 90 Grad nach Links drehen"));
    acRotateRight = action(QStringLiteral("Rechts drehen"), QStringLiteral("Bild um 90 Grad nach Rechts drehen"));
    acMirrorHorizontal = action(QStringLiteral("Horizontal spiegeln"), QStringLiteral("Bild Horizontal spiegeln"));
    acMirrorVertical = action(QStringLiteral("Vertikal spiegeln"), QStringLiteral("Bild Vertikal spiegeln"));
    acEffects = action(QStringLiteral("Effekte"), QString());
    acSave = action(QStringLiteral("Speichern"), QString());
    acTake = action(QStringLiteral("Übernehmen"), QString());
    acClose = action(QStringLiteral("Beenden"), QString());
    SetActionKey(acPrint, QKeySequence(Qt::CTRL | Qt::Key_P));
    SetActionKey(acRotateLeft, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    SetActionKey(acRotateRight, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    SetActionKey(acMirrorHorizontal, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    SetActionKey(acMirrorVertical, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    SetActionKey(acEffects, QKeySequence(Qt::CTRL | Qt::Key_E));
    SetActionKey(acSave, QKeySequence(Qt::CTRL | Qt::Key_S));
    SetActionKey(acTake, QKeySequence(Qt::CTRL | Qt::Key_Return));
    SetActionKey(acClose, QKeySequence(Qt::Key_Escape));
    GuardedConnect(acPrint, &QAction::triggered, this, &TfrImageViewer::print);
    // Turning and mirroring act only on the picture ImageView holds.
    GuardedConnect(acRotateLeft, &QAction::triggered, this, [this] { transform(QTransform().rotate(-90)); });
    GuardedConnect(acRotateRight, &QAction::triggered, this, [this] { transform(QTransform().rotate(90)); });
    GuardedConnect(acMirrorHorizontal, &QAction::triggered, this, [this] { mirror(true); });
    GuardedConnect(acMirrorVertical, &QAction::triggered, this, [this] { mirror(false); });
    GuardedConnect(acEffects, &QAction::triggered, this, &TfrImageViewer::effects);
    GuardedConnect(acSave, &QAction::triggered, this, &TfrImageViewer::save);
    // Übernehmen accepts the dialog so that the caller reads SelectedFiles; Beenden rejects it and
    // nothing is taken.
    GuardedConnect(acTake, &QAction::triggered, this, &QDialog::accept);
    GuardedConnect(acClose, &QAction::triggered, this, &QDialog::reject);
}

QWidget *TfrImageViewer::createStatusBar()
{
    auto *bar = new QWidget(this);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each panel is a caption label plus a framed value label; the value label is returned so the
    // window can write into it.
    auto panel = [bar, layout](const QString &caption, const QString &hint, int stretch) {
        auto *value = new QLabel(bar);
        value->setToolTip(hint);
        value->setFrameShape(QFrame::StyledPanel);
        layout->addWidget(new QLabel(caption, bar));
        layout->addWidget(value, stretch);
        return value;
    };
    // Stretch factors 3, 2 and 0 give the path most of the width and the count only what it needs.
    lbPath = panel(QStringLiteral("Path:"), QStringLiteral("Path des Bildes"), 3);
    lbImage = panel(QStringLiteral("Bild:"), QStringLiteral("Ausgewehletes Bild"), 2);
    lbSelected = panel(QStringLiteral("In Auswahl:"), QStringLiteral("Anzahl ausgewehle Bilder"), 0);
    return bar;
}

void TfrImageViewer::SelectFolder(const QString &folder)
{
    // An empty path or one that is not a folder leaves the dialog with no folder loaded.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString path = QFileInfo(folder).absoluteFilePath();
    // Loading before moving the tree's current index sets m_folder first. When the model reports
    // the path in the same form, the currentChanged that follows reaches folderChosen with an
    // equal path, and the folder is not loaded a second time.
    loadFolder(path);
    const QModelIndex index = m_folders->index(path);
    tvFolders->setCurrentIndex(index);
    tvFolders->scrollTo(index);
}

void TfrImageViewer::folderChosen()
{
    const QString path = m_folders->filePath(tvFolders->currentIndex());
    // Only a different folder is loaded; choosing the same folder again keeps the list and its
    // selection.
    if (!path.isEmpty() && path != m_folder)
        loadFolder(path);
}

void TfrImageViewer::loadFolder(const QString &folder)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The scope guard restores the cursor on every exit, including when reading a file throws.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    m_folder = folder;
    // Everything from the previous folder is reset first: the thumbnails, the selection order, the
    // shown picture and the status panels.
    lvThumbnails->clear();
    m_selectionOrder.clear();
    imageView->setImage(QImage());
    lbImage->clear();
    lbSelected->setText(QStringLiteral("0"));
    lbPath->setText(QDir::toNativeSeparators(folder));
    // Only files matching *.jpg are listed, sorted by name; subfolders are reached through the
    // tree.
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString info = PictureInfoText(file.absoluteFilePath());
        // Files the image reader cannot read give an empty info text and get no thumbnail, so the
        // running numbers have no gaps.
        if (!info.isEmpty())
            addThumbnail(file.absoluteFilePath(), info);
    }
    if (lvThumbnails->count() > 0)
        lvThumbnails->setCurrentRow(0);
}

void TfrImageViewer::addThumbnail(const QString &path, const QString &info)
{
    // Each thumbnail is decoded here, while the folder loads, so a folder with many pictures costs
    // all of its decoding time up front.
    auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(Thumbnail(path))), QFileInfo(path).fileName());
    item->setData(PathRole, path);
    // count() before the item is added gives a 1-based number, so the first item gets 1.
    item->setData(NumberRole, QString::number(lvThumbnails->count() + 1));
    item->setData(InfoRole, info);
    item->setToolTip(info);
    lvThumbnails->addItem(item);
}

void TfrImageViewer::currentThumbnailChanged()
{
    QListWidgetItem *item = lvThumbnails->currentItem();
    // With no current item, for example after clear(), the view is left as it is.
    if (!item)
        return;
    // The full picture is read from the file again each time, with orientation applied as for the
    // thumbnail. Edits to the previously shown picture are lost unless they were saved.
    QImageReader reader(item->data(PathRole).toString());
    reader.setAutoTransform(true);
    imageView->setImage(reader.read());
    lbImage->setText(item->text());
}

void TfrImageViewer::selectionChanged()
{
    QStringList selected;
    for (const QModelIndex &index : lvThumbnails->selectionModel()->selectedIndexes())
        selected << index.data(PathRole).toString();
    // Paths that are no longer selected are dropped, and the order of the rest is kept.
    m_selectionOrder.removeIf([&selected](const QString &path) { return !selected.contains(path); });
    // Newly selected paths are appended in row order. Selecting row 3 and then Ctrl-clicking row 1
    // gives row 3 before row 1; a Shift range adds its new rows from top to bottom.
    for (int row = 0; row < lvThumbnails->count(); ++row) {
        const QString path = lvThumbnails->item(row)->data(PathRole).toString();
        if (selected.contains(path) && !m_selectionOrder.contains(path))
            m_selectionOrder << path;
    }
    lbSelected->setText(QString::number(m_selectionOrder.size()));
}

void TfrImageViewer::transform(const QTransform &transform)
{
    if (!imageView->image().isNull())
        imageView->setImage(imageView->image().transformed(transform));
}

void TfrImageViewer::mirror(bool horizontal)
{
    if (!imageView->image().isNull())
        imageView->setImage(imageView->image().mirrored(horizontal, !horizontal));
}

void TfrImageViewer::print()
{
    // When there is a selection, only the selected part is printed.
    const QImage image = imageView->selectedImage();
    if (image.isNull())
        return;
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    QSize size = image.size();
    // The picture is scaled to the printable area with its aspect ratio kept, enlarged if it is
    // smaller, and placed at the top left. The page is finished when the painter goes out of
    // scope.
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(page.topLeft(), size), image);
}

void TfrImageViewer::effects()
{
    if (imageView->image().isNull())
        return;
    // The dialog works on a copy; only OK replaces the shown picture, and the selection is dropped
    // with it.
    ImageEffectsDialog dialog(imageView->image(), this);
    if (dialog.exec() == QDialog::Accepted)
        imageView->setImage(dialog.result());
}

void TfrImageViewer::save()
{
    if (imageView->image().isNull())
        return;
    // The proposed name is the shown folder plus the picture's file name. The path panel holds
    // native separators, so they are turned back first.
    const QString proposed = QDir(QDir::fromNativeSeparators(lbPath->text())).filePath(lbImage->text());
    const QString target = Ui().getSaveFileName(QStringLiteral("Speichern"), proposed,
                                                QStringLiteral("JPEG (*.jpg *.jpeg);;PNG (*.png);;Bitmap (*.bmp)"));
    // An empty result means the save dialog was cancelled.
    if (target.isEmpty())
        return;
    // QImage::save picks the format from the target's suffix; a failed write is reported together
    // with the path.
    if (!imageView->image().save(target))
        Ui().error(QStringLiteral("Das Bild konnte nicht gespeichert werden:\r\n%1").arg(target));
}

int SelectImages(QStringList &attachments, const QString &startFolder)
{
    TfrImageViewer viewer(QApplication::activeWindow());
    // loadFolder sets a wait cursor of its own; override cursors stack, so each set is matched by
    // its own restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    viewer.SelectFolder(startFolder);
    QApplication::restoreOverrideCursor();
    const int result = viewer.exec();
    // Only an accepted dialog changes attachments. Files already present keep their place and are
    // not repeated; new ones follow in selection order.
    if (result == QDialog::Accepted)
        for (const QString &path : viewer.SelectedFiles())
            if (!attachments.contains(path))
                attachments << path;
    return result;
}
