// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AlarmSignal.h"

#include <QDialog>
#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;

// The sound options dialog: the two tones and the signal length, with a test signal.
// Created once and kept for the program's life, so a test started here runs out even
// after the dialog is closed.
class TOptionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOptionsForm(int32_t SoundX, int32_t SoundY, QWidget *Parent = nullptr);

    QLabel *FreqLabel = nullptr;
    QSlider *Tone2FreqTrackBar = nullptr; // edits Tone2, the tone heard first
    QLabel *Label1 = nullptr;
    QSlider *FreqTrackBar = nullptr; // edits Tone1
    QLabel *DurLabel = nullptr;
    QSlider *DurTrackBar = nullptr; // edits Duration, in seconds
    QPushButton *TestButton = nullptr;
    QPushButton *StopButton = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *BitBtn1 = nullptr; // Help
    QTimer *Timer1 = nullptr;

    // Below them: the sound itself, its volume and a gentle start.
    QLabel *NoSoundLabel = nullptr; // "No sound device: the alarm is silent", under Test
    QRadioButton *TonesRadioButton = nullptr;
    QRadioButton *FileRadioButton = nullptr;
    QLineEdit *SoundFileEdit = nullptr;
    QPushButton *BrowseButton = nullptr;
    QLabel *VolumeLabel = nullptr;
    QSlider *VolumeTrackBar = nullptr; // percent
    QLabel *VolumeValueLabel = nullptr;
    QCheckBox *FadeInCheckBox = nullptr;

    // Asks for a file to play; empty when none was chosen. Tests replace the file dialog.
    std::function<QString(QWidget *Parent, const QString &Start)> ChooseFile;
    // Shows why a file is refused. Tests replace the box.
    std::function<void(QWidget *Parent, const QString &Text)> ShowRefusal;

    // Half-second counter of the test signal.
    int32_t TestCount = 0;

    // The bars stand for Tone div 50 and Duration, clamped to their ranges.
    void LoadFrom(uint16_t Tone1, uint16_t Tone2, int32_t Duration);
    // The settings as the bars stand now.
    void StoreTo(uint16_t &Tone1, uint16_t &Tone2, int32_t &Duration) const;
    // The sound file (empty: the two tones), the volume (clamped to the bar) and the fade.
    void LoadSoundFrom(const QString &SoundFile, int32_t Volume, bool FadeIn);
    void StoreSoundTo(QString &SoundFile, int32_t &Volume, bool &FadeIn) const;
    // Everything as the controls stand now: what Test plays.
    TSoundSettings Current() const;
    // Whether the chosen sound can be played; if not, says why and puts the focus on the path.
    bool CheckChoice();
    // Shows or hides the line that says no sound can be heard.
    void UpdateNoSound();

    void FormCreate(int32_t SoundX, int32_t SoundY);
    void TestButtonClick();
    void Timer1Timer();
    void StopButtonClick();
    void BitBtn1Click();
    void BrowseButtonClick();
    void accept() override;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void EndTest();
    QTimer *m_noSoundCheck = nullptr;
};
