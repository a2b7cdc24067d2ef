/*
 * Holds, in one registry built on first use, the targets and seed makers that the registration
 * macros hand in, each under its name.
 */
#include "FuzzRegistry.h"

FuzzRegistry& FuzzRegistry::Instance() {
    // Built on first use: registration runs from other files' static initialisers.
    static FuzzRegistry registry;
    return registry;
}

bool FuzzRegistry::AddTarget(const std::string& name, FuzzEntry entry) {
    // emplace keeps an existing entry, so a second target of the same name is dropped and false is
    // returned.
    return m_targets.emplace(name, entry).second;
}

bool FuzzRegistry::AddSeeds(const std::string& name, FuzzSeedMaker maker) {
    return m_seeds.emplace(name, maker).second;
}

bool RegisterFuzzTarget(const char* name, FuzzEntry entry) {
    return FuzzRegistry::Instance().AddTarget(name, entry);
}

bool RegisterFuzzSeeds(const char* name, FuzzSeedMaker maker) {
    return FuzzRegistry::Instance().AddSeeds(name, maker);
}
