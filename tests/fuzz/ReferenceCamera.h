#pragma once

// A camera that speaks its family's protocol correctly for a few pictures the fuzzer chooses,
// behind a line that damages what the camera sends where the fuzzer says. It keeps what only
// the camera can know: which pictures it delivered whole, which it erased, and whether the
// line's damage ever got past the protocol's own checksum (then no oracle can speak of bytes).
//
// Input layout: the settings byte (Bench), an options byte, a fault count (modulo 17) and that
// many 4-byte faults (position in the camera's output, 2 bytes little-endian; kind; value), one
// request byte per picture, then the pictures' bytes, split evenly. Options: 1 + the byte modulo
// 3 pictures; bit 2 automatic transfers, bit 3 automatic thumbnails; bits 4-5 (modulo 3) the
// DC210's first card name: its own, or one that climbs one or two levels.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CameraRequest.h"
#include "ConnectionSettings.h"
#include "DosDeviceDouble.h"
#include "FuzzCamera.h"
#include "PortDouble.h"

namespace fuzzcamera {

struct Picture {
    // The local file the program names it by.
    std::string fileName;
    Bytes bytes;
    // Some transfer of it ran to the end: every packet acknowledged, the last answer intact.
    bool delivered = false;
    bool erased = false;
};

// What the line does to the byte at a fault's position: flips the value's bits in it (all of
// them for 0), loses it, sends it twice, loses the rest of its reply, loses that and the next
// 1 to 4 replies, or sends the value before it.
enum class Fault : unsigned char { corrupt, drop, duplicate, truncate, silence, garbage, kinds };

struct LineFault {
    std::size_t at;
    Fault kind;
    unsigned char value;
};

// What a fuzz input asks of a reference session.
struct ReferenceInput {
    unsigned char options = 0;
    std::vector<LineFault> faults;
    // Per picture: 0 nothing, 1 grayscale, 2 colour thumbnail, 3 transfer, 4 delete.
    std::vector<unsigned char> requests;
    std::vector<Bytes> pictures;
};

inline ReferenceInput referenceInput(const std::uint8_t* data, std::size_t size) {
    ReferenceInput input;
    std::size_t at = 1;
    auto next = [&]() -> unsigned char { return at < size ? data[at++] : 0; };
    input.options = next();
    const std::size_t faultCount = next() % 17;
    for (std::size_t i = 0; i < faultCount; ++i) {
        const std::size_t position = next();
        const std::size_t high = next();
        const auto kind = static_cast<Fault>(next() % static_cast<unsigned>(Fault::kinds));
        input.faults.push_back({position | high << 8, kind, next()});
    }
    std::sort(input.faults.begin(), input.faults.end(),
              [](const LineFault& a, const LineFault& b) { return a.at < b.at; });
    const std::size_t count = 1 + input.options % 3;
    for (std::size_t i = 0; i < count; ++i)
        input.requests.push_back(static_cast<unsigned char>(next() % 5));
    const std::size_t rest = at < size ? size - at : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t from = at + rest * i / count;
        const std::size_t to = at + rest * (i + 1) / count;
        input.pictures.emplace_back(data + from, data + to);
    }
    return input;
}

class ReferenceCamera : public PortDouble {
public:
    ReferenceCamera(std::vector<LineFault> faults, std::filesystem::path folder)
        : faults(std::move(faults)), folder(std::move(folder)) {}

    APIRET write(const unsigned char* buffer, ULONG count, ULONG* written) override {
        frame = std::move(consumed);
        consumed.clear();
        for (ULONG i = 0; i < count; ++i)
            hear(buffer[i]);
        *written = count;
        return 0;
    }

    APIRET read(unsigned char* buffer, ULONG count, ULONG* bytesRead) override {
        ULONG given = 0;
        for (; given < count && !output.empty(); ++given) {
            buffer[given] = output.front();
            consumed.push_back(output.front());
            output.pop_front();
        }
        *bytesRead = given;
        return 0;
    }

    APIRET ioctl(ULONG category, ULONG function, PVOID parms, ULONG parmLength, PVOID data,
                 ULONG dataLength) override {
        // What waits in the receive queue is this camera's output, not the double's.
        if (category == 1 && function == 0x68 && dataLength >= 4) {
            auto* out = static_cast<unsigned char*>(data);
            const auto waiting =
                static_cast<unsigned>(std::min<std::size_t>(output.size(), 0xFFFF));
            out[0] = static_cast<unsigned char>(waiting & 0xFF);
            out[1] = static_cast<unsigned char>(waiting >> 8);
            out[2] = 0x00;
            out[3] = 0x10;
            return 0;
        }
        return PortDouble::ioctl(category, function, parms, parmLength, data, dataLength);
    }

    std::vector<Picture> pictures;
    // Names the session asked to delete: only those may go without a copy.
    std::set<std::string> deletable;
    bool checksumDefeated = false;

protected:
    virtual void hear(unsigned char byte) = 0;

    // Sends one reply through the line; true when it went out as it was.
    bool send(const Bytes& reply) {
        const bool silenced = silentReplies > 0;
        bool intact = !silenced;
        bool truncated = false;
        for (unsigned char original : reply) {
            const std::size_t position = sent++;
            unsigned char byte = original;
            bool dropped = silenced || truncated;
            int copies = 1;
            for (; nextFault < faults.size() && faults[nextFault].at <= position; ++nextFault) {
                const LineFault& fault = faults[nextFault];
                if (fault.at != position)
                    continue;
                switch (fault.kind) {
                case Fault::corrupt:
                    byte ^= fault.value != 0 ? fault.value : 0xFF;
                    break;
                case Fault::drop:
                    dropped = true;
                    break;
                case Fault::duplicate:
                    ++copies;
                    break;
                case Fault::truncate:
                    truncated = dropped = true;
                    break;
                case Fault::silence:
                    truncated = dropped = true;
                    silentFollowing = 1 + fault.value % 4;
                    break;
                case Fault::garbage:
                    output.push_back(fault.value);
                    intact = false;
                    break;
                case Fault::kinds:
                    break;
                }
            }
            if (dropped || copies != 1 || byte != original)
                intact = false;
            if (!dropped)
                output.insert(output.end(), static_cast<std::size_t>(copies), byte);
        }
        if (silenced)
            --silentReplies;
        silentReplies += silentFollowing;
        silentFollowing = 0;
        return intact;
    }

    // Damage the host read in place of what was sent, when its own check (passes) let it
    // through: nothing can be said of this session's bytes any more. The host's read is all it
    // read since it last wrote (whole), or that read's tail the size of what was sent.
    template <class Check> void judgeFrame(const Bytes& sentFrame, bool whole, Check passes) {
        if (frame.size() < sentFrame.size() && !whole)
            return;
        const Bytes read =
            whole ? frame
                  : Bytes(frame.end() - static_cast<std::ptrdiff_t>(sentFrame.size()), frame.end());
        if (read != sentFrame && passes(read))
            checksumDefeated = true;
    }

    // The camera erases a picture: it must be on disk, whole, unless the session asked for it to
    // go.
    void erase(Picture& picture) {
        picture.erased = true;
        if (checksumDefeated || deletable.count(picture.fileName))
            return;
        std::ifstream in(folder / picture.fileName, std::ios::binary);
        const Bytes held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.is_open() || held != picture.bytes)
            fail("the camera was told to erase " + picture.fileName +
                 ", which the transfer directory does not hold as the camera sent it");
    }

    // What the host read since its last write, for judging an acknowledgement.
    Bytes frame;

private:
    std::vector<LineFault> faults;
    std::filesystem::path folder;
    std::size_t nextFault = 0;
    std::size_t sent = 0;
    int silentReplies = 0;
    int silentFollowing = 0;
    std::deque<unsigned char> output;
    Bytes consumed;
};

// At the end of a session: every picture's file in the directory holds what the camera sent, and
// only a picture with bytes that some transfer delivered whole has one.
inline void checkTransferDirectory(const ReferenceCamera& camera, const Bench& bench) {
    if (camera.checksumDefeated)
        return;
    for (const Picture& picture : camera.pictures) {
        // A name that climbs out of the directory is the outside check's.
        if (picture.fileName.find('/') != std::string::npos)
            continue;
        const std::filesystem::path path = bench.folder / picture.fileName;
        if (!std::filesystem::exists(path))
            continue;
        std::ifstream in(path, std::ios::binary);
        const Bytes held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An empty picture whose one empty packet never came is still its empty file.
        if (!picture.delivered && !picture.bytes.empty())
            fail(picture.fileName + " is in the transfer directory though the camera never " +
                 "finished sending it");
        if (held != picture.bytes)
            fail(picture.fileName + " holds " + std::to_string(held.size()) +
                 " bytes that are not the camera's " + std::to_string(picture.bytes.size()));
    }
}

// A session as the main window makes it, against a reference camera: the connect and its
// follow-ups (the options' bits 2 and 3: transfers, thumbnails), every picture's request of the
// input, the disconnect.
inline void runReferenceSession(Camera& driver, Bench& bench, ReferenceCamera& camera,
                                const ReferenceInput& input) {
    ConnectionSettings& settings = bench.window.settings();
    settings.autoTransferImages = (input.options & 0x04) != 0;
    const bool thumbnails = (input.options & 0x08) != 0;
    settings.autoDownloadThumbnails = thumbnails;
    settings.autoDownload4BitThumbnails = thumbnails;
    settings.autoDownload24BitThumbnails = thumbnails;
    // A copy is judged by its bytes alone.
    settings.convertKdcToJpg = 0;
    driver.postRequest(connectRequest, 0);
    drain(driver, bench);
    const std::vector<std::uint32_t> numbers = objectNumbers(bench.window);
    constexpr unsigned long requestOf[] = {0, grayscaleThumbnailRequest, colourThumbnailRequest,
                                           transferRequest, deleteRequest};
    for (std::size_t i = 0; i < numbers.size() && i < input.requests.size(); ++i) {
        const unsigned long request = requestOf[input.requests[i]];
        if (request == 0)
            continue;
        if (request == deleteRequest)
            if (const ImageRecord* record = findImageRecord(numbers[i]))
                camera.deletable.insert(record->fileName);
        driver.postRequest(request, numbers[i]);
    }
    driver.postRequest(disconnectRequest, 0);
    drain(driver, bench);
    checkTransferDirectory(camera, bench);
}

// One input against a reference camera of the driver's family (Reference, built from the input
// and the transfer directory).
template <class Driver, class Reference>
void fuzzReference(std::uint16_t cameraType, const std::uint8_t* data, std::size_t size) {
    static Harness<Driver> harness(cameraType);
    Bench& bench = harness.bench;
    bench.prepare(data, size);
    const ReferenceInput input = referenceInput(data, size);
    auto camera = std::make_shared<Reference>(input, bench.folder);
    DosInstallDeviceDouble("COM1", camera);
    runReferenceSession(*harness.camera, bench, *camera, input);
    DosRemoveDeviceDouble("COM1");
    bench.finish();
}

} // namespace fuzzcamera
