#pragma once

#include <exception>
#include <string>
#include <vector>

// The class library's exception: a stack of texts, the newest at index 0, plus an error id.
// Camera and application code catch IException at the top of a thread and show text(0).
class IException : public std::exception {
public:
    explicit IException(const std::string& text, unsigned long errorId = 0);
    ~IException() override;

    // The text at the given index, 0 being the newest; empty beyond the last.
    std::string text(unsigned long indexFromTop = 0) const;
    unsigned long textCount() const { return texts_.size(); }
    unsigned long errorId() const { return errorId_; }
    const char* what() const noexcept override;

private:
    std::vector<std::string> texts_; // newest last
    unsigned long errorId_ = 0;
};

// A request that the object cannot carry out in its state (a closed window, no application).
class IInvalidRequest : public IException {
public:
    using IException::IException;
};

// An argument out of range.
class IInvalidParameter : public IException {
public:
    using IException::IException;
};

// The profile error: a missing application or key, a value that is not a number where an integer
// is read, a profile file that is not INI, or a profile that cannot be written.
class IAccessError : public IException {
public:
    using IException::IException;
};
