// The built program against a simulated Kodak DC210 over its pty, driven by a test script: it
// connects, draws both kinds of thumbnail, transfers every picture byte for byte with the
// pictures' dates and paints the bands, keeps or replaces existing files, and runs the
// after-transfer script.

#include "transfer_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace transfertest;

TEST_F(TransferE2e, ThumbnailsTransfersDatesAndBandsAsDrawn) {
    // One run serves three stages: each grab and its report are taken when the program is idle
    // again, so the pixels and the cells they are looked up by describe the same state.
    const auto result =
        run({{"Auto Download Thumbnails", "1"}, {"Auto Download 24-bit Thumbnails", "0"}},
            {"wait-log Connection established.", "wait-idle", "grab-container gray.ppm",
             "report grayscale", "command 1061", "command 1058", "wait-idle",
             "grab-container colour.ppm", "report colour", "command 1052", "wait-idle",
             "grab-container banded.ppm", "report banded", "command 1051", "wait-idle", "close"});

    // The listing, as the container shows it.
    const auto listed = recordLines(result, "grayscale");
    // An ASSERT, because the loop below indexes the listing by picture.
    ASSERT_EQ(listed.size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(listed[i].substr(0, listed[i].find('|')), pictures[i].fileName());

    // What one stage compares: the report section, the grabbed file, the first thumbnail row
    // counted from the bottom, and the function giving the expected colour.
    struct Stage {
        const char* section;
        const char* grab;
        int firstRow;
        unsigned long (*pixel)(const camsim::Picture&, int, int);
    };
    // The banded stage starts at row 2, since rows 0 and 1 now hold the red band; above it the
    // colour thumbnail must be unchanged.
    for (const Stage& stage : {Stage{"grayscale", "gray.ppm", 0, grayscalePixel},
                               Stage{"colour", "colour.ppm", 0, colourPixel},
                               Stage{"banded", "banded.ppm", 2, colourPixel}}) {
        const Grab grab = readGrab(stage.grab);
        const auto lines = recordLines(result, stage.section);
        ASSERT_EQ(lines.size(), pictures.size()) << stage.section;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(std::string(stage.section) + " " + pictures[i].fileName());
            const Placement at = placementOf(lines[i]);
            ASSERT_TRUE(at.drawn);
            // The thumbnail's top row is y1 + 71, which must lie below the grab's height, or the
            // pixel lookup would throw.
            ASSERT_LE(at.y1 + 72, grab.height);
            EXPECT_EQ(mismatches(grab, at, stage.firstRow,
                                 [&](int x, int y) { return stage.pixel(pictures[i], x, y); }),
                      0);
            if (stage.firstRow == 2) {
                EXPECT_TRUE(bandIs(grab, at, red));
            }
        }
    }

    for (const auto& picture : pictures)
        expectTransferred(picture);
    // The .KDC picture was converted beside its download; the JPEG pictures were not.
    EXPECT_TRUE(fs::exists("pics/DCP00003.jpg"));
    // The case of the ending matters: the download is "DCP00001.JPG", so a lower-case ".jpg" could
    // only come from a conversion.
    EXPECT_FALSE(fs::exists("pics/DCP00001.jpg"));
    const auto log = appCrLfLines(appReadFile("ZOTRA.LOG"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Finished transfering file."),
              static_cast<long>(pictures.size()));
}

TEST_F(TransferE2e, AnExistingFileIsReplacedOnlyWithOverwriteDuplicates) {
    const std::string old = "an older picture of the same name";
    for (const char* overwrite : {"0", "1"}) {
        SCOPED_TRACE(std::string("Overwrite Duplicates=") + overwrite);
        // Each round starts with an empty folder, or the first round's downloads would be
        // duplicates in the second.
        fs::remove_all("pics");
        fs::create_directory("pics");
        appWriteFile("pics/DCP00002.JPG", old);
        run({{"Auto Transfer Images", "1"}, {"Overwrite Duplicates", overwrite}},
            {"wait-log Connection established.", "wait-idle", "command 1051", "wait-idle",
             "close"});
        const auto log = appCrLfLines(appReadFile("ZOTRA.LOG"));
        const bool refused =
            std::find(log.begin(), log.end(), "Image file already exists.") != log.end();
        if (std::string(overwrite) == "0") {
            EXPECT_TRUE(refused);
            EXPECT_EQ(appReadFile("pics/DCP00002.JPG"), old);
        } else {
            EXPECT_FALSE(refused);
            expectTransferred(pictures[1]);
        }
        // The other three arrive in both rounds, so refusing one file does not stop the rest.
        for (std::size_t i : {0u, 2u, 3u})
            expectTransferred(pictures[i]);
    }
}

TEST_F(TransferE2e, TheAfterTransferScriptGetsTheSavedPathForEachPercentS) {
    const fs::path script = directory.path() / "record.sh";
    // The script appends its arguments as one line to "args.txt" beside itself, found through $0,
    // so the directory it is started in does not matter.
    appWriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/args.txt\"\n");
    fs::permissions(script, fs::perms::owner_all);
    run({{"Auto Transfer Images", "1"},
         {"Script After Transfer", "1"},
         {"Script After Transfer Name", script.string() + " %s and %s"}},
        {"wait-log Connection established.", "wait-idle", "command 1051", "wait-idle", "close"});

    // A set, because detached scripts may finish in any order. The second picture's line is
    // "pics/DCP00002.JPG and pics/DCP00002.JPG", one path for each %s.
    std::set<std::string> expected;
    for (const auto& picture : pictures)
        expected.insert("pics/" + picture.fileName() + " and pics/" + picture.fileName());
    // The scripts run detached; give them time to finish.
    std::set<std::string> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::istringstream lines(appReadFile(directory.path() / "args.txt"));
        // Each pass rereads the whole file, so a line caught half written is dropped and read
        // again in full.
        got.clear();
        for (std::string line; std::getline(lines, line);)
            got.insert(line);
    }
    EXPECT_EQ(got, expected);
}

} // namespace
