// SPDX-License-Identifier: MIT
// The window's form: every control of TfrmMain declared once, in one table (frm_main_form.cpp).
#pragma once

class TAnchorLayout;
class TfrmMain;

// Creates the form's controls as children of form, in the table's order, which is their
// creation and tab order: each gets its member, objectName, parent, design geometry and
// anchors (kept by anchors), caption or page text, hint and picture; then the settings of
// particular controls and the defaults of a conversion (the engine's ConversionSettings and
// TextFont).
void createForm(TfrmMain& form, TAnchorLayout& anchors);
