// SPDX-License-Identifier: MIT
// The note a long text load shows while the text box takes it.
#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>
#include <limits>

// A progress note for a load that has already taken about a second: until then nothing shows
// and no event is handled; from then on a window-modal dialog gives the share taken so far,
// and each report handles the pending events, so that the note paints and its "Annuler"
// button, Escape or its title bar's close button stops the load. The cursor turns to the
// busy-but-interactive one while the note is up.
class TLoadProgress {
public:
    TLoadProgress(QWidget* window, const QString& label);
    ~TLoadProgress();
    TLoadProgress(const TLoadProgress&) = delete;
    TLoadProgress& operator=(const TLoadProgress&) = delete;

    // Reports how much is done; false once the user has asked to stop.
    bool advance(qsizetype done, qsizetype total);

    static constexpr int kQuietMilliseconds = 1000;

private:
    QProgressDialog mDialog;
    QElapsedTimer mSinceStart;
    bool mShown = false;
};
