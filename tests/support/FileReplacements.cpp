#include "FileReplacements.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>

FileNameEvents fileNameEventsDuring(const std::filesystem::path& directory, const std::string& name,
                                    const std::function<void()>& action) {
    int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Identical events in a row are merged into one: the creations of the temporary files in
    // between keep each replacement apart.
    if (watcher < 0 ||
        ::inotify_add_watch(watcher, directory.c_str(),
                            IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE | IN_MODIFY) < 0)
        throw std::runtime_error("cannot watch " + directory.string());
    action();
    FileNameEvents events;
    alignas(inotify_event) char buffer[65536];
    for (;;) {
        ssize_t n = ::read(watcher, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (char* at = buffer; at < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            if (event->len > 0 && name == event->name) {
                if ((event->mask & IN_MOVED_TO) != 0)
                    ++events.putInPlace;
                if ((event->mask & (IN_CREATE | IN_MODIFY)) != 0)
                    ++events.writtenInPlace;
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watcher);
    return events;
}

int fileReplacementsDuring(const std::filesystem::path& directory, const std::string& name,
                           const std::function<void()>& action) {
    return fileNameEventsDuring(directory, name, action).putInPlace;
}
