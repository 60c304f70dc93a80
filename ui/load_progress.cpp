// SPDX-License-Identifier: MIT
#include "ui/load_progress.h"

#include <QGuiApplication>

TLoadProgress::TLoadProgress(QWidget* window, const QString& label)
    : mDialog(label, QStringLiteral("Annuler"), 0, 1000, window) {
    mDialog.setObjectName(QStringLiteral("dlgLoadProgress"));
    mDialog.setWindowTitle(QStringLiteral("Chargement"));
    mDialog.setWindowModality(Qt::WindowModal);
    // Shown by advance() alone: the dialog's own timer would show it, and handle events, at a
    // moment of its choosing.
    mDialog.setAutoClose(false);
    mDialog.setAutoReset(false);
    mDialog.setMinimumDuration(std::numeric_limits<int>::max());
    // Escape and the title bar's close button reject the dialog: both stop the load, as the
    // button does.
    QObject::connect(&mDialog, &QDialog::rejected, &mDialog, &QProgressDialog::cancel);
    mDialog.hide();
    mSinceStart.start();
}

TLoadProgress::~TLoadProgress() {
    if (mShown) {
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    }
}

bool TLoadProgress::advance(qsizetype done, qsizetype total) {
    if (!mShown) {
        if (mSinceStart.elapsed() < kQuietMilliseconds) {
            return true;
        }
        mShown = true;
        // The window is blocked from here on: the box cannot be touched while it is filled.
        mDialog.show();
        QGuiApplication::changeOverrideCursor(Qt::BusyCursor);
    }
    // A modal dialog handles the pending events (paint, the button, Escape) as it is set.
    mDialog.setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
    return !mDialog.wasCanceled();
}
