#include "Application.h"
#include "Wexllib.h"

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    InitModules();
    // A second instance brings the first one forward and ends without a window.
    if (ExitIfAlreadyRunning())
        return 0;
    return 0;
}
