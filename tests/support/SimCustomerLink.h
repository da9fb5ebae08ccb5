// The customer protocol's window against the simulated receiver over a
// real pseudo-terminal: reference files in a folder of the test's own (the
// reference directory of the settings), the simulator, the link on its
// device, the customer port and the "Binary Protocol" window, taken down
// in the reverse order.
#pragma once
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

#include "customer/VandrelBinary.h"
#include "customer/ZelkCustomerPort.h"
#include "indoorclock/ReferenceFiles.h"
#include "platform/Prompter.h"
#include "platform/QtSerialTransport.h"
#include "platform/SettingsStore.h"
#include "sim/SimAidingData.h"
#include "sim/SimPtyServer.h"
#include "zelk/ZelkLink.h"

struct SimCustomerLink {
    // Writes the reference files of `data` (alm2, eph1, and a position
    // file), starts the simulator and opens the link on it.
    void start(const SimOptions& options, const SimSystemData& data)
    {
        ASSERT_TRUE(dir.isValid());
        const std::string d = dir.path().toStdString();
        for (const auto& [name, bytes] : {std::pair{"alm2.dat", ReferenceAlmanacFile(data)},
                                          std::pair{"eph1.dat", ReferenceEphemerisFile(data)},
                                          std::pair{"pos1.dat", ReferencePositionFile(0.75f, -1.25f, 321.0f)}})
            ASSERT_TRUE(WriteFileBytes(ReferencePath(d, name), bytes.data(), bytes.size(), nullptr));
        settings.setValue(kReferenceDirectoryKey, d);
        sim = std::make_unique<SimPtyServer>(options);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        link = std::make_unique<ZelkLink>(&transport);
        ASSERT_EQ(link->OpenMain(1, sim->devicePath().toStdString(), PortSettings{}, &error), 0) << error;
        port = std::make_unique<ZelkCustomerPort>(*link, [] { return PortSettings{}; });
        window = std::make_unique<TForm_VandrelBinary>(*port, settings, prompter);
        window->show();
    }
    ~SimCustomerLink() { stop(); }
    void stop()
    {
        window.reset();
        port.reset();
        if (link)
            link->CloseMain();
        link.reset();
        sim.reset();
    }
    std::string path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }

    QTemporaryDir dir;
    MemorySettings settings;
    ScriptedPrompter prompter;
    QtSerialTransport transport;
    std::unique_ptr<SimPtyServer> sim;
    std::unique_ptr<ZelkLink> link;
    std::unique_ptr<ZelkCustomerPort> port;
    std::unique_ptr<TForm_VandrelBinary> window;
};
