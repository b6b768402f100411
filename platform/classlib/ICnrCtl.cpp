// The container control on a QTreeView in details view. Records and columns stay the
// program's; the model only points at them.

#include "ICnrCtl.h"

#include "ICnrEvents.h"
#include "IFont.h"
#include "IPresSpace.h"
#include "qt/WindowData.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

// The containers that now list this record, guarded by the mutex. The controls add and remove
// themselves here as they change their rows, so the list and the models must be kept in step.
struct ICnrObj::Data {
    std::mutex mutex;
    std::vector<ICnrCtl*> containers;
};

// An empty getter marks an icon column, and a width of 0 an automatic one. The back pointer holds
// one container, which changes to the column's text or width are passed on to.
struct IContainerColumn::Data {
    TextGetter getter;
    HeadingStyle headingStyle;
    DataStyle dataStyle;
    std::string heading;
    unsigned long width = 0;
    ICnrCtl* container = nullptr;
};

namespace {

// A flat table: row i is objects[i] and column i is columns[i]. The control's code changes the two
// vectors directly, so it must announce row changes with the begin and end calls that are made
// public below. The model itself deletes neither records nor columns.
class CnrModel : public QAbstractTableModel {
public:
    std::vector<ICnrObj*> objects;
    std::vector<const IContainerColumn*> columns;

    // A valid parent means a row is asked for its children; the answer 0 keeps the tree flat.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(objects.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The vectors change a moment before the view hears of it, so an index may briefly lie
        // past their ends; it then gets an empty value.
        if (!index.isValid() || index.row() >= rowCount({}) || index.column() >= columnCount({}))
            return {};
        const IContainerColumn* column = columns[index.column()];
        if (role == Qt::DisplayRole)
            return QString::fromStdString(column->textOf(*objects[index.row()]));
        if (role == Qt::TextAlignmentRole) {
            Qt::Alignment alignment = Qt::AlignVCenter;
            // If a column has both style bits, centred wins over right; with neither, the text is
            // left aligned.
            auto style = column->dataStyle();
            if (style.contains(IContainerColumn::centeredHorizontally))
                alignment |= Qt::AlignHCenter;
            else if (style.contains(IContainerColumn::rightAligned))
                alignment |= Qt::AlignRight;
            else
                alignment |= Qt::AlignLeft;
            return QVariant::fromValue(alignment);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section >= columnCount({}))
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromStdString(columns[section]->headingText());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    // Walks the rows comparing pointers only, without looking into the record. Gives -1 for a
    // record that is not here, null included.
    int rowOf(const ICnrObj* object) const {
        auto it = std::find(objects.begin(), objects.end(), object);
        return it == objects.end() ? -1 : static_cast<int>(it - objects.begin());
    }
    // Called after the columns vector has changed. A reset makes the view forget its selection,
    // its cursor and the header's sections, so callers apply the column widths again afterwards.
    void columnsChanged() {
        beginResetModel();
        endResetModel();
    }
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::endResetModel;
};

// Drawing with bottom-left coordinates on the viewport.
class QtPresSpace : public IPresSpace {
public:
    // Borrows the painter and the widget, so it must not outlive the paint call it was made for.
    // The target's height is what turns bottom-left coordinates into Qt's top-left ones.
    QtPresSpace(QPainter& painter, QWidget* target) : painter_(painter), target_(target) {}

    bool fillRect(const IRectangle& area, long colorIndex) override {
        return fillRect(area, IColor::fromIndex(colorIndex));
    }
    bool fillRect(const IRectangle& area, const IColor& color) override {
        if (area.isEmpty())
            return false;
        painter_.fillRect(toQtRect(area, target_->height()),
                          QColor(color.redMix(), color.greenMix(), color.blueMix()));
        return true;
    }
    // Takes 24 bit pixels only. The target's upper right corner is inclusive and the source's is
    // exclusive: target (10,10) to (19,19) is 10 pixels wide, and so is source (0,0) to (10,10).
    // An empty source or target returns false and draws nothing.
    bool drawBits(const void* bits, unsigned long width, unsigned long height,
                  unsigned long bitCount, const IPoint& targetLowerLeft,
                  const IPoint& targetUpperRight, const IPoint& sourceLowerLeft,
                  const IPoint& sourceUpperRight) override {
        if (!bits || bitCount != 24 || width == 0 || height == 0)
            return false;
        const long sourceWidth = sourceUpperRight.x() - sourceLowerLeft.x();
        const long sourceHeight = sourceUpperRight.y() - sourceLowerLeft.y();
        const long targetWidth = targetUpperRight.x() - targetLowerLeft.x() + 1;
        const long targetHeight = targetUpperRight.y() - targetLowerLeft.y() + 1;
        if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
            return false;
        // Rows bottom-up, blue green red, each row padded to 4 bytes.
        const std::size_t stride = ((width * 24 + 31) / 32) * 4;
        const auto* bytes = static_cast<const unsigned char*>(bits);
        QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
        // Row 0 of the bits is the bottom one and goes to the image's last line. With a width of
        // 5, 15 colour bytes and 1 padding byte make a stride of 16.
        for (unsigned long row = 0; row < height; ++row) {
            const unsigned char* source = bytes + row * stride;
            auto* line =
                reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(height - 1 - row)));
            for (unsigned long x = 0; x < width; ++x)
                line[x] = qRgb(source[3 * x + 2], source[3 * x + 1], source[3 * x]);
        }
        const QRect sourceRect(static_cast<int>(sourceLowerLeft.x()),
                               static_cast<int>(height - sourceUpperRight.y()),
                               static_cast<int>(sourceWidth), static_cast<int>(sourceHeight));
        // Built from the lower left corner plus the size, so the extra pixel of the inclusive
        // upper right corner is kept.
        const QRect targetRect = toQtRect(IRectangle(targetLowerLeft.x(), targetLowerLeft.y(),
                                                     targetLowerLeft.x() + targetWidth,
                                                     targetLowerLeft.y() + targetHeight),
                                          target_->height());
        painter_.drawImage(targetRect, image, sourceRect);
        return true;
    }
    // Only queues a repaint; nothing is drawn before the call returns.
    void invalidateRect(const IRectangle& area) override {
        target_->update(toQtRect(area, target_->height()));
    }

private:
    QPainter& painter_;
    QWidget* target_;
};

// The delegate and the view refer to each other, so the delegate's methods are defined after the
// view's class.
class CnrView;

// Draws the cells: the control's draw handlers get each cell first, and Qt's own drawing is the
// fallback. It also gives the rows their common height.
class CnrDelegate : public QStyledItemDelegate {
public:
    explicit CnrDelegate(CnrView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CnrView* view_;
};

class CnrView : public QTreeView {
public:
    explicit CnrView(QWidget* parent) : QTreeView(parent) {
        setModel(&model);
        setItemDelegate(new CnrDelegate(this));
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setIndentation(0);
        // Lets Qt measure one row for all of them. This holds because the delegate's sizeHint
        // gives every row the same height.
        setUniformRowHeights(true);
        setAllColumnsShowFocus(false);
        // Makes Qt emit customContextMenuRequested, which the control's constructor turns into a
        // menu event.
        setContextMenuPolicy(Qt::CustomContextMenu);
        header()->setStretchLastSection(false);
        header()->setSectionsMovable(false);
    }
    // Only when the window goes before its control object (a parent destroyed): the records it
    // still holds go with it. Otherwise the control has emptied it already.
    ~CnrView() override {
        ICnrCtl* owner = control();
        std::vector<ICnrObj*> objects;
        // Emptied before the first delete, so whatever looks at the model while a record is being
        // destroyed finds no rows.
        objects.swap(model.objects);
        for (ICnrObj* object : objects) {
            {
                // The mutex lives inside the record, so the lock must end with this block, before
                // the delete. Taking the owner off the list keeps the record's destructor from
                // calling it back.
                std::lock_guard lock(object->data().mutex);
                auto& containers = object->data().containers;
                containers.erase(std::remove(containers.begin(), containers.end(), owner),
                                 containers.end());
            }
            delete object;
        }
    }
    CnrModel model;
    unsigned long lineSpacing = 0;
    // What setRefresh last set. The widget's own updatesEnabled is no substitute, as it also turns
    // false with its parent's.
    bool refreshOn = true;
    // Two text lines plus the spacing: a font 16 high with a spacing of 4 gives 36.
    int rowHeight() const {
        const int cell = fontMetrics().height();
        return static_cast<int>(lineSpacing) + 2 * cell;
    }
    // Measures the rows again, then tells the surrounding layout that the size hints have changed.
    void relayout() {
        doItemsLayout();
        updateGeometry();
    }
    // Room for the columns side by side at their set widths or their headings' (cells wider
    // than that scroll) and for the headings over three rows.
    QSize minimumSizeHint() const override {
        // With a frame of 1, a scroll bar of 16, one column set to 100 and an automatic one whose
        // heading needs 60, the width is 2 + 16 + 100 + 60 = 178.
        int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
        for (int i = 0; i < model.columnCount({}); ++i) {
            unsigned long set = model.columns[i]->displayWidth();
            width += set ? static_cast<int>(set) : header()->sectionSizeHint(i);
        }
        int height = 2 * frameWidth() + header()->sizeHint().height() + 3 * rowHeight();
        return QSize(width, height);
    }
    // Null when no container control belongs to this widget, so callers that may run late must
    // check it.
    ICnrCtl* control() const { return dynamic_cast<ICnrCtl*>(windowOfWidget(this)); }

protected:
    // A row shows selection and cursor only, as the Image cells its owner draws do: never the
    // pointer, which a desktop style would otherwise fill and which goes stale when rows move
    // under a pointer that stays put.
    bool event(QEvent* event) override {
        const bool handled = QTreeView::event(event);
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
            viewport()->setAttribute(Qt::WA_Hover, false);
        return handled;
    }

public:
    // A column with no width of its own is as wide as its heading or its widest cell. Rows
    // added or changed widen it at once; removed rows are looked at again once the changes of
    // the moment are done.
    bool isAutoWidth(int column) const { return model.columns[column]->displayWidth() == 0; }
    // Icon columns have no text to measure and count as 0, which leaves their automatic width to
    // the heading. Other cells are asked through the delegate, with the view's own font and style.
    int cellWidth(int row, int column) const {
        if (model.columns[column]->isIconColumn())
            return 0;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        return itemDelegate()->sizeHint(option, model.index(row, column)).width();
    }
    // Looks at one row and only ever widens, so adding a row does not cost a walk over the others.
    // In a section 80 wide, a cell of 95 makes it 95 and a cell of 60 changes nothing.
    void widenFor(int row) {
        for (int column = 0; column < model.columnCount({}); ++column) {
            if (!isAutoWidth(column))
                continue;
            int width = cellWidth(row, column);
            if (width > header()->sectionSize(column))
                header()->resizeSection(column, width);
        }
    }
    // Measures each row for each automatic column, starting from the heading's width. Unlike
    // widenFor, it can also make a column narrower.
    void fitAutoWidths() {
        for (int column = 0; column < model.columnCount({}); ++column) {
            if (!isAutoWidth(column))
                continue;
            int width = header()->sectionSizeHint(column);
            for (int row = 0; row < model.rowCount({}); ++row)
                width = std::max(width, cellWidth(row, column));
            header()->resizeSection(column, width);
        }
    }
    // Joins many requests into one: removing a thousand records in a row queues a single walk over
    // those that remain.
    void fitAutoWidthsSoon() {
        if (fitQueued_)
            return;
        fitQueued_ = true;
        // Runs when control returns to the event loop. The view is the timer's context, so the
        // call is dropped if the view goes first. The flag is cleared before fitting, so a later
        // removal can queue again.
        QTimer::singleShot(0, this, [this] {
            fitQueued_ = false;
            fitAutoWidths();
        });
    }

private:
    bool fitQueued_ = false;
};

// The view is also the Qt parent and so deletes the delegate.
CnrDelegate::CnrDelegate(CnrView* view) : QStyledItemDelegate(view), view_(view) {}

void CnrDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    ICnrCtl* control = view_->control();
    const CnrModel& model = view_->model;
    // A paint may come with an index the vectors no longer cover, or after the control is gone;
    // the cell is then left unpainted.
    if (!control || index.row() >= static_cast<int>(model.objects.size()) ||
        index.column() >= static_cast<int>(model.columns.size()))
        return;
    ICnrObj* object = model.objects[index.row()];
    const IContainerColumn* column = model.columns[index.column()];
    QWidget* target = view_->viewport();
    QtPresSpace presSpace(*painter, target);
    // The handler gets the cell's rectangle in bottom-left coordinates of the viewport, the same
    // ones that the presentation space draws in.
    ICnrDrawItemEvent event(control, control, object, column,
                            fromQtRect(option.rect, target->height()), &presSpace);
    // Saved and restored around the handler, so a pen, font or clip it sets does not leak into the
    // default drawing or the next cell.
    painter->save();
    const bool drawn = control->dispatch(event);
    painter->restore();
    // A handler that returns true has drawn the whole cell, separator included. An icon column no
    // handler draws stays empty but for the separator.
    if (drawn)
        return;
    if (!column->isIconColumn())
        QStyledItemDelegate::paint(painter, option, index);
    if (column->dataStyle().contains(IContainerColumn::verticalSeparator)) {
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
}

// The width is the text's own, used for automatic columns. The height is replaced by the view's,
// so that rows stay uniform.
QSize CnrDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(view_->rowHeight());
    return size;
}

// The cast is unchecked: pass only a container control, whose widget is the CnrView its
// constructor attached. The result can be null.
CnrView* viewOf(const IWindow* window) {
    return static_cast<CnrView*>(widgetOf(window));
}

// The way the control's methods get at their view. They capture locals by reference, so f must be
// finished when this returns. Getters preset their result, which is what the caller gets if f does
// not run.
template <class F> bool withView(const ICnrCtl* control, F&& f) {
    return withWidget<CnrView>(control, std::forward<F>(f));
}

// Fixed widths are set first, then the columns with width 0 are fitted to heading and cells.
void applyColumnWidths(CnrView* view) {
    for (std::size_t i = 0; i < view->model.columns.size(); ++i) {
        unsigned long width = view->model.columns[i]->displayWidth();
        if (width)
            view->header()->resizeSection(static_cast<int>(i), static_cast<int>(width));
    }
    view->fitAutoWidths();
}

} // namespace

ICnrObj::ICnrObj() : data_(std::make_unique<Data>()) {}

// Leaves the containers that still list the record. The list is copied and the lock released
// first, because removeObject takes the same mutex and would otherwise block forever.
ICnrObj::~ICnrObj() {
    std::vector<ICnrCtl*> containers;
    {
        std::lock_guard lock(data_->mutex);
        containers = data_->containers;
    }
    for (ICnrCtl* container : containers)
        container->removeObject(this);
}

// Raw memory only; no constructor runs here. It is given back through deleteRecord.
void* ICnrObj::newRecord(std::size_t size) {
    return ::operator new(size);
}
void ICnrObj::deleteRecord(void* record) {
    ::operator delete(record);
}

// To be called after the record's contents change; each container showing it then redraws. The
// list is copied so that the lock is not held while widenFor runs the columns' text getters, which
// are program code.
void ICnrObj::refresh() {
    std::vector<ICnrCtl*> containers;
    {
        std::lock_guard lock(data_->mutex);
        containers = data_->containers;
    }
    for (ICnrCtl* container : containers) {
        withView(container, [&](CnrView* view) {
            int row = view->model.rowOf(this);
            if (row < 0)
                return;
            QModelIndex first = view->model.index(row, 0);
            QModelIndex last = view->model.index(row, view->model.columnCount({}) - 1);
            emit view->model.dataChanged(first, last);
            view->widenFor(row);
            view->viewport()->update();
        });
    }
}

void ICnrObj::cursorChanged(ICnrCtl&, bool) {}

IContainerColumn::IContainerColumn(TextGetter getter, const HeadingStyle& headingStyle,
                                   const DataStyle& dataStyle)
    : data_(std::make_unique<Data>()) {
    data_->getter = std::move(getter);
    data_->headingStyle = headingStyle;
    data_->dataStyle = dataStyle;
}

// The model holds a bare pointer to the column, so a column still in a container must take itself
// out before it goes.
IContainerColumn::~IContainerColumn() {
    if (data_->container)
        data_->container->removeColumn(this);
}

IContainerColumn& IContainerColumn::setHeadingText(const std::string& heading) {
    data_->heading = heading;
    if (ICnrCtl* container = data_->container) {
        withView(container, [&](CnrView* view) {
            // A longer or shorter heading can change an automatic column's width, and with it the
            // least size of the view.
            applyColumnWidths(view);
            view->updateGeometry();
        });
        container->refresh();
    }
    return *this;
}
std::string IContainerColumn::headingText() const {
    return data_->heading;
}

// A width of 0 makes the column automatic again, and it is fitted at once if it is in a container.
IContainerColumn& IContainerColumn::setDisplayWidth(unsigned long pixels) {
    data_->width = pixels;
    if (ICnrCtl* container = data_->container)
        withView(container, [&](CnrView* view) { applyColumnWidths(view); });
    return *this;
}
unsigned long IContainerColumn::displayWidth() const {
    return data_->width;
}
bool IContainerColumn::isIconColumn() const {
    return !data_->getter;
}
std::string IContainerColumn::textOf(const ICnrObj& object) const {
    return data_->getter ? data_->getter(object) : std::string();
}
IContainerColumn::HeadingStyle IContainerColumn::headingStyle() const {
    return data_->headingStyle;
}
IContainerColumn::DataStyle IContainerColumn::dataStyle() const {
    return data_->dataStyle;
}
ICnrCtl* IContainerColumn::container() const {
    return data_->container;
}

// The window data is filled in on the calling thread, and the widget and its connections are made
// on the main thread. Without an owner of its own the control takes its parent as owner.
ICnrCtl::ICnrCtl(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& initial,
                 const Style& style, const Attribute&) {
    ensureApplication();
    data().id = id;
    data().parent = parent;
    data().owner = owner ? owner : parent;
    runOnMainThread([&] {
        auto* view = new CnrView(widgetOf(parent));
        attachWidget(this, view);
        // Multiple selection wins if both bits are given; with neither, one row at a time can be
        // selected.
        if (style.contains(multipleSelection))
            view->setSelectionMode(QAbstractItemView::MultiSelection);
        else if (style.contains(extendedSelection))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        else
            view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        if (!initial.isEmpty())
            view->setGeometry(toQtRect(initial, containerHeight(view)));
        view->setVisible(style.contains(visible));

        // The connections below hold this token rather than the control itself, so a signal that
        // comes when the token's window is null is ignored.
        auto token = data().token;
        QObject::connect(
            view->selectionModel(), &QItemSelectionModel::selectionChanged,
            [token, view](const QItemSelection& selected, const QItemSelection& deselected) {
                // Rows are selected whole, so a range lists each row once per column. Counting
                // column 0 only gives one event per record: 3 rows of 4 columns are 12 indexes but
                // 3 events.
                auto report = [&](const QItemSelection& range, bool on) {
                    for (const QModelIndex& index : range.indexes()) {
                        if (index.column() != 0 || !token->window)
                            continue;
                        auto* control = static_cast<ICnrCtl*>(token->window);
                        if (index.row() >= static_cast<int>(view->model.objects.size()))
                            continue;
                        ICnrEmphasisEvent event(control, control, view->model.objects[index.row()],
                                                ICnrEmphasisEvent::selection, on);
                        control->dispatch(event);
                    }
                };
                // Deselections are reported before selections, so in single selection a handler
                // hears the old record go before the new one comes.
                report(deselected, false);
                report(selected, true);
            });
        // Fires when the cursor reaches another row, not when it moves between cells of one row.
        // The record losing the cursor hears of it first; an invalid index, as when there was no
        // previous row, is skipped.
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged,
                         [token, view](const QModelIndex& current, const QModelIndex& previous) {
                             auto report = [&](const QModelIndex& index, bool on) {
                                 if (!index.isValid() || !token->window ||
                                     index.row() >= static_cast<int>(view->model.objects.size()))
                                     return;
                                 auto* control = static_cast<ICnrCtl*>(token->window);
                                 ICnrObj* object = view->model.objects[index.row()];
                                 ICnrEmphasisEvent event(control, control, object,
                                                         ICnrEmphasisEvent::cursor, on);
                                 // Not taken by a handler: the record hears of it itself.
                                 if (!control->dispatch(event))
                                     object->cursorChanged(*control, on);
                             };
                             report(previous, false);
                             report(current, true);
                         });
        // Makes the slot for either scroll bar. The value passed on is the bar's new position, not
        // the distance scrolled.
        auto scrolled = [token](bool vertical) {
            return [token, vertical](int value) {
                if (!token->window)
                    return;
                auto* control = static_cast<ICnrCtl*>(token->window);
                ICnrScrollEvent event(control, control, vertical, value);
                control->dispatch(event);
            };
        };
        QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, scrolled(true));
        QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, scrolled(false));
        QObject::connect(
            view, &QWidget::customContextMenuRequested, [token, view](const QPoint& position) {
                if (!token->window)
                    return;
                auto* control = static_cast<ICnrCtl*>(token->window);
                // Qt gives the position in viewport coordinates. It finds the row as it is, then
                // is moved into the view's and turned over: in a view 200 high, y 30 becomes 200 -
                // 1 - 30 = 169. Over empty space the event carries a null record.
                QModelIndex index = view->indexAt(position);
                ICnrObj* object = index.isValid() ? view->model.objects[index.row()] : nullptr;
                QPoint inView = view->viewport()->mapTo(view, position);
                ICnrMenuEvent event(control, control, object,
                                    IPoint(inView.x(), view->height() - 1 - inView.y()));
                control->dispatch(event);
            });
    });
}

ICnrCtl::~ICnrCtl() {
    // The container owns what it still holds; a record also held elsewhere leaves that one too.
    deleteAllObjects();
    runOnMainThread([&] {
        if (CnrView* view = viewOf(this)) {
            // Columns belong to the program and may outlive the control. With the back pointer
            // cleared, their later changes and their destructors do not reach for it.
            for (const IContainerColumn* column : view->model.columns)
                column->data().container = nullptr;
            view->model.columns.clear();
        }
    });
    releaseWidget(this);
}

// Puts the column after afterColumn, or last if that is null or not here: with A and B present,
// adding C after A gives A, C, B. A column already here stays where it is.
ICnrCtl& ICnrCtl::addColumn(const IContainerColumn* column, const IContainerColumn* afterColumn) {
    if (!column)
        return *this;
    withView(this, [&](CnrView* view) {
        auto& columns = view->model.columns;
        if (std::find(columns.begin(), columns.end(), column) != columns.end())
            return;
        auto after = std::find(columns.begin(), columns.end(), afterColumn);
        if (afterColumn && after != columns.end())
            columns.insert(after + 1, column);
        else
            columns.push_back(column);
        column->data().container = this;
        // The reset comes before the widths, as the header needs a section for the new column
        // before that can be sized.
        view->model.columnsChanged();
        applyColumnWidths(view);
        view->updateGeometry();
    });
    return *this;
}

// Only takes the column out; the program still owns it. A column that is not here keeps its back
// pointer, which may name another container.
ICnrCtl& ICnrCtl::removeColumn(const IContainerColumn* column) {
    withView(this, [&](CnrView* view) {
        auto& columns = view->model.columns;
        auto it = std::find(columns.begin(), columns.end(), column);
        if (it == columns.end())
            return;
        columns.erase(it);
        column->data().container = nullptr;
        view->model.columnsChanged();
        applyColumnWidths(view);
        view->updateGeometry();
    });
    return *this;
}

unsigned long ICnrCtl::columnCount() const {
    unsigned long result = 0;
    withView(this, [&](CnrView* view) { result = view->model.columns.size(); });
    return result;
}

ICnrCtl& ICnrCtl::setLineSpacing(unsigned long pixels) {
    withView(this, [&](CnrView* view) {
        view->lineSpacing = pixels;
        // The spacing is part of every row's height, so all the rows have to be laid out again.
        view->relayout();
    });
    return *this;
}

unsigned long ICnrCtl::lineSpacing() const {
    unsigned long result = 0;
    withView(this, [&](CnrView* view) { result = view->lineSpacing; });
    return result;
}

unsigned long ICnrCtl::rowHeight() const {
    unsigned long result = 0;
    withView(this, [&](CnrView* view) { result = static_cast<unsigned long>(view->rowHeight()); });
    return result;
}

ISize ICnrCtl::minimumSize() const {
    return IControl::minimumSize();
}

// Appends the record, which the container then owns until it is removed. A call that names a
// parent record adds nothing, and neither does adding a record twice.
ICnrCtl& ICnrCtl::addObject(const ICnrObj* newObject, ICnrObj* parentObject) {
    if (!newObject || parentObject)
        return *this;
    auto* object = const_cast<ICnrObj*>(newObject);
    withView(this, [&](CnrView* view) {
        // The record's own short list of containers answers "already here?" without a walk
        // over every row, so a long listing adds in linear time.
        {
            std::lock_guard lock(object->data().mutex);
            const auto& containers = object->data().containers;
            if (std::find(containers.begin(), containers.end(), this) != containers.end())
                return;
        }
        const int row = static_cast<int>(view->model.objects.size());
        // The new row's number is the old count, given as both first and last because one row
        // comes in. The vector may change only between the begin and end calls.
        view->model.beginInsertRows({}, row, row);
        view->model.objects.push_back(object);
        view->model.endInsertRows();
        view->widenFor(row);
        // Locked only now, because widenFor has just run the text getters, and these may use the
        // record themselves.
        std::lock_guard lock(object->data().mutex);
        object->data().containers.push_back(this);
    });
    return *this;
}

// Takes the record out without deleting it, so ownership goes back to the caller. A record that is
// not here is ignored.
ICnrCtl& ICnrCtl::removeObject(ICnrObj* object) {
    withView(this, [&](CnrView* view) {
        const int row = view->model.rowOf(object);
        if (row < 0)
            return;
        // Announced while the record is still in the list, since selection and cursor signals set
        // off by the removal look it up by row.
        view->model.beginRemoveRows({}, row, row);
        view->model.objects.erase(view->model.objects.begin() + row);
        view->model.endRemoveRows();
        view->fitAutoWidthsSoon();
        std::lock_guard lock(object->data().mutex);
        auto& containers = object->data().containers;
        containers.erase(std::remove(containers.begin(), containers.end(), this), containers.end());
    });
    return *this;
}

// Deletes the record only if this container holds it, so null or another container's record is
// left alone. It is removed first, so its destructor has only other containers to leave.
ICnrCtl& ICnrCtl::deleteObject(ICnrObj* object) {
    if (!containsObject(object))
        return *this;
    removeObject(object);
    delete object;
    return *this;
}

ICnrCtl& ICnrCtl::deleteAllObjects() {
    std::vector<ICnrObj*> objects;
    // Copied because the next step empties the model's list. Removing all rows in one reset before
    // the deletes saves a search and a row removal for each record.
    withView(this, [&](CnrView* view) { objects = view->model.objects; });
    removeAllObjects();
    for (ICnrObj* object : objects)
        delete object;
    return *this;
}

// The records live on and pass to the caller. One reset replaces the row by row removals, and with
// no rows left the automatic columns shrink back to their headings.
ICnrCtl& ICnrCtl::removeAllObjects() {
    withView(this, [&](CnrView* view) {
        view->model.beginResetModel();
        for (ICnrObj* object : view->model.objects) {
            std::lock_guard lock(object->data().mutex);
            auto& containers = object->data().containers;
            containers.erase(std::remove(containers.begin(), containers.end(), this),
                             containers.end());
        }
        view->model.objects.clear();
        view->model.endResetModel();
        applyColumnWidths(view);
    });
    return *this;
}

unsigned long ICnrCtl::objectCount() const {
    unsigned long result = 0;
    withView(this, [&](CnrView* view) { result = view->model.objects.size(); });
    return result;
}

// Only compares pointers, so the record need not be alive.
bool ICnrCtl::containsObject(const ICnrObj* object) const {
    bool result = false;
    withView(this, [&](CnrView* view) { result = view->model.rowOf(object) >= 0; });
    return result;
}

bool ICnrCtl::isSelected(const ICnrObj* object) const {
    bool result = false;
    withView(this, [&](CnrView* view) {
        const int row = view->model.rowOf(object);
        result = row >= 0 && view->selectionModel()->isRowSelected(row, {});
    });
    return result;
}

ICnrCtl& ICnrCtl::setSelected(ICnrObj* object, bool select) {
    withView(this, [&](CnrView* view) {
        const int row = view->model.rowOf(object);
        if (row < 0)
            return;
        // Other rows keep their state, as no clearing flag is passed. The change goes through the
        // selection model, so the handlers hear of it just as when the user selects.
        view->selectionModel()->select(
            view->model.index(row, 0),
            (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                QItemSelectionModel::Rows);
    });
    return *this;
}

bool ICnrCtl::isCursored(const ICnrObj* object) const {
    bool result = false;
    withView(this, [&](CnrView* view) {
        const int row = view->model.rowOf(object);
        result = row >= 0 && view->currentIndex().isValid() && view->currentIndex().row() == row;
    });
    return result;
}

ICnrCtl& ICnrCtl::setCursor(ICnrObj* object) {
    withView(this, [&](CnrView* view) {
        const int row = view->model.rowOf(object);
        // NoUpdate moves the cursor and leaves the selection as it is. The handlers, or else the
        // records, are told as for a move by the user.
        if (row >= 0)
            view->selectionModel()->setCurrentIndex(view->model.index(row, 0),
                                                    QItemSelectionModel::NoUpdate);
    });
    return *this;
}

ICnrObj* ICnrCtl::cursoredObject() const {
    ICnrObj* result = nullptr;
    withView(this, [&](CnrView* view) {
        QModelIndex current = view->currentIndex();
        if (current.isValid() && current.row() < static_cast<int>(view->model.objects.size()))
            result = view->model.objects[current.row()];
    });
    return result;
}

// Turning refresh off stops painting, not the changes themselves: rows and columns go on being
// updated, and turning it on again queues one repaint for them.
ICnrCtl& ICnrCtl::setRefresh(bool on) {
    withView(this, [&](CnrView* view) {
        view->refreshOn = on;
        view->setUpdatesEnabled(on);
        if (on)
            view->viewport()->update();
    });
    return *this;
}

bool ICnrCtl::isRefreshOn() const {
    bool result = false;
    withView(this, [&](CnrView* view) { result = view->refreshOn; });
    return result;
}

// An immediate refresh paints the rows before returning, while the other kind is queued and may be
// merged with further updates. The headings are queued either way.
ICnrCtl& ICnrCtl::refresh(IBase::Boolean immediate) {
    withView(this, [&](CnrView* view) {
        view->header()->viewport()->update();
        if (immediate)
            view->viewport()->repaint();
        else
            view->viewport()->update();
    });
    return *this;
}

IWindow& ICnrCtl::invalidateRect(const IRectangle& area, bool) {
    withView(this, [&](CnrView* view) {
        // Whole rows: a cell's look depends on the row's emphasis.
        QRect inView = toQtRect(area, view->height());
        // The area is relative to the whole view, headings included, while rows are placed in the
        // viewport, so it has to be moved over.
        QRect inViewport(view->viewport()->mapFrom(view, inView.topLeft()), inView.size());
        for (int row = 0; row < static_cast<int>(view->model.objects.size()); ++row) {
            QRect rowRect = view->visualRect(view->model.index(row, 0));
            if (!rowRect.isValid())
                continue;
            // The rectangle found is that of the first cell only, so it is stretched over the
            // viewport's width.
            rowRect.setLeft(0);
            rowRect.setRight(view->viewport()->width());
            // QRect's bottom is the last row of pixels inside, hence the + 1: a row with top 40
            // does not touch an area with bottom 39, since 40 < 40 is false.
            if (rowRect.top() < inViewport.bottom() + 1 && inViewport.top() < rowRect.bottom() + 1)
                view->viewport()->update(rowRect);
        }
    });
    return *this;
}

IRectangle ICnrCtl::objectRect(const ICnrObj* object) const {
    IRectangle result;
    withView(this, [&](CnrView* view) {
        const int row = view->model.rowOf(object);
        if (row < 0)
            return;
        QRect rowRect = view->visualRect(view->model.index(row, 0));
        // Joins the cells of the row into one rectangle. The result is in viewport coordinates
        // counted from the bottom; a record that is not here gives a default rectangle.
        for (int column = 1; column < view->model.columnCount({}); ++column)
            rowRect = rowRect.united(view->visualRect(view->model.index(row, column)));
        result = fromQtRect(rowRect, view->viewport()->height());
    });
    return result;
}

ICnrObj* ICnrCtl::objectAt(const IPoint& point) const {
    ICnrObj* result = nullptr;
    withView(this, [&](CnrView* view) {
        QPoint inView(static_cast<int>(point.x()),
                      view->height() - 1 - static_cast<int>(point.y()));
        QModelIndex index = view->indexAt(view->viewport()->mapFrom(view, inView));
        if (index.isValid())
            result = view->model.objects[index.row()];
    });
    return result;
}

ICnrCtl::ObjectCursor::ObjectCursor(const ICnrCtl& container, Filter filter)
    : container_(container), filter_(filter) {}

ICnrCtl::ObjectCursor::ObjectCursor(const ICnrCtl& container, bool selectedOnly)
    : container_(container), filter_(selectedOnly ? selectedObjects : allObjects) {}

// Takes a snapshot of the records, filtered by the selection of this moment; the cursor is not
// valid before this call. Later changes in the container do not alter the walk, so a loop may
// remove or deselect the current record and go on.
bool ICnrCtl::ObjectCursor::setToFirst() {
    objects_.clear();
    position_ = 0;
    withView(&container_, [&](CnrView* view) {
        for (std::size_t row = 0; row < view->model.objects.size(); ++row) {
            if (filter_ == selectedObjects &&
                !view->selectionModel()->isRowSelected(static_cast<int>(row), {}))
                continue;
            objects_.push_back(view->model.objects[row]);
        }
    });
    return isValid();
}

// Stops one past the last record: with 3 records, position 3 is invalid, and further calls leave
// it there.
bool ICnrCtl::ObjectCursor::setToNext() {
    if (position_ < objects_.size())
        ++position_;
    return isValid();
}

bool ICnrCtl::ObjectCursor::isValid() const {
    return position_ < objects_.size();
}
// Sets the same position that running off the end gives; setToFirst starts a new walk.
void ICnrCtl::ObjectCursor::invalidate() {
    position_ = objects_.size();
}
ICnrObj* ICnrCtl::ObjectCursor::current() const {
    return isValid() ? objects_[position_] : nullptr;
}
