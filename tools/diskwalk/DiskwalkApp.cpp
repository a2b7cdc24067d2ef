/*
 * Reads the command line before any window exists, then shows the main dialog on the chosen image
 * and returns when it closes.
 */
#include "DiskwalkApp.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "DiskwalkDlg.h"

int CDiskwalkApp::Run(int argc, char** argv) {
    std::string image;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "usage: diskwalk [IMAGE]\n"
                "Lists, describes, formats and exports a recorder disk image.\n"
                "Log, description and exported files go to the working folder.\n");
            return 0;
        }
        // A second image name, or any dash argument other than help, ends with the usage line and
        // exit code 2. Help is checked first, so it wins when it comes before such an argument.
        if (!image.empty() || argv[i][0] == '-') {
            std::fprintf(stderr, "usage: diskwalk [IMAGE]\n");
            return 2;
        }
        image = argv[i];  // kept as its bytes: recorder names need not be UTF-8
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Diskwalk"));
    CDiskwalkDlg dialog(image);
    dialog.exec();
    return 0;
}
