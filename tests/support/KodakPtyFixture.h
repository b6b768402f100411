#pragma once

// A Kodak driver on the simulator's pseudo-terminal, connected the way the dispatcher connects
// it, with a transfer folder of its own: what the pty tests of each Kodak model derive from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CamsimProcess.h"
#include "ConnectionSettings.h"
#include "DriverTestFiles.h"
#include "FakeMainWindow.h"
#include "ImageRecord.h"
#include "camsim/ImageStore.h"

// What tells one Kodak model's connection from another's.
struct KodakPtyModel {
    std::string name; // camsim's model, whose sample store the tests compare against
    std::uint16_t cameraType;
    std::uint32_t openingSpeed; // bit/s
    std::uint32_t workingSpeed; // bit/s the speed switch asks for
    std::vector<std::string> camsimFlags;
};

// The record's thumbnail shows every pixel of `image`, its top left corner at (left, top).
inline ::testing::AssertionResult thumbnailShows(const ImageRecord& record,
                                                 const camsim::RgbImage& image, int left, int top) {
    if (image.width <= 0 || image.height <= 0 || left + image.width > thumbnailWidth ||
        top + image.height > thumbnailHeight ||
        image.pixels.size() != static_cast<std::size_t>(3 * image.width * image.height))
        return ::testing::AssertionFailure() << "a " << image.width << "x" << image.height
                                             << " image does not fit at " << left << "," << top;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(3 * (y * image.width + x));
            const std::vector<unsigned char> want{image.pixels[at], image.pixels[at + 1],
                                                  image.pixels[at + 2]};
            const std::vector<unsigned char> got = drivertest::pixelRgb(record, left + x, top + y);
            if (got != want)
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << ::testing::PrintToString(got)
                       << ", not " << ::testing::PrintToString(want);
        }
    return ::testing::AssertionSuccess();
}

template <class Driver> class KodakPtyFixture : public ::testing::Test {
protected:
    explicit KodakPtyFixture(KodakPtyModel described)
        : model(std::move(described)), store(camsim::ImageStore::samples(model.name)),
          folder(drivertest::freshTestFolder("zotra-" + model.name + "-pty-")) {}
    ~KodakPtyFixture() override {
        if (camera && camera->connected)
            camera->closePort();
        camera.reset();
        std::filesystem::remove_all(folder);
    }

    // Starts the simulator with these faults and connects as the dispatcher does: port, speed,
    // card, information, listing.
    void connect(const std::vector<std::string>& faults = {}, bool ignoreCard = false) {
        std::vector<std::string> arguments{"--model", model.name};
        arguments.insert(arguments.end(), model.camsimFlags.begin(), model.camsimFlags.end());
        arguments.insert(arguments.end(), faults.begin(), faults.end());
        camsim = std::make_unique<CamsimProcess>(arguments);
        ConnectionSettings& s = window.settings();
        s.cameraType = model.cameraType;
        s.advancedComPort = 1;
        s.advancedComPortName = camsim->slavePath();
        s.timeout = 1;
        s.directory = folder.string() + "/";
        s.ignoreMemoryCard = ignoreCard ? 1 : 0;
        s.convertKdcToJpg = 1;
        // Pictures stay on the camera after a transfer; deleting is a test of its own.
        s.deleteAfterTransfer = 0;
        camera = std::make_unique<Driver>(&window);
        ASSERT_TRUE(camera->openPort(model.openingSpeed));
        ASSERT_TRUE(camera->setSpeed(model.workingSpeed));
        ASSERT_TRUE(camera->openCard());
        ASSERT_TRUE(camera->getCameraInfo());
        ASSERT_TRUE(camera->getImageList());
    }

    // The records in listing order with the pictures they stand for: the card's unless it is
    // ignored, then the memory's.
    std::vector<std::pair<ImageRecord*, const camsim::Picture*>> listing() {
        std::vector<const camsim::Picture*> pictures;
        if (!window.settings().ignoreMemoryCard)
            for (const auto& p : store.card)
                pictures.push_back(&p);
        for (const auto& p : store.memory)
            pictures.push_back(&p);
        const auto listed = drivertest::records(window);
        EXPECT_EQ(listed.size(), pictures.size());
        std::vector<std::pair<ImageRecord*, const camsim::Picture*>> out;
        for (std::size_t i = 0; i < std::min(listed.size(), pictures.size()); ++i)
            out.emplace_back(listed[i], pictures[i]);
        return out;
    }

    const KodakPtyModel model;
    FakeMainWindow window;
    camsim::ImageStore store;
    std::unique_ptr<CamsimProcess> camsim;
    std::unique_ptr<Driver> camera;
    std::filesystem::path folder;
};
