// SPDX-License-Identifier: MIT
#include "ui/widgets/load_progress.h"

#include <QCoreApplication>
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
        // The window is blocked from here on: its keys, clicks, drops and close button reach
        // nothing while the box is filled, so no other command can start meanwhile.
        mDialog.show();
        QGuiApplication::changeOverrideCursor(Qt::BusyCursor);
    }
    mDialog.setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
    // The dialog handles events itself only when its own timer showed it: handle them here, so
    // that it paints, its bar moves, and "Annuler", Escape and its close button are heard.
    QCoreApplication::processEvents();
    return !mDialog.wasCanceled();
}
