#pragma once

#include "CamsimHost.h"
#include "CamsimProcess.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A camsim on its pty with a scripted host on the slave, for the Kodak exchanges.
class CamsimKodakFixture {
public:
    using Bytes = CamsimHost::Bytes;

    void start(const std::vector<std::string>& arguments) {
        sim = std::make_unique<CamsimProcess>(arguments);
        host = std::make_unique<CamsimHost>(sim->slavePath());
    }

    // Sends the command; true when the camera acknowledged it with 0xD1.
    bool command(const Bytes& bytes) {
        host->write(bytes);
        return host->read(1) == Bytes{0xD1};
    }

    // Sends the path packet; returns the camera's answers until one is not 0xE3 (at most 8).
    Bytes pathPacket(const std::string& path) {
        Bytes answers;
        Bytes packet = kodakwire::pathPacket(path);
        do {
            host->write(packet);
            Bytes answer = host->read(1, 1000);
            if (answer.empty())
                break;
            answers.push_back(answer[0]);
        } while (answers.back() == 0xE3 && answers.size() < 8);
        return answers;
    }

    // True when nothing arrives for a while: the camera's way of refusing.
    bool quiet(int ms = 400) { return host->read(1, ms).empty(); }

    std::unique_ptr<CamsimProcess> sim;
    std::unique_ptr<CamsimHost> host;
};
