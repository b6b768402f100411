// scripts/tsan-filter, which decides the ThreadSanitizer run of the window tests: a report fails
// the run when one of its racing accesses lies in our code, and is ignored when they lie in Qt.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Verdict {
    int status = -1;
    std::string output;
};

Verdict filter(const std::string& reports) {
    const char* source = std::getenv("ZOTRA_SOURCE_DIR");
    if (source == nullptr)
        throw std::runtime_error("ZOTRA_SOURCE_DIR names the source tree");
    const fs::path log =
        fs::temp_directory_path() / ("zotra-tsan-filter-" + std::to_string(::getpid()) + ".log");
    std::ofstream(log) << reports;
    const std::string command =
        "python3 '" + std::string(source) + "/scripts/tsan-filter' '" + log.string() + "' 2>&1";
    Verdict verdict;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        verdict.output += buffer.data();
    const int status = ::pclose(pipe);
    verdict.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    fs::remove(log);
    return verdict;
}

// One report: two racing accesses, each given as its stack's frame lines.
std::string race(const std::string& first, const std::string& second,
                 const std::string& kind = "data race") {
    return "==================\n"
           "WARNING: ThreadSanitizer: " +
           kind +
           " (pid=4242)\n"
           "  Write of size 8 at 0x7b0800025a60 by thread T4:\n" +
           first +
           "\n"
           "  Previous read of size 8 at 0x7b0800025a60 by main thread:\n" +
           second +
           "\n"
           "  Location is heap block of size 936 at 0x7b6000001000 allocated by main thread:\n"
           "    #0 operator new(unsigned long) ../../../../src/libsanitizer/tsan/"
           "tsan_new_delete.cpp:64 (libtsan.so.2+0x87323)\n"
           "    #1 startWindow /src/tests/gui/menus_camsim.cpp:150 (gui_menus_camsim+0x3b30e)\n"
           "\n"
           "  Thread T4 'Thread (pooled)' (tid=24822, running) created by main thread at:\n"
           "    #0 pthread_create ../../../../src/libsanitizer/tsan/"
           "tsan_interceptors_posix.cpp:1001 (libtsan.so.2+0x5e686)\n"
           "    #1 main /src/tests/gui/menus_camsim.cpp:12 (gui_menus_camsim+0x1b30e)\n"
           "\n"
           "SUMMARY: ThreadSanitizer: " +
           kind +
           " (/lib/x86_64-linux-gnu/libQt6Gui.so.6+0x531dd3)\n"
           "==================\n";
}

const std::string qtDelete =
    "    #0 operator delete(void*, unsigned long) ../../../../src/libsanitizer/tsan/"
    "tsan_new_delete.cpp:150 (libtsan.so.2+0x86c3d)\n"
    "    #1 <null> <null> (libQt6Gui.so.6+0x533fed)\n"
    "    #2 ITestSupport::processEventsUntil(std::function<bool ()> const&, int) "
    "/src/platform/classlib/ITestSupport.cpp:72 (gui_menus_camsim+0x1fcee6)";
const std::string qtRead = "    #0 QArrayData::reallocateUnaligned(QArrayData*, void*, long long, "
                           "long long, QArrayData::AllocationOption) <null> "
                           "(libQt6Core.so.6+0x1f7367)\n"
                           "    #1 IEntryField::setText(std::string const&) "
                           "/src/platform/classlib/Controls.cpp:40 (gui_menus_camsim+0x2fcee6)";
const std::string ourRead =
    "    #0 Camera::portName[abi:cxx11]() const /src/camera/SerialPort.cpp:68 "
    "(gui_menus_camsim+0x10cf06)\n"
    "    #1 Camera::openPort(unsigned int) /src/camera/SerialPort.cpp:76 "
    "(gui_menus_camsim+0x10d379)";
// Our code copying a string: the copy runs in the C++ library and the sanitizer's interceptor.
const std::string ourCopy =
    "    #0 memcpy ../../../../src/libsanitizer/sanitizer_common/"
    "sanitizer_common_interceptors.inc:827 (libtsan.so.2+0x6243d)\n"
    "    #1 std::__cxx11::basic_string::_M_assign(std::string const&) "
    "<null> (libstdc++.so.6+0x14a1c2)\n"
    "    #2 OptionsWindow::acceptOptions() /src/app/OptionsBehaviour.cpp:250 "
    "(gui_options_notebook+0x2b1c2)";
// Inline code of a system header, compiled into our executable.
const std::string ourInline = "    #0 std::_Rb_tree<IHandler*>::equal_range(IHandler* const&) "
                              "/usr/include/c++/12/bits/stl_tree.h:2019 "
                              "(gui_menus_camsim+0x15ce3c)\n"
                              "    #1 IHandler::stopHandlingEventsFor(IWindow*) "
                              "/src/platform/classlib/Handlers.cpp:66 (gui_menus_camsim+0x15b438)";
const std::string noStack = "    [failed to restore the stack]";

struct Case {
    const char* name;
    std::string reports;
    int status;
    const char* summary;
};

TEST(TsanFilter, FailsOnlyForAReportWithAnAccessInOurCode) {
    const std::string threadLeak = "WARNING: ThreadSanitizer: thread leak (pid=4242)\n"
                                   "  Thread T1 (tid=5, finished) created by main thread at:\n"
                                   "    #0 pthread_create ../../../../src/libsanitizer/tsan/"
                                   "tsan_interceptors_posix.cpp:1001 (libtsan.so.2+0x5e686)\n";
    const Case cases[] = {
        {"no report", "[ RUN      ] A.B\n[       OK ] A.B (3 ms)\n", 0,
         "0 report(s) in our code, 0"},
        {"both accesses in Qt", race(qtDelete, qtRead), 0, "0 report(s) in our code, 1 inside"},
        {"one access ours", race(qtRead, ourRead), 1, "1 report(s) in our code, 0 inside"},
        {"ours through the runtime libraries", race(qtDelete, ourCopy), 1,
         "1 report(s) in our code"},
        {"ours in inline header code", race(ourInline, qtDelete, "heap-use-after-free"), 1,
         "1 report(s) in our code"},
        {"Qt and a lost stack", race(noStack, qtRead), 0, "0 report(s) in our code, 1 inside"},
        {"ours and a lost stack", race(ourRead, noStack), 1, "1 report(s) in our code"},
        {"only lost stacks", race(noStack, noStack), 0,
         "0 report(s) in our code, 0 inside Qt "
         "and system libraries ignored, 1 without"},
        {"several, one ours",
         race(qtDelete, qtRead) + race(ourRead, ourRead) + race(qtRead, qtRead), 1,
         "1 report(s) in our code, 2 inside"},
        {"a thread our code leaked",
         threadLeak + "    #1 CameraThread::start() /src/camera/CameraThread.cpp:181 "
                      "(gui_options_notebook+0xed07c)\n\n",
         1, "1 report(s) in our code"},
        {"a thread Qt leaked",
         threadLeak +
             "    #1 QThread::start(QThread::Priority) <null> (libQt6Core.so.6+0x2540e3)\n\n",
         0, "0 report(s) in our code, 1 inside"},
    };
    for (const Case& c : cases) {
        const Verdict verdict = filter(c.reports);
        EXPECT_EQ(verdict.status, c.status) << c.name << "\n" << verdict.output;
        EXPECT_NE(verdict.output.find(std::string("tsan-filter: ") + c.summary), std::string::npos)
            << c.name << "\n"
            << verdict.output;
    }
}

// The report that fails the run is shown whole, so the log of the run says what raced.
TEST(TsanFilter, PrintsTheReportInOurCodeWhole) {
    const Verdict verdict = filter(race(qtDelete, qtRead) + race(qtRead, ourRead));
    EXPECT_NE(verdict.output.find("tsan-filter: data race in our code"), std::string::npos);
    EXPECT_NE(verdict.output.find("Camera::openPort(unsigned int)"), std::string::npos);
    EXPECT_EQ(verdict.output.find("libQt6Gui.so.6+0x533fed"), std::string::npos);
}

} // namespace
