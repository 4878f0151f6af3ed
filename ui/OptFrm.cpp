#include "ui/OptFrm.h"

#include "core/KsCommon.h"
#include "platform/desktop/HelpViewer.h"
#include "ui/Pictures.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int HelpContext = 6;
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
        Opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        style()->drawComplexControl(QStyle::CC_Slider, &Opt, &Painter, this);
    }
};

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
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(407, 211);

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
    StopButton->setEnabled(false);
    OKButton = MakeButton(this, QStringLiteral("OK"), "ok", 164, 73);
    OKButton->setDefault(true);
    CancelButton = MakeButton(this, QStringLiteral("Cancel"), "cancel", 244, 73);
    BitBtn1 = MakeButton(this, QStringLiteral("&Help"), "help", 324, 69);

    setTabOrder(FreqTrackBar, DurTrackBar);
    setTabOrder(DurTrackBar, OKButton);
    setTabOrder(OKButton, CancelButton);
    setTabOrder(CancelButton, TestButton);
    setTabOrder(TestButton, StopButton);
    setTabOrder(StopButton, Tone2FreqTrackBar);
    setTabOrder(Tone2FreqTrackBar, BitBtn1);

    Timer1 = new QTimer(this);
    Timer1->setTimerType(Qt::PreciseTimer);

    connect(TestButton, &QPushButton::clicked, this, &TOptionsForm::TestButtonClick);
    connect(StopButton, &QPushButton::clicked, this, &TOptionsForm::StopButtonClick);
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

void TOptionsForm::TestButtonClick()
{
    Timer1->start(500);
    TestCount = DurTrackBar->value() * 1000 / 500;
    // Stop first, so the keyboard focus leaving Test lands on it.
    StopButton->setEnabled(true);
    TestButton->setEnabled(false);
}

void TOptionsForm::Timer1Timer()
{
    if (TestCount <= 1) {
        EndTest();
        return;
    }
    // The bars are read at every step: moving one during a test changes the next tone.
    if (TestCount & 1)
        ToneOn(FreqTrackBar->value() * HzPerStep);
    else
        ToneOn(Tone2FreqTrackBar->value() * HzPerStep);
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
    ToneOff();
    Timer1->stop();
    const bool StopHadFocus = StopButton->hasFocus();
    TestButton->setEnabled(true);
    if (StopHadFocus)
        TestButton->setFocus(Qt::OtherFocusReason);
    StopButton->setEnabled(false);
}
