// The whole program for window tests: QuorlanApp with its INI file in a
// folder of the test's own, a fake device, a scripted prompter, settings
// of its own and no system ports, started and with the device open.
#pragma once
#include <QTemporaryDir>

#include "app/MainForm.h"
#include "app/QuorlanApp.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "support/FakeTransport.h"

struct FakeDeviceApp {
    QTemporaryDir dir;
    FakeTransport device;
    ScriptedPrompter prompter;
    MemorySettings settings;
    QuorlanApp app{options()};

    // Starts the program and opens `device` on the fake; false when either fails.
    bool start(const std::string& deviceName = "/dev/ttyS0")
    {
        return app.start() && app.mainForm().OpenMainDevice(deviceName, app.mainForm().mainSettings());
    }

private:
    AppOptions options()
    {
        AppOptions o;
        o.iniPath = dir.filePath("quorlanmon.INI").toStdString();
        o.transport = &device;
        o.prompter = &prompter;
        o.userSettings = &settings;
        o.ports.list = [] { return std::vector<std::string>{}; };
        o.ports.probe = [](const std::string&) { return false; };
        return o;
    }
};
