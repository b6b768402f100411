#include "IProfile.h"

#include "IException.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// One line of the file: an entry, or a line kept as it was read (a blank line, a comment, anything
// else it does not understand) and written back unchanged.
struct Line {
    bool entry = false;
    std::string key;
    std::string value;
    std::string kept;
};

// A [section]; one without a header holds the lines before the first section, or those after a
// header it does not understand, which belong to no application.
struct Section {
    std::string name;
    bool header = false;
    std::vector<Line> lines;
};

using Sections = std::vector<Section>;

IAccessError profileError(const std::string& profile, const std::string& what) {
    return IAccessError("Profile \"" + profile + "\": " + what);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string trimmedFront(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    return std::string(text);
}

std::string trimmed(std::string_view text) {
    std::string front = trimmedFront(text);
    while (!front.empty() && isBlank(front.back()))
        front.pop_back();
    return front;
}

Line keptLine(const std::string& text) {
    return Line{false, "", "", text};
}

Sections parse(const std::string& text) {
    Sections sections;
    auto keep = [&](const std::string& line) {
        if (sections.empty())
            sections.emplace_back();
        sections.back().lines.push_back(keptLine(line));
    };
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(position, end - position);
        position = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back(); // a file edited on another system
        const std::string bare = trimmed(line);
        if (bare.empty() || bare.front() == ';' || bare.front() == '#') {
            keep(line);
            continue;
        }
        if (bare.front() == '[') {
            if (bare.back() == ']') {
                sections.push_back(Section{trimmed(bare.substr(1, bare.size() - 2)), true, {}});
            } else {
                sections.emplace_back();
                keep(line);
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        std::string key = equals == std::string::npos ? "" : trimmed(line.substr(0, equals));
        if (key.empty() || sections.empty() || !sections.back().header) {
            keep(line);
            continue;
        }
        sections.back().lines.push_back(
            Line{true, std::move(key), trimmedFront(line.substr(equals + 1)), ""});
    }
    return sections;
}

std::string format(const Sections& sections) {
    std::string text;
    for (const Section& section : sections) {
        if (section.header)
            text += '[' + section.name + "]\n";
        for (const Line& line : section.lines)
            text += (line.entry ? line.key + '=' + line.value : line.kept) + '\n';
    }
    return text;
}

// The application is its first section of that name; a later one of the same name is kept but
// neither read nor written.
Section* findSection(Sections& sections, const std::string& application) {
    for (Section& section : sections)
        if (section.header && section.name == application)
            return &section;
    return nullptr;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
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
    // "a/b.ini" gives "a", "b.ini" gives "." and "/b.ini" gives "/", where cutting at the slash
    // would leave nothing.
    std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string baseNameOf(const std::string& fileName) {
    std::size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// The file the writes replace: the profile itself or, when it is a symbolic link, the file the
// link leads to (which need not exist yet), so that the link stays and keeps reaching it.
std::string writtenFile(const std::string& fileName) {
    std::string path = fileName;
    for (int links = 0; links < 40; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::vector<char> target(256);
        ssize_t length;
        while ((length = ::readlink(path.c_str(), target.data(), target.size())) ==
               static_cast<ssize_t>(target.size()))
            target.resize(target.size() * 2);
        if (length <= 0)
            throw profileError(fileName, std::string("cannot be written: ") + std::strerror(errno));
        std::string next(target.data(), static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : directoryOf(path) + '/' + next;
    }
    throw profileError(fileName, std::string("cannot be written: ") + std::strerror(ELOOP));
}

// A write's temporary file is the written file's name, a dot, six letters or digits and this.
constexpr std::string_view temporarySuffix = ".tmp";

bool isTemporaryOf(const std::string& name, const std::string& baseName) {
    constexpr std::size_t unique = 6;
    if (name.size() != baseName.size() + 1 + unique + temporarySuffix.size() ||
        name.compare(0, baseName.size(), baseName) != 0 || name[baseName.size()] != '.' ||
        name.compare(name.size() - temporarySuffix.size(), temporarySuffix.size(),
                     temporarySuffix) != 0)
        return false;
    for (std::size_t i = baseName.size() + 1; i < baseName.size() + 1 + unique; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

class WriterLock {
public:
    explicit WriterLock(const std::string& fileName) {
        fd_ = ::open(directoryOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            throw profileError(fileName, std::string("cannot be written: ") + std::strerror(errno));
        // A file system without locks still gets its writes, only without the wait.
        int rc;
        while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        held_ = rc == 0;
    }
    ~WriterLock() { ::close(fd_); } // the lock goes with the descriptor
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// With the writer lock held, no other write is under way: a temporary file of this profile is
// what a write killed part-way left behind.
void removeLeftovers(const std::string& writtenName) {
    const std::string baseName = baseNameOf(writtenName);
    std::error_code listing;
    for (std::filesystem::directory_iterator it(directoryOf(writtenName), listing), end;
         !listing && it != end; it.increment(listing)) {
        std::error_code ignored;
        if (isTemporaryOf(it->path().filename().string(), baseName) &&
            it->symlink_status(ignored).type() == std::filesystem::file_type::regular)
            std::filesystem::remove(it->path(), ignored);
    }
}

// The file's text as it is now; a file that does not exist (yet, or any more) is an empty profile.
std::string readText(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        if (errno == ENOENT)
            return std::string();
        throw profileError(fileName, std::string("cannot be read: ") + std::strerror(errno));
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        throw profileError(fileName, "cannot be read");
    return text.str();
}

// Where no temporary file can be made beside the file (a directory the user may not write), the
// file is rewritten in place: not atomic, but the only way to save there. One that fails part-way
// gets its previous text back. False with *error set when it failed.
bool writeInPlace(const std::string& writtenName, const std::string& text,
                  const std::string& previous, int* error) {
    int fd = ::open(writtenName.c_str(), O_WRONLY | O_CLOEXEC); // never creates the file
    if (fd < 0) {
        *error = errno;
        return false;
    }
    auto put = [fd](const std::string& whole) {
        return writeAll(fd, whole) && ::ftruncate(fd, static_cast<off_t>(whole.size())) == 0 &&
               ::fsync(fd) == 0;
    };
    bool ok = put(text);
    if (!ok) {
        *error = errno;
        put(previous);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        *error = errno;
    }
    return ok;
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

    const std::string* value(const std::string& application, const std::string& key) {
        Section* section = findSection(sections, application);
        if (!section)
            return nullptr;
        for (const Line& line : section->lines)
            if (line.entry && line.key == key)
                return &line.value;
        return nullptr;
    }

    // With the mutex held: applies the change now, or gathers it while a batch is open.
    void change(const Change& change) {
        // The parameter hides the method of the same name, so change(sections) runs the edit
        // itself and is no recursion. The edit is applied at once for readers and kept in pending,
        // because commit has to repeat it on the file's content at that time.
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
        const std::string written = writtenFile(fileName);
        WriterLock lock(written);
        const std::string previous = readText(written);
        Sections next = parse(previous);
        for (const Change& change : changes)
            change(next);
        if (lock.held())
            removeLeftovers(written);
        save(written, format(next), previous);
        sections = std::move(next);
    }

    // Writes the whole profile beside the file and renames it over the old one, so the file on
    // disk is always either the old or the new profile.
    void save(const std::string& written, const std::string& text, const std::string& previous) {
        std::string tempName = written + ".XXXXXX" + std::string(temporarySuffix);
        int fd = ::mkstemps(tempName.data(), static_cast<int>(temporarySuffix.size()));
        if (fd < 0) {
            const int temporaryError = errno;
            int error = 0;
            if (writeInPlace(written, text, previous, &error))
                return;
            // A file that is not there cannot be written in place: then the reason is why the
            // temporary file could not be made.
            throw profileError(fileName,
                               std::string("cannot be written: ") +
                                   std::strerror(error == ENOENT ? temporaryError : error));
        }
        struct stat old {};
        mode_t mode = 0644;
        if (::stat(written.c_str(), &old) == 0)
            mode = old.st_mode & 07777;
        ::fchmod(fd, mode);
        bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
        int error = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (ok && ::rename(tempName.c_str(), written.c_str()) != 0) {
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
    data_->sections = parse(readText(data_->fileName)); // a missing file is made by the first write
}

IProfile::IProfile(const IProfile&) = default;
IProfile& IProfile::operator=(const IProfile&) = default;
IProfile::~IProfile() = default;

std::string IProfile::name() const {
    return data_->fileName;
}

namespace {
// Only a null pointer selects the default name; an empty string is taken as given.
std::string applicationOf(const char* given, const std::string& defaultName) {
    return given ? std::string(given) : defaultName;
}
} // namespace

bool IProfile::containsApplication(const char* applicationName) const {
    std::lock_guard lock(data_->mutex);
    return findSection(data_->sections, applicationOf(applicationName, defaultApplication_)) !=
           nullptr;
}

// keyName is tested first because a std::string cannot be built from a null pointer. A null key is
// simply not contained.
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

// The result is copied out while the lock is still held, so a later write cannot affect it. A null
// key raises the same error as a missing one.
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
    const std::string text = elementWithKey(keyName, applicationName);
    const std::string number = trimmed(text); // "x1=5 " typed by hand is still 5
    long value = 0;
    const char* begin = number.data();
    const char* end = number.data() + number.size();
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
    auto blankAtAnEnd = [](const std::string& name) {
        return isBlank(name.front()) || isBlank(name.back());
    };
    if (key.empty() || key.find_first_of("=\r\n") != std::string::npos ||
        std::string_view("[;#").find(key.front()) != std::string_view::npos || blankAtAnEnd(key))
        throw profileError(data_->fileName, "a key cannot be written as \"" + key + "\"");
    if (application.empty() || application.find_first_of("]\r\n") != std::string::npos ||
        blankAtAnEnd(application))
        throw profileError(data_->fileName,
                           "an application cannot be written as \"" + application + "\"");
    if (data.find_first_of("\r\n") != std::string::npos)
        throw profileError(data_->fileName, "the value of key \"" + key + "\" holds a line break");
    // Blanks after "=" are not part of a value, so a value is held without leading ones: what is
    // read now is what is read after reopening.
    const std::string value = trimmedFront(data);
    std::lock_guard lock(data_->mutex);
    data_->change([application, key, value](Sections& sections) {
        Section* section = findSection(sections, application);
        if (!section) {
            if (!sections.empty()) {
                std::vector<Line>& last = sections.back().lines;
                if (last.empty() || last.back().entry || !trimmed(last.back().kept).empty())
                    last.push_back(keptLine("")); // a blank line before the new section
            }
            sections.push_back(Section{application, true, {}});
            section = &sections.back();
        }
        bool replaced = false;
        for (Line& line : section->lines) {
            if (line.entry && line.key == key) {
                line.value = value;
                replaced = true;
            }
        }
        if (!replaced) {
            // After the last entry: comments and blank lines at the end of a section tend to
            // belong to the next one.
            auto lastEntry = std::find_if(section->lines.rbegin(), section->lines.rend(),
                                          [](const Line& line) { return line.entry; });
            section->lines.insert(lastEntry.base(), Line{true, key, value, ""});
        }
    });
    return *this;
}

// Null data is stored as an empty value, written as "key=" and read back as an empty string.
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
        if (Section* section = findSection(sections, application))
            std::erase_if(section->lines,
                          [&](const Line& line) { return line.entry && line.key == key; });
    });
    return *this;
}

// Shares ownership of the data, so the batch may outlive the profile object it was made from. Only
// the step from depth 0 to 1 takes the snapshot; an inner batch must not replace it with a list
// that already holds uncommitted changes.
IProfile::Batch::Batch(IProfile& profile) : data_(profile.data_) {
    std::lock_guard lock(data_->mutex);
    if (data_->batchDepth++ == 0) {
        data_->pending.clear();
        data_->beforeBatch = data_->sections;
    }
}

// After commit() there is nothing to undo, even if commit threw, because done_ is set before the
// write.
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
    // Set first so that a failed write does not make the destructor lower the depth a second time.
    done_ = true;
    std::lock_guard lock(data_->mutex);
    // With two batches open, the inner commit takes the depth from 2 to 1 and leaves its changes
    // queued for the outer one.
    if (--data_->batchDepth > 0)
        return;
    std::vector<Change> changes;
    changes.swap(data_->pending);
    Sections before = std::move(data_->beforeBatch);
    // A batch without writes leaves the file alone and does not create a missing one.
    if (changes.empty())
        return;
    try {
        data_->writeThrough(changes);
    } catch (...) {
        // The memory copy already shows the batch's changes, so after a failed write the snapshot
        // has to be put back.
        data_->sections = std::move(before);
        throw;
    }
}
