#include "IException.h"

IException::IException(const std::string& text, unsigned long errorId)
    : texts_{text}, errorId_(errorId) {}

IException::~IException() = default;

std::string IException::text(unsigned long indexFromTop) const {
    if (indexFromTop >= texts_.size())
        return std::string();
    // Of three texts, index 0 reads element 2 and index 2 reads element 0.
    return texts_[texts_.size() - 1 - indexFromTop];
}

const char* IException::what() const noexcept {
    return texts_.back().c_str();
}
