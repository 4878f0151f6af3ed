// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Colors.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The appearance dialog. It edits the public working copies only; whoever opens it
// fills them before exec() and applies them when it ends with OK.
class TAppearanceForm : public QDialog
{
    Q_OBJECT
public:
    // Preset in, chosen value out; nothing when the user cancels.
    using TChooseColor = std::function<std::optional<TColor>(TColor Preset, QWidget *Parent)>;
    using TChooseFont = std::function<std::optional<TFontDesc>(const TFontDesc &Preset, QWidget *Parent)>;

    explicit TAppearanceForm(int32_t OptX, int32_t OptY, QWidget *Parent = nullptr);

    TColor MainWindowColor = clBtnFace;
    TColor ListColor = clBtnFace;
    bool HideMenu = false;
    bool StartMinimized = false; // carried through untouched
    TFontDesc MainFont;
    TFontDesc ListFont;

    QCheckBox *HideMenuBox = nullptr;
    QGroupBox *CoplorsGroup = nullptr;
    QComboBox *ColorsCombo = nullptr;
    QPushButton *ChangeColorButton = nullptr;
    QLabel *SamplePane = nullptr;
    QPushButton *BitBtn1 = nullptr; // OK
    QPushButton *BitBtn2 = nullptr; // Cancel
    QPushButton *BitBtn3 = nullptr; // Help

    // The real choosers by default; tests put their own answers here.
    TChooseColor ChooseColor;
    TChooseFont ChooseFont;

    // What the preview shows: its background, and its text's face, size, styles and colour.
    TColor PaneColor() const { return m_paneColor; }
    const TFontDesc &PaneFont() const { return m_paneFont; }

    void FormCreate(int32_t OptX, int32_t OptY);
    void FormActivate();
    void HideMenuBoxClick();
    void ColorsComboChange();
    void ChangeColorButtonClick();
    void PickColor();
    void PickFont();
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void ColorsComboEdited();
    void SetPane(TColor Color, const TFontDesc &Font);

    TColor m_paneColor = clBtnFace;
    TFontDesc m_paneFont;
    bool m_editFieldFitted = false;
};
