// Text controls, buttons, list box, canvases and the font.

#include "FlyOverTextControl.h"
#include "ICanvas.h"
#include "ICustomButton.h"
#include "IEntryField.h"
#include "IFont.h"
#include "IHelpWindow.h"
#include "IListBox.h"
#include "IMultiCellCanvas.h"
#include "IPushButton.h"
#include "IStaticText.h"
#include "qt/ControlText.h"
#include "qt/ListBoxWidget.h"
#include "qt/Widgets.h"
#include "qt/WindowData.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>

namespace {

// Creates the control's widget on the main thread, as a child of the parent's widget.
template <class W> W* newWidget(QWidget* parent) {
    return new W(parent);
}

// Common constructor body of the controls. It records id, parent and owner in the window's data,
// then on the main thread makes the widget, attaches it, lets init set it up and applies the
// general styles. The styles come after init, so they override any enabling, visibility or focus
// policy init might set.
template <class W, class Init, class Make = W* (*)(QWidget*)>
void createControl(IWindow* window, unsigned long id, IWindow* parent, IWindow* owner,
                   const IRectangle& initial, const IWindow::Style& style, Init&& init,
                   Make&& make = &newWidget<W>) {
    ensureApplication();
    window->data().id = id;
    window->data().parent = parent;
    // Without an owner of its own a control belongs to its parent, so sendClick reports to the
    // parent.
    window->data().owner = owner ? owner : parent;
    // The lambda refers to this function's arguments by reference, so it has to be finished before
    // createControl returns.
    runOnMainThread([&] {
        installKeyRouting();
        // Children of a frame go into its body widget, not directly into the frame.
        QWidget* parentWidget = widgetOf(parent);
        if (auto* frame = dynamic_cast<FrameWidget*>(parentWidget))
            parentWidget = frame->body();
        // make may return a class derived from W, as the entry field does. init then sees just the
        // W interface.
        W* widget = make(parentWidget);
        attachWidget(window, widget);
        init(widget);
        // An empty rectangle leaves the geometry to Qt or to a layout that takes the widget in
        // later.
        if (!initial.isEmpty())
            widget->setGeometry(toQtRect(initial, containerHeight(widget)));
        widget->setEnabled(!style.contains(IWindow::disabled));
        widget->setVisible(style.contains(IWindow::visible));
        // Without tabStop the Tab key must pass the control by, but a click may still focus it. A
        // widget that takes no focus at all, such as a label, must not gain click focus here.
        if (!style.contains(IControl::tabStop))
            widget->setFocusPolicy(widget->focusPolicy() == Qt::NoFocus ? Qt::NoFocus
                                                                        : Qt::ClickFocus);
        // A button that a pointer click must not give the focus to keeps only what is left.
        if (qobject_cast<QAbstractButton*>(widget) && style.contains(IButton::noPointerFocus))
            widget->setFocusPolicy((widget->focusPolicy() & Qt::TabFocus) ? Qt::TabFocus
                                                                          : Qt::NoFocus);
    });
}

// A click goes to the owner as a command, queued like the window system's notification.
void sendClick(IWindow* button) {
    // With no owner the click is dropped. The event carries the button's id, by which the owner
    // tells its buttons apart.
    if (IWindow* owner = button->owner())
        owner->postEvent(IEvent::command, IEventData(button->id()), IEventData(1, 0));
}

} // namespace

// The widget shares pending with the window's data. Worker threads put text into it, and this
// widget takes the text out on the main thread. The mutex inside guards text and showQueued. The
// single-shot timer delays a showing that would follow the previous one too closely.
EntryFieldWidget::EntryFieldWidget(QWidget* parent, std::shared_ptr<PendingFieldText> pending)
    : QLineEdit(parent), pending_(std::move(pending)) {
    refresh_.setSingleShot(true);
    QObject::connect(&refresh_, &QTimer::timeout, this, [this] { showPendingNow(); });
}

// Text set directly replaces any text still waiting. A show request already posted to the main
// thread may still arrive; it then finds nothing waiting and leaves the field alone.
void EntryFieldWidget::setTextNow(const QString& text) {
    {
        std::lock_guard lock(pending_->mutex);
        pending_->text.reset();
        // Cleared together with the text, so that the next setText from a worker thread posts a
        // new request instead of relying on the one cancelled here.
        pending_->showQueued = false;
    }
    refresh_.stop();
    setText(text);
    // Direct text counts as a showing too, so the next waiting text keeps its distance from it.
    lastShown_.start();
}

// Limits how often the field is redrawn. If the last text was shown 10 ms ago, the timer is set
// for refreshInterval less 10 ms. While it runs, showQueued stays true, so further texts replace
// the waiting one without new posts.
void EntryFieldWidget::showPendingSoon() {
    if (lastShown_.isValid() && lastShown_.elapsed() < refreshInterval) {
        // A running timer is not restarted; otherwise a steady stream of requests could put the
        // showing off again and again.
        if (!refresh_.isActive())
            refresh_.start(refreshInterval - static_cast<int>(lastShown_.elapsed()));
        return;
    }
    showPendingNow();
}

void EntryFieldWidget::showPendingNow() {
    refresh_.stop();
    std::optional<QString> text;
    {
        std::lock_guard lock(pending_->mutex);
        // Text and flag change under one lock. A worker's setText comes either before it, and its
        // text is taken here, or after it, and posts a new request. No text is left waiting
        // without someone to show it.
        text.swap(pending_->text);
        pending_->showQueued = false;
    }
    // No waiting text is not the same as a waiting empty string, which passes this test and clears
    // the field.
    if (!text)
        return;
    setText(*text);
    lastShown_.start();
}

// A waiting text counts as the field's text before it is visible, so a caller reads back what it
// has just set. It is cut to maxLength because the line edit will cut it in the same way when it
// is shown.
QString EntryFieldWidget::fieldText() const {
    std::lock_guard lock(pending_->mutex);
    if (!pending_->text)
        return text();
    return pending_->text->left(maxLength());
}

// Picks the setter by the widget's real type. The entry field's own widget is tested before
// QLineEdit, which it derives from; the other way round its waiting text would survive and later
// overwrite the new one.
ITextControl& ITextControl::setText(const std::string& text) {
    withWidget(this, [&](QWidget* w) {
        QString value = QString::fromStdString(text);
        if (auto* field = dynamic_cast<EntryFieldWidget*>(w))
            field->setTextNow(value);
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            line->setText(value);
        else if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                 qobject_cast<QGroupBox*>(w))
            setControlText(w, text);
        else
            w->setWindowTitle(value);
        reportTextSet(*this, text);
    });
    return *this;
}

// Mirrors the order of tests in setText, so that text is read from the place it was written to.
// The window title is used when controlText returns false.
std::string ITextControl::text() const {
    std::string result;
    withWidget(this, [&](QWidget* w) {
        if (auto* field = dynamic_cast<EntryFieldWidget*>(w))
            result = field->fieldText().toStdString();
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            result = line->text().toStdString();
        else if (!controlText(w, result))
            result = w->windowTitle().toStdString();
    });
    return result;
}

// If both center and right are given, center wins. The text is centred vertically in each case.
IStaticText::IStaticText(unsigned long id, IWindow* parent, IWindow* owner,
                         const IRectangle& initial, const Style& style) {
    createControl<QLabel>(this, id, parent, owner, initial, style, [&](QLabel* label) {
        Qt::Alignment alignment = Qt::AlignLeft;
        if (style.contains(center))
            alignment = Qt::AlignHCenter;
        else if (style.contains(right))
            alignment = Qt::AlignRight;
        label->setAlignment(alignment | Qt::AlignVCenter);
    });
}
IStaticText::~IStaticText() {
    releaseWidget(this);
}

IEntryField::IEntryField(unsigned long id, IWindow* parent, IWindow* owner,
                         const IRectangle& initial, const Style& style) {
    // Created before the widget because both sides need the same object: data() for setText on any
    // thread, and EntryFieldWidget for showing the text.
    auto pending = std::make_shared<PendingFieldText>();
    pending->readOnly = style.contains(readOnly);
    data().pendingText = pending;
    createControl<QLineEdit>(
        this, id, parent, owner, initial, style,
        [&](QLineEdit* line) {
            line->setReadOnly(style.contains(readOnly));
            line->setFrame(true);
        },
        [&](QWidget* parentWidget) { return new EntryFieldWidget(parentWidget, pending); });
}

// Worker threads can update a read-only field often without waiting for the main thread: the text
// is stored, and at most one show request is under way. If three texts arrive before the main
// thread gets to it, the first call posts, the other two replace the text, and only the third is
// shown.
IEntryField& IEntryField::setText(const std::string& text) {
    const std::shared_ptr<PendingFieldText>& pending = data().pendingText;
    // The direct way is taken for a field the user can write in, before an application exists, and
    // on the main thread, where nothing needs to be posted.
    if (!pending || !pending->readOnly || !applicationExists() || onMainThread()) {
        ITextControl::setText(text);
        return *this;
    }
    bool queue = false;
    {
        std::lock_guard lock(pending->mutex);
        pending->text = QString::fromStdString(text);
        // The old flag is read before it is set. Whoever finds it false must post; the others rely
        // on the request already under way.
        queue = !pending->showQueued;
        pending->showQueued = true;
    }
    if (queue) {
        // The token is captured instead of this, because the window may be destroyed before the
        // request runs. Its window pointer is then null and the request does nothing.
        postToMainThread([token = data().token] {
            if (!token->window)
                return;
            if (auto* field = dynamic_cast<EntryFieldWidget*>(token->window->data().widget.data()))
                field->showPendingSoon();
        });
    }
    return *this;
}
IEntryField::~IEntryField() {
    releaseWidget(this);
}

// The cap of 32767 is also QLineEdit's own default and keeps the conversion to int in range. Qt
// cuts text that is already longer than the new limit.
IEntryField& IEntryField::setLimit(unsigned long characters) {
    withWidget<QLineEdit>(this, [&](QLineEdit* line) {
        line->setMaxLength(static_cast<int>(std::min<unsigned long>(characters, 32767)));
    });
    return *this;
}

unsigned long IEntryField::limit() const {
    unsigned long result = 0;
    withWidget<QLineEdit>(this, [&](QLineEdit* line) { result = line->maxLength(); });
    return result;
}

IEntryField& IEntryField::enableDataUpdate(bool update) {
    withWidget<QLineEdit>(this, [&](QLineEdit* line) {
        // A text still waiting must not land on what the user types next.
        if (auto* field = dynamic_cast<EntryFieldWidget*>(line))
            field->showPendingNow();
        // The widget and the shared state change together. The widget's flag governs typing, while
        // the shared one decides whether setText may queue. If they differed, queued text could
        // land in a field the user is editing.
        line->setReadOnly(!update);
        if (data().pendingText)
            data().pendingText->readOnly = !update;
    });
    return *this;
}

bool IEntryField::isWriteable() const {
    bool result = false;
    withWidget<QLineEdit>(this, [&](QLineEdit* line) { result = !line->isReadOnly(); });
    return result;
}

// Without horizontalScroll the bar is switched off completely, even for lines wider than the box.
IListBox::IListBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& initial,
                   const Style& style) {
    createControl<ListBoxWidget>(this, id, parent, owner, initial, style, [&](ListBoxWidget* list) {
        list->setMultipleSelection(style.contains(multipleSelect));
        list->setHorizontalScrollBarPolicy(
            style.contains(horizontalScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    });
}
IListBox::~IListBox() {
    releaseWidget(this);
}

// The index counts from 0: when the box holds five lines after the call, the result is 4.
unsigned long IListBox::addAsLast(const std::string& text) {
    unsigned long index = 0;
    withWidget<ListBoxWidget>(this, [&](ListBoxWidget* list) {
        list->appendLines(QStringList{QString::fromStdString(text)});
        index = static_cast<unsigned long>(list->count() - 1);
    });
    return index;
}

// Hands all lines over in one trip to the widget and one appendLines call, which spares a long
// list the cost of line-by-line calls. An empty vector returns before that trip.
IListBox& IListBox::addAsLast(const std::vector<std::string>& texts) {
    if (texts.empty())
        return *this;
    withWidget<ListBoxWidget>(this, [&](ListBoxWidget* list) {
        QStringList items;
        items.reserve(static_cast<qsizetype>(texts.size()));
        for (const auto& text : texts)
            items.append(QString::fromStdString(text));
        list->appendLines(items);
    });
    return *this;
}

IListBox& IListBox::removeAll() {
    withWidget<ListBoxWidget>(this, [&](ListBoxWidget* list) { list->clear(); });
    return *this;
}

unsigned long IListBox::count() const {
    unsigned long result = 0;
    withWidget<ListBoxWidget>(this, [&](ListBoxWidget* list) { result = list->count(); });
    return result;
}

std::string IListBox::itemText(unsigned long index) const {
    std::string result;
    withWidget<ListBoxWidget>(this, [&](ListBoxWidget* list) {
        result = list->line(static_cast<int>(index)).toStdString();
    });
    return result;
}

// Goes through Qt's own click, so the handlers connected in the button constructors run as for a
// pointer click. A disabled button ignores it.
IButton& IButton::click() {
    withWidget<QAbstractButton>(this, [&](QAbstractButton* button) { button->click(); });
    return *this;
}

IPushButton::IPushButton(unsigned long id, IWindow* parent, IWindow* owner,
                         const IRectangle& initial, const Style& style) {
    createControl<QPushButton>(this, id, parent, owner, initial, style, [&](QPushButton* button) {
        button->setDefault(style.contains(defaultButton));
        IWindow* self = this;
        // self may be used only while token->window is not null. The handler therefore tests the
        // token first on each click.
        auto token = data().token;
        bool helpButton = style.contains(help);
        QObject::connect(button, &QPushButton::clicked, [token, self, helpButton] {
            if (!token->window)
                return;
            // A help button asks for help on itself and sends its owner no command.
            if (helpButton)
                IHelpWindow::requestHelpFor(self);
            else
                sendClick(self);
        });
    });
}
IPushButton::~IPushButton() {
    releaseWidget(this);
}

// Rebuilds the palette from the latch state. The unlatched colours come from the parent, since the
// button's own palette may still hold the latched ones. An invalid latchedForeground leaves the
// text colour untouched in both states.
void LatchButton::applyLook() {
    QPalette look = palette();
    QPalette base = parentWidget() ? parentWidget()->palette() : QPalette();
    look.setColor(QPalette::Button, latched ? latchedBackground : base.color(QPalette::Button));
    if (latchedForeground.isValid())
        look.setColor(QPalette::ButtonText,
                      latched ? latchedForeground : base.color(QPalette::ButtonText));
    setPalette(look);
    setAutoFillBackground(latched);
    update();
}

// Works like a push button with an added latch: a click on a latchable button flips the state and
// redraws it. When the owner handles the command, latchState already gives the new state.
ICustomButton::ICustomButton(unsigned long id, IWindow* parent, IWindow* owner,
                             const IRectangle& initial, const Style& style) {
    createControl<LatchButton>(this, id, parent, owner, initial, style, [&](LatchButton* button) {
        button->latchable = style.contains(latchable);
        IWindow* self = this;
        auto token = data().token;
        QObject::connect(button, &QPushButton::clicked, [token, self, button] {
            if (!token->window)
                return;
            // The latch changes before the click is reported.
            if (button->latchable) {
                button->latched = !button->latched;
                button->applyLook();
            }
            sendClick(self);
        });
    });
}
ICustomButton::~ICustomButton() {
    releaseWidget(this);
}

// Decides only what later clicks do. A button that is latched now stays latched.
ICustomButton& ICustomButton::setLatchable(bool isLatchable) {
    withWidget<LatchButton>(this, [&](LatchButton* button) { button->latchable = isLatchable; });
    return *this;
}

bool ICustomButton::isLatchable() const {
    bool result = false;
    withWidget<LatchButton>(this, [&](LatchButton* button) { result = button->latchable; });
    return result;
}

// Sets the state and the look directly. The owner gets no click, and the latchable flag is not
// consulted.
ICustomButton& ICustomButton::setLatchState(bool latched) {
    withWidget<LatchButton>(this, [&](LatchButton* button) {
        button->latched = latched;
        button->applyLook();
    });
    return *this;
}

bool ICustomButton::latchState() const {
    bool result = false;
    withWidget<LatchButton>(this, [&](LatchButton* button) { result = button->latched; });
    return result;
}

ICustomButton& ICustomButton::setColor(ColorArea area, const IColor& color) {
    QColor value(color.redMix(), color.greenMix(), color.blueMix());
    withWidget<LatchButton>(this, [&](LatchButton* button) {
        switch (area) {
        case latchedBackground:
            button->latchedBackground = value;
            break;
        case latchedForeground:
            button->latchedForeground = value;
            break;
        case background: {
            QPalette look = button->palette();
            look.setColor(QPalette::Button, value);
            button->setPalette(look);
            break;
        }
        case foreground: {
            QPalette look = button->palette();
            look.setColor(QPalette::ButtonText, value);
            button->setPalette(look);
            break;
        }
        }
        // Applied at once, so a button that is latched now takes a new latched colour without
        // waiting for the next click.
        button->applyLook();
    });
    return *this;
}

IColor ICustomButton::color(ColorArea area) const {
    IColor result;
    withWidget<LatchButton>(this, [&](LatchButton* button) {
        QColor value;
        switch (area) {
        case latchedBackground:
            value = button->latchedBackground;
            break;
        case latchedForeground:
            value = button->latchedForeground;
            break;
        case background:
            value = button->palette().color(QPalette::Button);
            break;
        case foreground:
            value = button->palette().color(QPalette::ButtonText);
            break;
        }
        result = IColor(static_cast<unsigned char>(value.red()),
                        static_cast<unsigned char>(value.green()),
                        static_cast<unsigned char>(value.blue()));
    });
    return result;
}

ICanvas::ICanvas(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& initial,
                 const Style& style) {
    createControl<QWidget>(this, id, parent, owner, initial, style, [](QWidget*) {});
}
ICanvas::~ICanvas() {
    releaseWidget(this);
}

IMultiCellCanvas::IMultiCellCanvas(unsigned long id, IWindow* parent, IWindow* owner,
                                   const IRectangle& initial, const Style& style) {
    createControl<QWidget>(this, id, parent, owner, initial, style, [](QWidget* canvas) {
        // The other methods of this class cast the canvas's layout to QGridLayout unchecked, so
        // this layout must stay in place for the canvas's whole life. Margins and spacing are 0,
        // so cells touch and gaps have to be made with empty rows and columns.
        auto* grid = new QGridLayout(canvas);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
    });
}
IMultiCellCanvas::~IMultiCellCanvas() {
    releaseWidget(this);
}

// Columns and rows count from 1, the Qt grid from 0: column 2, row 1 becomes grid row 0, column 1.
// A range of 0 is treated as 1.
IMultiCellCanvas& IMultiCellCanvas::addToCell(IWindow* window, unsigned long column,
                                              unsigned long row, unsigned long columnRange,
                                              unsigned long rowRange) {
    withWidget(this, [&](QWidget* canvas) {
        auto* grid = static_cast<QGridLayout*>(canvas->layout());
        QWidget* widget = widgetOf(window);
        // Column or row 0 would become -1 in the grid, so such a call changes nothing, as does a
        // window without a widget.
        if (!widget || column == 0 || row == 0)
            return;
        // A window created with another parent is moved to this canvas. Qt hides a widget when its
        // parent changes, which is one reason for the show() at the end.
        if (widget->parentWidget() != canvas)
            widget->setParent(canvas);
        grid->addWidget(widget, static_cast<int>(row - 1), static_cast<int>(column - 1),
                        static_cast<int>(std::max<unsigned long>(rowRange, 1)),
                        static_cast<int>(std::max<unsigned long>(columnRange, 1)));
        widget->show();
    });
    return *this;
}

// The height is a minimum, not a fixed size. Expandable rows have stretch 1 and share spare height
// equally; the others have stretch 0. Rows count from 1, and row 0 is ignored.
IMultiCellCanvas& IMultiCellCanvas::setRowHeight(unsigned long row, unsigned long height,
                                                 bool expandable) {
    withWidget(this, [&](QWidget* canvas) {
        auto* grid = static_cast<QGridLayout*>(canvas->layout());
        if (row == 0)
            return;
        grid->setRowMinimumHeight(static_cast<int>(row - 1), static_cast<int>(height));
        grid->setRowStretch(static_cast<int>(row - 1), expandable ? 1 : 0);
    });
    return *this;
}

// The same rule as for rows: column 3 sets the minimum width of grid column 2, and column 0 is
// ignored.
IMultiCellCanvas& IMultiCellCanvas::setColumnWidth(unsigned long column, unsigned long width,
                                                   bool expandable) {
    withWidget(this, [&](QWidget* canvas) {
        auto* grid = static_cast<QGridLayout*>(canvas->layout());
        if (column == 0)
            return;
        grid->setColumnMinimumWidth(static_cast<int>(column - 1), static_cast<int>(width));
        grid->setColumnStretch(static_cast<int>(column - 1), expandable ? 1 : 0);
    });
    return *this;
}

ISize IMultiCellCanvas::minimumSize() const {
    ISize result;
    withWidget(this, [&](QWidget* canvas) {
        // Brings the layout up to date first, so that cells added or resized just before this call
        // are counted in the size.
        canvas->layout()->activate();
        QSize size = canvas->layout()->totalMinimumSize();
        result = ISize(size.width(), size.height());
    });
    return result;
}

// Passes an owner but no parent, so the label is a window of its own and is not clipped by the
// owner's area. The flags make it a frameless tool tip.
FlyOverTextControl::FlyOverTextControl(unsigned long id, IWindow* owner) {
    createControl<QLabel>(this, id, nullptr, owner, IRectangle(), noStyle, [](QLabel* label) {
        label->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        label->setMargin(2);
        // The background has to be filled for the pale yellow set below to show.
        label->setAutoFillBackground(true);
        QPalette look = label->palette();
        look.setColor(QPalette::Window, QColor(255, 255, 225));
        look.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(look);
    });
}
FlyOverTextControl::~FlyOverTextControl() {
    releaseWidget(this);
}

// Measures the window's font once, or the application's font when the window has no widget. The
// numbers are a snapshot: a later change of the widget's font does not reach this object.
IFont::IFont(const IWindow* window) {
    ensureApplication();
    runOnMainThread([&] {
        QWidget* widget = widgetOf(window);
        QFontMetrics metrics(widget ? widget->font() : QApplication::font());
        cellHeight_ = static_cast<unsigned long>(metrics.height());
        averageWidth_ = static_cast<unsigned long>(metrics.averageCharWidth());
    });
}
