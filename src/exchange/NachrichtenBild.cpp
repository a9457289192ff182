/*
 * Turns picture files for a message into QImages: JPEG 2000 goes through OpenJPEG, which reads
 * straight from memory, and every other format goes to QImage. LoadMessagePicture reads the whole
 * file and hands bytes that start with one of the two JPEG 2000 signatures to DecodeJpeg2000. That
 * function picks the codec from the signature, feeds OpenJPEG through the MemoryReader callbacks
 * and checks the header's pixel count before decoding. It then converts the decoded components in
 * ToQImage. A failure at any step yields a null QImage rather than an error.
 */
#include "NachrichtenBild.h"

#include <QFile>
#include <QStringList>

#include <openjpeg.h>

#include <cstring>
#include <memory>

namespace {
const QByteArray kJp2Signature("\x00\x00\x00\x0cjP  \r\n\x87\n", 12);
const QByteArray kJ2kSignature("\xff\x4f\xff\x51", 4);
// Pictures of a message are photos and scans; anything larger is a broken or hostile header.
constexpr quint64 kMaxPixels = 100'000'000;

// The read position of an OpenJPEG stream; bytes is borrowed and must outlive the stream.
struct MemoryReader {
    const QByteArray *bytes;
    qsizetype position = 0;
};

OPJ_SIZE_T ReadBytes(void *buffer, OPJ_SIZE_T size, void *data)
{
    auto *reader = static_cast<MemoryReader *>(data);
    const qsizetype left = reader->bytes->size() - reader->position;
    // Returning (OPJ_SIZE_T)-1 is how a read callback tells OpenJPEG the stream has ended.
    if (left <= 0)
        return OPJ_SIZE_T(-1);
    // A request past the end copies only what is left and returns that shorter count.
    const qsizetype n = std::min<qsizetype>(left, qsizetype(size));
    std::memcpy(buffer, reader->bytes->constData() + reader->position, size_t(n));
    reader->position += n;
    return OPJ_SIZE_T(n);
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void *data)
{
    auto *reader = static_cast<MemoryReader *>(data);
    // Clamped to the buffer: skipping 10 bytes with 4 left moves to the end and reports 4, and a
    // negative count never goes before the start.
    const qsizetype target = std::clamp<qsizetype>(reader->position + count, 0, reader->bytes->size());
    const OPJ_OFF_T skipped = target - reader->position;
    reader->position = target;
    return skipped;
}

OPJ_BOOL SeekTo(OPJ_OFF_T position, void *data)
{
    auto *reader = static_cast<MemoryReader *>(data);
    // Seeking exactly to the end is allowed; any position beyond it fails.
    if (position < 0 || position > reader->bytes->size())
        return OPJ_FALSE;
    reader->position = qsizetype(position);
    return OPJ_TRUE;
}

// Silences OpenJPEG's error, warning and info messages; failures show up in the return values
// instead.
void Quiet(const char *, void *) {}

// The sample of a component at a picture pixel, scaled to 0..255.
int Sample(const opj_image_comp_t &comp, OPJ_UINT32 x, OPJ_UINT32 y)
{
    // Picture pixel (x, y) reads the component sample at x/dx, y/dy, clamped to the last column
    // and row, with a dx of 0 taken as 1. With dx 2 and w 50, x 99 reads column 49.
    const OPJ_UINT32 cx = std::min(x / std::max<OPJ_UINT32>(comp.dx, 1), comp.w - 1);
    const OPJ_UINT32 cy = std::min(y / std::max<OPJ_UINT32>(comp.dy, 1), comp.h - 1);
    int value = comp.data[size_t(cy) * comp.w + cx];
    // Signed samples are raised by half their range: at precision 8, -128 becomes 0 and 127
    // becomes 255.
    if (comp.sgnd)
        value += 1 << (comp.prec - 1);
    // Above precision 8 the top 8 bits are kept (12-bit 4095 >> 4 = 255); below 8 the range is
    // stretched (4-bit 7 gives 7*255/15 = 119).
    if (comp.prec > 8)
        value >>= comp.prec - 8;
    else if (comp.prec < 8)
        value = value * 255 / ((1 << comp.prec) - 1);
    return std::clamp(value, 0, 255);
}

QImage ToQImage(const opj_image_t &image)
{
    if (image.numcomps == 0 || image.x1 <= image.x0 || image.y1 <= image.y0)
        return {};
    // The picture size is the first component's size times its subsampling: w 100 with dx 2 gives
    // a width of 200.
    const OPJ_UINT32 width = image.comps[0].w * std::max<OPJ_UINT32>(image.comps[0].dx, 1);
    const OPJ_UINT32 height = image.comps[0].h * std::max<OPJ_UINT32>(image.comps[0].dy, 1);
    if (width == 0 || height == 0 || quint64(width) * height > kMaxPixels)
        return {};
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t &comp = image.comps[c];
        // Each component is checked once here, so Sample can index data and shift by prec without
        // its own checks.
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.prec < 1 || comp.prec > 31)
            return {};
    }
    // One component is grey and two are grey with alpha. Three are RGB, and four or more are RGB
    // with alpha from the fourth; further components are ignored.
    const bool colour = image.numcomps >= 3;
    const bool alpha = image.numcomps == 2 || image.numcomps >= 4;
    QImage result(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (OPJ_UINT32 y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(int(y)));
        for (OPJ_UINT32 x = 0; x < width; ++x) {
            const int r = Sample(image.comps[0], x, y);
            const int g = colour ? Sample(image.comps[1], x, y) : r;
            const int b = colour ? Sample(image.comps[2], x, y) : r;
            const int a = alpha ? Sample(image.comps[colour ? 3 : 1], x, y) : 255;
            line[x] = qRgba(r, g, b, a);
        }
    }
    return result;
}
} // namespace

// These patterns only filter a file dialog's list; LoadMessagePicture tells JPEG 2000 apart by the
// leading bytes, not by the extension.
QStringList MessagePictureFilters()
{
    return {QStringLiteral("Allgemeine Bilddateien (*.png *.jpg *.jpeg *.jp2 *.j2k *.jpc)"),
            QStringLiteral("Alle Dateien (*.*)"),
            QStringLiteral("Portable Network Graphics (*.png)"),
            QStringLiteral("JPEG-Bilddatei (*.jpg *.jpeg)"),
            QStringLiteral("JPEG 2000 (*.jp2 *.j2k *.jpc)")};
}

QImage DecodeJpeg2000(const QByteArray &bytes)
{
    OPJ_CODEC_FORMAT format;
    // The bytes choose the codec, either the JP2 file wrapper or a bare codestream.
    if (bytes.startsWith(kJp2Signature))
        format = OPJ_CODEC_JP2;
    else if (bytes.startsWith(kJ2kSignature))
        format = OPJ_CODEC_J2K;
    else
        return {};

    // Each OpenJPEG object is owned by a unique_ptr with its destroy function, so every early
    // return releases it, in reverse order of declaration.
    const std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)> codec(opj_create_decompress(format), opj_destroy_codec);
    if (!codec)
        return {};
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return {};

    // Declared before the stream, reader is destroyed after the stream that points to it.
    MemoryReader reader{&bytes};
    const std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)> stream(opj_stream_default_create(OPJ_TRUE),
                                                                              opj_stream_destroy);
    if (!stream)
        return {};
    opj_stream_set_user_data(stream.get(), &reader, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(bytes.size()));
    opj_stream_set_read_function(stream.get(), ReadBytes);
    opj_stream_set_skip_function(stream.get(), SkipBytes);
    opj_stream_set_seek_function(stream.get(), SeekTo);

    opj_image_t *raw = nullptr;
    // When the header read fails, any image it produced is released before returning.
    if (!opj_read_header(stream.get(), codec.get(), &raw)) {
        opj_image_destroy(raw);
        return {};
    }
    const std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)> image(raw, opj_image_destroy);
    // The header gives the picture area before any sample is allocated, so a header claiming more
    // than kMaxPixels is refused without decoding.
    if (quint64(image->x1 - image->x0) * (image->y1 - image->y0) > kMaxPixels)
        return {};
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return {};
    return ToQImage(*image);
}

QImage LoadMessagePicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // QImage::fromData detects the other formats from the content; an unreadable or empty file
    // gives a null image.
    if (bytes.startsWith(kJp2Signature) || bytes.startsWith(kJ2kSignature))
        return DecodeJpeg2000(bytes);
    return QImage::fromData(bytes);
}
