// SPDX-License-Identifier: MIT
// The command line's standard error while a conversion runs: the libraries' own lines are held
// back and sifted, the program's messages and every report of a failure reach the user.
#pragma once

#include <QByteArrayView>

namespace scrivolt::cli {

// While it stands, what the libraries write to standard error of their own accord (libpng's
// English "libpng error: ..." lines, which the program says again in French) is captured;
// forwardCaptured() and the end of the capture write the captured lines but that known noise
// to standard error. A fatal signal, a sanitizer's report or a fatal Qt message still reaches
// the user at once, with what was captured before it. Only one capture stands at a time, and
// the standard streams must be open (a closed one would give its number to the capture).
class TStandardErrorCapture {
public:
    TStandardErrorCapture();
    ~TStandardErrorCapture();

    // Writes what was captured so far, sifted, and starts the capture afresh.
    void forwardCaptured();

    TStandardErrorCapture(const TStandardErrorCapture&) = delete;
    TStandardErrorCapture& operator=(const TStandardErrorCapture&) = delete;
};

// Writes to the user's standard error, whether or not a capture stands.
void writeToUserStandardError(QByteArrayView bytes);

}  // namespace scrivolt::cli
