#pragma once

#include "ReportTemplate.h"

#include <QImage>
#include <QRectF>
#include <QStringList>
#include <QVariant>

#include <vector>

// The laid-out pages of a report, in millimetres, ready to paint on any device or to write out.

// Inner distance between a text object's edge and its text.
constexpr double kReportTextPadX = 0.5;
constexpr double kReportTextPadY = 0.2;
// Table cells keep their text off the grid lines.
constexpr double kReportCellPadX = 1.2;

struct PreparedItem {
    ReportObjectKind kind = ReportObjectKind::Text;
    QString name;
    QRectF rect; // on the page

    // text: already broken into the printed lines
    QStringList lines;
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    double lineHeight = 0;
    double padX = kReportTextPadX; // inner distance left and right
    bool clip = false; // a line is wider than the object
    bool cut = false;  // wrapped lines that found no room below were left out
    QColor color = Qt::black;
    QColor fill;
    QString frame;
    QColor frameColor = Qt::black;
    double lineWidth = 0.2;
    // A number printed by a text that is one placeholder: spreadsheets keep it a number.
    QVariant number;
    QString format;

    // picture
    QImage image;
    bool keepAspect = true;

    QString text() const { return lines.join(QLatin1Char('\n')); }
    // Top of the printed line (vertical alignment applied).
    double lineTop(int line) const;
};

struct PreparedBand {
    ReportBandKind kind = ReportBandKind::Data;
    QString name;
    double top = 0;
    double height = 0;
    std::vector<PreparedItem> items;
};

struct PreparedPage {
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins;
    int firstPageBin = -1;
    int otherPagesBin = -1;
    int duplex = -1;
    std::vector<PreparedBand> bands;

    QSizeF sizeMm() const;
    // The page as read: one line per printed text line, top to bottom; texts side by side are
    // joined by " | " from left to right.
    QString text() const;
};

struct PreparedReport {
    QString title;
    QString author;
    std::vector<PreparedPage> pages;
    // Problems met while preparing (unknown datasets, pictures that cannot be read).
    QStringList errors;

    int pageCount() const { return static_cast<int>(pages.size()); }
    // Every page's text, each page introduced by a line "=== Seite n ===".
    QString text() const;
};
