target_sources(quorlan_core PRIVATE IniFile.h IniFile.cpp)
target_sources(quorlan_core PRIVATE SettingsStore.h QtUserSettings.h QtUserSettings.cpp)
