// The Quill family camera's pure parts: its names and options, the speed codes, the store it
// serves; and its line while it is busy.
#include "CamsimHost.h"
#include "camsim/ImageStore.h"
#include "camsim/Jpeg.h"
#include "camsim/Line.h"
#include "camsim/Options.h"
#include "camsim/PtyPair.h"
#include "camsim/Simulator.h"
#include "camsim/quill/QuillSim.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

TEST(CamsimQuillOptions, FamilyFlagsParse) {
    auto o = camsim::parseOptions({"--model", "toshiba", "--refuse-select", "2", "--packet-size",
                                   "65535", "--signature-count", "0", "--no-completion-after", "1",
                                   "--bad-checksum-every", "3", "--empty-picture", "2",
                                   "--slow-delete", "2000", "--answer-select-every", "10"});
    EXPECT_EQ(o.model, "toshiba");
    EXPECT_EQ(o.faults.emptyPicture, 2u);
    EXPECT_EQ(o.faults.slowDeleteMs, 2000u);
    EXPECT_EQ(o.faults.answerSelectEvery, 10u);
    EXPECT_EQ(o.faults.refuseSelect, 2u);
    EXPECT_EQ(o.faults.dataPacketSize, 65535u);
    EXPECT_EQ(o.faults.signatureCount, 0u);
    EXPECT_EQ(o.faults.noCompletionAfter, 1u);
    EXPECT_EQ(o.faults.badChecksumEvery, 3u);
}

TEST(CamsimQuillOptions, FlagsOfTheOtherFamilyAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"--model", "agfa", "--reject-host-packet", "1"}, // no host packets to reject
        {"--model", "sierra", "--bad-resends"},           // no resends either
        {"--model", "epson", "--control-byte", "2"},
        {"--model", "dc210", "--refuse-select", "1"},
        {"--model", "dc25", "--packet-size", "100"},
        {"--model", "dc120", "--signature-count", "2"},
        {"--model", "sierra", "--packet-size", "0"},
        {"--model", "sierra", "--packet-size", "65536"}, // the length field has 16 bits
        {"--model", "sierra", "--refuse-select", "0"},
        {"--model", "sierra", "--empty-picture", "0"},
        {"--model", "dc210", "--empty-picture", "1"},
        {"--model", "dc120", "--slow-delete", "100"},
        {"--model", "dc210", "--answer-select-every", "2"},
        {"--model", "sierra", "--answer-select-every", "0"},
        {"--model", "Sierra"},
    };
    for (const auto& args : cases)
        EXPECT_THROW(camsim::parseOptions(args), camsim::UsageError)
            << ::testing::PrintToString(args);
}

TEST(CamsimQuillModel, EachNameGivesAnEightBitCameraOfItsOwnName) {
    const std::pair<const char*, const char*> cases[] = {
        {"agfa", "Agfa ePhoto"},          {"epson", "Epson PhotoPC"}, {"olympus", "Olympus"},
        {"sanyo", "Sanyo VPC/DSC"},       {"sierra", "Sierra SD640"}, {"toshiba", "Toshiba PDR-2"},
        {"quill", "Quill family camera"},
    };
    for (const auto& [name, display] : cases) {
        // Each model gets a fresh store, since a camera of this family may rearrange the one it is
        // given (see CardPicturesJoinMemoryBehindIt). Declared before the model, the store is also
        // destroyed after it.
        camsim::ImageStore store;
        auto model = camsim::makeModel(name, store, {});
        ASSERT_TRUE(model) << name;
        EXPECT_EQ(model->displayName(), display);
        // Start bit, eight data bits and stop bit, with no parity bit.
        EXPECT_EQ(model->bitsPerByte(), 10u) << name;
    }
}

TEST(CamsimQuillModel, SpeedCodesMapToPortSpeeds) {
    // Codes 0 and 2 both mean 19200, so a speed cannot be turned back into a single code.
    const std::pair<std::uint32_t, unsigned> cases[] = {{0, 19200}, {1, 9600},  {2, 19200},
                                                        {3, 38400}, {4, 57600}, {5, 115200}};
    for (const auto& [code, speed] : cases)
        EXPECT_EQ(camsim::QuillSim::speedForCode(code), speed) << code;
    EXPECT_FALSE(camsim::QuillSim::speedForCode(6));
    // The low byte of 0x100 is 0. A lookup that cut the code down to a byte would take it for code
    // 0 and answer 19200.
    EXPECT_FALSE(camsim::QuillSim::speedForCode(0x100));
}

TEST(CamsimQuillModel, SamplesAreJpegsInMemoryWithEightySixtyThumbnails) {
    auto store = camsim::ImageStore::samples("olympus");
    EXPECT_TRUE(store.card.empty());
    ASSERT_EQ(store.memory.size(), 4u);
    camsim::QuillSim sim("olympus", store, {});
    // The camera numbers its pictures from 1, the vector from 0, hence n - 1 below.
    for (unsigned n = 1; n <= 4; ++n) {
        EXPECT_EQ(store.memory[n - 1].extension, "JPG");
        // The thumbnail is served as a JPEG file of its own, so it has to be decoded before its
        // size can be checked.
        auto thumbnail = camsim::decodeJpeg(sim.thumbnailFile(n));
        ASSERT_TRUE(thumbnail) << n;
        EXPECT_EQ(thumbnail->width, 80);
        EXPECT_EQ(thumbnail->height, 60);
    }
}

TEST(CamsimQuillModel, CardPicturesJoinMemoryBehindIt) {
    auto kodak = camsim::ImageStore::samples("dc120"); // three on the card, two in memory
    // The expected order, memory first and then card, must be noted before the camera is built,
    // because its constructor changes the store.
    std::vector<std::string> want;
    for (const auto* pictures : {&kodak.memory, &kodak.card})
        for (const auto& p : *pictures)
            want.push_back(p.fileName());
    camsim::QuillSim sim("sanyo", kodak, {});
    // The pictures are moved within the caller's own store, not in a copy: the card ends up empty
    // and memory holds all five.
    EXPECT_TRUE(kodak.card.empty());
    std::vector<std::string> got;
    for (const auto& p : kodak.memory)
        got.push_back(p.fileName());
    EXPECT_EQ(got, want);
}

// A camera busy erasing still hears the line: what the host sends meanwhile is garbled or clean
// by the speeds of its own time, not by those when the camera is done.
TEST(CamsimQuillLine, BytesThatArriveWhileBusyAreHeardAtTheSpeedsOfTheirTime) {
    const camsim::Bytes request{0x1B, 0x43, 0x02, 0x00, 0x01, 0x0A, 0x0B, 0x00};
    for (unsigned hostSpeed : {19200u, 57600u}) {
        camsim::PtyPair pty;
        int stop[2];
        ASSERT_EQ(pipe(stop), 0);
        camsim::Line line(pty, stop[0], {false, true, std::nullopt}, nullptr);
        line.setSpeed(19200);
        CamsimHost host(pty.slavePath());
        host.setSpeed(hostSpeed);
        host.write(request);
        // On the camera's side of the line before the camera is busy.
        int waiting = 0;
        for (int i = 0; i < 5000 && waiting < static_cast<int>(request.size()); ++i) {
            ASSERT_EQ(ioctl(pty.masterFd(), FIONREAD, &waiting), 0);
            if (waiting < static_cast<int>(request.size()))
                usleep(1000);
        }
        ASSERT_EQ(waiting, static_cast<int>(request.size()));
        line.pause(50);
        host.setSpeed(19200);
        camsim::Bytes heard;
        while (auto byte = line.readByte(0))
            heard.push_back(*byte);
        if (hostSpeed == 19200)
            EXPECT_EQ(heard, request);
        else
            EXPECT_EQ(heard.size(), request.size() / 2) << "garbled: about half the bytes lost";
        close(stop[0]);
        close(stop[1]);
    }
}
