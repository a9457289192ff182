#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

class QAction;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QTreeView;

// Shows one picture fitted into the widget; a drag with the mouse selects a part of it.
class ImageView : public QWidget
{
    Q_OBJECT

public:
    explicit ImageView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // The rectangle spanned by two corners, both inside it.
    static QRect RectBetween(const QPoint &a, const QPoint &b);
    // The selected part in picture coordinates; empty when nothing is selected.
    QRect selection() const { return m_selection; }
    void setSelection(const QRect &selection);
    // The selected part, or the whole picture without a selection.
    QImage selectedImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect imageRect() const;
    QPoint toImage(const QPoint &widgetPoint) const;

    QImage m_image;
    QRect m_selection;
    QPoint m_dragStart;
    bool m_dragging = false;
};

// Width + "x" + height + "x" + bits per pixel + "b" of a picture file, as its thumbnail tells;
// empty when the file is no picture of a known type.
QString PictureInfoText(const QString &path);

// Brightness, contrast and grey scale applied to a picture (the "Effekte" dialog's work).
// brightness and contrast run from -100 to 100.
QImage ApplyImageEffects(const QImage &image, int brightness, int contrast, bool greyScale);

// The picture picker: browse folders for JPEG pictures, look at them, turn, mirror, print or
// save them, and take a selection of them.
class TfrImageViewer : public QDialog
{
    Q_OBJECT

public:
    explicit TfrImageViewer(QWidget *parent = nullptr);

    // Selects the folder in the tree and lists its pictures.
    void SelectFolder(const QString &folder);
    // The selected pictures' files in the order they were selected.
    QStringList SelectedFiles() const { return m_selectionOrder; }

    QTreeView *tvFolders;
    QListWidget *lvThumbnails;
    ImageView *imageView;
    QLabel *lbPath;
    QLabel *lbImage;
    QLabel *lbSelected;

    QAction *acPrint;
    QAction *acRotateLeft;
    QAction *acRotateRight;
    QAction *acMirrorHorizontal;
    QAction *acMirrorVertical;
    QAction *acEffects;
    QAction *acSave;
    QAction *acTake;
    QAction *acClose;

private:
    void createActions();
    QWidget *createStatusBar();
    void loadFolder(const QString &folder);
    void addThumbnail(const QString &path, const QString &info);
    void folderChosen();
    void currentThumbnailChanged();
    void selectionChanged();
    void transform(const QTransform &transform);
    void mirror(bool horizontal);
    void print();
    void effects();
    void save();

    QFileSystemModel *m_folders;
    QString m_folder;
    QStringList m_selectionOrder;
};

// Opens the picture picker at startFolder; on "Übernehmen" the selected pictures are added to
// attachments (each file once). Returns the dialog's result.
int SelectImages(QStringList &attachments, const QString &startFolder);
