#pragma once

#include "ITextControl.h"

// A one-line entry field.
class IEntryField : public ITextControl {
public:
    static constexpr Style readOnly{0x0001};
    static constexpr Style margin{0x0002};
    static constexpr Style autoScroll{0x0004};
    static constexpr Style leftAlign{0x0000};
    static Style defaultStyle() { return visible | margin | autoScroll | tabStop; }

    IEntryField(unsigned long id, IWindow* parent, IWindow* owner,
                const IRectangle& initial = IRectangle(), const Style& style = defaultStyle());
    // Wraps the control with this id on a page loaded from a dialog template.
    IEntryField(unsigned long id, IWindow* parent);
    ~IEntryField() override;

    // From another thread, the text of a read-only field is the field's text at once and
    // reaches the screen within a fifth of a second; the caller does not wait for the screen.
    IEntryField& setText(const std::string& text) override;

    // The most characters the field holds; a longer text is cut there.
    IEntryField& setLimit(unsigned long characters);
    unsigned long limit() const;
    // Read-only on (disableDataUpdate) or off.
    IEntryField& enableDataUpdate(bool update = true);
    IEntryField& disableDataUpdate() { return enableDataUpdate(false); }
    bool isWriteable() const;
};
