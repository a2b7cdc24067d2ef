#pragma once

#include <string>

// What a connection text asks for. The one form accepted (keys in any order and case, each
// once, nothing else; the separating ';' may also end the text):
//   DRIVER={<driver>};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB={<path>};DBQ={<path>}
// Braced values hold any character, a '}' in them doubled; CREATE_DB and DBQ must be braced
// and name the same file, so a path with ';', quotes or braces names its file and nothing
// else.
struct ConnectionRequest {
    std::string driver;  // UTF-8
    std::string path;    // UTF-8: the workbook to create
};

// False, with the reason in *error, for any other text.
bool ParseConnectionText(const std::string& text, ConnectionRequest* request, std::string* error);
