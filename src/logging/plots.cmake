# Live plots: the rolling history and its stability statistics (model), the
# "Plots" window and its stability view (forms).
target_sources(quorlan_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PlotHistory.h ${CMAKE_CURRENT_LIST_DIR}/PlotHistory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlotStability.h ${CMAKE_CURRENT_LIST_DIR}/PlotStability.cpp)
if(TARGET quorlan_gui)
  target_sources(quorlan_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Plots.h ${CMAKE_CURRENT_LIST_DIR}/Plots.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StabilityView.h ${CMAKE_CURRENT_LIST_DIR}/StabilityView.cpp)
endif()
