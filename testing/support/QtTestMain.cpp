// Entry point of the main program's test programs: the QApplication exists before the
// first test and lives until the last has run. Linking this file replaces gtest's own main.
#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // printf-style numbers in files stay in the C form whatever the test's locale is.
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
