// The player program's entry point.
#include <QApplication>
#include <QWidget>
#include <clocale>

#include "Language.h"
#include "Setting.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Numbers written with printf-style formats keep a decimal point whatever the operator's
    // locale (Qt sets the locale from the environment when the application is made).
    std::setlocale(LC_NUMERIC, "C");
    CSetting* setting = CSetting::Instance();
    setting->Load(app.arguments());

    QWidget window;
    window.setWindowTitle(CLanguage::Instance()->GetString(10005));
    window.resize(1024, 700);
    window.show();
    const int result = app.exec();

    setting->WriteHiddenStatusItems();
    CLanguage::Release();
    CSetting::Release();
    return result;
}
