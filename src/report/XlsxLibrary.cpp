/*
 * Binds the libxlsxwriter calls used by the spreadsheet export to a library file that is looked up
 * at run time. XlsxFunctions holds the table of function names. Xlsx owns the LoadedLibrary built
 * from the build's library file and that table, and LoadXlsxWriter asks it to load. Each
 * TNX_FORWARD line defines one libxlsxwriter function under its own name and signature and passes
 * its arguments on through Xlsx(). Callers therefore write plain libxlsxwriter code, and
 * LoadXlsxWriter is the step that loads the library behind it.
 */
#include "XlsxLibrary.h"

#include "LoadedLibrary.h"

#include <xlsxwriter.h>

// The functions of libxlsxwriter the program calls, handing on to the library (see
// LoadedLibrary.h).

namespace {
LibraryFunctions &XlsxFunctions()
{
    // A function-local static is built on its first call, whenever that comes, so no other static
    // object can reach it before it is constructed.
    static LibraryFunctions functions;
    return functions;
}

// The library file the build found (its soname).
LoadedLibrary &Xlsx()
{
    // Built on the first call from the library file fixed by the build and the name list the table
    // returns at that moment; later calls return the same object.
    static LoadedLibrary library(TNX_XLSXWRITER_LIBRARY, XlsxFunctions().names());
    return library;
}
} // namespace

QString LoadXlsxWriter()
{
    // Every call goes to the same LoadedLibrary, so a repeated call reuses its state instead of
    // building a new one.
    return Xlsx().load();
}

// Each line below gives, in order, the return type, the function name, the parameter list and the
// argument list passed on.
TNX_FORWARD(Xlsx, lxw_workbook *, workbook_new_opt, (const char *filename, lxw_workbook_options *options), (filename, options))
TNX_FORWARD(Xlsx, lxw_error, workbook_set_properties, (lxw_workbook *workbook, lxw_doc_properties *properties), (workbook, properties))
TNX_FORWARD(Xlsx, lxw_worksheet *, workbook_add_worksheet, (lxw_workbook *workbook, const char *sheetname), (workbook, sheetname))
TNX_FORWARD(Xlsx, lxw_format *, workbook_add_format, (lxw_workbook *workbook), (workbook))
TNX_FORWARD(Xlsx, lxw_error, workbook_close, (lxw_workbook *workbook), (workbook))
TNX_FORWARD(Xlsx, void, format_set_align, (lxw_format *format, uint8_t alignment), (format, alignment))
TNX_FORWARD(Xlsx, void, format_set_bold, (lxw_format *format), (format))
TNX_FORWARD(Xlsx, void, format_set_italic, (lxw_format *format), (format))
TNX_FORWARD(Xlsx, void, format_set_underline, (lxw_format *format, uint8_t style), (format, style))
TNX_FORWARD(Xlsx, void, format_set_font_color, (lxw_format *format, lxw_color_t color), (format, color))
TNX_FORWARD(Xlsx, void, format_set_font_name, (lxw_format *format, const char *fontName), (format, fontName))
TNX_FORWARD(Xlsx, void, format_set_font_size, (lxw_format *format, double size), (format, size))
TNX_FORWARD(Xlsx, void, format_set_num_format, (lxw_format *format, const char *numFormat), (format, numFormat))
TNX_FORWARD(Xlsx, void, format_set_text_wrap, (lxw_format *format), (format))
TNX_FORWARD(Xlsx, lxw_error, worksheet_set_column, (lxw_worksheet *worksheet, lxw_col_t firstCol, lxw_col_t lastCol, double width, lxw_format *format), (worksheet, firstCol, lastCol, width, format))
TNX_FORWARD(Xlsx, lxw_error, worksheet_set_row, (lxw_worksheet *worksheet, lxw_row_t row, double height, lxw_format *format), (worksheet, row, height, format))
TNX_FORWARD(Xlsx, lxw_error, worksheet_set_h_pagebreaks, (lxw_worksheet *worksheet, lxw_row_t breaks[]), (worksheet, breaks))
TNX_FORWARD(Xlsx, lxw_error, worksheet_write_string, (lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, const char *string, lxw_format *format), (worksheet, row, col, string, format))
TNX_FORWARD(Xlsx, lxw_error, worksheet_write_number, (lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, double number, lxw_format *format), (worksheet, row, col, number, format))
TNX_FORWARD(Xlsx, lxw_error, worksheet_insert_image_buffer_opt, (lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, const unsigned char *imageBuffer, size_t imageSize, lxw_image_options *options), (worksheet, row, col, imageBuffer, imageSize, options))
