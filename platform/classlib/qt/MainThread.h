#pragma once

// The main (window) thread and the synchronous hop onto it.

#include "qt/MessageQueue.h"

#include <exception>
#include <functional>
#include <memory>

// Creates the Qt application on the calling thread if there is none; that thread becomes the
// main thread. Throws IInvalidRequest when called first on another thread than Qt's own.
void ensureApplication();
bool applicationExists();
bool onMainThread();
std::shared_ptr<MessageQueue> mainQueue();

// Runs the function on the main thread and waits for it; at once when already there or when no
// window system exists. The function is dropped (and the caller released) when the main
// thread's queue is gone. An exception thrown on the main thread is rethrown to the caller.
// Returns false when dropped.
bool runOnMainThread(const std::function<void()>& function);
// Queues the function for the main thread without waiting.
void postToMainThread(std::function<void()> function);
// On the main thread, once the application exists: carries out what is queued for it, and what
// arrives, until done() holds. Qt's own events wait meanwhile.
void serveMainQueueUntil(const std::function<bool()>& done);
