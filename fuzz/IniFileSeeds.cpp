// Seeds of the settings-file target: the forms the program's files take.
#include "FuzzTarget.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The text as UTF-16LE with a byte-order mark.
std::vector<uint8_t> Utf16(const std::string& ascii) {
    std::vector<uint8_t> out{0xFF, 0xFE};
    for (char c : ascii) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

}  // namespace

KORVANE_FUZZ_SEEDS(ini_file) {
    const std::string player =
        "; player settings\r\n[CONFIG]\r\nWNDNUM=4\r\nOSDPOS = 2 \r\nShowMap=1\r\n"
        "[PATH]\r\nCAPTURE=\"/home/user/Pictures\"\r\nEXPORT=C:\\data\\gps;x\r\n";
    const std::string log = "[LOG]\nLEVEL=2\nSIZE=5\n";
    return {{"player", Bytes(player)},
            {"log-utf8-bom", Bytes("\xEF\xBB\xBF" + log)},
            {"map-utf16", Utf16("[CONFIG]\r\nCOUNT=2\r\n[MAP_1]\r\nVALUE=1\r\nCaption_1=12\r\n")}};
}
