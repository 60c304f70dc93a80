// SPDX-License-Identifier: MIT
#include "cli/standard_error.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCRIVOLT_WITH_SANITIZERS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SCRIVOLT_WITH_SANITIZERS 1
#endif
#if defined(SCRIVOLT_WITH_SANITIZERS)
#include <sanitizer/common_interface_defs.h>
#endif

namespace scrivolt::cli {

namespace {

// Signal handlers and the sanitizers' death callback take no argument: the capture that stands
// is known to them through these descriptors, -1 when none stands.
volatile int sUserStandardError = -1;
volatile int sCapture = -1;

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, kFatalSignals.size()> sPreviousActions{};
// A stack of the handler's own, for a fault that comes of a full stack.
std::array<char, 64 * 1024> sHandlerStack{};

// The lines the libraries write on their own that the program's messages say better.
bool isKnownNoise(QByteArrayView line) {
    return line.startsWith("libpng error: ") || line.startsWith("libpng warning: ");
}

void writeAll(int descriptor, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Copies everything captured so far to the user's standard error and points standard error
// back at it. Async-signal-safe.
void releaseCaptureAtOnce() {
    const int user = sUserStandardError;
    const int capture = sCapture;
    if (user < 0 || capture < 0) {
        return;
    }
    sCapture = -1;
    char piece[4096];
    ::lseek(capture, 0, SEEK_SET);
    for (;;) {
        const ssize_t read = ::read(capture, piece, sizeof piece);
        if (read <= 0) {
            break;
        }
        writeAll(user, piece, static_cast<std::size_t>(read));
    }
    ::dup2(user, STDERR_FILENO);
}

// A fatal signal: the captured lines first, then the signal's usual course (the previous
// handler, a sanitizer's report, or the end of the process): a fault happens again on return,
// a signal sent by a process (abort() included) is sent again.
void onFatalSignal(int signal, siginfo_t* info, void*) {
    releaseCaptureAtOnce();
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        if (kFatalSignals[i] == signal) {
            ::sigaction(signal, &sPreviousActions[i], nullptr);
        }
    }
    if (info == nullptr || info->si_code <= 0) {
        ::raise(signal);
    }
}

}  // namespace

TStandardErrorCapture::TStandardErrorCapture() {
    std::fflush(stderr);
    const int user = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int capture = ::memfd_create("scrivolt-cli-stderr", MFD_CLOEXEC);
    if (user < 0 || capture < 0 || ::dup2(capture, STDERR_FILENO) < 0) {
        // Nothing is captured: the libraries' lines go straight to the user.
        if (user >= 0) {
            ::close(user);
        }
        if (capture >= 0) {
            ::close(capture);
        }
        return;
    }
    sUserStandardError = user;
    sCapture = capture;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t own{};
        own.ss_sp = sHandlerStack.data();
        own.ss_size = sHandlerStack.size();
        ::sigaltstack(&own, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_ONSTACK | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        ::sigaction(kFatalSignals[i], &action, &sPreviousActions[i]);
    }
#if defined(SCRIVOLT_WITH_SANITIZERS)
    __sanitizer_set_death_callback(releaseCaptureAtOnce);
#endif
}

void TStandardErrorCapture::forwardCaptured() {
    const int user = sUserStandardError;
    const int capture = sCapture;
    if (user < 0 || capture < 0) {
        return;
    }
    std::fflush(stderr);
    // Read back (at most a few MiB: a library that talks more than that is cut short), sifted,
    // and emptied.
    constexpr off_t kMostKept = off_t{4} << 20;
    const off_t size = std::min(::lseek(capture, 0, SEEK_END), kMostKept);
    if (size <= 0) {
        return;
    }
    QByteArray captured(static_cast<qsizetype>(size), Qt::Uninitialized);
    const ssize_t read =
        ::pread(capture, captured.data(), static_cast<std::size_t>(captured.size()), 0);
    captured.resize(read > 0 ? static_cast<qsizetype>(read) : 0);
    if (::ftruncate(capture, 0) != 0) {
        // The capture cannot be emptied: what it held is written again next time, at worst.
    }
    ::lseek(capture, 0, SEEK_SET);
    QByteArray kept;
    for (qsizetype start = 0; start < captured.size();) {
        qsizetype end = captured.indexOf('\n', start);
        end = end < 0 ? captured.size() : end + 1;
        const QByteArrayView line = QByteArrayView(captured).sliced(start, end - start);
        if (!isKnownNoise(line)) {
            kept.append(line);
        }
        start = end;
    }
    writeAll(user, kept.constData(), static_cast<std::size_t>(kept.size()));
}

TStandardErrorCapture::~TStandardErrorCapture() {
    const int user = sUserStandardError;
    const int capture = sCapture;
    if (user < 0) {
        return;
    }
    forwardCaptured();
#if defined(SCRIVOLT_WITH_SANITIZERS)
    __sanitizer_set_death_callback(nullptr);
#endif
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        ::sigaction(kFatalSignals[i], &sPreviousActions[i], nullptr);
    }
    ::dup2(user, STDERR_FILENO);
    sUserStandardError = -1;
    sCapture = -1;
    ::close(user);
    if (capture >= 0) {
        ::close(capture);
    }
}

void writeToUserStandardError(QByteArrayView bytes) {
    std::fflush(stderr);
    const int user = sUserStandardError;
    writeAll(user >= 0 ? user : STDERR_FILENO, bytes.data(),
             static_cast<std::size_t>(bytes.size()));
}

}  // namespace scrivolt::cli
