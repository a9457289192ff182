// The acceptance run uses the program's own application object, so an exception in a
// handler ends like in the program (a silent abort is swallowed, an error is shown).
#include "Application.h"

#include <gtest/gtest.h>

#include <QLocale>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
