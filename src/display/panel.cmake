target_sources(quorlan_core PRIVATE
  StatusTexts.h StatusTexts.cpp)
if(TARGET quorlan_gui)
  target_sources(quorlan_gui PRIVATE
    PanelParts.h PanelParts.cpp
    SignalLevelPanel.h SignalLevelPanel.cpp
    StatusPanel.h StatusPanel.cpp)
endif()
