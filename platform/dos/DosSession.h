#pragma once
// Starting a program as an independent session.

#include "DosTypes.h"

#include <string>
#include <vector>

inline constexpr USHORT SSF_RELATED_INDEPENDENT = 0;
inline constexpr USHORT SSF_RELATED_CHILD = 1;
inline constexpr USHORT SSF_FGBG_FORE = 0;
inline constexpr USHORT SSF_FGBG_BACK = 1;
inline constexpr USHORT SSF_TRACEOPT_NONE = 0;
inline constexpr USHORT SSF_INHERTOPT_SHELL = 0;
inline constexpr USHORT SSF_INHERTOPT_PARENT = 1;
inline constexpr USHORT SSF_TYPE_DEFAULT = 0;
inline constexpr USHORT SSF_CONTROL_VISIBLE = 0x0000;

// The start record. The system's record is 60 bytes with 32-bit pointers; here the pointers are
// native, so Length is accepted as given and every field is read.
struct STARTDATA {
    USHORT Length;
    USHORT Related;
    USHORT FgBg;
    USHORT TraceOpt;
    PSZ PgmTitle;
    PSZ PgmName;
    PBYTE PgmInputs;
    PBYTE TermQ;
    PBYTE Environment;
    USHORT InheritOpt;
    USHORT SessionType;
    PSZ IconFile;
    ULONG PgmHandle;
    USHORT PgmControl;
    USHORT InitXPos;
    USHORT InitYPos;
    USHORT InitXSize;
    USHORT InitYSize;
    USHORT Reserved;
    PSZ ObjectBuffer;
    ULONG ObjectBuffLen;
};
using PSTARTDATA = STARTDATA*;

// How PgmInputs becomes arguments, and nothing else: blanks (tab, line feed, vertical tab, form
// feed, carriage return, space) separate arguments, and runs of them make no empty arguments; a
// double quote starts or ends a quoted stretch, in which blanks are kept; the quote characters
// themselves are dropped, and a pair of quotes with nothing between makes an empty argument ("").
// An unclosed quote runs to the end of the text. No other character means anything: no escapes,
// no variables, no globbing, no command separators; a literal double quote cannot be written (use
// DosStartProgram for such an argument). A null text gives no arguments. Pure.
std::vector<std::string> DosSplitProgramInputs(const char* pgmInputs);

// Starts `program` with `arguments` as argv[1..] (argv[0] is `program`), never through a shell:
// a program name without "/" is looked up in PATH, and it is run with execve. The program runs
// detached (its own session, its parent is not this process, no zombie left here), with this
// process's environment and current directory, stdin from /dev/null, stdout/stderr inherited and
// no other descriptor. Blocks only until the program has been executed or has failed to be.
// *pid (when not null) is the program's process id. Codes: ERROR_FILE_NOT_FOUND (2) for an empty
// name or a program that cannot be found; ERROR_ACCESS_DENIED (5) for one that may not be run;
// ERROR_BAD_EXE_FORMAT (193) for a file the kernel cannot execute; others mapped from errno.
APIRET DosStartProgram(const std::string& program, const std::vector<std::string>& arguments,
                       PPID pid = nullptr);

// DosStartProgram(PgmName, DosSplitProgramInputs(PgmInputs)). Environment must be null and
// InheritOpt SSF_INHERTOPT_PARENT or SSF_INHERTOPT_SHELL (both inherit); Related, FgBg,
// SessionType, PgmControl, titles, icon and window placement are accepted and have no effect
// here. ObjectBuffer, when given, receives the program name on a failure (truncated to
// ObjectBuffLen, zero-terminated). *pulSessID (when not null) is the process id too.
// An empty PgmName never starts a command interpreter: it gives ERROR_FILE_NOT_FOUND.
// Codes: as DosStartProgram; 87 for a null record or a non-null Environment.
APIRET DosStartSession(PSTARTDATA psd, PULONG pulSessID, PPID ppid);
