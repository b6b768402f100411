// The Kodak image operations of a DC210 on the in-memory port: transfers with their files,
// dates, bands and follow-up request, the two thumbnails, and delete.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CameraRequest.h"
#include "DispatchFakes.h"
#include "DriverTestFiles.h"
#include "FileReplacements.h"
#include "ICustomButton.h"
#include "KodakPort.h"
#include "TestCameras.h"
#include "camsim/Kdc.h"

namespace {

using namespace drivertest;
using namespace kodaktest;
namespace fs = std::filesystem;

const std::string cardFolder = "\\PCCARD\\DCIMAGES\\";

// Gives each test a fresh folder as the transfer directory and helpers for the two sides of a
// transfer: addRecord for what the listing would have stored, scriptTransfer for what the camera
// sends.
class ImageOperationsTest : public Dc210PortTest {
protected:
    ImageOperationsTest() {
        folder = freshTestFolder("zotra-kodak-");
        settings().directory = folder.string() + "/";
        // Switched off here so that a transfer posts no follow-up delete unless a test turns it
        // on.
        settings().deleteAfterTransfer = 0;
    }
    ~ImageOperationsTest() override {
        // If a test took write permission from the folder, removal would fail, so the owner's
        // rights come back first. The error_code overloads keep a failure from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, ignored);
        fs::remove_all(folder, ignored);
    }

    ConnectionSettings& settings() { return window.settings(); }

    // A card record as the listing makes it; 1 January 2001, 12:34:56.
    ImageRecord& addRecord(const std::string& name, std::uint32_t size) {
        // After the size come the date and then the time, the reverse of their order in entry().
        // The last two flags are card and memory.
        auto* record =
            new ImageRecord(cardFolder.c_str(), name.c_str(), size, 0x2A21, 0x645C, true, false);
        window.container().addObject(record);
        return *record;
    }

    // The camera's side of a good transfer of `data` under `name`.
    void scriptTransfer(const std::string& name, const Bytes& data,
                        std::size_t deliveredPackets = ~std::size_t{0}) {
        // A transfer takes two exchanges: the command, answered by 0xD1, then the path, answered
        // by 0xD2 and the data. A 514-byte packet carries 512 image bytes along with a control
        // byte and a checksum.
        port().expect(command(0x9A), {0xD1});
        scriptData(port(), pathPacket(cardFolder + name), {0xD2}, 514, data, deliveredPackets);
    }

    std::string queueCount() { return window.queueButton().text(); }

    fs::path folder;
};

TEST_F(ImageOperationsTest, ATransferWritesTheCamerasBytesWithTheImagesDateAndTheRedBand) {
    const Bytes data = pattern(2000);
    ImageRecord& record = addRecord("DCP00001.JPG", 2000);
    scriptTransfer("DCP00001.JPG", data);
    ASSERT_TRUE(camera->transferImage(record.objectNumber));
    expectScriptDone();

    Bytes line = command(0x9A);
    const Bytes path = pathPacket(cardFolder + "DCP00001.JPG");
    line.insert(line.end(), path.begin(), path.end());
    line.insert(line.end(), {0xD2, 0xD2, 0xD2, 0xD2});
    EXPECT_EQ(port().written(), line);
    EXPECT_EQ(fileBytes(folder / "DCP00001.JPG"), data);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    struct stat info {};
    ASSERT_EQ(::stat((folder / "DCP00001.JPG").c_str(), &info), 0);
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    EXPECT_EQ(std::vector<int>({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec}),
              std::vector<int>({2001, 1, 1, 12, 34, 56}));

    EXPECT_EQ(pixelBgr(record, 0, thumbnailHeight - 1), (Bytes{0, 0, 255}));
    EXPECT_EQ(pixelBgr(record, 95, thumbnailHeight - 2), (Bytes{0, 0, 255}));
    EXPECT_EQ(pixelBgr(record, 0, thumbnailHeight - 3), (Bytes{204, 204, 204}));

    const std::string number = std::to_string(record.objectNumber);
    EXPECT_EQ(
        window.statusTexts(),
        (std::vector<std::string>{
            "Retrieving the image " + number + " from the camera.", "Transfered 0 of 2000 bytes.",
            "Transfered 512 of 2000 bytes.", "Transfered 1024 of 2000 bytes.",
            "Transfered 1536 of 2000 bytes.", "Finished transfering file.", ""}));
    EXPECT_TRUE(window.hasLine("filename == \"\\PCCARD\\DCIMAGES\\DCP00001.JPG\""));
    EXPECT_EQ(queueCount(), "0");
}

TEST_F(ImageOperationsTest, ANameWithBlanksIsWrittenUnderThatName) {
    const Bytes data = pattern(100);
    ImageRecord& record = addRecord("AB      .JPG", 100);
    scriptTransfer("AB      .JPG", data);
    ASSERT_TRUE(camera->transferImage(record.objectNumber));
    EXPECT_EQ(fileBytes(folder / "AB      .JPG"), data);
    expectScriptDone();
}

TEST_F(ImageOperationsTest, DeleteAfterTransferPostsADeleteForTheDc210Only) {
    settings().deleteAfterTransfer = 1;
    ImageRecord& record = addRecord("DCP00001.JPG", 10);
    scriptTransfer("DCP00001.JPG", pattern(10));
    ASSERT_TRUE(camera->transferImage(record.objectNumber));
    EXPECT_EQ(queueCount(), "1");

    // The same transfer from a DC120 (513-byte packets without a control byte) posts none.
    camera->closePort();
    settings().cameraType = kodakDC120;
    TestKodakCamera dc120(&window);
    ASSERT_TRUE(dc120.openPort(9600));
    ImageRecord& other = addRecord("DC120001.JPG", 10);
    Bytes packet513 = pattern(10);
    // The 10 image bytes are padded with zeros to 512 and followed by the XOR over those 512,
    // which makes 513. The driver must cut the file back to the 10 bytes of the record's size.
    packet513.resize(512, 0);
    packet513.push_back(xorOf(packet513, 0, 512));
    Bytes reply{0xD2};
    reply.insert(reply.end(), packet513.begin(), packet513.end());
    port().expect(command(0x9A), {0xD1});
    port().expect(pathPacket(cardFolder + "DC120001.JPG"), reply);
    // The driver's 0xD2 for the last packet brings the completion byte 0x00.
    port().expect({0xD2}, {0x00});
    ASSERT_TRUE(dc120.transferImage(other.objectNumber));
    EXPECT_EQ(fileBytes(folder / "DC120001.JPG"), pattern(10));
    EXPECT_EQ(queueCount(), "1");
    dc120.closePort();
    expectScriptDone();
}

TEST_F(ImageOperationsTest, AnExistingFileIsReplacedOnlyWithOverwriteDuplicates) {
    const Bytes old = pattern(300, 99);
    writeFile(folder / "DCP00001.JPG", old);
    ImageRecord& record = addRecord("DCP00001.JPG", 100);

    settings().overwriteDuplicates = 0;
    EXPECT_TRUE(camera->transferImage(record.objectNumber));
    EXPECT_TRUE(port().written().empty());
    EXPECT_EQ(fileBytes(folder / "DCP00001.JPG"), old);
    EXPECT_EQ(window.statusTexts().back(), "Image file already exists.");
    EXPECT_TRUE(window.hasLine("...ERROR: DosOpen() returned rc==110"));
    EXPECT_EQ(pixelBgr(record, 0, thumbnailHeight - 1), (Bytes{204, 204, 204}));

    // Replaced in one step by the whole new file: the name never holds less than a picture.
    settings().overwriteDuplicates = 1;
    scriptTransfer("DCP00001.JPG", pattern(100));
    const FileNameEvents events = fileNameEventsDuring(
        folder, "DCP00001.JPG", [&] { EXPECT_TRUE(camera->transferImage(record.objectNumber)); });
    EXPECT_EQ(events.writtenInPlace, 0);
    EXPECT_EQ(events.putInPlace, 1);
    EXPECT_EQ(fileBytes(folder / "DCP00001.JPG"), pattern(100));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    expectScriptDone();
}

// Only an existing file with overwriting off is "already there"; any other file that cannot be
// made fails the transfer, says so, and leaves the camera alone.
TEST_F(ImageOperationsTest, AnImageFileThatCannotBeMadeFailsTheTransferAndLeavesTheCameraAlone) {
    // Set so that a delete posted after the failure would show in the queue count.
    settings().deleteAfterTransfer = 1;
    ImageRecord& record = addRecord("DCP00001.JPG", 100);
    expectNoImageFileCanBeMade(window, folder, "DCP00001.JPG",
                               [&] { return camera->transferImage(record.objectNumber); });
    EXPECT_EQ(pixelBgr(record, 0, thumbnailHeight - 1), (Bytes{204, 204, 204}));
    EXPECT_TRUE(port().written().empty());
    EXPECT_EQ(queueCount(), "0");
}

// One failure for each stage of a transfer. The test acts on the first flag that is false, so the
// flags after it have no effect.
struct FailedTransferCase {
    const char* name;
    // What the camera does: how many packets of the 2000-byte image it delivers, whether it
    // acknowledges the command, accepts the path, sends the completion byte.
    std::size_t deliveredPackets;
    bool acknowledge;
    bool acceptPath;
    bool completion;
};

class FailedTransfers : public ImageOperationsTest,
                        public ::testing::WithParamInterface<FailedTransferCase> {};

// What came (nothing: the file is written only once the whole image is in) waits in the partial
// file for the dispatcher; an older file of the name, which overwriting would replace, stays.
TEST_P(FailedTransfers, LeaveTheNameAloneAndTheLinkWorkingForTheNextRequest) {
    const FailedTransferCase& c = GetParam();
    const Bytes data = pattern(2000);
    const Bytes older = pattern(300, 99);
    settings().overwriteDuplicates = 1;
    writeFile(folder / "DCP00001.JPG", older);
    ImageRecord& record = addRecord("DCP00001.JPG", 2000);
    record.markTransferring();
    if (!c.acknowledge) {
        port().expect(command(0x9A), {0xE2});
    } else if (!c.acceptPath) {
        port().expect(command(0x9A), {0xD1});
        port().expect(pathPacket(cardFolder + "DCP00001.JPG"), {0xE2});
    } else if (!c.completion) {
        port().expect(command(0x9A), {0xD1});
        scriptData(port(), pathPacket(cardFolder + "DCP00001.JPG"), {0xD2}, 514, data,
                   ~std::size_t{0}, false);
    } else {
        scriptTransfer("DCP00001.JPG", data, c.deliveredPackets);
    }
    EXPECT_FALSE(camera->transferImage(record.objectNumber));
    EXPECT_EQ(window.statusTexts().back(), "Unable to transfer file.");
    EXPECT_EQ(fileBytes(folder / "DCP00001.JPG"), older);
    const fs::path partial = Camera::partialPath((folder / "DCP00001.JPG").string());
    ASSERT_TRUE(fs::exists(partial));
    EXPECT_EQ(fs::file_size(partial), 0u);
    EXPECT_EQ(pixelBgr(record, 0, thumbnailHeight - 1), (Bytes{255, 0, 0})); // still blue
    const auto progress = window.progressCalls();
    if (!progress.empty()) {
        EXPECT_EQ(progress.back(), (std::pair<unsigned long, unsigned long>(0, 0)));
    }
    expectScriptDone();

    // The next request goes through as usual.
    Bytes grey(3456, 0);
    port().expect(command(0x93, 0), {0xD1});
    scriptData(port(), pathPacket(cardFolder + "DCP00001.JPG"), {0xD2}, 1026, grey);
    EXPECT_TRUE(camera->getGrayscaleThumbnail(record.objectNumber));
    expectScriptDone();
}

// GoogleTest builds each test's name from the string the lambda returns, so the names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kodak, FailedTransfers,
    ::testing::Values(FailedTransferCase{"SilentAfterTwoPackets", 2, true, true, true},
                      FailedTransferCase{"SilentBeforeTheFirstPacket", 0, true, true, true},
                      FailedTransferCase{"NoCompletionByte", 4, true, true, false},
                      FailedTransferCase{"CommandRefused", 0, false, true, true},
                      FailedTransferCase{"PathRefused", 0, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Settled before the target is opened: neither an existing file nor an empty new one results.
TEST_F(ImageOperationsTest, ASizeTooLargeToHoldFailsBeforeTheFileOrTheCameraIsTouched) {
    // With overwriting on, an existing file is no reason to stop early, so only the size check
    // keeps it from being emptied. 0xFFFFFFFF is 4294967295, the largest 32-bit size.
    settings().overwriteDuplicates = 1;
    ImageRecord& record = addRecord("DCP00001.JPG", 0xFFFFFFFFu);
    EXPECT_FALSE(camera->transferImage(record.objectNumber));
    EXPECT_TRUE(port().written().empty());
    EXPECT_TRUE(window.hasLine("...ERROR: cannot hold an image of 4294967295 bytes in memory"));
    EXPECT_EQ(window.statusTexts().back(), "Unable to transfer file.");
    EXPECT_FALSE(fs::exists(folder / "DCP00001.JPG"));

    const Bytes old = pattern(300, 99);
    writeFile(folder / "DCP00001.JPG", old);
    EXPECT_FALSE(camera->transferImage(record.objectNumber));
    EXPECT_EQ(fileBytes(folder / "DCP00001.JPG"), old);
    EXPECT_TRUE(port().written().empty());
}

TEST_F(ImageOperationsTest, ADiskThatFillsDuringTheWriteFailsTheTransfer) {
    // A file size limit stands in for a full disk: the write stops short with an error.
    const Bytes data = pattern(100000);
    ImageRecord& record = addRecord("DCP00001.JPG", 100000);
    scriptTransfer("DCP00001.JPG", data);
    const bool result =
        withFileSizeLimit(50000, [&] { return camera->transferImage(record.objectNumber); });

    EXPECT_FALSE(result);
    const auto texts = window.statusTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Unable to save the file.");
    EXPECT_EQ(texts.back(), "Unable to transfer file.");
    EXPECT_TRUE(window.hasLine("...ERROR: wrote 50000 of 100000 bytes"));
    EXPECT_EQ(pixelBgr(record, 0, thumbnailHeight - 1), (Bytes{204, 204, 204}));
    // Cut short, it never takes the picture's name.
    EXPECT_FALSE(fs::exists(folder / "DCP00001.JPG"));
    EXPECT_EQ(fs::file_size(Camera::partialPath((folder / "DCP00001.JPG").string())), 50000u);
    expectScriptDone();
}

// Nor one that a partial file of another picture could have.
TEST_F(ImageOperationsTest, ANameThatWouldLeaveTheDirectoryIsNeverUsed) {
    fs::create_directories(folder / "inner");
    settings().directory = (folder / "inner").string() + "/";
    const std::vector<std::string> names{"../x.JPG",
                                         "..\\x.JPG",
                                         "a/b.JPG",
                                         ".",
                                         "..",
                                         "",
                                         "A\x01.JPG",
                                         "A\x1B.JPG",
                                         "A\x7F.JPG",
                                         ".x.JPG.zotra-part",
                                         "x.JPG.ZOTRA-PART"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        window.clearRecords();
        ImageRecord& record = addRecord(name, 10);
        EXPECT_FALSE(camera->transferImage(record.objectNumber));
        EXPECT_EQ(window.statusTexts().back(), "Unable to transfer file.");
    }
    EXPECT_TRUE(port().written().empty());
    EXPECT_TRUE(fs::is_empty(folder / "inner"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(ImageOperationsTest, ADotKdcInAnyCaseIsConvertedWhenAskedFor) {
    Bytes jpeg = pattern(5000);
    // FF D8 are the bytes a JPEG file starts with. The KDC is built around this image, and the
    // converted file must equal what jpegFromKdc takes out of the same bytes.
    jpeg[0] = 0xFF;
    jpeg[1] = 0xD8;
    const Bytes kdc = camsim::kdcFromJpeg(jpeg);
    // The record's size decides how much the driver reads, so it has to be the exact length of the
    // file.
    const std::uint32_t size = static_cast<std::uint32_t>(kdc.size());
    ImageRecord& lower = addRecord("dcp00003.kdc", size);
    scriptTransfer("dcp00003.kdc", kdc);
    ASSERT_TRUE(camera->transferImage(lower.objectNumber));
    EXPECT_EQ(fileBytes(folder / "dcp00003.kdc"), kdc);
    EXPECT_EQ(fileBytes(folder / "dcp00003.jpg"), camsim::jpegFromKdc(kdc));

    // With the setting off, the .KDC file is saved but no .jpg appears beside it.
    settings().convertKdcToJpg = 0;
    ImageRecord& upper = addRecord("DCP00004.KDC", size);
    scriptTransfer("DCP00004.KDC", kdc);
    ASSERT_TRUE(camera->transferImage(upper.objectNumber));
    EXPECT_TRUE(fs::exists(folder / "DCP00004.KDC"));
    EXPECT_FALSE(fs::exists(folder / "DCP00004.jpg"));
    expectScriptDone();
}

// Two pixels share a byte, the left one in the low four bits, so 96 * 72 / 2 = 3456 bytes. A value
// v from 0 to 15 becomes grey 17 * v: 0x1F gives 255 then 17, and 0x88 gives 136 twice.
TEST_F(ImageOperationsTest, TheGrayscaleThumbnailFillsTheRecordTopRowFirst) {
    ImageRecord& record = addRecord("DCP00001.JPG", 10);
    // Puts the red band on the bottom rows first, so that the check on pixel (0, 71) can show it
    // overwritten.
    record.markTransferred();
    Bytes grey(3456, 0x88);
    grey[0] = 0x1F;    // top left white, its neighbour grey 17
    grey[3455] = 0xF0; // bottom right white, its left neighbour black
    port().expect(Bytes{0x93, 0, 0, 0, 0, 0, 0, 0x1A}, {0xD1});
    scriptData(port(), pathPacket(cardFolder + "DCP00001.JPG"), {0xD2}, 1026, grey);
    ASSERT_TRUE(camera->getGrayscaleThumbnail(record.objectNumber));
    expectScriptDone();
    EXPECT_EQ(pixelBgr(record, 0, 0), (Bytes{255, 255, 255}));
    EXPECT_EQ(pixelBgr(record, 1, 0), (Bytes{17, 17, 17}));
    EXPECT_EQ(pixelBgr(record, 2, 0), (Bytes{136, 136, 136}));
    EXPECT_EQ(pixelBgr(record, 94, 71), (Bytes{0, 0, 0}));
    EXPECT_EQ(pixelBgr(record, 95, 71), (Bytes{255, 255, 255}));
    EXPECT_EQ(pixelBgr(record, 0, 71), (Bytes{136, 136, 136})); // the red band is gone
    EXPECT_EQ(window.statusTexts().front(), "Retrieving grayscale thumbnail for image " +
                                                std::to_string(record.objectNumber) + ".");
}

TEST_F(ImageOperationsTest, TheColourThumbnailTurnsRedGreenBlueIntoBlueGreenRed) {
    ImageRecord& record = addRecord("DCP00001.JPG", 10);
    // 96 * 72 * 3 = 20736 bytes in red, green, blue order, top row first. The first and last three
    // bytes are set to check both corners, where 1, 2, 3 must come back as 3, 2, 1.
    Bytes colour = pattern(20736);
    colour[0] = 0xFF;
    colour[1] = 0x00;
    colour[2] = 0x00;
    colour[20733] = 0x01;
    colour[20734] = 0x02;
    colour[20735] = 0x03;
    // Byte 4 of the command is 1 for colour and 0 for grayscale.
    port().expect(Bytes{0x93, 0, 0, 0, 1, 0, 0, 0x1A}, {0xD1});
    scriptData(port(), pathPacket(cardFolder + "DCP00001.JPG"), {0xD2}, 1026, colour);
    ASSERT_TRUE(camera->getColourThumbnail(record.objectNumber));
    expectScriptDone();
    EXPECT_EQ(pixelBgr(record, 0, 0), (Bytes{0x00, 0x00, 0xFF}));
    EXPECT_EQ(pixelBgr(record, 95, 71), (Bytes{0x03, 0x02, 0x01}));
    EXPECT_EQ(window.statusTexts().front(),
              "Retrieving colour thumbnail for image " + std::to_string(record.objectNumber) + ".");
}

TEST_F(ImageOperationsTest, AFailedThumbnailLeavesTheRecordAsItWas) {
    ImageRecord& record = addRecord("DCP00001.JPG", 10);
    port().expect(Bytes{0x93, 0, 0, 0, 1, 0, 0, 0x1A}, {0xD1});
    // 20736 bytes need 21 packets of up to 1024; after five the camera falls silent, and nothing
    // of them may reach the record.
    scriptData(port(), pathPacket(cardFolder + "DCP00001.JPG"), {0xD2}, 1026, pattern(20736), 5);
    EXPECT_FALSE(camera->getColourThumbnail(record.objectNumber));
    EXPECT_EQ(pixelBgr(record, 0, 0), (Bytes{204, 204, 204}));
    expectScriptDone();
}

TEST_F(ImageOperationsTest, DeleteRemovesTheRecordOnlyWhenTheCameraConfirms) {
    ImageRecord& kept = addRecord("DCP00001.JPG", 10);
    ImageRecord& gone = addRecord("DCP00002.JPG", 10);
    // The numbers are copied now because `gone` must not be touched once the delete has taken its
    // record out of the container.
    const std::uint32_t keptNumber = kept.objectNumber;
    const std::uint32_t goneNumber = gone.objectNumber;

    // A delete waits for three answers: 0xD1 to the command, 0xD2 to the path and then 0x00. When
    // the last is missing or the command is refused, the record stays.
    port().expect(command(0x9D), {0xD1});
    port().expect(pathPacket(cardFolder + "DCP00001.JPG"), {0xD2}); // no completion byte
    EXPECT_FALSE(camera->deleteImage(keptNumber));
    port().expect(command(0x9D), {0xE2});
    EXPECT_FALSE(camera->deleteImage(keptNumber));
    EXPECT_EQ(records(window).size(), 2u);

    port().expect(command(0x9D), {0xD1});
    port().expect(pathPacket(cardFolder + "DCP00002.JPG"), {0xD2, 0x00});
    EXPECT_TRUE(camera->deleteImage(goneNumber));
    ASSERT_EQ(records(window).size(), 1u);
    EXPECT_EQ(records(window).front()->objectNumber, keptNumber);
    EXPECT_EQ(window.statusTexts().back(),
              "Deleting the image " + std::to_string(goneNumber) + " from the camera.");
    expectScriptDone();
}

TEST_F(ImageOperationsTest, AnUnknownObjectNumberSendsNothing) {
    addRecord("DCP00001.JPG", 10);
    // No record has this number, so each of the four calls fails at the lookup and logs one
    // warning.
    const std::uint32_t unknown = 0xFFFFFFF0u;
    EXPECT_FALSE(camera->transferImage(unknown));
    EXPECT_EQ(window.statusTexts().back(), "Unable to transfer file.");
    EXPECT_FALSE(camera->getGrayscaleThumbnail(unknown));
    EXPECT_FALSE(camera->getColourThumbnail(unknown));
    EXPECT_FALSE(camera->deleteImage(unknown));
    EXPECT_TRUE(port().written().empty());
    EXPECT_EQ(window.countLines("WARNING: could not find object number " + std::to_string(unknown)),
              4);
}

// The dispatcher deletes what a failed transfer left, when asked to; the driver's part is the
// result and the empty file.
class FailedTransferThroughTheQueue : public ImageOperationsTest,
                                      public ::testing::WithParamInterface<bool> {};

TEST_P(FailedTransferThroughTheQueue, LeavesTheFileOnlyWithoutDeleteFailedTransfers) {
    const bool deleteFailed = GetParam();
    window.menuBar().addText(1065, "~Purge items\tAlt+P");
    settings().deleteFailedTransfers = deleteFailed;
    settings().pauseBetweenCommands = 0;
    ImageRecord& record = addRecord("DCP00001.JPG", 2000);
    scriptTransfer("DCP00001.JPG", pattern(2000), 2);
    // The request goes through the queue because removing the leftover file is the dispatcher's
    // work; a direct call to transferImage would leave it.
    camera->postRequest(transferRequest, record.objectNumber);
    QueueDrain(*camera, window).run();
    EXPECT_EQ(fs::exists(folder / "DCP00001.JPG"), !deleteFailed);
    EXPECT_EQ(window.statusTexts().back(), "Unable to transfer file.");
    EXPECT_EQ(queueCount(), "0");
    expectScriptDone();
}

// A transfer that wrote nothing leaves what lay at its target alone, even with failed
// transfers deleted, and runs no after-transfer script.
struct UnwrittenTargetCase {
    const char* name;
    const char* sizeText;
    bool fifo; // the target is a pipe nobody reads, which cannot be opened for writing
};

class UnwrittenTargets : public ImageOperationsTest,
                         public ::testing::WithParamInterface<UnwrittenTargetCase> {};

TEST_P(UnwrittenTargets, AreNeitherDeletedNorHandedToTheScript) {
    const UnwrittenTargetCase& c = GetParam();
    window.menuBar().addText(1065, "~Purge items\tAlt+P");
    // Deleting, overwriting and the script are all switched on, so each would leave a trace if it
    // ran: a missing target, changed bytes or a log line starting with "==> ".
    settings().deleteFailedTransfers = 1;
    settings().overwriteDuplicates = 1;
    settings().scriptAfterTransfer = 1;
    settings().scriptAfterTransferName = "/bin/true %s";
    settings().pauseBetweenCommands = 0;
    const Bytes old = pattern(300, 99);
    if (c.fifo)
        ASSERT_EQ(::mkfifo((folder / "DCP00001.JPG").c_str(), 0644), 0);
    else
        writeFile(folder / "DCP00001.JPG", old);
    ImageRecord& record = addRecord("DCP00001.JPG", 100);
    // Replaces the size given to addRecord; the driver takes the size from this text, so
    // 4294967295 here is enough to make the transfer fail.
    record.sizeText = c.sizeText;
    camera->postRequest(transferRequest, record.objectNumber);
    QueueDrain(*camera, window).run();
    ASSERT_TRUE(fs::exists(fs::symlink_status(folder / "DCP00001.JPG")));
    // Reading the pipe back would wait for a writer, so only a regular file is compared.
    if (!c.fifo) {
        EXPECT_EQ(fileBytes(folder / "DCP00001.JPG"), old);
    }
    EXPECT_EQ(window.countLinesStartingWith("==> "), 0);
    EXPECT_TRUE(port().written().empty());
    EXPECT_EQ(queueCount(), "0");
}

INSTANTIATE_TEST_SUITE_P(Kodak, UnwrittenTargets,
                         ::testing::Values(UnwrittenTargetCase{"targetCannotBeOpened", "100", true},
                                           UnwrittenTargetCase{"sizeTooLargeToHold", "4294967295",
                                                               false}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Kodak, FailedTransferThroughTheQueue, ::testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "DeleteFailedTransfers"
                                                           : "KeepFailedTransfers");
                         });

} // namespace
