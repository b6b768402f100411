/*
 * Attaches handlers to windows and turns general events into calls of typed virtual methods. An
 * attachment is kept twice: in the window's handler list, which names who gets its events, and in
 * a registry from handler to window token, which lets a dying handler find its windows. Each list
 * has its own mutex, and the two are not held together, so no lock order arises. The
 * dispatchHandlerEvent methods pick their event by id or dynamic type, and the default methods
 * return false, meaning not handled.
 */
#include "CommandHandlerBase.h"
#include "ICnrCtl.h"
#include "ICnrDrawHandler.h"
#include "ICnrHandler.h"
#include "ICnrMenuHandler.h"
#include "ICnrObj.h"
#include "KeyHandlerBase.h"
#include "SizeHandlerBase.h"
#include "qt/WindowData.h"

#include <algorithm>
#include <map>

namespace {

// Which windows each handler is attached to, so a handler that goes first detaches itself.
std::mutex registryMutex;
// The map is built on the first call, so handlers that are global objects can attach before this
// file's own globals are set up. Callers hold registryMutex.
std::multimap<IHandler*, std::shared_ptr<WindowToken>>& registry() {
    static std::multimap<IHandler*, std::shared_ptr<WindowToken>> map;
    return map;
}

} // namespace

IHandler::~IHandler() {
    std::vector<std::shared_ptr<WindowToken>> tokens;
    {
        std::lock_guard lock(registryMutex);
        auto range = registry().equal_range(this);
        for (auto it = range.first; it != range.second; ++it)
            tokens.push_back(it->second);
        registry().erase(this);
    }
    // The registry lock is already released here. A token whose window pointer is null is skipped,
    // and the erase takes out repeated attachments to the same window too.
    for (auto& token : tokens) {
        if (IWindow* window = token->window) {
            std::lock_guard lock(window->data().handlersMutex);
            auto& handlers = window->data().handlers;
            handlers.erase(std::remove(handlers.begin(), handlers.end(), this), handlers.end());
        }
    }
}

// Attaching twice makes two entries in both lists, each to be undone by its own
// stopHandlingEventsFor.
IHandler& IHandler::handleEventsFor(IWindow* window) {
    if (!window)
        return *this;
    {
        std::lock_guard lock(window->data().handlersMutex);
        window->data().handlers.push_back(this);
    }
    std::lock_guard lock(registryMutex);
    registry().emplace(this, window->data().token);
    return *this;
}

IHandler& IHandler::stopHandlingEventsFor(IWindow* window) {
    if (!window)
        return *this;
    {
        std::lock_guard lock(window->data().handlersMutex);
        auto& handlers = window->data().handlers;
        // Searched from the back, so the latest attachment goes: with handlers A, B, A, stopping A
        // leaves A, B.
        auto it = std::find(handlers.rbegin(), handlers.rend(), this);
        if (it != handlers.rend())
            handlers.erase(std::next(it).base());
    }
    std::lock_guard lock(registryMutex);
    auto range = registry().equal_range(this);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == window->data().token) {
            registry().erase(it);
            break;
        }
    }
    return *this;
}

IHandler& IHandler::enable(bool enable) {
    enabled_ = enable;
    return *this;
}

bool CommandHandlerBase::dispatchHandlerEvent(IEvent& event) {
    if (event.eventId() != IEvent::command && event.eventId() != IEvent::systemCommand)
        return false;
    ICommandEvent commandEvent(event);
    bool handled =
        event.eventId() == IEvent::command ? command(commandEvent) : systemCommand(commandEvent);
    // The command event is a separate object built from the general one, so its result must be
    // carried back, handled or not.
    event.setResult(commandEvent.result());
    return handled;
}
bool CommandHandlerBase::command(ICommandEvent&) {
    return false;
}
bool CommandHandlerBase::systemCommand(ICommandEvent&) {
    return false;
}

bool KeyHandlerBase::dispatchHandlerEvent(IEvent& event) {
    auto* keyEvent = dynamic_cast<IKeyboardEvent*>(&event);
    return keyEvent && key(*keyEvent);
}
// Key releases are dropped. A press that is both virtual and character goes to virtualKeyPressed
// first, and to characterKeyPressed only if that returned false.
bool KeyHandlerBase::key(IKeyboardEvent& event) {
    if (event.isUpTransition())
        return false;
    if (event.isVirtual() && virtualKeyPressed(event))
        return true;
    return event.isCharacter() && characterKeyPressed(event);
}
bool KeyHandlerBase::virtualKeyPressed(IKeyboardEvent&) {
    return false;
}
bool KeyHandlerBase::characterKeyPressed(IKeyboardEvent&) {
    return false;
}

bool SizeHandlerBase::dispatchHandlerEvent(IEvent& event) {
    auto* sizeEvent = dynamic_cast<ISizeEvent*>(&event);
    return sizeEvent && sizeChanged(*sizeEvent);
}
bool SizeHandlerBase::sizeChanged(ISizeEvent&) {
    return false;
}

bool ICnrHandler::dispatchHandlerEvent(IEvent& event) {
    if (auto* emphasis = dynamic_cast<ICnrEmphasisEvent*>(&event)) {
        // Any emphasis other than selection counts as a cursor change.
        return emphasis->emphasis() == ICnrEmphasisEvent::selection ? selectionChanged(*emphasis)
                                                                    : cursoredChanged(*emphasis);
    }
    if (auto* scroll = dynamic_cast<ICnrScrollEvent*>(&event))
        return viewScrolled(*scroll);
    return false;
}
bool ICnrHandler::selectionChanged(ICnrEmphasisEvent&) {
    return false;
}
bool ICnrHandler::cursoredChanged(ICnrEmphasisEvent&) {
    return false;
}
bool ICnrHandler::viewScrolled(ICnrScrollEvent&) {
    return false;
}

bool ICnrDrawHandler::dispatchHandlerEvent(IEvent& event) {
    auto* draw = dynamic_cast<ICnrDrawItemEvent*>(&event);
    return draw && drawDetailsCell(*draw);
}
bool ICnrDrawHandler::drawDetailsCell(ICnrDrawItemEvent&) {
    return false;
}

bool ICnrMenuHandler::dispatchHandlerEvent(IEvent& event) {
    auto* menu = dynamic_cast<ICnrMenuEvent*>(&event);
    return menu && popUpMenuRequested(*menu);
}
bool ICnrMenuHandler::popUpMenuRequested(ICnrMenuEvent&) {
    return false;
}
