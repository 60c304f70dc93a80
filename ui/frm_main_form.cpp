// SPDX-License-Identifier: MIT
#include "ui/frm_main_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "engine/codepage.h"
#include "engine/settings.h"
#include "engine/text_raster.h"
#include "ui/frm_main.h"
#include "ui/widgets/anchors.h"
#include "ui/widgets/code_page_input.h"

namespace {

// Client areas at design of the form and of its pages: each page fills its page control's
// page area, the panel fills the mask page.
constexpr QSize kDesignClient{592, 373};
constexpr QRect kOuterPage{0, 0, 584, 345};
constexpr QRect kInnerPage{0, 0, 571, 218};

constexpr TAnchors kLT = TAnchor::Left | TAnchor::Top;
constexpr TAnchors kLB = TAnchor::Left | TAnchor::Bottom;
constexpr TAnchors kTR = TAnchor::Top | TAnchor::Right;
constexpr TAnchors kRB = TAnchor::Right | TAnchor::Bottom;
constexpr TAnchors kLRB = TAnchor::Left | TAnchor::Right | TAnchor::Bottom;
constexpr TAnchors kB = TAnchor::Bottom;
constexpr TAnchors kAll = TAnchor::Left | TAnchor::Top | TAnchor::Right | TAnchor::Bottom;
constexpr TAnchors kPage = {};  // placed by its page control

// The checked state a radio button, check box or speed button starts with; a speed button
// given one is checkable.
enum class TCheck { None, Unchecked, Checked };

TCheck checkedIf(bool checked) {
    return checked ? TCheck::Checked : TCheck::Unchecked;
}

// The keyboard presses the button by its underlined letter at once (TKeyedButton).
constexpr bool kAccelerator = true;

// The text box's alignment at start, which its speed buttons show.
constexpr scrivolt::TextAlignment kTextAlignment = scrivolt::TextAlignment::Left;

// One control of the form.
struct TFormRow {
    // Makes the control as a child of parent and keeps it in its member of the form.
    std::function<QWidget*(TfrmMain& form, QWidget* parent)> create;
    const char* name;    // the member's name, and the control's objectName
    const char* parent;  // the parent's name; a page's parent is its page control
    QRect design;        // 96 dpi, in the parent's client area at its design size; a page: its area
    TAnchors anchors;
    QString text;      // caption, page text, default text or value
    QString hint;      // tooltip
    const char* icon;  // picture in the resources ("convert": :/icons/convert.svg), or nullptr
    QString spoken;    // what assistive tools call a control that has no caption, hint or label
    TCheck checked;    // at start
    TButtonRole role;  // a push button's part on its page: Enter or Escape presses it
    bool accelerator;  // a push button that its underlined letter presses at once

    template <class Control>
    TFormRow(Control* TfrmMain::*member, const char* rowName, const char* parentName, QRect place,
             TAnchors anchoring, QString caption = {}, QString tooltip = {},
             const char* picture = nullptr, QString accessibleName = {},
             TCheck checkedAtStart = TCheck::None, TButtonRole buttonRole = TButtonRole::None,
             bool pressedByLetter = false)
        : create([member](TfrmMain& form, QWidget* parentWidget) -> QWidget* {
              auto* control = new Control(parentWidget);
              form.*member = control;
              return control;
          }),
          name(rowName),
          parent(parentName),
          design(place),
          anchors(anchoring),
          text(std::move(caption)),
          hint(std::move(tooltip)),
          icon(picture),
          spoken(std::move(accessibleName)),
          checked(checkedAtStart),
          role(buttonRole),
          accelerator(pressedByLetter) {}
};

#define MEMBER(name) &TfrmMain::name, #name

// Row order = creation order = tab order; controls that take no focus (labels, speed buttons,
// the picture) stand beside the controls they belong with.
std::vector<TFormRow> formRows(const scrivolt::ConversionSettings& defaults) {
    const QString chars = scrivolt::decodeCodePage(defaults.usableChars);
    const QString width = QString::number(defaults.width);
    const QString height = QString::number(defaults.height);
    const QString inChars = QStringLiteral("en caractères");
    const TCheck random = checkedIf(defaults.pickMode == scrivolt::PickMode::Random);
    const TCheck inOrder = checkedIf(defaults.pickMode == scrivolt::PickMode::InOrder);
    const TCheck inverse = checkedIf(defaults.inverse);
    const TCheck alignedLeft = checkedIf(kTextAlignment == scrivolt::TextAlignment::Left);
    const TCheck centred = checkedIf(kTextAlignment == scrivolt::TextAlignment::Center);
    const TCheck alignedRight = checkedIf(kTextAlignment == scrivolt::TextAlignment::Right);
    // clang-format off
    return {
    //  member                    parent      left, top, width, height anchors caption / text                  hint                                    picture         name for assistive tools            checked role on its page      accelerator
        {MEMBER(pcMain),          "frmMain",  {0, 0, 592, 373},        kAll,   {},                             {},                                     nullptr,        QStringLiteral("Données et résultat")},
        {MEMBER(tsInput),         "pcMain",   kOuterPage,              kPage,  QStringLiteral("Données")},
        {MEMBER(pcInput),         "tsInput",  {2, 0, 579, 250},        kAll,   {},                             {},                                     nullptr,        QStringLiteral("Texte ou masque")},
        {MEMBER(tsText),          "pcInput",  kInnerPage,              kPage,  QStringLiteral("Texte"),        {},                                     "tab-text"},
        {MEMBER(mText2Convert),   "tsText",   {0, 27, 570, 189},       kAll,   {},                             QStringLiteral("Texte à convertir")},
        {MEMBER(bbtnFont),        "tsText",   {549, 5, 21, 21},        kTR,    {},                             QStringLiteral("Modifier la police"),   "font"},
        {MEMBER(bbtnSaveText),    "tsText",   {522, 5, 21, 21},        kTR,    {},                             QStringLiteral("Sauvegarder le texte"), "save"},
        {MEMBER(bbtnTextLoad),    "tsText",   {495, 5, 21, 21},        kTR,    {},                             QStringLiteral("Charger un texte"),     "open"},
        {MEMBER(sbTextRight),     "tsText",   {463, 5, 21, 21},        kTR,    {},                             {},                                     "align-right",  QStringLiteral("Aligner à droite"), alignedRight},
        {MEMBER(sbTextCenter),    "tsText",   {436, 5, 21, 21},        kTR,    {},                             {},                                     "align-center", QStringLiteral("Centrer"),          centred},
        {MEMBER(sbTextLeft),      "tsText",   {409, 5, 21, 21},        kTR,    {},                             {},                                     "align-left",   QStringLiteral("Aligner à gauche"), alignedLeft},
        {MEMBER(lblText2Convert), "tsText",   {8, 8, 83, 13},          kLT,    QStringLiteral("Texte à convertir")},
        {MEMBER(tsImage),         "pcInput",  kInnerPage,              kPage,  QStringLiteral("Masque"),       {},                                     "tab-mask"},
        {MEMBER(pnlImage),        "tsImage",  {0, 0, 571, 218},        kAll,   QStringLiteral("Cliquez pour charger une image en noir et blanc")},
        {MEMBER(imgInput),        "pnlImage", {1, 1, 569, 216},        kAll,   {},                             QStringLiteral("Cliquez pour charger une image en 2 couleurs")},
        {MEMBER(Label1),          "tsInput",  {8, 259, 102, 13},       kLB,    QStringLiteral("Caractères utilisables")},
        {MEMBER(edChars),         "tsInput",  {116, 256, 272, 21},     kLRB,   chars},
        {MEMBER(rbShuffle),       "tsInput",  {394, 258, 65, 17},      kRB,    QStringLiteral("Aléatoire"),    {},                                     nullptr,        {},                                 random},
        {MEMBER(rbContinue),      "tsInput",  {465, 258, 66, 17},      kRB,    QStringLiteral("Continue"),     {},                                     nullptr,        {},                                 inOrder},
        {MEMBER(cbRender),        "tsInput",  {538, 258, 41, 17},      kRB,    QStringLiteral("1 / x"),        {},                                     nullptr,        {},                                 inverse},
        {MEMBER(lblWidth),        "tsInput",  {8, 289, 37, 13},        kLB,    QStringLiteral("Largeur")},
        {MEMBER(seWidth),         "tsInput",  {57, 286, 286, 22},      kLB,    width,                          inChars},
        {MEMBER(lblHeight),       "tsInput",  {349, 289, 39, 13},      kLB,    QStringLiteral("Hauteur")},
        {MEMBER(seHeight),        "tsInput",  {394, 286, 185, 22},     kLRB,   height,                         inChars},
        {MEMBER(bbtnConvertText), "tsInput",  {254, 317, 75, 25},      kB,     QStringLiteral("&Convertir"),   {},                                     "convert",      {},                                 {},     TButtonRole::Default, kAccelerator},
        {MEMBER(tsOutput),        "pcMain",   kOuterPage,              kPage,  QStringLiteral("Résultat")},
        {MEMBER(mOutput),         "tsOutput", {3, 3, 578, 308},        kAll,   {},                             {},                                     nullptr,        QStringLiteral("Résultat de la conversion")},
        {MEMBER(bbtnSaveResult),  "tsOutput", {102, 317, 105, 25},     kB,     QStringLiteral("&Sauvegarder"), {},                                     "save",         {},                                 {},     TButtonRole::Default, kAccelerator},
        {MEMBER(bbtnRetry),       "tsOutput", {377, 317, 105, 25},     kB,     QStringLiteral("&Retenter"),    {},                                     "retry",        {},                                 {},     TButtonRole::Cancel,  kAccelerator},
        {MEMBER(bbtnResultCopy),  "tsOutput", {538, 7, 21, 21},        kTR,    {},                             {},                                     "copy",         QStringLiteral("Copier le résultat")},
    };
    // clang-format on
}

#undef MEMBER

// A picture with its greyed form where the resources have one (Convert and Retry, 18 x 18
// pixels); the others are 16 x 16.
QIcon formPicture(const char* name, QSize& size) {
    const QString normal = QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name));
    const QString disabled = QStringLiteral(":/icons/%1-disabled.svg").arg(QLatin1String(name));
    QIcon icon;
    icon.addFile(normal, {}, QIcon::Normal);
    const bool twoForms = QFile::exists(disabled);
    if (twoForms) {
        icon.addFile(disabled, {}, QIcon::Disabled);
    }
    size = twoForms ? QSize(18, 18) : QSize(16, 16);
    return icon;
}

// The captions were measured in Tahoma; where a wider face stands in for it, a caption that
// would be cut off is narrowed just enough to fit its control's width.
void narrowCaptionToFit(QWidget* control, int width) {
    const int needed = control->sizeHint().width();
    if (needed <= width || needed <= 0) {
        return;
    }
    QFont narrower = control->font();
    narrower.setStretch(std::max(60, 100 * width / needed - 2));  // rounding leeway
    control->setFont(narrower);
}

// A caption as it is said: without the mark of its underlined letter ("&&" is one "&").
QString withoutMnemonicMark(const QString& caption) {
    QString said;
    said.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;
        }
        said += caption[i];
    }
    return said;
}

// Gives assistive tools the control's name, and its hint as description where the hint says
// more than the name (without one, they read the tooltip as the description).
void nameForAssistiveTools(QWidget* control, const QString& name) {
    control->setAccessibleName(name);
    const QString hint = control->toolTip();
    if (!hint.isEmpty() && hint != name) {
        control->setAccessibleDescription(hint);
    }
}

// What assistive tools call a row's control: its caption, else its hint, else the row's name
// for them. The text of an edit or spin box is its value, not a caption: its label names it.
QString spokenName(const QWidget* control, const TFormRow& row) {
    const bool textIsValue = qobject_cast<const QLineEdit*>(control) != nullptr ||
                             qobject_cast<const TSpinEdit*>(control) != nullptr;
    if (!row.text.isEmpty() && !textIsValue) {
        return withoutMnemonicMark(row.text);
    }
    return !row.hint.isEmpty() ? row.hint : row.spoken;
}

// The row's text and picture, as the control's kind takes them.
void applyTextAndPicture(QWidget* control, const TFormRow& row) {
    QSize iconSize;
    const QIcon icon = row.icon != nullptr ? formPicture(row.icon, iconSize) : QIcon();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(row.text);
        button->setIcon(icon);
        button->setIconSize(iconSize);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(row.text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(row.text);
        // The usable characters are taken as code page bytes: the box holds no other.
        restrictToCodePage(edit);
    } else if (auto* spin = qobject_cast<TSpinEdit*>(control)) {
        spin->setText(row.text);
    } else if (auto* panel = qobject_cast<TPanel*>(control)) {
        panel->setCaption(row.text);
    }
    const bool captionMayNotFit = qobject_cast<QLabel*>(control) != nullptr ||
                                  qobject_cast<QRadioButton*>(control) != nullptr ||
                                  qobject_cast<QCheckBox*>(control) != nullptr;
    if (captionMayNotFit && !row.text.isEmpty()) {
        narrowCaptionToFit(control, row.design.width());
    }
}

// The row's checked state and, for a default button, its look.
void applyCheckedStateAndRole(QWidget* control, const TFormRow& row) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (button == nullptr) {
        return;
    }
    if (row.checked != TCheck::None) {
        button->setCheckable(true);  // a speed button; radio buttons and check boxes already are
        button->setChecked(row.checked == TCheck::Checked);
    }
    auto* push = qobject_cast<QPushButton*>(control);
    if (push != nullptr && row.role == TButtonRole::Default) {
        push->setDefault(true);
    }
}

// The page of the outer page control that holds control.
TTabSheet* outerPageOf(const TfrmMain& form, const QWidget* control) {
    for (QWidget* holder = control->parentWidget(); holder != nullptr;
         holder = holder->parentWidget()) {
        auto* page = qobject_cast<TTabSheet*>(holder);
        if (page != nullptr && form.pcMain->indexOf(page) >= 0) {
            return page;
        }
    }
    return nullptr;
}

// Makes one row's control. A page joins its page control at once, so that the controls made
// after it follow it in the focus chain.
QWidget* createRow(TfrmMain& form, const TFormRow& row, QWidget* parent, QSize designParent,
                   TAnchorLayout& anchors) {
    auto* pageControl = qobject_cast<TPageControl*>(parent);
    QWidget* control = row.create(form, pageControl != nullptr ? nullptr : parent);
    control->setObjectName(QString::fromLatin1(row.name));
    if (pageControl != nullptr) {
        QSize unused;
        const QIcon tab = row.icon != nullptr ? formPicture(row.icon, unused) : QIcon();
        pageControl->addPage(static_cast<TTabSheet*>(control), row.text, tab);
        nameForAssistiveTools(control, spokenName(control, row));
        return control;
    }
    anchors.add(control, row.design, row.anchors, designParent);
    if (!row.hint.isEmpty()) {
        control->setToolTip(row.hint);
    }
    applyTextAndPicture(control, row);
    applyCheckedStateAndRole(control, row);
    nameForAssistiveTools(control, spokenName(control, row));
    return control;
}

// What some controls have beyond their row.
void setUpParticularControls(TfrmMain& form) {
    form.pcMain->setPageMargins({4, 24, 4, 4});
    form.pcInput->setPageMargins({4, 28, 4, 4});
    form.pcInput->setDocumentMode(true);
    form.pcInput->setIconSize({16, 16});

    form.bbtnConvertText->setEnabled(false);
    form.bbtnResultCopy->raise();  // over the result box's upper right corner

    auto* alignment = new QButtonGroup(&form);
    alignment->setExclusive(true);
    for (QToolButton* button : {form.sbTextLeft, form.sbTextCenter, form.sbTextRight}) {
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        alignment->addButton(button);
    }

    form.mText2Convert->setTabChangesFocus(true);
    form.mText2Convert->setAlignment(kTextAlignment);
    form.mOutput->setReadOnly(true);
    form.mOutput->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    form.mOutput->setFocusPolicy(Qt::StrongFocus);
    QFont resultFont(QStringLiteral("Courier New"));
    resultFont.setPixelSize(scrivolt::TextFont().pixelSize);
    resultFont.setStyleHint(QFont::TypeWriter);
    form.mOutput->setFont(resultFont);
    form.mOutput->setAlignment(scrivolt::TextAlignment::Left);

    for (QLabel* label : {form.Label1, form.lblWidth, form.lblHeight, form.lblText2Convert}) {
        label->setFocusPolicy(Qt::NoFocus);
    }
    // Each label names the box beside it, for assistive tools (the captions mark no letter, so
    // no shortcut comes with it).
    const std::pair<QLabel*, QWidget*> labelledBoxes[] = {
        {form.Label1, form.edChars},
        {form.lblWidth, form.seWidth},
        {form.lblHeight, form.seHeight},
        {form.lblText2Convert, form.mText2Convert}};
    for (const auto& [label, box] : labelledBoxes) {
        label->setBuddy(box);
        nameForAssistiveTools(box, label->text());
    }
    form.tsOutput->setEnabled(false);
    form.pcMain->setActivePage(form.tsInput);
    form.pcInput->setActivePage(form.tsText);
}

}  // namespace

std::vector<TKeyedButton> createForm(TfrmMain& form, TAnchorLayout& anchors) {
    form.resize(kDesignClient);
    std::map<QString, QWidget*> made{{QStringLiteral("frmMain"), &form}};
    std::map<QWidget*, QSize> clientAtDesign{{&form, kDesignClient}};
    std::vector<TKeyedButton> keyed;
    for (const TFormRow& row : formRows(scrivolt::ConversionSettings())) {
        QWidget* parent = made.at(QString::fromLatin1(row.parent));
        QWidget* control = createRow(form, row, parent, clientAtDesign[parent], anchors);
        made[QString::fromLatin1(row.name)] = control;
        clientAtDesign[control] = row.design.size();
        auto* button = qobject_cast<QPushButton*>(control);
        if (button != nullptr && (row.role != TButtonRole::None || row.accelerator)) {
            keyed.push_back({button, outerPageOf(form, button), row.role, row.accelerator});
        }
    }
    setUpParticularControls(form);
    return keyed;
}
