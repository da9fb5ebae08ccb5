target_sources(quorlan_core PRIVATE IniFile.h IniFile.cpp)
