# Desktop services (opening a file with its default application); GUI target.
if(TARGET quorlan_gui)
  target_sources(quorlan_gui PRIVATE Desktop.h Desktop.cpp)
endif()
