# Text forms of received packets shared by zelk-decode, the fuzzer and the benchmarks.
target_sources(quorlan_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DecodeOutput.h ${CMAKE_CURRENT_LIST_DIR}/DecodeOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DecodeInfoJson.cpp)
