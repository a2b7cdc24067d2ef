/*
 * Keeps recorder formats under the name each reports from Name(), so that Find and Names work by
 * that same name; Find gives null for a name that was never added.
 */
#include "FormatRegistry.h"

bool FormatRegistry::Add(std::unique_ptr<RecorderFormat> format) {
    if (!format)
        return false;
    // The name is read before the emplace call, because the pointer is moved into the map in that
    // call.
    std::string name = format->Name();
    // A null format, or a second format with a name already present, is not stored, and Add
    // returns false.
    return m_formats.emplace(name, std::move(format)).second;
}

const RecorderFormat* FormatRegistry::Find(const std::string& name) const {
    auto it = m_formats.find(name);
    return it == m_formats.end() ? nullptr : it->second.get();
}

std::vector<std::string> FormatRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, format] : m_formats)
        names.push_back(name);
    return names;
}
