// The Quill family driver on the in-memory port: listing, transfers with their files, bands and
// follow-up request, thumbnails decoded into the bitmap, deletion and renumbering.

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "CameraThread.h"
#include "DispatchFakes.h"
#include "DriverTestFiles.h"
#include "FileReplacements.h"
#include "ICnrCtl.h"
#include "ICustomButton.h"
#include "ImageRecord.h"
#include "QuillPort.h"
#include "camsim/Jpeg.h"

namespace {

using namespace drivertest;
using namespace quilltest;
namespace fs = std::filesystem;

// Compares the first three bytes, so both arguments must hold at least that many. Each channel may
// be off by up to 6, because JPEG coding shifts colours slightly: 200 matches 194 to 206, but not
// 193.
bool near(const Bytes& a, const Bytes& b) {
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 6)
            return false;
    return true;
}

// A JFIF picture of one colour.
Bytes solidJpeg(int width, int height, unsigned char red, unsigned char green, unsigned char blue) {
    // Pixels are appended as red, green, blue, row after row. The bitmap checks read blue first,
    // so a picture made with 200, 60, 20 is looked for as {20, 60, 200}.
    camsim::RgbImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), {red, green, blue});
    return camsim::encodeJpeg(image, 95);
}

// Gives each test its own empty folder as the target directory and starts with deletion after
// transfer switched off. The tests script the camera's side of the exchange first, then call the
// driver, then use expectScriptDone() to check that the whole script was consumed.
class QuillDriverTest : public QuillPortTest {
protected:
    QuillDriverTest() {
        folder = freshTestFolder("zotra-quill-");
        settings().directory = folder.string() + "/";
        settings().deleteAfterTransfer = 0;
    }
    ~QuillDriverTest() override {
        std::error_code ignored;
        // The overload with an error code does not report a failed removal by throwing. An
        // exception leaving this destructor would end the whole test program.
        fs::remove_all(folder, ignored);
    }

    ConnectionSettings& settings() { return window.settings(); }

    ImageRecord& addRecord(std::uint32_t number, std::uint32_t size) {
        // The record goes straight into the window's container, with no traffic on the port. The
        // caller gets a reference so that it can change the fields before the driver reads them.
        auto* record = new ImageRecord(number, size);
        window.container().addObject(record);
        return *record;
    }

    // Lists images of these sizes, all of which the camera answers for.
    void list(const std::vector<std::uint32_t>& sizes) {
        // Register 10 gives the picture count. For each picture, numbered from 1, a write to
        // register 4 selects it and register 12 then gives its size. Clearing the window's records
        // at the end leaves a test with only the texts of its own calls. A failing ASSERT in here
        // leaves this helper but not the test that called it.
        scriptRegister(port(), 10, static_cast<std::uint32_t>(sizes.size()));
        ASSERT_TRUE(camera->getCameraInfo());
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            port().expect(selectImage(static_cast<std::uint32_t>(i + 1)), {0x06});
            scriptRegister(port(), 12, sizes[i]);
        }
        ASSERT_TRUE(camera->getImageList());
        expectScriptDone();
        window.clearRecords();
    }

    void scriptThumbnail(std::uint32_t cameraNumber, const Bytes& jfif) {
        // The selection must come first, since register 13 and the data behind 0x0F carry no
        // picture number of their own. With an empty jfif the size reads 0 and the data request
        // gets no answer.
        port().expect(selectImage(cameraNumber), {0x06});
        scriptRegister(port(), 13, static_cast<std::uint32_t>(jfif.size()));
        scriptData(port(), readDataRequest(0x0F), jfif);
    }

    // The tests read the number of queued deletions from the button's text: "1" after a transfer
    // that asked for one, "0" when none was asked for.
    std::string queueCount() { return window.queueButton().text(); }

    fs::path folder;
};

TEST_F(QuillDriverTest, TheListSkipsImagesTheCameraCannotDescribe) {
    // As a whole the value is 65540, while its low half is 4. The script below therefore describes
    // exactly four pictures.
    scriptRegister(port(), 10, 0x00010004); // only the low 16 bits count
    ASSERT_TRUE(camera->getCameraInfo());
    EXPECT_EQ(camera->imagesInMemory, 4);
    EXPECT_EQ(camera->imagesOnCard, 0);
    EXPECT_EQ(window.statusTexts(), (std::vector<std::string>{"Retrieving camera information."}));

    port().expect(selectImage(1), {0x06});
    scriptRegister(port(), 12, 1000);
    // Picture 2 refuses its selection with 0x15, so its size is not asked for and the listing goes
    // on with picture 3.
    port().expect(selectImage(2), {0x15});
    port().expect(selectImage(3), {0x06});
    // The reply header announces 5 bytes where a register value has 4. The driver gives up on this
    // size without sending 0x06, so no acknowledgement is scripted.
    port().expect(readRegisterRequest(12), {0x03, 0x00, 0x05, 0x00});
    port().expect(selectImage(4), {0x06});
    scriptRegister(port(), 12, 0);
    ASSERT_TRUE(camera->getImageList());
    expectScriptDone();

    const auto listed = records(window);
    // Pictures 2 and 3 are left out, but picture 4 keeps its number: the second record is named
    // after 4, not after its place in the list.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]->fileName, "00000001.jpg");
    EXPECT_EQ(listed[0]->sizeText, "1000");
    EXPECT_EQ(listed[0]->objectNumber, 1u);
    EXPECT_TRUE(listed[0]->inMemory);
    EXPECT_FALSE(listed[0]->onCard);
    // A size of 0 still makes a record, but its name ends in .cam instead of .jpg.
    EXPECT_EQ(listed[1]->fileName, "00000004.cam");
    EXPECT_EQ(listed[1]->cameraNumber, 4u);
    EXPECT_TRUE(window.hasLine("ERROR; could not select image #2"));
    EXPECT_TRUE(window.hasLine("ERROR; could not determine size of image #3"));
    EXPECT_TRUE(window.hasLine("...adding image #1 with a size of 1000"));
    EXPECT_TRUE(window.hasLine("...adding image #4 with a size of 0"));
}

TEST_F(QuillDriverTest, ATransferWritesTheCamerasBytesWithTheImagesDateAndTheRedBand) {
    settings().deleteAfterTransfer = 1;
    const Bytes data = pattern(3000);
    list({10, 3000});
    ImageRecord& record = *records(window)[1];
    record.year = 2001;
    record.month = 1;
    record.day = 1;
    record.hour = 12;
    record.minute = 34;
    record.second = 56;
    port().expect(selectImage(2), {0x06});
    scriptData(port(), readDataRequest(0x0E), data);
    ASSERT_TRUE(camera->transferImage(2));
    expectScriptDone();
    EXPECT_EQ(fileBytes(folder / "00000002.jpg"), data);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    struct stat info {};
    ASSERT_EQ(::stat((folder / "00000002.jpg").c_str(), &info), 0);
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    EXPECT_EQ(std::vector<int>({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec}),
              std::vector<int>({2001, 1, 1, 12, 34, 56}));
    EXPECT_EQ(pixelBgr(record, 0, thumbnailHeight - 1), (Bytes{0, 0, 255}));
    EXPECT_EQ(pixelBgr(record, 95, thumbnailHeight - 2), (Bytes{0, 0, 255}));
    EXPECT_EQ(pixelBgr(record, 0, thumbnailHeight - 3), (Bytes{204, 204, 204}));
    EXPECT_EQ(window.statusTexts(),
              (std::vector<std::string>{
                  "Retrieving the image 2 from the camera.", "Transfered 0 of 3000 bytes.",
                  "Transfered 2048 of 3000 bytes.", "Finished transfering file.", ""}));
    // Every family type deletes after a transfer when asked to.
    EXPECT_EQ(queueCount(), "1");
}

TEST_F(QuillDriverTest, AnEmptyImageIsAnEmptyCamFile) {
    settings().deleteAfterTransfer = 1;
    list({0});
    port().expect(selectImage(1), {0x06});
    // Even for a size of 0 the data request is sent. The camera stays silent here, so no 0x06
    // follows it.
    port().expect(readDataRequest(0x0E));
    ASSERT_TRUE(camera->transferImage(1));
    expectScriptDone();
    ASSERT_TRUE(fs::exists(folder / "00000001.cam"));
    EXPECT_EQ(fs::file_size(folder / "00000001.cam"), 0u);
    // An empty picture counts as a full success: it gets the red band and its deletion is queued,
    // just as for a picture with data.
    EXPECT_EQ(pixelBgr(*records(window)[0], 0, thumbnailHeight - 1), (Bytes{0, 0, 255}));
    EXPECT_EQ(queueCount(), "1");
}

TEST_F(QuillDriverTest, AnExistingFileIsLeftAloneWithoutOverwriteDuplicates) {
    settings().overwriteDuplicates = 0;
    settings().deleteAfterTransfer = 1;
    const Bytes old = pattern(50, 9);
    writeFile(folder / "00000001.jpg", old);
    list({100});
    const Bytes before = port().written();
    ASSERT_TRUE(camera->transferImage(1));
    EXPECT_EQ(port().written(), before);
    EXPECT_EQ(fileBytes(folder / "00000001.jpg"), old);
    EXPECT_EQ(window.statusTexts().back(), "Image file already exists.");
    EXPECT_EQ(window.countLinesStartingWith("...ERROR: DosOpen() returned rc=="), 1);
    EXPECT_EQ(pixelBgr(*records(window)[0], 0, thumbnailHeight - 1), (Bytes{204, 204, 204}));
    EXPECT_EQ(queueCount(), "0");

    // With overwriting on, the camera's bytes replace the old file, in one step and whole.
    settings().overwriteDuplicates = 1;
    port().expect(selectImage(1), {0x06});
    scriptData(port(), readDataRequest(0x0E), pattern(100));
    const FileNameEvents events = fileNameEventsDuring(
        folder, "00000001.jpg", [&] { ASSERT_TRUE(camera->transferImage(1)); });
    EXPECT_EQ(events.writtenInPlace, 0);
    EXPECT_EQ(events.putInPlace, 1);
    EXPECT_EQ(fileBytes(folder / "00000001.jpg"), pattern(100));
    expectScriptDone();
}

// Only an existing file with overwriting off is "already there"; any other file that cannot be
// made fails the transfer, says so, and neither selects the picture nor asks for its deletion.
TEST_F(QuillDriverTest, AnImageFileThatCannotBeMadeFailsTheTransferAndLeavesTheCameraAlone) {
    settings().deleteAfterTransfer = 1;
    list({100});
    // Taken after the listing so that its traffic does not count. The later comparison shows that
    // a file which cannot be created stops the transfer before the camera hears of it.
    const Bytes before = port().written();
    expectNoImageFileCanBeMade(window, folder, "00000001.jpg",
                               [&] { return camera->transferImage(1); });
    EXPECT_EQ(port().written(), before);
    EXPECT_EQ(queueCount(), "0");
}

// The flags tell how far a failing transfer gets before it stops. The order is record and size,
// then the file, then the selection, then the data, so a later step implies the earlier ones.
struct FailedTransferCase {
    const char* name;
    // The number asked for. The test makes a single record with number 1, so 7 finds nothing.
    std::uint32_t objectNumber;
    // Replaces the record's size text, which the driver has to turn into a number before it opens
    // a file.
    std::string sizeText;
    bool selectSent;
    // When this is false the selection gets silence as its answer, not a refusal byte.
    bool selectAnswered;
    bool dataRequested;
    // The file is created before the selection, so failures from that point on leave it behind,
    // though with no content.
    bool fileMade;
};

class FailedTransfers : public QuillDriverTest,
                        public ::testing::WithParamInterface<FailedTransferCase> {};

TEST_P(FailedTransfers, EndWithTheFailureText) {
    const FailedTransferCase& c = GetParam();
    settings().deleteAfterTransfer = 1;
    ImageRecord& record = addRecord(1, 400);
    record.sizeText = c.sizeText;
    if (c.selectSent)
        port().expect(selectImage(1), c.selectAnswered ? Bytes{0x06} : Bytes{});
    if (c.dataRequested) {
        Bytes half = dataPacket(pattern(200));
        port().expect(readDataRequest(0x0E), half);
        port().expect({0x06}, dataPacket(pattern(200), 3));
        port().expect({0x11});
    }
    EXPECT_FALSE(camera->transferImage(c.objectNumber));
    expectScriptDone();
    EXPECT_EQ(window.statusTexts().back(), "Unable to transfer file.");
    // What came waits, for the dispatcher, in the partial file; nothing takes the name.
    EXPECT_FALSE(fs::exists(folder / "00000001.jpg"));
    const fs::path partial = Camera::partialPath((folder / "00000001.jpg").string());
    EXPECT_EQ(fs::exists(partial), c.fileMade);
    if (c.fileMade) {
        EXPECT_EQ(fs::file_size(partial), 0u);
    }
    EXPECT_EQ(pixelBgr(record, 0, thumbnailHeight - 1), (Bytes{204, 204, 204}));
    EXPECT_EQ(queueCount(), "0");
}

// The rows stop at different steps. 4000000000 would still fit in 32 bits but is refused as a
// size, and "12x" is refused although it starts with digits; neither creates a file.
INSTANTIATE_TEST_SUITE_P(
    Causes, FailedTransfers,
    ::testing::Values(FailedTransferCase{"noRecord", 7, "400", false, false, false, false},
                      FailedTransferCase{"selectionRefused", 1, "400", true, false, false, true},
                      FailedTransferCase{"receivingFails", 1, "400", true, true, true, true},
                      // Settled before anything is opened or asked.
                      FailedTransferCase{"sizeTooLargeToHold", 1, "4000000000", false, false, false,
                                         false},
                      FailedTransferCase{"sizeNoNumber", 1, "12x", false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuillDriverTest, DeletingRenumbersTheRecordsBehindIt) {
    list({10, 20, 30, 40, 50});
    // A deletion selects the picture and then sends action 7. The camera answers twice, 0x06 for
    // the packet and 0x05 for the completed action, and both are needed before the record is
    // removed.
    port().expect(selectImage(2), {0x06});
    port().expect(hostPacket(0x43, {0x02, 0x07, 0x00}), {0x06, 0x05});
    ASSERT_TRUE(camera->deleteImage(2));
    EXPECT_EQ(window.statusTexts(),
              (std::vector<std::string>{"Deleting image #2 from the camera."}));
    auto listed = records(window);
    ASSERT_EQ(listed.size(), 4u);
    // Records 1, 3, 4 and 5 remain. Those behind the deleted picture move down by one in
    // cameraNumber, giving 1, 2, 3, 4, while file name and object number stay as they were.
    const std::vector<std::uint32_t> cameraNumbers = {
        listed[0]->cameraNumber, listed[1]->cameraNumber, listed[2]->cameraNumber,
        listed[3]->cameraNumber};
    EXPECT_EQ(cameraNumbers, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(listed[2]->fileName, "00000004.jpg");
    EXPECT_EQ(listed[2]->objectNumber, 4u);

    // The image that was number 4 is now the camera's number 3.
    port().expect(selectImage(3), {0x06});
    // Picture 4 was listed with 40 bytes, so this data shows that the record's size moved along
    // with it to the new camera number.
    scriptData(port(), readDataRequest(0x0E), pattern(40));
    ASSERT_TRUE(camera->transferImage(4));
    EXPECT_EQ(fileBytes(folder / "00000004.jpg"), pattern(40));

    // A refused action leaves the record and its numbers as they were.
    port().expect(selectImage(3), {0x06});
    // The packet is acknowledged but the 0x05 for completion does not come. The driver cannot tell
    // whether the picture is gone, so it keeps the record and the numbers for now.
    port().expect(hostPacket(0x43, {0x02, 0x07, 0x00}), {0x06});
    EXPECT_FALSE(camera->deleteImage(4));
    EXPECT_EQ(records(window).size(), 4u);
    EXPECT_EQ(records(window)[3]->cameraNumber, 4u);
    // Whether it took place the camera's count tells first: it did not.
    scriptRegister(port(), 10, 4);
    // The count of 4 equals the records held, so the earlier deletion is settled as not done. This
    // call then fails by itself, because record 2 was removed above, and no selection is sent.
    EXPECT_FALSE(camera->deleteImage(2));
    EXPECT_TRUE(window.hasLine("...the camera holds 4 pictures: the delete of image #4 did not "
                               "take place"));
    expectScriptDone();
}

// One outcome of asking for the count after an unconfirmed deletion of picture 1 out of three.
struct UnconfirmedDeleteCase {
    const char* name;
    std::uint32_t count; // what the camera's count reads afterwards, of 3 before
    // Whether the record is removed and the ones behind it are renumbered.
    bool tookPlace;
    // Whether the count explains what happened. If it does not, requests that name a picture are
    // refused.
    bool settled;
};

class UnconfirmedDeletes : public QuillDriverTest,
                           public ::testing::WithParamInterface<UnconfirmedDeleteCase> {};

// A delete whose completion never came may have happened: before any picture is named by its
// number again, the camera's count settles it, so no wrong picture is fetched or erased.
TEST_P(UnconfirmedDeletes, AreSettledByThePictureCountBeforeAPictureIsNamed) {
    const UnconfirmedDeleteCase& c = GetParam();
    list({10, 20, 30});
    // The deletion gets its 0x06 but no 0x05, which leaves its outcome open.
    port().expect(selectImage(1), {0x06});
    port().expect(hostPacket(0x43, {0x02, 0x07, 0x00}), {0x06});
    EXPECT_FALSE(camera->deleteImage(1));
    EXPECT_EQ(records(window).size(), 3u);
    expectScriptDone();

    // The count is read before the transfer selects anything. With 2 left, picture 2 has become
    // the camera's number 1; with 3 left, it is still number 2.
    scriptRegister(port(), 10, c.count);
    if (c.settled) {
        port().expect(selectImage(c.tookPlace ? 1 : 2), {0x06});
        scriptData(port(), readDataRequest(0x0E), pattern(20));
    }
    EXPECT_EQ(camera->transferImage(2), c.settled);
    expectScriptDone();
    EXPECT_EQ(records(window).size(), c.tookPlace ? 2u : 3u);
    // The record is found by its object number, which does not change; only the camera number
    // tells whether the deletion was applied.
    EXPECT_EQ(findImageRecord(2)->cameraNumber, c.tookPlace ? 1u : 2u);
    if (c.settled) {
        EXPECT_EQ(fileBytes(folder / "00000002.jpg"), pattern(20));
    } else {
        // Still unsettled: the next request asks again, and names nothing meanwhile.
        scriptRegister(port(), 10, c.count);
        EXPECT_FALSE(camera->deleteImage(3));
        EXPECT_EQ(records(window).size(), 3u);
        expectScriptDone();
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, UnconfirmedDeletes,
                         ::testing::Values(UnconfirmedDeleteCase{"tookPlace", 2, true, true},
                                           UnconfirmedDeleteCase{"didNotTakePlace", 3, false, true},
                                           UnconfirmedDeleteCase{"countMakesNoSense", 1, false,
                                                                 false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A thumbnail's own size and the area it is expected to cover, which starts 8 pixels in and 6
// lines down.
struct PlacementCase {
    const char* name;
    int width;
    int height;
    int filledWidth;
    int filledLines;
};

class ThumbnailPlacement : public QuillDriverTest,
                           public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(ThumbnailPlacement, FillsOnlyItsAreaOfTheBitmap) {
    const PlacementCase& c = GetParam();
    list({1000});
    ImageRecord& record = *records(window)[0];
    // Marking the record as transferring paints the band blue. Decoding the thumbnail has to leave
    // that band in place, so the last two lines are expected in blue below.
    record.markTransferring();
    scriptThumbnail(1, solidJpeg(c.width, c.height, 200, 60, 20));
    ASSERT_TRUE(camera->getColourThumbnail(1));
    expectScriptDone();
    const Bytes placed{20, 60, 200};
    const Bytes grey{204, 204, 204};
    const Bytes blue{255, 0, 0};
    for (int y = 0; y < thumbnailHeight; ++y) {
        for (int x = 0; x < thumbnailWidth; ++x) {
            const bool inside = x >= 8 && x < 8 + c.filledWidth && y >= 6 && y < 6 + c.filledLines;
            const Bytes expected = inside ? placed : (y >= thumbnailHeight - 2 ? blue : grey);
            const Bytes actual = pixelBgr(record, x, y);
            // Decoded pixels are compared with a tolerance because JPEG loses some precision.
            // Background and band do not pass through JPEG, so they must match exactly.
            ASSERT_TRUE(inside ? near(actual, expected) : actual == expected)
                << "x " << x << " y " << y << ": " << int(actual[0]) << " " << int(actual[1]) << " "
                << int(actual[2]);
        }
    }
    // The progress texts in the middle depend on the length of the encoded JPEG, so only the first
    // and the last two are compared. The minimum of four requires at least one progress text
    // between them.
    const auto status = window.statusTexts();
    ASSERT_GE(status.size(), 4u);
    EXPECT_EQ(status.front(), "Retrieving the thumbnail 1 from the camera.");
    EXPECT_EQ(status[status.size() - 2], "Finished transfering thumbnail.");
    EXPECT_EQ(status.back(), "Creating thumbnail bitmap.");
}

// A picture of 120 by 90 fills 80 by 66, and one of 40 by 30 is not stretched: the space to its
// right and below it stays grey.
INSTANTIATE_TEST_SUITE_P(Sizes, ThumbnailPlacement,
                         ::testing::Values(PlacementCase{"camera", 80, 60, 80, 60},
                                           PlacementCase{"largerIsCut", 120, 90, 80, 66},
                                           PlacementCase{"narrower", 40, 30, 40, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuillDriverTest, TheThumbnailFileStaysOnlyWithKeepThumbnails) {
    for (ImageRecord* record : {&addRecord(12, 100), &addRecord(13, 100)})
        record->cameraNumber = record->objectNumber - 10;
    const Bytes jfif = solidJpeg(80, 60, 10, 20, 30);
    settings().keepThumbnails = 1;
    scriptThumbnail(2, jfif);
    // It takes its name only once whole.
    const FileNameEvents events = fileNameEventsDuring(
        folder, "t0000012.jpg", [&] { ASSERT_TRUE(camera->getColourThumbnail(12)); });
    EXPECT_EQ(events.writtenInPlace, 0);
    EXPECT_EQ(events.putInPlace, 1);
    EXPECT_EQ(fileBytes(folder / "t0000012.jpg"), jfif);

    settings().keepThumbnails = 0;
    scriptThumbnail(3, jfif);
    ASSERT_TRUE(camera->getColourThumbnail(13));
    EXPECT_FALSE(fs::exists(folder / "t0000013.jpg"));
    expectScriptDone();
}

struct DamagedThumbnailCase {
    const char* name;
    Bytes file;
};

class DamagedThumbnails : public QuillDriverTest,
                          public ::testing::WithParamInterface<DamagedThumbnailCase> {};

// The bytes arrive without a transfer error but are no usable JPEG. The call still returns true;
// the failed decode shows only in the log.
TEST_P(DamagedThumbnails, AbandonOnlyTheirDecode) {
    settings().keepThumbnails = 0;
    list({1000});
    scriptThumbnail(1, GetParam().file);
    EXPECT_TRUE(camera->getColourThumbnail(1));
    expectScriptDone();
    EXPECT_EQ(window.countLinesStartingWith("...ERROR: JPEG library: "), 1);
    EXPECT_TRUE(window.hasLine("...ERROR: the thumbnail could not be decoded"));
    EXPECT_FALSE(fs::exists(folder / "t0000001.jpg"));
    // The program goes on: the next thumbnail decodes.
    window.clearRecords();
    // The same driver object is used again, so anything left over from the abandoned decode would
    // disturb this second one.
    scriptThumbnail(1, solidJpeg(80, 60, 0, 250, 0));
    ASSERT_TRUE(camera->getColourThumbnail(1));
    EXPECT_TRUE(near(pixelBgr(*records(window)[0], 40, 30), Bytes{0, 250, 0}));
}

// Forty bytes end before any picture data can begin, so the decoder has nothing it could show.
Bytes truncatedHeader() {
    Bytes jfif = solidJpeg(80, 60, 1, 2, 3);
    jfif.resize(40);
    return jfif;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedThumbnails,
                         ::testing::Values(DamagedThumbnailCase{"empty", {}},
                                           DamagedThumbnailCase{"noJpeg", pattern(500)},
                                           DamagedThumbnailCase{"cutInTheHeader",
                                                                truncatedHeader()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuillDriverTest, AThumbnailCutShortInItsDataStillCounts) {
    // Noise below a solid band, so the cut falls in the picture's data, well after the band.
    camsim::RgbImage image;
    image.width = 80;
    image.height = 60;
    // The loop variables give 16 solid lines and 44 lines of noise. The casts keep the low 8 bits
    // of each product, which makes neighbouring pixels differ strongly and the lower part take up
    // many bytes.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            if (y < 16)
                image.pixels.insert(image.pixels.end(), {200, 60, 20});
            else
                image.pixels.insert(image.pixels.end(),
                                    {static_cast<unsigned char>(x * 37 + y * 91),
                                     static_cast<unsigned char>(x * y), 99});
    Bytes jfif = camsim::encodeJpeg(image, 95);
    // Dropping the last third cuts into the noise. The solid band at the start of the data remains
    // whole.
    jfif.resize(jfif.size() * 2 / 3);
    list({1000});
    scriptThumbnail(1, jfif);
    EXPECT_TRUE(camera->getColourThumbnail(1));
    EXPECT_TRUE(near(pixelBgr(*records(window)[0], 8, 6), Bytes{20, 60, 200}));
    // The JPEG library treats the early end as a warning and finishes the picture, so unlike a
    // damaged header it does not abandon the decode.
    EXPECT_EQ(window.countLinesStartingWith("...ERROR: JPEG library: "), 0);
    EXPECT_TRUE(window.hasLine("...WARNING: JPEG library: Premature end of JPEG file"));
}

TEST_F(QuillDriverTest, AFailedThumbnailLeavesNoFile) {
    settings().keepThumbnails = 1;
    EXPECT_FALSE(camera->getColourThumbnail(3));
    EXPECT_EQ(window.statusTexts().back(), "Unable to transfer thumbnail.");
    EXPECT_TRUE(port().written().empty());

    list({1000});
    window.clearRecords();
    port().expect(selectImage(1), {0x06});
    port().expect(readRegisterRequest(13), {0x03, 0x00, 0x04, 0x00, 0x10, 0x00, 0x00, 0x00});
    EXPECT_FALSE(camera->getColourThumbnail(1));
    EXPECT_EQ(window.statusTexts().back(), "Unable to transfer thumbnail.");
    EXPECT_FALSE(fs::exists(folder / "t0000001.jpg"));
    EXPECT_FALSE(window.hasLine("Creating thumbnail bitmap."));

    // A size we cannot hold asks for no data.
    port().expect(selectImage(1), {0x06});
    scriptRegister(port(), 13, 0xFFFFFFF0);
    EXPECT_FALSE(camera->getColourThumbnail(1));
    EXPECT_TRUE(fs::is_empty(folder)); // no partial file either
    expectScriptDone();
}

TEST_F(QuillDriverTest, AThumbnailFileThatCannotBeOpenedIsReported) {
    list({1000});
    // The folder is changed after the listing, and the script is empty by then. The file has to be
    // opened before the camera is asked for anything, or unexpected bytes would reach the port.
    settings().directory = (folder / "missing").string() + "/";
    EXPECT_FALSE(camera->getColourThumbnail(1));
    EXPECT_EQ(window.statusTexts(),
              (std::vector<std::string>{"Retrieving the thumbnail 1 from the camera.",
                                        "Thumbnail file could not be opened.",
                                        "Unable to transfer thumbnail."}));
    expectScriptDone();
}

TEST_F(QuillDriverTest, ThereAreNoGrayscaleThumbnails) {
    list({1000});
    // The call fails with a log line alone: no status text is shown and nothing is sent to the
    // camera.
    EXPECT_FALSE(camera->getGrayscaleThumbnail(1));
    EXPECT_TRUE(window.hasLine("WARNING; grayscale thumbnail function not supported"));
    EXPECT_TRUE(window.statusTexts().empty());
    expectScriptDone();
}

// Uses its own window and a real camera thread instead of the fixture, since the subject is how
// the thread picks a driver from the configured type.
TEST(QuillCameraThread, CreatesTheQuillDriverForItsSixTypes) {
    for (std::uint16_t type :
         {agfaEPhoto, epsonPhotoPC, olympus, sanyoVPCDSC, sierraSD640, toshibaPDR2}) {
        RecordingWindow window;
        window.settings().cameraType = type;
        auto* thread = new CameraThread(&window);
        thread->start();
        // The thread creates the driver after start() returns, so the pointer has to be polled. On
        // failure the message names the camera type.
        ASSERT_TRUE(runMainLoopUntil([&] { return thread->camera.load() != nullptr; })) << type;
        EXPECT_EQ(thread->camera.load()->typeName(), "Quill");
        EXPECT_TRUE(window.hasLine("-> selected camera type is \"Quill\""));
        delete thread;
        // Waits for the closing log line while this round's window still exists; the window is
        // destroyed at the end of the loop body.
        ASSERT_TRUE(runMainLoopUntil(
            [&] { return window.hasLine("-> destructing camera object window"); }));
    }
}

} // namespace
