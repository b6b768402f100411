/*
 * Draws a horizontal progress bar with two tick scales and lets callers set the arm by tick
 * number. The public methods change fields of a ProgressWidget through withWidget and then request
 * a repaint; paintEvent works out all positions from those fields and the current size. Tick
 * lengths and arm moves apply to the selected scale, so selectScale has to be called before them.
 */
#include "IProgressIndicator.h"

#include "qt/Widgets.h"
#include "qt/WindowData.h"

#include <QPainter>

namespace {
constexpr int margin = 4;
constexpr int armWidth = 6;
} // namespace

// The shaft is centred vertically, so the longest tick of either scale is reserved on both sides:
// a breadth of 20 and a longest tick of 10 give 20 + 20 + 8 = 48. The width allows 4 pixels per
// tick, so 11 ticks need 44 + 8 = 52; fewer than two ticks count as two.
QSize ProgressWidget::minimumSizeHint() const {
    unsigned long longest = 0;
    for (const ScaleData& scale : scales)
        for (unsigned long length : scale.lengths)
            longest = std::max(longest, length);
    const int height = static_cast<int>(shaftBreadth + 2 * longest) + 2 * margin;
    const unsigned long ticks = std::max(scales[0].ticks, scales[1].ticks);
    return QSize(static_cast<int>(std::max<unsigned long>(ticks, 2) * 4) + 2 * margin, height);
}

void ProgressWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int shaft = static_cast<int>(shaftBreadth);
    const int top = (height() - shaft) / 2;
    const QRect shaftRect(margin, top, width() - 2 * margin, shaft);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(palette().color(QPalette::Base));
    // With a one-pixel pen drawRect reaches one pixel beyond the rectangle at the right and
    // bottom, hence the reduction.
    painter.drawRect(shaftRect.adjusted(0, 0, -1, -1));
    const ScaleData& scale = scales[selected];
    const unsigned long ticks = scale.ticks;
    // Puts the first tick on the shaft's left pixel and the last on its right one. For a width of
    // 101 and 11 ticks, tick 5 lies at 5 * 100 / 10 = 50 from the left. Below two ticks the
    // divisor would be zero or wrap around, so the left edge is used.
    auto tickX = [&](unsigned long tick) {
        if (ticks < 2)
            return shaftRect.left();
        return shaftRect.left() + static_cast<int>(tick * (shaftRect.width() - 1) / (ticks - 1));
    };
    // Scale 1 above the shaft, scale 2 below it.
    for (int s = 0; s < 2; ++s) {
        const ScaleData& each = scales[s];
        for (unsigned long tick = 0; tick < each.ticks; ++tick) {
            const int length =
                static_cast<int>(tick < each.lengths.size() ? each.lengths[tick] : 0);
            if (length == 0)
                continue;
            const int x = each.ticks < 2
                              ? shaftRect.left()
                              : shaftRect.left() + static_cast<int>(tick * (shaftRect.width() - 1) /
                                                                    (each.ticks - 1));
            // Ticks start one pixel outside the shaft and are exactly length pixels long, leaving
            // its frame intact.
            if (s == 0)
                painter.drawLine(x, shaftRect.top() - length, x, shaftRect.top() - 1);
            else
                painter.drawLine(x, shaftRect.bottom() + 1, x, shaftRect.bottom() + length);
        }
    }
    if (ticks > 0) {
        // The tick is limited again here because selectScale leaves armTick as it was: tick 9 on a
        // scale of 5 ticks is drawn at tick 4. A selected scale without ticks shows no arm.
        const int x = tickX(std::min(armTick, ticks - 1));
        QRect filled(shaftRect.left() + 1, shaftRect.top() + 1, x - shaftRect.left(),
                     shaftRect.height() - 2);
        painter.fillRect(filled, palette().color(QPalette::Highlight));
        // The arm is 6 pixels wide around x, from x - 3 to x + 2, and is painted last so that it
        // covers the end of the filled part.
        painter.fillRect(QRect(x - armWidth / 2, shaftRect.top(), armWidth, shaftRect.height()),
                         palette().color(QPalette::Button).darker(130));
    }
}

IProgressIndicator::IProgressIndicator(unsigned long id, IWindow* parent, IWindow* owner,
                                       const IRectangle& initial, unsigned long scale1Ticks,
                                       unsigned long scale1Spacing, unsigned long scale2Ticks,
                                       unsigned long scale2Spacing, const Style& style) {
    ensureApplication();
    data().id = id;
    data().parent = parent;
    data().owner = owner ? owner : parent;
    // Qt widgets may be created only on the main thread.
    runOnMainThread([&] {
        auto* widget = new ProgressWidget(widgetOf(parent));
        attachWidget(this, widget);
        // The tick lengths start at zero and paintEvent skips those, so no tick marks appear until
        // setTickLength is called.
        widget->scales[0] = {scale1Ticks, scale1Spacing, std::vector<unsigned long>(scale1Ticks)};
        widget->scales[1] = {scale2Ticks, scale2Spacing, std::vector<unsigned long>(scale2Ticks)};
        widget->snap = style.contains(snapToTickMark);
        // The rectangle counts y upwards and Qt counts it downwards, so the conversion needs the
        // container's height. An empty rectangle leaves the widget's geometry as Qt set it.
        if (!initial.isEmpty())
            widget->setGeometry(toQtRect(initial, containerHeight(widget)));
        widget->setVisible(style.contains(visible));
    });
}

IProgressIndicator::~IProgressIndicator() {
    releaseWidget(this);
}

IProgressIndicator& IProgressIndicator::selectScale(Scale scale) {
    withWidget<ProgressWidget>(this, [&](ProgressWidget* w) {
        w->selected = scale == scale2 ? 1 : 0;
        w->update();
    });
    return *this;
}

IProgressIndicator::Scale IProgressIndicator::selectedScale() const {
    Scale result = scale1;
    withWidget<ProgressWidget>(this,
                               [&](ProgressWidget* w) { result = w->selected ? scale2 : scale1; });
    return result;
}

// Only snapToTickMark has an effect; other flags are ignored.
IProgressIndicator& IProgressIndicator::setStyleFlag(const Style& flag, bool on) {
    withWidget<ProgressWidget>(this, [&](ProgressWidget* w) {
        if (flag.contains(snapToTickMark))
            w->snap = on;
    });
    return *this;
}

IProgressIndicator& IProgressIndicator::setShaftBreadth(unsigned long pixels) {
    withWidget<ProgressWidget>(this, [&](ProgressWidget* w) {
        w->shaftBreadth = pixels;
        // The breadth enters minimumSizeHint, so layouts have to be told to ask again; update()
        // alone would only repaint at the old size.
        w->updateGeometry();
        w->update();
    });
    return *this;
}

unsigned long IProgressIndicator::shaftBreadth() const {
    unsigned long result = 0;
    withWidget<ProgressWidget>(this, [&](ProgressWidget* w) { result = w->shaftBreadth; });
    return result;
}

IProgressIndicator& IProgressIndicator::setTickLength(unsigned long length) {
    withWidget<ProgressWidget>(this, [&](ProgressWidget* w) {
        for (unsigned long& each : w->scales[w->selected].lengths)
            each = length;
        w->updateGeometry();
        w->update();
    });
    return *this;
}

// Ticks are numbered from 0, and a number past the end changes no length.
IProgressIndicator& IProgressIndicator::setTickLength(unsigned long tickNumber,
                                                      unsigned long length) {
    withWidget<ProgressWidget>(this, [&](ProgressWidget* w) {
        auto& lengths = w->scales[w->selected].lengths;
        if (tickNumber < lengths.size())
            lengths[tickNumber] = length;
        w->updateGeometry();
        w->update();
    });
    return *this;
}

// A tick number out of range gives 0, the same answer as for a tick that is not drawn.
unsigned long IProgressIndicator::tickLength(unsigned long tickNumber) const {
    unsigned long result = 0;
    withWidget<ProgressWidget>(this, [&](ProgressWidget* w) {
        const auto& lengths = w->scales[w->selected].lengths;
        if (tickNumber < lengths.size())
            result = lengths[tickNumber];
    });
    return result;
}

// Answers for the scale passed in, whichever one is selected.
unsigned long IProgressIndicator::numberOfTicks(Scale scale) const {
    unsigned long result = 0;
    withWidget<ProgressWidget>(
        this, [&](ProgressWidget* w) { result = w->scales[scale == scale2 ? 1 : 0].ticks; });
    return result;
}

IProgressIndicator& IProgressIndicator::moveArmToTick(unsigned long tickNumber) {
    withWidget<ProgressWidget>(this, [&](ProgressWidget* w) {
        // The test for zero keeps ticks - 1 from wrapping to a huge unsigned value. With 11 ticks,
        // a request for 50 ends at 10.
        const unsigned long ticks = w->scales[w->selected].ticks;
        // Past the last tick the arm rests on the last one.
        w->armTick = ticks == 0 ? 0 : std::min(tickNumber, ticks - 1);
        w->update();
    });
    return *this;
}

// The arm's position as a tick number counted from 0, not as a distance in pixels.
unsigned long IProgressIndicator::armTickOffset() const {
    unsigned long result = 0;
    withWidget<ProgressWidget>(this, [&](ProgressWidget* w) { result = w->armTick; });
    return result;
}
