// Any bytes as a result-report file: the readers must neither crash nor hang, and every line
// they refuse must come with its protocol line.
#include "MldFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = MldFileLines(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (lines.isEmpty())
        std::abort();
    const QString file = QStringLiteral("f.mld");
    QString error;
    if (!ParseMldHeader(lines[0], file, error) && error.isEmpty())
        std::abort();
    for (int i = 1; i < lines.size(); ++i) {
        error.clear();
        const auto line = ParseMldLine(lines[i], i + 1, file, [](int passNr) { return passNr % 7 != 0; }, error);
        if (!line && error.isEmpty())
            std::abort();
        if (line && line->meldeTyp != QLatin1String("H") && line->meldeTyp != QLatin1String("G"))
            std::abort();
    }
    return 0;
}
