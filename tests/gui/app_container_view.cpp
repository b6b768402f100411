// The "Image" cells of the container: geometry, background by emphasis, the stored cell
// rectangle, scrolling, and the progress ticks. Cells are drawn into a presentation space that
// keeps its pixels, so the checks read the pixels the drawing produced.

#include "AppTestSupport.h"
#include "IPresSpace.h"
#include "ITestInput.h"
#include "ITestSupport.h"
#include "ImageRecord.h"
#include "MainWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// A presentation space over a pixel grid, origin bottom-left. A pixel holds either a colour
// index (fill) or a thumbnail colour (bits); -100 marks pixels never painted.
class PixelPresSpace : public IPresSpace {
public:
    static constexpr int width = 300;
    static constexpr int height = 200;
    // Bits are stored with index -50, so a probe can tell them from a fill and from a pixel never
    // painted.
    struct Pixel {
        long index = -100;
        unsigned char blue = 0, green = 0, red = 0;
        bool fromBits = false;
    };

    // The right and top edges are excluded: the area (20, 30, 120, 110) paints x 20 to 119 and y
    // 30 to 109. Parts outside the grid are skipped.
    bool fillRect(const IRectangle& area, long colorIndex) override {
        for (long y = area.bottom(); y < area.top(); ++y)
            for (long x = area.left(); x < area.right(); ++x)
                if (inside(x, y))
                    pixels_[y][x] = Pixel{colorIndex, 0, 0, 0, false};
        return true;
    }
    // Only fills by colour index are recorded, and this overload paints nothing and reports
    // failure.
    bool fillRect(const IRectangle&, const IColor&) override { return false; }
    // The target rectangle includes its upper right corner while the source excludes it, hence the
    // + 1 in the checks below. A 96 pixel wide bitmap placed at x 19 ends at x 114, and 114 - 19 +
    // 1 gives 96 again.
    bool drawBits(const void* bits, unsigned long bitmapWidth, unsigned long bitmapHeight,
                  unsigned long bitCount, const IPoint& targetLowerLeft,
                  const IPoint& targetUpperRight, const IPoint& sourceLowerLeft,
                  const IPoint& sourceUpperRight) override {
        // Only the unscaled copy the view asks for is understood here.
        if (bitCount != 24 || sourceLowerLeft != IPoint(0, 0) ||
            sourceUpperRight != IPoint(long(bitmapWidth), long(bitmapHeight)) ||
            targetUpperRight.x() - targetLowerLeft.x() + 1 != long(bitmapWidth) ||
            targetUpperRight.y() - targetLowerLeft.y() + 1 != long(bitmapHeight))
            return false;
        const auto* bytes = static_cast<const unsigned char*>(bits);
        for (unsigned long row = 0; row < bitmapHeight; ++row)
            for (unsigned long column = 0; column < bitmapWidth; ++column) {
                long x = targetLowerLeft.x() + long(column);
                long y = targetLowerLeft.y() + long(row);
                // Rows run from the bottom up, three bytes a pixel in the order blue, green, red,
                // with no padding between rows. For a width of 96, row 1, column 2 starts at byte
                // 288 + 6 = 294.
                const unsigned char* p = bytes + row * bitmapWidth * 3 + column * 3;
                if (inside(x, y))
                    pixels_[y][x] = Pixel{-50, p[0], p[1], p[2], true};
            }
        return true;
    }
    void invalidateRect(const IRectangle&) override {}

    // vector::at throws outside the grid, so a probe with a wrong coordinate fails the test
    // instead of reading some other memory.
    const Pixel& at(long x, long y) const { return pixels_.at(y).at(x); }

private:
    static bool inside(long x, long y) { return x >= 0 && y >= 0 && x < width && y < height; }
    std::vector<std::vector<Pixel>> pixels_ =
        std::vector<std::vector<Pixel>>(height, std::vector<Pixel>(width));
};

class AppContainerView : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory = new AppWorkingDirectory();
        window = new MainWindow();
        ASSERT_TRUE(appWaitUntil([] { return window->startUpFinished(); }));
    }
    static void TearDownTestSuite() {
        delete window;
        delete directory;
    }
    void TearDown() override { window->container.deleteAllObjects(); }

    // The container owns the record from here on. The returned pointer is valid until
    // deleteAllObjects, which a test may call itself before TearDown does.
    ImageRecord* addRecord(std::uint32_t number) {
        auto* record = new ImageRecord(number, 1000);
        window->container.addObject(record);
        return record;
    }
    // Hands the handler a paint event made by hand, so a test picks the cell rectangle and gets
    // the pixels without anything being shown on screen. The result tells whether the handler drew
    // the cell itself.
    bool draw(ImageRecord* record, const IContainerColumn* column, const IRectangle& cell,
              PixelPresSpace& space) {
        ICnrDrawItemEvent event(&window->container, &window->container, record, column, cell,
                                &space);
        return window->drawDetailsCell(event);
    }

    static AppWorkingDirectory* directory;
    static MainWindow* window;
};
AppWorkingDirectory* AppContainerView::directory = nullptr;
MainWindow* AppContainerView::window = nullptr;

struct Geometry {
    const char* name;
    IRectangle cell;
    IPoint thumbnailBottomLeft;
};

TEST_F(AppContainerView, TheThumbnailLandsUnscaledWhereTheCellSizeSays) {
    // The expected corner is left + (width - 96) / 2 - 1 and bottom + (height - 72) / 2. For 100 x
    // 80 that is 20 + 2 - 1 = 21 and 30 + 4 = 34. For a width of 95 the division -1 / 2 rounds to
    // 0, so x is 19 as it is for 96.
    for (const Geometry& g : {Geometry{"96 x 72", IRectangle(20, 30, 116, 102), IPoint(19, 30)},
                              Geometry{"100 x 80", IRectangle(20, 30, 120, 110), IPoint(21, 34)},
                              Geometry{"95 wide", IRectangle(20, 30, 115, 102), IPoint(19, 30)}}) {
        ImageRecord* record = addRecord(1);
        record->markTransferring(); // the bottom two rows blue, the rest grey 204
        PixelPresSpace space;
        ASSERT_TRUE(draw(record, &window->imageColumn, g.cell, space)) << g.name;
        EXPECT_EQ(record->imageCellRect, g.cell) << g.name;

        long x1 = g.thumbnailBottomLeft.x(), y1 = g.thumbnailBottomLeft.y();
        const auto& bottomLeft = space.at(x1, y1);
        EXPECT_TRUE(bottomLeft.fromBits) << g.name;
        EXPECT_EQ(bottomLeft.blue, 255) << g.name;
        EXPECT_EQ(bottomLeft.red, 0) << g.name;
        // The thumbnail is 96 x 72, so x1 + 95 is its last column and y1 + 71 its top row. The
        // blue band fills rows 0 and 1, and row 2 is the first grey one.
        EXPECT_EQ(space.at(x1 + 95, y1 + 1).blue, 255) << g.name;
        EXPECT_EQ(space.at(x1, y1 + 2).blue, 204) << g.name;
        EXPECT_EQ(space.at(x1 + 95, y1 + 71).green, 204) << g.name;
        EXPECT_TRUE(space.at(x1 + 95, y1 + 71).fromBits) << g.name;
        // Just outside the thumbnail: the background, or nothing where the cell ends.
        EXPECT_FALSE(space.at(x1 + 96, y1).fromBits) << g.name;
        EXPECT_FALSE(space.at(x1, y1 + 72).fromBits) << g.name;
        EXPECT_FALSE(space.at(x1 - 1, y1).fromBits) << g.name;
        // The next case adds record number 1 again, so this one has to go first.
        window->container.deleteAllObjects();
    }
}

TEST_F(AppContainerView, TheBackgroundShowsSelectionAndCursorTheCursorWinning) {
    struct Case {
        const char* name;
        bool selected;
        bool cursored;
        long index;
    };
    for (const Case& c : {Case{"neither", false, false, IPresSpace::clrWhite},
                          Case{"selected", true, false, IPresSpace::clrDarkGray},
                          Case{"cursored", false, true, IPresSpace::clrBlack},
                          Case{"both", true, true, IPresSpace::clrBlack}}) {
        ImageRecord* other = addRecord(1);
        ImageRecord* record = addRecord(2);
        // The cursor is moved to the other record when this one must not have it, so the case does
        // not depend on where the container puts the cursor by itself.
        window->container.setCursor(c.cursored ? record : other);
        window->container.setSelected(record, c.selected);
        window->container.setSelected(other, false);
        PixelPresSpace space;
        ASSERT_TRUE(draw(record, &window->imageColumn, IRectangle(20, 30, 120, 110), space));
        // In this 100 x 80 cell the thumbnail covers x 21 to 116 and y 34 to 105, so both corners
        // probed here show background. The point (120, 110) is the first one outside the cell and
        // must stay unpainted.
        EXPECT_EQ(space.at(20, 30).index, c.index) << c.name;
        EXPECT_EQ(space.at(119, 109).index, c.index) << c.name;
        EXPECT_EQ(space.at(120, 110).index, -100) << c.name;
        window->container.deleteAllObjects();
    }
}

// Packs a colour the way the grabbed pixels hold it, with the top byte fully opaque: (204, 204,
// 204) becomes 0xFFCCCCCC and (0, 0, 255) becomes 0xFF0000FF.
unsigned long argbOf(const IColor& color) {
    return 0xFF000000ul | (static_cast<unsigned long>(color.redMix()) << 16) |
           (static_cast<unsigned long>(color.greenMix()) << 8) | color.blueMix();
}

TEST_F(AppContainerView, TheContainerOnScreenShowsEachThumbnailWhereItsCellSays) {
    // Room for the three rows.
    window->sizeTo(ISize(640, 520));
    ImageRecord* cursored = addRecord(1);
    ImageRecord* selected = addRecord(2);
    ImageRecord* plain = addRecord(3);
    selected->markTransferred();
    plain->markTransferring();
    window->container.setCursor(cursored);
    window->container.setSelected(selected);
    // The grab paints the data area, and painting stores each "Image" cell.
    ITestSupport::processEvents();
    ITestSupport::Pixels pixels = ITestSupport::grabContainerData(window->container);
    // An empty rectangle would mean the cell was not painted, and the positions worked out below
    // would have no meaning.
    ASSERT_FALSE(cursored->imageCellRect.isEmpty());
    ASSERT_FALSE(selected->imageCellRect.isEmpty());
    ASSERT_FALSE(plain->imageCellRect.isEmpty());

    // The band is the colour of the bottom two thumbnail rows: grey for an untouched record, blue
    // while transferring, red once transferred.
    struct Row {
        const char* name;
        ImageRecord* record;
        unsigned long band;
        long background;
    };
    for (const Row& row :
         {Row{"cursored", cursored, argbOf(IColor(204, 204, 204)), IPresSpace::clrBlack},
          Row{"selected", selected, argbOf(IColor(255, 0, 0)), IPresSpace::clrDarkGray},
          Row{"plain", plain, argbOf(IColor(0, 0, 255)), IPresSpace::clrWhite}}) {
        IRectangle cell = row.record->imageCellRect;
        // The cell has to lie inside the grabbed picture before its pixels are looked up.
        ASSERT_LE(cell.right(), pixels.width) << row.name;
        ASSERT_LE(cell.top(), pixels.height) << row.name;
        ASSERT_GE(cell.left(), 0) << row.name;
        ASSERT_GE(cell.bottom(), 0) << row.name;
        // In a cell 96 wide this gives left - 1, a column outside the cell. The probes below
        // therefore start at x1 + 1, not at x1.
        long x1 = cell.left() + (cell.width() - 96) / 2 - 1;
        long y1 = cell.bottom() + (cell.height() - 72) / 2;
        EXPECT_EQ(pixels.at(x1 + 1, y1), row.band) << row.name;
        EXPECT_EQ(pixels.at(x1 + 95, y1 + 1), row.band) << row.name;
        EXPECT_EQ(pixels.at(x1 + 1, y1 + 2), argbOf(IColor(204, 204, 204))) << row.name;
        EXPECT_EQ(pixels.at(x1 + 95, y1 + 71), argbOf(IColor(204, 204, 204))) << row.name;
        if (cell.height() > 72 + 1) {
            // Picks a background row next to the thumbnail. In a cell 80 high, y1 is bottom + 4,
            // so the row probed is bottom + 76, just above the thumbnail and still below the top
            // at bottom + 80.
            long backgroundY = y1 + 72 < cell.top() ? y1 + 72 : cell.bottom();
            EXPECT_EQ(pixels.at(x1 + 1, backgroundY), argbOf(IColor::fromIndex(row.background)))
                << row.name;
        }
    }
}

TEST_F(AppContainerView, OtherColumnsAndMissingRecordsAreLeftToTheContainer) {
    ImageRecord* record = addRecord(3);
    PixelPresSpace space;
    // A false result leaves the drawing to the container. Neither call may paint a pixel or store
    // a cell rectangle, because a stored one stands for a drawn "Image" cell.
    EXPECT_FALSE(draw(record, &window->nameColumn, IRectangle(20, 30, 120, 110), space));
    EXPECT_FALSE(draw(nullptr, &window->imageColumn, IRectangle(20, 30, 120, 110), space));
    EXPECT_EQ(record->imageCellRect, IRectangle());
    EXPECT_EQ(space.at(20, 30).index, -100);
}

TEST_F(AppContainerView, ProgressFromTheCameraThreadEndsWhereItsLastReportPutIt) {
    // A full count puts the arm on the last tick. Its offset is read here and compared at the end,
    // so the test needs no pixel value of its own.
    window->setProgress(10, 10);
    const unsigned long lastTickArm = window->progressIndicator.armTickOffset();
    window->setProgress(0, 0);
    // The camera thread reports while the main thread lays the window out again.
    std::atomic<bool> done{false};
    // Sends 2001 reports from 0 to 20000 in steps of 10. A tenth is 2000 bytes, so 200 reports in
    // a row fall on the same tick, and only the very last one gives tick 10.
    std::thread camera([&] {
        for (unsigned long bytes = 0; bytes <= 20000; bytes += 10)
            window->setProgress(bytes, 20000);
        done = true;
    });
    ISizeEvent size(window, ISize(10, 10), ISize(20, 20));
    while (!done) {
        window->sizeChanged(size);
        ITestSupport::processEvents();
    }
    camera.join();
    // Once the thread has ended, this handles whatever its last reports left in the event queue,
    // so the checks see the final position.
    ITestSupport::processEvents();
    EXPECT_EQ(window->progressTick, 10u);
    EXPECT_EQ(window->progressIndicator.armTickOffset(), lastTickArm);
}

TEST_F(AppContainerView, ScrollingForgetsEveryStoredCell) {
    std::vector<ImageRecord*> records{addRecord(1), addRecord(2), addRecord(3)};
    // Set by hand, so that forgetting shows as a change without any painting.
    for (ImageRecord* record : records)
        record->imageCellRect = IRectangle(1, 2, 3, 4);
    ICnrScrollEvent scroll(&window->container, &window->container, true, 20);
    // False passes the event on, so the container still does the scrolling itself.
    EXPECT_FALSE(window->viewScrolled(scroll));
    for (ImageRecord* record : records)
        EXPECT_EQ(record->imageCellRect, IRectangle());
}

TEST_F(AppContainerView, ProgressMovesInTenthsOfTheTotal) {
    struct Case {
        unsigned long done, total, tick;
    };
    // The tick is ten times done, divided by total and rounded down: 1/3 gives 3, 99/100 gives 9
    // and 1/11 gives 0. A total of 0 gives 0 whatever is done. Ten times 4000000000 no longer fits
    // in 32 bits, yet the tick must still come out as 10.
    for (const Case& c :
         {Case{0, 0, 0}, Case{5, 10, 5}, Case{1, 3, 3}, Case{99, 100, 9}, Case{100, 100, 10},
          Case{7, 0, 0}, Case{4000000000ul, 4000000000ul, 10}, Case{1, 11, 0}}) {
        window->setProgress(c.done, c.total);
        EXPECT_EQ(window->progressTick, c.tick) << c.done << "/" << c.total;
    }
    window->setProgress(0, 0);
    ISizeEvent size(window, ISize(10, 10), ISize(20, 20));
    EXPECT_FALSE(window->sizeChanged(size));
}

// Under a desktop style that fills the row under the pointer, the container still shows only its
// own emphasis: no cell follows the pointer, so none is left filled when the rows move under it.
TEST_F(AppContainerView, NoCellFollowsThePointerBeforeOrAfterADeleteMovesTheRows) {
    constexpr unsigned long hoverFill = 0xFF00FF;
    ITestSupport::useHoverStyle(hoverFill);
    for (std::uint32_t n = 1; n <= 4; ++n) {
        auto* record = new ImageRecord(n, 1000 * n);
        record->fileName = "DCP_000" + std::to_string(n) + ".JPG";
        record->dateText = "01/02/03";
        record->timeText = "12:00";
        window->container.addObject(record);
    }
    auto hoverFilled = [&] {
        ITestSupport::Pixels pixels = ITestSupport::grabContainerData(window->container);
        return std::count(pixels.argb.begin(), pixels.argb.end(), 0xFF000000ul | hoverFill);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"the pointer over the second row's name",
         [&] { ITestSupport::movePointerOntoContainerCell(window->container, 1, 1); }},
        {"the first record deleted under it",
         [&] {
             ICnrCtl::ObjectCursor cursor(window->container);
             cursor.setToFirst();
             window->container.deleteObject(cursor.current());
         }},
        {"the pointer moved on to the size",
         [&] { ITestSupport::movePointerOntoContainerCell(window->container, 1, 2); }},
        {"the second record deleted under it",
         [&] {
             ICnrCtl::ObjectCursor cursor(window->container);
             cursor.setToFirst();
             cursor.setToNext();
             window->container.deleteObject(cursor.current());
         }},
        {"the pointer gone to the status line",
         [&] { ITestSupport::movePointerOnto(window->statusLine); }},
    };
    for (const Step& step : steps) {
        step.act();
        ITestSupport::processEvents();
        EXPECT_EQ(hoverFilled(), 0) << step.what;
    }
    ITestSupport::useOwnStyle();
}

} // namespace
