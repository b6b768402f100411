#pragma once

// A driver over the in-memory port "COM1", opened at 9600 bit/s, with what the opening logged
// cleared: the fixture the drivers' byte-exact tests derive from.

#include <gtest/gtest.h>

#include <memory>

#include "ConnectionSettings.h"
#include "FakeMainWindow.h"
#include "PortDouble.h"

template <class Driver, auto cameraType> class PortDriverTest : public ::testing::Test {
protected:
    PortDriverTest() : installed("COM1") {
        window.settings().cameraType = cameraType;
        camera = std::make_unique<Driver>(&window);
        EXPECT_TRUE(camera->openPort(9600));
        window.clearRecords();
    }
    ~PortDriverTest() override {
        if (camera->connected)
            camera->closePort();
    }

    PortDouble& port() { return installed.port(); }

    // Every scripted exchange happened and nothing else was written.
    void expectScriptDone() {
        EXPECT_TRUE(port().problems().empty()) << port().problems().front();
        EXPECT_EQ(port().pendingExchanges(), 0u);
    }

    FakeMainWindow window;
    InstalledPort installed;
    std::unique_ptr<Driver> camera;
};
