// The whole program for end-to-end tests: QuorlanApp on the Qt serial
// transport, started with a command line and an INI file of its own, and
// closed (which writes that file) at the end. Links the GUI library.
#pragma once
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/QuorlanApp.h"
#include "ui/Widgets.h"

struct RunningProgram {
    explicit RunningProgram(const std::vector<std::string>& args)
    {
        AppOptions o;
        o.command = ParseCommandLine(args);
        o.iniPath = dir.filePath("quorlanmon.INI").toStdString();
        o.ports.list = [this] { return extraPorts; };
        app = std::make_unique<QuorlanApp>(o);
        std::string error;
        started = app->start(&error);
        EXPECT_TRUE(started) << error;
    }
    ~RunningProgram()
    {
        if (app && started)
            app->mainForm().close();
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    TForm_Main& main() { return app->mainForm(); }
    // The text of a panel or label of the main window.
    QString text(const char* name)
    {
        if (auto* p = main().findChild<TPanel*>(name))
            return p->text();
        if (auto* l = main().findChild<QLabel*>(name))
            return l->text();
        ADD_FAILURE() << "no widget " << name;
        return {};
    }

    QTemporaryDir dir;
    std::vector<std::string> extraPorts;   // what the pop-up lists beside the system's ports
    std::unique_ptr<QuorlanApp> app;
    bool started = false;
};
