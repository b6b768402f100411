#pragma once

#include <memory>
#include <string>

// A profile file: a readable INI file with one [section] per application and key=value lines, as
// a person may keep it by hand. Blanks around keys and section names and between "=" and the value
// are not part of them; otherwise values are kept verbatim (inner and trailing blanks, "=",
// backslashes); integers are decimal text. Comment lines (";" or "#") and lines it does not
// understand are skipped when read and kept as they are when the file is written; so are the
// entries after a section header it cannot read, and a later section of a name seen before (an
// application is its first section). The file is read when the profile is opened; reads answer
// from that copy. A write takes the file as it is at that moment (another instance or the user may
// have changed it since), changes only what it writes and puts the result in place atomically (a
// temporary file beside it, then a rename; a symbolic link is followed to the file it leads to, in
// whose directory the temporary file is made), so an interrupted save leaves the previous file
// whole and nothing written by others in the meantime is lost. Where no temporary file can be made
// (a directory the user may not write), the file is rewritten in place instead. Writers in other
// processes wait for one another (an advisory lock on the file's directory); the copy in memory is
// then the file as this write left it, and a write removes the temporary files of this profile
// that writes killed part-way left behind.
//
// Every failure raises IAccessError, the profile error: a missing application or key, a value
// that is not a decimal integer where one is read, a file that cannot be read or written (then
// the file on disk and the profile in memory stay as they were), and a name or value the file
// cannot hold the same (a line break; "=" in a key; a key starting with "[", ";" or "#"; blanks at
// either end of a key or an application name; "]" in an application name). A value's leading
// blanks cannot be held: they are dropped when it is written.
//
// Copies share the same open profile (the settings record keeps a copy of the main window's);
// each copy has its own default application name. Safe to use from several threads.
class IProfile {
public:
    // Opens the file; a file that does not exist yet starts empty and is created on the first
    // write.
    explicit IProfile(const char* profileName);
    IProfile(const IProfile&);
    IProfile& operator=(const IProfile&);
    ~IProfile();

    std::string name() const;

    bool containsApplication(const char* applicationName) const;
    // applicationName 0 means the default application name.
    bool containsKeyName(const char* keyName, const char* applicationName = 0) const;

    IProfile& setDefaultApplicationName(const char* applicationName);
    std::string defaultApplicationName() const;

    long integerWithKey(const char* keyName, const char* applicationName = 0) const;
    std::string elementWithKey(const char* keyName, const char* applicationName = 0) const;

    IProfile& addOrReplaceElementWithKey(const char* keyName, const std::string& data,
                                         const char* applicationName = 0);
    IProfile& addOrReplaceElementWithKey(const char* keyName, const char* data,
                                         const char* applicationName = 0);
    IProfile& addOrReplaceElementWithKey(const char* keyName, long data,
                                         const char* applicationName = 0);
    IProfile& addOrReplaceElementWithKey(const char* keyName, int data,
                                         const char* applicationName = 0) {
        return addOrReplaceElementWithKey(keyName, static_cast<long>(data), applicationName);
    }
    IProfile& addOrReplaceElementWithKey(const char* keyName, unsigned long data,
                                         const char* applicationName = 0) {
        return addOrReplaceElementWithKey(keyName, static_cast<long>(data), applicationName);
    }
    IProfile& addOrReplaceElementWithKey(const char* keyName, unsigned int data,
                                         const char* applicationName = 0) {
        return addOrReplaceElementWithKey(keyName, static_cast<long>(data), applicationName);
    }

    IProfile& deleteElementWithKey(const char* keyName, const char* applicationName = 0);

    struct Data;

    // Gathers the writes made through the profile and its copies, on any thread, while it is
    // open: reads see them at once, and commit() puts them all in the file in one replacement. A
    // batch opened while another is open joins it; only the outermost one writes. One that ends
    // without commit() (an exception on the way) writes nothing and takes its changes back.
    class Batch {
    public:
        explicit Batch(IProfile& profile);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Raises the profile error when the file cannot be written; the file and the profile in
        // memory then stay as they were before the batch.
        void commit();

    private:
        std::shared_ptr<Data> data_;
        bool done_ = false;
    };

private:
    std::shared_ptr<Data> data_;
    std::string defaultApplication_;
};
