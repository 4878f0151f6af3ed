#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;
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

    // Half-second counter of the test signal.
    int32_t TestCount = 0;

    // The bars stand for Tone div 50 and Duration, clamped to their ranges.
    void LoadFrom(uint16_t Tone1, uint16_t Tone2, int32_t Duration);
    // The settings as the bars stand now.
    void StoreTo(uint16_t &Tone1, uint16_t &Tone2, int32_t &Duration) const;

    void FormCreate(int32_t SoundX, int32_t SoundY);
    void TestButtonClick();
    void Timer1Timer();
    void StopButtonClick();
    void BitBtn1Click();

private:
    void EndTest();
};
