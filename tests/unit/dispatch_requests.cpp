// The request dispatcher against a scripted driver: call sequences, status texts, the queue
// counter and item 1065, the purge latch, follow-up requests and failed transfers.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "AppTestSupport.h"
#include "CameraRequest.h"
#include "DispatchFakes.h"
#include "IFlyOverHelpHandler.h"
#include "ITestSupport.h"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// The window is declared before the camera, so the camera, which holds a pointer to it, is built
// after it and destroyed first. Keep that order when adding members.
class DispatcherTest : public ::testing::Test {
protected:
    // Follow-ups and the pause are switched off, so the recorded calls come from the posted
    // request alone. Tests that need either one switch it on before they connect.
    DispatcherTest() {
        ConnectionSettings& s = window.settings();
        s.autoDownloadThumbnails = 0;
        s.autoTransferImages = 0;
        s.pauseBetweenCommands = 0;
        camera = std::make_unique<ScriptedCamera>(&window);
    }

    void run() {
        // The drain posts its marker behind whatever is already queued and leaves the main loop
        // only when the counter text is "0". A request that is never counted down therefore makes
        // the test hang here instead of failing an expectation.
        QueueDrain drain(*camera, window);
        drain.run();
    }

    // Takes the fixture through a whole connect and then forgets its calls and status texts, so a
    // test sees only what follows. The menuUpdates counter is not reset. A failed ASSERT_TRUE
    // leaves this helper only; the calling test goes on.
    void connect(std::vector<std::string> names = {"A.JPG", "B.JPG", "C.JPG"}) {
        camera->imageNames = std::move(names);
        camera->postRequest(connectRequest, 0);
        run();
        ASSERT_TRUE(camera->connected);
        camera->calls.clear();
        window.clearRecords();
    }

    std::string lastStatus() const {
        const auto texts = window.statusTexts();
        return texts.empty() ? "<none>" : texts.back();
    }

    IMenuBar& menu() { return window.menuBar(); }

    RecordingWindow window;
    std::unique_ptr<ScriptedCamera> camera;
};

// One connect with its settings, at most one failing operation, the exact driver calls expected in
// order, and the last status text.
struct ConnectCase {
    const char* name;
    bool powerSessions;
    std::uint32_t baudRate;
    const char* failing;
    Calls calls;
    const char* status;
};

class ConnectSequence : public DispatcherTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectSequence, RunsTheStepsAndUndoesAFailedConnect) {
    const ConnectCase& c = GetParam();
    camera->powerSessions = c.powerSessions;
    window.settings().baudRate = c.baudRate;
    // The driver compares the name before the parenthesis, so "openPort" makes openPort(9600)
    // fail. A named operation fails at every call, including calls made while undoing.
    if (*c.failing)
        camera->failing = {c.failing};
    camera->postRequest(connectRequest, 0);
    run();
    EXPECT_EQ(camera->calls, c.calls);
    EXPECT_EQ(lastStatus(), c.status);
    // A connect updates the menu once, whether it succeeds or fails.
    EXPECT_EQ(window.menuUpdates.load(), 1);
    // The expected state is derived from the status text, so a case that expects success must use
    // exactly this wording.
    EXPECT_EQ(camera->connected, std::string(c.status) == "Connection established.");
}

const char* const established = "Connection established.";
const char* const notEstablished = "Could not establish connection.";

// A failed connect undoes only the steps that succeeded, last one first. In ListFailsAtSpeed the
// card was open and the speed switched, so closeCard, setSpeed(9600) and closePort follow; in
// CardRefused the card never opened, so only closePort does. The port is closed even if opening it
// failed. With power sessions the speed is never switched, and powerDown takes the place of
// setSpeed(9600) in the undo.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectSequence,
    ::testing::Values(
        ConnectCase{"AtTheStartSpeed",
                    false,
                    9600,
                    "",
                    {"openPort(9600)", "openCard", "getCameraInfo", "getImageList", "powerDown"},
                    established},
        ConnectCase{"SwitchesSpeed",
                    false,
                    115200,
                    "",
                    {"openPort(9600)", "setSpeed(115200)", "openCard", "getCameraInfo",
                     "getImageList", "powerDown"},
                    established},
        ConnectCase{
            "PowerSessionsInsteadOfTheSpeedSwitch",
            true,
            115200,
            "",
            {"openPort(9600)", "powerUp", "openCard", "getCameraInfo", "getImageList", "powerDown"},
            established},
        ConnectCase{
            "NoPort", false, 115200, "openPort", {"openPort(9600)", "closePort"}, notEstablished},
        ConnectCase{"ListFailsAtSpeed",
                    false,
                    115200,
                    "getImageList",
                    {"openPort(9600)", "setSpeed(115200)", "openCard", "getCameraInfo",
                     "getImageList", "closeCard", "setSpeed(9600)", "closePort"},
                    notEstablished},
        ConnectCase{"CardRefused",
                    false,
                    9600,
                    "openCard",
                    {"openPort(9600)", "openCard", "closePort"},
                    notEstablished},
        ConnectCase{"InfoFailsWithPowerSessions",
                    true,
                    9600,
                    "getCameraInfo",
                    {"openPort(9600)", "powerUp", "openCard", "getCameraInfo", "closeCard",
                     "powerDown", "closePort"},
                    notEstablished}),
    [](const auto& info) { return std::string(info.param.name); });

// Connecting switched from 9600 to 57600, so disconnecting has to set 9600 again after the card is
// closed and before the port is.
TEST_F(DispatcherTest, DisconnectClosesCardSpeedAndPort) {
    window.settings().baudRate = 57600;
    connect();
    camera->postRequest(disconnectRequest, 0);
    run();
    EXPECT_EQ(camera->calls,
              (Calls{"powerUp", "closeCard", "setSpeed(9600)", "prepareDisconnect", "closePort"}));
    EXPECT_EQ(lastStatus(), "");
    // One update comes from connect() and one from the disconnect.
    EXPECT_EQ(window.menuUpdates.load(), 2);
    EXPECT_EQ(window.container().objectCount(), 0u);
}

// Although the baud rate is 57600, a connect with power sessions leaves the speed alone, so there
// is none to restore and the session is ended instead.
TEST_F(DispatcherTest, DisconnectWithPowerSessionsPowersDownInstead) {
    camera->powerSessions = true;
    window.settings().baudRate = 57600;
    connect();
    camera->postRequest(disconnectRequest, 0);
    run();
    EXPECT_EQ(camera->calls,
              (Calls{"powerUp", "closeCard", "powerDown", "prepareDisconnect", "closePort"}));
}

// The counter includes the running request, so it reads "1" during the connect. The values are
// captured inside a driver call because they are back in their idle state once run() returns.
TEST_F(DispatcherTest, QueueCounterAndPurgeItemWhileOneRequestRunsAndAfter) {
    std::string buttonWhileRunning, itemWhileRunning, flyTextWhileRunning;
    bool itemEnabledWhileRunning = false;
    const std::string idleFlyText = window.flyOverHelp().flyText(window.queueButton());
    camera->onCall = [&](const std::string& call) {
        if (call == "openPort(9600)") {
            buttonWhileRunning = window.queueButton().text();
            flyTextWhileRunning = window.flyOverHelp().flyText(window.queueButton());
            itemWhileRunning = menu().itemText(1065);
            itemEnabledWhileRunning = menu().isItemEnabled(1065);
        }
    };
    camera->postRequest(connectRequest, 0);
    // Posting alone makes the button latchable, before the main loop has handled anything.
    EXPECT_TRUE(window.queueButton().isLatchable());
    run();
    EXPECT_EQ(buttonWhileRunning, "1");
    EXPECT_EQ(flyTextWhileRunning, "click to purge all items in the camera queue");
    EXPECT_EQ(window.flyOverHelp().flyText(window.queueButton()), idleFlyText);
    // The count goes in front of the tab, so the shortcut text after it stays intact.
    EXPECT_EQ(itemWhileRunning, "~Purge items (1)\tAlt+P");
    EXPECT_TRUE(itemEnabledWhileRunning);
    EXPECT_EQ(window.queueButton().text(), "0");
    EXPECT_EQ(menu().itemText(1065), "~Purge items\tAlt+P");
    EXPECT_FALSE(menu().isItemEnabled(1065));
    EXPECT_FALSE(menu().isItemChecked(1065));
    EXPECT_FALSE(window.queueButton().isLatchable());
}

// One camera type with the follow-ups expected after its connect. Both thumbnail kinds are asked
// for in every case, so differences in thumbnails come from the type.
struct FollowUpCase {
    const char* name;
    std::uint16_t cameraType;
    bool autoTransfer;
    Calls calls; // with the records numbered 1 to 3 in container order
};

class FollowUps : public DispatcherTest, public ::testing::WithParamInterface<FollowUpCase> {};

TEST_P(FollowUps, PostedInContainerOrderOneKindAfterTheOther) {
    const FollowUpCase& c = GetParam();
    ConnectionSettings& s = window.settings();
    s.cameraType = c.cameraType;
    s.autoDownloadThumbnails = 1;
    s.autoDownload4BitThumbnails = 1;
    s.autoDownload24BitThumbnails = 1;
    s.autoTransferImages = c.autoTransfer;
    std::string countAtFirstFollowUp;
    // Stores the counter at the first call with an argument other than openPort, which is the
    // first follow-up as long as the connect does not switch speed. A setSpeed call would match
    // too and store the connect's own count.
    camera->onCall = [&](const std::string& call) {
        if (call.find('(') != std::string::npos && call.rfind("openPort", 0) != 0 &&
            countAtFirstFollowUp.empty())
            countAtFirstFollowUp = window.queueButton().text();
    };
    camera->imageNames = {"A.JPG", "B.JPG", "C.JPG"};
    camera->postRequest(connectRequest, 0);
    run();
    const std::vector<std::uint32_t> numbers = objectNumbers(window);
    // Must stop the test on failure, because the digits in the expected calls index this vector
    // below.
    ASSERT_EQ(numbers.size(), 3u);
    Calls expected;
    for (std::string call : c.calls) {
        // Swaps the one-digit placeholder for the real object number. In "getColourThumbnail(2)"
        // the digit gives '2' - '1' = 1, so numbers[1] is inserted, however many digits it has.
        // Placeholders must stay within 1 to 3.
        const std::size_t digit = call.find('(') + 1;
        call.replace(digit, 1, std::to_string(numbers[call[digit] - '1']));
        expected.push_back(call);
    }
    Calls requests;
    // Keeps the thumbnail and transfer calls only, dropping the connect's own steps and the power
    // calls around each request.
    for (const std::string& call : camera->calls) {
        if (call.find("Thumbnail") != std::string::npos || call.rfind("transfer", 0) == 0)
            requests.push_back(call);
    }
    EXPECT_EQ(requests, expected);
    // The connect has finished and every follow-up waits: the count is theirs alone.
    if (!expected.empty()) {
        // The first follow-up is still counted while it runs, so DC210GrayscaleThenColour, with
        // three records and two kinds, reads "6".
        EXPECT_EQ(countAtFirstFollowUp, std::to_string(expected.size()));
    }
    EXPECT_EQ(window.queueButton().text(), "0");
}

// All requests of one kind come before the next kind: grayscale, then colour, then transfers. The
// type can rule kinds out: DC120NoThumbnails gets none and QuillColourOnly no grayscale, although
// the settings ask for both.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowUps,
    ::testing::Values(
        FollowUpCase{"DC210GrayscaleThenColour",
                     kodakDC210,
                     false,
                     {"getGrayscaleThumbnail(1)", "getGrayscaleThumbnail(2)",
                      "getGrayscaleThumbnail(3)", "getColourThumbnail(1)", "getColourThumbnail(2)",
                      "getColourThumbnail(3)"}},
        FollowUpCase{"DC120NoThumbnails", kodakDC120, false, {}},
        FollowUpCase{"QuillColourOnly",
                     olympus,
                     false,
                     {"getColourThumbnail(1)", "getColourThumbnail(2)", "getColourThumbnail(3)"}},
        FollowUpCase{"TransfersLast",
                     kodakDC25,
                     true,
                     {"getColourThumbnail(1)", "getColourThumbnail(2)", "getColourThumbnail(3)",
                      "transferImage(1)", "transferImage(2)", "transferImage(3)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Three waiting requests are dropped without a single driver call, not even powerUp, and without a
// status text. Each is still counted down, and reaching zero clears both the flag and the button's
// latch.
TEST_F(DispatcherTest, PurgeLatchDropsEveryRequestAndReleasesItselfAtZero) {
    window.settings().pauseBetweenCommands = 1; // still paused after each dropped request
    connect();
    const std::uint32_t first = objectNumbers(window)[0];
    camera->postRequest(transferRequest, first);
    camera->postRequest(colourThumbnailRequest, first);
    camera->postRequest(deleteRequest, first);
    window.queueButton().setLatchState(true);
    camera->purgeRequests = true;
    run();
    EXPECT_TRUE(camera->calls.empty());
    EXPECT_TRUE(window.statusTexts().empty());
    EXPECT_FALSE(camera->purgeRequests);
    EXPECT_FALSE(window.queueButton().latchState());
    EXPECT_FALSE(window.queueButton().isLatchable());
    EXPECT_EQ(window.queueButton().text(), "0");
    EXPECT_FALSE(menu().isItemEnabled(1065));
}

// The flag is set before posting, and the item already shows the check mark and the count of 2
// before the loop runs.
TEST_F(DispatcherTest, PurgeItemCarriesTheLatchWhileRequestsWait) {
    connect();
    camera->purgeRequests = true;
    camera->postRequest(1004, 0);
    camera->postRequest(1005, 0);
    EXPECT_EQ(menu().itemText(1065), "~Purge items (2)\tAlt+P");
    EXPECT_TRUE(menu().isItemChecked(1065));
    EXPECT_TRUE(menu().isItemEnabled(1065));
    run();
    EXPECT_FALSE(menu().isItemChecked(1065));
}

// An id that leads to no driver call must still be counted down, or the counter would stay at 5
// and the queue would never look empty.
TEST_F(DispatcherTest, IdsWithoutARequestOnlyCountDown) {
    connect();
    for (unsigned long id : {999ul, 1004ul, 1005ul, 1008ul, 4000ul})
        camera->postRequest(id, 1);
    EXPECT_EQ(window.queueButton().text(), "5");
    run();
    EXPECT_TRUE(camera->calls.empty());
    EXPECT_TRUE(window.statusTexts().empty());
    EXPECT_EQ(window.queueButton().text(), "0");
}

// postEvent bypasses the counting in postRequest, so handling this command lowers a counter that
// was never raised. The text has to stop at "0", which is also what run() waits for.
TEST_F(DispatcherTest, ACountBelowZeroShowsZero) {
    camera->postEvent(IEvent::command, IEventData(1004ul));
    run();
    EXPECT_EQ(window.queueButton().text(), "0");
}

struct ImageRequestCase {
    const char* name;
    unsigned long id;
    const char* failing;
    Calls calls; // record 1 stands for the first record's object number
    const char* status;
};

class ImageRequests : public DispatcherTest,
                      public ::testing::WithParamInterface<ImageRequestCase> {};

TEST_P(ImageRequests, StepsAndStatusTexts) {
    const ImageRequestCase& c = GetParam();
    connect();
    const std::string first = std::to_string(objectNumbers(window)[0]);
    // Set after connect(), so that only the request under test meets the failure.
    if (*c.failing)
        camera->failing = {c.failing};
    camera->postRequest(c.id, static_cast<std::uint32_t>(std::stoul(first)));
    run();
    Calls expected;
    for (std::string call : c.calls) {
        // Only calls with the placeholder are changed. With object number 17, "deleteImage(1)"
        // becomes "deleteImage(17)", while "powerUp" stays as it is.
        const std::size_t at = call.find("(1)");
        if (at != std::string::npos)
            call.replace(at + 1, 1, first);
        expected.push_back(call);
    }
    EXPECT_EQ(camera->calls, expected);
    EXPECT_EQ(lastStatus(), c.status);
}

// An operation that fails is still followed by powerDown, whereas a failed powerUp ends the
// request at once, with no powerDown and no status text. Successful thumbnail and delete requests
// leave an empty text; a failed transfer sets none.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageRequests,
    ::testing::Values(
        ImageRequestCase{"Grayscale",
                         grayscaleThumbnailRequest,
                         "",
                         {"powerUp", "getGrayscaleThumbnail(1)", "powerDown"},
                         ""},
        ImageRequestCase{"GrayscaleFails",
                         grayscaleThumbnailRequest,
                         "getGrayscaleThumbnail",
                         {"powerUp", "getGrayscaleThumbnail(1)", "powerDown"},
                         "Unable to transfer grayscale thumbnail."},
        ImageRequestCase{"ColourFails",
                         colourThumbnailRequest,
                         "getColourThumbnail",
                         {"powerUp", "getColourThumbnail(1)", "powerDown"},
                         "Unable to transfer colour thumbnail."},
        ImageRequestCase{
            "ThumbnailWithoutPower", colourThumbnailRequest, "powerUp", {"powerUp"}, "<none>"},
        ImageRequestCase{
            "Delete", deleteRequest, "", {"powerUp", "deleteImage(1)", "powerDown"}, ""},
        ImageRequestCase{"DeleteFails",
                         deleteRequest,
                         "deleteImage",
                         {"powerUp", "deleteImage(1)", "powerDown"},
                         "Unable to delete file."},
        ImageRequestCase{"DeleteWithoutPower", deleteRequest, "powerUp", {"powerUp"}, "<none>"},
        // Without power sessions the transfer does not power up, but always powers down.
        ImageRequestCase{"TransferFails",
                         transferRequest,
                         "transferImage",
                         {"transferImage(1)", "powerDown"},
                         "<none>"}),
    [](const auto& info) { return std::string(info.param.name); });

// With power sessions the connect itself calls powerUp, so the failure may be scripted only
// afterwards. The transfer then neither reaches transferImage nor powers down.
TEST_F(DispatcherTest, TransferWithPowerSessionsStopsWhenPowerUpFails) {
    camera->powerSessions = true;
    connect();
    camera->failing = {"powerUp"};
    camera->postRequest(transferRequest, objectNumbers(window)[0]);
    run();
    EXPECT_EQ(camera->calls, (Calls{"powerUp"}));
}

// Gives each test its own directory tree on disk. The transfer directory lies one level down,
// which leaves room beside it, still within the tree, for files that a transfer must not touch.
class TransferFiles : public DispatcherTest {
protected:
    TransferFiles() {
        directory = fs::temp_directory_path() /
                    ("dispatch-transfer-" +
                     std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run that was cut short may have left under the same name.
        fs::remove_all(directory);
        fs::create_directories(directory / "transfer");
        // The closing slash is needed because the driver appends the file name directly; without
        // it PART.JPG would be written beside the directory as transferPART.JPG.
        window.settings().directory = (directory / "transfer").string() + "/";
    }
    ~TransferFiles() override { fs::remove_all(directory); }

    fs::path directory;
};

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// What a failed transfer received waits in its partial file: "Delete Failed Transfers" deletes
// it and leaves an older file of the name as it was; without it, it takes the picture's name.
// Either way no partial file stays behind.
TEST_F(TransferFiles, AFailedTransferDeletesOrKeepsWhatItReceived) {
    const struct {
        int deleteFailed;
        const char* older; // a file of the picture's name before the transfer, or null
        const char* after; // what the name holds afterwards, or null for nothing
    } cases[] = {
        {1, nullptr, nullptr},
        {1, "older", "older"},
        {0, nullptr, "partial"},
        {0, "older", "partial"},
    };
    window.settings().overwriteDuplicates = 1;
    const fs::path picture = directory / "transfer" / "PART.JPG";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.deleteFailed) + (c.older ? " older" : ""));
        window.settings().deleteFailedTransfers = c.deleteFailed;
        fs::remove(picture);
        if (c.older)
            std::ofstream(picture) << c.older;
        connect({"PART.JPG"});
        camera->transferWritesFile = true;
        camera->failing = {"transferImage"};
        camera->postRequest(transferRequest, objectNumbers(window)[0]);
        run();
        if (c.after) {
            EXPECT_EQ(namesIn(directory / "transfer"), std::set<std::string>{"PART.JPG"});
            EXPECT_EQ(appReadFile(picture), c.after);
        } else {
            EXPECT_TRUE(fs::is_empty(directory / "transfer"));
        }
        camera->failing.clear();
        camera->postRequest(disconnectRequest, 0);
        run();
    }
}

// The transfer is still tried for an unknown object number, but without a record there is no file
// name to delete, even with the setting on.
TEST_F(TransferFiles, AMissingRecordDeletesNothing) {
    window.settings().deleteFailedTransfers = 1;
    connect({"KEEP.JPG"});
    std::ofstream(directory / "transfer" / "KEEP.JPG") << "kept";
    camera->failing = {"transferImage"};
    camera->postRequest(transferRequest, 999999);
    run();
    EXPECT_EQ(camera->calls, (Calls{"transferImage(999999)", "powerDown"}));
    EXPECT_TRUE(fs::exists(directory / "transfer" / "KEEP.JPG"));
}

// Names a camera might send that would reach beyond the transfer directory: whatever a failed
// transfer left, the dispatcher neither deletes nor moves anything such a name points at.
TEST_F(TransferFiles, HostileNamesNeverBecomeAPathToDelete) {
    fs::create_directories(directory / "transfer" / "sub");
    struct Case {
        std::string name;
        fs::path victim;
    };
    const std::vector<Case> cases = {
        {"../VICTIM.JPG", directory / "VICTIM.JPG"},
        {"sub/X.JPG", directory / "transfer" / "sub" / "X.JPG"},
        {"sub\\Y.JPG", directory / "transfer" / "sub" / "Y.JPG"},
        {"CTRL\x01.JPG", directory / "transfer" / "CTRL\x01.JPG"},
    };
    std::vector<std::string> names;
    for (const Case& c : cases)
        names.push_back(c.name);
    for (int deleteFailed : {1, 0}) {
        SCOPED_TRACE(deleteFailed);
        window.settings().deleteFailedTransfers = deleteFailed;
        for (const Case& c : cases)
            std::ofstream(c.victim) << "victim";
        connect(names);
        // As a driver that wrote the file the name points at would.
        camera->transferWritesFile = true;
        camera->failing = {"transferImage"};
        for (std::uint32_t number : objectNumbers(window))
            camera->postRequest(transferRequest, number);
        run();
        for (const Case& c : cases) {
            EXPECT_EQ(appReadFile(c.victim), "victim") << c.name;
            EXPECT_EQ(appReadFile(Camera::partialPath(c.victim.string())), "partial") << c.name;
        }
        camera->failing.clear();
        camera->postRequest(disconnectRequest, 0);
        run();
    }
}

// A request posted from inside a running one raises the counter before the running one is counted
// off, so it goes from 1 to 2 and back to 1 and reaches 0 only after the last.
TEST_F(DispatcherTest, RequestsPostedWhileOneRunsAreCountedAndRun) {
    connect();
    const std::uint32_t first = objectNumbers(window)[0];
    int posted = 0;
    // As a driver does after a transfer: each running request posts another, 20 in all.
    camera->onCall = [&](const std::string& call) {
        // powerUp comes once per thumbnail request. Requests 1 to 20 each post one more and the
        // 21st finds posted at 20, which gives the 21 thumbnail calls expected below.
        if (call == "powerUp" && posted < 20) {
            ++posted;
            camera->postRequest(colourThumbnailRequest, first);
        }
    };
    camera->postRequest(colourThumbnailRequest, first);
    run();
    EXPECT_EQ(std::count(camera->calls.begin(), camera->calls.end(),
                         "getColourThumbnail(" + std::to_string(first) + ")"),
              21);
    EXPECT_EQ(window.queueButton().text(), "0");
}

} // namespace

// The main window's destructor first stops naming itself the main window; a request that
// counts or ends after that must leave the window's counter alone (it used to reach a freed
// window when its last step was still queued).
TEST_F(DispatcherTest, RequestsCountingAfterTheWindowIsGoneLeaveItAlone) {
    camera->postRequest(999ul, 1);
    camera->postRequest(999ul, 1);
    ASSERT_EQ(window.queueButton().text(), "2");
    // Imitates the first step of the window's destructor while the window object itself lives on,
    // so its counter can still be read.
    theMainWindow = nullptr;
    camera->postRequest(999ul, 1);
    // run() cannot be used here: its drain waits for "0", and the counter is meant to stay at "2".
    ITestSupport::processEvents(); // all three requests end
    EXPECT_EQ(window.queueButton().text(), "2");
    // Puts the pointer back before the fixture destroys the camera and the window.
    theMainWindow = &window;
}
