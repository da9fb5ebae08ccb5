# Live plots: the rolling history (model) and the "Plots" window (form).
target_sources(quorlan_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PlotHistory.h ${CMAKE_CURRENT_LIST_DIR}/PlotHistory.cpp)
if(TARGET quorlan_gui)
  target_sources(quorlan_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Plots.h ${CMAKE_CURRENT_LIST_DIR}/Plots.cpp)
endif()
