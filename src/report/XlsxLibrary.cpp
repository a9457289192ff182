#include "XlsxLibrary.h"

#include "LoadedLibrary.h"

#include <xlsxwriter.h>

// The functions of libxlsxwriter the program calls, handing on to the library (see
// LoadedLibrary.h).

namespace {
const LoadedLibrary &Xlsx()
{
    static const LoadedLibrary library("libxlsxwriter.so.4");
    return library;
}
} // namespace

QString LoadXlsxWriter()
{
    return Xlsx().error();
}

lxw_workbook *workbook_new_opt(const char *filename, lxw_workbook_options *options)
{
    TNX_LOADED_FUNCTION(Xlsx, workbook_new_opt);
    return real(filename, options);
}

lxw_error workbook_set_properties(lxw_workbook *workbook, lxw_doc_properties *properties)
{
    TNX_LOADED_FUNCTION(Xlsx, workbook_set_properties);
    return real(workbook, properties);
}

lxw_worksheet *workbook_add_worksheet(lxw_workbook *workbook, const char *sheetname)
{
    TNX_LOADED_FUNCTION(Xlsx, workbook_add_worksheet);
    return real(workbook, sheetname);
}

lxw_format *workbook_add_format(lxw_workbook *workbook)
{
    TNX_LOADED_FUNCTION(Xlsx, workbook_add_format);
    return real(workbook);
}

lxw_error workbook_close(lxw_workbook *workbook)
{
    TNX_LOADED_FUNCTION(Xlsx, workbook_close);
    return real(workbook);
}

void format_set_align(lxw_format *format, uint8_t alignment)
{
    TNX_LOADED_FUNCTION(Xlsx, format_set_align);
    real(format, alignment);
}

void format_set_bold(lxw_format *format)
{
    TNX_LOADED_FUNCTION(Xlsx, format_set_bold);
    real(format);
}

void format_set_italic(lxw_format *format)
{
    TNX_LOADED_FUNCTION(Xlsx, format_set_italic);
    real(format);
}

void format_set_underline(lxw_format *format, uint8_t style)
{
    TNX_LOADED_FUNCTION(Xlsx, format_set_underline);
    real(format, style);
}

void format_set_font_color(lxw_format *format, lxw_color_t color)
{
    TNX_LOADED_FUNCTION(Xlsx, format_set_font_color);
    real(format, color);
}

void format_set_font_name(lxw_format *format, const char *fontName)
{
    TNX_LOADED_FUNCTION(Xlsx, format_set_font_name);
    real(format, fontName);
}

void format_set_font_size(lxw_format *format, double size)
{
    TNX_LOADED_FUNCTION(Xlsx, format_set_font_size);
    real(format, size);
}

void format_set_num_format(lxw_format *format, const char *numFormat)
{
    TNX_LOADED_FUNCTION(Xlsx, format_set_num_format);
    real(format, numFormat);
}

void format_set_text_wrap(lxw_format *format)
{
    TNX_LOADED_FUNCTION(Xlsx, format_set_text_wrap);
    real(format);
}

lxw_error worksheet_set_column(lxw_worksheet *worksheet, lxw_col_t firstCol, lxw_col_t lastCol, double width, lxw_format *format)
{
    TNX_LOADED_FUNCTION(Xlsx, worksheet_set_column);
    return real(worksheet, firstCol, lastCol, width, format);
}

lxw_error worksheet_set_row(lxw_worksheet *worksheet, lxw_row_t row, double height, lxw_format *format)
{
    TNX_LOADED_FUNCTION(Xlsx, worksheet_set_row);
    return real(worksheet, row, height, format);
}

lxw_error worksheet_set_h_pagebreaks(lxw_worksheet *worksheet, lxw_row_t breaks[])
{
    TNX_LOADED_FUNCTION(Xlsx, worksheet_set_h_pagebreaks);
    return real(worksheet, breaks);
}

lxw_error worksheet_write_string(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, const char *string, lxw_format *format)
{
    TNX_LOADED_FUNCTION(Xlsx, worksheet_write_string);
    return real(worksheet, row, col, string, format);
}

lxw_error worksheet_write_number(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, double number, lxw_format *format)
{
    TNX_LOADED_FUNCTION(Xlsx, worksheet_write_number);
    return real(worksheet, row, col, number, format);
}

lxw_error worksheet_insert_image_buffer_opt(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, const unsigned char *imageBuffer, size_t imageSize, lxw_image_options *options)
{
    TNX_LOADED_FUNCTION(Xlsx, worksheet_insert_image_buffer_opt);
    return real(worksheet, row, col, imageBuffer, imageSize, options);
}
