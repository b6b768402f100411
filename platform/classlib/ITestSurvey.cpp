// For the tests: what every control of a window shows, whether all of it is on the screen (not
// cut by its control, not under a sibling), a picture of the window, and clicks as the window
// system delivers them.

#include "ITestSupport.h"

#include "qt/ControlText.h"
#include "qt/ListBoxWidget.h"
#include "qt/WindowData.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTreeView>

namespace ITestSupport {

namespace {

// The part of the widget (its own coordinates) that its parents up to the root leave visible.
QRect visiblePart(const QWidget* widget, const QWidget* root) {
    QRect visible = widget->rect();
    QPoint offset(0, 0);
    // Climbs towards the root and cuts away what each parent does not cover. offset is the
    // widget's position within the current parent, so moving the parent's area by -offset brings
    // it into the widget's coordinates. A widget 100 wide at x 80 in a parent 150 wide keeps 70
    // pixels. The root's own area is the last to cut; for the root itself the loop does not run.
    // Siblings lying on top are not taken into account.
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget()) {
        offset += w->pos();
        const QWidget* parent = w->parentWidget();
        if (!parent)
            break;
        QRect parentArea = parent->rect().translated(-offset);
        visible = visible.intersected(parentArea);
    }
    return visible;
}

// A control placed in its parent: a class-library window's widget or a dialog template's
// control. The other widgets are parts of one (a container's scroll bars and header, a
// notebook's tabs), which it lays out itself.
bool isPlaced(const QWidget* widget) {
    return windowOfWidget(widget) != nullptr || widget->property(templateIdProperty).isValid();
}

QString describe(const QWidget* control) {
    QString text;
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        text = group->title();
    else if (auto* button = qobject_cast<const QAbstractButton*>(control))
        text = button->text();
    else if (auto* label = qobject_cast<const QLabel*>(control))
        text = label->text();
    const QString kind = QString::fromLatin1(control->metaObject()->className());
    return text.isEmpty() ? kind : kind + " \"" + drawnText(text) + "\"";
}

// A part of the group box, in its parent's coordinates.
QRect groupPart(const QGroupBox* group, QStyle::SubControl part) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = group->alignment();
    return group->style()
        ->subControlRect(QStyle::CC_GroupBox, &option, part, group)
        .translated(group->pos());
}
QRect groupTitle(const QGroupBox* group) {
    return groupPart(group, QStyle::SC_GroupBoxLabel);
}
// The title's letters above their baseline, in its parent's coordinates. Templates put a
// group's first control right under its top edge, where the title's descenders reach: that is
// where it belongs, not over the title.
QRect groupTitleInk(const QGroupBox* group) {
    const QFontMetrics metrics(group->font());
    const QString title = drawnText(group->title());
    const QRect box = group->style()->itemTextRect(metrics, groupTitle(group),
                                                   Qt::AlignLeft | Qt::AlignVCenter, true, title);
    QRect letters = metrics.tightBoundingRect(title);
    letters.setBottom(std::min(letters.bottom(), 0));
    return letters.translated(box.left(), box.top() + metrics.ascent());
}

// What the control draws, in its parent's coordinates: a label or a check box only its text
// (and its box), which may lie well inside its rectangle; any other control all of it.
QRect ink(const QWidget* control) {
    const QFontMetrics metrics(control->font());
    QStyle* style = control->style();
    QRect drawn = control->rect();
    if (auto* label = qobject_cast<const QLabel*>(control)) {
        drawn = style->itemTextRect(metrics, label->contentsRect(), label->alignment(), true,
                                    label->text());
    } else if (auto* box = qobject_cast<const QAbstractButton*>(control);
               box &&
               (qobject_cast<const QCheckBox*>(box) || qobject_cast<const QRadioButton*>(box))) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const bool check = qobject_cast<const QCheckBox*>(box) != nullptr;
        const QRect indicator = style->subElementRect(
            check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, box);
        const QRect contents = style->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, box);
        drawn = indicator.united(style->itemTextRect(
            metrics, contents, Qt::AlignLeft | Qt::AlignVCenter, true, drawnText(box->text())));
    }
    // Nothing is drawn beyond the control's own rectangle.
    return drawn.intersected(control->rect()).translated(control->pos());
}

// Why a sibling control spoils what the control shows; empty when it does not. A group box is
// drawn around the controls in it: a control within its frame is in its place unless it covers
// the title; one reaching out of the frame crosses it, a fault of that control, not the box's.
QString clashWithSibling(const QWidget* control, const QWidget* sibling) {
    const QRect mine = ink(control);
    const QRect theirs = ink(sibling);
    if (!mine.intersects(theirs))
        return {};
    auto* myGroup = qobject_cast<const QGroupBox*>(control);
    auto* theirGroup = qobject_cast<const QGroupBox*>(sibling);
    if (myGroup && theirGroup)
        return mine.contains(theirs) || theirs.contains(mine) ? QString()
                                                              : "overlaps " + describe(sibling);
    if (theirGroup) {
        if (groupTitleInk(theirGroup).intersects(mine))
            return "covers the title of " + describe(sibling);
        return groupPart(theirGroup, QStyle::SC_GroupBoxFrame).contains(mine)
                   ? QString()
                   : "crosses the frame of " + describe(sibling);
    }
    if (myGroup)
        return groupTitleInk(myGroup).intersects(theirs) ? "its title is under " + describe(sibling)
                                                         : QString();
    return "overlaps " + describe(sibling);
}

class Survey {
public:
    explicit Survey(QWidget* root) : root_(root) {}

    std::vector<ShownText> run() {
        // findChildren does not include the root, so it is visited first. isVisibleTo asks whether
        // a child would show along with the root, which also works while the root itself is
        // hidden. Children that are windows of their own, such as dialogs and pop-ups, are left
        // out.
        visit(root_);
        for (QWidget* widget : root_->findChildren<QWidget*>())
            if (widget->isVisibleTo(root_) && !widget->isWindow())
                visit(widget);
        return std::move(found_);
    }

private:
    void add(const QString& kind, const QString& text, bool whole, QSize needed = {},
             QSize room = {}) {
        if (text.trimmed().isEmpty())
            return;
        ShownText shown;
        shown.text = text.toStdString();
        shown.where = (kind + " \"" + text + "\"").toStdString();
        if (!clash_.isEmpty()) {
            whole = false;
            shown.where += " (" + clash_.toStdString() + ")";
        } else if (!whole && needed.isValid())
            shown.where += " (needs " + std::to_string(needed.width()) + " x " +
                           std::to_string(needed.height()) + ", has " +
                           std::to_string(room.width()) + " x " + std::to_string(room.height()) +
                           ")";
        shown.showsTilde = text.contains(QLatin1Char('~'));
        shown.whole = whole;
        found_.push_back(std::move(shown));
    }
    bool inside(const QWidget* widget, const QRect& area) const {
        return visiblePart(widget, root_).contains(area);
    }

    // The placed control the widget is or is a part of; the root when there is none below it.
    QWidget* controlAtOrAbove(QWidget* widget) const {
        while (widget && widget != root_ && !isPlaced(widget))
            widget = widget->parentWidget();
        return widget;
    }

    // A sibling that covers the control the widget belongs to, or one of the controls around
    // it: the texts drawn there are not all to be seen.
    QString clashOf(QWidget* widget) const {
        for (QWidget* control = controlAtOrAbove(widget);
             control && control != root_ && control->parentWidget();
             control = controlAtOrAbove(control->parentWidget())) {
            for (QObject* child : control->parentWidget()->children()) {
                auto* sibling = qobject_cast<QWidget*>(child);
                if (!sibling || sibling == control || sibling->isWindow() ||
                    !sibling->isVisibleTo(root_) || !isPlaced(sibling))
                    continue;
                QString clash = clashWithSibling(control, sibling);
                if (!clash.isEmpty())
                    return clash;
            }
        }
        return {};
    }

    void visit(QWidget* widget) {
        clash_ = clashOf(widget);
        const QFontMetrics metrics(widget->font());
        QStyle* style = widget->style();
        if (auto* menuBar = qobject_cast<QMenuBar*>(widget)) {
            for (QAction* action : menuBar->actions()) {
                if (!action->isVisible() || action->isSeparator())
                    continue;
                QRect place = menuBar->actionGeometry(action);
                add("menu", drawnText(action->text()), !place.isEmpty() && inside(widget, place));
                if (QMenu* menu = action->menu())
                    visitMenu(menu);
            }
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            const int space = style->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
            for (int i = 0; i < tabs->count(); ++i) {
                QString text = drawnText(tabs->tabText(i));
                QRect place = tabs->tabRect(i);
                bool whole = inside(widget, place) &&
                             place.width() >= metrics.horizontalAdvance(text) + space;
                add("tab", text, whole);
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            if (header->orientation() != Qt::Horizontal)
                return;
            const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                QRect place(header->sectionViewportPosition(i), 0, header->sectionSize(i),
                            header->height());
                bool whole = place.width() >= metrics.horizontalAdvance(text) + 2 * margin &&
                             visiblePart(header->viewport(), root_).contains(place);
                add("heading", text, whole);
            }
        } else if (auto* list = dynamic_cast<ListBoxWidget*>(widget)) {
            visitLines(list);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            visitCells(view);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            visitButton(button, metrics);
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            const QRect label = groupTitle(group).translated(-group->pos());
            add("group box", drawnText(group->title()),
                inside(widget, label) && group->rect().contains(label));
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            visitLabel(label, metrics);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.frame = combo->hasFrame();
            option.currentText = combo->currentText();
            QRect field = style->subControlRect(QStyle::CC_ComboBox, &option,
                                                QStyle::SC_ComboBoxEditField, combo);
            bool whole = field.width() >= metrics.horizontalAdvance(combo->currentText()) &&
                         field.height() >= metrics.height() && inside(widget, field);
            add("list", combo->currentText(), whole);
        } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            // A field's own frame and the margins it keeps around its text.
            const int frame = line->hasFrame()
                                  ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, line)
                                  : 0;
            QRect text = line->rect().adjusted(frame + 2, frame, -frame - 2, -frame);
            bool whole = text.width() >= metrics.horizontalAdvance(line->text()) &&
                         text.height() >= metrics.height() && inside(widget, line->rect());
            add("field", line->text(), whole,
                QSize(metrics.horizontalAdvance(line->text()), metrics.height()), text.size());
        }
    }

    void visitMenu(QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // A pop-up menu sizes itself to its items; only the markers can be wrong.
            add("menu item", drawnText(action->text()), true);
            // Goes down into submenus at any depth; a submenu's own entry is added before its
            // items.
            if (QMenu* submenu = action->menu())
                visitMenu(submenu);
        }
    }

    void visitButton(QAbstractButton* button, const QFontMetrics& metrics) {
        QString text = drawnText(button->text());
        // A button with only an icon has no text to judge.
        if (text.isEmpty())
            return;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // The style places the contents differently beside a check box or radio button indicator,
        // so the area is asked for by kind. Any other button is measured as a push button.
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton*>(button))
            contents = QStyle::SE_RadioButtonContents;
        QRect area = button->style()->subElementRect(contents, &option, button);
        int needed = metrics.horizontalAdvance(text);
        // An icon takes its width and a gap of 4 from the text: a text of 50 with an icon 16 wide
        // needs 70.
        if (!button->icon().isNull())
            needed += button->iconSize().width() + 4;
        bool whole =
            area.width() >= needed && area.height() >= metrics.height() && inside(button, area);
        // Radio buttons are reported as "button" too.
        add(qobject_cast<QCheckBox*>(button) ? "check box" : "button", text, whole,
            QSize(needed, metrics.height()), area.size());
    }

    void visitLabel(QLabel* label, const QFontMetrics& metrics) {
        // Tool tips are labels as well, but not part of the window's contents.
        if (label->text().isEmpty() || label->windowType() == Qt::ToolTip)
            return;
        // Qt treats "&" as a mnemonic marker only in a label with a buddy; without one it is
        // drawn, so the text is taken as it is.
        QString text = label->buddy() ? drawnText(label->text()) : label->text();
        // Rich text is reduced to its plain text, or the tags would be measured as if they were
        // drawn. The measure uses the label's font throughout, without the markup's own sizes or
        // weights.
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        QRect area = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                    -label->margin(), -label->margin());
        int flags = static_cast<int>(label->alignment());
        if (label->wordWrap())
            flags |= Qt::TextWordWrap;
        // For wrapped text the width is the label's and the height is left open, so the result
        // tells how tall the lines become. A single word wider than the label still gives a width
        // above the area's.
        QRect needed =
            metrics.boundingRect(QRect(area.topLeft(), QSize(area.width(), 100000)), flags, text);
        if (!label->wordWrap()) {
            // Lines of the font's height, the leading between them.
            const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
            // Without wrapping, the text is measured free of the label's width, and the height is
            // then counted by lines: 3 lines with a height of 16 and a leading of 2 need 3 * 16 +
            // 2 * 2 = 52.
            needed = metrics.boundingRect(QRect(0, 0, 100000, 100000), flags, text);
            needed.setHeight(lines * metrics.height() + (lines - 1) * metrics.leading());
        }
        bool whole = needed.width() <= area.width() && needed.height() <= area.height() &&
                     inside(label, area);
        add("text", text, whole, needed.size(), area.size());
    }

    // A log line runs as wide as it is: it is whole when the list scrolls far enough across to
    // show its end. Rows cut by the bottom edge are left aside.
    void visitLines(ListBoxWidget* list) {
        const QFontMetrics metrics(list->font());
        const bool onScreen = !visiblePart(list->viewport(), root_).isEmpty();
        // The farthest point across that scrolling can bring into view. A viewport of 200 with a
        // scroll maximum of 150 reaches 350, so a line needing 340 is whole although it does not
        // fit at once.
        const int reach = list->viewport()->width() + list->horizontalScrollBar()->maximum();
        const int first = list->verticalScrollBar()->value();
        const int rows = list->viewport()->height() / list->lineHeight();
        for (int row = first; row < std::min(list->count(), first + rows); ++row) {
            QString text = list->line(row);
            if (text.isEmpty())
                continue;
            const int needed = metrics.horizontalAdvance(text) + 2 * ListBoxWidget::textMargin;
            add("line", text, onScreen && needed <= reach, QSize(needed, metrics.height()),
                QSize(reach, list->lineHeight()));
        }
    }

    // Goes through all top-level rows of the model, without their child rows, and picks out those
    // in view by their place.
    void visitCells(QAbstractItemView* view) {
        QAbstractItemModel* model = view->model();
        if (!model)
            return;
        QWidget* viewport = view->viewport();
        const QFontMetrics metrics(view->font());
        // Item views keep the focus frame's margin and one pixel more on each side of a text. With
        // a frame margin of 2, a text of 60 needs 60 + 2 * 3 = 66.
        const int margin =
            view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        // In viewport coordinates, as are the rectangles from visualRect, so the two can be
        // compared directly.
        const QRect shown = visiblePart(viewport, root_);
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                QModelIndex index = model->index(row, column);
                QString text = model->data(index, Qt::DisplayRole).toString();
                QRect cell = view->visualRect(index);
                // The text's own band: rows scrolled partly out of the view are left aside.
                QRect band(cell.left(), cell.center().y() - metrics.height() / 2, cell.width(),
                           metrics.height());
                if (text.isEmpty() || band.top() < shown.top() || band.bottom() > shown.bottom())
                    continue;
                const int needed = metrics.horizontalAdvance(text) + 2 * margin;
                // Only the vertical place leaves a cell out above. One that runs out of view
                // sideways stays in the report with whole false, and the room given for it is the
                // part still visible.
                bool whole = cell.width() >= needed && cell.height() >= metrics.height() &&
                             shown.contains(band);
                add("cell", text, whole, QSize(needed, metrics.height()),
                    shown.intersected(cell).size());
            }
        }
    }

    QWidget* root_;
    std::vector<ShownText> found_;
    QString clash_;
};

// A hidden box can still be among the top-level widgets, hence the test for visibility. With
// several on the screen, the first in Qt's list is taken.
QWidget* shownMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// The viewer is known by being a top-level QTextBrowser; a text browser placed inside another
// window is not in this list.
QWidget* shownHelpViewer() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<QTextBrowser*>(widget); viewer && viewer->isVisible())
            return viewer;
    return nullptr;
}

// False for a null widget as well as for a failed write, so callers may pass on the result of a
// search that found nothing.
bool saveWidget(QWidget* widget, const std::string& path) {
    return widget && widget->grab().save(QString::fromStdString(path), "PNG");
}

} // namespace

std::vector<ShownText> shownTexts(const IWindow& window) {
    QWidget* widget = widgetOf(&window);
    return widget ? Survey(widget).run() : std::vector<ShownText>();
}

std::vector<ShownText> shownTextsOfMessageBox() {
    QWidget* box = shownMessageBox();
    return box ? Survey(box).run() : std::vector<ShownText>();
}

std::vector<ShownText> shownTextsOfHelpWindow() {
    QWidget* viewer = shownHelpViewer();
    if (!viewer)
        return {};
    std::vector<ShownText> result = Survey(viewer).run();
    // The panel's text flows to the viewer's width; only its markers can be wrong.
    QString text = static_cast<QTextBrowser*>(viewer)->toPlainText();
    // Survey has no case for a text browser, so the panel's text is added here, after anything
    // found in the viewer's children. It does not go through add, so an empty panel is listed too.
    ShownText panel;
    panel.where = "help panel";
    panel.text = text.toStdString();
    panel.showsTilde = text.contains(QLatin1Char('~'));
    panel.whole = true;
    result.push_back(panel);
    return result;
}

bool savePng(const IWindow& window, const std::string& path) {
    return saveWidget(widgetOf(&window), path);
}
bool saveMessageBoxPng(const std::string& path) {
    return saveWidget(shownMessageBox(), path);
}
bool saveHelpWindowPng(const std::string& path) {
    return saveWidget(shownHelpViewer(), path);
}

ISize shownSize(const IWindow& window) {
    QWidget* widget = widgetOf(&window);
    return widget ? ISize(widget->width(), widget->height()) : ISize();
}

// Sections are asked for by logical index, so the widths stay in the model's column order even
// when columns have been moved on the screen. A hidden column gives 0; a window that is not a tree
// view gives an empty list.
std::vector<long> containerColumnWidths(const IWindow& container) {
    std::vector<long> widths;
    if (auto* view = qobject_cast<QTreeView*>(widgetOf(&container)))
        for (int i = 0; i < view->header()->count(); ++i)
            widths.push_back(view->header()->sectionSize(i));
    return widths;
}

bool containerScrollsHorizontally(const IWindow& container) {
    auto* view = qobject_cast<QTreeView*>(widgetOf(&container));
    // Both tests are needed: a bar can be shown all the time with nothing to scroll, and then its
    // maximum is 0.
    return view && view->horizontalScrollBar()->isVisible() &&
           view->horizontalScrollBar()->maximum() > 0;
}

FrameLook frameLook(const IWindow& frame) {
    FrameLook look;
    QWidget* widget = widgetOf(&frame);
    if (!widget)
        return look;
    // These are the flags the widget asks for; the window manager may draw something else.
    Qt::WindowFlags flags = widget->windowFlags();
    look.titleBar = flags.testFlag(Qt::WindowTitleHint);
    look.systemMenu = flags.testFlag(Qt::WindowSystemMenuHint);
    look.minimizeButton = flags.testFlag(Qt::WindowMinimizeButtonHint);
    look.maximizeButton = flags.testFlag(Qt::WindowMaximizeButtonHint);
    // Compares the whole window type, not one bit of it: a dialog or tool window also has the
    // Qt::Window bit set but is of another type, and so is not listed.
    look.listed = widget->windowType() == Qt::Window;
    return look;
}

IWindow* focusWindowIn(const IWindow& frame) {
    QWidget* widget = widgetOf(&frame);
    // Asks the top-level window, which keeps its focus widget while another window is active.
    return widget ? windowAtOrAbove(widget->window()->focusWidget()) : nullptr;
}

} // namespace ITestSupport
