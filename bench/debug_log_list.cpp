// Lines per second that the debug log window's list takes, one line at a time with the window
// shown and painted after each line, with the list empty and again with 300 000 lines in it.
// Best of several rounds. Prints both rates and their ratio; exits 1 when the rate at 300 000
// lines is below half the rate with an empty list.

#include "IFrameWindow.h"
#include "IListBox.h"
#include "ITestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int linesPerRound = 500;
constexpr int rounds = 5;
constexpr unsigned long fullList = 300000;

// A line as a byte dump writes it: "<<" or ">>" and 0x.. for each byte.
std::string dumpLine(unsigned long n) {
    std::string line = n % 2 ? ">>" : "<<";
    for (int i = 0; i < 16; ++i) {
        char byte[6];
        std::snprintf(byte, sizeof byte, " 0x%02X", static_cast<unsigned>((n + i) & 0xFF));
        line += byte;
    }
    return line;
}

// The best rate of several rounds, each a run of single appends painted one by one.
double linesPerSecond(IListBox& list, unsigned long& written) {
    double best = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < linesPerRound; ++i) {
            list.addAsLast(dumpLine(written++));
            ITestSupport::processEvents();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::max(best, linesPerRound / seconds);
    }
    return best;
}

} // namespace

int main() {
    IFrameWindow frame(7300, nullptr, nullptr, IRectangle(20, 20, 620, 420));
    IListBox list(7301, &frame, &frame);
    frame.setClient(&list);
    frame.show();
    ITestSupport::processEvents();

    unsigned long written = 0;
    const double empty = linesPerSecond(list, written);
    list.removeAll();
    ITestSupport::processEvents();

    written = 0;
    std::vector<std::string> block;
    while (written < fullList) {
        block.clear();
        for (int i = 0; i < 10000 && written < fullList; ++i)
            block.push_back(dumpLine(written++));
        list.addAsLast(block);
    }
    ITestSupport::processEvents();
    const double full = linesPerSecond(list, written);

    const double ratio = empty / full;
    std::printf("debug log list: %.0f lines/s empty, %.0f lines/s at %lu lines, ratio %.2f "
                "(target <= 2)\n",
                empty, full, fullList, ratio);
    return ratio <= 2.0 ? 0 : 1;
}
