// The player program's entry point.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Korvane"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
