// The DC210 driver and the Kodak image operations against the simulator on a pseudo-terminal:
// the listing, transfers byte-identical to the simulator's pictures with their dates, the .KDC
// conversion, both thumbnails, delete, and a camera that goes silent mid-transfer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "DC210Camera.h"
#include "DriverTestFiles.h"
#include "ImageRecord.h"
#include "KodakJpeg.h"
#include "KodakPtyFixture.h"
#include "camsim/Jpeg.h"
#include "camsim/Kdc.h"
#include "camsim/Samples.h"
#include "camsim/Thumbnails.h"

namespace {

using namespace drivertest;
namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

class Dc210PtyTest : public KodakPtyFixture<DC210Camera> {
protected:
    Dc210PtyTest() : KodakPtyFixture({"dc210", kodakDC210, 9600, 115200, {}}) {}

    ImageRecord& record(std::size_t index) {
        const auto all = records(window);
        EXPECT_LT(index, all.size());
        return *all.at(index);
    }

    // The DC210 lists its card only.
    const std::vector<camsim::Picture>& pictures = store.card;
};

TEST_F(Dc210PtyTest, TheListingMatchesTheCard) {
    connect();
    EXPECT_EQ(camera->imagesOnCard, pictures.size());
    EXPECT_EQ(camera->imagesInMemory, 0);
    EXPECT_TRUE(window.hasLine("...images on card: " + std::to_string(pictures.size())));
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), pictures.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(pictures[i].fileName());
        ImageRecord probe("", "", 0, pictures[i].fatDate, pictures[i].fatTime, true, false);
        EXPECT_EQ(listed[i]->fileName, pictures[i].fileName());
        EXPECT_EQ(listed[i]->cameraDirectory, "\\PCCARD\\DCIMAGES\\");
        EXPECT_EQ(listed[i]->sizeText, std::to_string(pictures[i].data.size()));
        EXPECT_EQ(listed[i]->dateText, probe.dateText);
        EXPECT_EQ(listed[i]->timeText, probe.timeText);
        if (i > 0) {
            EXPECT_EQ(listed[i]->objectNumber, listed[i - 1]->objectNumber + 1);
        }
    }
}

TEST_F(Dc210PtyTest, TransfersAreByteIdenticalAndDatedAndTheKdcDecodesLikeItsSource) {
    connect();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        ImageRecord& r = record(i);
        SCOPED_TRACE(r.fileName);
        ASSERT_TRUE(camera->transferImage(r.objectNumber));
        EXPECT_EQ(fileBytes(folder / r.fileName), pictures[i].data);
        EXPECT_EQ(pixelBgr(r, 0, thumbnailHeight - 1)[2], 255); // the red band
        struct stat info {};
        ASSERT_EQ(::stat((folder / r.fileName).c_str(), &info), 0);
        std::tm local{};
        localtime_r(&info.st_mtime, &local);
        EXPECT_EQ(std::vector<int>({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                    local.tm_hour, local.tm_min, local.tm_sec}),
                  std::vector<int>({r.year, r.month, r.day, r.hour, r.minute, r.second}));
    }

    // The simulator made DCP00003.KDC from its third test card; ours must show the same pixels.
    const Bytes source = camsim::encodeJpeg(camsim::samplePixels(3), 90);
    ASSERT_EQ(camsim::kdcFromJpeg(source), fileBytes(folder / "DCP00003.KDC"));
    const auto converted = kodaktest::decodeJpeg(fileBytes(folder / "DCP00003.jpg"));
    const auto original = kodaktest::decodeJpeg(source);
    ASSERT_TRUE(converted.has_value());
    ASSERT_TRUE(original.has_value());
    EXPECT_TRUE(*converted == *original);
    EXPECT_FALSE(fs::exists(folder / "DCP00001.jpg")); // only .KDC files are converted
}

TEST_F(Dc210PtyTest, BothThumbnailsLandInTheRecords) {
    connect();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        ImageRecord& r = record(i);
        SCOPED_TRACE(r.fileName);
        const camsim::RgbImage& image = pictures[i].thumbnail96;

        ASSERT_TRUE(camera->getColourThumbnail(r.objectNumber));
        ASSERT_TRUE(thumbnailShows(r, image, 0, 0));

        ASSERT_TRUE(camera->getGrayscaleThumbnail(r.objectNumber));
        const Bytes grey = camsim::grayscaleThumbnailBytes(image);
        for (int y = 0; y < thumbnailHeight; ++y)
            for (int x = 0; x < thumbnailWidth; ++x) {
                const unsigned char byte = grey[static_cast<std::size_t>(y * 48 + x / 2)];
                const unsigned char level =
                    static_cast<unsigned char>(((x % 2 == 0) ? byte & 0x0F : byte >> 4) * 17);
                ASSERT_EQ(pixelRgb(r, x, y), (Bytes{level, level, level})) << x << "," << y;
            }
    }
}

TEST_F(Dc210PtyTest, DeleteTakesThePictureOffTheCardAndItsRecordAway) {
    connect();
    const std::uint32_t last = record(pictures.size() - 1).objectNumber;
    ASSERT_TRUE(camera->deleteImage(last));
    EXPECT_EQ(records(window).size(), pictures.size() - 1);
    ASSERT_TRUE(camera->getCameraInfo());
    EXPECT_EQ(camera->imagesOnCard, pictures.size() - 1);
}

TEST_F(Dc210PtyTest, OverwriteOffLeavesTheExistingFileAndTheCameraAlone) {
    connect();
    ImageRecord& r = record(0);
    const Bytes old(777, 0x42);
    {
        std::ofstream out(folder / r.fileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(old.data()),
                  static_cast<std::streamsize>(old.size()));
    }
    window.settings().overwriteDuplicates = 0;
    EXPECT_TRUE(camera->transferImage(r.objectNumber));
    EXPECT_EQ(fileBytes(folder / r.fileName), old);
    EXPECT_EQ(window.statusTexts().back(), "Image file already exists.");
    window.settings().overwriteDuplicates = 1;
    ASSERT_TRUE(camera->transferImage(r.objectNumber));
    EXPECT_EQ(fileBytes(folder / r.fileName), pictures[0].data);
}

TEST_F(Dc210PtyTest, ACameraThatFallsSilentMidTransferFailsItCleanly) {
    // Opening the card, the information and the one-packet directory cost the camera
    // 2 + 260 + 260 bytes; the speed switch 1 more. It then stops inside the first picture's
    // third packet.
    const unsigned before = 1 + 2 + 260 + 260;
    connect({"--silent-after", std::to_string(before + 2 + 2 * 514 + 100)});
    ImageRecord& r = record(0);
    EXPECT_FALSE(camera->transferImage(r.objectNumber));
    EXPECT_EQ(window.statusTexts().back(), "Unable to transfer file.");
    // Nothing takes the picture's name; the partial file waits, empty, for the dispatcher.
    EXPECT_FALSE(fs::exists(folder / r.fileName));
    EXPECT_EQ(fs::file_size(Camera::partialPath((folder / r.fileName).string())), 0u);
    EXPECT_TRUE(window.hasLine("...finished reading 1024 of " + r.sizeText));
    // The next request ends in its own time-out instead of waiting for ever.
    EXPECT_FALSE(camera->getColourThumbnail(record(1).objectNumber));
    EXPECT_TRUE(camera->connected);
}

// The host gives up on an exchange that the camera has not finished: a path packet refused more
// often than the host resends it (the camera still waits for it), or a data packet that fails
// its checksum on every resend (the camera still waits for an answer, and sends the packet again
// when none comes). The next request must not be taken for what the camera waits for.
struct GivenUpCase {
    const char* name;
    std::vector<std::string> faults;
    std::string line;
};

void PrintTo(const GivenUpCase& c, std::ostream* out) {
    *out << c.name;
}

class Dc210GivenUpExchanges : public Dc210PtyTest,
                              public ::testing::WithParamInterface<GivenUpCase> {};

TEST_P(Dc210GivenUpExchanges, LeaveTheLineCleanForTheNextRequest) {
    const GivenUpCase& c = GetParam();
    connect(c.faults);
    ImageRecord& r = record(0);
    EXPECT_FALSE(camera->transferImage(r.objectNumber));
    EXPECT_TRUE(window.hasLine(c.line));
    ASSERT_TRUE(camera->getCameraInfo());
    EXPECT_EQ(camera->imagesOnCard, pictures.size());
}

INSTANTIATE_TEST_SUITE_P(
    Camsim, Dc210GivenUpExchanges,
    ::testing::Values(
        GivenUpCase{"hostPacketRefusedForGood",
                    {"--reject-host-packet", std::to_string(KodakCamera::maxPacketResends + 1)},
                    "...ERROR: camera refused the packet " +
                        std::to_string(KodakCamera::maxPacketResends + 1) + " times; giving up"},
        // The listing takes the first two packets; the picture's first one is the bad one.
        GivenUpCase{"dataPacketGivenUp",
                    {"--bad-checksum-every", "3", "--bad-resends", "--resend-unanswered", "1"},
                    "...ERROR: packet failed checksum " +
                        std::to_string(KodakCamera::maxChecksumRetries + 1) + " times; giving up"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
