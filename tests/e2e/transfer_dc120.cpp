// The built program against a simulated Kodak DC120: the card and internal memory listed in the
// camera's order, every picture transferred byte for byte with its date, each ".KDC" file
// converted into a JPEG that decodes whole, and "Ignore Memory Card" keeping the program off
// the card.

#include "CamsimTrace.h"
#include "KodakJpeg.h"
#include "camsim/Jpeg.h"
#include "camsim/Samples.h"
#include "transfer_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace transfertest;

class Dc120E2e : public TransferE2e {
protected:
    Dc120E2e() : TransferE2e("dc120") {}

    std::vector<camsim::Picture> cardThenMemory() const {
        std::vector<camsim::Picture> all = store.card;
        all.insert(all.end(), store.memory.begin(), store.memory.end());
        return all;
    }
    static std::vector<std::string> names(const std::vector<std::string>& recordLines) {
        std::vector<std::string> result;
        for (const auto& line : recordLines)
            result.push_back(recordField(line, 0));
        return result;
    }
    static std::vector<std::string> names(const std::vector<camsim::Picture>& pictures) {
        std::vector<std::string> result;
        for (const auto& picture : pictures)
            result.push_back(picture.fileName());
        return result;
    }

    const std::vector<std::string> script{"wait-log Connection established.",
                                          "wait-idle",
                                          "report listed",
                                          "command 1051",
                                          "wait-idle",
                                          "close"};
};

// What the card commands look like on the line: open the card, list its directory.
const std::string openCard = "96 00 00 00 00 00 00 1A";
const std::string listCard = "4A 01 00 00 00 00 00 1A";

TEST_F(Dc120E2e, BothStoresAreListedTransferredAndTheirKdcFilesConverted) {
    const auto result = run({{"Auto Transfer Images", "1"}, {"Convert KDG to JPG", "1"}}, script,
                            {"--check-line", "--trace", "trace.txt"});
    const auto all = cardThenMemory();
    ASSERT_EQ(store.card.size(), 3u);
    ASSERT_EQ(store.memory.size(), 2u);
    EXPECT_EQ(names(recordLines(result, "listed")), names(all));
    const std::string sent = camsimtrace::hostBytes("trace.txt");
    EXPECT_NE(sent.find(openCard), std::string::npos);
    EXPECT_NE(sent.find(listCard), std::string::npos);

    for (const auto& picture : all)
        expectTransferred(picture);
    // One .KDC on the card, one in memory; each JPEG shows the sample it was made from.
    struct Converted {
        const char* jpeg;
        int sample;
    };
    for (const Converted& converted :
         {Converted{"DC120001.jpg", 1}, Converted{"MEM00002.jpg", 5}}) {
        SCOPED_TRACE(converted.jpeg);
        const auto decoded = kodaktest::decodeJpeg(fileBytes(fs::path("pics") / converted.jpeg));
        const auto original =
            kodaktest::decodeJpeg(camsim::encodeJpeg(camsim::samplePixels(converted.sample), 90));
        ASSERT_TRUE(decoded.has_value());
        ASSERT_TRUE(original.has_value());
        EXPECT_TRUE(*decoded == *original);
    }
    for (const char* notConverted : {"DC120002.jpg", "DC120003.jpg", "MEM00001.jpg"})
        EXPECT_FALSE(fs::exists(fs::path("pics") / notConverted)) << notConverted;
}

TEST_F(Dc120E2e, IgnoreMemoryCardListsAndTransfersMemoryOnlyAndSendsNoCardCommand) {
    const auto result = run({{"Auto Transfer Images", "1"}, {"Ignore Memory Card", "1"}}, script,
                            {"--check-line", "--trace", "trace.txt"});
    EXPECT_EQ(names(recordLines(result, "listed")), names(store.memory));
    const std::string sent = camsimtrace::hostBytes("trace.txt");
    EXPECT_EQ(sent.find(openCard), std::string::npos);
    EXPECT_EQ(sent.find(listCard), std::string::npos);
    for (const auto& picture : store.memory)
        expectTransferred(picture);
    for (const auto& picture : store.card)
        EXPECT_FALSE(fs::exists(fs::path("pics") / picture.fileName())) << picture.fileName();
    const auto log = appCrLfLines(appReadFile("ZOTRA.LOG"));
    EXPECT_NE(std::find(log.begin(), log.end(), "...bypassing access to the memory card"),
              log.end());
}

} // namespace
