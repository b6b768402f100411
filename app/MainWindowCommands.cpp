// The main window's commands (menu bar, keys, pop-up menu, queue counter button) and the rules
// that enable its menu items. No camera work happens here: commands post requests to the camera
// object window and the camera link reports back through updateMenuItems.

#include "MainWindow.h"

#include "Camera.h"
#include "CameraRequest.h"
#include "CameraThread.h"
#include "DebugWindow.h"
#include "ICnrCtl.h"
#include "IPopUpMenu.h"
#include "IThread.h"
#include "ImageRecord.h"
#include "MenuIds.h"
#include "OptionsWindow.h"

namespace {

// The queue counter button sends its own id.
constexpr unsigned long queueButtonCommand = 1006;

} // namespace

Camera* MainWindow::cameraObject() const {
    return cameraThread != nullptr ? cameraThread->camera.load() : nullptr;
}

// A missing camera object counts as not connected, so updateMenuItems and the pop-up menu then
// show the connect item.
bool MainWindow::cameraConnected() const {
    Camera* camera = cameraObject();
    return camera != nullptr && camera->connected.load();
}

bool MainWindow::connectionRequestWaiting() const {
    Camera* camera = cameraObject();
    return camera != nullptr && camera->connectionRequestsWaiting.load() > 0;
}

// A request carries the record's object number, not a pointer to the record. With no camera object
// or no selection nothing is posted.
void MainWindow::postForSelectedRecords(unsigned long request) {
    Camera* camera = cameraObject();
    if (camera == nullptr)
        return;
    // The cast in the loop is unchecked: the container must hold nothing but ImageRecord objects.
    ICnrCtl::ObjectCursor selected(container, ICnrCtl::ObjectCursor::selectedObjects);
    for (selected.setToFirst(); selected.isValid(); selected.setToNext())
        camera->postRequest(request, static_cast<ImageRecord*>(selected.current())->objectNumber);
}

// Derives the purge state from the button. With the text "3" and the latch down, purgeRequests
// becomes true and the menu item is checked and enabled; with "0" there is nothing to purge, so
// the latch is released and the item is unchecked and disabled.
void MainWindow::applyQueueCounterRule() {
    if (queueButton.text() != "0") {
        bool latched = queueButton.latchState();
        if (Camera* camera = cameraObject())
            camera->purgeRequests = latched;
        menuBar.checkItem(purgeItem, latched);
        menuBar.enableItem(purgeItem);
    } else {
        queueButton.releaseLatch();
        queueButton.clearLatchable();
        menuBar.uncheckItem(purgeItem);
        menuBar.disableItem(purgeItem);
    }
}

bool MainWindow::command(ICommandEvent& event) {
    bool handled = true;
    switch (event.commandId()) {
    case connectItem:
    case disconnectItem:
        // Without a camera object nothing is posted, so nothing would enable the items again.
        // A second connect would find the port open and close it under the first one.
        if (Camera* camera = cameraObject();
            camera != nullptr && !connectionRequestWaiting() &&
            !(event.commandId() == connectItem && cameraConnected())) {
            // This must come before the post. The camera link may finish the request and call
            // updateMenuItems at once, and disabling the items after that would leave them
            // disabled.
            disableMenuItems();
            camera->postRequest(
                event.commandId() == connectItem ? connectRequest : disconnectRequest, 0);
        }
        break;
    case transferItem:
        postForSelectedRecords(transferRequest);
        break;
    case colourItem:
        postForSelectedRecords(colourThumbnailRequest);
        break;
    case grayscaleItem:
        postForSelectedRecords(grayscaleThumbnailRequest);
        break;
    case deleteItem:
        postForSelectedRecords(deleteRequest);
        break;
    case selectAllItem: {
        ICnrCtl::ObjectCursor all(container, ICnrCtl::ObjectCursor::allObjects);
        for (all.setToFirst(); all.isValid(); all.setToNext())
            container.setSelected(all.current(), true);
        break;
    }
    case selectNoneItem: {
        ICnrCtl::ObjectCursor selected(container, ICnrCtl::ObjectCursor::selectedObjects);
        for (selected.setToFirst(); selected.isValid(); selected.setToNext())
            container.setSelected(selected.current(), false);
        break;
    }
    // The walk covers all records, not just the selected ones, because unselected records must be
    // reached too: with A selected and B and C not, B and C end up selected.
    case selectToggleItem: {
        ICnrCtl::ObjectCursor all(container, ICnrCtl::ObjectCursor::allObjects);
        for (all.setToFirst(); all.isValid(); all.setToNext())
            container.setSelected(all.current(), !container.isSelected(all.current()));
        break;
    }
    case purgeItem:
        // The button's own click command follows; the rule gives the same answer twice.
        queueButton.click();
        applyQueueCounterRule();
        break;
    case queueButtonCommand:
        applyQueueCounterRule();
        break;
    // The options window clears this pointer when it ends by OK or Cancel. Until then the same
    // window is shown again, with whatever the user has entered so far.
    case optionsItem:
        if (optionsWindow == nullptr)
            optionsWindow = new OptionsWindow(this);
        optionsWindow->show();
        optionsWindow->setFocus();
        break;
    // OK in the options window changes the settings record without calling save(), so accepted
    // options are saved by this separate command.
    case saveOptionsItem:
        settings.save();
        log(std::string("Options saved."));
        break;
    case debugWindowItem:
        toggleDebugWindow();
        break;
    case aboutItem:
        // One box at a time; the About thread clears the pointer when the box is closed.
        if (aboutBox.load() == nullptr) {
            // The pointer must be stored before the thread starts, since showAbout returns at once
            // when it finds null.
            aboutBox.store(new IMessageBox());
            IThread about(*this, &MainWindow::showAbout, IThread::processIsPM());
        }
        break;
    case focusOtherWindowCommand:
        // Tab never moves the focus inside the main window: it goes to the other windows.
        if (DebugWindow* window = debugWindow.load())
            window->setFocus();
        else if (optionsWindow != nullptr)
            optionsWindow->setFocus();
        break;
    default:
        handled = false;
        break;
    }
    // An id without a case above reports false, both in the event and as the return value.
    event.setResult(handled);
    return handled;
}

void MainWindow::updateMenuItems() {
    // The request that disabled the items enables them when it is done.
    if (connectionRequestWaiting()) {
        // The loop covers 1050 to 1064 and stops before purgeItem, whose state belongs to
        // applyQueueCounterRule.
        for (unsigned long item = connectItem; item < purgeItem; ++item)
            menuBar.disableItem(item);
        return;
    }
    bool connected = cameraConnected();
    ICnrCtl::ObjectCursor selected(container, ICnrCtl::ObjectCursor::selectedObjects);
    bool anySelected = selected.setToFirst();
    bool anyRecord = container.objectCount() != 0;
    unsigned type = settings.cameraType;

    menuBar.enableItem(connectItem, !connected);
    menuBar.enableItem(disconnectItem, connected);
    menuBar.enableItem(transferItem, anySelected);
    // Kodak examples with a record selected: the DC210 gets colour, grayscale and delete, the DC25
    // gets colour alone of these three, and the DC120 gets none of them.
    menuBar.enableItem(retrieveThumbnailItem, anySelected && type != kodakDC120);
    menuBar.enableItem(colourItem, anySelected && type != kodakDC120);
    menuBar.enableItem(grayscaleItem, anySelected && type == kodakDC210);
    for (unsigned long item : {selectItem, selectAllItem, selectNoneItem, selectToggleItem})
        menuBar.enableItem(item, anyRecord);
    menuBar.enableItem(deleteItem, anySelected && type != kodakDC120 && type != kodakDC25);
    // These need neither a camera nor a record, but they were disabled along with the rest for a
    // connect or disconnect and would stay so without this loop.
    for (unsigned long item : {optionsItem, saveOptionsItem, debugWindowItem, aboutItem})
        menuBar.enableItem(item, true);
}

// Unlike the loop in updateMenuItems this one includes purgeItem, which applyQueueCounterRule
// enables again.
void MainWindow::disableMenuItems() {
    for (unsigned long item = connectItem; item <= purgeItem; ++item)
        menuBar.disableItem(item);
}

// The event itself is not needed: updateMenuItems reads the selection afresh from the container.
bool MainWindow::selectionChanged(ICnrEmphasisEvent&) {
    updateMenuItems();
    return false;
}

bool MainWindow::popUpMenuRequested(ICnrMenuEvent& event) {
    auto* menu = new IPopUpMenu(&container, popUpMenuId, IMenu::libraryDefaultStyle());
    // Nothing here deletes the menu, so it has to delete itself when its window is destroyed.
    menu->setDeleteObjectOnDestroy();
    if (cameraConnected()) {
        ICnrObj* object = event.menuObject();
        // A click on empty space gives no object. That, like a click on an unselected record,
        // leads to the selection commands instead of the image commands.
        if (object != nullptr && container.isSelected(object)) {
            menu->addText(transferItem, "~Transfer Image\tF4");
            menu->addText(colourItem, "~Colour Thumbnail\tF5");
            menu->addText(grayscaleItem, "~Grayscale Thumbnail\tF6");
            unsigned type = settings.cameraType;
            // The same camera type rules as in updateMenuItems; a change to one needs the same
            // change in the other.
            menu->enableItem(colourItem, type != kodakDC120);
            menu->enableItem(grayscaleItem, type == kodakDC210);
        } else {
            menu->addText(selectAllItem, "Select ~All\tAlt+A");
            menu->addText(selectNoneItem, "Select ~None\tAlt+N");
            menu->addText(selectToggleItem, "Select ~Toggle\tAlt+T");
        }
    } else {
        menu->addText(connectItem, "~Connect\tF2");
        menu->addSeparator();
        menu->addText(optionsItem, "~Options\tAlt+O");
        menu->addText(saveOptionsItem, "~Save Options\tAlt+V");
        // As on the menu bar, while a connect or disconnect is on its way.
        if (connectionRequestWaiting()) {
            for (unsigned long item : {connectItem, optionsItem, saveOptionsItem})
                menu->disableItem(item);
        }
    }
    menu->show(event.mousePosition());
    return true;
}
