// The program's INI file: section "ComPort" with the receiver port's line
// settings and the port opened at start. The file lives beside the program
// (its path with ".INI") or, when that folder cannot be written, in the
// user's config folder.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/SerialTransport.h"

struct MainPortIni {
    // Read defaults of a missing file or key: 9600 baud, 8 data bits, odd
    // parity, one stop bit, ZELK in and out.
    PortSettings settings{9600, 8, 1, 0, 2, 2};
    int portNum = 0;         // COM number to open at start, 0 = none
    std::string portName;    // the device itself where no COM number names it
    // Set when the file's PortName could name no device (a control
    // character in it): portName and portNum are then empty, so no port is
    // opened at start.
    std::string portNameRefused;
    // Reopen the port by itself when its device comes back after it was lost.
    bool reconnect = true;
    // Devices opened before, newest first (at most kRecentDevices; pseudo-
    // terminals are not kept: they name another terminal next time).
    std::vector<std::string> recent;
};
constexpr size_t kRecentDevices = 8;
// `device` first in `recent`, once, the list cut to kRecentDevices.
void RememberDevice(std::vector<std::string>& recent, const std::string& device);

// `executable` with its extension replaced by ".INI" (added when it has none).
std::string IniPathBesideProgram(const std::string& executable);

// Where the INI file is read and written: beside the program when that
// folder (and the file, if it exists) can be written, else `configFolder`
// with the same file name. The folder must be writable because the file is
// replaced, not rewritten in place.
std::string ResolveIniPath(const std::string& executable, const std::string& configFolder);

// The file to read at start when `resolved` (from ResolveIniPath) is the
// config folder's: that file once it exists, before then the one beside the
// program, so settings placed there are still read where it cannot be written.
std::string IniPathToRead(const std::string& executable, const std::string& resolved);

// Reads the section; a missing file or key gives the read default, and a
// value outside what the port accepts gives the read default too.
MainPortIni ReadMainPortIni(const std::string& path);

// Writes all keys as integers (and PortName as text), keeping the file's
// other sections. The new contents go to a new file in the same folder that
// then replaces the old one, so a program killed while writing leaves the
// old file or the new one, never a part of either. Returns false when the
// file could not be written; the caller may ignore it.
bool WriteMainPortIni(const std::string& path, const MainPortIni& ini);

// The device to open at start for these INI values: PortName when it is set
// and agrees with PortNum (or PortNum is 0), else the device of PortNum;
// empty when there is none.
std::string StartDeviceFromIni(const MainPortIni& ini);

// Section "GPIB", key "Library": the GPIB driver library to load in place
// of the default name (a file name or a path); empty when it is not set.
std::string ReadGpibLibraryPath(const std::string& path);

// Section "Windows": where each window of the program stood when the program
// last closed (the top left corner of its frame), by the window's name, as
// "x y". A value that is not two integers is left out.
using WindowPositions = std::map<std::string, std::pair<int, int>>;
WindowPositions ReadWindowPositions(const std::string& path);
// Writes these windows' positions, keeping those of the others.
bool WriteWindowPositions(const std::string& path, const WindowPositions& positions);
