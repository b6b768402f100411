// What a broken or hostile camera costs: a few bytes from it must cost bounded memory and time,
// and end with a status that says what happened. Thumbnails whose header declares a huge
// picture, a camera that goes silent during a listing, a listing of the largest count, a
// thumbnail file that cannot be saved and thumbnails in colour spaces other than RGB.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "DriverTestFiles.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "KodakPort.h"
#include "QuillPort.h"
#include "camsim/Jpeg.h"

namespace {

using drivertest::pixelBgr;
using drivertest::records;
using quilltest::Bytes;
namespace fs = std::filesystem;

// A picture in components 1 (grayscale), 3 (RGB, stored as YCbCr) or 4 (CMYK); each sample is
// value(x, y, component).
template <class Value>
Bytes encodeJpeg(int width, int height, int components, bool progressive, Value value) {
    Bytes samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                samples.push_back(static_cast<unsigned char>(value(x, y, c)));
    return camsim::encodeJpegSamples(samples, width, height, components, 95, progressive);
}

// A small picture whose frame header is rewritten to declare width x height: the camera's few
// bytes that promise a huge picture.
Bytes declaring(bool progressive, unsigned width, unsigned height) {
    Bytes jfif = encodeJpeg(8, 8, 1, progressive, [](int, int, int) { return 128; });
    const unsigned char frame = progressive ? 0xC2 : 0xC0;
    for (std::size_t i = 0; i + 8 < jfif.size(); ++i)
        if (jfif[i] == 0xFF && jfif[i + 1] == frame) {
            jfif[i + 5] = static_cast<unsigned char>(height >> 8);
            jfif[i + 6] = static_cast<unsigned char>(height);
            jfif[i + 7] = static_cast<unsigned char>(width >> 8);
            jfif[i + 8] = static_cast<unsigned char>(width);
            return jfif;
        }
    ADD_FAILURE() << "no frame header";
    return jfif;
}

// An 80 x 600 picture cut off far below the lines the bitmap shows: what lies below them is
// never needed.
Bytes cutBelowThePlacedLines() {
    Bytes jfif = encodeJpeg(80, 600, 3, false, [](int x, int y, int c) {
        if (y < 100)
            return c == 0 ? 200 : c == 1 ? 60 : 20;
        return (x * 37 + y * 91 + c * 50) & 0xFF; // noise, so the data is long
    });
    jfif.resize(jfif.size() / 2);
    return jfif;
}

// While it lives, the process may map at most `headroom` bytes more than it has now: a decode
// that tried to buffer gigabytes fails here instead of taking the machine's memory.
class AddressSpaceCeiling {
public:
    explicit AddressSpaceCeiling(rlim_t headroom) {
        getrlimit(RLIMIT_AS, &previous);
        std::ifstream status("/proc/self/status");
        std::string line;
        rlim_t mappedBytes = 0;
        while (std::getline(status, line))
            if (line.rfind("VmSize:", 0) == 0)
                mappedBytes = std::stoull(line.substr(7)) * 1024;
        rlimit ceiling = previous;
        ceiling.rlim_cur = mappedBytes + headroom;
        if (previous.rlim_cur != RLIM_INFINITY && previous.rlim_cur < ceiling.rlim_cur)
            ceiling.rlim_cur = previous.rlim_cur;
        EXPECT_GT(mappedBytes, 0u);
        EXPECT_EQ(setrlimit(RLIMIT_AS, &ceiling), 0);
    }
    ~AddressSpaceCeiling() { setrlimit(RLIMIT_AS, &previous); }
    AddressSpaceCeiling(const AddressSpaceCeiling&) = delete;
    AddressSpaceCeiling& operator=(const AddressSpaceCeiling&) = delete;

private:
    rlimit previous{};
};

class QuillHostileTest : public quilltest::QuillPortTest {
protected:
    QuillHostileTest() {
        folder = drivertest::freshTestFolder("zotra-hostile-");
        window.settings().directory = folder.string() + "/";
    }
    ~QuillHostileTest() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    ImageRecord& addRecord(std::uint32_t number) {
        auto* record = new ImageRecord(number, 1000);
        window.container().addObject(record);
        return *record;
    }

    void scriptThumbnail(std::uint32_t cameraNumber, const Bytes& jfif) {
        port().expect(quilltest::selectImage(cameraNumber), {0x06});
        quilltest::scriptRegister(port(), 13, static_cast<std::uint32_t>(jfif.size()));
        quilltest::scriptData(port(), quilltest::readDataRequest(0x0F), jfif);
    }

    bool statusSeen(const std::string& text) const {
        const auto texts = window.statusTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    fs::path folder;
};

// --- Thumbnails ------------------------------------------------------------------------------

struct ThumbnailCase {
    const char* name;
    Bytes (*file)();
    bool decoded;            // lines reach the bitmap
    const char* refusalLine; // the debug line that names why it was refused, or ""
    Bytes placedBgr;         // pixel 40, 30 of the placed area when decoded
    Bytes rightEdgeBgr;      // pixel 87, 30 (the placed area's last column) when decoded
};

const Bytes grey{204, 204, 204};

class HostileThumbnails : public QuillHostileTest,
                          public ::testing::WithParamInterface<ThumbnailCase> {};

bool near(const Bytes& a, const Bytes& b) {
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 6)
            return false;
    return true;
}

TEST_P(HostileThumbnails, CostBoundedMemoryAndEndWithTheThumbnailsStatus) {
    const ThumbnailCase& c = GetParam();
    ImageRecord& record = addRecord(1);
    window.clearRecords();
    scriptThumbnail(1, c.file());
    {
        // Bounded memory: a decode that asked for more than this fails, and the case with it.
        AddressSpaceCeiling ceiling(rlim_t{1} << 30);
        // The file came whole, so the request succeeds whatever the decode makes of it.
        EXPECT_TRUE(camera->getColourThumbnail(1));
    }
    expectScriptDone();
    EXPECT_TRUE(statusSeen("Finished transfering thumbnail."));
    EXPECT_EQ(window.statusTexts().back(), "Creating thumbnail bitmap.");
    EXPECT_EQ(window.countLinesStartingWith("...WARNING: JPEG library: "), 0);
    if (c.decoded) {
        EXPECT_FALSE(window.hasLine("...ERROR: the thumbnail could not be decoded"));
        EXPECT_TRUE(near(pixelBgr(record, 40, 30), c.placedBgr));
        EXPECT_TRUE(near(pixelBgr(record, 87, 30), c.rightEdgeBgr));
    } else {
        // It fails as a damaged thumbnail does: the bitmap keeps what it had.
        EXPECT_TRUE(window.hasLine("...ERROR: the thumbnail could not be decoded"));
        EXPECT_EQ(pixelBgr(record, 40, 30), grey);
        if (*c.refusalLine) {
            EXPECT_TRUE(window.hasLine(c.refusalLine));
            EXPECT_EQ(window.countLinesStartingWith("...ERROR: JPEG library: "), 0);
        } else {
            EXPECT_EQ(window.countLinesStartingWith("...ERROR: JPEG library: "), 1);
        }
    }
    // The program lives on: the next thumbnail decodes.
    scriptThumbnail(1,
                    encodeJpeg(80, 60, 3, false, [](int, int, int c) { return c == 1 ? 250 : 0; }));
    ASSERT_TRUE(camera->getColourThumbnail(1));
    EXPECT_TRUE(near(pixelBgr(record, 40, 30), Bytes{0, 250, 0}));
    expectScriptDone();
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileThumbnails,
    ::testing::Values(
        // libjpeg would buffer the whole progressive picture: gigabytes.
        ThumbnailCase{
            "progressiveDeclaring65500Square",
            [] { return declaring(true, 65500, 65500); },
            false,
            "...ERROR: the thumbnail declares 65500 x 65500 pixels, more than 1024 a side",
            {},
            {}},
        // libjpeg would decode 65500 lines of nothing: seconds of CPU per thumbnail.
        ThumbnailCase{
            "baselineDeclaring65500Square",
            [] { return declaring(false, 65500, 65500); },
            false,
            "...ERROR: the thumbnail declares 65500 x 65500 pixels, more than 1024 a side",
            {},
            {}},
        ThumbnailCase{"oneSideTooLong",
                      [] { return declaring(false, 80, 1025); },
                      false,
                      "...ERROR: the thumbnail declares 80 x 1025 pixels, more than 1024 a side",
                      {},
                      {}},
        // The lines below the placed ones are never decoded, so their damage is never seen.
        ThumbnailCase{"damagedBelowThePlacedLines",
                      cutBelowThePlacedLines,
                      true,
                      "",
                      {20, 60, 200},
                      {20, 60, 200}},
        // Grayscale comes as RGB: grey across the whole width, not squeezed to a third.
        ThumbnailCase{
            "grayscale",
            [] { return encodeJpeg(80, 60, 1, false, [](int, int, int) { return 100; }); },
            true,
            "",
            {100, 100, 100},
            {100, 100, 100}},
        ThumbnailCase{"grayscaleProgressive",
                      [] { return encodeJpeg(80, 60, 1, true, [](int, int, int) { return 30; }); },
                      true,
                      "",
                      {30, 30, 30},
                      {30, 30, 30}},
        // libjpeg has no RGB for CMYK: refused as a damaged file, never placed as if RGB.
        ThumbnailCase{"cmyk",
                      [] { return encodeJpeg(80, 60, 4, false, [](int, int, int) { return 90; }); },
                      false,
                      "",
                      {},
                      {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A full disk found when the file is flushed loses the thumbnail as surely as a short write.
TEST_F(QuillHostileTest, AThumbnailFileThatCannotBeFlushedIsAFailedThumbnail) {
    window.settings().keepThumbnails = 1;
    addRecord(1);
    window.clearRecords();
    const Bytes jfif = encodeJpeg(80, 60, 3, false, [](int x, int y, int) { return x * y; });
    ASSERT_GT(jfif.size(), 1000u);
    scriptThumbnail(1, jfif);
    bool result = true;
    {
        // Files may grow to 1000 bytes: the buffered write goes through, its flush does not.
        struct sigaction ignore {};
        struct sigaction previousAction {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previousAction);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        result = camera->getColourThumbnail(1);
        setrlimit(RLIMIT_FSIZE, &previous);
        sigaction(SIGXFSZ, &previousAction, nullptr);
    }
    EXPECT_FALSE(result);
    expectScriptDone();
    EXPECT_FALSE(statusSeen("Finished transfering thumbnail."));
    const auto texts = window.statusTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Unable to save the thumbnail file.");
    EXPECT_EQ(texts.back(), "Unable to transfer thumbnail.");
    EXPECT_EQ(window.countLinesStartingWith("...ERROR: DosResetBuffer() returned rc=="), 1);
    EXPECT_FALSE(window.hasLine("Creating thumbnail bitmap."));
    // A truncated file is not kept, even with keepThumbnails, not even as a partial file.
    EXPECT_TRUE(fs::is_empty(folder));
}

// --- Listings --------------------------------------------------------------------------------

// What the camera answers to each selection: 'a' selected and sized, 's' silent, 'w' a wrong
// byte, 'z' selected but silent when asked the size; the last letter repeats for the rest of the
// count, or all of them when repeating.
struct ListingCase {
    const char* name;
    std::uint16_t count;
    const char* answers;
    bool result;
    std::size_t selectionsSent; // bounded time: each silent one is a read time-out
    std::size_t records;
    bool repeating = false;
    const char* givingUp = "...ERROR: 10 images in a row could not be selected, no answer";
};

class HostileListings : public QuillHostileTest,
                        public ::testing::WithParamInterface<ListingCase> {};

TEST_P(HostileListings, GiveUpOnlyOnACameraThatStoppedAnswering) {
    const ListingCase& c = GetParam();
    quilltest::scriptRegister(port(), 10, c.count);
    ASSERT_TRUE(camera->getCameraInfo());
    window.clearRecords();
    const std::string answers = c.answers;
    for (std::uint32_t i = 1; i <= c.selectionsSent; ++i) {
        const char answer = answers[c.repeating ? (i - 1) % answers.size()
                                                : std::min<std::size_t>(i - 1, answers.size() - 1)];
        if (answer == 'a') {
            port().expect(quilltest::selectImage(i), {0x06});
            quilltest::scriptRegister(port(), 12, 100 + i);
        } else if (answer == 'z') {
            port().expect(quilltest::selectImage(i), {0x06});
            port().expect(quilltest::readRegisterRequest(12), {});
        } else {
            port().expect(quilltest::selectImage(i), answer == 'w' ? Bytes{0x15} : Bytes{});
        }
    }
    EXPECT_EQ(camera->getImageList(), c.result);
    // Nothing was written beyond the scripted selections.
    expectScriptDone();
    EXPECT_EQ(records(window).size(), c.records);
    EXPECT_TRUE(window.container().isRefreshOn());
    if (c.result) {
        EXPECT_TRUE(window.statusTexts().empty());
    } else {
        EXPECT_EQ(window.statusTexts(),
                  std::vector<std::string>{"Camera does not answer; listing given up."});
        EXPECT_TRUE(window.hasLine(c.givingUp));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, HostileListings,
    ::testing::Values(
        // Without the bound: 65535 read time-outs, about 55 hours at the default time-out.
        ListingCase{"silentAfterTheCount", 65535, "s", false, 10, 0},
        ListingCase{"silentAfterThreePictures", 65535, "aaas", false, 13, 3},
        // Never ten silent in a row, but 59000 read time-outs in all without the second bound.
        ListingCase{"answersOneSelectionInTen", 65535, "sssssssssa", false, 33, 3, true,
                    "...ERROR: 30 images in all could not be selected, no answer"},
        // Every selection taken, every size read left silent: a read time-out each.
        ListingCase{"sizesNeverAnswered", 65535, "z", false, 30, 0, false,
                    "...ERROR: 30 images in all could not be selected or sized"},
        ListingCase{"aFewSizesUnanswered", 40, "azaaaaaaaa", true, 40, 36, true},
        // Nine silent ones are a hiccup; the listing goes on.
        ListingCase{"aShortSilence", 12, "sssssssssaaa", true, 12, 3},
        ListingCase{"silenceBrokenByAWrongAnswer", 20, "ssssswsssssaaaa", true, 20, 9},
        // A camera that answers, however wrongly, costs no time-out: every picture is asked for.
        ListingCase{"wrongAnswersAreAnswers", 30, "w", true, 30, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Records ---------------------------------------------------------------------------------

class LargestListing : public kodaktest::Dc210PortTest {};

// A listing costs memory for what it holds: 65535 records that each carried a 96 x 72 bitmap
// would take 1.3 GB before a single thumbnail arrived.
TEST_F(LargestListing, RecordsHoldNoBitmapUntilOneIsPainted) {
    EXPECT_LT(sizeof(ImageRecord), thumbnailBytes / 10);
    std::vector<kodaktest::Bytes> entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back(
            kodaktest::entry("DCP" + std::to_string(10000 + i) + "JPG", 0x645C, 0x2A21, 1000));
    list(entries);
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), 300u);
    for (ImageRecord* record : listed) {
        std::lock_guard<std::mutex> hold(record->thumbnailLock);
        ASSERT_FALSE(record->holdsThumbnail());
    }
    // Until then it draws as the plain grey of a new record...
    const std::vector<unsigned char> bits = drivertest::thumbnailCopy(*listed[7]);
    EXPECT_EQ(std::count(bits.begin(), bits.end(), 204), static_cast<long>(thumbnailBytes));
    // ...and a band gives it a bitmap of its own, grey apart from the band.
    listed[7]->markTransferring();
    {
        std::lock_guard<std::mutex> hold(listed[7]->thumbnailLock);
        EXPECT_TRUE(listed[7]->holdsThumbnail());
    }
    EXPECT_EQ(pixelBgr(*listed[7], 5, thumbnailHeight - 1), (Bytes{255, 0, 0}));
    EXPECT_EQ(pixelBgr(*listed[7], 5, thumbnailHeight - 3), grey);
    std::lock_guard<std::mutex> hold(listed[8]->thumbnailLock);
    EXPECT_FALSE(listed[8]->holdsThumbnail());
}

} // namespace
