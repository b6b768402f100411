// The .KDC to JPEG converter on real files: the bytes it writes, the cases it refuses, its
// progress, and a simulator picture that decodes to the same pixels after the round trip.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "ConnectionSettings.h"
#include "DC210Camera.h"
#include "DriverTestFiles.h"
#include "FakeMainWindow.h"
#include "FileReplacements.h"
#include "KodakJpeg.h"
#include "camsim/Jpeg.h"
#include "camsim/Kdc.h"
#include "camsim/Samples.h"

namespace {

using namespace drivertest;
namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// A complete source in these tests is this header, two skipped bytes and then picture data, so the
// smallest one is 15682 bytes. The progress total is also counted from here.
constexpr std::size_t headerBytes = 15680;

// The 20 bytes every converted JPEG is expected to begin with. They come from the converter, not
// from the .KDC, so a JPEG's size is 20 plus the data bytes that were kept.
const Bytes jfifStart{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46,
                      0x00, 0x01, 0x02, 0x01, 0x00, 0x64, 0x00, 0x4B, 0x00, 0x00};

// A .KDC file: the header with its compression byte, two skipped bytes, then `data`.
Bytes kdcFile(const Bytes& data, unsigned char compression = 7) {
    // The filler, like the two skipped bytes below, differs from the start of the expected output,
    // so a converter that began copying at the wrong offset would fail the byte comparisons.
    Bytes file(headerBytes, 0x33);
    file[707] = compression;
    file.push_back(0xAA);
    file.push_back(0xBB);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

class KdcConversionTest : public ::testing::Test {
protected:
    // The camera keeps its link to the window through the pointer given here, so window must stay
    // declared before camera: members are built in declaration order and destroyed in reverse.
    KdcConversionTest() : camera(&window) { folder = freshTestFolder("zotra-kdc-"); }
    ~KdcConversionTest() override { fs::remove_all(folder); }

    // The size is passed separately from the file, which lets a test state one for a file that
    // does not exist.
    bool convert(const std::string& name, std::size_t size) {
        return camera.convertKdcFile((folder / name).string(), static_cast<std::uint32_t>(size));
    }

    FakeMainWindow window;
    DC210Camera camera;
    fs::path folder;
};

struct ConversionCase {
    const char* name;
    Bytes source; // empty: no source file at all
    // Separate from makesJpeg because the two can differ: an unrecognized compression returns true
    // yet writes no JPEG.
    bool result;
    // An empty text means that no particular line is checked, not that the log must be empty.
    const char* logLine;
    bool makesJpeg;
    Bytes jpegData; // what follows the JFIF start
};

class Conversions : public KdcConversionTest,
                    public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(Conversions, FollowTheRules) {
    const ConversionCase& c = GetParam();
    if (!c.source.empty())
        writeFile(folder / "DCP00003.KDC", c.source);
    EXPECT_EQ(convert("DCP00003.KDC", c.source.size()), c.result);
    if (*c.logLine) {
        EXPECT_TRUE(window.hasLine(c.logLine)) << c.logLine;
    }
    EXPECT_EQ(fs::exists(folder / "DCP00003.jpg"), c.makesJpeg);
    if (c.makesJpeg) {
        Bytes expected = jfifStart;
        expected.insert(expected.end(), c.jpegData.begin(), c.jpegData.end());
        EXPECT_EQ(fileBytes(folder / "DCP00003.jpg"), expected);
        EXPECT_EQ(window.statusTexts(), std::vector<std::string>{"Converting .KDC file to .JPG."});
    }
    if (!c.source.empty()) {
        EXPECT_EQ(fileBytes(folder / "DCP00003.KDC"), c.source); // the .KDC stays as it was
    }
    // Refused and failed conversions must also end with the (0, 0) call, so this check stands
    // outside the makesJpeg branch.
    EXPECT_EQ(window.progressCalls().back(), (std::pair<unsigned long, unsigned long>(0, 0)));
    EXPECT_TRUE(window.hasLine("converting " + (folder / "DCP00003.KDC").string()));
}

// Data bytes are swapped in pairs: 12 34 56 78 becomes 34 12 78 56. With 12 34 56 the last byte
// has no partner, so only 34 12 is written. The case names become test names, so they must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Kodak, Conversions,
    ::testing::Values(
        ConversionCase{"PairsSwapped",
                       kdcFile({0x12, 0x34, 0x56, 0x78}),
                       true,
                       "",
                       true,
                       {0x34, 0x12, 0x78, 0x56}},
        ConversionCase{
            "OddLastByteDropped", kdcFile({0x12, 0x34, 0x56}), true, "", true, {0x34, 0x12}},
        ConversionCase{"NoDataBehindTheHeader", kdcFile({}), true, "", true, {}},
        ConversionCase{"OtherCompression",
                       kdcFile({0x12, 0x34}, 5),
                       true,
                       "ERROR; unrecognized .KDC compression",
                       false,
                       {}},
        ConversionCase{"ShorterThanItsHeader",
                       Bytes(1000, 7),
                       false,
                       "ERROR: could not read header from source file",
                       false,
                       {}},
        ConversionCase{"NoSourceFile", {}, false, "", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KdcConversionTest, AMissingSourceNamesTheLowerCaseExtension) {
    EXPECT_FALSE(convert("DCP00003.KDC", 20000));
    EXPECT_TRUE(
        window.hasLine("ERROR: could not open \"" + (folder / "DCP00003").string() + ".kdc\""));
}

// The two names need a case-sensitive file system to exist side by side. The data tells which file
// was read: 1, 2 comes out as 2, 1, while the look-alike would give 4, 3.
TEST_F(KdcConversionTest, ReadsTheDownloadedFileWhateverTheCaseAndPrefersItToALookAlike) {
    writeFile(folder / "DCP00003.KDC", kdcFile({1, 2}));
    writeFile(folder / "DCP00003.kdc", kdcFile({3, 4})); // an older file differing only in case
    EXPECT_TRUE(convert("DCP00003.KDC", headerBytes + 4));
    Bytes expected = jfifStart;
    expected.insert(expected.end(), {2, 1});
    EXPECT_EQ(fileBytes(folder / "DCP00003.jpg"), expected);
}

// The JPEG is written beside its name and takes it whole, in one step.
TEST_F(KdcConversionTest, ReplacesAnExistingJpegAndReportsProgressEvery1000Bytes) {
    writeFile(folder / "DCP00003.jpg", Bytes(99999, 0x55));
    Bytes data(2600);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i);
    const Bytes source = kdcFile(data);
    writeFile(folder / "DCP00003.KDC", source);
    const FileNameEvents events = fileNameEventsDuring(
        folder, "DCP00003.jpg", [&] { ASSERT_TRUE(convert("DCP00003.KDC", source.size())); });
    EXPECT_EQ(events.writtenInPlace, 0);
    EXPECT_EQ(events.putInPlace, 1);
    EXPECT_EQ(fs::file_size(folder / "DCP00003.jpg"), 20u + 2600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    const unsigned long total = source.size() - headerBytes;
    EXPECT_EQ(window.progressCalls(), (std::vector<std::pair<unsigned long, unsigned long>>{
                                          {1000, total}, {2000, total}, {0, 0}}));
}

// A file size limit stands in for a disk that fills while the JPEG is written: whether the write
// or the close finds it, no truncated JPEG stays behind, an older one of the name is left as it
// was, and the .KDC is kept as it was.
TEST_F(KdcConversionTest, AFailedWriteRemovesThePartialJpegAndKeepsTheKdc) {
    const Bytes source = kdcFile(pattern(200000));
    writeFile(folder / "DCP00003.KDC", source);
    const Bytes older = pattern(300, 99);
    writeFile(folder / "DCP00003.jpg", older);
    const bool result =
        withFileSizeLimit(50000, [&] { return convert("DCP00003.KDC", source.size()); });

    EXPECT_FALSE(result);
    EXPECT_EQ(fileBytes(folder / "DCP00003.jpg"), older);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    EXPECT_EQ(fileBytes(folder / "DCP00003.KDC"), source);
    EXPECT_EQ(window.countLinesStartingWith("ERROR: could not write jpeg data"), 1);
    EXPECT_EQ(window.progressCalls().back(), (std::pair<unsigned long, unsigned long>(0, 0)));
}

TEST_F(KdcConversionTest, ASimulatorPictureDecodesToTheSamePixels) {
    const Bytes source = camsim::encodeJpeg(camsim::samplePixels(3), 85);
    const Bytes kdc = camsim::kdcFromJpeg(source);
    writeFile(folder / "DCP00003.KDC", kdc);
    ASSERT_TRUE(convert("DCP00003.KDC", kdc.size()));
    const auto converted = kodaktest::decodeJpeg(fileBytes(folder / "DCP00003.jpg"));
    // The reference is the decoded source, not the sample pixels, because JPEG encoding is lossy.
    // Pixels are compared instead of file bytes because the converter writes its own JFIF start.
    // The decoder returns nullopt on any libjpeg warning, so a cut-off result fails before the
    // comparison.
    const auto original = kodaktest::decodeJpeg(source);
    ASSERT_TRUE(converted.has_value());
    ASSERT_TRUE(original.has_value());
    EXPECT_EQ(converted->width, 640u);
    EXPECT_EQ(converted->height, 480u);
    EXPECT_TRUE(*converted == *original);
}

} // namespace
