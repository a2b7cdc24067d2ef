/*
 * Builds the fixed table of status groups once, on the first call, and returns that same table
 * afterwards. Captions come from the language table, except text 0, which gives "IO".
 */
#include "StatusItems.h"

#include "Language.h"

const std::vector<StatusGroup>& StatusGroups() {
    static const std::vector<StatusGroup> groups{
        {{1000, 10319},
         {{2002, 10318, false}, {2003, 10316}, {2004, 10317}, {2005, 0}, {2001, 10322}}},
        {{1001, 10320}, {{3001, 10323}, {3002, 10324}}},
        {{1002, 10321},
         {{4001, 10325}, {4002, 10326}, {4003, 10327}, {4004, 10328}, {4005, 10329}}},
    };
    return groups;
}

QString StatusEntryCaption(const StatusEntry& entry) {
    if (entry.text == 0)
        return QStringLiteral("IO");
    return CLanguage::Instance()->GetString(entry.text);
}
