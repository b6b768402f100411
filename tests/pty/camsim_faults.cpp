// Each fault flag on the families it applies to, the transcript and the symlink.
#include "CamsimKodakFixture.h"
#include "camsim/CameraModel.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using Bytes = CamsimHost::Bytes;
namespace fs = std::filesystem;

namespace {

// Switches on one simulator fault per test and checks the exact bytes a host then sees. Most tests
// start a DC210, send a command, and follow the exchange of acknowledgement, data packets, host
// answers and completion byte up to the point where the fault shows. A byte left unread would be
// taken for the answer to the next command, so each step is read before the next begins. The last
// tests cover rejected options, the trace and the symlink.
const std::string picture = "\\PCCARD\\DCIMAGES\\DCP00001.JPG";

class CamsimFault : public ::testing::Test, public CamsimKodakFixture {
protected:
    void startDc210(std::vector<std::string> extra) {
        extra.insert(extra.begin(), {"--model", "dc210"});
        start(extra);
    }
    // Only builds a path and creates nothing. The process id keeps test processes running side by
    // side from using the same file.
    fs::path scratch(const std::string& name) {
        return fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    }
};

} // namespace

namespace {

// A fault flag as every family it applies to takes it: each exchange is what the host sends and
// every byte the camera answers with, and nothing more comes.
struct Exchange {
    Bytes send;
    Bytes answer;
};

struct FlagCase {
    const char* name;
    std::vector<std::string> arguments; // the camera and its flags
    std::vector<Exchange> exchanges;
};

void PrintTo(const FlagCase& c, std::ostream* out) {
    *out << c.name;
}

class CamsimFaultFlag : public ::testing::TestWithParam<FlagCase>, public CamsimKodakFixture {};

TEST_P(CamsimFaultFlag, StrikesWhereItSays) {
    start(GetParam().arguments);
    for (std::size_t i = 0; i < GetParam().exchanges.size(); ++i) {
        const Exchange& e = GetParam().exchanges[i];
        host->write(e.send);
        EXPECT_EQ(host->read(e.answer.size() + 1, 500), e.answer) << "exchange " << i;
    }
}

const Bytes openCard = kodakwire::command(0x96);
const Bytes quillWakeUp = {0x00};
const Bytes selectFirst = quillwire::writeRegister(4, 1);
const Bytes deletePicture = quillwire::action(7);

INSTANTIATE_TEST_SUITE_P(
    Families, CamsimFaultFlag,
    ::testing::Values(
        FlagCase{"kodakCommandsAfterTheNthGoUnacknowledged",
                 {"--model", "dc210", "--no-ack-after", "2"},
                 {{openCard, {0xD1, 0x00}}, {openCard, {0xD1, 0x00}}, {openCard, {}}}},
        // The wake-up is no command and is still answered.
        FlagCase{"quillPacketsAfterTheNthGoUnanswered",
                 {"--model", "sierra", "--no-ack-after", "2"},
                 {{quillWakeUp, {0x15}},
                  {selectFirst, {0x06}},
                  {quillwire::readRegister(10), quillwire::reply(4)},
                  {selectFirst, {}},
                  {quillWakeUp, {0x15}}}},
        FlagCase{"kodakCompletionsAfterTheNthAreLeftOut",
                 {"--model", "dc120", "--no-completion-after", "1"},
                 {{openCard, {0xD1, 0x00}}, {openCard, {0xD1}}}},
        // The delete that went without its completion was done all the same.
        FlagCase{"quillCompletionsAfterTheNthAreLeftOut",
                 {"--model", "sierra", "--no-completion-after", "1"},
                 {{quillWakeUp, {0x15}},
                  {selectFirst, {0x06}},
                  {deletePicture, {0x06, 0x05}},
                  {selectFirst, {0x06}},
                  {deletePicture, {0x06}},
                  {quillwire::readRegister(10), quillwire::reply(2)}}},
        // The acknowledgement and the start of the information packet, then nothing.
        FlagCase{"kodakSilentAfterNBytes",
                 {"--model", "dc210", "--silent-after", "5"},
                 {{kodakwire::command(0x7F), {0xD1, 0x01, 0x00, 0xD2, 0x00}}}},
        FlagCase{"quillSilentAfterNBytes",
                 {"--model", "sierra", "--silent-after", "5"},
                 {{quillWakeUp, {0x15}}, {quillwire::readRegister(10), {0x03, 0x00, 0x04, 0x00}}}},
        FlagCase{"kodakHostPacketAnsweredE3NTimesFirst",
                 {"--model", "dc210", "--reject-host-packet", "2"},
                 {{kodakwire::command(0x9D), {0xD1}},
                  {kodakwire::pathPacket(picture), {0xE3}},
                  {kodakwire::pathPacket(picture), {0xE3}},
                  {kodakwire::pathPacket(picture), {0xD2, 0x00}}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST_F(CamsimFault, EveryNthDataPacketHasABadChecksumAndItsResendIsGood) {
    startDc210({"--bad-checksum-every", "3"});
    ASSERT_TRUE(command(kodakwire::command(0x93, 0, 0, 0, 1)));
    ASSERT_EQ(pathPacket(picture), Bytes{0xD2});
    auto read = kodakwire::readData(*host, 20736, 1026, true);
    ASSERT_TRUE(read.completed);
    // 21 packets, the 3rd, 6th, ... 21st sent twice: 28 in all, the bad one first each time.
    ASSERT_EQ(read.packets.size(), 28u);
    std::vector<std::size_t> bad;
    for (std::size_t i = 0; i < read.packets.size(); ++i) {
        const Bytes& p = read.packets[i];
        // The checksum is the XOR of the data alone, so the range leaves out the control byte in
        // front and the checksum itself at the end.
        if (kodakwire::xorOf(p.data() + 1, p.data() + p.size() - 1) != p.back())
            bad.push_back(i);
    }
    // Resends do not count towards the interval. Index 2 is the third packet and 3 its resend;
    // packets four to six follow at 4, 5 and 6, so the bad ones lie four apart.
    EXPECT_EQ(bad, (std::vector<std::size_t>{2, 6, 10, 14, 18, 22, 26}));
    // Compared without the last byte: the fault spoils the checksum and leaves the data as it was.
    EXPECT_EQ(Bytes(read.packets[2].begin(), read.packets[2].end() - 1),
              Bytes(read.packets[3].begin(), read.packets[3].end() - 1));
}

TEST_F(CamsimFault, BadResendsKeepTheirBadChecksum) {
    startDc210({"--bad-checksum-every", "1", "--bad-resends"});
    ASSERT_TRUE(command(kodakwire::command(0x7F)));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Bytes p = host->read(258);
        ASSERT_EQ(p.size(), 258u) << attempt;
        EXPECT_NE(kodakwire::xorOf(p.data() + 1, p.data() + p.size() - 1), p.back()) << attempt;
        // 0xE3 asks for the same packet again; with this flag each resend must be bad as well.
        host->write({0xE3});
    }
}

TEST_F(CamsimFault, Dc210ControlByteCanBeWrong) {
    startDc210({"--control-byte", "0x02"});
    ASSERT_TRUE(command(kodakwire::command(0x7F)));
    auto read = kodakwire::readData(*host, 256, 258, true);
    ASSERT_EQ(read.packets.size(), 1u);
    EXPECT_EQ(read.packets[0][0], 0x02);
    EXPECT_TRUE(read.completed); // the checksum still covers the data only
}

// A host that gives up on a packet and sends its next command at once finds the camera still
// waiting for its answer: the command is lost on it, the packet comes again after the camera's
// time-out, and only once the camera has given up too is the next command served.
TEST_F(CamsimFault, UnansweredPacketComesAgainAndStrayBytesAreNoAnswer) {
    startDc210({"--resend-unanswered", "1"});
    ASSERT_TRUE(command(kodakwire::command(0x7F)));
    const Bytes first = host->read(258);
    ASSERT_EQ(first.size(), 258u);
    host->write(kodakwire::command(0x96));
    EXPECT_EQ(host->read(258), first);
    // Left unanswered again, the camera drops the transfer after its time-out.
    EXPECT_TRUE(quiet(camsim::answerTimeoutMs + 1000));
    ASSERT_TRUE(command(kodakwire::command(0x7F)));
    EXPECT_TRUE(kodakwire::readData(*host, 256, 258, true).completed);
}

TEST_F(CamsimFault, UnknownOptionMakesTheFixtureFailLoudly) {
    EXPECT_THROW(CamsimProcess({"--model", "dc999"}), std::runtime_error);
    // The control byte belongs to the DC210's packets; the DC120 has none, so the option is
    // refused for it.
    EXPECT_THROW(CamsimProcess({"--model", "dc120", "--control-byte", "2"}), std::runtime_error);
}

TEST_F(CamsimFault, TraceHasOneLinePerBurstInEachDirection) {
    fs::path trace = scratch("camsim-trace");
    startDc210({"--trace", trace.string()});
    ASSERT_TRUE(command(kodakwire::command(0x7F)));
    ASSERT_TRUE(kodakwire::readData(*host, 256, 258, true).completed);
    // Stopped before the file is opened, so that the trace is complete when it is read.
    sim->stop();

    std::ifstream in(trace);
    std::vector<std::pair<std::string, std::size_t>> lines; // direction, byte count
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        double seconds = -1;
        std::string direction, byte;
        // A line is the time, the direction, then one word per byte; the loop below counts those
        // words.
        words >> seconds >> direction;
        ASSERT_GE(seconds, 0.0) << line;
        std::size_t n = 0;
        while (words >> byte)
            ++n;
        lines.emplace_back(direction, n);
    }
    // Bursts in one direction may be split by a pause; joined, the exchange reads:
    std::vector<std::pair<std::string, std::size_t>> joined;
    for (const auto& l : lines)
        if (!joined.empty() && joined.back().first == l.first)
            joined.back().second += l.second;
        else
            joined.push_back(l);
    // The eight-byte command, the acknowledgement with the 258-byte packet, the host's 0xD2, and
    // the completion byte.
    const std::vector<std::pair<std::string, std::size_t>> expected = {
        {"host", 8}, {"cam", 1 + 258}, {"host", 1}, {"cam", 1}};
    EXPECT_EQ(joined, expected);
    fs::remove(trace);
}

TEST_F(CamsimFault, LinkPointsAtTheSlaveWhileCamsimRuns) {
    fs::path link = scratch("camsim-link");
    startDc210({"--link", link.string()});
    EXPECT_EQ(fs::read_symlink(link).string(), sim->slavePath());
    sim->stop();
    // symlink_status looks at the link itself. Following it would report a link left dangling as
    // gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}
