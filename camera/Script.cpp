/*
 * Starts a user's command line as a program of its own and logs the return code. runScript splits
 * off the program word and then takes one of two routes. Without substitutions the argument text
 * goes unchanged to DosStartSession; with them it is cut into separate arguments, each is
 * substituted, and the list goes to DosStartProgram. A failed start shows only as the logged rc,
 * since nothing is returned to the caller.
 */
#include "Script.h"

#include <array>
#include <cstring>

#include "Dos.h"
#include "MainWindowServices.h"

namespace {

bool isBlank(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// Applies the substitutions in list order, each to the result of the one before. A later
// placeholder is therefore also found inside an earlier value: "%s" to "a%i" followed by "%i" to
// "3" turns "%s" into "a3".
std::string substituted(std::string text, const std::vector<ScriptSubstitution>& substitutions) {
    for (const ScriptSubstitution& substitution : substitutions)
        text = replaceAll(std::move(text), substitution.placeholder, substitution.value);
    return text;
}

// STARTDATA takes pointers to writable text, hence the local copies, which live until
// DosStartSession returns. The session and process ids are dropped because nobody waits for the
// program.
APIRET startAsSession(const std::string& program, const std::string& arguments) {
    std::string programName = program;
    std::string inputs = arguments;
    std::array<char, 256> objectBuffer{};
    STARTDATA startData{};
    startData.Length = 60;
    startData.Related = SSF_RELATED_INDEPENDENT;
    startData.FgBg = SSF_FGBG_FORE;
    startData.TraceOpt = SSF_TRACEOPT_NONE;
    startData.PgmTitle = nullptr;
    startData.PgmName = programName.data();
    startData.PgmInputs = reinterpret_cast<PBYTE>(inputs.data());
    startData.TermQ = nullptr;
    startData.Environment = nullptr;
    startData.InheritOpt = SSF_INHERTOPT_PARENT;
    startData.SessionType = SSF_TYPE_DEFAULT;
    startData.IconFile = nullptr;
    startData.PgmHandle = 0;
    startData.PgmControl = SSF_CONTROL_VISIBLE;
    startData.ObjectBuffer = objectBuffer.data();
    startData.ObjectBuffLen = static_cast<ULONG>(objectBuffer.size());
    ULONG sessionId = 0;
    PID pid = 0;
    return DosStartSession(&startData, &sessionId, &pid);
}

} // namespace

// For "  view  a b" start is 2, end is 6 and rest is 8, which gives the program "view" and the
// arguments "  a b".
ScriptCommandLine splitScriptCommandLine(const std::string& commandLine) {
    std::size_t start = 0;
    while (start < commandLine.size() && isBlank(commandLine[start]))
        ++start;
    if (start == commandLine.size())
        return {"", commandLine};
    std::size_t end = start;
    while (end < commandLine.size() && !isBlank(commandLine[end]))
        ++end;
    std::size_t rest = end;
    while (rest < commandLine.size() && isBlank(commandLine[rest]))
        ++rest;
    return {commandLine.substr(start, end - start),
            commandLine.substr(0, start) + commandLine.substr(rest)};
}

std::string replaceAll(std::string text, const std::string& placeholder, const std::string& value) {
    // An empty placeholder would be found at every position, and the loop below would never end.
    if (placeholder.empty())
        return text;
    std::size_t at = 0;
    while ((at = text.find(placeholder, at)) != std::string::npos) {
        text.replace(at, placeholder.size(), value);
        // Stepping over the inserted value keeps a value that contains its own placeholder, such
        // as "x%s" for "%s", from being expanded forever.
        at += value.size();
    }
    return text;
}

void runScript(MainWindowServices* mainWindow, const std::string& commandLine,
               const std::vector<ScriptSubstitution>& substitutions) {
    const ScriptCommandLine line = splitScriptCommandLine(commandLine);
    mainWindow->log(std::nullopt, "==> starting \"" + line.program + "\" with \"" +
                                      substituted(line.arguments, substitutions) + "\"");
    APIRET rc = NO_ERROR;
    if (substitutions.empty()) {
        rc = startAsSession(line.program, line.arguments);
    } else {
        // Split the user's text first and substitute inside each argument: however the value
        // reads, it can neither split into several arguments nor merge with its neighbours.
        std::vector<std::string> arguments = DosSplitProgramInputs(line.arguments.c_str());
        for (std::string& argument : arguments)
            argument = substituted(std::move(argument), substitutions);
        rc = DosStartProgram(line.program, arguments);
    }
    mainWindow->log(std::nullopt, "==> rc == " + std::to_string(rc));
}
