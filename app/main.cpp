// The player program's entry point: logging first, then the application on X11 (xcb, unless
// QT_QPA_PLATFORM names another platform) with its icon, the shared fonts, the settings and
// the language, and the main window.
#include <QApplication>
#include <QWidget>
#include <clocale>

#include "GlobalFont.h"
#include "Language.h"
#include "LogWriter.h"
#include "PathUtil.h"
#include "Setting.h"
#include "UiLog.h"
#include "UiResources.h"

int main(int argc, char* argv[]) {
    // The log writer exists before anything else and carries the executable's name.
    CLogWriter::GetInstance()->SetModuleName(GetExeBaseName().c_str());
    // Video windows are X11 windows: the program runs on xcb (X11 or XWayland).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        // Numbers written with printf-style formats keep a decimal point whatever the
        // operator's locale (Qt sets the locale from the environment when the application is
        // made).
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setWindowIcon(AppIcon());
        CGlobalFont::Instance();
        CSetting* setting = CSetting::Instance();
        setting->Load(app.arguments());

        QWidget window;
        window.setWindowTitle(CLanguage::Instance()->GetString(10005));
        window.resize(1024, 700);
        window.show();
        LogText(2, QStringLiteral("Korvane started"));
        result = app.exec();

        setting->WriteHiddenStatusItems();
        CLanguage::Release();
        CSetting::Release();
    }
    CLogWriter::ReleaseInstance();
    return result;
}
