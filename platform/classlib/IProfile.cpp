#include "IProfile.h"

#include "IException.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Section = std::vector<std::pair<std::string, std::string>>;
using Sections = std::vector<std::pair<std::string, Section>>;

IAccessError profileError(const std::string& profile, const std::string& what) {
    return IAccessError("Profile \"" + profile + "\": " + what);
}

Sections parse(const std::string& profile, const std::string& text) {
    Sections sections;
    std::size_t lineNumber = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(position, end - position);
        position = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back(); // a file edited on another system
        if (line.empty())
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                throw profileError(profile,
                                   "not an INI file (line " + std::to_string(lineNumber) + ")");
            sections.emplace_back(line.substr(1, line.size() - 2), Section());
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string::npos || sections.empty())
            throw profileError(profile,
                               "not an INI file (line " + std::to_string(lineNumber) + ")");
        sections.back().second.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return sections;
}

std::string format(const Sections& sections) {
    std::string text;
    for (const auto& [application, section] : sections) {
        if (!text.empty())
            text += '\n';
        text += '[' + application + "]\n";
        for (const auto& [key, value] : section)
            text += key + '=' + value + '\n';
    }
    return text;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The directory that holds the file: writers of any process lock it while they read, change and
// replace the file, so that no write works on a copy another one is about to replace.
std::string directoryOf(const std::string& fileName) {
    std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

class WriterLock {
public:
    explicit WriterLock(const std::string& fileName) {
        fd_ = ::open(directoryOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            throw profileError(fileName, std::string("cannot be written: ") + std::strerror(errno));
        // A file system without locks still gets its writes, only without the wait.
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~WriterLock() { ::close(fd_); } // the lock goes with the descriptor
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

private:
    int fd_ = -1;
};

// The file as it is now; a file that does not exist (yet, or any more) is an empty profile.
Sections readFile(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        if (errno == ENOENT)
            return Sections();
        throw profileError(fileName, std::string("cannot be read: ") + std::strerror(errno));
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        throw profileError(fileName, "cannot be read");
    return parse(fileName, text.str());
}

using Change = std::function<void(Sections&)>;

} // namespace

struct IProfile::Data {
    std::string fileName;
    std::mutex mutex;
    Sections sections;
    // An open batch: its depth, the changes it gathered and the copy to return to if it is given
    // up.
    int batchDepth = 0;
    std::vector<Change> pending;
    Sections beforeBatch;

    Section* find(const std::string& application) {
        for (auto& [name, section] : sections)
            if (name == application)
                return &section;
        return nullptr;
    }
    const std::string* value(const std::string& application, const std::string& key) {
        Section* section = find(application);
        if (!section)
            return nullptr;
        for (auto& [name, text] : *section)
            if (name == key)
                return &text;
        return nullptr;
    }

    // With the mutex held: applies the change now, or gathers it while a batch is open.
    void change(const Change& change) {
        if (batchDepth > 0) {
            change(sections);
            pending.push_back(change);
            return;
        }
        writeThrough({change});
    }

    // With the mutex held: the changes applied to the file as it is now, put in place in one
    // replacement. On failure the file and the copy in memory stay as they were.
    void writeThrough(const std::vector<Change>& changes) {
        WriterLock lock(fileName);
        Sections next = readFile(fileName);
        for (const Change& change : changes)
            change(next);
        save(next);
        sections = std::move(next);
    }

    // Writes the whole profile beside the file and renames it over the old one, so the file on
    // disk is always either the old or the new profile.
    void save(const Sections& next) {
        std::string text = format(next);
        std::string temporary = fileName + ".XXXXXX";
        std::vector<char> pattern(temporary.begin(), temporary.end());
        pattern.push_back('\0');
        int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            throw profileError(fileName, std::string("cannot be written: ") + std::strerror(errno));
        std::string tempName(pattern.data());
        struct stat old {};
        mode_t mode = 0644;
        if (::stat(fileName.c_str(), &old) == 0)
            mode = old.st_mode & 07777;
        ::fchmod(fd, mode);
        bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
        int error = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (ok && ::rename(tempName.c_str(), fileName.c_str()) != 0) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            ::unlink(tempName.c_str());
            throw profileError(fileName, std::string("cannot be written: ") + std::strerror(error));
        }
    }
};

IProfile::IProfile(const char* profileName) : data_(std::make_shared<Data>()) {
    data_->fileName = profileName ? profileName : "";
    data_->sections = readFile(data_->fileName); // a missing file is created on the first write
}

IProfile::IProfile(const IProfile&) = default;
IProfile& IProfile::operator=(const IProfile&) = default;
IProfile::~IProfile() = default;

std::string IProfile::name() const {
    return data_->fileName;
}

namespace {
std::string applicationOf(const char* given, const std::string& defaultName) {
    return given ? std::string(given) : defaultName;
}
} // namespace

bool IProfile::containsApplication(const char* applicationName) const {
    std::lock_guard lock(data_->mutex);
    return data_->find(applicationOf(applicationName, defaultApplication_)) != nullptr;
}

bool IProfile::containsKeyName(const char* keyName, const char* applicationName) const {
    std::lock_guard lock(data_->mutex);
    return keyName &&
           data_->value(applicationOf(applicationName, defaultApplication_), keyName) != nullptr;
}

IProfile& IProfile::setDefaultApplicationName(const char* applicationName) {
    defaultApplication_ = applicationName ? applicationName : "";
    return *this;
}

std::string IProfile::defaultApplicationName() const {
    return defaultApplication_;
}

std::string IProfile::elementWithKey(const char* keyName, const char* applicationName) const {
    std::string application = applicationOf(applicationName, defaultApplication_);
    std::lock_guard lock(data_->mutex);
    const std::string* value = keyName ? data_->value(application, keyName) : nullptr;
    if (!value)
        throw profileError(data_->fileName, "no key \"" + std::string(keyName ? keyName : "") +
                                                "\" in application \"" + application + "\"");
    return *value;
}

long IProfile::integerWithKey(const char* keyName, const char* applicationName) const {
    std::string text = elementWithKey(keyName, applicationName);
    long value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    auto [last, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || last != end || begin == end)
        throw profileError(data_->fileName, "the value of key \"" + std::string(keyName) +
                                                "\" is not an integer: \"" + text + "\"");
    return value;
}

IProfile& IProfile::addOrReplaceElementWithKey(const char* keyName, const std::string& data,
                                               const char* applicationName) {
    std::string application = applicationOf(applicationName, defaultApplication_);
    std::string key = keyName ? keyName : "";
    // What the file could not read back the same is refused rather than written.
    if (key.empty() || key.find_first_of("=\r\n") != std::string::npos || key.front() == '[')
        throw profileError(data_->fileName, "a key cannot be written as \"" + key + "\"");
    if (application.empty() || application.find_first_of("]\r\n") != std::string::npos)
        throw profileError(data_->fileName,
                           "an application cannot be written as \"" + application + "\"");
    if (data.find_first_of("\r\n") != std::string::npos)
        throw profileError(data_->fileName, "the value of key \"" + key + "\" holds a line break");
    std::lock_guard lock(data_->mutex);
    data_->change([application, key, data](Sections& sections) {
        Section* section = nullptr;
        for (auto& [name, entries] : sections)
            if (name == application)
                section = &entries;
        if (!section) {
            sections.emplace_back(application, Section());
            section = &sections.back().second;
        }
        bool replaced = false;
        for (auto& [name, value] : *section) {
            if (name == key) {
                value = data;
                replaced = true;
            }
        }
        if (!replaced)
            section->emplace_back(key, data);
    });
    return *this;
}

IProfile& IProfile::addOrReplaceElementWithKey(const char* keyName, const char* data,
                                               const char* applicationName) {
    return addOrReplaceElementWithKey(keyName, std::string(data ? data : ""), applicationName);
}

IProfile& IProfile::addOrReplaceElementWithKey(const char* keyName, long data,
                                               const char* applicationName) {
    return addOrReplaceElementWithKey(keyName, std::to_string(data), applicationName);
}

IProfile& IProfile::deleteElementWithKey(const char* keyName, const char* applicationName) {
    std::string application = applicationOf(applicationName, defaultApplication_);
    if (!keyName)
        return *this;
    std::string key = keyName;
    std::lock_guard lock(data_->mutex);
    data_->change([application, key](Sections& sections) {
        for (auto& [name, section] : sections) {
            if (name == application)
                std::erase_if(section, [&](const auto& entry) { return entry.first == key; });
        }
    });
    return *this;
}

IProfile::Batch::Batch(IProfile& profile) : data_(profile.data_) {
    std::lock_guard lock(data_->mutex);
    if (data_->batchDepth++ == 0) {
        data_->pending.clear();
        data_->beforeBatch = data_->sections;
    }
}

IProfile::Batch::~Batch() {
    if (done_)
        return;
    std::lock_guard lock(data_->mutex);
    if (--data_->batchDepth == 0) {
        data_->sections = std::move(data_->beforeBatch);
        data_->pending.clear();
    }
}

void IProfile::Batch::commit() {
    if (done_)
        return;
    done_ = true;
    std::lock_guard lock(data_->mutex);
    if (--data_->batchDepth > 0)
        return;
    std::vector<Change> changes;
    changes.swap(data_->pending);
    Sections before = std::move(data_->beforeBatch);
    if (changes.empty())
        return;
    try {
        data_->writeThrough(changes);
    } catch (...) {
        data_->sections = std::move(before);
        throw;
    }
}
