#include "Options.h"

#include "quill/QuillSim.h"

#include <cerrno>
#include <cstdlib>

namespace camsim {

const char* const usageText =
    "usage: camsim --model MODEL [--images DIR] [--link PATH] [--pace]\n"
    "              [--check-line] [--trace FILE] [faults]\n"
    "models: dc210, dc120, dc25 (Kodak); agfa, epson, olympus, sanyo, sierra,\n"
    "        toshiba, quill (Quill family)\n"
    "faults:\n"
    "  --bad-checksum-every N   every Nth data packet has a bad checksum (a Kodak resend is good)\n"
    "  --bad-resends            Kodak: a bad packet's resends are bad too\n"
    "  --no-ack-after N         commands after the Nth are not acknowledged\n"
    "  --silent-after N         the camera sends nothing after N bytes\n"
    "  --control-byte B         DC210 data packets carry control byte B instead of 0x01\n"
    "  --no-completion-after N  completion bytes (Quill: 0x05 after an action) after the Nth\n"
    "                           are left out\n"
    "  --reject-host-packet N   Kodak: every host packet is answered 0xE3 N times before 0xD2\n"
    "  --refuse-select N        Quill: picture N cannot be selected\n"
    "  --packet-size N          Quill: data packets carry N bytes instead of 2048\n"
    "  --signature-count N      Quill: the wake-up byte is answered with N signature bytes\n"
    "  --empty-picture N        Quill: picture N holds no data (its size reads 0)\n"
    "  --slow-delete MS         Quill: erasing a picture takes MS milliseconds after its 0x06\n"
    "  --answer-select-every N  Quill: only every Nth selection of a picture is answered\n";

namespace {

unsigned long number(const std::string& option, const std::string& text, unsigned long max) {
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || value > max)
        throw UsageError(option + ": not a number up to " + std::to_string(max) + ": " + text);
    return value;
}

} // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw UsageError(option + " needs a value");
            return arguments[++i];
        };
        auto count = [&](unsigned long min) {
            unsigned long n = number(option, value(), 0xFFFFFFFFul);
            if (n < min)
                throw UsageError(option + " must be at least " + std::to_string(min));
            return static_cast<unsigned>(n);
        };
        if (option == "--model")
            options.model = value();
        else if (option == "--images")
            options.imagesDir = value();
        else if (option == "--link")
            options.linkPath = value();
        else if (option == "--trace")
            options.tracePath = value();
        else if (option == "--pace")
            options.pace = true;
        else if (option == "--check-line")
            options.checkLine = true;
        else if (option == "--bad-checksum-every")
            options.faults.badChecksumEvery = count(1);
        else if (option == "--bad-resends")
            options.faults.badResends = true;
        else if (option == "--no-ack-after")
            options.faults.noAckAfter = count(0);
        else if (option == "--silent-after")
            options.faults.silentAfterBytes = count(0);
        else if (option == "--control-byte")
            options.faults.controlByte = static_cast<std::uint8_t>(number(option, value(), 0xFF));
        else if (option == "--no-completion-after")
            options.faults.noCompletionAfter = count(0);
        else if (option == "--reject-host-packet")
            options.faults.hostPacketRejections = count(0);
        else if (option == "--refuse-select")
            options.faults.refuseSelect = count(1);
        else if (option == "--packet-size") {
            // The length field has 16 bits.
            auto n = static_cast<unsigned>(number(option, value(), 0xFFFF));
            if (n == 0)
                throw UsageError(option + " must be at least 1");
            options.faults.dataPacketSize = n;
        } else if (option == "--signature-count")
            options.faults.signatureCount = count(0);
        else if (option == "--empty-picture")
            options.faults.emptyPicture = count(1);
        else if (option == "--slow-delete")
            options.faults.slowDeleteMs = static_cast<unsigned>(number(option, value(), 600000));
        else if (option == "--answer-select-every")
            options.faults.answerSelectEvery = count(1);
        else
            throw UsageError("unknown option " + option);
    }
    const bool quill = isQuillModel(options.model);
    if (options.model != "dc210" && options.model != "dc120" && options.model != "dc25" && !quill)
        throw UsageError("--model must be dc210, dc120, dc25, agfa, epson, olympus, sanyo, sierra, "
                         "toshiba or quill");
    if (options.faults.hostPacketRejections != 0 && quill)
        throw UsageError("--reject-host-packet applies to the Kodak models only");
    if (options.faults.badResends && quill)
        throw UsageError("--bad-resends applies to the Kodak models only");
    if (!quill && (options.faults.refuseSelect || options.faults.dataPacketSize ||
                   options.faults.signatureCount || options.faults.emptyPicture ||
                   options.faults.slowDeleteMs || options.faults.answerSelectEvery))
        throw UsageError("--refuse-select, --packet-size, --signature-count, --empty-picture, "
                         "--slow-delete and --answer-select-every apply to the Quill family only");
    // Only the DC210 frames its packets with a control byte.
    if (options.faults.controlByte && options.model != "dc210")
        throw UsageError("--control-byte applies to the dc210 only");
    return options;
}

} // namespace camsim
