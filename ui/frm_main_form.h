// SPDX-License-Identifier: MIT
// The window's form: every control of TfrmMain declared once, in one table (frm_main_form.cpp).
#pragma once

#include <vector>

class QPushButton;
class TAnchorLayout;
class TTabSheet;
class TfrmMain;

// What a push button of the form is to its page, for the window's keyboard
// (ui/widgets/keyboard.h).
enum class TButtonRole {
    None,
    Default,  // Enter presses it while its page is shown; it is drawn as the default button
    Cancel,   // Escape presses it while its page is shown
};

// A push button that the window's keyboard presses, as its row of the form gives it.
struct TKeyedButton {
    QPushButton* button;
    TTabSheet* page;  // the page of the outer page control that holds it
    TButtonRole role;
    bool accelerator;  // its underlined letter presses it at once
};

// Sizes form to its client area at design and creates its controls as children of form, in the
// table's order, which is their creation and tab order: each gets its member, objectName,
// parent, design geometry and anchors (kept by anchors), caption or page text, hint, picture,
// checked state and default or cancel role; then the settings of particular controls. The
// defaults of a conversion (the engine's ConversionSettings and TextFont) are the controls'
// first values. Returns the buttons the keyboard presses, in the table's order.
std::vector<TKeyedButton> createForm(TfrmMain& form, TAnchorLayout& anchors);
