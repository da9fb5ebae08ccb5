// The main window's items for the information windows and the week-rollover
// setting, and the leap second date beside its "Leap Second Pending".
#pragma once
#include <string>

class InfoWindows;
class TForm_Main;

// Binds the menu items; a change of the week-rollover setting is written to
// the INI file at `iniPath` at once.
void BindInfoMenus(TForm_Main& main, InfoWindows& info, const std::string& iniPath);
