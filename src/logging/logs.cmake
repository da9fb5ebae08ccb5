# Packet log, log reader, data log and their texts (model files); the logging
# and raw packet windows (forms).
target_sources(quorlan_core PRIVATE
  LogFiles.h
  PacketLog.h PacketLog.cpp
  LogReader.h LogReader.cpp
  RawPacketText.h RawPacketText.cpp
  DataLogFormat.h DataLogFormat.cpp
  DataLog.h DataLog.cpp)
if(TARGET quorlan_gui)
  target_sources(quorlan_gui PRIVATE
    Logging.h Logging.cpp
    LogInstruments.h LogInstruments.cpp
    RawPkts.h RawPkts.cpp)
endif()
