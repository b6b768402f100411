#pragma once

// Runs the built program in the current directory against a simulated camera: writes its
// "zotra.ini", hands it a test script (ZOTRA_TEST_SCRIPT) and reads back the report sections it
// appends (ZOTRA_TEST_REPORT). Header-only, so the transfer benchmark drives the program the same
// way as the end-to-end tests.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace transfer {

using Section = std::map<std::string, std::string>;
using Settings = std::map<std::string, std::string>;

inline std::string programPath() {
    const char* bin = std::getenv("ZOTRA_BIN");
    return bin != nullptr ? bin : "";
}

// A DC210 on `devicePath` at 115200 bit/s, pictures into "pics/", nothing automatic; the
// overrides replace or add keys. The main window is large enough to show every sample row, and
// the debug log window is open so that "ZOTRA.LOG" records the run.
inline std::string iniText(const std::string& devicePath, const Settings& overrides,
                           bool debugWindow = true) {
    Settings settings{{"COM Port", "1"},
                      {"BAUD Rate", "115200"},
                      {"Directory", "pics/"},
                      {"Delete After Transfer", "0"},
                      {"Overwrite Duplicates", "1"},
                      {"Automatically Connect", "1"},
                      {"Timeout", "2"},
                      {"Extended Buffer", "0"},
                      {"Camera Type", "4"},
                      {"Advanced COM Port", "1"},
                      {"Advanced COM Port Name", devicePath},
                      {"Keep Thumbnails", "1"},
                      {"Convert KDG to JPG", "1"},
                      {"Delete Failed Transfers", "1"},
                      {"Auto Download Thumbnails", "0"},
                      {"Auto Download 4-bit Thumbnails", "1"},
                      {"Auto Download 24-bit Thumbnails", "1"},
                      {"Auto Transfer Images", "0"},
                      {"Script After Connecting", "0"},
                      {"Script After Connecting Name", ""},
                      {"Script After Transfer", "0"},
                      {"Script After Transfer Name", ""},
                      {"Script After Delete", "0"},
                      {"Script After Delete Name", ""},
                      {"Script No More Images", "0"},
                      {"Script No More Images Name", ""},
                      {"Script Disconnect", "0"},
                      {"Script Disconnect Name", ""}};
    for (const auto& [key, value] : overrides)
        settings[key] = value;
    std::ostringstream out;
    out << "[ZOTRA Main Window]\nx1=0\ny1=0\nx2=800\ny2=600\ndebug=" << (debugWindow ? 1 : 0)
        << "\n\n[Connection Settings]\n";
    for (const auto& [key, value] : settings)
        out << key << "=" << value << "\n";
    return out.str();
}

struct Run {
    int exitCode = -1; // -1: killed after the deadline
    pid_t pid = -1;
    std::vector<std::pair<std::string, Section>> sections;

    const Section* find(const std::string& name) const {
        for (const auto& [sectionName, section] : sections)
            if (sectionName == name)
                return &section;
        return nullptr;
    }
    // The section's value, or "" when either is missing.
    std::string value(const std::string& name, const std::string& key) const {
        const Section* section = find(name);
        if (section == nullptr)
            return "";
        auto it = section->find(key);
        return it != section->end() ? it->second : "";
    }
};

inline std::vector<std::pair<std::string, Section>> readReport(const std::string& path) {
    std::vector<std::pair<std::string, Section>> sections;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            sections.emplace_back(line.substr(1, line.size() - 2), Section{});
            continue;
        }
        auto equals = line.find('=');
        if (equals != std::string::npos && !sections.empty())
            sections.back().second[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return sections;
}

// Writes "zotra.ini" and the script, runs the program offscreen until it ends (killed after
// `timeoutSeconds`) and returns its report. `started` runs in the parent once the child exists.
template <typename Started>
Run runProgram(const std::string& ini, const std::vector<std::string>& script, int timeoutSeconds,
               Started started) {
    if (programPath().empty())
        throw std::runtime_error("ZOTRA_BIN is not set");
    {
        std::ofstream("zotra.ini") << ini;
        std::ofstream scriptFile("script.txt");
        for (const auto& line : script)
            scriptFile << line << "\n";
    }
    std::remove("report.txt");
    Run run;
    run.pid = fork();
    if (run.pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("ZOTRA_TEST_REPORT", "report.txt", 1);
        setenv("ZOTRA_TEST_SCRIPT", "script.txt", 1);
        execl(programPath().c_str(), programPath().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    started(run.pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        int status = 0;
        if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.sections = readReport("report.txt");
    return run;
}

inline Run runProgram(const std::string& ini, const std::vector<std::string>& script,
                      int timeoutSeconds = 900) {
    return runProgram(ini, script, timeoutSeconds, [](pid_t) {});
}

} // namespace transfer
