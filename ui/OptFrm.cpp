// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/OptFrm.h"

#include "core/AlarmSound.h"
#include "core/KsCommon.h"
#include "platform/audio/SoundFileDecoder.h"
#include "platform/desktop/HelpViewer.h"
#include "ui/Pictures.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <algorithm>

namespace {

// Builds the sound options dialog, carries the sound settings to and from its controls, and plays
// a test signal. LoadFrom and LoadSoundFrom set the controls, StoreTo and StoreSoundTo read them
// back, and Current gathers both halves into the TSoundSettings that a test plays. OK and Test
// both go through CheckChoice first, so an unusable sound file stops either one. A test is driven
// by Timer1: TestButtonClick sets TestCount and starts the timer, Timer1Timer plays one step per
// tick, and EndTest finishes it when the count runs out or Stop is pressed.
constexpr int HelpContext = 6;
// A frequency bar counts in these steps, so its range of 0 to 80 stands for 0 to 4000 Hz.
constexpr int32_t HzPerStep = 50;

// The style draws the ticks in the pen its groove left behind, which is the focus colour
// whenever it has just drawn the groove anew (a first paint, a change of focus). The ticks
// are drawn on their own, so they take the colour the bar's state gives them.
class TTrackBar : public QSlider
{
public:
    using QSlider::QSlider;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter Painter(this);
        QStyleOptionSlider Opt;
        initStyleOption(&Opt);
        if (tickPosition() != NoTicks) {
            Opt.subControls = QStyle::SC_SliderTickmarks;
            style()->drawComplexControl(QStyle::CC_Slider, &Opt, &Painter, this);
        }
        // The ticks are left out of this second pass, or the style would draw them again in the
        // groove's pen.
        Opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        style()->drawComplexControl(QStyle::CC_Slider, &Opt, &Painter, this);
    }
};

// Makes the two frequency bars and the duration bar, which share size, ticks and focus rule. Max
// is in bar steps, not in Hz. The volume bar is set up apart from these and stays in the Tab
// sequence.
QSlider *MakeTrackBar(QWidget *Parent, int Top, int Max, int PageStep, const QString &Hint)
{
    auto *Bar = new TTrackBar(Qt::Horizontal, Parent);
    Bar->setGeometry(4, Top, 393, 33);
    Bar->setRange(0, Max);
    Bar->setPageStep(PageStep);
    Bar->setSingleStep(1);
    Bar->setTickPosition(QSlider::TicksBelow);
    Bar->setTickInterval(1);
    Bar->setToolTip(Hint);
    // Out of the Tab sequence, but a click still gives it the keyboard.
    Bar->setFocusPolicy(Qt::ClickFocus);
    return Bar;
}

// Labels size themselves to their text, so a substituted, wider face is not cut off.
QLabel *MakeLabel(QWidget *Parent, const QString &Text, int Left, int Top, int Width, int Height)
{
    auto *Label = new QLabel(Text, Parent);
    const QSize Hint = Label->sizeHint();
    Label->setGeometry(Left, Top, std::max(Width, Hint.width()), std::max(Height, Hint.height()));
    return Label;
}

// Buttons made here share one row at top 176, so a caller gives just the left edge and the width.
QPushButton *MakeButton(QWidget *Parent, const QString &Text, const char *Picture, int Left, int Width)
{
    return PictureButton(Parent, Picture, Text, {Left, 176, Width, 25});
}

} // namespace

TOptionsForm::TOptionsForm(int32_t SoundX, int32_t SoundY, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Sound Options"));
    // Set before any child is made: MakeLabel and the other size hints measure text in the font
    // inherited from the dialog.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The sound's own controls make it taller than the first 211 pixels.
    setFixedSize(407, 336);

    Tone2FreqTrackBar = MakeTrackBar(this, 20, 80, 4, QStringLiteral("2 tone Frequency Hz"));
    FreqTrackBar = MakeTrackBar(this, 80, 80, 4,
                                QStringLiteral("Frequency  of the first tone of standard alarm signalHz"));
    DurTrackBar = MakeTrackBar(this, 132, 60, 2, QStringLiteral("Standard Sound signal duration, seconds"));

    FreqLabel =
        MakeLabel(this, QStringLiteral("1 tone &frequency: (0 to 4000 Hz, step 50 Hz)"), 8, 4, 210, 13);
    FreqLabel->setBuddy(FreqTrackBar);
    Label1 = MakeLabel(this, QStringLiteral("2 tone frequency"), 8, 60, 80, 13);
    DurLabel = MakeLabel(this, QStringLiteral("Sound &duration (seconds)"), 8, 116, 121, 13);
    // Its own buddy: the letter is shown underlined, and the key leads nowhere (the label takes no focus).
    DurLabel->setBuddy(DurLabel);

    TestButton = MakeButton(this, QStringLiteral("Test"), "test", 4, 73);
    TestButton->setToolTip(QStringLiteral("Try current sound settings"));
    StopButton = MakeButton(this, QStringLiteral("No Sound"), "nosound", 84, 73);
    StopButton->setToolTip(QStringLiteral("Stop test sounding"));
    // Stop is enabled only while a test runs; TestButtonClick and EndTest switch it and Test in
    // opposite directions.
    StopButton->setEnabled(false);
    OKButton = MakeButton(this, QStringLiteral("OK"), "ok", 164, 73);
    OKButton->setDefault(true);
    CancelButton = MakeButton(this, QStringLiteral("Cancel"), "cancel", 244, 73);
    BitBtn1 = MakeButton(this, QStringLiteral("&Help"), "help", 324, 69);

    // Each call puts its second widget right after its first, so the calls have to stay chained in
    // this order. The three bars are no Tab stops, but their place decides where Tab goes on after
    // a click on one of them.
    setTabOrder(FreqTrackBar, DurTrackBar);
    setTabOrder(DurTrackBar, OKButton);
    setTabOrder(OKButton, CancelButton);
    setTabOrder(CancelButton, TestButton);
    setTabOrder(TestButton, StopButton);
    setTabOrder(StopButton, Tone2FreqTrackBar);
    setTabOrder(Tone2FreqTrackBar, BitBtn1);

    NoSoundLabel = MakeLabel(this, QStringLiteral("No sound device: the alarm is silent"), 8, 205, 390, 13);
    NoSoundLabel->hide();
    // The two radio buttons exclude each other because they share this parent; checking one is
    // enough to clear the other.
    TonesRadioButton = new QRadioButton(QStringLiteral("T&wo tones"), this);
    TonesRadioButton->setGeometry(8, 224, 180, 19);
    TonesRadioButton->setChecked(true);
    FileRadioButton = new QRadioButton(QStringLiteral("Sound f&ile:"), this);
    FileRadioButton->setGeometry(8, 250, std::max(84, FileRadioButton->sizeHint().width()), 19);
    // right() is the last pixel inside the button: at the least width of 84 it is 8 + 84 - 1 = 91,
    // so the edit starts at 97 and is 221 wide. A wider caption shrinks the edit, which still ends
    // 6 pixels before Browse.
    const int EditLeft = FileRadioButton->geometry().right() + 6;
    SoundFileEdit = new QLineEdit(this);
    SoundFileEdit->setGeometry(EditLeft, 248, 318 - EditLeft, 23);
    SoundFileEdit->setToolTip(QStringLiteral("A sound file played over and over while the alarm sounds"));
    BrowseButton = new QPushButton(QStringLiteral("&Browse\u2026"), this);
    BrowseButton->setGeometry(324, 247, 73, 25);
    VolumeLabel = MakeLabel(this, QStringLiteral("&Volume:"), 8, 287, 50, 13);
    VolumeTrackBar = new TTrackBar(Qt::Horizontal, this);
    VolumeTrackBar->setGeometry(60, 278, 290, 33);
    VolumeTrackBar->setRange(0, 100);
    VolumeTrackBar->setPageStep(10);
    VolumeTrackBar->setSingleStep(5);
    VolumeTrackBar->setTickPosition(QSlider::TicksBelow);
    VolumeTrackBar->setTickInterval(10);
    VolumeTrackBar->setValue(100);
    VolumeTrackBar->setToolTip(QStringLiteral("Volume of the alarm sound"));
    VolumeLabel->setBuddy(VolumeTrackBar);
    // The text has to match the bar's starting value: valueChanged is connected further down and
    // does not fire when LoadSoundFrom sets 100 again.
    VolumeValueLabel = MakeLabel(this, QStringLiteral("100 %"), 356, 287, 40, 13);
    FadeInCheckBox = new QCheckBox(QStringLiteral("Start &quietly"), this);
    FadeInCheckBox->setGeometry(8, 314, std::max(200, FadeInCheckBox->sizeHint().width()), 19);
    FadeInCheckBox->setToolTip(
        QStringLiteral("The sound rises from silence over its first %1 seconds").arg(FadeInSeconds));

    setTabOrder(BitBtn1, TonesRadioButton);
    setTabOrder(TonesRadioButton, FileRadioButton);
    setTabOrder(FileRadioButton, SoundFileEdit);
    setTabOrder(SoundFileEdit, BrowseButton);
    setTabOrder(BrowseButton, VolumeTrackBar);
    setTabOrder(VolumeTrackBar, FadeInCheckBox);

    ChooseFile = [](QWidget *Owner, const QString &Start) {
        return QFileDialog::getOpenFileName(
            Owner, QStringLiteral("Alarm Sound"), Start,
            QStringLiteral("Sound files (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aiff *.aif *.au *.caf);;"
                           "All files (*)"));
    };
    // Plain text keeps a path with angle brackets or ampersands from being read as rich text.
    // exec() returns once the box is closed, so CheckChoice can move the focus afterwards.
    ShowRefusal = [](QWidget *Owner, const QString &Text) {
        QMessageBox Box(QMessageBox::Warning, Owner->windowTitle(), Text, QMessageBox::Ok, Owner);
        Box.setTextFormat(Qt::PlainText);
        Box.exec();
    };
    m_noSoundCheck = new QTimer(this);
    m_noSoundCheck->setSingleShot(true);
    connect(m_noSoundCheck, &QTimer::timeout, this, &TOptionsForm::UpdateNoSound);
    connect(BrowseButton, &QPushButton::clicked, this, &TOptionsForm::BrowseButtonClick);
    // textEdited comes from the user's typing and not from setText(), so code that fills in the
    // path checks the radio button itself.
    connect(SoundFileEdit, &QLineEdit::textEdited, this, [this] { FileRadioButton->setChecked(true); });
    connect(VolumeTrackBar, &QSlider::valueChanged, this,
            [this](int Value) { VolumeValueLabel->setText(QStringLiteral("%1 %").arg(Value)); });

    Timer1 = new QTimer(this);
    // Precise, because the default coarse timer may be off by some five percent, which would make
    // the half-second steps uneven.
    Timer1->setTimerType(Qt::PreciseTimer);

    connect(TestButton, &QPushButton::clicked, this, &TOptionsForm::TestButtonClick);
    connect(StopButton, &QPushButton::clicked, this, &TOptionsForm::StopButtonClick);
    // accept is virtual, so this reaches the override below, with its check of the sound file.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &TOptionsForm::BitBtn1Click);
    connect(Timer1, &QTimer::timeout, this, &TOptionsForm::Timer1Timer);
    auto *Help = new QShortcut(QKeySequence::HelpContents, this);
    connect(Help, &QShortcut::activated, this, &TOptionsForm::BitBtn1Click);

    FormCreate(SoundX, SoundY);
}

void TOptionsForm::FormCreate(int32_t SoundX, int32_t SoundY)
{
    move(SoundX, SoundY);
}

void TOptionsForm::LoadFrom(uint16_t Tone1, uint16_t Tone2, int32_t Duration)
{
    // The division drops what is not a whole step: 440 Hz becomes step 8 and is stored back as
    // 400. A tone of 5000 gives 100, which the bar limits to 80, or 4000 Hz.
    FreqTrackBar->setValue(Tone1 / HzPerStep);
    Tone2FreqTrackBar->setValue(Tone2 / HzPerStep);
    DurTrackBar->setValue(Duration);
}

void TOptionsForm::StoreTo(uint16_t &Tone1, uint16_t &Tone2, int32_t &Duration) const
{
    Tone1 = static_cast<uint16_t>(FreqTrackBar->value() * HzPerStep);
    Tone2 = static_cast<uint16_t>(Tone2FreqTrackBar->value() * HzPerStep);
    Duration = DurTrackBar->value();
}

void TOptionsForm::LoadSoundFrom(const QString &SoundFile, int32_t Volume, bool FadeIn)
{
    // With the tones chosen the path typed last stays in its field.
    if (SoundFile.isEmpty()) {
        TonesRadioButton->setChecked(true);
    } else {
        FileRadioButton->setChecked(true);
        SoundFileEdit->setText(SoundFile);
    }
    VolumeTrackBar->setValue(std::clamp(Volume, 0, 100));
    FadeInCheckBox->setChecked(FadeIn);
}

void TOptionsForm::StoreSoundTo(QString &SoundFile, int32_t &Volume, bool &FadeIn) const
{
    // An empty path stands for the two tones, as LoadSoundFrom reads it. A file choice with an
    // empty field would therefore turn into the tones; CheckChoice refuses that before OK or Test
    // goes on.
    SoundFile = FileRadioButton->isChecked() ? SoundFileEdit->text().trimmed() : QString();
    Volume = VolumeTrackBar->value();
    FadeIn = FadeInCheckBox->isChecked();
}

TSoundSettings TOptionsForm::Current() const
{
    TSoundSettings S;
    StoreTo(S.Tone1, S.Tone2, S.Duration);
    StoreSoundTo(S.SoundFile, S.Volume, S.FadeIn);
    return S;
}

bool TOptionsForm::CheckChoice()
{
    if (!FileRadioButton->isChecked())
        return true;
    const QString Path = SoundFileEdit->text().trimmed();
    QString Why;
    // SoundFileProblem gives an empty text for a usable file. arg() with two arguments fills both
    // places in one pass, so a %2 within the path is left alone.
    if (Path.isEmpty())
        Why = QStringLiteral("Choose a sound file, or the two tones.");
    else if (const QString Problem = SoundFileProblem(Path); !Problem.isEmpty())
        Why = QStringLiteral("The sound file \"%1\" cannot be used: %2.")
                  .arg(QDir::toNativeSeparators(Path), Problem);
    if (Why.isEmpty())
        return true;
    ShowRefusal(this, Why);
    SoundFileEdit->setFocus(Qt::OtherFocusReason);
    // With the whole path selected, typing replaces the refused one at once.
    SoundFileEdit->selectAll();
    return false;
}

void TOptionsForm::BrowseButtonClick()
{
    const QString Typed = SoundFileEdit->text().trimmed();
    // The file dialog opens in the folder of the path typed so far, or in the home folder when the
    // field is empty.
    const QString Start = Typed.isEmpty() ? QDir::homePath() : QFileInfo(Typed).absolutePath();
    const QString Chosen = ChooseFile(this, Start);
    if (Chosen.isEmpty())
        return;
    // A refused file changes neither the path nor the radio buttons, just as cancelling does.
    if (const QString Why = SoundFileProblem(Chosen); !Why.isEmpty()) {
        ShowRefusal(this, QStringLiteral("The sound file \"%1\" cannot be used: %2.")
                              .arg(QDir::toNativeSeparators(Chosen), Why));
        return;
    }
    SoundFileEdit->setText(Chosen);
    FileRadioButton->setChecked(true);
}

void TOptionsForm::accept()
{
    if (CheckChoice())
        QDialog::accept();
}

void TOptionsForm::UpdateNoSound()
{
    const TToneOutput *Output = ToneOutput();
    // Without an output object the line stays hidden; it shows only when an output exists and
    // reports that it is not heard.
    NoSoundLabel->setVisible(Output && !Output->Heard());
}

void TOptionsForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The dialog grew: where its stored place would cut its foot off, it comes up higher.
    if (const QScreen *Screen = screen()) {
        const QRect Free = Screen->availableGeometry();
        // Before the window manager has added its frame both heights are equal, so the style's
        // title bar height serves as an estimate.
        const int Frame = frameGeometry().height() > height()
                              ? frameGeometry().height() - height()
                              : style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // y() is the top of the frame and height() leaves the frame out, hence the sum. With a
        // free area of rows 0 to 767, y 420, height 336 and frame 30, Bottom is 786; the dialog
        // moves up by 18 to 402 and ends exactly at 768. The limit at Free.top() keeps the title
        // bar on the screen.
        const int Bottom = y() + height() + Frame;
        if (Bottom > Free.bottom() + 1)
            move(x(), std::max(Free.top(), y() - (Bottom - Free.bottom() - 1)));
    }
    // Whether a sound can be heard is found out once the output has looked.
    if (TToneOutput *Output = ToneOutput())
        Output->Look();
    UpdateNoSound();
    // Looks once more after a second, for an output that has its answer only later; showing the
    // dialog again restarts the wait.
    m_noSoundCheck->start(1000);
}

void TOptionsForm::TestButtonClick()
{
    if (!CheckChoice())
        return;
    SoundPrepare(Current());
    Timer1->start(500);
    // Two counts per second. A duration of 3 gives 6: the ticks at counts 6 to 2 play a step, and
    // the sixth, at 3 seconds, ends the test. The count starts even, so the Tone2 bar is heard
    // first. A duration of 0 ends on the first tick without a tone.
    TestCount = DurTrackBar->value() * 1000 / 500;
    // Stop first, so the keyboard focus leaving Test lands on it.
    StopButton->setEnabled(true);
    TestButton->setEnabled(false);
}

void TOptionsForm::Timer1Timer()
{
    UpdateNoSound();
    if (TestCount <= 1) {
        EndTest();
        return;
    }
    // The bars are read at every step: moving one during a test changes the next tone.
    SoundStep(Current(),
              (TestCount & 1) ? FreqTrackBar->value() * HzPerStep : Tone2FreqTrackBar->value() * HzPerStep);
    --TestCount;
}

void TOptionsForm::StopButtonClick()
{
    EndTest();
}

void TOptionsForm::BitBtn1Click()
{
    ShowHelpTopic(HelpContext);
}

void TOptionsForm::EndTest()
{
    SoundOff();
    Timer1->stop();
    // Read before any button changes, since disabling Stop takes its focus away. Test has to be
    // enabled before it can take the focus, and Stop is disabled last so that the focus does not
    // jump to the next widget in the Tab order.
    const bool StopHadFocus = StopButton->hasFocus();
    TestButton->setEnabled(true);
    if (StopHadFocus)
        TestButton->setFocus(Qt::OtherFocusReason);
    StopButton->setEnabled(false);
}
