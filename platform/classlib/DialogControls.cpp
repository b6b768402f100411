// Pages loaded from dialog templates, the controls wrapped on them by id, the notebook, the set
// canvas, the system menu's Close item and the control notification handlers.

#include "EditHandlerBase.h"
#include "FocusHandlerBase.h"
#include "ICheckBox.h"
#include "IComboBox.h"
#include "IDialogTemplate.h"
#include "IEntryField.h"
#include "IException.h"
#include "IFrameWindow.h"
#include "INotebook.h"
#include "IPushButton.h"
#include "ISetCanvas.h"
#include "IStaticText.h"
#include "ISystemMenu.h"
#include "ITextSpinButton.h"
#include "SelectHandlerBase.h"
#include "qt/ControlText.h"
#include "qt/Widgets.h"
#include "qt/WindowData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace {

// Held by add and find around each use of the map, which may be reached from more than one thread.
std::mutex templatesMutex;
// A local static is built on the first call, so a template can be registered even while other
// global objects are still being initialized.
std::map<unsigned long, IDialogTemplate>& templates() {
    static std::map<unsigned long, IDialogTemplate> map;
    return map;
}

// Offers a notification to the handlers of the control's window, if it is wrapped.
void notify(QObject* widget, IControlEvent::Notification notification) {
    // The window is looked up at the moment of the signal. A control nobody has wrapped yet has
    // none, and its notification is dropped; once wrapControl has attached a window, the same
    // connection starts to deliver.
    if (IWindow* window = windowOfWidget(widget)) {
        IControlEvent event(window, notification);
        window->dispatch(event);
    }
}

// One shared event filter turns Qt focus changes of the template controls into focus
// notifications. It keeps no state per control, since the watched object itself leads to the
// window.
class FocusWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A pop-up menu of the control itself (an entry field's context menu) borrows the focus
        // and gives it back: the control has not lost it.
        if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
            static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
            return false;
        if (event->type() == QEvent::FocusIn)
            notify(watched, IControlEvent::focusGained);
        else if (event->type() == QEvent::FocusOut)
            notify(watched, IControlEvent::focusLost);
        // False lets the event go on to the widget, which still has to draw its cursor or focus
        // frame.
        return false;
    }
};
FocusWatcher* focusWatcher() {
    // Made on first use and kept for the life of the program, so no widget outlives its filter. Qt
    // requires a filter to live in the thread of the objects it watches, so the first call must
    // come from the thread that owns the widgets.
    static FocusWatcher* watcher = new FocusWatcher;
    return watcher;
}

// The kind that does not check itself leaves its check mark to the program.
class CheckBoxWidget : public QCheckBox {
public:
    CheckBoxWidget(bool autoCheck, QWidget* parent) : QCheckBox(parent), autoCheck_(autoCheck) {}

protected:
    // Qt calls this on a click before it emits clicked(). Skipping the base call leaves the mark
    // as it was, yet the signal still comes, so the program gets its select notification and can
    // set the mark through ICheckBox::select.
    void nextCheckState() override {
        if (autoCheck_)
            QCheckBox::nextCheckState();
    }

private:
    bool autoCheck_;
};

// A spin box over a list of texts: the number Qt counts up and down is an index into items, and
// the overrides below translate between index and text.
class TextSpinWidget : public QSpinBox {
public:
    // Qt turns a maximum below the minimum into the minimum, so the empty list has the single
    // value 0, for which textFromValue gives an empty string.
    explicit TextSpinWidget(QWidget* parent) : QSpinBox(parent) { setRange(0, -1); }
    void setReadOnlyText(bool readOnly) { lineEdit()->setReadOnly(readOnly); }
    void add(const QString& text) {
        items.push_back(text);
        // The range has to follow the list: a third item makes it 0 to 2, so stepping cannot leave
        // the items.
        setRange(0, static_cast<int>(items.size()) - 1);
        // Widening the range does not change the value, so Qt does not redraw the text. Without
        // this line the first item would stay invisible, because the value was already 0 when the
        // list was empty.
        lineEdit()->setText(textFromValue(value()));
    }
    QStringList items;

protected:
    QString textFromValue(int value) const override {
        return value >= 0 && value < items.size() ? items.at(value) : QString();
    }
    // Text that matches no item keeps the current index, so a half-typed word does not move the
    // selection. Where two items have the same text, the lower index is returned.
    int valueFromText(const QString& text) const override {
        int index = static_cast<int>(items.indexOf(text));
        return index < 0 ? value() : index;
    }
    // Nothing is rejected outright: with an item "Red", typing "Re" is Intermediate and may be
    // continued, and only the full text is Acceptable. Returning Invalid would block the
    // keystrokes on the way there.
    QValidator::State validate(QString& text, int&) const override {
        return items.contains(text) ? QValidator::Acceptable : QValidator::Intermediate;
    }
};

// A tab widget that remembers the look asked for in its fields, so that applyLook can build it
// again whenever a setting changes or a page is added.
class NotebookWidget : public QTabWidget {
public:
    // Every tab shows whole: the notebook is as wide as its row of tabs needs, never scrolled.
    explicit NotebookWidget(QWidget* parent) : QTabWidget(parent) {
        tabBar()->setUsesScrollButtons(false);
        tabBar()->setElideMode(Qt::ElideNone);
    }
    // The style bits as given by the program. INotebook::style hands them back whole, though
    // applyLook reads just roundedTabs.
    unsigned long styleBits = 0;
    // A default QSize is invalid, which here means that no tab size was set; the two colours below
    // use an invalid QColor in the same way.
    QSize tabSize;
    QColor tabBackground;
    QColor pageBackground;
    // Call this after changing any of the fields above and after adding a page. It works from the
    // fields alone, so repeated calls give the same result.
    void applyLook() {
        setTabPosition(QTabWidget::North);
        setTabShape((styleBits & INotebook::roundedTabs.asUnsignedLong()) ? QTabWidget::Rounded
                                                                          : QTabWidget::Triangular);
        QString sheet;
        // A tab size of 80 by 24 gives "min-width: 80px; min-height: 24px;". These are minimums,
        // so a longer text still widens its tab.
        if (tabSize.isValid())
            sheet += QString("QTabBar::tab { min-width: %1px; min-height: %2px; }")
                         .arg(tabSize.width())
                         .arg(tabSize.height());
        setStyleSheet(sheet);
        if (tabBackground.isValid()) {
            QPalette look = tabBar()->palette();
            look.setColor(QPalette::Window, tabBackground);
            look.setColor(QPalette::Button, tabBackground);
            tabBar()->setPalette(look);
        }
        if (pageBackground.isValid()) {
            // The colour is put on the pages present now, which is why addLastPage calls applyLook
            // again for the new one.
            for (int index = 0; index < count(); ++index) {
                QWidget* page = widget(index);
                QPalette look = page->palette();
                look.setColor(QPalette::Window, pageBackground);
                page->setPalette(look);
                // A plain child widget lets its parent show through; the palette colour becomes
                // visible only when the page fills its own background.
                page->setAutoFillBackground(true);
            }
        }
    }
};

// Lines its child widgets up in the order they were made, once they exist.
class SetCanvasWidget : public QWidget {
public:
    explicit SetCanvasWidget(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(4);
    }
    // Set this before the first adopt(): a widget already in the row keeps the size policy and
    // stretch it was added with.
    bool expanded = false;
    // Children are created with the canvas as parent but without telling its layout, so the row is
    // completed just before it is needed. Repeated calls are harmless because a widget already in
    // the row is skipped. It is const, as the size hints need it, and changes only the layout
    // behind the pointer.
    void adopt() const {
        for (QObject* child : children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // The layout object is itself among the children and fails the cast; a child that is a
            // window of its own, such as a dialog, must not be laid out in the row.
            if (widget && !widget->isWindow() && row_->indexOf(widget) < 0) {
                if (expanded)
                    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                // These widgets are children of the canvas already, so adding them does not
                // reparent them and the list being walked stays unchanged. Stretch 1 for each
                // shares out the spare width evenly; 0 leaves them to their own size hints.
                row_->addWidget(widget, expanded ? 1 : 0);
            }
        }
    }
    QSize sizeHint() const override {
        // Without this the layout would report a size that leaves out the children made since the
        // last call.
        adopt();
        return QWidget::sizeHint();
    }
    QSize minimumSizeHint() const override {
        adopt();
        return QWidget::minimumSizeHint();
    }

protected:
    void showEvent(QShowEvent* event) override {
        // Covers a canvas that is shown before anyone has asked for its size.
        adopt();
        QWidget::showEvent(event);
    }

private:
    QHBoxLayout* row_;
};

// Reads a font given as size, point and face. "10.Helv Bold" becomes 10 point Helvetica in bold.
// An empty text or one without a point gives the fallback unchanged. What stands before the first
// point must begin with a number, otherwise std::stoi throws.
QFont fontOf(const std::string& spec, const QFont& fallback) {
    if (spec.empty())
        return fallback;
    auto point = spec.find('.');
    QFont font(fallback);
    if (point != std::string::npos) {
        font.setPointSize(std::stoi(spec.substr(0, point)));
        std::string face = spec.substr(point + 1);
        // The suffix is cut off because Qt takes weight apart from family. The length test
        // requires at least one character of face name before " Bold".
        bool bold = face.size() > 5 && face.compare(face.size() - 5, 5, " Bold") == 0;
        if (bold)
            face.resize(face.size() - 5);
        font.setFamily(face == "Helv" ? "Helvetica" : QString::fromStdString(face));
        // Set in both cases, so a face without the suffix also clears a bold weight inherited from
        // the fallback.
        font.setBold(bold);
    }
    return font;
}

QColor toQColor(const IColor& color) {
    return QColor(color.redMix(), color.greenMix(), color.blueMix());
}

// Colours that are absent leave the widget's present palette alone, so a control keeps what it
// inherits from its page.
void applyColors(QWidget* widget, const std::optional<IColor>& foreground,
                 const std::optional<IColor>& background,
                 const std::optional<IColor>& hiliteBackground) {
    QPalette look = widget->palette();
    // Only the active and inactive groups are changed; the disabled group keeps its own colour, so
    // a disabled control still looks disabled.
    if (foreground) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            look.setColor(QPalette::Active, role, toQColor(*foreground)),
                look.setColor(QPalette::Inactive, role, toQColor(*foreground));
    }
    if (background) {
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            look.setColor(role, toQColor(*background));
    }
    if (hiliteBackground)
        look.setColor(QPalette::Highlight, toQColor(*hiliteBackground));
    widget->setPalette(look);
}

// Creates the Qt widget for one template entry, connects its signals and tags it with its id.
// Position, size and colours are left to the IFrameWindow constructor, which can compute them only
// when all the controls exist.
QWidget* makeControl(const IDialogControl& control, QWidget* page, IWindow* pageWindow) {
    // The lines after the switch use the widget without a test, so a new kind of control must get
    // its own case.
    QWidget* widget = nullptr;
    // Vertically centred throughout; if a control carries both horizontal flags, alignCenter wins
    // over alignRight.
    Qt::Alignment alignment = Qt::AlignVCenter;
    if (control.flags & IDialogControl::alignCenter)
        alignment |= Qt::AlignHCenter;
    else if (control.flags & IDialogControl::alignRight)
        alignment |= Qt::AlignRight;
    else
        alignment |= Qt::AlignLeft;
    // The button's connection goes through this token and tests its window at each click, instead
    // of keeping the page's pointer.
    auto token = pageWindow->data().token;
    switch (control.kind) {
    case IDialogControl::groupBox:
        widget = new QGroupBox(page);
        break;
    case IDialogControl::label: {
        auto* label = new QLabel(page);
        label->setAlignment(alignment);
        widget = label;
        break;
    }
    case IDialogControl::checkBox:
    case IDialogControl::manualCheckBox: {
        auto* box = new CheckBoxWidget(control.kind == IDialogControl::checkBox, page);
        // clicked() comes from the user's action and not from setChecked(), so a mark set by the
        // program causes no select notification.
        QObject::connect(box, &QAbstractButton::clicked,
                         [box] { notify(box, IControlEvent::select); });
        widget = box;
        break;
    }
    case IDialogControl::pushButton: {
        auto* button = new QPushButton(page);
        // The lambda runs long after this call, so it takes the id by value rather than refer to
        // the control description.
        unsigned long id = control.id;
        // A template's button reports to its page, queued like the window system's notification.
        QObject::connect(button, &QAbstractButton::clicked, [token, id] {
            if (IWindow* window = token->window)
                window->postEvent(IEvent::command, IEventData(id), IEventData(1, 0));
        });
        widget = button;
        break;
    }
    case IDialogControl::entryField: {
        auto* line = new QLineEdit(page);
        line->setAlignment(alignment);
        line->setReadOnly(control.flags & IDialogControl::readOnly);
        // textChanged() follows typing as well as text set by the program. The template's initial
        // text, set further down, reaches no handler because the field is not wrapped yet.
        QObject::connect(line, &QLineEdit::textChanged,
                         [line] { notify(line, IControlEvent::contentsChange); });
        widget = line;
        break;
    }
    case IDialogControl::dropDownList: {
        auto* combo = new QComboBox(page);
        // activated() reports a choice by the user, even of the item already current, but not
        // setCurrentIndex(); IComboBox::select therefore sends its own notification.
        QObject::connect(combo, &QComboBox::activated,
                         [combo] { notify(combo, IControlEvent::select); });
        widget = combo;
        break;
    }
    case IDialogControl::textSpinButton: {
        auto* spin = new TextSpinWidget(page);
        spin->setAlignment(alignment);
        spin->setReadOnlyText(control.flags & IDialogControl::readOnly);
        // Stepping past an end goes on at the other: with three items, up from index 2 leads to 0.
        spin->setWrapping(true);
        widget = spin;
        break;
    }
    }
    setControlText(widget, control.text);
    widget->setProperty(templateIdProperty, static_cast<qulonglong>(control.id));
    widget->installEventFilter(focusWatcher());
    // Without the tabStop flag a control is reached by mouse only. The second test keeps widgets
    // that take no focus at all, such as plain labels, from gaining it here.
    if (!(control.flags & IDialogControl::tabStop) && widget->focusPolicy() != Qt::NoFocus)
        widget->setFocusPolicy(Qt::ClickFocus);
    return widget;
}

// Template coordinates to pixels: a unit across is a quarter of the font's average character
// width, a unit up an eighth of its height. Where a text of the template would not fit its
// control at that width (a wider face than the template was drawn for), the unit across grows
// until every text fits, so the page keeps its proportions and shows its texts whole.
struct DialogUnits {
    double x = 1;
    double y = 1;
    // The conversion cuts off the fraction: at 1.75 pixels a unit, 10 units are 17 pixels.
    // dialogUnits allows for this by rounding its factor up.
    int across(long units) const { return static_cast<int>(units * x); }
    int up(long units) const { return static_cast<int>(units * y); }
};

// The pixels a control needs to show its text whole. Kinds that answer 0, such as entry fields and
// lists, never widen the page.
int neededWidth(QWidget* widget, const IDialogControl& control) {
    switch (control.kind) {
    case IDialogControl::label:
    case IDialogControl::checkBox:
    case IDialogControl::manualCheckBox:
    case IDialogControl::groupBox:
        return widget->minimumSizeHint().width();
    case IDialogControl::pushButton: {
        // Sound because makeControl creates a QPushButton for exactly this kind.
        auto* button = static_cast<QPushButton*>(widget);
        QStyle* style = button->style();
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) +
                          style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, nullptr, button);
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        // The mnemonic mark is not counted as a character. A text 50 pixels wide with a frame of 3
        // and a margin of 6 needs 50 + 6 + 6 = 62.
        return button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() +
               2 * frame + margin;
    }
    default:
        return 0;
    }
}

// The controls must have their texts and fonts by now, since those are measured here.
DialogUnits dialogUnits(const QFont& font,
                        const std::vector<std::pair<QWidget*, const IDialogControl*>>& controls) {
    QFontMetrics metrics(font);
    // An average width of 8 and a height of 16 pixels give 2 pixels a unit in both directions.
    // Only x can grow afterwards.
    DialogUnits units{metrics.averageCharWidth() / 4.0, metrics.height() / 8.0};
    for (const auto& [widget, control] : controls) {
        // Also keeps a width of zero out of the division below.
        if (control->width <= 0 || control->text.empty())
            continue;
        // A control 40 units wide that needs 91 pixels asks for 227.5 hundredths, rounded up to
        // 2.28; 40 units then come to 91 pixels, where a factor of 2 would give 80. The largest
        // factor asked for by any control applies to the whole page.
        units.x = std::max(units.x, std::ceil(neededWidth(widget, *control) * 100.0 /
                                              static_cast<double>(control->width)) /
                                        100.0);
    }
    return units;
}

QWidget* findTemplateControl(IWindow* parent, unsigned long id) {
    QWidget* page = widgetOf(parent);
    if (!page)
        return nullptr;
    // The search goes through all levels below the page. A widget that already has a window is
    // passed over, so a control is not wrapped twice at once, and of two with the same id the
    // second wrap gets the other one.
    for (QWidget* child : page->findChildren<QWidget*>()) {
        QVariant value = child->property(templateIdProperty);
        if (value.isValid() && value.toULongLong() == id && !windowOfWidget(child))
            return child;
    }
    return nullptr;
}

// Makes the template's control with this id the window's own; the page keeps the widget.
template <class W> void wrapControl(IWindow* window, unsigned long id, IWindow* parent) {
    window->data().id = id;
    window->data().parent = parent;
    window->data().owner = parent;
    // The widget belongs to the page and must outlast this wrapper.
    window->setDestroyWindowOnDelete(false);
    // Carries the result out of the lambda, so that the exception is thrown in the calling code
    // and not inside the main thread's work.
    bool found = false;
    runOnMainThread([&] {
        QWidget* widget = findTemplateControl(parent, id);
        // The id alone is not enough: a control of another kind is refused just like a missing
        // one. Subclasses pass, so a CheckBoxWidget satisfies QCheckBox.
        if (widget && dynamic_cast<W*>(widget)) {
            attachWidget(window, widget);
            found = true;
        }
    });
    if (!found)
        throw IInvalidRequest("no control " + std::to_string(id) + " of that kind on the page");
}

} // namespace

void IDialogTemplates::add(const IDialogTemplate& dialog) {
    std::lock_guard lock(templatesMutex);
    // A template with an id already present replaces the earlier one.
    templates()[dialog.id] = dialog;
}

// The pointer remains usable after the lock is released: inserting into a std::map does not move
// its elements, and nothing here erases one. Adding the same id again assigns to the very object
// it points to.
const IDialogTemplate* IDialogTemplates::find(unsigned long id) {
    std::lock_guard lock(templatesMutex);
    auto found = templates().find(id);
    return found == templates().end() ? nullptr : &found->second;
}

// Builds the page in two passes: first all controls are made, then they are measured together and
// placed, because one wide text changes the scale for all. The delegated constructor has finished
// before the body runs, so an exception thrown here runs the IFrameWindow destructor.
IFrameWindow::IFrameWindow(DialogTemplate dialogTemplate, IWindow* parent, IWindow* owner)
    : IFrameWindow(dialogTemplate.id, nullptr, owner, IRectangle(), noStyle) {
    const IDialogTemplate* dialog = IDialogTemplates::find(dialogTemplate.id);
    if (!dialog)
        throw IInvalidRequest("no dialog template " + std::to_string(dialogTemplate.id));
    data().parent = parent;
    withWidget<FrameWidget>(this, [&](FrameWidget* frame) {
        // Qt::Widget drops the window flags, which makes the frame an embedded part of its parent
        // instead of a window of its own.
        if (QWidget* parentWidget = widgetOf(parent))
            frame->setParent(parentWidget, Qt::Widget);
        QWidget* page = frame->body();
        QFont font = fontOf(dialog->font, QApplication::font());
        // Font and colours go on the frame before the controls are created, so they inherit both
        // wherever the template gives them none.
        frame->setFont(font);
        applyColors(frame, dialog->foreground, dialog->background, std::nullopt);
        frame->setAutoFillBackground(true);
        // Holds pointers into the registered template's control list, used only until this
        // constructor ends.
        std::vector<std::pair<QWidget*, const IDialogControl*>> made;
        for (const IDialogControl& control : dialog->controls) {
            QWidget* widget = makeControl(control, page, this);
            // Must come before dialogUnits, which measures each text in the font it will really
            // have.
            if (!control.font.empty())
                widget->setFont(fontOf(control.font, font));
            applyColors(widget, control.foreground, control.background, control.hiliteBackground);
            if (control.background)
                widget->setAutoFillBackground(true);
            made.emplace_back(widget, &control);
        }
        const DialogUnits units = dialogUnits(font, made);
        page->setMinimumSize(units.across(dialog->width), units.up(dialog->height));
        for (const auto& [widget, control] : made) {
            // Template positions count from the bottom edge, Qt's from the top. On a page 100
            // units high, a control at y 10 with height 12 has its top at 78 units, or 156 pixels
            // at 2 pixels a unit.
            QRect place(units.across(control->x),
                        units.up(dialog->height - control->y - control->height),
                        units.across(control->width), units.up(control->height));
            // An entry field's border lies around the text area the template gives it.
            if (control->kind == IDialogControl::entryField) {
                const int border =
                    widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
                // With a border of 2, a field of 100 by 20 at (10, 10) becomes 104 by 24 at (8,
                // 8).
                place.adjust(-border, -border, border, border);
            }
            widget->setGeometry(place);
            // A hidden control is still created and placed, so it can be wrapped by its id and
            // shown later.
            widget->setVisible(!(control->flags & IDialogControl::hidden));
        }
        // Now that the controls after them exist, a label's mnemonic can lead to its control.
        for (const auto& [widget, control] : made)
            if (control->kind == IDialogControl::label)
                setControlText(widget, control->text);
        // Shown last, when everything has its place.
        frame->setVisible(true);
    });
}

IEntryField::IEntryField(unsigned long id, IWindow* parent) {
    wrapControl<QLineEdit>(this, id, parent);
}
IStaticText::IStaticText(unsigned long id, IWindow* parent) {
    wrapControl<QLabel>(this, id, parent);
}
IPushButton::IPushButton(unsigned long id, IWindow* parent) {
    wrapControl<QPushButton>(this, id, parent);
}

IComboBox::IComboBox(unsigned long id, IWindow* parent) {
    wrapControl<QComboBox>(this, id, parent);
}
IComboBox::~IComboBox() {
    releaseWidget(this);
}
// Returns the position of the new item. Qt makes the first item of an empty list current by
// itself, so selection() is then 0 although no select notification was sent.
unsigned long IComboBox::addAsLast(const std::string& text) {
    unsigned long index = 0;
    withWidget<QComboBox>(this, [&](QComboBox* combo) {
        combo->addItem(QString::fromStdString(text));
        index = static_cast<unsigned long>(combo->count() - 1);
    });
    return index;
}
unsigned long IComboBox::count() const {
    unsigned long result = 0;
    withWidget<QComboBox>(this, [&](QComboBox* combo) { result = combo->count(); });
    return result;
}
// An index outside the list gives an empty text.
std::string IComboBox::itemText(unsigned long index) const {
    std::string result;
    withWidget<QComboBox>(this, [&](QComboBox* combo) {
        result = combo->itemText(static_cast<int>(index)).toStdString();
    });
    return result;
}
IComboBox& IComboBox::select(unsigned long index) {
    withWidget<QComboBox>(this, [&](QComboBox* combo) {
        // An index past the end changes nothing and notifies nobody.
        if (index >= static_cast<unsigned long>(combo->count()))
            return;
        combo->setCurrentIndex(static_cast<int>(index));
        // The handlers run before select returns, and also when the item was current already. A
        // select handler that calls select on the same list is therefore entered again.
        notify(combo, IControlEvent::select);
    });
    return *this;
}
unsigned long IComboBox::selection() const {
    unsigned long result = notFound;
    withWidget<QComboBox>(this, [&](QComboBox* combo) {
        // Qt's -1 for no current item is reported as notFound.
        if (combo->currentIndex() >= 0)
            result = static_cast<unsigned long>(combo->currentIndex());
    });
    return result;
}
std::string IComboBox::text() const {
    std::string result;
    withWidget<QComboBox>(this,
                          [&](QComboBox* combo) { result = combo->currentText().toStdString(); });
    return result;
}

ICheckBox::ICheckBox(unsigned long id, IWindow* parent) {
    wrapControl<QCheckBox>(this, id, parent);
}
ICheckBox::~ICheckBox() {
    releaseWidget(this);
}
// Sets the mark directly, without nextCheckState, so it works for both kinds of check box. Unlike
// IComboBox::select it sends no notification.
ICheckBox& ICheckBox::select(bool checked) {
    withWidget<QCheckBox>(this, [&](QCheckBox* box) { box->setChecked(checked); });
    return *this;
}
bool ICheckBox::isSelected() const {
    bool result = false;
    withWidget<QCheckBox>(this, [&](QCheckBox* box) { result = box->isChecked(); });
    return result;
}

ITextSpinButton::ITextSpinButton(unsigned long id, IWindow* parent) {
    wrapControl<TextSpinWidget>(this, id, parent);
}
ITextSpinButton::~ITextSpinButton() {
    releaseWidget(this);
}
ITextSpinButton& ITextSpinButton::addAsLast(const std::string& text) {
    withWidget<TextSpinWidget>(
        this, [&](TextSpinWidget* spin) { spin->add(QString::fromStdString(text)); });
    return *this;
}
unsigned long ITextSpinButton::count() const {
    unsigned long result = 0;
    withWidget<TextSpinWidget>(this, [&](TextSpinWidget* spin) { result = spin->items.size(); });
    return result;
}
// An index past the last item is ignored and the current one stays.
ITextSpinButton& ITextSpinButton::spinTo(unsigned long index) {
    withWidget<TextSpinWidget>(this, [&](TextSpinWidget* spin) {
        if (index < static_cast<unsigned long>(spin->items.size()))
            spin->setValue(static_cast<int>(index));
    });
    return *this;
}
// 0 stands for the first item and also for an empty list; count() tells them apart.
unsigned long ITextSpinButton::value() const {
    unsigned long result = 0;
    withWidget<TextSpinWidget>(this, [&](TextSpinWidget* spin) {
        result = static_cast<unsigned long>(std::max(0, spin->value()));
    });
    return result;
}
// Taken from the list by index and not from the edit line, so a partly typed word is never
// returned.
std::string ITextSpinButton::text() const {
    std::string result;
    withWidget<TextSpinWidget>(this, [&](TextSpinWidget* spin) {
        int index = spin->value();
        if (index >= 0 && index < spin->items.size())
            result = spin->items.at(index).toStdString();
    });
    return result;
}

// Makes a widget of its own, unlike the controls wrapped from a template.
INotebook::INotebook(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& initial,
                     const Style& style) {
    ensureApplication();
    data().id = id;
    data().parent = parent;
    data().owner = owner ? owner : parent;
    runOnMainThread([&] {
        QWidget* parentWidget = widgetOf(parent);
        // A frame's contents belong in its body, so the notebook is created there and not on the
        // frame itself.
        if (auto* frame = dynamic_cast<FrameWidget*>(parentWidget))
            parentWidget = frame->body();
        auto* notebook = new NotebookWidget(parentWidget);
        attachWidget(this, notebook);
        notebook->styleBits = style.asUnsignedLong();
        notebook->applyLook();
        // The notebook starts without a tab stop, until enableTabStop(true) is called.
        notebook->setFocusPolicy(Qt::ClickFocus);
        if (!initial.isEmpty())
            notebook->setGeometry(toQtRect(initial, containerHeight(notebook)));
        notebook->setVisible(style.contains(visible));
    });
}
INotebook::~INotebook() {
    releaseWidget(this);
}
INotebook& INotebook::addLastPage(const PageSettings& settings, IWindow* page) {
    withWidget<NotebookWidget>(this, [&](NotebookWidget* notebook) {
        QWidget* widget = widgetOf(page);
        // A page without a widget is left out silently and pageCount() does not change.
        if (!widget)
            return;
        // addTab moves the page's widget under the notebook, which from then on decides its place,
        // size and visibility.
        notebook->addTab(widget, qtMnemonicText(settings.tabText));
        notebook->applyLook();
    });
    return *this;
}
unsigned long INotebook::pageCount() const {
    unsigned long result = 0;
    withWidget<NotebookWidget>(this, [&](NotebookWidget* notebook) { result = notebook->count(); });
    return result;
}
std::string INotebook::tabText(unsigned long index) const {
    std::string result;
    withWidget<NotebookWidget>(this, [&](NotebookWidget* notebook) {
        result = programMnemonicText(notebook->tabText(static_cast<int>(index)));
    });
    return result;
}
INotebook& INotebook::turnToPage(unsigned long index) {
    withWidget<NotebookWidget>(this, [&](NotebookWidget* notebook) {
        notebook->setCurrentIndex(static_cast<int>(index));
    });
    return *this;
}
unsigned long INotebook::topPage() const {
    unsigned long result = 0;
    withWidget<NotebookWidget>(
        this, [&](NotebookWidget* notebook) { result = notebook->currentIndex(); });
    return result;
}
// Of the new bits only the tab shape takes effect; visibility is read from the style in the
// constructor alone.
INotebook& INotebook::setStyle(const Style& style) {
    withWidget<NotebookWidget>(this, [&](NotebookWidget* notebook) {
        notebook->styleBits = style.asUnsignedLong();
        notebook->applyLook();
    });
    return *this;
}
IWindow::Style INotebook::style() const {
    unsigned long bits = 0;
    withWidget<NotebookWidget>(this, [&](NotebookWidget* notebook) { bits = notebook->styleBits; });
    return Style(bits);
}
INotebook& INotebook::setMajorTabSize(const ISize& size) {
    withWidget<NotebookWidget>(this, [&](NotebookWidget* notebook) {
        notebook->tabSize = QSize(static_cast<int>(size.width()), static_cast<int>(size.height()));
        notebook->applyLook();
    });
    return *this;
}
// Until a size has been set, a default ISize is returned.
ISize INotebook::majorTabSize() const {
    ISize result;
    withWidget<NotebookWidget>(this, [&](NotebookWidget* notebook) {
        if (notebook->tabSize.isValid())
            result = ISize(notebook->tabSize.width(), notebook->tabSize.height());
    });
    return result;
}
INotebook& INotebook::setMajorTabBackgroundColor(const IColor& color) {
    withWidget<NotebookWidget>(this, [&](NotebookWidget* notebook) {
        notebook->tabBackground = toQColor(color);
        notebook->applyLook();
    });
    return *this;
}
// Read from the tab bar's palette, so before a colour is set this gives the one actually in use.
IColor INotebook::majorTabBackgroundColor() const {
    IColor result;
    withWidget<NotebookWidget>(this, [&](NotebookWidget* notebook) {
        QColor c = notebook->tabBar()->palette().color(QPalette::Window);
        result = IColor(static_cast<unsigned char>(c.red()), static_cast<unsigned char>(c.green()),
                        static_cast<unsigned char>(c.blue()));
    });
    return result;
}
INotebook& INotebook::setPageBackgroundColor(const IColor& color) {
    withWidget<NotebookWidget>(this, [&](NotebookWidget* notebook) {
        notebook->pageBackground = toQColor(color);
        notebook->applyLook();
    });
    return *this;
}
// Read from the stored field; before a colour is set this is an invalid QColor, whose parts are
// all 0.
IColor INotebook::pageBackgroundColor() const {
    IColor result;
    withWidget<NotebookWidget>(this, [&](NotebookWidget* notebook) {
        QColor c = notebook->pageBackground;
        result = IColor(static_cast<unsigned char>(c.red()), static_cast<unsigned char>(c.green()),
                        static_cast<unsigned char>(c.blue()));
    });
    return result;
}
INotebook& INotebook::enableTabStop(bool tabStop) {
    withWidget(this,
               [&](QWidget* w) { w->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus); });
    return *this;
}
bool INotebook::isTabStop() const {
    bool result = false;
    // StrongFocus contains the TabFocus bit and ClickFocus does not, so testing the bit undoes the
    // choice made in enableTabStop.
    withWidget(this, [&](QWidget* w) { result = w->focusPolicy() & Qt::TabFocus; });
    return result;
}

ISetCanvas::ISetCanvas(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& initial,
                       const Style& style) {
    ensureApplication();
    data().id = id;
    data().parent = parent;
    data().owner = owner ? owner : parent;
    runOnMainThread([&] {
        QWidget* parentWidget = widgetOf(parent);
        if (auto* frame = dynamic_cast<FrameWidget*>(parentWidget))
            parentWidget = frame->body();
        auto* canvas = new SetCanvasWidget(parentWidget);
        attachWidget(this, canvas);
        canvas->expanded = style.contains(packExpanded);
        if (!initial.isEmpty())
            canvas->setGeometry(toQtRect(initial, containerHeight(canvas)));
        canvas->setVisible(style.contains(visible));
    });
}
ISetCanvas::~ISetCanvas() {
    releaseWidget(this);
}
// The decks are rows; this program asks for one, the row the canvas always has.
ISetCanvas& ISetCanvas::setDeckCount(unsigned long) {
    return *this;
}
ISetCanvas& ISetCanvas::enableTabStop(bool tabStop) {
    withWidget(this, [&](QWidget* w) { w->setFocusPolicy(tabStop ? Qt::TabFocus : Qt::NoFocus); });
    return *this;
}
ISetCanvas& ISetCanvas::enableGroup(bool) {
    return *this;
}
ISize ISetCanvas::minimumSize() const {
    ISize result;
    withWidget<SetCanvasWidget>(this, [&](SetCanvasWidget* canvas) {
        QSize size = canvas->minimumSizeHint();
        result = ISize(size.width(), size.height());
    });
    return result;
}

namespace {
// Set on the frame's widget. A widget that never had it yields false, which means that closing is
// enabled.
constexpr const char* closeDisabledProperty = "zotraCloseDisabled";

// A filter shared by all frames; whether one may close is stored on its widget, not here.
class CloseBlocker : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched->property(closeDisabledProperty).toBool()) {
            // A close event starts out accepted, so stopping its delivery is not enough: it must
            // be ignored too, or Qt would go on to close the window. This holds for a close
            // requested by the program through Qt as well.
            event->ignore();
            return true;
        }
        return false;
    }
};
CloseBlocker* closeBlocker() {
    static CloseBlocker* blocker = new CloseBlocker;
    return blocker;
}
} // namespace

ISystemMenu::ISystemMenu(IFrameWindow* frame) : frame_(frame) {}

ISystemMenu& ISystemMenu::enableItem(unsigned long itemId, bool enable) {
    // Other item ids are accepted without effect, and isItemEnabled reports them as enabled.
    if (itemId != 0x8004)
        return *this;
    withWidget(frame_, [&](QWidget* w) {
        w->setProperty(closeDisabledProperty, !enable);
        // Removing first keeps the filter installed once however often this is called, and puts it
        // ahead of filters added earlier.
        w->removeEventFilter(closeBlocker());
        w->installEventFilter(closeBlocker());
        // Changing window flags hides a visible window, so its state is noted before and restored
        // below.
        bool shown = w->isVisible();
        // Qt heeds the single button hints only together with this one.
        w->setWindowFlag(Qt::CustomizeWindowHint, true);
        w->setWindowFlag(Qt::WindowCloseButtonHint, enable);
        if (shown)
            w->show();
    });
    return *this;
}

bool ISystemMenu::isItemEnabled(unsigned long itemId) const {
    bool result = true;
    if (itemId == 0x8004)
        withWidget(frame_,
                   [&](QWidget* w) { result = !w->property(closeDisabledProperty).toBool(); });
    return result;
}

// Turns the general event into a call of the matching method and passes on its answer. Events that
// are not control notifications get false before an IControlEvent is made of them.
bool SelectHandlerBase::dispatchHandlerEvent(IEvent& event) {
    if (event.eventId() != IControlEvent::controlNotification)
        return false;
    IControlEvent control(event);
    if (control.notification() == IControlEvent::select)
        return select(control);
    if (control.notification() == IControlEvent::enter)
        return enter(control);
    return false;
}
// The default answers false, the same as for a notification this handler does not deal with.
bool SelectHandlerBase::select(IControlEvent&) {
    return false;
}
bool SelectHandlerBase::enter(IControlEvent&) {
    return false;
}

// For template controls these notifications come from FocusWatcher, which has already left out
// focus lent to a pop-up menu.
bool FocusHandlerBase::dispatchHandlerEvent(IEvent& event) {
    if (event.eventId() != IControlEvent::controlNotification)
        return false;
    IControlEvent control(event);
    if (control.notification() == IControlEvent::focusGained)
        return focusGained(control);
    if (control.notification() == IControlEvent::focusLost)
        return focusLost(control);
    return false;
}
bool FocusHandlerBase::focusGained(IControlEvent&) {
    return false;
}
bool FocusHandlerBase::focusLost(IControlEvent&) {
    return false;
}

bool EditHandlerBase::dispatchHandlerEvent(IEvent& event) {
    if (event.eventId() != IControlEvent::controlNotification)
        return false;
    IControlEvent control(event);
    // contentsChanged is called only if the first test holds. For an entry field the notification
    // is sent while the text is being changed, so a handler that sets a different text in the same
    // field is entered again before that call returns.
    return control.notification() == IControlEvent::contentsChange && contentsChanged(control);
}
bool EditHandlerBase::contentsChanged(IControlEvent&) {
    return false;
}
