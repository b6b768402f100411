#include "Options.h"

#include "quill/QuillSim.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace camsim {

namespace {

// Base 0 lets strtoul pick the base from the prefix: "16" and "0x10" both give 16, while "010" is
// octal and gives 8. The limit `max` is itself allowed.
unsigned long number(const std::string& option, const std::string& text, unsigned long max) {
    char* end = nullptr;
    // strtoul reports overflow through errno but does not clear it on success, so a value left by
    // an earlier call would reject a good number.
    errno = 0;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // Empty text needs its own test, because `end` then points at the terminator just as after a
    // good number. strtoul also takes a minus sign and returns the negated value as unsigned, so
    // the sign is looked for in the text. `*end` catches trailing characters, as in "12x".
    if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || value > max)
        throw UsageError(option + ": not a number up to " + std::to_string(max) + ": " + text);
    return value;
}

// A fault flag's value as given on the command line.
struct Value {
    const std::string& option;
    const std::string& text;
    unsigned long upTo(unsigned long max) const { return number(option, text, max); }
    unsigned count(unsigned long min) const {
        unsigned long n = upTo(0xFFFFFFFFul);
        if (n < min)
            throw UsageError(option + " must be at least " + std::to_string(min));
        return static_cast<unsigned>(n);
    }
};

// The cameras a fault flag makes sense for.
enum class Scope { anyCamera, kodak, dc210, quill };

// Every fault flag in one place: how it reads, whom it applies to and how the usage explains it.
// A flag without a value word takes no value.
struct FaultFlag {
    const char* name;
    const char* valueWord;
    Scope scope;
    const char* help; // lines after the first are indented under it
    void (*take)(Faults&, const Value&);
};

constexpr FaultFlag faultFlags[] = {
    {"--bad-checksum-every", "N", Scope::anyCamera,
     "every Nth data packet has a bad checksum (a Kodak resend is good)",
     [](Faults& f, const Value& v) { f.badChecksumEvery = v.count(1); }},
    {"--bad-resends", "", Scope::kodak, "Kodak: a bad packet's resends are bad too",
     [](Faults& f, const Value&) { f.badResends = true; }},
    {"--no-ack-after", "N", Scope::anyCamera, "commands after the Nth are not acknowledged",
     [](Faults& f, const Value& v) { f.noAckAfter = v.count(0); }},
    {"--silent-after", "N", Scope::anyCamera, "the camera sends nothing after N bytes",
     [](Faults& f, const Value& v) { f.silentAfterBytes = v.count(0); }},
    {"--control-byte", "B", Scope::dc210, "DC210 data packets carry control byte B instead of 0x01",
     [](Faults& f, const Value& v) { f.controlByte = static_cast<std::uint8_t>(v.upTo(0xFF)); }},
    {"--no-completion-after", "N", Scope::anyCamera,
     "completion bytes (Quill: 0x05 after an action) after the Nth\nare left out",
     [](Faults& f, const Value& v) { f.noCompletionAfter = v.count(0); }},
    {"--reject-host-packet", "N", Scope::kodak,
     "Kodak: every host packet is answered 0xE3 N times before 0xD2",
     [](Faults& f, const Value& v) { f.hostPacketRejections = v.count(0); }},
    {"--resend-unanswered", "N", Scope::kodak,
     "Kodak: a data packet the host leaves unanswered goes out again\nN times before the camera "
     "drops the transfer; no byte but\n0xD2 or 0xE3 counts as an answer",
     [](Faults& f, const Value& v) { f.unansweredResends = v.count(0); }},
    {"--refuse-select", "N", Scope::quill, "Quill: picture N cannot be selected",
     [](Faults& f, const Value& v) { f.refuseSelect = v.count(1); }},
    {"--packet-size", "N", Scope::quill, "Quill: data packets carry N bytes instead of 2048",
     [](Faults& f, const Value& v) {
         // The length field has 16 bits.
         auto n = static_cast<unsigned>(v.upTo(0xFFFF));
         if (n == 0)
             throw UsageError(v.option + " must be at least 1");
         f.dataPacketSize = n;
     }},
    {"--signature-count", "N", Scope::quill,
     "Quill: the wake-up byte is answered with N signature bytes",
     [](Faults& f, const Value& v) { f.signatureCount = v.count(0); }},
    {"--empty-picture", "N", Scope::quill, "Quill: picture N holds no data (its size reads 0)",
     [](Faults& f, const Value& v) { f.emptyPicture = v.count(1); }},
    {"--slow-delete", "MS", Scope::quill,
     "Quill: erasing a picture takes MS milliseconds after its 0x06",
     [](Faults& f, const Value& v) { f.slowDeleteMs = static_cast<unsigned>(v.upTo(600000)); }},
    {"--answer-select-every", "N", Scope::quill,
     "Quill: only every Nth selection of a picture is answered",
     [](Faults& f, const Value& v) { f.answerSelectEvery = v.count(1); }},
};

bool applies(Scope scope, const std::string& model) {
    switch (scope) {
    case Scope::anyCamera:
        return true;
    case Scope::kodak:
        return !isQuillModel(model);
    case Scope::dc210:
        return model == "dc210";
    case Scope::quill:
        return isQuillModel(model);
    }
    return false;
}

const char* scopeText(Scope scope) {
    switch (scope) {
    case Scope::kodak:
        return "the Kodak models";
    case Scope::dc210:
        return "the dc210";
    case Scope::quill:
        return "the Quill family";
    case Scope::anyCamera:
        break;
    }
    return "every camera";
}

std::string usage() {
    constexpr size_t helpColumn = 27;
    std::string text = "usage: camsim --model MODEL [--images DIR] [--link PATH] [--pace]\n"
                       "              [--check-line] [--trace FILE] [faults]\n"
                       "models: dc210, dc120, dc25 (Kodak); agfa, epson, olympus, sanyo, sierra,\n"
                       "        toshiba, quill (Quill family)\n"
                       "faults:\n";
    for (const FaultFlag& flag : faultFlags) {
        std::string line = std::string("  ") + flag.name;
        if (*flag.valueWord != '\0')
            line += std::string(" ") + flag.valueWord;
        line.resize(std::max(line.size() + 1, helpColumn), ' ');
        for (const char* c = flag.help; *c != '\0'; ++c)
            line += *c == '\n' ? "\n" + std::string(helpColumn, ' ') : std::string(1, *c);
        text += line + "\n";
    }
    return text;
}

} // namespace

const std::string usageText = usage();

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    std::vector<const FaultFlag*> given;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw UsageError(option + " needs a value");
            return arguments[++i];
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
        else {
            const FaultFlag* flag =
                std::find_if(std::begin(faultFlags), std::end(faultFlags),
                             [&](const FaultFlag& f) { return option == f.name; });
            if (flag == std::end(faultFlags))
                throw UsageError("unknown option " + option);
            static const std::string none;
            flag->take(options.faults, Value{option, *flag->valueWord != '\0' ? value() : none});
            given.push_back(flag);
        }
    }
    if (options.model != "dc210" && options.model != "dc120" && options.model != "dc25" &&
        !isQuillModel(options.model))
        throw UsageError("--model must be dc210, dc120, dc25, agfa, epson, olympus, sanyo, sierra, "
                         "toshiba or quill");
    for (const FaultFlag* flag : given)
        if (!applies(flag->scope, options.model))
            throw UsageError(std::string(flag->name) + " applies to " + scopeText(flag->scope) +
                             " only");
    return options;
}

} // namespace camsim
