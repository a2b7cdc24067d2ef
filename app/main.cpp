// The player program's entry point: the application on X11 (xcb, unless QT_QPA_PLATFORM
// names another platform) with its icon and the shared fonts, then the application object,
// which starts up, runs the main window and shuts down.
#include <QApplication>
#include <clocale>

#include "GlobalFont.h"
#include "TressloApp.h"
#include "UiResources.h"

int main(int argc, char* argv[]) {
    // Video windows are X11 windows: the program runs on xcb (X11 or XWayland).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // Numbers written with printf-style formats keep a decimal point whatever the operator's
    // locale (Qt sets the locale from the environment when the application is made).
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setWindowIcon(AppIcon());
    CGlobalFont::Instance();
    CTressloApp theApp;
    return theApp.Run();
}
