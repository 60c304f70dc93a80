// The window's commands: text files, font, alignment, clipboard and the mask picture.
#include "ui/main.h"

// Builds the font dialog and three file dialogs as children of the window, which deletes them with
// itself; a second call would overwrite the pointers while the first set lives on until then.
void TfrmMain::CreateDialogs() {
    fdText = new QFontDialog(this);
    // Each dialog's object name repeats its member's name, so findChild can tell the three file
    // dialogs apart.
    fdText->setObjectName(QStringLiteral("fdText"));
    otfdtext = new QFileDialog(this);
    otfdtext->setObjectName(QStringLiteral("otfdtext"));
    stfdText = new QFileDialog(this);
    stfdText->setObjectName(QStringLiteral("stfdText"));
    opdInput = new QFileDialog(this);
    opdInput->setObjectName(QStringLiteral("opdInput"));
}

void TfrmMain::bbtnTextLoadClick() {}

void TfrmMain::bbtnFontClick() {}

void TfrmMain::bbtnSaveTextClick() {}

void TfrmMain::sbTextLeftClick() {}

void TfrmMain::sbTextCenterClick() {}

void TfrmMain::sbTextRightClick() {}

void TfrmMain::bbtnSaveResultClick() {}

void TfrmMain::bbtnResultCopyClick() {}

void TfrmMain::imgInputClick() {}

void TfrmMain::SaveMemoToFile(TMemo* /*memo*/) {}
