/*
 * Hands the arguments after the program name to MkrecCommand::Run with the standard streams, and
 * returns its exit code.
 */
#include <iostream>

#include "MkrecCommand.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return MkrecCommand::Run(args, std::cout, std::cerr);
}
