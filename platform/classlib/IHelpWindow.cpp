// Online help: help tables, HTML help libraries and the viewer that shows their panels.

#include "IHelpWindow.h"

#include "IException.h"
#include "IFrameWindow.h"
#include "qt/WindowData.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextFrame>
#include <QUrl>

#include <mutex>

namespace {

// Guards both the tables and the subtables. The accessors below do not lock, so a caller holds
// this mutex for as long as it uses the map they return.
std::mutex tablesMutex;
std::map<unsigned long, std::vector<IHelpWindow::TableEntry>>& tables() {
    // Built on first use, so tables can be registered from static initializers in other source
    // files.
    static std::map<unsigned long, std::vector<IHelpWindow::TableEntry>> map;
    return map;
}
std::map<unsigned long, std::map<unsigned long, unsigned long>>& subtables() {
    static std::map<unsigned long, std::map<unsigned long, unsigned long>> map;
    return map;
}

// Frames and their help windows; main thread.
std::map<const IWindow*, IHelpWindow*>& helpOfFrames() {
    static std::map<const IWindow*, IHelpWindow*> map;
    return map;
}

// Tries the name as given, then beside the executable, then in the application data locations, and
// takes the first readable file. The result is absolute, so a later change of working directory
// does not affect it; an empty string means not found.
QString findLibrary(const QString& name) {
    QStringList candidates{name, QCoreApplication::applicationDirPath() + "/" + name};
    QString installed = QStandardPaths::locate(QStandardPaths::AppDataLocation, name);
    if (!installed.isEmpty())
        candidates << installed;
    for (const QString& candidate : candidates) {
        QFileInfo info(candidate);
        if (info.isFile() && info.isReadable())
            return info.absoluteFilePath();
    }
    return QString();
}

// The viewer comes to the front with the focus when a panel is asked for and shows the panel
// from its heading at the top; when it closes, the focus goes back to the window that asked.
class HelpViewer : public QTextBrowser {
public:
    HelpViewer() {
        setAttribute(Qt::WA_DeleteOnClose);
        resize(520, 420);
        // Esc steps back through the panels followed by link, and closes the viewer at the
        // first one.
        auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        back->setContext(Qt::WindowShortcut);
        QObject::connect(back, &QShortcut::activated, this, [this] {
            if (isBackwardAvailable())
                backward();
            else
                close();
        });
    }

    void showPanel(const QString& library, const QString& anchor, QWidget* asker) {
        asker_ = asker;
        setSource(QUrl::fromLocalFile(library));
        show();
        scrollToAnchor(anchor);
        raise();
        activateWindow();
    }

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override {
        QTextBrowser::doSetSource(name, type);
        keepRoomBelow();
        if (name.hasFragment())
            scrollToAnchor(name.fragment());
    }
    void resizeEvent(QResizeEvent* event) override {
        QTextBrowser::resizeEvent(event);
        keepRoomBelow();
    }
    void closeEvent(QCloseEvent* event) override {
        if (isActiveWindow() && asker_ && asker_->isVisible())
            asker_->activateWindow();
        QTextBrowser::closeEvent(event);
    }

private:
    // A viewer's height of room below the text, so that even the last panel can be scrolled to
    // the top.
    void keepRoomBelow() {
        QTextFrame* root = document()->rootFrame();
        QTextFrameFormat format = root->frameFormat();
        if (format.bottomMargin() == viewport()->height())
            return;
        format.setBottomMargin(viewport()->height());
        root->setFrameFormat(format);
    }

    QPointer<QWidget> asker_;
};

} // namespace

struct IHelpWindow::Data {
    unsigned long tableId = 0;
    IFrameWindow* frame = nullptr;
    std::string title;
    std::vector<QString> libraries; // absolute paths
    unsigned long shownPanel = 0;
    QPointer<HelpViewer> viewer;
    // A child of the frame's widget, so it may be gone before the help window is; QPointer turns
    // null in that case.
    QPointer<QShortcut> helpKey;
};

void IHelpWindow::addHelpTable(unsigned long tableId, const std::vector<TableEntry>& entries) {
    std::lock_guard lock(tablesMutex);
    // A table registered again under the same id replaces the earlier one as a whole.
    tables()[tableId] = entries;
}

void IHelpWindow::addHelpSubtable(unsigned long subtableId,
                                  const std::map<unsigned long, unsigned long>& panels) {
    std::lock_guard lock(tablesMutex);
    subtables()[subtableId] = panels;
}

IHelpWindow::IHelpWindow(unsigned long helpTableId, IFrameWindow* frame)
    : data_(std::make_unique<Data>()) {
    data_->tableId = helpTableId;
    data_->frame = frame;
    runOnMainThread([&] {
        // One help window per frame is registered, and the latest one created takes over.
        helpOfFrames()[frame] = this;
        // F1 anywhere in the frame is a help request, as the frame's help button makes one.
        if (QWidget* widget = widgetOf(frame)) {
            data_->helpKey = new QShortcut(QKeySequence(Qt::Key_F1), widget);
            data_->helpKey->setContext(Qt::WindowShortcut);
            // The lambda holds the frame, not this help window; the help window is looked up when
            // the key is pressed. With the frame's widget as context, the connection ends with
            // that widget.
            QObject::connect(data_->helpKey, &QShortcut::activated, widget,
                             [frame] { requestHelpFor(frame); });
        }
    });
}

IHelpWindow::~IHelpWindow() {
    runOnMainThread([&] {
        auto found = helpOfFrames().find(data_->frame);
        // If a second help window has taken over the frame, the entry points to that one and has
        // to stay.
        if (found != helpOfFrames().end() && found->second == this)
            helpOfFrames().erase(found);
        delete data_->helpKey.data();
        delete data_->viewer.data();
    });
}

IHelpWindow& IHelpWindow::addLibraries(const std::string& names) {
    ensureApplication();
    // Names are separated by spaces, so a name cannot contain one; repeated spaces add nothing. At
    // the first missing library the call throws, and those found before it stay in the list.
    for (const QString& name : QString::fromStdString(names).split(' ', Qt::SkipEmptyParts)) {
        QString path;
        runOnMainThread([&] { path = findLibrary(name); });
        if (path.isEmpty())
            throw IInvalidRequest("help library " + name.toStdString() + " not found");
        data_->libraries.push_back(path);
    }
    return *this;
}

IHelpWindow& IHelpWindow::setTitle(const std::string& title) {
    data_->title = title;
    return *this;
}

std::string IHelpWindow::title() const {
    return data_->title;
}

// Finds the panel for a control in the first table entry for the frame's id. If that entry has
// subtable 200 and extended panel 300, and subtable 200 maps control 5 to 301, control 5 gives 301
// and control 6 gives 300. Without a table or an entry for the frame the result is 0.
unsigned long IHelpWindow::panelFor(unsigned long controlId) const {
    std::lock_guard lock(tablesMutex);
    auto table = tables().find(data_->tableId);
    if (table == tables().end())
        return 0;
    unsigned long frameId = data_->frame ? data_->frame->id() : 0;
    for (const TableEntry& entry : table->second) {
        if (entry.windowId != frameId)
            continue;
        auto subtable = subtables().find(entry.subtableId);
        if (subtable != subtables().end()) {
            auto panel = subtable->second.find(controlId);
            if (panel != subtable->second.end())
                return panel->second;
        }
        return entry.extendedHelpPanel;
    }
    return 0;
}

bool IHelpWindow::show(unsigned long panelId) {
    bool shown = false;
    runOnMainThread([&] {
        QString anchor = QString::number(panelId);
        for (const QString& library : data_->libraries) {
            QFile file(library);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QString html = QString::fromUtf8(file.readAll());
            QRegularExpression hasAnchor("(id|name)\\s*=\\s*\"" + anchor + "\"");
            if (!hasAnchor.match(html).hasMatch())
                continue;
            if (!data_->viewer)
                data_->viewer = new HelpViewer;
            data_->viewer->setWindowTitle(QString::fromStdString(data_->title));
            QWidget* asker = widgetOf(data_->frame);
            data_->viewer->showPanel(library, anchor, asker ? asker->window() : nullptr);
            data_->shownPanel = panelId;
            shown = true;
            return;
        }
    });
    return shown;
}

unsigned long IHelpWindow::shownPanel() const {
    return data_->shownPanel;
}

bool IHelpWindow::isShown() const {
    bool result = false;
    runOnMainThread([&] { result = data_->viewer && data_->viewer->isVisible(); });
    return result;
}

// Goes from the window to its top-level frame, from there to the registered help window, and shows
// the panel for the focused control. A window without a widget, or a frame without help, is passed
// over silently.
void IHelpWindow::requestHelpFor(IWindow* window) {
    runOnMainThread([&] {
        QWidget* widget = widgetOf(window);
        if (!widget)
            return;
        IWindow* frame = windowOfWidget(widget->window());
        auto found = helpOfFrames().find(frame);
        if (found == helpOfFrames().end())
            return;
        // The control that has the focus in the button's frame, even while the help viewer
        // (another window) is the active one.
        QWidget* focusWidget = widget->window()->focusWidget();
        if (!focusWidget)
            focusWidget = QApplication::focusWidget();
        IWindow* focus = windowAtOrAbove(focusWidget);
        // Without a focused control the id is 0, which leads to the frame's extended panel unless
        // its subtable lists 0.
        found->second->show(found->second->panelFor(focus ? focus->id() : 0));
    });
}
