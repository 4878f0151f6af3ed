// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Colors.h"

#include <QDialog>
#include <optional>

class QFontDialog;
class QPushButton;

// A font chooser that also chooses the font's colour: the toolkit's font panel
// (face, style, size, underline, strikeout) with a colour button below it.
class TFontChooser : public QDialog
{
    Q_OBJECT
public:
    explicit TFontChooser(const TFontDesc &Initial, QWidget *Parent = nullptr);

    // The whole font chosen, colour included; nothing when the user cancels.
    static std::optional<TFontDesc> GetFont(const TFontDesc &Initial, QWidget *Parent);

    // The font as it stands in the chooser.
    TFontDesc Font() const;
    TColor Color() const { return m_color; }
    void SetColor(TColor Color);

    QFontDialog *FontPanel = nullptr;
    QPushButton *ColorButton = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void ColorButtonClick();
    void ShowColor();

    QString m_initialName;
    QString m_shownFamily;
    TColor m_color = clWindowText;
};
