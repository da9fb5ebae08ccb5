// A store of named text settings: the user-scope store that the IndoorClock
// tool and the customer protocol window share (QtUserSettings), and an
// in-memory one for tests.
#pragma once
#include <map>
#include <string>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The value, empty when it is not set.
    virtual std::string value(const std::string& key) const = 0;
    virtual void setValue(const std::string& key, const std::string& value) = 0;
};

class MemorySettings : public SettingsStore {
public:
    std::string value(const std::string& key) const override
    {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    void setValue(const std::string& key, const std::string& value) override { values[key] = value; }

    std::map<std::string, std::string> values;
};
