#pragma once

#include <string>

// Makes `path` a file only its owner may read and write before anything secret is written to
// it: creates it empty with mode 0600 when missing, else narrows its mode to 0600. The
// replacing writers of the shared library keep a file's mode, so what they write stays
// private. False when the file can be neither made nor narrowed.
bool PrepareOwnerOnlyFile(const std::string& path);
