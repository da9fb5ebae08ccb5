target_sources(quorlan_core PRIVATE Pty.h Pty.cpp)
