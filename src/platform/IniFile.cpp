#include "platform/IniFile.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "platform/Pty.h"
#include "platform/Text.h"

namespace {
// Integers are read as a profile reader does: the leading number of the
// text, so "9600 baud" is 9600 and text without a number is the default.
int ReadInt(QSettings& s, const char* key, int fallback)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return fallback;
    int32_t n = 0;
    return ScanIntStrict(v.toString().toStdString(), n) ? n : fallback;
}

bool OneOf(int v, std::initializer_list<int> allowed)
{
    for (int a : allowed)
        if (v == a)
            return true;
    return false;
}
} // namespace

std::string IniPathBesideProgram(const std::string& executable)
{
    const QFileInfo fi(QString::fromStdString(executable));
    const QString base = fi.completeSuffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return QDir(fi.absolutePath()).filePath(base + ".INI").toStdString();
}

std::string ResolveIniPath(const std::string& executable, const std::string& configFolder)
{
    const QString beside = QString::fromStdString(IniPathBesideProgram(executable));
    const QFileInfo file(beside);
    const QFileInfo dir(file.absolutePath());
    const bool writable = dir.isDir() && dir.isWritable() && (!file.exists() || file.isWritable());
    if (writable || configFolder.empty())
        return beside.toStdString();
    return QDir(QString::fromStdString(configFolder)).filePath(file.fileName()).toStdString();
}

std::string IniPathToRead(const std::string& executable, const std::string& resolved)
{
    if (QFileInfo::exists(QString::fromStdString(resolved)))
        return resolved;
    const std::string beside = IniPathBesideProgram(executable);
    return QFileInfo::exists(QString::fromStdString(beside)) ? beside : resolved;
}

MainPortIni ReadMainPortIni(const std::string& path)
{
    MainPortIni ini;
    if (!QFileInfo::exists(QString::fromStdString(path)))
        return ini;
    QSettings s(QString::fromStdString(path), QSettings::IniFormat);
    s.beginGroup("ComPort");
    PortSettings& p = ini.settings;
    const PortSettings d = p;

    const int baud = ReadInt(s, "BaudRate", int(d.baudRate));
    p.baudRate = (baud >= 50 && baud <= 4000000) ? uint32_t(baud) : d.baudRate;
    const int dataBits = ReadInt(s, "DataBits", d.dataBits);
    p.dataBits = OneOf(dataBits, {7, 8}) ? uint8_t(dataBits) : d.dataBits;
    const int parity = ReadInt(s, "Parity", d.parity);
    p.parity = OneOf(parity, {0, 1, 2}) ? uint8_t(parity) : d.parity;
    const int stopBits = ReadInt(s, "StopBits", d.stopBits);
    p.stopBits = OneOf(stopBits, {0, 1, 2}) ? uint8_t(stopBits) : d.stopBits;
    const int in = ReadInt(s, "InProtocol", d.inProtocol);
    p.inProtocol = (in >= 0 && in <= 255) ? uint8_t(in) : d.inProtocol;
    const int out = ReadInt(s, "OutProtocol", d.outProtocol);
    p.outProtocol = OneOf(out, {2, 4}) ? uint8_t(out) : d.outProtocol;

    const int port = ReadInt(s, "PortNum", 0);
    ini.portNum = (port >= 1 && port <= 99) ? port : 0;
    const std::string name = s.value("PortName").toString().trimmed().toStdString();
    if (!name.empty() && !DeviceNameProblem(name).empty()) {
        // A damaged name opens nothing, and neither does the number beside it.
        ini.portNameRefused = name;
        ini.portNum = 0;
    } else {
        ini.portName = name;
    }
    ini.reconnect = ReadInt(s, "Reconnect", 1) != 0;
    for (const QString& r : s.value("Recent").toStringList()) {
        const std::string d = r.trimmed().toStdString();
        if (!d.empty() && DeviceNameProblem(d).empty() && ini.recent.size() < kRecentDevices &&
            std::find(ini.recent.begin(), ini.recent.end(), d) == ini.recent.end())
            ini.recent.push_back(d);
    }
    s.endGroup();
    return ini;
}

bool WriteMainPortIni(const std::string& path, const MainPortIni& ini)
{
    const QString qpath = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(qpath).absolutePath());
    QSettings s(qpath, QSettings::IniFormat);
    // Replace the file whole or not at all (no writing in place as a fallback).
    s.setAtomicSyncRequired(true);
    s.beginGroup("ComPort");
    s.setValue("BaudRate", int(ini.settings.baudRate));
    s.setValue("DataBits", int(ini.settings.dataBits));
    s.setValue("Parity", int(ini.settings.parity));
    s.setValue("StopBits", int(ini.settings.stopBits));
    s.setValue("InProtocol", int(ini.settings.inProtocol));
    s.setValue("OutProtocol", int(ini.settings.outProtocol));
    s.setValue("PortNum", ini.portNum);
    s.setValue("PortName", QString::fromStdString(ini.portName));
    s.setValue("Reconnect", ini.reconnect ? 1 : 0);
    QStringList recent;
    for (const std::string& d : ini.recent)
        recent << QString::fromStdString(d);
    if (recent.isEmpty())
        s.remove("Recent");
    else
        s.setValue("Recent", recent);
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}

void RememberDevice(std::vector<std::string>& recent, const std::string& device)
{
    if (device.empty() || IsPseudoTerminalPath(device))
        return;
    recent.erase(std::remove(recent.begin(), recent.end(), device), recent.end());
    recent.insert(recent.begin(), device);
    if (recent.size() > kRecentDevices)
        recent.resize(kRecentDevices);
}

std::string StartDeviceFromIni(const MainPortIni& ini)
{
    if (!ini.portName.empty() && (ini.portNum == 0 || ComNumberForDeviceName(ini.portName) == ini.portNum))
        return ini.portName;
    if (ini.portNum >= 1 && ini.portNum <= 99)
        return DeviceNameForComNumber(ini.portNum);
    return {};
}

std::string ReadGpibLibraryPath(const std::string& path)
{
    if (!QFileInfo::exists(QString::fromStdString(path)))
        return {};
    QSettings s(QString::fromStdString(path), QSettings::IniFormat);
    return s.value("GPIB/Library").toString().trimmed().toStdString();
}

WindowPositions ReadWindowPositions(const std::string& path)
{
    WindowPositions out;
    if (!QFileInfo::exists(QString::fromStdString(path)))
        return out;
    QSettings s(QString::fromStdString(path), QSettings::IniFormat);
    s.beginGroup("Windows");
    for (const QString& key : s.childKeys()) {
        const QStringList xy = s.value(key).toString().split(' ', Qt::SkipEmptyParts);
        int32_t x = 0, y = 0;
        if (xy.size() == 2 && ScanIntWhole(xy[0].toStdString(), x) && ScanIntWhole(xy[1].toStdString(), y))
            out[key.toStdString()] = {x, y};
    }
    s.endGroup();
    return out;
}

bool WriteWindowPositions(const std::string& path, const WindowPositions& positions)
{
    const QString qpath = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(qpath).absolutePath());
    QSettings s(qpath, QSettings::IniFormat);
    s.setAtomicSyncRequired(true);
    s.beginGroup("Windows");
    for (const auto& [name, at] : positions)
        s.setValue(QString::fromStdString(name), QString("%1 %2").arg(at.first).arg(at.second));
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}
