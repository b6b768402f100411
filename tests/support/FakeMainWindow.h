#pragma once

// A main window for camera-link tests: a real settings record on a scratch "zotra.ini", a real
// container, and a record of every status text, debug line and progress call. It registers
// itself as the program's one main window while it lives.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "MainWindowServices.h"

class FakeMainWindow : public MainWindowServices {
public:
    FakeMainWindow();
    ~FakeMainWindow() override;
    FakeMainWindow(const FakeMainWindow&) = delete;
    FakeMainWindow& operator=(const FakeMainWindow&) = delete;

    ConnectionSettings& settings() override;
    ICnrCtl& container() override;
    ICustomButton& queueButton() override;
    IMenuBar& menuBar() override;
    IFlyOverHelpHandler& flyOverHelp() override;
    IFrameWindow& frame() override;
    bool debugWindowOpen() const override;
    void log(const std::optional<std::string>& statusText,
             const std::optional<std::string>& debugText = std::nullopt) override;
    void setProgress(unsigned long done, unsigned long total) override;
    void updateMenuItems() override;
    void closeByProgram() override;

    void setDebugWindowOpen(bool open);
    // The lines the debug log window would show, in order.
    std::vector<std::string> debugLines() const;
    std::vector<std::string> statusTexts() const;
    std::vector<std::pair<unsigned long, unsigned long>> progressCalls() const;
    // How many debug lines equal text / start with prefix.
    int countLines(const std::string& text) const;
    int countLinesStartingWith(const std::string& prefix) const;
    bool hasLine(const std::string& text) const { return countLines(text) > 0; }
    void clearRecords();

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
    mutable std::mutex lock;
    bool debugOpen = true;
    std::vector<std::string> lines;
    std::vector<std::string> statuses;
    std::vector<std::pair<unsigned long, unsigned long>> progress;
};
