// The DC120 driver on the in-memory port: camera information, the card and memory directories
// and the refused delete.

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "DC120Camera.h"
#include "KodakPort.h"

namespace {

using namespace kodaktest;

// Both listing commands are 0x4A; byte 1 picks the store, 1 for the card and 0 for memory.
const Bytes cardCommand{0x4A, 1, 0, 0, 0, 0, 0, 0x1A};
const Bytes memoryCommand{0x4A, 0, 0, 0, 0, 0, 0, 0x1A};

// Builds a 256-byte information reply that is zero but for two counts, each high byte first:
// memory at 36 and 37, card at 56 and 57. A count of 300 (0x012C) becomes 0x01, 0x2C. Tests fill
// in further fields, such as the type at byte 1, afterwards.
Bytes dc120Info(std::uint16_t inMemory, std::uint16_t onCard) {
    Bytes info(256, 0);
    info[36] = static_cast<unsigned char>(inMemory >> 8);
    info[37] = static_cast<unsigned char>(inMemory);
    info[56] = static_cast<unsigned char>(onCard >> 8);
    info[57] = static_cast<unsigned char>(onCard);
    return info;
}

// A directory whose head announces `announced` entries, whatever follows.
Bytes directoryAnnouncing(std::uint16_t announced, const std::vector<Bytes>& entries) {
    // directory() lays out two head bytes and 20 bytes per entry. The head alone is overwritten,
    // high byte first, so the announced number can differ from what follows.
    Bytes out = directory(entries);
    out[0] = static_cast<unsigned char>(announced >> 8);
    out[1] = static_cast<unsigned char>(announced);
    return out;
}

// Entry i gets the number i + 1 and the size 100 + i. A name field has 11 characters, so a
// seven-character stem with one digit fits exactly: MEM0000 gives MEM00001JPG with size 100, then
// MEM00002JPG with 101.
std::vector<Bytes> numbered(const std::string& stem, std::size_t count) {
    std::vector<Bytes> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(entry(stem + std::to_string(i + 1) + "JPG", 0x645C, 0x2A21,
                            static_cast<std::uint32_t>(100 + i)));
    return out;
}

class Dc120Test : public PortDriverTest<DC120Camera, kodakDC120> {
protected:
    // getImageList works out how many bytes to read from these two fields, so a test can set them
    // without scripting an information reply first.
    void setCounts(std::uint16_t inMemory, std::uint16_t onCard) {
        camera->imagesInMemory = inMemory;
        camera->imagesOnCard = onCard;
    }
};

TEST_F(Dc120Test, NamesItselfAndRefusesToDeleteWithoutAWordToTheCamera) {
    EXPECT_EQ(camera->typeName(), "Kodak DC120");
    auto* record = new ImageRecord("\\MEMORY\\", "A.JPG", 1, 0x2A21, 0, false, true);
    window.container().addObject(record);
    const std::size_t before = port().written().size();
    EXPECT_FALSE(camera->deleteImage(record->objectNumber));
    EXPECT_EQ(port().written().size(), before);
    EXPECT_EQ(records(window).size(), 1u);
    EXPECT_TRUE(window.hasLine("WARNING: image delete not supported (DC120)"));
}

TEST_F(Dc120Test, CameraInformationSetsBothCountsAndLogsTheFields) {
    Bytes info = dc120Info(2, 5);
    // Byte 1 is logged as the camera type and byte 30 as the card status in binary: 5 becomes
    // 0b00000101.
    info[1] = 120;
    info[30] = 5;
    scriptPlain(port(), command(0x7F), {0xD1}, 257, info);
    ASSERT_TRUE(camera->getCameraInfo());
    expectScriptDone();
    EXPECT_EQ(port().written(), (Bytes{0x7F, 0, 0, 0, 0, 0, 0, 0x1A, 0xD2}));
    EXPECT_EQ(camera->imagesInMemory, 2);
    EXPECT_EQ(camera->imagesOnCard, 5);
    EXPECT_EQ(window.statusTexts(), std::vector<std::string>{"Retrieving camera information."});
    const std::vector<std::string> fields{"...camera type: 120", "...images in memory: 2",
                                          "...images on card: 5", "...card status: 0b00000101"};
    const auto lines = window.debugLines();
    auto at = std::find(lines.begin(), lines.end(), fields.front());
    // If the first field is not found, `at` is the end and the distance 0, so this assertion stops
    // the test before `at + fields.size()` runs past the log.
    ASSERT_LE(fields.size(), static_cast<std::size_t>(lines.end() - at));
    EXPECT_EQ(std::vector<std::string>(at, at + fields.size()), fields);
}

// Two ways to fail: an acknowledged command with no data after it, and a command that gets no
// answer at all. Both must leave 6 and 4 in place, so a count may be stored only after a complete
// reply.
TEST_F(Dc120Test, AFailedInformationReadKeepsTheCounts) {
    setCounts(6, 4);
    port().expect(command(0x7F), {0xD1}); // acknowledged, then silence
    EXPECT_FALSE(camera->getCameraInfo());
    port().expect(command(0x7F));
    EXPECT_FALSE(camera->getCameraInfo());
    EXPECT_EQ(camera->imagesInMemory, 6);
    EXPECT_EQ(camera->imagesOnCard, 4);
    expectScriptDone();
}

TEST_F(Dc120Test, TheCardIsListedFirstThenMemoryWithTrimmedNames) {
    // Object numbers come from a running counter, so its value has to be noted before the listing
    // draws from it.
    const std::uint32_t first = nextObjectNumber;
    setCounts(2, 5);
    // Each name tests a trimming rule. README has a blank extension but keeps its dot; XY ends at
    // the zero byte, which drops the KDC as well; LEAD loses blanks on both sides. The explicit
    // length 11 is needed because a string built from the bare literal would stop at the zero.
    std::vector<Bytes> card{entry("AB      JPG", 0x645C, 0x2A21, 256),
                            entry("README     ", 0, 0x2A21, 7),
                            entry(std::string("XY\0QQQQQKDC", 11), 0, 0x2A21, 9),
                            entry("  LEAD  JPG", 0, 0x2A21, 1), entry("DC120005KDC", 0, 0x2A21, 2)};
    // The head says 4; our count of 5 decides how many entries are read.
    scriptPlain(port(), cardCommand, {0xD1}, 257, directoryAnnouncing(4, card));
    scriptPlain(port(), memoryCommand, {0xD1}, 257, directory(numbered("MEM0000", 2)));
    ASSERT_TRUE(camera->getImageList());
    expectScriptDone();

    // Five card entries take 2 + 5 * 20 = 102 bytes, two memory entries 42. The 4 in the head only
    // reaches the log.
    EXPECT_TRUE(window.hasLine("reading 102 bytes in 257-byte packets..."));
    EXPECT_TRUE(window.hasLine("reading 42 bytes in 257-byte packets..."));
    EXPECT_TRUE(window.hasLine("-> camera returned 4 images"));
    EXPECT_TRUE(window.hasLine("-> camera returned 2 images"));
    EXPECT_TRUE(window.hasLine("-> filename == \"AB      JPG\""));
    EXPECT_TRUE(window.hasLine("-> filename == \"XY         \""));
    EXPECT_TRUE(window.hasLine("-> size == 256"));
    EXPECT_TRUE(window.hasLine("-> size ==101")); // the memory phase's line has no blank
    EXPECT_TRUE(window.container().isRefreshOn());

    const auto listed = records(window);
    ASSERT_EQ(listed.size(), 7u);
    const std::vector<std::string> names{"AB.JPG",       "README.",      "XY.",         "LEAD.JPG",
                                         "DC120005.KDC", "MEM00001.JPG", "MEM00002.JPG"};
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(i);
        const bool onCard = i < 5;
        EXPECT_EQ(listed[i]->fileName, names[i]);
        EXPECT_EQ(listed[i]->cameraDirectory, onCard ? "\\PCCARD\\DC120IMG\\" : "\\MEMORY\\");
        EXPECT_EQ(listed[i]->onCard, onCard);
        EXPECT_EQ(listed[i]->inMemory, !onCard);
        EXPECT_EQ(listed[i]->objectNumber, first + i);
        EXPECT_EQ(listed[i]->cameraNumber, first + i);
    }
    const ImageRecord& a = *listed[0];
    EXPECT_EQ(a.sizeText, "256");
    // 0x645C splits into hour 12, minute 34 and 28 two-second steps, 56 seconds; 0x2A21 into year
    // 21 counted from 1980, month 1 and day 1.
    EXPECT_EQ(std::vector<int>({a.day, a.month, a.year, a.hour, a.minute, a.second}),
              std::vector<int>({1, 1, 2001, 12, 34, 56}));
}

// Two ways for the listing to go past the card and still succeed, each with a log line to look
// for.
struct SkippedCard {
    const char* name;
    bool ignoreCard;
    const char* expectedLine;
};

class Dc120SkippedCard : public Dc120Test, public ::testing::WithParamInterface<SkippedCard> {};

// Three card images are set, so the card is not passed over for being empty. Silence after the
// card command counts as no card and the listing goes on, whereas a card that acknowledges and
// then stops short makes it fail.
TEST_P(Dc120SkippedCard, ListsMemoryAloneAndSucceeds) {
    window.settings().ignoreMemoryCard = GetParam().ignoreCard ? 1 : 0;
    setCounts(2, 3);
    if (!GetParam().ignoreCard)
        port().expect(cardCommand); // no card: the camera stays silent
    scriptPlain(port(), memoryCommand, {0xD1}, 257, directory(numbered("MEM0000", 2)));
    ASSERT_TRUE(camera->getImageList());
    expectScriptDone();
    if (GetParam().ignoreCard) {
        EXPECT_EQ(port().written().front(), 0x4A);
        EXPECT_EQ(port().written()[1], 0); // no card command went out
    }
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[0]->inMemory && listed[1]->inMemory);
    EXPECT_TRUE(window.container().isRefreshOn());
    EXPECT_TRUE(window.hasLine(GetParam().expectedLine));
}

INSTANTIATE_TEST_SUITE_P(
    Dc120, Dc120SkippedCard,
    ::testing::Values(SkippedCard{"IgnoreFlag", true, "...bypassing access to the memory card"},
                      SkippedCard{"CardNotAcknowledged", false,
                                  "...getting information on images in memory"}),
    [](const auto& info) { return std::string(info.param.name); });

// A count of 0 still sends both commands: the length is 2 + 0 * 20, so only the head is read and
// no entry is decoded.
TEST_F(Dc120Test, EmptyStoresReadTwoBytesEachAndAddNothing) {
    setCounts(0, 0);
    scriptPlain(port(), cardCommand, {0xD1}, 257, directory({}));
    scriptPlain(port(), memoryCommand, {0xD1}, 257, directory({}));
    ASSERT_TRUE(camera->getImageList());
    expectScriptDone();
    EXPECT_EQ(window.countLines("reading 2 bytes in 257-byte packets..."), 2);
    EXPECT_TRUE(records(window).empty());
    EXPECT_TRUE(window.container().isRefreshOn());
}

// The first packet carries 256 bytes, enough for the head and twelve whole entries, yet no record
// appears: entries are added only after the full read.
TEST_F(Dc120Test, AShortCardDirectoryFailsBeforeMemoryIsAsked) {
    // 20 entries announced (402 bytes, two packets); the camera stops after the first packet.
    setCounts(1, 20);
    scriptPlain(port(), cardCommand, {0xD1}, 257, directory(numbered("CARD", 20)), 1);
    EXPECT_FALSE(camera->getImageList());
    expectScriptDone();
    EXPECT_TRUE(records(window).empty());
    const Bytes wire = port().written();
    EXPECT_EQ(std::search(wire.begin(), wire.end(), memoryCommand.begin(), memoryCommand.end()),
              wire.end());
}

// Memory gets no such leniency as a missing card: a command without acknowledgement fails the
// listing just as a short directory does.
TEST_F(Dc120Test, AFailingMemoryPhaseFailsTheListingAndKeepsTheCardRecords) {
    for (bool acknowledged : {false, true}) {
        SCOPED_TRACE(acknowledged);
        // The first round leaves two records and repainting off. Without this reset the second
        // round would count four records, and repainting would be off before it began.
        window.container().deleteAllObjects();
        window.container().setRefresh(true);
        setCounts(20, 2);
        scriptPlain(port(), cardCommand, {0xD1}, 257, directory(numbered("CARD000", 2)));
        if (acknowledged)
            scriptPlain(port(), memoryCommand, {0xD1}, 257, directory(numbered("MEM", 20)), 1);
        else
            port().expect(memoryCommand);
        EXPECT_FALSE(camera->getImageList());
        expectScriptDone();
        EXPECT_EQ(records(window).size(), 2u);
        // Repainting stays off until closing the port empties the container.
        EXPECT_FALSE(window.container().isRefreshOn());
    }
}

TEST_F(Dc120Test, ListedNamesThatWouldLeaveTheTransferDirectoryAreNeverWritten) {
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time apart, and removing the folder first clears what
    // an earlier run with the same id left.
    const fs::path folder =
        fs::temp_directory_path() / ("zotra-dc120-names-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "inner");
    // The transfer directory lies one level down, so a file written through ".." would turn up in
    // `folder`, where the count at the end would find more than `inner`.
    window.settings().directory = (folder / "inner").string() + "/";
    // Trimmed, "." and blanks make ".."; the others carry separators.
    const std::vector<Bytes> entries{entry(".          ", 0, 0x2A21, 4),
                                     entry("..\\x    JPG", 0, 0x2A21, 4),
                                     entry("../x    JPG", 0, 0x2A21, 4)};
    window.settings().ignoreMemoryCard = 1;
    setCounts(static_cast<std::uint16_t>(entries.size()), 0);
    scriptPlain(port(), memoryCommand, {0xD1}, 257, directory(entries));
    ASSERT_TRUE(camera->getImageList());
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), entries.size());
    EXPECT_EQ(listed[0]->fileName, "..");
    const std::size_t sent = port().written().size();
    for (const ImageRecord* record : listed) {
        SCOPED_TRACE(record->fileName);
        EXPECT_FALSE(camera->transferImage(record->objectNumber));
    }
    EXPECT_EQ(port().written().size(), sent); // the camera was never asked
    EXPECT_TRUE(fs::is_empty(folder / "inner"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

} // namespace
