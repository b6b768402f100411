// The container's owner-draw hook: cell rectangles in bottom-left coordinates of the data
// area, and a 96 x 72 bitmap drawn unscaled where the hook puts it.

#include "ICnrCtl.h"
#include "ICnrDrawHandler.h"
#include "IFrameWindow.h"
#include "IPresSpace.h"
#include "ITestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// A record that carries its own picture, 96 * 72 pixels of three bytes each, 20736 bytes in all.
// Row 0 is the bottom row once drawn, which is why the test can look for green = y counting
// upwards from the cell's bottom.
struct Record : ICnrObj {
    explicit Record(int n) : number(n), bits(96 * 72 * 3) {
        // Each pixel encodes its own position: blue = x, green = y, red = the record.
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 96; ++x) {
                // Rows follow each other without padding, 288 bytes apiece: pixel x = 1, y = 2
                // starts at (2 * 96 + 1) * 3 = 579.
                unsigned char* p = &bits[(y * 96 + x) * 3];
                p[0] = static_cast<unsigned char>(x);
                p[1] = static_cast<unsigned char>(y);
                p[2] = static_cast<unsigned char>(100 + n);
            }
    }
    int number;
    std::vector<unsigned char> bits;
};

// Draws the icon column: fills the cell and puts the bitmap at the cell's bottom-left + (2, 1).
class Drawer : public ICnrDrawHandler {
public:
    // Null until the fixture sets it; cells are matched by column address.
    const IContainerColumn* iconColumn = nullptr;
    // Keyed by record number, so a repaint replaces the entry and the size counts distinct records
    // drawn, not draw calls.
    std::map<int, IRectangle> cells;

protected:
    bool drawDetailsCell(ICnrDrawItemEvent& event) override {
        // The cast is unchecked: a container using this handler must hold nothing but Record
        // objects.
        auto* record = static_cast<Record*>(event.object());
        if (!record || event.column() != iconColumn)
            return false;
        IRectangle cell = event.itemRect();
        cells[record->number] = cell;
        event.presSpace().fillRect(cell, IPresSpace::clrWhite);
        IPoint at(cell.left() + 2, cell.bottom() + 1);
        // The target's upper corner is inclusive and the source's is exclusive, so both span 96 x
        // 72 and nothing is scaled. With at = (2, 1) the target runs from (2, 1) to (97, 72).
        event.presSpace().drawBits(record->bits.data(), 96, 72, 24, at,
                                   IPoint(at.x() + 95, at.y() + 71), IPoint(0, 0), IPoint(96, 72));
        return true;
    }
};

class ClasslibContainer : public ::testing::Test {
protected:
    IFrameWindow frame{"container test", 7000};
    // Declared after the frame it takes as parent and owner, and so destroyed before it.
    ICnrCtl container{7001,
                      &frame,
                      &frame,
                      IRectangle(),
                      ICnrCtl::defaultStyle() | ICnrCtl::multipleSelection,
                      ICnrCtl::detailsView | ICnrCtl::showDetailsViewTitles};
    IContainerColumn icon;
    IContainerColumn name{[](const ICnrObj& o) {
        return "record " + std::to_string(static_cast<const Record&>(o).number);
    }};
    Drawer drawer;

    void SetUp() override {
        icon.setHeadingText("Image").setDisplayWidth(110);
        name.setHeadingText("Name").setDisplayWidth(100);
        container.addColumn(&icon);
        container.addColumn(&name, &icon);
        // The bitmap reaches 1 + 72 = 73 pixels above the cell's bottom, and the test also reads
        // the row just above it.
        container.setLineSpacing(80);
        drawer.iconColumn = &icon;
        drawer.handleEventsFor(&container);
        frame.setClient(&container);
        frame.moveSizeTo(IRectangle(50, 50, 450, 450));
        frame.show();
    }
    void TearDown() override {
        // The drawer is destroyed before the container, so it has to be detached here.
        drawer.stopHandlingEventsFor(&container);
        container.deleteAllObjects();
    }
};

TEST_F(ClasslibContainer, DrawHookGetsBottomLeftCellsAndTheBitmapLandsUnscaled) {
    std::vector<Record*> records;
    for (int n = 0; n < 3; ++n) {
        records.push_back(new Record(n));
        container.addObject(records.back());
    }
    // Cells are drawn while events are processed, so the map fills up only during this wait.
    ASSERT_TRUE(ITestSupport::processEventsUntil([&] { return drawer.cells.size() == 3; }));
    ITestSupport::Pixels pixels = ITestSupport::grabContainerData(container);
    ASSERT_GT(pixels.height, 0);

    for (Record* record : records) {
        // The cell the hook saw is the record's row, measured from the data area's bottom.
        IRectangle cell = drawer.cells[record->number];
        IRectangle row = container.objectRect(record);
        EXPECT_EQ(cell.bottom(), row.bottom()) << record->number;
        EXPECT_EQ(cell.top(), row.top()) << record->number;
        EXPECT_EQ(cell.height(), static_cast<long>(container.rowHeight())) << record->number;
        EXPECT_EQ(cell.width(), 110) << record->number;
        // Ends the test before any pixel above the grabbed area is read.
        ASSERT_LE(cell.top(), pixels.height);
        // Every pixel of the bitmap is where it was put, at its own size.
        for (long y : {0L, 1L, 35L, 70L, 71L})
            for (long x : {0L, 1L, 47L, 94L, 95L}) {
                // Record 1 at x = 47, y = 35 gives 0xFF65232F: opaque, red 101, green 35, blue 47.
                unsigned long expected =
                    0xFF000000ul | (static_cast<unsigned long>(100 + record->number) << 16) |
                    (static_cast<unsigned long>(y) << 8) | static_cast<unsigned long>(x);
                EXPECT_EQ(pixels.at(cell.left() + 2 + x, cell.bottom() + 1 + y), expected)
                    << "record " << record->number << " at " << x << "," << y;
            }
        // Just outside the bitmap: the filled cell.
        EXPECT_EQ(pixels.at(cell.left() + 2 + 96, cell.bottom() + 1), 0xFFFFFFFFul);
        EXPECT_EQ(pixels.at(cell.left() + 2, cell.bottom() + 1 + 72), 0xFFFFFFFFul);
    }
    // Rows run downwards in container order, so the first record's cell is the highest.
    EXPECT_GT(drawer.cells[0].bottom(), drawer.cells[1].bottom());
    // Neighbouring rows share an edge: one cell's bottom is the next one's top, with no gap or
    // overlap.
    EXPECT_EQ(drawer.cells[0].bottom(), drawer.cells[1].top());
}

// Counts its own destruction.
struct Counted : ICnrObj {
    // Keeps a reference, so the counter must outlive every record that counts into it.
    explicit Counted(int& deleted) : deleted(deleted) {}
    ~Counted() override { ++deleted; }
    int& deleted;
};

TEST(ClasslibContainerOwnership, RecordsStillHeldGoWithTheContainerOnce) {
    IFrameWindow frame{"ownership test", 7100};
    int deleted = 0;
    // Held by pointer so that the test decides when each container dies.
    auto first = std::make_unique<ICnrCtl>(7101, &frame, &frame);
    auto second = std::make_unique<ICnrCtl>(7102, &frame, &frame);
    auto* kept = new Counted(deleted);
    auto* shared = new Counted(deleted);
    first->addObject(new Counted(deleted));
    first->addObject(kept);
    first->addObject(shared);
    second->addObject(shared);
    // Removing hands the record back without deleting it, unlike deleteObject.
    first->removeObject(kept); // the caller's again
    // Deletes the unnamed record and the shared one, which also disappears from the second
    // container; kept is untouched.
    first.reset();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(second->objectCount(), 0u);
    // A second deletion of the shared record would raise the count to 3 here.
    second.reset();
    EXPECT_EQ(deleted, 2);
    delete kept;
    EXPECT_EQ(deleted, 3);
}

TEST(ClasslibContainerOwnership, RecordsGoWithTheWindowWhenItsParentIsDestroyedFirst) {
    IFrameWindow owner{"owner", 7110};
    auto frame = std::make_unique<IFrameWindow>(7111, nullptr, &owner);
    // Declared before the container, so it is still there when the container's destructor runs.
    int deleted = 0;
    ICnrCtl container(7112, frame.get(), frame.get());
    container.addObject(new Counted(deleted));
    container.addObject(new Counted(deleted));
    frame->close(); // a frame with an owner destroys its window
    ASSERT_TRUE(ITestSupport::processEventsUntil([&] { return deleted == 2; }));
    // The container object outlives its window and must not keep pointers to the deleted records.
    EXPECT_EQ(container.objectCount(), 0u);
}

} // namespace

namespace {

// A column with no width of its own beside the 96-pixel icon column.
class ClasslibContainerWidths : public ::testing::Test {
protected:
    struct Named : ICnrObj {
        explicit Named(std::string text) : name(std::move(text)) {}
        std::string name;
    };
    IFrameWindow frame{"widths test", 7200};
    ICnrCtl container{7201, &frame, &frame};
    IContainerColumn icon;
    IContainerColumn name{[](const ICnrObj& o) { return static_cast<const Named&>(o).name; }};

    void SetUp() override {
        icon.setHeadingText("Image").setDisplayWidth(96);
        name.setHeadingText("Name of the picture");
        container.addColumn(&icon);
        container.addColumn(&name, &icon);
        frame.setClient(&container);
        frame.moveSizeTo(IRectangle(50, 50, 450, 450));
        frame.show();
        // Lets the layout settle so that the first width read is a real one.
        ITestSupport::processEvents();
    }
    void TearDown() override { container.deleteAllObjects(); }
    long nameWidth() { return ITestSupport::containerColumnWidths(container).at(1); }
    // The first shown text that matches decides; a text not shown at all counts as not whole.
    bool whole(const std::string& text) {
        for (const auto& shown : ITestSupport::shownTexts(frame))
            if (shown.text == text)
                return shown.whole;
        return false;
    }
};

TEST_F(ClasslibContainerWidths, AColumnIsAsWideAsItsHeadingOrItsWidestCell) {
    // Measured while the container is empty, as the baseline for the comparisons below.
    const long headingOnly = nameWidth();
    EXPECT_TRUE(whole("Name of the picture"));
    container.addObject(new Named("a"));
    ITestSupport::processEvents();
    EXPECT_EQ(nameWidth(), headingOnly) << "a short cell leaves the heading's width";

    auto* wide = new Named("DCP_0001.JPG, longer than the heading");
    container.addObject(wide);
    ITestSupport::processEvents();
    EXPECT_GT(nameWidth(), headingOnly);
    EXPECT_TRUE(whole(wide->name));
    EXPECT_EQ(ITestSupport::containerColumnWidths(container).at(0), 96);
    EXPECT_FALSE(ITestSupport::containerScrollsHorizontally(container));

    // 120 wide letters cannot fit in a frame 400 pixels across.
    auto* wider = new Named(std::string(120, 'W'));
    container.addObject(wider);
    ITestSupport::processEvents();
    EXPECT_TRUE(ITestSupport::containerScrollsHorizontally(container))
        << "wider than the window, the view scrolls";

    // Both records are destroyed here, so neither pointer may be used afterwards; the short "a"
    // record stays and the heading sets the width again.
    container.deleteObject(wider);
    container.deleteObject(wide);
    ITestSupport::processEvents();
    EXPECT_EQ(nameWidth(), headingOnly) << "the removed cells no longer count";
    EXPECT_EQ(ITestSupport::containerColumnWidths(container).at(0), 96);
}

} // namespace
