#pragma once

// Rows of a channel window's menu held open while play moves on to the next recording: the
// file item chosen afterwards acts on the recording the menu named. The table with the window
// manager and the one without it both run them.

#include <string>
#include <vector>

#include "AcceptanceTable.h"

namespace acceptance {

// Loop play on or off, through the configuration dialog of the system menu.
void EnsureLoopPlay(bool on);

// The rows, their names starting with `prefix`.
void HeldChannelMenuRows(std::vector<Row>* rows, const std::string& prefix);

}  // namespace acceptance
