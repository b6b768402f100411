// The image container view: the thumbnail cells, scrolling, sizing and the progress indicator.

#include "ICnrCtl.h"
#include "IPresSpace.h"
#include "ImageRecord.h"
#include "MainWindow.h"

#include <mutex>

bool MainWindow::drawDetailsCell(ICnrDrawItemEvent& event) {
    auto* record = dynamic_cast<ImageRecord*>(event.object());
    if (record == nullptr)
        return false;
    if (event.column() != &imageColumn)
        return false;

    IRectangle cell = event.itemRect();
    record->imageCellRect = {
        static_cast<std::int32_t>(cell.left()), static_cast<std::int32_t>(cell.bottom()),
        static_cast<std::int32_t>(cell.right()), static_cast<std::int32_t>(cell.top())};

    const ICnrCtl& shownIn = event.container() != nullptr ? *event.container() : container;
    long colorIndex = IPresSpace::clrWhite;
    if (shownIn.isCursored(record))
        colorIndex = IPresSpace::clrBlack;
    else if (shownIn.isSelected(record))
        colorIndex = IPresSpace::clrDarkGray;

    IPresSpace& presSpace = event.presSpace();
    presSpace.fillRect(cell, colorIndex);

    long width = cell.right() - cell.left();
    long height = cell.top() - cell.bottom();
    long x1 = cell.left() + (width - thumbnailWidth) / 2 - 1;
    long y1 = cell.bottom() + (height - thumbnailHeight) / 2;
    std::lock_guard<std::mutex> guard(record->thumbnailLock);
    presSpace.drawBits(record->thumbnailBits(), thumbnailWidth, thumbnailHeight, 24, IPoint(x1, y1),
                       IPoint(x1 + thumbnailWidth - 1, y1 + thumbnailHeight - 1), IPoint(0, 0),
                       IPoint(thumbnailWidth, thumbnailHeight));
    return true;
}

bool MainWindow::viewScrolled(ICnrScrollEvent&) {
    ICnrCtl::ObjectCursor records(container, ICnrCtl::ObjectCursor::allObjects);
    for (records.setToFirst(); records.isValid(); records.setToNext()) {
        if (auto* record = dynamic_cast<ImageRecord*>(records.current()))
            record->imageCellRect = IRectangle();
    }
    return false;
}

bool MainWindow::sizeChanged(ISizeEvent&) {
    progressIndicator.moveArmToTick(progressTick.load());
    return false;
}

void MainWindow::setProgress(unsigned long done, unsigned long total) {
    const std::uint32_t tick = total == 0 ? 0 : static_cast<std::uint32_t>((10 * done) / total);
    // Callers report every packet or every 1000 bytes, and each move of the arm is a trip to the
    // main thread; the arm has eleven places, so only a change (or a reset to 0) moves it.
    if (progressTick.exchange(tick) == tick && done != 0)
        return;
    progressIndicator.moveArmToTick(tick);
}
