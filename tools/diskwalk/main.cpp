/*
 * Entry point: hands the command line to the application object and returns its exit code.
 */
#include "DiskwalkApp.h"

int main(int argc, char** argv) {
    CDiskwalkApp app;
    return app.Run(argc, argv);
}
