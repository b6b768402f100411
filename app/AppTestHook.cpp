#include "AppTestHook.h"

#include "DebugWindow.h"
#include "IApplication.h"
#include "ICommandEvent.h"
#include "IMessageBox.h"
#include "ITestSupport.h"
#include "ImageRecord.h"
#include "MainWindow.h"
#include "MenuIds.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

const char* reportPath() {
    const char* path = std::getenv("ZOTRA_TEST_REPORT");
    return path != nullptr && *path != '\0' ? path : nullptr;
}

// Both parts are cut to whole milliseconds: 12 s and 345,678,901 ns give 12 * 1000 + 345 = 12345.
// The clock's starting point is arbitrary, so only differences mean anything.
long long monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// User and system time are each cut to milliseconds before they are added, so 1900 us of both
// gives 1 + 1 = 2, not 3.
long long cpuMilliseconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval& t) {
        return static_cast<long long>(t.tv_sec) * 1000 + t.tv_usec / 1000;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The script's own thread is the instrument, not the program: its time is left out of "cpu".
thread_local bool onScriptThread = false;

std::string rectText(const IRectangle& r) {
    return std::to_string(r.left()) + " " + std::to_string(r.bottom()) + " " +
           std::to_string(r.right()) + " " + std::to_string(r.top());
}

void writeRecords(MainWindow& mainWindow, std::ostream& out) {
    ICnrCtl::ObjectCursor cursor(mainWindow.container);
    int count = 0;
    for (cursor.setToFirst(); cursor.isValid(); cursor.setToNext()) {
        auto* record = dynamic_cast<ImageRecord*>(cursor.current());
        // The number goes up for image records alone, so the names run record0, record1 without
        // gaps.
        if (record == nullptr)
            continue;
        out << "record" << count++ << "=" << record->fileName << "|" << record->sizeText << "|"
            << record->dateText << "|" << record->timeText << "|" << rectText(record->imageCellRect)
            << "\n";
    }
    out << "records=" << count << "\n";
}

void writeReport(MainWindow& mainWindow, const std::string& section) {
    const char* path = reportPath();
    if (path == nullptr)
        return;
    const long long scriptCpu = onScriptThread ? cpuMilliseconds(RUSAGE_THREAD) : 0;
    // On the main thread, so the container's records hold still while they are listed.
    IApplication::callOnMainThread([&] {
        std::ofstream out(path, std::ios::app);
        out << "[" << section << "]\n";
        out << "title=" << mainWindow.title() << "\n";
        out << "visible=" << mainWindow.isVisible() << "\n";
        out << "rect=" << rectText(mainWindow.rect()) << "\n";
        IRectangle desktop =
            IWindow::desktopWindow() != nullptr ? IWindow::desktopWindow()->rect() : IRectangle();
        out << "desktop=" << rectText(desktop) << "\n";
        for (unsigned long item = connectItem; item <= purgeItem; ++item)
            out << "item" << item << "=" << (mainWindow.menuBar.isItemEnabled(item) ? "on" : "off")
                << "\n";
        out << "checked1055=" << mainWindow.menuBar.isItemChecked(debugWindowItem) << "\n";
        out << "columns=" << mainWindow.container.columnCount() << "\n";
        out << "headings=" << mainWindow.imageColumn.headingText() << ","
            << mainWindow.nameColumn.headingText() << "," << mainWindow.sizeColumn.headingText()
            << "," << mainWindow.dateColumn.headingText() << ","
            << mainWindow.timeColumn.headingText() << "\n";
        out << "progressVisible=" << mainWindow.progressIndicator.isVisible() << "\n";
        out << "progressTicks="
            << mainWindow.progressIndicator.numberOfTicks(IProgressIndicator::scale2) << "\n";
        out << "status=" << mainWindow.statusLine.text() << "\n";
        out << "queue=" << mainWindow.queueButton.text() << "\n";
        DebugWindow* debug = mainWindow.debugWindow.load();
        out << "debugWindow=" << (debug != nullptr) << "\n";
        if (debug != nullptr) {
            out << "debugTitle=" << debug->title() << "\n";
            out << "debugVisible=" << debug->isVisible() << "\n";
            // The header line that says where the log goes.
            if (debug->listBox.count() > 2)
                out << "debugFileLine=" << debug->listBox.itemText(2) << "\n";
        }
        writeRecords(mainWindow, out);
        out << "clock=" << monotonicMilliseconds() << "\n";
        out << "cpu=" << cpuMilliseconds(RUSAGE_SELF) - scriptCpu << "\n";
    });
}

// Only queues the command; systemCommand() in the main window sees it later, so the caller goes on
// before anything has closed.
void closeMainWindow(MainWindow& mainWindow) {
    mainWindow.postEvent(IEvent::systemCommand, SC_CLOSE, 0ul);
}

// Runs ZOTRA_TEST_SCRIPT on a thread of its own; every look at a window and every action hops
// to the main thread, so the steps see the program exactly as its own loop leaves it.
class ScriptRunner {
public:
    ScriptRunner(MainWindow& mainWindow, std::string scriptPath)
        : mainWindow_(mainWindow), scriptPath_(std::move(scriptPath)) {
        const char* wait = std::getenv("ZOTRA_TEST_WAIT_SECONDS");
        // atoi gives 0 for text that is no number, so "abc", "0" and "-5" all keep the default of
        // 300, while "90" sets 90.
        if (wait != nullptr && std::atoi(wait) > 0)
            waitSeconds_ = std::atoi(wait);
    }

    void run() {
        onScriptThread = true;
        std::ifstream script(scriptPath_);
        if (!script)
            fail("cannot read " + scriptPath_);
        std::string line;
        while (std::getline(script, line)) {
            // getline removes only the LF, so a script saved with CR LF would otherwise carry a CR
            // into the argument and spoil every comparison.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line.front() == '#')
                continue;
            // Only the first space splits: "wait-status Ready to go" gives "wait-status" and
            // "Ready to go". A line without a space is all verb, because substr(0, npos) takes the
            // whole line.
            const auto space = line.find(' ');
            const std::string verb = line.substr(0, space);
            const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
            if (!step(verb, argument))
                fail(line);
            // The window is on its way out after this step, so later lines are not read.
            if (verb == "close")
                return;
        }
    }

private:
    // False means the step could not be done: a wait ran out, a menu item was disabled, the verb
    // is unknown or a report has no name. run() turns each of these into fail().
    bool step(const std::string& verb, const std::string& argument) {
        if (verb == "wait-status")
            return waitUntil([&] { return mainThreadText(mainWindow_.statusLine) == argument; });
        if (verb == "wait-log")
            return waitUntil([&] { return findLogLine(argument); });
        if (verb == "wait-idle")
            return waitForIdleQueue();
        if (verb == "command")
            return chooseMenuItem(std::strtoul(argument.c_str(), nullptr, 10));
        if (verb == "grab-container")
            return grabContainer(argument);
        if (verb == "report" && !argument.empty()) {
            writeReport(mainWindow_, argument);
            return true;
        }
        if (verb == "close") {
            closeMainWindow(mainWindow_);
            return true;
        }
        if (verb == "answer")
            return answerNextBox(argument);
        return false;
    }

    // The next message box the program shows is answered at once, as a user pressing that
    // button would; later boxes show as usual.
    static bool answerNextBox(const std::string& answer) {
        IMessageBox::Response response = IMessageBox::unknown;
        if (answer == "yes")
            response = IMessageBox::yes;
        else if (answer == "no")
            response = IMessageBox::no;
        else if (answer == "ok")
            response = IMessageBox::ok;
        else
            return false;
        IMessageBox::setTestHook([response, answer](const IMessageBox::Shown& shown) {
            IMessageBox::clearTestHook();
            if (const char* path = reportPath()) {
                std::ofstream out(path, std::ios::app);
                out << "[answered]\ntext=" << shown.text << "\nanswer=" << answer << "\n";
            }
            return response;
        });
        return true;
    }

    template <typename Condition> bool waitUntil(Condition holds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds_);
        // Each look is a trip to the main thread; a long wait (a whole transfer) looks less
        // often, so that the script does not cost the program it watches more than it does.
        auto pause = std::chrono::milliseconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (holds())
                return true;
            std::this_thread::sleep_for(pause);
            // The pause runs 10, 20, 40, 40 ms and stays there, so a change is noticed within
            // about 40 ms plus the trip itself.
            pause = std::min(pause * 2, std::chrono::milliseconds(40));
        }
        return false;
    }

    // Woken by the counter's own change to "0", so that a long wait (a whole transfer) costs
    // the program nothing and ends when the queue does; a look every second covers the rest.
    bool waitForIdleQueue() {
        std::mutex mutex;
        std::condition_variable changed;
        bool idle = false;
        const IWindow* counter = &mainWindow_.queueButton;
        // Installed before the first look at the button: a change to "0" between the look and the
        // wait is then still recorded in idle.
        ITestSupport::setTextHook([&](const IWindow& control, const std::string& text) {
            if (&control != counter || text != "0")
                return;
            std::lock_guard lock(mutex);
            idle = true;
            changed.notify_all();
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds_);
        bool done = false;
        while (!done && std::chrono::steady_clock::now() < deadline) {
            // Looks without holding the mutex. The main thread may be inside the hook waiting for
            // that mutex, and holding it across this call would leave both threads stuck.
            if (mainThreadText(mainWindow_.queueButton) == "0")
                break;
            std::unique_lock lock(mutex);
            // Sleeps for one second at most, or less near the deadline: with 400 ms left it wakes
            // after 400 ms. The predicate is checked under the lock, so a notification sent before
            // the wait is not lost.
            done = changed.wait_until(
                lock,
                std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1)),
                [&] { return idle; });
        }
        // The hook refers to this function's locals and must not stay installed after they are
        // gone.
        ITestSupport::setTextHook(nullptr);
        return done || mainThreadText(mainWindow_.queueButton) == "0";
    }

    template <typename Control> std::string mainThreadText(Control& control) {
        std::string text;
        IApplication::callOnMainThread([&] { text = control.text(); });
        return text;
    }

    // Complete lines only: a line still being written has no CR LF yet.
    bool findLogLine(const std::string& text) {
        std::ifstream in("ZOTRA.LOG", std::ios::binary);
        std::string contents((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
        // Starts behind the last match, and logPosition_ moves on a match only, so a failed look
        // scans the same lines again next time. In a log of "a" and "bc", each with its CR LF, a
        // search for "bc" from 0 passes "a", matches at 3 and leaves the position at 7.
        std::size_t at = logPosition_;
        while (at < contents.size()) {
            const std::size_t end = contents.find("\r\n", at);
            if (end == std::string::npos)
                return false;
            if (contents.compare(at, end - at, text) == 0 && end - at == text.size()) {
                logPosition_ = end + 2;
                return true;
            }
            at = end + 2;
        }
        return false;
    }

    bool chooseMenuItem(unsigned long item) {
        bool enabled = false;
        // Test and choice share one trip to the main thread, so code running there cannot disable
        // the item between them.
        IApplication::callOnMainThread([&] {
            enabled = mainWindow_.menuBar.isItemEnabled(item);
            if (enabled)
                mainWindow_.menuBar.selectItem(item);
        });
        return enabled;
    }

    bool grabContainer(const std::string& file) {
        ITestSupport::Pixels pixels;
        IApplication::callOnMainThread(
            [&] { pixels = ITestSupport::grabContainerData(mainWindow_.container); });
        std::ofstream out(file, std::ios::binary);
        out << "P6\n" << pixels.width << " " << pixels.height << "\n255\n";
        for (unsigned long argb : pixels.argb) {
            // The top byte is dropped and the rest goes out as red, green, blue: 0xFF102030
            // becomes the hex bytes 10 20 30.
            const char rgb[3] = {static_cast<char>((argb >> 16) & 0xFF),
                                 static_cast<char>((argb >> 8) & 0xFF),
                                 static_cast<char>(argb & 0xFF)};
            out.write(rgb, 3);
        }
        return pixels.width > 0 && static_cast<bool>(out);
    }

    // A test must never pass on a script that stopped half-way, nor hang on a question box.
    [[noreturn]] void fail(const std::string& line) {
        if (const char* path = reportPath()) {
            std::ofstream out(path, std::ios::app);
            out << "[failed]\nline=" << line << "\n";
        }
        // Ends the process without destructors or exit handlers, so a main thread held up in a
        // message box cannot delay it. The stream above has its own scope and is closed before
        // this call.
        _exit(3);
    }

    MainWindow& mainWindow_;
    std::string scriptPath_;
    int waitSeconds_ = 300;
    std::size_t logPosition_ = 0;
};

} // namespace

void appTestHookLoopEnded() {
    if (const char* path = reportPath()) {
        std::ofstream out(path, std::ios::app);
        out << "[loop-ended]\n";
    }
}

void appTestHookShown(MainWindow& mainWindow) {
    writeReport(mainWindow, "shown");
}

void appTestHookStartUpDone(MainWindow& mainWindow) {
    writeReport(mainWindow, "ready");
    const char* script = std::getenv("ZOTRA_TEST_SCRIPT");
    if (script != nullptr && *script != '\0') {
        // The path is copied because the thread runs on after this function returns; the window is
        // only referred to and has to outlive the script. Detaching lets findComPorts() go on to
        // set startUpFinished_.
        std::thread([&mainWindow, path = std::string(script)] {
            ScriptRunner(mainWindow, path).run();
        }).detach();
        // A script takes precedence: with both variables set, ZOTRA_TEST_CLOSE is not looked at.
        return;
    }
    const char* close = std::getenv("ZOTRA_TEST_CLOSE");
    if (close != nullptr && std::string(close) == "1")
        closeMainWindow(mainWindow);
}
