// The player program's entry point (CTressloApp::Main).
#include "TressloApp.h"

int main(int argc, char* argv[]) {
    return CTressloApp::Main(argc, argv);
}
