#pragma once

// What AVPLAY_UnInitialize asks of the parts that hand out handles besides the players: close
// every object of theirs still open, before the plug-ins they read through are unloaded.
void CloseOpenConverters();
void CloseOpenSeparations();
