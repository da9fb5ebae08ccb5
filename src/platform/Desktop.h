// Opens a file with the desktop's default application for its type and
// returns at once (a log or result file shown in the user's text viewer).
#pragma once
#include <string>

// False when the desktop could not hand the file to an application.
bool ShowFileInNotepad(const std::string& path);
