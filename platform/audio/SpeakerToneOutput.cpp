// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/SpeakerToneOutput.h"

#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
constexpr int32_t LowestTone = 21;
constexpr int32_t HighestTone = 32766;

bool TestBit(const unsigned long *Bits, unsigned Bit)
{
    constexpr unsigned PerLong = sizeof(unsigned long) * CHAR_BIT;
    // With 64-bit longs, bit 70 is bit 6 of the second element.
    return (Bits[Bit / PerLong] >> (Bit % PerLong)) & 1UL;
}

bool PlaysTones(int Fd)
{
    constexpr unsigned PerLong = sizeof(unsigned long) * CHAR_BIT;
    // The size rounds up to hold bits 0 to EV_MAX inclusive: for a maximum of 31 and 64-bit longs,
    // (31 + 64) / 64 gives one element.
    unsigned long Types[(EV_MAX + PerLong) / PerLong] = {};
    unsigned long Sounds[(SND_MAX + PerLong) / PerLong] = {};
    // Event type 0 asks which event types the device has; the sound codes are asked for only when
    // EV_SND is among them.
    if (ioctl(Fd, EVIOCGBIT(0, sizeof(Types)), Types) < 0 || !TestBit(Types, EV_SND))
        return false;
    if (ioctl(Fd, EVIOCGBIT(EV_SND, sizeof(Sounds)), Sounds) < 0)
        return false;
    return TestBit(Sounds, SND_TONE);
}

int OpenSpeaker(const QString &Path)
{
    const QByteArray Name = QFile::encodeName(Path);
    const int Fd = ::open(Name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        return -1;
    if (!PlaysTones(Fd)) {
        ::close(Fd);
        return -1;
    }
    return Fd;
}
} // namespace

TSpeakerToneOutput::TSpeakerToneOutput(int Fd, QString Path) : m_fd(Fd), m_path(std::move(Path)) {}

TSpeakerToneOutput::~TSpeakerToneOutput()
{
    // Must come before the close, since Send needs the descriptor; after a failure it does
    // nothing.
    Silence();
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<TSpeakerToneOutput> TSpeakerToneOutput::Open()
{
    // The stable name first, then every event device that says it plays tones.
    QStringList Candidates;
    const QDir ByPath(QStringLiteral("/dev/input/by-path"));
    for (const QString &Entry : ByPath.entryList({QStringLiteral("*-spkr")}, QDir::System | QDir::Files))
        Candidates << ByPath.filePath(Entry);
    const QDir Input(QStringLiteral("/dev/input"));
    // A speaker already listed by its stable name can turn up here again, which only means a
    // second try if the first failed.
    for (const QString &Entry : Input.entryList({QStringLiteral("event*")}, QDir::System, QDir::Name))
        Candidates << Input.filePath(Entry);
    for (const QString &Path : Candidates) {
        const int Fd = OpenSpeaker(Path);
        if (Fd >= 0) {
            auto Output = std::make_unique<TSpeakerToneOutput>(Fd, Path);
            // A trial write that makes no sound: if it fails, Usable turns false, the object
            // closes its descriptor and the next candidate is tried.
            Output->Silence();
            if (Output->Usable())
                return Output;
        }
    }
    return nullptr;
}

int32_t TSpeakerToneOutput::ToneValue(double Hz)
{
    // Written as a negation so that NaN counts as no tone too.
    if (!(Hz > 0))
        return 0;
    if (Hz >= HighestTone)
        return HighestTone;
    // 440.6 Hz gives 441, and 5 Hz is raised to 21. Large values and infinity have returned above,
    // so the rounded number fits.
    return std::max(LowestTone, static_cast<int32_t>(std::lround(Hz)));
}

void TSpeakerToneOutput::Tone(double Hz)
{
    const int32_t Value = ToneValue(Hz);
    // A value of 0 would switch the speaker off; a frequency that is no tone sends nothing and
    // leaves a sounding tone as it is.
    if (Value > 0)
        Send(Value);
}

void TSpeakerToneOutput::Silence()
{
    Send(0);
}

bool TSpeakerToneOutput::Usable() const
{
    return m_fd >= 0 && !m_failed;
}

QString TSpeakerToneOutput::Name() const
{
    return QStringLiteral("PC speaker (%1)").arg(m_path);
}

void TSpeakerToneOutput::Send(int32_t Value)
{
    if (!Usable())
        return;
    input_event Event{};
    Event.type = EV_SND;
    Event.code = SND_TONE;
    Event.value = Value;
    ssize_t Written;
    // A signal can interrupt the write before anything is sent; that is not a device failure, so
    // it is repeated.
    do {
        Written = ::write(m_fd, &Event, sizeof(Event));
    } while (Written < 0 && errno == EINTR);
    if (Written != static_cast<ssize_t>(sizeof(Event))) {
        // A short write sets no errno, so it is reported as an I/O error.
        const int Error = Written < 0 ? errno : EIO;
        // Nothing resets this: from here on Usable is false and Send returns at once.
        m_failed = true;
        qCInfo(lcSound).noquote() << "PC speaker" << m_path
                                  << "failed:" << QString::fromLocal8Bit(std::strerror(Error));
    }
}
