// The user-scope settings of the program: QSettings("Corvane", "QuorlanMon")
// (the registry under HKEY_CURRENT_USER on Windows, ~/.config on Linux), so
// no administrator rights are needed. Every read asks the store, so a value
// that another window changed is seen at once.
#pragma once
#include "platform/SettingsStore.h"

class QtUserSettings : public SettingsStore {
public:
    std::string value(const std::string& key) const override;
    void setValue(const std::string& key, const std::string& value) override;
};

// The machine-wide store of the same values (HKEY_LOCAL_MACHINE on Windows,
// /etc/xdg on Linux), read only: writing there needs administrator rights,
// so the program only falls back to what an administrator put there.
class QtMachineSettings : public SettingsStore {
public:
    std::string value(const std::string& key) const override;
    void setValue(const std::string&, const std::string&) override {}
};
