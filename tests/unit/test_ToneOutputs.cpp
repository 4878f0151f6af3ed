// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/FallbackToneOutput.h"
#include "core/Log.h"
#include "platform/audio/SpeakerToneOutput.h"
#include "platform/audio/ToneOutputs.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryFile>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <linux/input.h>
#include <unistd.h>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Collects what "kestrun.sound" logs while it lives.
class TSoundLog
{
public:
    TSoundLog()
    {
        s_lines = &Lines;
        QLoggingCategory::setFilterRules(
            QStringLiteral("kestrun.sound.debug=false\nkestrun.sound.info=true"));
        m_previous = qInstallMessageHandler(&Handler);
    }
    ~TSoundLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_lines = nullptr;
    }
    QStringList Lines;

private:
    static void Handler(QtMsgType, const QMessageLogContext &Context, const QString &Text)
    {
        if (s_lines && QByteArray(Context.category) == "kestrun.sound")
            s_lines->append(Text);
    }
    static inline QStringList *s_lines = nullptr;
    QtMessageHandler m_previous = nullptr;
};

class TFakeDevice : public TDeviceToneOutput
{
public:
    TFakeDevice(QString Name, bool Usable, std::vector<std::string> &Journal)
        : IsUsable(Usable), m_name(std::move(Name)), m_journal(Journal)
    {
    }
    bool IsUsable;

    void Tone(double Hz) override { Note("tone " + std::to_string(int(Hz))); }
    void Silence() override { Note("silence"); }
    bool Usable() const override { return IsUsable; }
    void Retry() override { Note("retry"); }
    QString Name() const override { return m_name; }

private:
    void Note(const std::string &What) { m_journal.push_back(m_name.toStdString() + " " + What); }
    QString m_name;
    std::vector<std::string> &m_journal;
};

struct TFallbackBench
{
    std::vector<std::string> Journal;
    TFakeDevice *Audio;
    TFakeDevice *Speaker;
    std::unique_ptr<TFallbackToneOutput> Output;

    TFallbackBench(bool AudioUsable, bool SpeakerUsable)
    {
        std::vector<std::unique_ptr<TDeviceToneOutput>> List;
        List.push_back(std::make_unique<TFakeDevice>("audio", AudioUsable, Journal));
        List.push_back(std::make_unique<TFakeDevice>("speaker", SpeakerUsable, Journal));
        Audio = static_cast<TFakeDevice *>(List[0].get());
        Speaker = static_cast<TFakeDevice *>(List[1].get());
        Output = std::make_unique<TFallbackToneOutput>(std::move(List));
    }
    std::vector<std::string> Take() { return std::exchange(Journal, {}); }
};

TEST(FallbackToneOutput, PlaysOnTheFirstUsableOutputOnly)
{
    TFallbackBench B(true, true);
    B.Output->Tone(600);
    B.Output->Tone(300);
    B.Output->Silence();
    EXPECT_THAT(B.Take(), ElementsAre("audio tone 600", "audio tone 300", "audio silence"));
    EXPECT_EQ(B.Output->Current(), B.Audio);
}

TEST(FallbackToneOutput, FailedOutputIsLeftAndLookedForAtEachTone)
{
    TSoundLog Log;
    TFallbackBench B(true, true);
    B.Output->Tone(600);
    B.Audio->IsUsable = false;
    B.Output->Tone(300);
    B.Output->Tone(600);
    EXPECT_THAT(B.Take(), ElementsAre("audio tone 600", "audio retry", "audio silence", "speaker tone 300",
                                      "audio retry", "speaker tone 600"));
    // Back again: the speaker is silenced before the tone moves over.
    B.Audio->IsUsable = true;
    B.Output->Tone(300);
    EXPECT_THAT(B.Take(), ElementsAre("speaker silence", "audio tone 300"));
    EXPECT_THAT(Log.Lines, ElementsAre("sound output: audio", "sound output changed from audio to speaker",
                                       "sound output changed from speaker to audio"));
}

TEST(FallbackToneOutput, SilenceReachesAnOutputThatHasJustFailed)
{
    TFallbackBench B(true, true);
    B.Output->Tone(600);
    B.Audio->IsUsable = false;
    B.Output->Silence();
    EXPECT_THAT(B.Take(), ElementsAre("audio tone 600", "audio silence"));
}

TEST(FallbackToneOutput, NothingUsablePlaysNothing)
{
    TSoundLog Log;
    TFallbackBench B(false, false);
    EXPECT_EQ(B.Output->Choose(), nullptr);
    B.Output->Tone(600);
    B.Output->Silence();
    EXPECT_THAT(B.Take(), ElementsAre("audio retry", "speaker retry", "audio retry", "speaker retry"));
    EXPECT_THAT(Log.Lines, ElementsAre("sound output: none"));
}

TEST(SpeakerToneOutput, SendsTheNearestToneTheDriverPlays)
{
    // The kernel's speaker driver switches off for 20 Hz and below and for 32767 Hz and above.
    const std::vector<std::pair<double, int32_t>> Cases = {
        {1193180.0 / 1988, 600},
        {1193180.0 / 751, 1589},
        {1193180.0 / 59659, 21},
        {1193180.0 / 65536, 21},
        {1193180.0 / 18, 32766},
        {32766.4, 32766},
        {0, 0},
    };
    for (const auto &[Hz, Value] : Cases)
        EXPECT_EQ(TSpeakerToneOutput::ToneValue(Hz), Value) << Hz;
}

std::vector<input_event> ReadEvents(const QString &Path)
{
    QFile F(Path);
    EXPECT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Data = F.readAll();
    std::vector<input_event> Events(size_t(Data.size()) / sizeof(input_event));
    memcpy(Events.data(), Data.constData(), Events.size() * sizeof(input_event));
    return Events;
}

TEST(SpeakerToneOutput, WritesToneEventsAndEndsSilent)
{
    QTemporaryFile File;
    ASSERT_TRUE(File.open());
    {
        TSpeakerToneOutput Speaker(
            ::open(QFile::encodeName(File.fileName()).constData(), O_WRONLY | O_CLOEXEC), File.fileName());
        EXPECT_TRUE(Speaker.Usable());
        Speaker.Tone(1193180.0 / 1988);
        Speaker.Tone(0); // not a tone: nothing sent
        Speaker.Silence();
        Speaker.Tone(1193180.0 / 3977);
    }
    std::vector<int32_t> Values;
    for (const input_event &E : ReadEvents(File.fileName())) {
        EXPECT_EQ(E.type, EV_SND);
        EXPECT_EQ(E.code, SND_TONE);
        Values.push_back(E.value);
    }
    // The last tone is switched off when the output goes, so nothing beeps on after the program.
    EXPECT_THAT(Values, ElementsAre(600, 0, 300, 0));
}

TEST(SpeakerToneOutput, FailedDeviceIsReportedOnceAndLeftAlone)
{
    TSoundLog Log;
    QTemporaryFile File;
    ASSERT_TRUE(File.open());
    TSpeakerToneOutput Speaker(::open(QFile::encodeName(File.fileName()).constData(), O_RDONLY | O_CLOEXEC),
                               File.fileName());
    Speaker.Tone(600);
    Speaker.Tone(300);
    Speaker.Silence();
    EXPECT_FALSE(Speaker.Usable());
    EXPECT_EQ(Log.Lines.size(), 1);
}

TEST(ToneOutputFactory, WithoutDevicesGivesSilence)
{
    TSoundLog Log;
    std::unique_ptr<TToneOutput> Output = CreateToneOutput(0);
    ASSERT_NE(Output, nullptr);
    Output->Tone(600);
    Output->Silence();
    Output->Tone(600);
    EXPECT_FALSE(Output->Heard());
    // Said once, where a user who misses an alarm looks first.
    EXPECT_THAT(Log.Lines, ElementsAre("sound output: no sound", "No sound device: the alarm is silent"));
}

// Heard as long as an output that is heard is usable, as far as the outputs know; a look
// asks each of them again.
TEST(FallbackToneOutput, HeardWhileAnOutputIsUsableAndALookAsksEach)
{
    TFallbackBench B(true, false);
    EXPECT_TRUE(B.Output->Heard());
    B.Audio->IsUsable = false;
    EXPECT_FALSE(B.Output->Heard());
    B.Speaker->IsUsable = true;
    EXPECT_TRUE(B.Output->Heard());
    B.Output->Look();
    EXPECT_THAT(B.Take(), ElementsAre("audio retry", "speaker retry"));
}

TEST(ToneOutputFactory, DefaultChoiceIsUsableWhateverTheMachineHas)
{
    TSoundLog Log;
    std::unique_ptr<TToneOutput> Output = CreateToneOutput();
    ASSERT_NE(Output, nullptr);
    // No tone: a developer's machine may have a real sound device.
    Output->Silence();
    ASSERT_FALSE(Log.Lines.isEmpty());
    EXPECT_EQ(Log.Lines.filter(QStringLiteral("sound output:")).size(), 1);
}

} // namespace
