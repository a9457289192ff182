// Any bytes through the rich-text reader; what it read must survive writing and reading again.
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

namespace {

QString WithoutSpace(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt gets arguments of its own, so it cannot take any of the fuzzer's options.
    static int argc = 1;
    static char name[] = "rtf_reader_fuzzer";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument first;
    RtfToDocument(bytes, first);
    QTextDocument second;
    RtfToDocument(DocumentToRtf(first), second);
    if (WithoutSpace(second.toPlainText()) != WithoutSpace(first.toPlainText()))
        std::abort();
    return 0;
}
