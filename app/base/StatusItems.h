#pragma once

// The status items the operator can hide, in their three groups, as the status-window setup
// and the curve-kind tree list them. Ids are those of the settings' hidden-item set.

#include <QString>
#include <vector>

struct StatusEntry {
    int id;
    int text;  // language number; 0 for the fixed text "IO"
    bool hideable = true;
};

struct StatusGroup {
    StatusEntry header;
    std::vector<StatusEntry> entries;
};

// Driving (1000), engine (1001), vehicle (1002).
const std::vector<StatusGroup>& StatusGroups();
// The caption of an entry or header.
QString StatusEntryCaption(const StatusEntry& entry);
