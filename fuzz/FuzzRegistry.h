#pragma once

#include <map>
#include <string>

#include "FuzzTarget.h"

// The targets and seed makers linked into a program, by name.
class FuzzRegistry {
public:
    static FuzzRegistry& Instance();

    bool AddTarget(const std::string& name, FuzzEntry entry);
    bool AddSeeds(const std::string& name, FuzzSeedMaker maker);
    const std::map<std::string, FuzzEntry>& Targets() const { return m_targets; }
    const std::map<std::string, FuzzSeedMaker>& SeedMakers() const { return m_seeds; }

private:
    std::map<std::string, FuzzEntry> m_targets;
    std::map<std::string, FuzzSeedMaker> m_seeds;
};
