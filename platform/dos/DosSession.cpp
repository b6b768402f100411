/*
 * Starts a program detached from this process and finds out whether it really began to run.
 * DosStartSession unpacks the caller's block, DosSplitProgramInputs cuts the input text into
 * words, and DosStartProgram resolves the file, forks twice and waits for the outcome. The
 * children send StartReport records through a close-on-exec pipe, so a pid record followed by end
 * of file, with no error record, means success. The program file is executed directly, so no shell
 * reinterprets the words.
 */
#include "DosSession.h"
#include "DosErrors.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool isBlank(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Finds the file to execute, as execvp would, but here in the parent: between fork and exec only
// async-signal-safe calls are allowed, and execvp's fallback of running a file through /bin/sh is
// exactly what must never happen.
APIRET resolveProgram(const std::string& program, std::string* path) {
    // A name containing a slash is used as it stands and PATH is not consulted.
    if (program.find('/') != std::string::npos) {
        struct stat info {};
        if (::stat(program.c_str(), &info) != 0)
            return errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : DosMapErrno(errno);
        if (!S_ISREG(info.st_mode) || ::access(program.c_str(), X_OK) != 0)
            return ERROR_ACCESS_DENIED;
        *path = program;
        return NO_ERROR;
    }
    const char* searchPath = std::getenv("PATH");
    std::string directories = searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    bool foundUnusable = false;
    std::string::size_type start = 0;
    while (true) {
        std::string::size_type end = directories.find(':', start);
        // For the last entry end is npos, and npos - start exceeds what is left, so substr takes
        // the rest.
        std::string directory = directories.substr(start, end - start);
        // An empty entry means the current directory: "/bin::/usr/bin" tries "./name" second.
        std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
        if (isExecutableFile(candidate)) {
            *path = candidate;
            return NO_ERROR;
        }
        // An unusable match does not stop the search, since a later directory may hold a usable
        // one. It only changes the final code to ERROR_ACCESS_DENIED.
        if (::access(candidate.c_str(), F_OK) == 0)
            foundUnusable = true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return foundUnusable ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
}

// What the two children tell the parent through the status pipe.
struct StartReport {
    int kind; // 'P': the program's pid follows; 'E': an errno follows
    int value;
};

// A record is far smaller than PIPE_BUF, so the two children's writes cannot interleave. A failed
// write is ignored because a child has no other way to tell the parent.
void report(int fd, int kind, int value) {
    StartReport message{kind, value};
    ssize_t ignored = ::write(fd, &message, sizeof message);
    (void)ignored;
}

[[noreturn]] void runProgram(const char* path, char* const* argv, char* const* envp, int nullFd,
                             int statusFd) {
    // The program reads end of file on standard input, while standard output and error stay as
    // inherited.
    if (::dup2(nullFd, STDIN_FILENO) < 0) {
        report(statusFd, 'E', errno);
        ::_exit(127);
    }
    // A blocked-signal mask and ignored signals survive execve, so both are reset or the program
    // would start with this process's choices.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            ::sigaction(sig, &defaults, nullptr);
    }
    // Nothing of this process's (the serial port, the log file) goes to the program.
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    ::execve(path, argv, envp);
    // Reached only when execve failed. close_range merely marked the descriptors close-on-exec, so
    // statusFd is still open for this report.
    report(statusFd, 'E', errno);
    ::_exit(127);
}

} // namespace

std::vector<std::string> DosSplitProgramInputs(const char* pgmInputs) {
    std::vector<std::string> arguments;
    if (!pgmInputs)
        return arguments;
    std::string current;
    bool inWord = false;
    bool quoted = false;
    for (const char* p = pgmInputs; *p; ++p) {
        const char c = *p;
        if (c == '"') {
            quoted = !quoted;
            // A quote alone begins a word, so "" yields an empty argument; a"b c"d yields the
            // single word ab cd.
            inWord = true;
        } else if (!quoted && isBlank(c)) {
            if (inWord)
                arguments.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is emptied before the next word.
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    // Also ends a word whose closing quote is absent: it runs to the end of the text.
    if (inWord)
        arguments.push_back(std::move(current));
    return arguments;
}

// Returns once the program has executed or failed to, not when it finishes. *pid is 0 on every
// failure.
APIRET DosStartProgram(const std::string& program, const std::vector<std::string>& arguments,
                       PPID pid) {
    if (pid)
        *pid = 0;
    if (program.empty())
        return ERROR_FILE_NOT_FOUND;
    // A NUL inside an argument would silently cut it short on its way to the program.
    if (program.find('\0') != std::string::npos ||
        std::any_of(arguments.begin(), arguments.end(),
                    [](const std::string& a) { return a.find('\0') != std::string::npos; }))
        return ERROR_INVALID_PARAMETER;
    std::string path;
    if (APIRET rc = resolveProgram(program, &path); rc != NO_ERROR)
        return rc;

    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    // The program sees its name as the caller gave it, not the path found.
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Pointers are taken only after words is complete, as growing the vector could move the
    // strings. All of this is built before the fork because the children must not allocate.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    char* const* envp = environ;

    int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nullFd < 0)
        return DosMapErrno(errno);
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) {
        APIRET rc = DosMapErrno(errno);
        ::close(nullFd);
        return rc;
    }

    // Two forks: the middle process starts a session of its own and exits at once, so the program
    // belongs to no one here (init adopts it) and leaves no zombie behind.
    pid_t middle = ::fork();
    if (middle < 0) {
        APIRET rc = errno == EAGAIN ? ERROR_NO_PROC_SLOTS : DosMapErrno(errno);
        ::close(nullFd);
        ::close(status[0]);
        ::close(status[1]);
        return rc;
    }
    if (middle == 0) {
        ::close(status[0]);
        ::setsid();
        // Forking again after setsid leaves the program inside the new session but not its leader,
        // so opening a terminal does not make that its controlling one.
        pid_t child = ::fork();
        if (child < 0) {
            report(status[1], 'E', errno);
            ::_exit(127);
        }
        if (child == 0)
            runProgram(path.c_str(), argv.data(), envp, nullFd, status[1]);
        report(status[1], 'P', child);
        ::_exit(0);
    }
    ::close(status[1]);
    ::close(nullFd);
    // Reaps the middle process. The parent's write end is closed by now; otherwise the loop below
    // would never see end of file.
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }

    // The pipe reaches end of file once the program has executed (close-on-exec) or died.
    APIRET rc = ERROR_GEN_FAILURE;
    pid_t started = 0;
    StartReport message{};
    // Bytes of the current record received so far; a short read is completed on the next pass.
    std::size_t have = 0;
    while (true) {
        ssize_t n =
            ::read(status[0], reinterpret_cast<char*>(&message) + have, sizeof message - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += static_cast<std::size_t>(n);
        if (have < sizeof message)
            continue;
        have = 0;
        // The pid and an exec error come from different processes and may arrive in either order.
        // A pid is therefore provisional: a later 'E' overrides it, and an 'E' that comes first
        // ends the loop.
        if (message.kind == 'P') {
            started = message.value;
            rc = NO_ERROR;
        } else {
            rc = message.value == EAGAIN   ? ERROR_NO_PROC_SLOTS
                 : message.value == EACCES ? ERROR_ACCESS_DENIED
                                           : DosMapErrno(message.value);
            // A reported failure must not turn into success, even if its errno maps to NO_ERROR.
            if (rc == NO_ERROR)
                rc = ERROR_GEN_FAILURE;
            started = 0;
            break;
        }
    }
    ::close(status[0]);
    if (rc == NO_ERROR && pid)
        *pid = static_cast<PID>(started);
    return rc;
}

APIRET DosStartSession(PSTARTDATA psd, PULONG pulSessID, PPID ppid) {
    if (pulSessID)
        *pulSessID = 0;
    if (ppid)
        *ppid = 0;
    // A caller-supplied environment is refused: the program gets this process's own.
    if (!psd || psd->Environment ||
        (psd->InheritOpt != SSF_INHERTOPT_SHELL && psd->InheritOpt != SSF_INHERTOPT_PARENT))
        return ERROR_INVALID_PARAMETER;
    const std::string program = psd->PgmName ? psd->PgmName : "";
    const auto* inputs = reinterpret_cast<const char*>(psd->PgmInputs);
    PID pid = 0;
    APIRET rc = DosStartProgram(program, DosSplitProgramInputs(inputs), &pid);
    if (rc != NO_ERROR) {
        // When the start fails, the buffer receives the program name, cut to fit: with a length of
        // 8, "/bin/tool" is stored as "/bin/to" plus the NUL. The length test keeps the - 1 from
        // going below zero.
        if (psd->ObjectBuffer && psd->ObjectBuffLen > 0) {
            std::size_t n = std::min<std::size_t>(program.size(), psd->ObjectBuffLen - 1);
            std::memcpy(psd->ObjectBuffer, program.data(), n);
            psd->ObjectBuffer[n] = '\0';
        }
        return rc;
    }
    // Session and process share one number here, the program's pid.
    if (pulSessID)
        *pulSessID = pid;
    if (ppid)
        *ppid = pid;
    return NO_ERROR;
}
