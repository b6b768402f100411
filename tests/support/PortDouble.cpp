/*
 * Plays the camera's end of a serial line from memory. Written bytes are collected and matched
 * against the script, and each completed exchange moves its reply into the input queue that read
 * drains and the ioctl reports on. A mismatch is noted as text for the test to check later and
 * does not fail the write. In unscripted mode the matching is skipped and each write call releases
 * the next prepared reply. The methods here share one mutex, so the host may run on another
 * thread.
 */
#include "PortDouble.h"

#include <algorithm>
#include <cstring>

namespace {

// Stops at the end of the bytes if count reaches further. Each byte takes three characters and the
// terminator, as in "2C ", which fills the four-character buffer; the trailing space also
// separates the list from the words that follow it in messages.
std::string hexList(const PortDouble::Bytes& bytes, std::size_t from, std::size_t count) {
    std::string text;
    char one[4];
    for (std::size_t i = from; i < from + count && i < bytes.size(); ++i) {
        std::snprintf(one, sizeof one, "%02X ", bytes[i]);
        text += one;
    }
    return text;
}

} // namespace

APIRET PortDouble::write(const unsigned char* buffer, ULONG count, ULONG* written) {
    std::lock_guard<std::mutex> hold(lock);
    // An injected failure takes nothing: the bytes are not recorded and the script does not move.
    if (writeRc != 0) {
        *written = 0;
        return writeRc;
    }
    // The limit is a budget that shrinks with each write. With 5 left, a write of 8 accepts 5 and
    // the next accepts 0, both returning 0, so the host must look at the written count.
    const ULONG accepted = std::min(count, writeLimit);
    writeLimit -= accepted;
    allWritten.insert(allWritten.end(), buffer, buffer + accepted);
    *written = accepted;
    if (unscripted) {
        if (!unscriptedReplies.empty()) {
            input.insert(input.end(), unscriptedReplies.front().begin(),
                         unscriptedReplies.front().end());
            unscriptedReplies.pop_front();
        }
        return 0;
    }
    matchWritten();
    return 0;
}

// Called with the lock held. matchedUpTo marks how much of allWritten the script has dealt with,
// so an exchange may be completed over several writes, and one write may complete several
// exchanges.
void PortDouble::matchWritten() {
    // Each exchange consumes exactly its expected bytes once they are all written.
    while (!script.empty()) {
        const Exchange& next = script.front();
        const std::size_t have = allWritten.size() - matchedUpTo;
        // Only the bytes that have arrived are compared, so a wrong byte is reported at once while
        // a correct beginning simply waits for the rest.
        const std::size_t compare = std::min(have, next.expect.size());
        if (!std::equal(next.expect.begin(), next.expect.begin() + compare,
                        allWritten.begin() + matchedUpTo)) {
            scriptProblems.push_back("host wrote " + hexList(allWritten, matchedUpTo, have) +
                                     "where " + hexList(next.expect, 0, next.expect.size()) +
                                     "was expected");
            // After a mismatch all pending bytes and the exchange are dropped without queueing its
            // reply. The next write is then compared with the next exchange from a clean start.
            matchedUpTo = allWritten.size();
            script.pop_front();
            return;
        }
        if (have < next.expect.size())
            return;
        matchedUpTo += next.expect.size();
        input.insert(input.end(), next.reply.begin(), next.reply.end());
        script.pop_front();
    }
    // Reached only when the script has run out; what is left over was expected by no exchange.
    if (matchedUpTo < allWritten.size()) {
        scriptProblems.push_back("unscripted write " +
                                 hexList(allWritten, matchedUpTo, allWritten.size() - matchedUpTo));
        matchedUpTo = allWritten.size();
    }
}

APIRET PortDouble::read(unsigned char* buffer, ULONG count, ULONG* bytesRead) {
    std::lock_guard<std::mutex> hold(lock);
    *bytesRead = 0;
    if (readRc != 0)
        return readRc;
    // An empty queue gives zero bytes with return code 0, not an error.
    const ULONG give = std::min<ULONG>(count, static_cast<ULONG>(input.size()));
    for (ULONG i = 0; i < give; ++i) {
        buffer[i] = input.front();
        input.pop_front();
    }
    *bytesRead = give;
    return 0;
}

APIRET PortDouble::ioctl(ULONG category, ULONG function, PVOID parms, ULONG parmLength, PVOID data,
                         ULONG dataLength) {
    std::lock_guard<std::mutex> hold(lock);
    // Recorded before any failure is returned, so refused calls show up in the list too.
    ioctlFunctions.push_back(function);
    // An injected failure stays in force for every later call of that function, and it wins over
    // the category check.
    if (auto failure = ioctlFailures.find(function); failure != ioctlFailures.end())
        return failure->second;
    if (category != 1)
        return 1;
    auto* in = static_cast<const unsigned char*>(parms);
    auto* out = static_cast<unsigned char*>(data);
    auto put32 = [](unsigned char* at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<unsigned char>(value >> (8 * i));
    };
    switch (function) {
    case 0x73:
        std::memcpy(out, queriedDcb.data(), std::min<std::size_t>(dataLength, queriedDcb.size()));
        return 0;
    case 0x53:
        dcbSets.emplace_back(in, in + parmLength);
        return 0;
    case 0x42:
        lineControls.emplace_back(in, in + parmLength);
        return 0;
    case 0x43: {
        std::uint32_t rate = 0;
        // The rate arrives low byte first: 00 C2 01 00 becomes 0x0001C200, which is 115200.
        for (int i = 0; i < 4; ++i)
            rate |= static_cast<std::uint32_t>(in[i]) << (8 * i);
        rateSets.push_back(rate);
        currentRate = rate;
        return 0;
    }
    case 0x63:
        if (dataLength < 15)
            return 87;
        // The three rates sit at offsets 0, 5 and 10, each four bytes long and followed by one
        // byte that stays zero.
        std::memset(out, 0, 15);
        put32(out, currentRate);
        put32(out + 5, 300);
        put32(out + 10, maximumRate);
        return 0;
    case 0x68: {
        if (dataLength < 4)
            return 87;
        // The count has to fit in two bytes, so it is capped at 65535. It goes out low byte first:
        // 300 waiting bytes give 2C 01.
        const auto waiting = static_cast<unsigned>(std::min<std::size_t>(input.size(), 0xFFFF));
        out[0] = static_cast<unsigned char>(waiting & 0xFF);
        out[1] = static_cast<unsigned char>(waiting >> 8);
        out[2] = 0x00;
        out[3] = 0x10;
        return 0;
    }
    default:
        return 1;
    }
}

void PortDouble::expect(Bytes bytes, Bytes reply) {
    std::lock_guard<std::mutex> hold(lock);
    script.push_back({std::move(bytes), std::move(reply)});
}

void PortDouble::feed(const Bytes& bytes) {
    std::lock_guard<std::mutex> hold(lock);
    input.insert(input.end(), bytes.begin(), bytes.end());
}

void PortDouble::answerEveryWrite(std::deque<Bytes> replies) {
    std::lock_guard<std::mutex> hold(lock);
    // Earlier script steps and bytes still waiting are discarded, so the first read after this
    // sees only replies to later writes. Nothing here switches back to scripted mode.
    script.clear();
    input.clear();
    unscripted = true;
    unscriptedReplies = std::move(replies);
}

PortDouble::Bytes PortDouble::written() const {
    std::lock_guard<std::mutex> hold(lock);
    return allWritten;
}

std::vector<std::string> PortDouble::problems() const {
    std::lock_guard<std::mutex> hold(lock);
    return scriptProblems;
}

std::size_t PortDouble::pendingExchanges() const {
    std::lock_guard<std::mutex> hold(lock);
    return script.size();
}

void PortDouble::failIoctl(ULONG function, APIRET rc) {
    std::lock_guard<std::mutex> hold(lock);
    ioctlFailures[function] = rc;
}

InstalledPort::InstalledPort(std::string deviceName)
    : name_(std::move(deviceName)), double_(std::make_shared<PortDouble>()) {
    DosInstallDeviceDouble(name_.c_str(), double_);
}

InstalledPort::~InstalledPort() {
    DosRemoveDeviceDouble(name_.c_str());
}
