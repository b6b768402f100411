// The simulator's pure parts: options, the .KDC wrapping, thumbnail packing, line cost per model.
#include "camsim/ImageStore.h"
#include "camsim/Jpeg.h"
#include "camsim/Kdc.h"
#include "camsim/Options.h"
#include "camsim/Samples.h"
#include "camsim/Simulator.h"
#include "camsim/Thumbnails.h"

#include <gtest/gtest.h>

using camsim::Bytes;

TEST(CamsimOptions, FlagsAndFaultsParse) {
    auto o = camsim::parseOptions({"--model",
                                   "dc210",
                                   "--images",
                                   "/p",
                                   "--link",
                                   "/l",
                                   "--pace",
                                   "--check-line",
                                   "--trace",
                                   "/t",
                                   "--bad-checksum-every",
                                   "4",
                                   "--no-ack-after",
                                   "0",
                                   "--silent-after",
                                   "100",
                                   "--control-byte",
                                   "0x7f",
                                   "--no-completion-after",
                                   "3",
                                   "--reject-host-packet",
                                   "2",
                                   "--resend-unanswered",
                                   "1"});
    EXPECT_EQ(o.model, "dc210");
    EXPECT_EQ(o.imagesDir, "/p");
    EXPECT_EQ(o.linkPath, "/l");
    EXPECT_EQ(o.tracePath, "/t");
    EXPECT_TRUE(o.pace && o.checkLine);
    EXPECT_EQ(o.faults.badChecksumEvery, 4u);
    EXPECT_EQ(o.faults.noAckAfter, 0u);
    EXPECT_EQ(o.faults.silentAfterBytes, 100u);
    EXPECT_EQ(o.faults.controlByte, 0x7F);
    EXPECT_EQ(o.faults.noCompletionAfter, 3u);
    EXPECT_EQ(o.faults.hostPacketRejections, 2u);
    EXPECT_EQ(o.faults.unansweredResends, 1u);
}

TEST(CamsimOptions, BadArgumentsAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--model", "dc240"},
        {"--model"},
        {"--model", "dc25", "--frobnicate"},
        {"--model", "dc25", "--bad-checksum-every", "0"}, // every 0th packet means nothing
        {"--model", "dc25", "--silent-after", "-1"},
        {"--model", "dc25", "--silent-after", "12x"},
        {"--model", "dc210", "--control-byte", "256"},
        {"--model", "dc25", "--control-byte", "2"}, // only the DC210 has one
        {"--model", "sierra", "--resend-unanswered", "1"},
    };
    for (const auto& args : cases)
        EXPECT_THROW(camsim::parseOptions(args), camsim::UsageError)
            << ::testing::PrintToString(args);
}

TEST(CamsimLine, Dc25ParityCostsAnEleventhBit) {
    camsim::ImageStore store;
    // A start bit, eight data bits and a stop bit make 10; the parity bit makes 11, so the same
    // data takes a tenth longer at the same speed.
    EXPECT_EQ(camsim::makeModel("dc25", store, {})->bitsPerByte(), 11u);
    EXPECT_EQ(camsim::makeModel("dc120", store, {})->bitsPerByte(), 10u);
    EXPECT_EQ(camsim::makeModel("dc210", store, {})->bitsPerByte(), 10u);
}

// The program's .KDC conversion, written from the file layout rather than from camsim's code.
Bytes convertKdc(const Bytes& kdc) {
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46,
                  0x00, 0x01, 0x02, 0x01, 0x00, 0x64, 0x00, 0x4B, 0x00, 0x00};
    // Bytes are swapped in pairs: offset 15683 comes out first, then 15682. The test on i + 1
    // keeps the read inside the file and leaves out a last byte that has no partner.
    for (std::size_t i = 15682; i + 1 < kdc.size(); i += 2) {
        jpeg.push_back(kdc[i + 1]);
        jpeg.push_back(kdc[i]);
    }
    return jpeg;
}

TEST(CamsimKdc, ConversionGivesAJpegWithTheSamePixels) {
    Bytes plain = camsim::encodeJpeg(camsim::samplePixels(5), 60);
    // libjpeg writes SOI and a 16-byte JFIF APP0; a stream without the APP0, and one of odd
    // length, must survive too.
    Bytes withoutApp0(plain.begin(), plain.begin() + 2);
    // The copy goes on at offset 20: 2 bytes of SOI, 2 of the APP0 marker and 16 of the segment.
    withoutApp0.insert(withoutApp0.end(), plain.begin() + 20, plain.end());
    Bytes odd = plain;
    // One more byte flips the parity of the length, so plain and odd between them cover both
    // cases.
    odd.push_back(0x00);
    for (const Bytes& jpeg : {plain, withoutApp0, odd}) {
        Bytes kdc = camsim::kdcFromJpeg(jpeg);
        EXPECT_EQ(kdc[707], 7);
        // Pixels are compared, not bytes, because convertKdc puts its own fixed header in front.
        auto want = camsim::decodeJpeg(jpeg);
        auto got = camsim::decodeJpeg(convertKdc(kdc));
        ASSERT_TRUE(want && got);
        EXPECT_EQ(got->pixels, want->pixels);
    }
}

TEST(CamsimThumbnails, GrayscaleKeepsTheLeftPixelInTheLowNibble) {
    // The pixels are white, black, black and a grey of 17, which in four bits are 15, 0, 0 and 1
    // (value / 17). The first byte is 15 low and 0 high, 0x0F; the second is 0 low and 1 high,
    // 0x10.
    camsim::RgbImage image{4, 1, {255, 255, 255, 0, 0, 0, 0, 0, 0, 17, 17, 17}};
    EXPECT_EQ(camsim::grayscaleThumbnailBytes(image), (Bytes{0x0F, 0x10}));
}

TEST(CamsimSamples, GeneratedPicturesAreDistinctJpegsOfAbout100KB) {
    auto store = camsim::ImageStore::samples("dc120");
    ASSERT_EQ(store.card.size(), 3u);
    ASSERT_EQ(store.memory.size(), 2u);
    std::vector<Bytes> seen;
    for (const auto* pictures : {&store.card, &store.memory})
        for (const auto& p : *pictures) {
            EXPECT_GT(p.data.size(), 60000u) << p.fileName();
            EXPECT_LT(p.data.size(), 160000u) << p.fileName();
            // The count comes before the push, so a picture is compared with the earlier ones and
            // not with itself.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), p.thumbnail96.pixels), 0);
            seen.push_back(p.thumbnail96.pixels);
        }
}
