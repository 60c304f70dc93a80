// SPDX-License-Identifier: MIT
// The program's message box: a modal box centred on the screen with one fixed message.
#pragma once

#include <QString>

namespace scrivolt {

// The kind of box, which gives its caption and icon: the program shows warnings only.
enum TMsgDlgType { mtWarning };

// The buttons a box offers. Only a single "OK" is used by the program.
enum TMsgDlgButtons { mbOK };

// Shows the message modally and returns once the user has closed the box. The box is centred
// on the screen, titled "Avertissement", shows the warning icon left of the message and one
// "OK" button that both Enter and Escape press. It plays no sound.
void MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons);

}  // namespace scrivolt
