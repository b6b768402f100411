#pragma once

#include "IBase.h"

#include <functional>
#include <memory>
#include <string>

class ICnrObj;
class ICnrCtl;

// A details-view column. A text column is bound to a getter that returns the record's text for
// this column (called on the main thread while painting); a column without getter is the
// record's icon part, which only the owner-draw hook fills.
class IContainerColumn {
public:
    using TextGetter = std::function<std::string(const ICnrObj&)>;
    using HeadingStyle = IBitFlag;
    using DataStyle = IBitFlag;
    static constexpr IBitFlag centeredHorizontally{0x0001};
    static constexpr IBitFlag centeredVertically{0x0002};
    static constexpr IBitFlag leftAligned{0x0004};
    static constexpr IBitFlag rightAligned{0x0008};
    static constexpr IBitFlag text{0x0010};
    static constexpr IBitFlag readOnly{0x0020};
    static constexpr IBitFlag verticalSeparator{0x0040};
    static constexpr IBitFlag horizontalSeparator{0x0080};
    static HeadingStyle defaultHeadingStyle() {
        return centeredHorizontally | centeredVertically | text | readOnly;
    }
    static DataStyle defaultDataStyle() {
        return leftAligned | centeredVertically | text | readOnly | verticalSeparator |
               horizontalSeparator;
    }

    explicit IContainerColumn(TextGetter getter = TextGetter(),
                              const HeadingStyle& headingStyle = defaultHeadingStyle(),
                              const DataStyle& dataStyle = defaultDataStyle());
    IContainerColumn(const IContainerColumn&) = delete;
    IContainerColumn& operator=(const IContainerColumn&) = delete;
    virtual ~IContainerColumn();

    IContainerColumn& setHeadingText(const std::string& heading);
    std::string headingText() const;
    // Width in pixels; 0 lets the container size the column to its contents.
    IContainerColumn& setDisplayWidth(unsigned long pixels);
    unsigned long displayWidth() const;

    bool isIconColumn() const;
    std::string textOf(const ICnrObj& object) const;
    HeadingStyle headingStyle() const;
    DataStyle dataStyle() const;
    ICnrCtl* container() const;

    struct Data;
    Data& data() const { return *data_; }

private:
    std::unique_ptr<Data> data_;
};
