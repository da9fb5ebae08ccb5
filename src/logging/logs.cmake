# Packet log, log reader, data log and their texts (model files); the logging
# and raw packet windows (forms).
target_sources(quorlan_core PRIVATE
  LogFiles.h
  ReceiverTime.h ReceiverTime.cpp
  ReceiverEvents.h ReceiverEvents.cpp
  HoldoverCycle.h HoldoverCycle.cpp
  CsvExport.h CsvExport.cpp
  PacketLog.h PacketLog.cpp
  LogReader.h LogReader.cpp
  RawPacketText.h RawPacketText.cpp
  DataLogFormat.h DataLogFormat.cpp
  DataLog.h DataLog.cpp)
if(TARGET quorlan_gui)
  target_sources(quorlan_gui PRIVATE
    Logging.h Logging.cpp
    Events.h Events.cpp
    RawPkts.h RawPkts.cpp)
endif()
