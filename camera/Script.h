#pragma once

// Event scripts: the user's command line for an event, started as a program of its own and not
// waited for.

#include <string>
#include <vector>

class MainWindowServices;

// The command line split as the start sees it: the first blank-delimited word is the program;
// the arguments are the rest of the line with that word and the blanks after it removed (blanks
// in front of the word stay). A line without a word has an empty program and the whole line as
// arguments.
struct ScriptCommandLine {
    std::string program;
    std::string arguments;
};
ScriptCommandLine splitScriptCommandLine(const std::string& commandLine);

// Every occurrence of placeholder replaced by value; the inserted text is not searched again.
std::string replaceAll(std::string text, const std::string& placeholder, const std::string& value);

// A placeholder ("%s", "%i") and what takes its place.
struct ScriptSubstitution {
    std::string placeholder;
    std::string value;
};

// Starts the command line and returns at once; reports only through the debug log. The
// substitutions are made inside each argument after the line has been split into arguments, so
// a value (a camera's file name) stays one argument whatever it holds, and the program word is
// never substituted, so no value can change what runs. Camera thread.
void runScript(MainWindowServices* mainWindow, const std::string& commandLine,
               const std::vector<ScriptSubstitution>& substitutions = {});
