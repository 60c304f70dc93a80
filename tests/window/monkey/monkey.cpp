// SPDX-License-Identifier: MIT
// A seeded random user for the real window under a window manager: it starts the program (or
// the command that runs it), then sends it keys, typed text, clicks, drags, wheel turns and
// window resizes through the XTEST extension, and answers the dialogs that open with keys.
// After every action it checks that the program still runs, that its event loop answers a
// _NET_WM_PING within 10 seconds, that its resident memory stays under a limit and, when given
// the program's system-call trace (strace -f -y), that it wrote nothing outside the scratch
// folder. Mouse actions land inside the main window, and only while no dialog is open. At the
// end it sends SIGTERM, which must end the program within 10 seconds. A failure prints the
// seed and the last 100 actions; every action is also logged.
//
// Usage: scrivolt_monkey --seed N --seconds S --scratch FOLDER --events FILE
//                        --rss-limit-mib M [--trace FILE] [--program-output FILE]
//                        [--screenshot FILE] -- COMMAND [ARGUMENT...]
// The screenshot (a PPM picture of the whole screen) is taken when the run fails.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The failure messages spell these limits out ("within 10 seconds", "within 20 seconds"), so a new
// value here has to be carried into the texts thrown by start, run and quit.
constexpr auto kLoopAnswerLimit = 10s;
// start spends this limit twice, first on the window manager and then on the program's window, so
// the set-up may wait up to about 40 seconds before it gives up.
constexpr auto kWindowWait = 20s;
constexpr auto kQuitWait = 10s;
constexpr std::size_t kKeptEvents = 100;

// An invariant of the run that no longer holds: the test fails with this message.
struct EBrokenInvariant : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The test could not be set up (no display, no XTEST, no window): it fails before any action.
struct ESetUpFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The settings of one run, with the defaults that stand when an option is not given. An empty
// traceFile turns the watch on writes off, an empty programOutput leaves the program on the test's
// own output, and an empty screenshot means that no picture is taken.
struct Options {
    std::uint64_t seed = 0;
    double seconds = 60;
    std::string scratch;
    std::string eventsFile;
    std::string traceFile;
    std::string programOutput;
    std::string screenshot;
    long rssLimitMib = 400;
    std::vector<std::string> command;
};

// Reads the options up to "--" and takes the rest as the command to run. Only the scratch folder,
// the events file and the command are required. Every problem leaves as an exception, including
// those std::stoull, std::stod and std::stol throw on text that is not a number; main turns them
// all into exit status 2.
Options parseOptions(int argc, char** argv) {
    Options options;
    int index = 1;
    // Gives the value after the option at index and steps over both, which is why the loop below
    // does not advance index itself. With index 1 it checks that argv[2] exists, moves index to 3
    // and returns argv[2].
    auto value = [&](const char* name) -> std::string {
        if (index + 1 >= argc) {
            throw ESetUpFailed(std::string("missing value after ") + name);
        }
        index += 2;
        return argv[index - 1];
    };
    while (index < argc) {
        const std::string name = argv[index];
        if (name == "--") {
            ++index;
            // The words after "--" belong to the command, so an option of the command with the
            // same name as one of ours is not read here.
            break;
        }
        if (name == "--seed") {
            options.seed = std::stoull(value("--seed"));
        } else if (name == "--seconds") {
            options.seconds = std::stod(value("--seconds"));
        } else if (name == "--scratch") {
            options.scratch = value("--scratch");
        } else if (name == "--events") {
            options.eventsFile = value("--events");
        } else if (name == "--trace") {
            options.traceFile = value("--trace");
        } else if (name == "--program-output") {
            options.programOutput = value("--program-output");
        } else if (name == "--screenshot") {
            options.screenshot = value("--screenshot");
        } else if (name == "--rss-limit-mib") {
            options.rssLimitMib = std::stol(value("--rss-limit-mib"));
        } else {
            throw ESetUpFailed("unknown option " + name);
        }
    }
    for (; index < argc; ++index) {
        options.command.emplace_back(argv[index]);
    }
    if (options.command.empty() || options.scratch.empty() || options.eventsFile.empty()) {
        throw ESetUpFailed(
            "usage: scrivolt_monkey --seed N --seconds S --scratch FOLDER --events FILE "
            "--rss-limit-mib M [--trace FILE] [--program-output FILE] [--screenshot FILE] -- "
            "COMMAND "
            "[ARGUMENT...]");
    }
    // Names are later joined as scratch + '/' + name: "/tmp/s/" becomes "/tmp/s" so that the
    // joined path has a single slash. The size test keeps a lone "/" from becoming empty.
    while (options.scratch.size() > 1 && options.scratch.back() == '/') {
        options.scratch.pop_back();
    }
    return options;
}

// ---------------------------------------------------------------------------------------------
// The log of actions: every line goes to the events file at once; the last ones are kept to be
// printed when the run fails.

class TEventLog {
public:
    // An earlier log at the same path is emptied. A log that cannot be opened stops the run before
    // the display is touched, since main creates the log first.
    explicit TEventLog(const std::string& path) : mFile(path, std::ios::trunc) {
        if (!mFile) {
            throw ESetUpFailed("cannot write the events log " + path);
        }
    }

    void record(const std::string& line) {
        mFile << line << '\n';
        // Flushed line by line, so that the file already holds the latest action if the test
        // itself is stopped.
        mFile.flush();
        mLast.push_back(line);
        // The queue holds at most kKeptEvents lines once record returns: the 101st line pushes the
        // first one out.
        if (mLast.size() > kKeptEvents) {
            mLast.pop_front();
        }
    }

    void printLast(std::FILE* out) const {
        std::fprintf(out, "The last %zu actions:\n", mLast.size());
        for (const std::string& line : mLast) {
            std::fprintf(out, "  %s\n", line.c_str());
        }
    }

private:
    std::ofstream mFile;
    std::deque<std::string> mLast;
};

// ---------------------------------------------------------------------------------------------
// The program under test, as a child process.

std::string describeEnd(int status) {
    // Turns a waitpid status into words, such as "killed by signal 15 (Terminated)" or "exited
    // with status 0". TMonkey::quit compares against this wording, down to the space after the
    // signal number, so the two must change together.
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

// Owns one child process from fork until it has been reaped. mEnded records that waitpid has
// already returned its status: from then on the process number may be given to another process, so
// it must be neither waited for nor killed again.
class TChild {
public:
    // Starts COMMAND, its standard output and error in OUTPUT when given.
    TChild(const std::vector<std::string>& command, const std::string& output) {
        // execvp wants an array of plain pointers closed by a null one. The pointers lead into the
        // strings of command, which stay alive until the fork; the child then has its own copy of
        // that memory.
        std::vector<char*> arguments;
        for (const std::string& argument : command) {
            arguments.push_back(const_cast<char*>(argument.c_str()));
        }
        arguments.push_back(nullptr);
        mPid = fork();
        if (mPid < 0) {
            throw ESetUpFailed("fork failed");
        }
        if (mPid == 0) {
            if (!output.empty()) {
                // The descriptor itself closes at the exec because of O_CLOEXEC, while the copies
                // that dup2 makes stay open for the program. If the file cannot be opened, the
                // child keeps the output it inherited.
                const int file =
                    open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (file >= 0) {
                    dup2(file, STDOUT_FILENO);
                    dup2(file, STDERR_FILENO);
                }
            }
            // execvp returns only on failure. The child then leaves with _exit, so that it neither
            // flushes the parent's copied buffers nor runs its exit handlers a second time. The
            // parent sees "exited with status 127", the status shells use for a command not found.
            execvp(arguments[0], arguments.data());
            std::perror(arguments[0]);
            _exit(127);
        }
    }

    // A copy would make two owners of one process, each killing and reaping it.
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    ~TChild() {
        // A child still running is killed outright and then reaped, so that it does not remain as
        // a zombie. SIGKILL cannot be caught, so the blocking wait is short.
        if (!mEnded) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }

    // How the child ended, or nothing while it runs.
    std::optional<std::string> end() {
        // waitpid hands out the status of a child once, so later calls answer from the status kept
        // at the first.
        if (mEnded) {
            return describeEnd(mStatus);
        }
        int status = 0;
        // WNOHANG makes waitpid return 0 at once while the child runs; the child's own number
        // comes back only when it has ended.
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            mEnded = true;
            mStatus = status;
            return describeEnd(status);
        }
        return std::nullopt;
    }

    // Waits up to LIMIT for the child to end; how it ended, or nothing.
    std::optional<std::string> waitForEnd(Clock::duration limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            if (auto how = end()) {
                return how;
            }
            std::this_thread::sleep_for(20ms);
        }
        // One more look after the deadline catches a child that ended during the last 20 ms sleep.
        return end();
    }

private:
    pid_t mPid = -1;
    bool mEnded = false;
    int mStatus = 0;
};

// Finds the resident memory of a process in /proc, where it is given in kB: "VmRSS:   204800 kB"
// gives 204800 / 1024 = 200. The result is -1 when the process is gone or has no such line, which
// leaves the peak in checkInvariants as it was, since that starts at 0.
long residentMib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6)) / 1024;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Writes outside the scratch folder, read from the program's trace (strace -f -y), as it grows.

// The text of a C-style quoted string ("..." with strace's escapes), without its quotes.
std::string unquote(const std::string& quoted) {
    // Reads escapes byte by byte, so a UTF-8 character comes back as its separate bytes:
    // "\303\251" gives 0xC3 and 0xA9, which is "é". Text without surrounding quotes, as
    // decoratedPath passes it, is decoded from its first character to its last.
    std::string text;
    std::size_t at = quoted.size() >= 2 && quoted.front() == '"' ? 1 : 0;
    const std::size_t end = at == 1 && quoted.back() == '"' ? quoted.size() - 1 : quoted.size();
    while (at < end) {
        char c = quoted[at++];
        if (c != '\\' || at >= end) {
            text += c;
            continue;
        }
        c = quoted[at++];
        if (c == 'x' && at + 2 <= end) {
            text += static_cast<char>(std::stoi(quoted.substr(at, 2), nullptr, 16));
            at += 2;
        } else if (c >= '0' && c <= '7') {
            // An octal escape has one to three digits and stops at the first character that is not
            // one. For "\303" the value goes 3, then 3 * 8 + 0 = 24, then 24 * 8 + 3 = 195, which
            // is 0xC3.
            int value = c - '0';
            for (int digits = 1; digits < 3 && at < end && quoted[at] >= '0' && quoted[at] <= '7';
                 ++digits) {
                value = value * 8 + (quoted[at++] - '0');
            }
            text += static_cast<char>(value);
        } else if (c == 'n') {
            text += '\n';
        } else if (c == 't') {
            text += '\t';
        } else if (c == 'r') {
            text += '\r';
        } else if (c == 'v') {
            text += '\v';
        } else if (c == 'f') {
            text += '\f';
        } else {
            // What is left, such as an escaped quote or backslash, stands for itself.
            text += c;
        }
    }
    return text;
}

// The top-level arguments of a system call's argument list, split at its commas.
std::vector<std::string> splitArguments(const std::string& list) {
    // Walks the list once with three states: inside quotes, inside a "<path>", or outside both,
    // where brackets are counted. A comma splits only outside them all: AT_FDCWD</a,b>, "x,y",
    // O_WRONLY gives three arguments, and a structure such as {flags=..., mode=...} stays whole.
    std::vector<std::string> arguments;
    std::string current;
    int depth = 0;
    bool quoted = false;
    bool decorated = false;  // inside a "<path>" that -y adds to a descriptor
    for (std::size_t at = 0; at < list.size(); ++at) {
        const char c = list[at];
        if (quoted || decorated) {
            current += c;
            // The character after a backslash is copied along unseen, so an escaped quote does not
            // end the string.
            if (c == '\\' && at + 1 < list.size()) {
                current += list[++at];
            } else if ((quoted && c == '"') || (decorated && c == '>')) {
                quoted = decorated = false;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '<') {
            decorated = true;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 0) {
            arguments.push_back(current);
            current.clear();
            continue;
        } else if (c == ' ' && current.empty()) {
            // Drops the blank that follows a comma; blanks inside an argument are kept.
            continue;
        }
        current += c;
    }
    if (!current.empty()) {
        arguments.push_back(current);
    }
    return arguments;
}

// The path that -y shows after a descriptor ("3</tmp/x>", "AT_FDCWD</home>", an unnamed file's
// "34</tmp/#123>(deleted)"), or "".
std::string decoratedPath(const std::string& argument) {
    // From the first '<' to the last '>', so a '>' inside the path does not cut it short and a
    // trailing "(deleted)" is left out. An argument without both marks gives an empty path.
    const std::size_t open = argument.find('<');
    const std::size_t close = argument.rfind('>');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return {};
    }
    return unquote(argument.substr(open + 1, close - open - 1));
}

// PATH without "." and ".." steps and repeated slashes (as the name reads, not as links lead).
std::string normalisePath(const std::string& path) {
    // Keeps the steps as a stack: "/tmp/./a//../b/" pushes tmp and a, drops a at "..", pushes b
    // and gives "/tmp/b". A ".." at the root is ignored. The result begins with a slash and does
    // not end with one, except for the root itself, and isAllowed relies on that form when it
    // compares beginnings.
    std::vector<std::string> steps;
    std::stringstream parts(path);
    std::string step;
    while (std::getline(parts, step, '/')) {
        if (step.empty() || step == ".") {
            continue;
        }
        if (step == "..") {
            if (!steps.empty()) {
                steps.pop_back();
            }
            continue;
        }
        steps.push_back(step);
    }
    std::string normal;
    for (const std::string& kept : steps) {
        normal += '/' + kept;
    }
    return normal.empty() ? "/" : normal;
}

// Where a path argument leads: itself when absolute, else beside its directory descriptor's
// path.
std::string resolvePath(const std::string& directoryArgument, const std::string& pathArgument) {
    // With AT_FDCWD</home> and "a.txt" the result is "/home/a.txt". An empty path argument gives
    // the directory itself.
    const std::string path = unquote(pathArgument);
    if (!path.empty() && path.front() == '/') {
        return normalisePath(path);
    }
    return normalisePath(decoratedPath(directoryArgument) + '/' + path);
}

// Tells whether the printed flags of an open can change a file. O_CREAT counts even when the file
// existed already, because the flags alone do not say which of the two happened. A plain search is
// enough, as the flags come joined by '|', or inside a structure for openat2.
bool opensForWriting(const std::string& flags) {
    for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC"}) {
        if (flags.find(flag) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The paths a successful system call of the trace changed (created, opened for writing,
// removed, renamed, linked, given new modes or times).
std::vector<std::string> changedPaths(const std::string& name,
                                      const std::vector<std::string>& arguments,
                                      const std::string& result) {
    // A missing argument reads as an empty string, so a line with fewer arguments than expected
    // does not read past the end.
    auto argument = [&arguments](std::size_t index) {
        return index < arguments.size() ? arguments[index] : std::string();
    };
    const std::string cwd = "AT_FDCWD</>";  // absolute paths need no directory
    if (name == "open" || name == "openat" || name == "openat2" || name == "creat") {
        // openat and openat2 take a directory descriptor first, which moves the path and the flags
        // one place to the right. creat has no flags and counts as a write in any case.
        const bool at = name == "openat" || name == "openat2";
        if (name != "creat" && !opensForWriting(argument(at ? 2 : 1))) {
            return {};
        }
        // The path that -y shows on the returned descriptor is preferred, as it is the file the
        // kernel really opened, with links followed. The path argument serves only when the result
        // carries none.
        const std::string opened = decoratedPath(result);
        if (!opened.empty()) {
            return {opened};
        }
        return {at ? resolvePath(argument(0), argument(1)) : resolvePath(cwd, argument(0))};
    }
    if (name == "mkdir" || name == "rmdir" || name == "unlink" || name == "truncate" ||
        name == "chmod" || name == "chown" || name == "lchown" || name == "mknod") {
        return {resolvePath(cwd, argument(0))};
    }
    if (name == "mkdirat" || name == "unlinkat" || name == "fchmodat" || name == "fchownat" ||
        name == "mknodat") {
        return {resolvePath(argument(0), argument(1))};
    }
    if (name == "utimensat") {
        // With a null path the call changes the times of the file open on the descriptor itself,
        // so that descriptor's path is the answer.
        if (argument(1) == "NULL") {
            return {decoratedPath(argument(0))};
        }
        return {resolvePath(argument(0), argument(1))};
    }
    if (name == "rename" || name == "link") {
        // Both names count: a rename takes a name away in one folder and adds one in the other, so
        // either end outside the scratch folder is a change there.
        return {resolvePath(cwd, argument(0)), resolvePath(cwd, argument(1))};
    }
    if (name == "renameat" || name == "renameat2" || name == "linkat") {
        return {resolvePath(argument(0), argument(1)), resolvePath(argument(2), argument(3))};
    }
    if (name == "symlink") {
        // The first argument is only the text stored in the link; the file that gets created is
        // the second. The same holds for symlinkat below, with the directory descriptor between
        // the two.
        return {resolvePath(cwd, argument(1))};
    }
    if (name == "symlinkat") {
        return {resolvePath(argument(1), argument(2))};
    }
    // Calls not listed above, write among them, report nothing: a file's path is taken when it is
    // opened for writing.
    return {};
}

// Follows the growing trace across calls and judges each complete line. mRead is the number of
// bytes taken so far, mPartial the end of a line that strace has not finished writing, and
// mUnfinished the first halves of split calls, by process or thread number.
class TWriteWatch {
public:
    TWriteWatch(std::string traceFile, const std::string& scratch)
        : mTraceFile(std::move(traceFile)), mScratch(normalisePath(scratch)) {}

    // Reads what the trace gained since the last call; the first write outside the scratch
    // folder, described, or "".
    std::string findWriteOutside() {
        if (mTraceFile.empty()) {
            return {};
        }
        // The file is opened anew at each call and read from mRead on. While strace has not
        // created it yet, the read yields nothing and mRead stays where it was.
        std::ifstream trace(mTraceFile, std::ios::binary);
        trace.seekg(static_cast<std::streamoff>(mRead));
        std::string chunk((std::istreambuf_iterator<char>(trace)),
                          std::istreambuf_iterator<char>());
        mRead += chunk.size();
        mPartial += chunk;
        std::size_t lineEnd = 0;
        std::string found;
        while ((lineEnd = mPartial.find('\n')) != std::string::npos) {
            const std::string line = mPartial.substr(0, lineEnd);
            mPartial.erase(0, lineEnd + 1);
            // Only the first write outside is kept. The lines after it are taken off mPartial
            // without a check, because TMonkey ends the run on the first one.
            if (found.empty()) {
                found = checkLine(line);
            }
        }
        return found;
    }

private:
    bool isAllowed(const std::string& path) const {
        // The slash added to the folder keeps a neighbour out: with "/tmp/s" as scratch folder,
        // "/tmp/s/a" is allowed but "/tmp/s2/a" is not.
        if (path == mScratch || path.rfind(mScratch + '/', 0) == 0) {
            return true;
        }
        // Devices and the kernel's own files are not files of the user's.
        for (const char* folder : {"/dev/", "/proc/", "/sys/"}) {
            if (path.rfind(folder, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    std::string checkLine(const std::string& rawLine) {
        // "PID call(arguments) = result", a call cut in two by another thread's
        // ("PID call(arguments <unfinished ...>", "PID <... call resumed>rest"), or a signal.
        std::istringstream fields(rawLine);
        // The leading number tells which process or thread made the call. It is the key that
        // brings the two halves of a split call together, since calls of several threads can be
        // under way at once.
        std::string pid;
        fields >> pid;
        std::string line = rawLine.substr(std::min(rawLine.size(), pid.size()));
        line.erase(0, line.find_first_not_of(' '));
        const std::string unfinished = " <unfinished ...>";
        if (line.size() >= unfinished.size() &&
            line.compare(line.size() - unfinished.size(), unfinished.size(), unfinished) == 0) {
            // The half is kept without its marker and judged only once its result is known, as a
            // call that fails in the end has changed nothing.
            mUnfinished[pid] = line.substr(0, line.size() - unfinished.size());
            return {};
        }
        if (line.rfind("<... ", 0) == 0) {
            const std::size_t resumed = line.find(" resumed>");
            if (resumed == std::string::npos || mUnfinished.count(pid) == 0) {
                return {};
            }
            // Joins the halves into an ordinary line: openat(AT_FDCWD</w>, "a", O_WRONLY and,
            // after the 9 characters of " resumed>", the rest ) = 3</w/a>. From here on it is read
            // like a call that was never cut.
            line = mUnfinished[pid] + line.substr(resumed + 9);
            mUnfinished.erase(pid);
        }
        const std::size_t open = line.find('(');
        // Searched from the right, so that a quoted argument holding the same characters is not
        // taken for the end of the call. Lines without both marks, such as signals and process
        // ends, are left here.
        const std::size_t equals = line.rfind(") = ");
        if (open == std::string::npos || equals == std::string::npos || equals < open) {
            return {};
        }
        const std::string name = line.substr(0, open);
        const std::string result = line.substr(equals + 4);
        if (result.empty() || result[0] == '-' || result[0] == '?') {
            return {};  // failed: nothing was written
        }
        const std::vector<std::string> arguments =
            splitArguments(line.substr(open + 1, equals - open - 1));
        for (const std::string& path : changedPaths(name, arguments, result)) {
            if (!isAllowed(path)) {
                return "wrote outside the scratch folder: " + path + "\n  trace: " + rawLine;
            }
        }
        return {};
    }

    // An empty name means that no trace is watched. mScratch is normalised in the constructor, as
    // isAllowed compares it with normalised paths.
    std::string mTraceFile;
    std::string mScratch;
    std::size_t mRead = 0;
    std::string mPartial;
    std::map<std::string, std::string> mUnfinished;
};

// ---------------------------------------------------------------------------------------------
// The X display: windows of the window manager's client list, pings, and XTEST input.

int ignoreXErrors(Display* /*display*/, XErrorEvent* /*error*/) {
    return 0;  // a window that vanished between two requests is not the test's concern
}

// One character typed by the random user: the key that gives it and whether Shift is needed.
struct TypedKey {
    KeyCode code = 0;
    bool shift = false;
};

// The UTF-8 characters of TEXT, as code points.
std::vector<char32_t> codePointsOf(const std::string& text) {
    std::vector<char32_t> points;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The first byte tells the length of the character and keeps its low bits; each byte after
        // it adds six more. "é" is 0xC3 0xA9: 0x03 shifted by 6 is 0xC0, and with 0x29 that makes
        // 0xE9. A character cut off by the end of the text takes the bytes there are.
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1   ? lead
                         : length == 2 ? lead & 0x1F
                         : length == 3 ? lead & 0x0F
                                       : lead & 0x07;
        for (int next = 1; next < length && at + next < text.size(); ++next) {
            point = (point << 6) | (static_cast<unsigned char>(text[at + next]) & 0x3F);
        }
        points.push_back(point);
        at += length;
    }
    return points;
}

// One connection to the X server, used both to look at windows and to send input as if from real
// devices. It remembers the keys and buttons it holds down and the keys it remapped, because both
// are state of the server rather than of this connection and have to be undone by the destructor.
class TDisplay {
public:
    TDisplay() : mDisplay(XOpenDisplay(nullptr)) {
        if (mDisplay == nullptr) {
            throw ESetUpFailed("no X display (DISPLAY is not set or the server is gone)");
        }
        // Xlib's default handler ends the whole process on an error such as a window that is gone.
        // With this one the failed request simply returns its failure value, which the methods
        // below turn into an empty result.
        XSetErrorHandler(ignoreXErrors);
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(mDisplay, &event, &error, &major, &minor)) {
            throw ESetUpFailed("the X server has no XTEST extension");
        }
        mRoot = DefaultRootWindow(mDisplay);
        // Qt sends its answers to pings to the root window.
        XSelectInput(mDisplay, mRoot, StructureNotifyMask | SubstructureNotifyMask);
        mScreenWidth = DisplayWidth(mDisplay, DefaultScreen(mDisplay));
        mScreenHeight = DisplayHeight(mDisplay, DefaultScreen(mDisplay));
    }

    // The connection and the remapped keys have one owner; a copy would close and restore them
    // twice.
    TDisplay(const TDisplay&) = delete;
    TDisplay& operator=(const TDisplay&) = delete;

    ~TDisplay() {
        // The order matters: held keys are released while their mapping still stands, then the
        // mapping is restored, and both need the open connection.
        releaseEverything();
        restoreKeyboardMapping();
        XCloseDisplay(mDisplay);
    }

    int screenWidth() const { return mScreenWidth; }
    int screenHeight() const { return mScreenHeight; }

    Atom atom(const char* name) const { return XInternAtom(mDisplay, name, False); }

    bool hasWindowManager() const {
        const std::vector<unsigned long> check =
            windowProperty(mRoot, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
        // A window manager that follows the common desktop conventions names a window of its own
        // in this property of the root; without the property the list is empty. clientWindows
        // depends on the same window manager to publish its list.
        return !check.empty() && check[0] != 0;
    }

    // The managed windows, bottom to top.
    std::vector<Window> clientWindows() const {
        std::vector<Window> windows;
        for (unsigned long window :
             windowProperty(mRoot, atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW)) {
            windows.push_back(static_cast<Window>(window));
        }
        // The order is kept as read, because TMonkey::openDialog takes the last match as the
        // topmost.
        return windows;
    }

    pid_t processOf(Window window) const {
        const std::vector<unsigned long> pid =
            windowProperty(window, atom("_NET_WM_PID"), XA_CARDINAL);
        // A window that states no process gives -1, which cannot equal the program's number once
        // start has found it.
        return pid.empty() ? -1 : static_cast<pid_t>(pid[0]);
    }

    std::string titleOf(Window window) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string title;
        // The length is counted in units of 4 bytes, so up to 4096 bytes of title are read. A
        // window without this property, or gone meanwhile, gives an empty title, which
        // answerDialog treats as a file dialog, the more restricted of its two cases.
        if (XGetWindowProperty(mDisplay, window, atom("_NET_WM_NAME"), 0, 1024, False,
                               atom("UTF8_STRING"), &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr) {
            title.assign(reinterpret_cast<const char*>(data), count);
        }
        if (data != nullptr) {
            XFree(data);
        }
        return title;
    }

    // The window's inside, in screen coordinates.
    struct Area {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    std::optional<Area> areaOf(Window window) const {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(mDisplay, window, &attributes) == 0) {
            return std::nullopt;
        }
        Area area;
        Window child = None;
        // The attributes give a position relative to the parent, which is often a frame of the
        // window manager. Translating the window's own corner (0, 0) to the root gives the place
        // on the screen that the pointer needs.
        if (!XTranslateCoordinates(mDisplay, window, mRoot, 0, 0, &area.x, &area.y, &child)) {
            return std::nullopt;
        }
        area.width = attributes.width;
        area.height = attributes.height;
        return area;
    }

    void resize(Window window, int width, int height) {
        XResizeWindow(mDisplay, window, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        // XSync waits until the server has handled the request, though the window manager may
        // still choose another size. That is why pickPoint asks for the area afresh.
        XSync(mDisplay, False);
    }

    // Sends _NET_WM_PING to WINDOW and waits up to LIMIT for its answer; WAITING is called
    // between reads (it throws when the program ended). False when no answer came.
    template <typename Waiting>
    bool ping(Window window, Clock::duration limit, Waiting waiting) {
        // A new number for each ping, so that a late answer to an earlier one is not taken for the
        // answer to this one.
        const long stamp = ++mPingStamp;
        XEvent ping{};
        ping.xclient.type = ClientMessage;
        ping.xclient.window = window;
        ping.xclient.message_type = atom("WM_PROTOCOLS");
        ping.xclient.format = 32;
        ping.xclient.data.l[0] = static_cast<long>(atom("_NET_WM_PING"));
        ping.xclient.data.l[1] = stamp;
        ping.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(mDisplay, window, False, NoEventMask, &ping);
        XFlush(mDisplay);
        const auto deadline = Clock::now() + limit;
        const Atom protocols = atom("WM_PROTOCOLS");
        const auto pingAtom = static_cast<long>(atom("_NET_WM_PING"));
        while (Clock::now() < deadline) {
            // Events that Xlib has already read into its queue would not wake poll, so the queue
            // is emptied first. Events that are not the answer are dropped here, which also keeps
            // them from piling up during a long run.
            while (XPending(mDisplay) > 0) {
                XEvent event{};
                XNextEvent(mDisplay, &event);
                if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                    event.xclient.data.l[0] == pingAtom && event.xclient.data.l[1] == stamp) {
                    return true;
                }
            }
            pollfd connection{ConnectionNumber(mDisplay), POLLIN, 0};
            // Sleeps at most 100 ms even when nothing arrives, so that waiting gets to notice a
            // program that has ended well before the limit.
            poll(&connection, 1, 100);
            waiting();
        }
        return false;
    }

    // Gives each character of TEXT a key: the key of the keyboard's own map when it has one,
    // else a key that has none, mapped to the character (before the program reads the map).
    void mapCharacters(const std::string& text) {
        int perKey = 0;
        int lowest = 0;
        int highest = 0;
        XDisplayKeycodes(mDisplay, &lowest, &highest);
        for (char32_t point : codePointsOf(text)) {
            // Control characters get no key, and type later skips them. A character met before
            // keeps the key it has, so repeats in the text cost no further key.
            if (point < 0x20 || mTyped.count(point) != 0) {
                continue;
            }
            // For plain ASCII the key symbol is the code itself; for the others it is the code
            // point added to 0x01000000, so "Ω" (U+03A9) becomes 0x010003A9.
            const KeySym symbol = point < 0x7F ? point : 0x01000000 + point;
            const KeyCode own = XKeysymToKeycode(mDisplay, symbol);
            // Only ASCII is looked up on the keyboard's own map, in the plain and Shift columns.
            // An ASCII character found in neither falls through to a spare key, as the others do
            // directly.
            if (own != 0 && point < 0x7F) {
                if (XkbKeycodeToKeysym(mDisplay, own, 0, 0) == symbol) {
                    mTyped[point] = {own, false};
                    continue;
                }
                if (XkbKeycodeToKeysym(mDisplay, own, 0, 1) == symbol) {
                    mTyped[point] = {own, true};
                    continue;
                }
            }
            // The map is read again for each character that needs a spare key, so it includes the
            // keys taken in earlier rounds. perKey, the number of symbols per key, comes back with
            // it and sets the stride of the table.
            KeySym* map = XGetKeyboardMapping(mDisplay, static_cast<KeyCode>(lowest),
                                              highest - lowest + 1, &perKey);
            KeyCode spare = 0;
            // Searches from the highest code down for a key whose columns are all empty and which
            // has not been taken already. Keys with a meaning of their own stay untouched.
            for (int code = highest; code >= lowest && spare == 0; --code) {
                const KeySym* symbols = map + static_cast<std::ptrdiff_t>(code - lowest) * perKey;
                const bool unused =
                    std::all_of(symbols, symbols + perKey, [](KeySym s) { return s == NoSymbol; });
                if (unused && mMappedCodes.count(static_cast<KeyCode>(code)) == 0) {
                    spare = static_cast<KeyCode>(code);
                }
            }
            XFree(map);
            if (spare == 0) {
                throw ESetUpFailed("no free key left for the typed characters");
            }
            // The same symbol goes into all the columns, so the key gives the character whatever
            // the state of Shift, and TypedKey needs no Shift for it.
            std::vector<KeySym> symbols(static_cast<std::size_t>(perKey), symbol);
            XChangeKeyboardMapping(mDisplay, spare, perKey, symbols.data(), 1);
            // Remembered with its width, so that restoreKeyboardMapping can empty exactly as many
            // columns.
            mMappedCodes[spare] = perKey;
            mTyped[point] = {spare, false};
        }
        // The server has handled all the changes when this returns, so the program that start
        // launches next finds the complete map.
        XSync(mDisplay, False);
    }

    void pressKey(KeySym symbol, bool down) {
        const KeyCode code = XKeysymToKeycode(mDisplay, symbol);
        // A symbol that no key gives is skipped silently. The others are noted as held until their
        // release, so that releaseEverything can let go of them.
        if (code != 0) {
            XTestFakeKeyEvent(mDisplay, code, down ? True : False, CurrentTime);
            trackKey(code, down);
        }
    }

    // A key with its modifiers held: "ctrl+shift+z" as {Control_L, Shift_L}, z.
    void chord(const std::vector<KeySym>& modifiers, KeySym key) {
        for (KeySym modifier : modifiers) {
            pressKey(modifier, true);
        }
        pressKey(key, true);
        pressKey(key, false);
        // Released in the reverse order: Ctrl+Shift+Z goes Ctrl down, Shift down, z down, z up,
        // Shift up, Ctrl up. The modifiers thus surround the whole stroke of the key.
        for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
            pressKey(*modifier, false);
        }
        XSync(mDisplay, False);
    }

    void type(const std::string& text) {
        const KeyCode shift = XKeysymToKeycode(mDisplay, XK_Shift_L);
        for (char32_t point : codePointsOf(text)) {
            const auto typed = mTyped.find(point);
            // Characters that mapCharacters has not seen are left out, so any new source of typed
            // text has to be added to the string that TMonkey::start passes to it.
            if (typed == mTyped.end()) {
                continue;
            }
            if (typed->second.shift) {
                XTestFakeKeyEvent(mDisplay, shift, True, CurrentTime);
            }
            // The press and the release follow each other with nothing in between that can throw,
            // so these keys are not entered in mHeldKeys.
            XTestFakeKeyEvent(mDisplay, typed->second.code, True, CurrentTime);
            XTestFakeKeyEvent(mDisplay, typed->second.code, False, CurrentTime);
            if (typed->second.shift) {
                XTestFakeKeyEvent(mDisplay, shift, False, CurrentTime);
            }
            XSync(mDisplay, False);
            std::this_thread::sleep_for(4ms);
        }
    }

    void movePointer(int x, int y) {
        // The -1 stands for the screen the pointer is on; x and y are screen coordinates, as
        // areaOf gives them.
        XTestFakeMotionEvent(mDisplay, -1, x, y, CurrentTime);
        XSync(mDisplay, False);
    }

    void pressButton(unsigned button, bool down) {
        XTestFakeButtonEvent(mDisplay, button, down ? True : False, CurrentTime);
        // Buttons are noted as keys are in trackKey: a button left down would turn later pointer
        // moves into a drag.
        if (down) {
            mHeldButtons.insert(button);
        } else {
            mHeldButtons.erase(button);
        }
        XSync(mDisplay, False);
    }

    // Writes the whole screen to PATH as a PPM picture; false when it cannot.
    bool saveScreen(const std::string& path) const {
        XImage* image = XGetImage(mDisplay, mRoot, 0, 0, static_cast<unsigned>(mScreenWidth),
                                  static_cast<unsigned>(mScreenHeight), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return false;
        }
        // Brings one colour of a pixel to 0..255, whatever its width. With the mask 0xF800 the
        // shift is 11 and the largest value 31, so a field of 31 gives 255 and one of 16 gives 16
        // * 255 / 31 = 131. A mask of 0 must leave early, or the search for its lowest set bit
        // would not end.
        auto channel = [](unsigned long pixel, unsigned long mask) {
            if (mask == 0) {
                return 0UL;
            }
            int shift = 0;
            while (((mask >> shift) & 1UL) == 0) {
                ++shift;
            }
            return ((pixel & mask) >> shift) * 255UL / (mask >> shift);
        };
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "P6\n" << mScreenWidth << ' ' << mScreenHeight << "\n255\n";
        for (int y = 0; y < mScreenHeight; ++y) {
            for (int x = 0; x < mScreenWidth; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                out.put(static_cast<char>(channel(pixel, image->red_mask)));
                out.put(static_cast<char>(channel(pixel, image->green_mask)));
                out.put(static_cast<char>(channel(pixel, image->blue_mask)));
            }
        }
        XDestroyImage(image);
        // The stream keeps any failure from opening or writing, so one test at the end covers them
        // all.
        return static_cast<bool>(out);
    }

    // Lets go of every key and button still held (a run that fails mid-action).
    void releaseEverything() {
        for (KeyCode code : std::set<KeyCode>(mHeldKeys)) {
            XTestFakeKeyEvent(mDisplay, code, False, CurrentTime);
        }
        // Once cleared, a second call sends no releases. That matters because main calls this
        // after a failure and the destructor calls it again.
        mHeldKeys.clear();
        for (unsigned button : std::set<unsigned>(mHeldButtons)) {
            XTestFakeButtonEvent(mDisplay, button, False, CurrentTime);
        }
        mHeldButtons.clear();
        XSync(mDisplay, False);
    }

private:
    std::vector<unsigned long> windowProperty(Window window, Atom property, Atom type) const {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        // Reads a property made of 32-bit items. A missing property, one of another type and a
        // window that is gone all come back as an empty list, so callers have one case to handle.
        if (XGetWindowProperty(mDisplay, window, property, 0, 4096, False, type, &actualType,
                               &format, &count, &after, &data) == Success &&
            data != nullptr && format == 32) {
            // Xlib hands 32-bit items as longs.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        if (data != nullptr) {
            XFree(data);
        }
        return values;
    }

    void trackKey(KeyCode code, bool down) {
        if (down) {
            mHeldKeys.insert(code);
        } else {
            mHeldKeys.erase(code);
        }
    }

    void restoreKeyboardMapping() {
        for (const auto& [code, perKey] : mMappedCodes) {
            // The keys taken were empty in every column, so writing NoSymbol gives them back as
            // they were.
            std::vector<KeySym> none(static_cast<std::size_t>(perKey), NoSymbol);
            XChangeKeyboardMapping(mDisplay, code, perKey, none.data(), 1);
        }
        XSync(mDisplay, False);
    }

    Display* mDisplay;
    Window mRoot = None;
    int mScreenWidth = 0;
    int mScreenHeight = 0;
    long mPingStamp = 0;
    // mTyped leads from a character to its key, for type; mMappedCodes leads from a remapped key
    // to its number of columns, for the restoring.
    std::map<char32_t, TypedKey> mTyped;
    std::map<KeyCode, int> mMappedCodes;
    std::set<KeyCode> mHeldKeys;
    std::set<unsigned> mHeldButtons;
};

// ---------------------------------------------------------------------------------------------
// The random user.

// What is typed: accented letters of Windows-1252, characters it lacks, digits for the grid
// sides, face names for the font dialog.
const std::vector<std::string> kSnippets = {
    "Bonjour", "éàçœ€", "Ω漢", "NADROK", "Été à Noël", "œuvre à 5 €", "a b",         "x",  "0",
    "7",       "80",    "250", "-3",     "99999",      "Zzzfontxyz",  "DejaVu Sans", "12",
};
// Drawn from by character and not by byte (see pickText), so a letter of several bytes counts once
// and is not cut. start maps all of these to keys.
const std::string kLooseCharacters = "abcdefghijklmnopqrstuvwxyzABCXYZ0123456789 .,;:!?'-éàçœ€Ω漢";

// Names in the scratch folder typed in file dialogs: files there, folders, names to create, a
// name that does not exist, names with characters outside Windows-1252.
const std::vector<std::string> kScratchNames = {
    "texte.txt",  "masque.bmp", "majuscules.bmp", "faux.bmp",           "dossier",
    "dossier/",   "sortie.png", "sortie.svg",     "sortie.html",        "dossier/sortie.txt",
    "absent.txt", "Ω漢.txt",    "résultat é.txt", "dossier/masque.bmp",
};

// Dialogs that write nothing, answered with any key. Every other dialog of the program is
// taken for a file dialog (or a message of one), which only ever gets names inside the
// scratch folder: it never sees the keys that browse out of its folder (Tab to the side bar,
// Backspace, Alt+Up).
const std::set<std::string> kFreeKeyDialogs = {"Avertissement", "Scrivolt", "Chargement",
                                               "Choisir une police"};

// A key stroke for TDisplay::chord. The modifiers go down in the order given; the name serves only
// the log.
struct NamedKey {
    std::vector<KeySym> modifiers;
    KeySym key;
    std::string name;
};

// Picked with equal chances, so an entry listed twice comes up twice as often: Ctrl+V has 2
// chances in 26 and the others 1.
const std::vector<NamedKey> kWindowKeys = {
    {{}, XK_Tab, "Tab"},
    {{XK_Shift_L}, XK_Tab, "Shift+Tab"},
    {{}, XK_Return, "Enter"},
    {{}, XK_Escape, "Escape"},
    {{}, XK_Left, "Left"},
    {{}, XK_Right, "Right"},
    {{}, XK_Up, "Up"},
    {{}, XK_Down, "Down"},
    {{XK_Shift_L}, XK_Right, "Shift+Right"},
    {{XK_Shift_L}, XK_Left, "Shift+Left"},
    {{}, XK_Home, "Home"},
    {{}, XK_End, "End"},
    {{}, XK_Prior, "PageUp"},
    {{}, XK_Next, "PageDown"},
    {{}, XK_space, "Space"},
    {{}, XK_BackSpace, "BackSpace"},
    {{}, XK_Delete, "Delete"},
    {{XK_Control_L}, XK_a, "Ctrl+A"},
    {{XK_Control_L}, XK_c, "Ctrl+C"},
    {{XK_Control_L}, XK_x, "Ctrl+X"},
    {{XK_Control_L}, XK_v, "Ctrl+V"},
    {{XK_Control_L}, XK_v, "Ctrl+V"},
    {{XK_Control_L}, XK_z, "Ctrl+Z"},
    {{XK_Control_L, XK_Shift_L}, XK_z, "Ctrl+Shift+Z"},
    {{XK_Control_L}, XK_Tab, "Ctrl+Tab"},
    {{XK_Shift_L}, XK_Insert, "Shift+Insert"},
};

// Tab and Down are listed twice, which gives each of them 2 chances in 12.
const std::vector<NamedKey> kDialogKeys = {
    {{}, XK_Return, "Enter"},
    {{}, XK_Escape, "Escape"},
    {{}, XK_space, "Space"},
    {{}, XK_Tab, "Tab"},
    {{XK_Shift_L}, XK_Tab, "Shift+Tab"},
    {{}, XK_Left, "Left"},
    {{}, XK_Right, "Right"},
    {{}, XK_Up, "Up"},
    {{}, XK_Down, "Down"},
    {{}, XK_Tab, "Tab"},
    {{}, XK_Down, "Down"},
    {{XK_Control_L}, XK_a, "Ctrl+A"},
};

// The run itself: start, run and quit are called in that order, since start finds the window and
// the process that the other two act on. All choices come from one generator, so adding or
// removing a draw changes everything a seed does afterwards. What a draw turns into also depends
// on whether a dialog is open at that moment.
class TMonkey {
public:
    TMonkey(const Options& options, TDisplay& display, TEventLog& log)
        : mOptions(options), mDisplay(display), mLog(log), mRandom(options.seed) {}

    TMonkey(const TMonkey&) = delete;
    TMonkey& operator=(const TMonkey&) = delete;

    // A run that failed ends the program itself too, not only the command that runs it.
    ~TMonkey() {
        // mPid may belong to a process started by the command, which killing the command would
        // leave running. It is killed only while the command still runs, as its number is surely
        // current then; the command itself is killed afterwards by TChild's destructor.
        if (mChild && !mChild->end() && mPid > 0) {
            kill(mPid, SIGKILL);
        }
    }

    // Starts the program and waits for its main window.
    void start() {
        const auto wmDeadline = Clock::now() + kWindowWait;
        // This comes first because the program's window is found through the window manager's
        // list.
        while (!mDisplay.hasWindowManager()) {
            if (Clock::now() > wmDeadline) {
                throw ESetUpFailed("no window manager runs on the display");
            }
            std::this_thread::sleep_for(50ms);
        }
        // Gathers all the text that may be typed, including the scratch path that goes in front of
        // file names. The keys must be mapped before the program starts, so that it reads a map
        // that no longer changes.
        std::string everything;
        for (const std::string& snippet : kSnippets) {
            everything += snippet;
        }
        for (const std::string& name : kScratchNames) {
            everything += mOptions.scratch + '/' + name;
        }
        mDisplay.mapCharacters(everything + kLooseCharacters);
        mChild.emplace(mOptions.command, mOptions.programOutput);
        const auto deadline = Clock::now() + kWindowWait;
        while (mWindow == None) {
            // A command that ends early, for instance with status 127 because it was not found, is
            // reported at once instead of after the whole wait.
            if (auto how = mChild->end()) {
                throw ESetUpFailed("the program " + *how + " before its window appeared");
            }
            if (Clock::now() > deadline) {
                throw ESetUpFailed("the window did not appear within 20 seconds");
            }
            for (Window window : mDisplay.clientWindows()) {
                // The number comes from the window and not from the child, as the command may be a
                // wrapper such as strace with a process number of its own.
                if (mDisplay.titleOf(window) == "Scrivolt" && mDisplay.processOf(window) > 0) {
                    mWindow = window;
                    mPid = mDisplay.processOf(window);
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        answerPing("the window's first ping");
        // The clock starts after the first answer, so the time the program takes to open does not
        // count against --seconds.
        mStart = Clock::now();
    }

    // Acts at random until the time is up, checking the invariants after each action.
    void run() {
        const auto end = mStart + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(mOptions.seconds));
        while (Clock::now() < end) {
            actOnce();
            // The answer shows that the event loop is still turning after the action. It comes
            // before the other checks, which then look at a program that has had time to react.
            answerPing("the event loop did not answer within 10 seconds");
            // The pause of 0 to 40 ms varies how far the program has got when the next action
            // arrives. It is drawn from the same generator, so it is part of what a seed repeats.
            std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 40)));
            checkInvariants();
        }
    }

    // Asks the program to quit with SIGTERM: it must end within 10 seconds, by that signal or
    // with status 0.
    void quit() {
        record("SIGTERM to the program");
        // The signal goes to the program itself, while the wait is for the command, which is
        // expected to end with it and pass its status on.
        kill(mPid, SIGTERM);
        const std::optional<std::string> how = mChild->waitForEnd(kQuitWait);
        if (!how) {
            throw EBrokenInvariant("the program did not end within 10 seconds of SIGTERM");
        }
        // 15 is the number of SIGTERM. The space after it keeps a longer number that begins with
        // 15 from matching.
        if (*how != describeEnd(0) && how->find("signal 15 ") == std::string::npos) {
            throw EBrokenInvariant("asked to quit by SIGTERM, the program " + *how);
        }
        // A last reading of the trace, for what the program wrote while it was closing.
        const std::string outside = mWrites.findWriteOutside();
        if (!outside.empty()) {
            throw EBrokenInvariant("the program " + outside);
        }
    }

    std::size_t actions() const { return mActions; }
    long peakResidentMib() const { return mPeakMib; }
    double elapsedSeconds() const {
        return std::chrono::duration<double>(Clock::now() - mStart).count();
    }

private:
    int pick(int lowest, int highest) {
        // Both ends are included, and lowest must not exceed highest. The standard does not fix
        // how the distribution draws its numbers, so a seed repeats a run only with the same
        // standard library.
        return std::uniform_int_distribution<int>(lowest, highest)(mRandom);
    }
    template <typename T>
    const T& pickOf(const std::vector<T>& items) {
        // The list must not be empty, as the range would then be 0 to -1.
        return items[static_cast<std::size_t>(pick(0, static_cast<int>(items.size()) - 1))];
    }
    std::string pickText() {
        // One time in three, 1 to 12 loose characters; otherwise one of the prepared snippets.
        if (pick(0, 2) == 0) {
            const std::vector<char32_t> loose = codePointsOf(kLooseCharacters);
            std::string text;
            const int length = pick(1, 12);
            for (int i = 0; i < length; ++i) {
                const char32_t point =
                    loose[static_cast<std::size_t>(pick(0, static_cast<int>(loose.size()) - 1))];
                text += encodeUtf8(point);
            }
            return text;
        }
        return pickOf(kSnippets);
    }
    static std::string encodeUtf8(char32_t point) {
        std::string bytes;
        // The reverse of codePointsOf: "€" (0x20AC) has three bytes, 0xE0 | 0x2 = 0xE2, 0x80 |
        // 0x02 = 0x82 and 0x80 | 0x2C = 0xAC.
        if (point < 0x80) {
            bytes += static_cast<char>(point);
        } else if (point < 0x800) {
            bytes += static_cast<char>(0xC0 | (point >> 6));
            bytes += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            bytes += static_cast<char>(0xE0 | (point >> 12));
            bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (point >> 18));
            bytes += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (point & 0x3F));
        }
        return bytes;
    }

    void record(const std::string& what) {
        char stamp[48];
        // A line begins like "#12 3.456s ": the number of the action and the seconds since the
        // window answered.
        std::snprintf(stamp, sizeof stamp, "#%zu %.3fs ", mActions, elapsedSeconds());
        mLog.record(stamp + what);
    }

    // The topmost window of the program other than the main one, if any.
    std::optional<Window> openDialog() const {
        std::optional<Window> top;
        for (Window window : mDisplay.clientWindows()) {
            if (window != mWindow && mDisplay.processOf(window) == mPid) {
                // No break here: the list runs from bottom to top, so the last match is the
                // topmost window.
                top = window;
            }
        }
        return top;
    }

    void actOnce() {
        // Counted before anything is done. An action that finds no point in the window does
        // nothing and logs nothing, so a number can be absent from the log.
        ++mActions;
        // An open dialog takes the whole action, so mouse actions and resizes are chosen only when
        // none was found.
        if (const std::optional<Window> dialog = openDialog()) {
            answerDialog(*dialog);
            return;
        }
        // Out of 100: 4 Alt+letter, 34 other keys, 12 typed text, 18 clicks, 5 double clicks, 3
        // right clicks, 2 middle clicks, 8 drags, 9 wheel turns and 5 resizes. The limits are
        // running totals, so widening one share narrows the next.
        const int roll = pick(0, 99);
        if (roll < 38) {
            pressNamedKey(roll < 4 ? altLetter() : pickOf(kWindowKeys), "");
        } else if (roll < 50) {
            typeText(pickText(), "");
        } else if (roll < 68) {
            click(1, 1);
        } else if (roll < 73) {
            click(1, 2);
        } else if (roll < 76) {
            click(3, 1);
        } else if (roll < 78) {
            click(2, 1);
        } else if (roll < 86) {
            drag();
        } else if (roll < 95) {
            turnWheel();
        } else {
            resizeWindow();
        }
    }

    NamedKey altLetter() {
        // The window's own letters (Convertir, Sauvegarder, Retenter) come up more often.
        const std::string ownLetters = "csr";
        // Half the draws come from the three own letters and half from the whole alphabet, so C, S
        // and R each have 1/6 + 1/52, about 19 %, and any other letter about 2 %. The value is the
        // distance from 'a': 's' gives 18, then XK_s and "Alt+S".
        const int letter =
            pick(0, 1) == 0 ? ownLetters[static_cast<std::size_t>(pick(0, 2))] - 'a' : pick(0, 25);
        return {{XK_Alt_L},
                static_cast<KeySym>(XK_a + letter),
                std::string("Alt+") + static_cast<char>('A' + letter)};
    }

    void pressNamedKey(const NamedKey& key, const std::string& where) {
        // Recorded before it is sent, as are the other actions, so that the stroke which ends the
        // program is the last one in the log.
        record("key " + key.name + where);
        mDisplay.chord(key.modifiers, key.key);
    }

    void typeText(const std::string& text, const std::string& where) {
        record("type \"" + text + "\"" + where);
        mDisplay.type(text);
    }

    void answerDialog(Window dialog) {
        const std::string title = mDisplay.titleOf(dialog);
        const std::string where = " in dialog \"" + title + "\"";
        if (kFreeKeyDialogs.count(title) != 0) {
            // Out of 100: 70 keys from the dialog list, 10 Alt+letter and 20 typed text.
            const int roll = pick(0, 99);
            if (roll < 70) {
                pressNamedKey(pickOf(kDialogKeys), where);
            } else if (roll < 80) {
                pressNamedKey(altLetter(), where);
            } else {
                typeText(pickText(), where);
            }
            return;
        }
        // A file dialog: its file name box has the focus and keeps it.
        const int roll = pick(0, 99);
        // Out of 100: 25 Escape, 50 a full name with Enter, 10 a bare name without Enter and 15
        // Enter alone.
        if (roll < 25) {
            pressNamedKey({{}, XK_Escape, "Escape"}, where);
        } else if (roll < 75) {
            const std::string name = mOptions.scratch + '/' + pickOf(kScratchNames);
            record("name \"" + name + "\" and Enter" + where);
            // Ctrl+A selects what the box holds, so the name replaces it. Typed after older text,
            // the absolute path would no longer be the whole name and could lead somewhere else.
            mDisplay.chord({XK_Control_L}, XK_a);
            mDisplay.type(name);
            mDisplay.chord({}, XK_Return);
        } else if (roll < 85) {
            const std::string name = pickOf(kScratchNames);
            // A name with a slash is not typed here, Enter takes its place; what this branch adds
            // to the box is thus free of folder steps.
            if (name.find('/') != std::string::npos) {
                pressNamedKey({{}, XK_Return, "Enter"}, where);
            } else {
                typeText(name, where);
            }
        } else {
            pressNamedKey({{}, XK_Return, "Enter"}, where);
        }
    }

    // A random point inside the main window, on the screen.
    std::optional<std::pair<int, int>> pickPoint() {
        const std::optional<TDisplay::Area> area = mDisplay.areaOf(mWindow);
        // Drawn before the window is tested, so that a window that has vanished uses up as many
        // random numbers as one that is there.
        const int dx = pick(0, 9999);
        const int dy = pick(0, 9999);
        if (!area || area->width <= 0 || area->height <= 0) {
            return std::nullopt;
        }
        // dx is a share of the width in ten-thousandths: with x 100, width 400 and dx 2500 the
        // point is 100 + 2500 * 400 / 10000 = 200, and the largest dx, 9999, gives 499, the last
        // column inside. The clamp brings points of a window that hangs over the screen's edge
        // back onto the screen.
        const int x = std::clamp(area->x + dx * area->width / 10000, 0, mDisplay.screenWidth() - 1);
        const int y =
            std::clamp(area->y + dy * area->height / 10000, 0, mDisplay.screenHeight() - 1);
        return std::make_pair(x, y);
    }

    std::string windowPoint(const std::pair<int, int>& point) const {
        // The log shows positions inside the window, which do not depend on where the window
        // manager placed it. If the window is gone, the screen position is logged.
        const std::optional<TDisplay::Area> area = mDisplay.areaOf(mWindow);
        const int x = point.first - (area ? area->x : 0);
        const int y = point.second - (area ? area->y : 0);
        return std::to_string(x) + "," + std::to_string(y);
    }

    void click(unsigned button, int times) {
        const auto point = pickPoint();
        if (!point) {
            return;
        }
        // X counts buttons from 1, so the first entry only fills place 0.
        static const char* const kButtons[] = {"", "left", "middle", "right"};
        record(std::string(times == 2 ? "double-click " : "click ") + kButtons[button] + " at " +
               windowPoint(*point));
        mDisplay.movePointer(point->first, point->second);
        for (int time = 0; time < times; ++time) {
            mDisplay.pressButton(button, true);
            mDisplay.pressButton(button, false);
            // The short pause leaves the two clicks of a pair close enough to count as a double
            // click.
            std::this_thread::sleep_for(30ms);
        }
    }

    void drag() {
        const auto from = pickPoint();
        const auto to = pickPoint();
        if (!from || !to) {
            return;
        }
        record("drag from " + windowPoint(*from) + " to " + windowPoint(*to));
        mDisplay.movePointer(from->first, from->second);
        mDisplay.pressButton(1, true);
        // The pointer travels in steps so that the program sees movement with the button held, not
        // a single jump. From 100 to 180 the stops are 110, 120 and so on; the last step
        // multiplies and divides by 8 and lands exactly on the target.
        constexpr int kSteps = 8;
        for (int step = 1; step <= kSteps; ++step) {
            std::this_thread::sleep_for(15ms);
            mDisplay.movePointer(from->first + (to->first - from->first) * step / kSteps,
                                 from->second + (to->second - from->second) * step / kSteps);
        }
        std::this_thread::sleep_for(30ms);
        mDisplay.pressButton(1, false);
    }

    void turnWheel() {
        const auto point = pickPoint();
        // X reports wheel turns as buttons: 4 up, 5 down, 6 left and 7 right, the order of kWays
        // below. One notch is a press followed by a release.
        const unsigned button = static_cast<unsigned>(pick(4, 7));
        const int notches = pick(1, 5);
        const bool control = pick(0, 4) == 0;
        if (!point) {
            return;
        }
        static const char* const kWays[] = {"up", "down", "left", "right"};
        record(std::string(control ? "Ctrl+" : "") + "wheel " + kWays[button - 4] + " x" +
               std::to_string(notches) + " at " + windowPoint(*point));
        mDisplay.movePointer(point->first, point->second);
        if (control) {
            mDisplay.pressKey(XK_Control_L, true);
        }
        for (int notch = 0; notch < notches; ++notch) {
            mDisplay.pressButton(button, true);
            mDisplay.pressButton(button, false);
        }
        if (control) {
            mDisplay.pressKey(XK_Control_L, false);
        }
        // pressKey only queues its event; the XSync in this call makes sure that the release of
        // Ctrl reaches the server before the next action.
        mDisplay.releaseEverything();
    }

    void resizeWindow() {
        // The ranges need a screen of at least 224 by 190, as pick wants its lower end no higher
        // than its upper one.
        const int width = pick(200, mDisplay.screenWidth() - 24);
        const int height = pick(150, mDisplay.screenHeight() - 40);
        record("resize to " + std::to_string(width) + "x" + std::to_string(height));
        mDisplay.resize(mWindow, width, height);
    }

    void answerPing(const std::string& failure) {
        // checkAlive runs between the reads, so a program that ends during the wait is reported by
        // how it ended and not as one that gave no answer.
        const bool answered = mDisplay.ping(mWindow, kLoopAnswerLimit, [this] { checkAlive(); });
        if (!answered) {
            checkAlive();
            throw EBrokenInvariant(failure);
        }
    }

    void checkAlive() {
        if (auto how = mChild->end()) {
            throw EBrokenInvariant("the program " + *how);
        }
    }

    void checkInvariants() {
        // Checked first, because the memory of a program that has ended cannot be read and its end
        // is the failure to report.
        checkAlive();
        const long resident = residentMib(mPid);
        mPeakMib = std::max(mPeakMib, resident);
        // Exactly the limit still passes.
        if (resident > mOptions.rssLimitMib) {
            throw EBrokenInvariant("the program's resident memory is " + std::to_string(resident) +
                                   " MiB, over the limit of " +
                                   std::to_string(mOptions.rssLimitMib) + " MiB");
        }
        const std::string outside = mWrites.findWriteOutside();
        if (!outside.empty()) {
            throw EBrokenInvariant("the program " + outside);
        }
    }

    // Held by reference: the options, the display and the log must outlive this object, as the
    // order of declarations in main ensures. mOptions also has to stay before mRandom and mWrites,
    // which are set up from it.
    const Options& mOptions;
    TDisplay& mDisplay;
    TEventLog& mLog;
    std::mt19937_64 mRandom;
    TWriteWatch mWrites{mOptions.traceFile, mOptions.scratch};
    // Empty until start runs the command, so the destructor has to test it before it asks for the
    // end.
    std::optional<TChild> mChild;
    Window mWindow = None;
    pid_t mPid = -1;
    // Set at construction too, so that main can print an elapsed time even when the first ping
    // fails and start never resets it.
    Clock::time_point mStart = Clock::now();
    std::size_t mActions = 0;
    long mPeakMib = 0;
};

}  // namespace

// The exit status tells the caller what went wrong: 0 for a run that held, 1 for a broken
// invariant, 2 for wrong options or a failed set-up.
int main(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scrivolt_monkey: %s\n", error.what());
        return 2;
    }
    try {
        // The order of these three matters at the end: the monkey goes first and stops the
        // program, then the display restores the keyboard, and the log closes last.
        TEventLog log(options.eventsFile);
        TDisplay display;
        TMonkey monkey(options, display, log);
        try {
            monkey.start();
            monkey.run();
            monkey.quit();
        } catch (const EBrokenInvariant& broken) {
            // Caught inside the block while the monkey still exists, so the program has not been
            // killed yet and the picture can show its state. Held keys and buttons are released
            // first. A failed set-up is not caught here and goes to the outer handler.
            display.releaseEverything();
            if (!options.screenshot.empty() && display.saveScreen(options.screenshot)) {
                std::fprintf(stderr, "The screen at the failure: %s\n", options.screenshot.c_str());
            }
            std::fprintf(stderr, "scrivolt_monkey: seed %llu, after %.1f s and %zu actions: %s\n",
                         static_cast<unsigned long long>(options.seed), monkey.elapsedSeconds(),
                         monkey.actions(), broken.what());
            log.printLast(stderr);
            std::fprintf(stderr, "Every action is in %s.\n", options.eventsFile.c_str());
            return 1;
        }
        std::printf(
            "scrivolt_monkey: seed %llu, %zu actions in %.1f s, peak resident memory %ld "
            "MiB, nothing written outside the scratch folder\n",
            static_cast<unsigned long long>(options.seed), monkey.actions(),
            monkey.elapsedSeconds(), monkey.peakResidentMib());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scrivolt_monkey: %s\n", error.what());
        return 2;
    }
}
