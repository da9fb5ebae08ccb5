// Settings of the information windows and of the week-rollover correction,
// section "Display" of the program's INI file:
//   WeekRollover         1 automatic (default), 0 off
//   WeekRolloverReplays  1 replays are corrected too, 0 (default) they are not
#pragma once
#include <string>

#include "zelk/reports/WeekRollover.h"

// A missing file, key or a value other than 0 or 1 gives the default.
WeekRolloverSetting ReadWeekRolloverIni(const std::string& path);
// Writes the two keys; the other sections of the file are kept. False when
// the file could not be written.
bool WriteWeekRolloverIni(const std::string& path, const WeekRolloverSetting& setting);
