#pragma once

#include <memory>
#include <string>

// A profile file: a readable INI file with one [section] per application and key=value lines.
// Names and values are kept verbatim (blanks, "=", backslashes and leading blanks in values stay);
// integers are decimal text. The file is read when the profile is opened and rewritten after
// every change, atomically (a temporary file beside it, then a rename), so an interrupted save
// leaves the previous file whole.
//
// Every failure raises IAccessError, the profile error: a missing application or key, a value
// that is not a decimal integer where one is read, a file that is not INI, a file that cannot be
// read or written (then the file on disk and the profile in memory stay as they were), and a
// name or value the file cannot hold (a line break; "=" in a key; a key or application starting
// with "[").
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
    IProfile& deleteElementWithApplication(const char* applicationName = 0);

private:
    struct Data;
    std::shared_ptr<Data> data_;
    std::string defaultApplication_;
};
