// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AlarmSound.h"
#include "core/KsCommon.h"
#include "support/ExecDialog.h"
#include "ui/OptFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gmock/gmock.h>

using testing::ElementsAreArray;

namespace {

// Every tone primitive call in order; a silence is recorded as 0 Hz.
class TRecordingTone : public TToneOutput
{
public:
    // Tones and silences share one list, so a test can compare their order as well as their
    // values.
    void Tone(double Hz) override { Calls.push_back(Hz); }
    void Silence() override { Calls.push_back(0.0); }
    std::vector<double> Calls;
};

// Installs the recorder as the tone output for the length of one test. TearDown takes it out while
// Tone still exists, so the output never keeps a pointer to a destroyed member.
class OptionsFormTest : public testing::Test
{
protected:
    void SetUp() override { SetToneOutput(&Tone); }
    void TearDown() override { SetToneOutput(nullptr); }

    // Steps the test signal by hand until it ends; returns the number of steps.
    int RunTestOut()
    {
        int Steps = 0;
        // Each direct call stands for one half-second tick, so no test waits in real time. The cap
        // turns a signal that never ends into a failed count instead of a hang; the longest
        // duration, 60 seconds, needs 120 steps.
        while (Form.Timer1->isActive() && Steps < 1000) {
            Form.Timer1Timer();
            ++Steps;
        }
        return Steps;
    }

    // Idle means the timer is stopped and the two buttons are in opposite states: Test can be
    // pressed, No Sound cannot. Tests call this after every way a signal can end.
    void ExpectIdle()
    {
        EXPECT_FALSE(Form.Timer1->isActive());
        EXPECT_TRUE(Form.TestButton->isEnabled());
        EXPECT_FALSE(Form.StopButton->isEnabled());
    }

    TRecordingTone Tone;
    // The two numbers are the stored window position, which the placement test expects back from
    // pos().
    TOptionsForm Form{100, 120};
};

TEST_F(OptionsFormTest, WindowAndControlsAsDesigned)
{
    EXPECT_EQ(Form.windowTitle(), "Sound Options");
    // Grown below the first 211 pixels for the sound's own controls.
    EXPECT_EQ(Form.minimumSize(), QSize(407, 336));
    // Equal minimum and maximum sizes keep the user from resizing the window, which suits controls
    // placed at fixed coordinates.
    EXPECT_EQ(Form.maximumSize(), QSize(407, 336));
    const Qt::WindowFlags Flags = Form.windowFlags();
    EXPECT_TRUE(Flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(Flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(Flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(Flags & Qt::WindowContextHelpButtonHint);

    // The ranges follow from the units: a tone bar has 80 positions of 50 Hz above zero, so its
    // end is 4000 Hz and a page step of 4 is 200 Hz. The duration bar counts whole seconds up to
    // 60.
    struct Bar
    {
        QSlider *Slider;
        int Top, Max, PageStep;
        const char *Hint;
    };
    const Bar Bars[] = {
        {Form.Tone2FreqTrackBar, 20, 80, 4, "2 tone Frequency Hz"},
        {Form.FreqTrackBar, 80, 80, 4, "Frequency  of the first tone of standard alarm signalHz"},
        {Form.DurTrackBar, 132, 60, 2, "Standard Sound signal duration, seconds"},
    };
    for (const Bar &B : Bars) {
        SCOPED_TRACE(B.Hint);
        EXPECT_EQ(B.Slider->geometry(), QRect(4, B.Top, 393, 33));
        EXPECT_EQ(B.Slider->orientation(), Qt::Horizontal);
        EXPECT_EQ(B.Slider->minimum(), 0);
        EXPECT_EQ(B.Slider->maximum(), B.Max);
        EXPECT_EQ(B.Slider->pageStep(), B.PageStep);
        EXPECT_EQ(B.Slider->singleStep(), 1);
        EXPECT_EQ(B.Slider->tickPosition(), QSlider::TicksBelow);
        EXPECT_EQ(B.Slider->tickInterval(), 1);
        EXPECT_EQ(B.Slider->toolTip(), B.Hint);
        // ClickFocus lets the mouse give a bar the keyboard but keeps Tab from stopping there. The
        // tab order test depends on this.
        EXPECT_EQ(B.Slider->focusPolicy(), Qt::ClickFocus);
    }

    struct Button
    {
        QPushButton *Push;
        QRect Place;
        const char *Caption;
        const char *Hint;
    };
    const Button Buttons[] = {
        {Form.TestButton, {4, 176, 73, 25}, "Test", "Try current sound settings"},
        {Form.StopButton, {84, 176, 73, 25}, "No Sound", "Stop test sounding"},
        {Form.OKButton, {164, 176, 73, 25}, "OK", ""},
        {Form.CancelButton, {244, 176, 73, 25}, "Cancel", ""},
        {Form.BitBtn1, {324, 176, 69, 25}, "&Help", ""},
    };
    for (const Button &B : Buttons) {
        SCOPED_TRACE(B.Caption);
        EXPECT_EQ(B.Push->geometry(), B.Place);
        EXPECT_EQ(B.Push->text(), B.Caption);
        EXPECT_EQ(B.Push->toolTip(), B.Hint);
    }
    EXPECT_FALSE(Form.TestButton->icon().isNull());
    EXPECT_FALSE(Form.StopButton->icon().isNull());
    EXPECT_TRUE(Form.OKButton->isDefault());
    ExpectIdle();

    EXPECT_EQ(Form.FreqLabel->text(), "1 tone &frequency: (0 to 4000 Hz, step 50 Hz)");
    EXPECT_EQ(Form.FreqLabel->pos(), QPoint(8, 4));
    EXPECT_EQ(Form.Label1->text(), "2 tone frequency");
    EXPECT_EQ(Form.Label1->pos(), QPoint(8, 60));
    EXPECT_EQ(Form.DurLabel->text(), "Sound &duration (seconds)");
    EXPECT_EQ(Form.DurLabel->pos(), QPoint(8, 116));
    // The buddy is what makes the label's & key work: Alt+F moves the focus to this bar. Without
    // it the underlined letter would do nothing.
    EXPECT_EQ(Form.FreqLabel->buddy(), Form.FreqTrackBar);
}

// The move happens while the form is shown and the position is read after hiding, so a caller can
// still fetch the last place once the dialog has closed.
TEST_F(OptionsFormTest, PlacedAtItsStoredPositionAndReportsItHidden)
{
    EXPECT_EQ(Form.pos(), QPoint(100, 120));
    Form.show();
    Form.move(140, 70);
    Form.hide();
    EXPECT_EQ(Form.pos(), QPoint(140, 70));
}

// One row holds the values loaded, the bar positions they must give, and the values that must come
// back from those positions.
struct SettingsCase
{
    uint16_t Tone1, Tone2;
    int32_t Duration;
    int FreqPos, Tone2Pos, DurPos;
    uint16_t Tone1Out, Tone2Out;
    int32_t DurationOut;
};

// GoogleTest finds this overload by the argument's type and prints it in failure messages. Without
// it a failing case would show as raw bytes.
void PrintTo(const SettingsCase &C, std::ostream *Out)
{
    *Out << C.Tone1 << "/" << C.Tone2 << "/" << C.Duration;
}

class OptionsFormSettings : public OptionsFormTest, public testing::WithParamInterface<SettingsCase>
{
};

TEST_P(OptionsFormSettings, BarsClampAndRoundDownAndOkStoresWhatTheyShow)
{
    const SettingsCase &C = GetParam();
    Form.LoadFrom(C.Tone1, C.Tone2, C.Duration);
    EXPECT_EQ(Form.FreqTrackBar->value(), C.FreqPos);
    EXPECT_EQ(Form.Tone2FreqTrackBar->value(), C.Tone2Pos);
    EXPECT_EQ(Form.DurTrackBar->value(), C.DurPos);
    // The start values 1, 2 and 3 occur in none of the expected results, so an output that StoreTo
    // left untouched would fail the comparison.
    uint16_t Tone1 = 1, Tone2 = 2;
    int32_t Duration = 3;
    Form.StoreTo(Tone1, Tone2, Duration);
    EXPECT_EQ(Tone1, C.Tone1Out);
    EXPECT_EQ(Tone2, C.Tone2Out);
    EXPECT_EQ(Duration, C.DurationOut);
}

// Tones are divided by 50, rounded down and clamped to 80. So 325 gives position 6 and comes back
// as 300, 49 falls to 0, and 4049 gives 80 without clamping, while 65535 would be 1310 and is cut
// to 80. Durations are clamped to 0 through 60, so 90 becomes 60 and -7 becomes 0.
INSTANTIATE_TEST_SUITE_P(Values, OptionsFormSettings,
                         testing::Values(SettingsCase{300, 600, 5, 6, 12, 5, 300, 600, 5},
                                         SettingsCase{325, 5000, 90, 6, 80, 60, 300, 4000, 60},
                                         SettingsCase{49, 4049, 60, 0, 80, 60, 0, 4000, 60},
                                         SettingsCase{65535, 0, -7, 80, 0, 0, 4000, 0, 0},
                                         SettingsCase{0, 4000, 0, 0, 80, 0, 0, 4000, 0}));

// Close is the user action that ends the dialog, and Result is the code its modal run must return.
struct CloseCase
{
    const char *Name;
    std::function<void(TOptionsForm &)> Close;
    int Result;
};

void PrintTo(const CloseCase &C, std::ostream *Out)
{
    *Out << C.Name;
}

class OptionsFormClose : public OptionsFormTest, public testing::WithParamInterface<CloseCase>
{
};

// Only OK hands the bars back; every other way out must not.
TEST_P(OptionsFormClose, ResultOfEachWayOut)
{
    TOptionsForm &F = Form;
    const auto &Close = GetParam().Close;
    // The action runs while the dialog is open, and the value compared is the dialog's own result
    // code. The form must also be hidden afterwards, whichever way it was closed.
    EXPECT_EQ(ExecWith(Form, [&] { Close(F); }), GetParam().Result);
    EXPECT_FALSE(Form.isVisible());
}

// Enter is sent to the form itself and reaches OK because that is the default button. The last
// argument turns Name into part of the test name, so names must be unique and hold letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, OptionsFormClose,
    testing::Values(
        CloseCase{"OkClick", [](TOptionsForm &F) { QTest::mouseClick(F.OKButton, Qt::LeftButton); },
                  QDialog::Accepted},
        CloseCase{"Enter", [](TOptionsForm &F) { QTest::keyClick(&F, Qt::Key_Return); }, QDialog::Accepted},
        CloseCase{"CancelClick", [](TOptionsForm &F) { QTest::mouseClick(F.CancelButton, Qt::LeftButton); },
                  QDialog::Rejected},
        CloseCase{"Escape", [](TOptionsForm &F) { QTest::keyClick(&F, Qt::Key_Escape); }, QDialog::Rejected},
        CloseCase{"CloseBox", [](TOptionsForm &F) { F.close(); }, QDialog::Rejected}),
    [](const testing::TestParamInfo<CloseCase> &I) { return std::string(I.param.Name); });

// The three bar positions are inputs. Heard lists the calls that must reach the tone output, which
// can be fewer than the steps taken, because a bar at zero makes no call on its turn.
struct SignalCase
{
    const char *Name;
    int Tone2Pos, FreqPos, DurPos;
    std::vector<int32_t> Heard; // frequencies passed on, 0 for the switch-off
};

void PrintTo(const SignalCase &C, std::ostream *Out)
{
    *Out << C.Name;
}

class OptionsFormSignal : public OptionsFormTest, public testing::WithParamInterface<SignalCase>
{
};

TEST_P(OptionsFormSignal, TestSignalTimeline)
{
    const SignalCase &C = GetParam();
    // The bars are set directly instead of through LoadFrom, so positions equal the table's
    // numbers: 12 is 600 Hz and 6 is 300 Hz.
    Form.Tone2FreqTrackBar->setValue(C.Tone2Pos);
    Form.FreqTrackBar->setValue(C.FreqPos);
    Form.DurTrackBar->setValue(C.DurPos);

    QTest::mouseClick(Form.TestButton, Qt::LeftButton);
    EXPECT_TRUE(Form.Timer1->isActive());
    EXPECT_EQ(Form.Timer1->interval(), 500);
    // The count is in half-second steps, matching the 500 ms interval, so 2 seconds load the
    // counter with 4.
    EXPECT_EQ(Form.TestCount, 2 * C.DurPos);
    EXPECT_FALSE(Form.TestButton->isEnabled());
    EXPECT_TRUE(Form.StopButton->isEnabled());
    EXPECT_TRUE(Tone.Calls.empty()) << "silence until the first step";

    // It ends at d seconds: 2d half-second steps, or the first step for d = 0.
    EXPECT_EQ(RunTestOut(), std::max(1, 2 * C.DurPos));
    std::vector<double> Expected;
    // A nonzero entry is passed through ToneFrequency, because the recorder sees the converted
    // value and not the bar's own number. Zero stands for the silence call and is left as it is.
    for (int32_t F : C.Heard)
        Expected.push_back(F ? ToneFrequency(F) : 0.0);
    EXPECT_THAT(Tone.Calls, ElementsAreArray(Expected));
    ExpectIdle();
}

// The upper bar sounds on odd steps, the middle bar on even ones, and the last step switches off.
// Two seconds are four steps: 600, 300, 600, off. With the upper bar at zero, step 1 makes no
// call, step 2 starts 300, step 3 again makes no call so 300 keeps sounding, and step 4 ends it.
INSTANTIATE_TEST_SUITE_P(
    Timelines, OptionsFormSignal,
    testing::Values(SignalCase{"TwoSeconds", 12, 6, 2, {600, 300, 600, 0}},
                    SignalCase{"OneSecond", 12, 6, 1, {600, 0}},
                    SignalCase{"ZeroEndsAtFirstStepSilently", 12, 6, 0, {0}},
                    SignalCase{"UpperBarAtZeroLeavesTheOtherSounding", 0, 6, 2, {300, 0}},
                    SignalCase{"MiddleBarAtZero", 12, 0, 2, {600, 600, 0}},
                    SignalCase{"BothAtZero", 0, 0, 3, {0}}),
    [](const testing::TestParamInfo<SignalCase> &I) { return std::string(I.param.Name); });

TEST_F(OptionsFormTest, TonesAreReadEachStepButTheDurationOnlyAtTheClick)
{
    Form.LoadFrom(300, 600, 2);
    Form.TestButtonClick();
    Form.Timer1Timer();                  // upper bar: 600
    Form.FreqTrackBar->setValue(20);     // 1000 Hz from the next odd step
    Form.Tone2FreqTrackBar->setValue(8); // 400 Hz from the next even step
    Form.DurTrackBar->setValue(60);
    // Two seconds gave four steps and one is already done, so three remain. Had the duration bar
    // been read again, its new value of 60 would have made the signal far longer.
    EXPECT_EQ(RunTestOut(), 3);
    EXPECT_THAT(Tone.Calls,
                ElementsAreArray({ToneFrequency(600), ToneFrequency(1000), ToneFrequency(400), 0.0}));
}

// Stopping after one step must add exactly one silence to the recording and bring the buttons back
// to idle.
TEST_F(OptionsFormTest, NoSoundStopsAtOnceAndTestRestarts)
{
    Form.LoadFrom(300, 600, 10);
    Form.TestButtonClick();
    Form.Timer1Timer();
    QTest::mouseClick(Form.StopButton, Qt::LeftButton);
    EXPECT_THAT(Tone.Calls, ElementsAreArray({ToneFrequency(600), 0.0}));
    ExpectIdle();

    QTest::mouseClick(Form.TestButton, Qt::LeftButton);
    // The bar still stands at 10 seconds, so a new click loads the full 20 steps and does not go
    // on from what the stopped test had left.
    EXPECT_EQ(Form.TestCount, 20);
    EXPECT_TRUE(Form.Timer1->isActive());
}

TEST_F(OptionsFormTest, OkDuringATestTakesTheBarsAndTheTestRunsOut)
{
    Form.LoadFrom(300, 600, 2);
    const int Result = ExecWith(Form, [this] {
        QTest::mouseClick(Form.TestButton, Qt::LeftButton);
        Form.Timer1Timer();
        // Moved after the first step, so position 10 (500 Hz) is used both for the value stored by
        // OK and for the tone on step 2.
        Form.FreqTrackBar->setValue(10);
        QTest::mouseClick(Form.OKButton, Qt::LeftButton);
    });
    ASSERT_EQ(Result, QDialog::Accepted);
    EXPECT_FALSE(Form.isVisible());
    uint16_t Tone1 = 0, Tone2 = 0;
    int32_t Duration = 0;
    Form.StoreTo(Tone1, Tone2, Duration);
    EXPECT_EQ(Tone1, 500);

    // Hidden, the test goes on to its end.
    EXPECT_TRUE(Form.Timer1->isActive());
    EXPECT_FALSE(Form.TestButton->isEnabled());
    // One of the four steps ran inside the dialog. The other three still play after it has closed:
    // 500, 600 and off.
    EXPECT_EQ(RunTestOut(), 3);
    EXPECT_THAT(Tone.Calls,
                ElementsAreArray({ToneFrequency(600), ToneFrequency(500), ToneFrequency(600), 0.0}));
    ExpectIdle();
}

// The whole focus chain, then the keyboard: bars are in the chain but not reached by Tab.
TEST_F(OptionsFormTest, TabOrder)
{
    std::vector<const QWidget *> Chain;
    // The focus chain is a ring, so the walk ends when it comes back to the form. It includes
    // widgets that Tab would skip, such as the disabled No Sound button and the click-only bars;
    // those with no focus policy at all are filtered out.
    for (QWidget *W = Form.nextInFocusChain(); W != &Form; W = W->nextInFocusChain())
        if (W->focusPolicy() != Qt::NoFocus)
            Chain.push_back(W);
    const std::vector<const QWidget *> Expected{
        Form.FreqTrackBar,     Form.DurTrackBar,     Form.OKButton,          Form.CancelButton,
        Form.TestButton,       Form.StopButton,      Form.Tone2FreqTrackBar, Form.BitBtn1,
        Form.TonesRadioButton, Form.FileRadioButton, Form.SoundFileEdit,     Form.BrowseButton,
        Form.VolumeTrackBar,   Form.FadeInCheckBox};
    EXPECT_EQ(Chain, Expected);

    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    EXPECT_EQ(QApplication::focusWidget(), Form.OKButton);
    // Sends Tab to whatever has the focus now and returns where it went, so each following line
    // checks one step from the place the previous one reached.
    auto Tab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(Tab(), Form.CancelButton);
    EXPECT_EQ(Tab(), Form.TestButton);
    EXPECT_EQ(Tab(), Form.BitBtn1) << "No Sound is disabled while idle";
    // Then the sound's own controls; of the two choices only the one taken is a stop.
    EXPECT_EQ(Tab(), Form.TonesRadioButton);
    // The file radio button is passed over because the tones are the checked choice, and an
    // exclusive group has one Tab stop.
    EXPECT_EQ(Tab(), Form.SoundFileEdit);
    EXPECT_EQ(Tab(), Form.BrowseButton);
    EXPECT_EQ(Tab(), Form.VolumeTrackBar);
    EXPECT_EQ(Tab(), Form.FadeInCheckBox);
    // After the last control Tab wraps round to OK, where the walk began, which shows that no
    // other stop lies between.
    EXPECT_EQ(Tab(), Form.OKButton);

    // Starting a test from the keyboard hands the focus to No Sound, stopping hands it back.
    Form.TestButton->setFocus();
    QTest::keyClick(Form.TestButton, Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), Form.StopButton);
    QTest::keyClick(Form.StopButton, Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), Form.TestButton);
    Form.hide();
}

// The tick marks take the focus colour only while their bar has the keyboard focus: not
// at the first showing (OK has it), and no longer once Tab has left the bar.
TEST_F(OptionsFormTest, TicksShowTheFocusOnlyWhileTheBarHasIt)
{
    // The strip below the groove; the two tone bars have the same range, so the same ticks.
    auto Ticks = [](QSlider *Bar) {
        const QImage Shot = Bar->grab().toImage();
        // Only the lower third of the picture is kept. Ticks are drawn below the groove, and the
        // handles of the two bars stand at different positions (6 and 12), so comparing whole
        // pictures would not work.
        const int Top = Shot.height() * 2 / 3;
        return Shot.copy(0, Top, Shot.width(), Shot.height() - Top);
    };
    Form.LoadFrom(300, 600, 5);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    ASSERT_EQ(QApplication::focusWidget(), Form.OKButton);
    const QImage Plain = Ticks(Form.FreqTrackBar);
    // Counts pixels that differ from the corner, taken as background. This makes sure the strip
    // really shows ticks; two blank strips would also compare as equal.
    int Inked = 0;
    for (int Y = 0; Y < Plain.height(); ++Y)
        for (int X = 0; X < Plain.width(); ++X)
            Inked += Plain.pixel(X, Y) != Plain.pixel(0, 0);
    EXPECT_GT(Inked, 80) << "a mark for each of the 81 positions";
    EXPECT_TRUE(Ticks(Form.Tone2FreqTrackBar) == Plain) << "first showing";

    // A click gives the upper bar the keyboard; Tab takes it away again.
    QTest::mouseClick(Form.Tone2FreqTrackBar, Qt::LeftButton, {}, QPoint(380, 10));
    ASSERT_EQ(QApplication::focusWidget(), Form.Tone2FreqTrackBar);
    // A key press after the click makes the bar act on keyboard input before Tab leaves it, so the
    // last comparison covers a bar that was really in use.
    QTest::keyClick(Form.Tone2FreqTrackBar, Qt::Key_Right);
    QTest::keyClick(Form.Tone2FreqTrackBar, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), Form.Tone2FreqTrackBar);
    EXPECT_TRUE(Ticks(Form.Tone2FreqTrackBar) == Plain) << "left by Tab";
    Form.hide();
}

TEST_F(OptionsFormTest, AcceleratorsOfTheLabels)
{
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    QTest::keyClick(&Form, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Form.FreqTrackBar);
    // The duration label has an & key but moves no focus, so the focus must stay on the bar that
    // Alt+F reached.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Form.FreqTrackBar) << "the duration label's key leads nowhere";
    Form.hide();
}

// A PCM WAV file of a few frames, made by hand.
void WriteWav(const QString &Path, int Frames)
{
    // One frame is a single 16-bit sample, hence two bytes for each frame.
    QByteArray Data(Frames * 2, '\x10');
    QByteArray B("RIFF");
    // WAV header numbers are little-endian, so the lowest byte goes out first whatever the byte
    // order of the machine.
    const auto U32 = [&B](quint32 V) {
        for (int I = 0; I < 4; ++I)
            B += char((V >> (8 * I)) & 0xFF);
    };
    const auto U16 = [&B](quint16 V) {
        B += char(V & 0xFF);
        B += char(V >> 8);
    };
    // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the format
    // chunk with its header and 8 for the data chunk's header make 36, plus the samples. With 800
    // frames that is 36 + 1600 = 1636.
    U32(36 + quint32(Data.size()));
    B += "WAVEfmt ";
    // The format chunk is 16 bytes long: PCM, one channel, 8000 frames a second, 16000 bytes a
    // second, 2 bytes a frame and 16 bits a sample. The fields must agree, as 8000 times 2 gives
    // 16000, so change them together.
    U32(16);
    U16(1);
    U16(1);
    U32(8000);
    U32(16000);
    U16(2);
    U16(16);
    B += "data";
    U32(quint32(Data.size()));
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(B + Data);
}

// Writes each call as one line of text, for example "play <path> 60 fade", so a test can compare
// order and arguments at once. Nothing is played, and Failed reports false so the form sees a
// working player.
class TRecordingFile : public TSoundFileOutput
{
public:
    void Prepare(const QString &Path) override { Calls.push_back("prepare " + Path.toStdString()); }
    void Play(const QString &Path, int32_t Volume, bool FadeIn) override
    {
        Calls.push_back("play " + Path.toStdString() + " " + std::to_string(Volume) +
                        (FadeIn ? " fade" : ""));
    }
    void Stop() override { Calls.push_back("stop"); }
    bool Failed() const override { return false; }
    std::vector<std::string> Calls;
};

// Adds a recorded file player and replaces the form's two dialog hooks. Refusals are collected as
// text and the file choice returns Chosen, so no message box or file dialog can block a test.
// Leaving Chosen empty acts as a cancelled choice.
class OptionsFormSound : public OptionsFormTest
{
protected:
    void SetUp() override
    {
        OptionsFormTest::SetUp();
        SetSoundFileOutput(&File);
        Form.ShowRefusal = [this](QWidget *, const QString &Said) { Refusals << Said; };
        Form.ChooseFile = [this](QWidget *, const QString &) { return Chosen; };
        Good = Dir.filePath(QStringLiteral("bell.wav"));
        WriteWav(Good, 800);
        Text = Dir.filePath(QStringLiteral("notes.wav"));
        // This file has a .wav name but plain text inside, so a check that looked at the extension
        // alone would let it through.
        QFile F(Text);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("not a sound at all, just words\n");
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, while File and Tone still exist.
        SetSoundFileOutput(nullptr);
        OptionsFormTest::TearDown();
    }
    // Joins the three stored values into one string for short comparisons. When the tones are
    // chosen the path is empty, so the string starts with the blank: " 100" means no file, volume
    // 100, no fade.
    QString Stored() const
    {
        QString Path;
        int32_t Volume = 0;
        bool FadeIn = false;
        Form.StoreSoundTo(Path, Volume, FadeIn);
        return Path + QStringLiteral(" %1%2").arg(Volume).arg(FadeIn ? " fade" : "");
    }

    TRecordingFile File;
    QTemporaryDir Dir;
    QString Good, Text, Chosen;
    QStringList Refusals;
};

TEST_F(OptionsFormSound, ControlsBelowTheOldOnesAndTheirDefaults)
{
    // The older controls take up the first 211 pixels, so each added one must start at or below
    // that line.
    for (QWidget *W :
         std::initializer_list<QWidget *>{Form.TonesRadioButton, Form.FileRadioButton, Form.SoundFileEdit,
                                          Form.BrowseButton, Form.VolumeTrackBar, Form.FadeInCheckBox})
        EXPECT_GE(W->y(), 211) << W->metaObject()->className();
    EXPECT_EQ(Form.TonesRadioButton->text(), "T&wo tones");
    EXPECT_EQ(Form.FileRadioButton->text(), "Sound f&ile:");
    EXPECT_EQ(Form.BrowseButton->text(), QStringLiteral("&Browse\u2026"));
    EXPECT_EQ(Form.FadeInCheckBox->text(), "Start &quietly");
    EXPECT_TRUE(Form.TonesRadioButton->isChecked());
    EXPECT_EQ(Form.VolumeTrackBar->minimum(), 0);
    EXPECT_EQ(Form.VolumeTrackBar->maximum(), 100);
    EXPECT_EQ(Stored(), " 100");
    EXPECT_EQ(Form.NoSoundLabel->text(), "No sound device: the alarm is silent");
    // The form has not been shown here, so isVisible would be false in any case. isVisibleTo asks
    // whether the label would appear along with the form.
    EXPECT_FALSE(Form.NoSoundLabel->isVisibleTo(&Form));
}

TEST_F(OptionsFormSound, LoadAndStoreTheChoice)
{
    Form.LoadSoundFrom(Good, 40, true);
    EXPECT_TRUE(Form.FileRadioButton->isChecked());
    EXPECT_EQ(Form.VolumeValueLabel->text(), "40 %");
    EXPECT_EQ(Stored(), Good + " 40 fade");
    // The tones chosen: the path stays in its field; a volume beyond the bar shows as 100.
    Form.LoadSoundFrom(QString(), 250, false);
    EXPECT_TRUE(Form.TonesRadioButton->isChecked());
    EXPECT_EQ(Form.SoundFileEdit->text(), Good);
    // The path is stored as empty although its field still shows the file, because the tones are
    // the choice in force. The volume 250 is cut to the bar's end.
    EXPECT_EQ(Stored(), " 100");
    // Typing a path takes the file.
    Form.SoundFileEdit->setFocus();
    QTest::keyClicks(Form.SoundFileEdit, "x");
    EXPECT_TRUE(Form.FileRadioButton->isChecked());
}

// OK with a file that cannot be played names it and why, and the dialog stays with the
// focus in the path; the two tones or a good file close it.
TEST_F(OptionsFormSound, OkRefusesAFileThatCannotBePlayed)
{
    struct TCase
    {
        QString Path;
        const char *Why;
    } Cases[] = {{Dir.filePath(QStringLiteral("gone.flac")), "does not exist"},
                 {QString(), ""},
                 {QString(), "not a sound file"},
                 {QString(), "Choose a sound file"}};
    // The second and third rows get their path and expected words here: the text file, then the
    // folder itself. The last row keeps its empty path and stands for a file choice with nothing
    // entered.
    Cases[1].Path = Text;
    Cases[1].Why = "not a sound file";
    Cases[2].Path = Dir.path();
    Cases[2].Why = "folder";
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Why);
        Refusals.clear();
        Form.LoadSoundFrom(C.Path, 100, false);
        // Loading an empty path would select the tones and leave the previous path in the field.
        // Setting the text and the button directly gives the wanted state, file chosen with this
        // exact path, for every row.
        Form.SoundFileEdit->setText(C.Path);
        Form.FileRadioButton->setChecked(true);
        QTest::mouseClick(Form.OKButton, Qt::LeftButton);
        ASSERT_EQ(Refusals.size(), 1);
        EXPECT_THAT(Refusals[0].toStdString(), testing::HasSubstr(C.Why));
        // With an empty path there is no name to quote, so just the reason is checked.
        if (!C.Path.isEmpty()) {
            EXPECT_THAT(Refusals[0].toStdString(), testing::HasSubstr("\"" + C.Path.toStdString() + "\""));
        }
        EXPECT_TRUE(Form.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), Form.SoundFileEdit);
    }
    Form.hide();
    // The empty path selects the tones, so OK must close without asking for a file. The second
    // round does the same with a playable one.
    for (const QString &Path : {QString(), Good}) {
        Refusals.clear();
        Form.LoadSoundFrom(Path, 100, false);
        EXPECT_EQ(ExecWith(Form, [this] { QTest::mouseClick(Form.OKButton, Qt::LeftButton); }),
                  QDialog::Accepted);
        EXPECT_TRUE(Refusals.isEmpty());
    }
}

TEST_F(OptionsFormSound, BrowseTakesOnlyAFileThatCanBePlayed)
{
    Chosen = Text;
    Form.BrowseButtonClick();
    ASSERT_EQ(Refusals.size(), 1);
    EXPECT_THAT(Refusals[0].toStdString(), testing::HasSubstr(Text.toStdString()));
    // A refused file must leave the earlier choice alone: the tones stay selected and the path
    // field stays empty.
    EXPECT_TRUE(Form.TonesRadioButton->isChecked());
    EXPECT_TRUE(Form.SoundFileEdit->text().isEmpty());
    Chosen = Good;
    Form.BrowseButtonClick();
    // The list was not cleared, so a count that is still 1 shows that the good file caused no
    // refusal.
    EXPECT_EQ(Refusals.size(), 1);
    EXPECT_TRUE(Form.FileRadioButton->isChecked());
    EXPECT_EQ(Form.SoundFileEdit->text(), Good);
    Chosen.clear(); // cancelled: nothing changes
    Form.BrowseButtonClick();
    EXPECT_EQ(Form.SoundFileEdit->text(), Good);
}

// Test plays the file as the controls stand, for the test's length, and no tone meanwhile.
TEST_F(OptionsFormSound, TestPlaysTheChosenFile)
{
    Form.LoadFrom(300, 600, 1);
    Form.LoadSoundFrom(Good, 60, true);
    Form.TestButtonClick();
    // One second is two steps. The file starts once and is stopped at the end, and is not started
    // again on each step.
    EXPECT_EQ(RunTestOut(), 2);
    const std::string G = Good.toStdString();
    EXPECT_THAT(File.Calls, testing::ElementsAre("prepare " + G, "play " + G + " 60 fade", "stop"));
    EXPECT_THAT(Tone.Calls, testing::ElementsAre(0.0)) << "only the tone off at the end";
}

// Lets a test switch between a device that is heard and one that is not, and counts how often the
// output is asked to look.
class TUnheardTone : public TRecordingTone
{
public:
    bool Heard() const override { return IsHeard; }
    void Look() override { ++Looks; }
    bool IsHeard = true;
    int Looks = 0;
};

// The line under Test says so once the output knows nothing can be heard; showing the
// dialog asks the output to look.
TEST_F(OptionsFormSound, NoSoundDeviceIsSaidUnderTest)
{
    TUnheardTone Unheard;
    SetToneOutput(&Unheard);
    Form.LoadFrom(300, 600, 2);
    Form.show();
    EXPECT_EQ(Unheard.Looks, 1);
    EXPECT_FALSE(Form.NoSoundLabel->isVisible());
    // Changed after the form is shown, so the label has to follow what the output reports during
    // the test and not just its state at showing.
    Unheard.IsHeard = false;
    Form.TestButtonClick();
    Form.Timer1Timer();
    EXPECT_TRUE(Form.NoSoundLabel->isVisible());
    // The label must lie in the gap between the bottom of the Test button and the first of the
    // sound's own controls.
    EXPECT_GT(Form.NoSoundLabel->y(), Form.TestButton->geometry().bottom());
    EXPECT_LT(Form.NoSoundLabel->y(), Form.TonesRadioButton->y());
    Form.StopButtonClick();
    Form.hide();
    // Unheard goes away at the end of this body, before TearDown runs, so the fixture's recorder
    // is put back first and the output never points to a destroyed object.
    SetToneOutput(&Tone);
}

TEST_F(OptionsFormSound, AcceleratorsOfTheNewControls)
{
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    QTest::keyClick(&Form, Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Form.VolumeTrackBar);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    // The volume starts at its default of 100, so one key press to the left moves it by 5.
    EXPECT_EQ(Form.VolumeTrackBar->value(), 95);
    // A button's key clicks it after a short press.
    const auto Press = [](Qt::Key Key, const std::function<bool()> &Done) {
        QTest::keyClick(QApplication::focusWidget(), Key, Qt::AltModifier);
        return QTest::qWaitFor(Done, 2000);
    };
    // The tones are selected at the start, so the file comes first and the tones second. In this
    // order each key has to change something for its check to pass.
    EXPECT_TRUE(Press(Qt::Key_I, [this] { return Form.FileRadioButton->isChecked(); }));
    EXPECT_TRUE(Press(Qt::Key_W, [this] { return Form.TonesRadioButton->isChecked(); }));
    EXPECT_TRUE(Press(Qt::Key_Q, [this] { return Form.FadeInCheckBox->isChecked(); }));
    // Must be set before the key is pressed, because the Browse click takes its file from Chosen.
    Chosen = Good;
    EXPECT_TRUE(Press(Qt::Key_B, [this] { return Form.SoundFileEdit->text() == Good; }));
    Form.hide();
}

} // namespace
