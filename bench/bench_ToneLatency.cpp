// SPDX-License-Identifier: GPL-3.0-or-later
// Delay from ToneOn to the tone at the sound server, recorded from a sink's monitor; the
// same for the first sample of a sound file, and what playing a 3-minute file costs in
// memory and processor time beside the tones.
// Needs a PulseAudio server and the name of the monitor to record: bench/tone_latency.sh
// starts a private server with a null sink and runs this. Target: under 15 ms.
//
// Each figure is the arrival of the first sample of the new sound at the recorder minus
// the moment of the call, so it includes the monitor's own recording delay (an upper bound).
#include "core/KsCommon.h"
#include "platform/audio/SdlSoundFileOutput.h"
#include "platform/audio/SdlToneOutput.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sndfile.h>
#include <sstream>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using TClock = std::chrono::steady_clock;
using TPoint = TClock::time_point;

constexpr int Rate = 48000;
constexpr int Loud = 1000; // of 32767; the tone's peak is about 8000

// parec on the monitor, read in small pieces so each piece's arrival time is close to its samples'.
class TMonitorRecorder
{
public:
    explicit TMonitorRecorder(const std::string &Source)
    {
        int Pipe[2];
        if (pipe(Pipe) != 0)
            return;
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
        const std::string Device = "--device=" + Source;
        const char *Argv[] = {"parec",        Device.c_str(),     "--raw", "--format=s16le", "--channels=1",
                              "--rate=48000", "--latency-msec=1", nullptr};
        if (posix_spawnp(&m_pid, "parec", &Actions, nullptr, const_cast<char **>(Argv), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&Actions);
        close(Pipe[1]);
        m_fd = Pipe[0];
        m_reader = std::thread([this] { Read(); });
    }
    ~TMonitorRecorder()
    {
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
        if (m_reader.joinable())
            m_reader.join();
        if (m_fd >= 0)
            close(m_fd);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }

    // Waits until Ms of silence have been recorded after this call.
    bool WaitForSilence(int Ms)
    {
        std::unique_lock L(m_mutex);
        const int64_t From = m_samples;
        const auto Quiet = [&] {
            return m_samples - std::max(m_lastLoud, From) >= int64_t(Ms) * Rate / 1000;
        };
        return m_changed.wait_for(L, std::chrono::seconds(5), Quiet);
    }
    // Forgets what came before: the next loud sample and the edges after now are looked at.
    void Arm()
    {
        std::lock_guard L(m_mutex);
        m_firstLoud.reset();
        m_edges.clear();
    }
    std::optional<TPoint> WaitForSound(int TimeoutMs)
    {
        std::unique_lock L(m_mutex);
        m_changed.wait_for(L, std::chrono::milliseconds(TimeoutMs), [&] { return m_firstLoud.has_value(); });
        return m_firstLoud;
    }
    struct TEdge
    {
        double Sample; // rising zero crossing, interpolated
        TPoint Arrived;
    };
    std::vector<TEdge> Edges()
    {
        std::lock_guard L(m_mutex);
        return m_edges;
    }
    void WaitMs(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }
    bool Running() const { return m_pid > 0; }

private:
    void Read()
    {
        int16_t Piece[96]; // 2 ms
        for (;;) {
            const ssize_t Got = read(m_fd, Piece, sizeof(Piece));
            if (Got <= 0)
                return;
            const TPoint Now = TClock::now();
            std::lock_guard L(m_mutex);
            for (ssize_t I = 0; I < Got / 2; ++I) {
                const int16_t V = Piece[I];
                if (std::abs(V) > Loud) {
                    m_lastLoud = m_samples;
                    if (!m_firstLoud)
                        m_firstLoud = Now;
                }
                if (m_previous < 0 && V >= 0 && m_previous < -Loud / 4)
                    m_edges.push_back({double(m_samples - 1) + m_previous / double(m_previous - V), Now});
                m_previous = V;
                ++m_samples;
            }
            m_changed.notify_all();
        }
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int64_t m_samples = 0;
    int64_t m_lastLoud = -1;
    int16_t m_previous = 0;
    std::optional<TPoint> m_firstLoud;
    std::vector<TEdge> m_edges;
};

struct TRig
{
    TSdlToneOutput Output;
    TMonitorRecorder Recorder;

    static TSdlToneOutput::TOptions Options()
    {
        TSdlToneOutput::TOptions O;
        O.IdleCloseMs = 300; // so that a cold start is quick to set up
        return O;
    }
    explicit TRig(const char *Source) : Output(Options()), Recorder(Source) { SetToneOutput(&Output); }
    ~TRig()
    {
        ToneOff();
        SetToneOutput(nullptr);
    }
};

const char *MonitorSource()
{
    return std::getenv("KESTRUN_LATENCY_SOURCE");
}

bool Ready(benchmark::State &State, TRig &Rig)
{
    if (!Rig.Recorder.Running()) {
        State.SkipWithError("parec could not be started");
        return false;
    }
    if (!Rig.Output.Usable()) {
        State.SkipWithError("no sound server: run bench/tone_latency.sh");
        return false;
    }
    return true;
}

void Report(benchmark::State &State, std::vector<double> Ms)
{
    if (Ms.empty())
        return;
    std::sort(Ms.begin(), Ms.end());
    State.counters["min_ms"] = Ms.front();
    State.counters["median_ms"] = Ms[Ms.size() / 2];
    State.counters["p90_ms"] = Ms[std::min(Ms.size() - 1, Ms.size() * 9 / 10)];
    State.counters["max_ms"] = Ms.back();
}

double MsSince(TPoint From, TPoint To)
{
    return std::chrono::duration<double, std::milli>(To - From).count();
}

// Cold: the device was closed after silence, so ToneOn opens it. Warm: the device is open and silent.
void ToneOnLatency(benchmark::State &State, bool Cold)
{
    const char *Source = MonitorSource();
    if (!Source) {
        State.SkipWithError("KESTRUN_LATENCY_SOURCE not set: run bench/tone_latency.sh");
        return;
    }
    TRig Rig(Source);
    if (!Ready(State, Rig))
        return;
    // The first tone of a new stream, after which the server has settled on its latency.
    Rig.Recorder.Arm();
    const TPoint First = TClock::now();
    ToneOn(600);
    if (const std::optional<TPoint> Heard = Rig.Recorder.WaitForSound(3000))
        State.counters["first_ms"] = MsSince(First, *Heard);
    std::vector<double> Ms;
    for (auto _ : State) {
        ToneOff();
        if (Cold) {
            for (int I = 0; I < 200 && Rig.Output.DeviceOpen(); ++I)
                Rig.Recorder.WaitMs(10);
        }
        if (!Rig.Recorder.WaitForSilence(Cold ? 50 : 150)) {
            State.SkipWithError("the monitor never went quiet");
            return;
        }
        Rig.Recorder.Arm();
        const TPoint Call = TClock::now();
        ToneOn(600);
        const std::optional<TPoint> Heard = Rig.Recorder.WaitForSound(3000);
        if (!Heard) {
            State.SkipWithError("the tone never reached the monitor");
            return;
        }
        const double Latency = MsSince(Call, *Heard);
        Ms.push_back(Latency);
        State.SetIterationTime(Latency / 1000.0);
    }
    Report(State, Ms);
}

void BM_ToneOnWarm(benchmark::State &State)
{
    ToneOnLatency(State, false);
}
void BM_ToneOnCold(benchmark::State &State)
{
    ToneOnLatency(State, true);
}

// A sounding 600 Hz tone retuned to 300 Hz. The wave keeps its phase, so the sample where the
// new rate began follows from the last short period and the first long one.
void BM_Retune(benchmark::State &State)
{
    const char *Source = MonitorSource();
    if (!Source) {
        State.SkipWithError("KESTRUN_LATENCY_SOURCE not set: run bench/tone_latency.sh");
        return;
    }
    TRig Rig(Source);
    if (!Ready(State, Rig))
        return;
    const double HighPeriod = Rate / ToneFrequency(600);
    std::vector<double> Ms;
    for (auto _ : State) {
        ToneOn(600);
        Rig.Recorder.WaitForSound(3000);
        Rig.Recorder.WaitMs(100);
        Rig.Recorder.Arm();
        const TPoint Call = TClock::now();
        ToneOn(300);
        Rig.Recorder.WaitMs(150);
        const std::vector<TMonitorRecorder::TEdge> Edges = Rig.Recorder.Edges();
        std::optional<double> Latency;
        for (size_t I = 1; I < Edges.size() && !Latency; ++I) {
            const double R0 = Edges[I - 1].Sample, R1 = Edges[I].Sample;
            if (R1 - R0 < 1.5 * HighPeriod)
                continue;
            // Phase runs on at half speed from sample Q: R1 = Q + 2 * (HighPeriod - (Q - R0)).
            const double Q = 2 * HighPeriod + 2 * R0 - R1;
            const TPoint ArrivedQ = Edges[I].Arrived - std::chrono::duration_cast<TClock::duration>(
                                                           std::chrono::duration<double>((R1 - Q) / Rate));
            Latency = MsSince(Call, ArrivedQ);
        }
        ToneOff();
        if (!Latency) {
            State.SkipWithError("the retune was not found in the recording");
            return;
        }
        Ms.push_back(*Latency);
        State.SetIterationTime(std::max(0.0, *Latency) / 1000.0);
        Rig.Recorder.WaitForSilence(50);
    }
    Report(State, Ms);
}

// A loud 500 Hz sine of Seconds at 44.1 kHz stereo, in Format (libsndfile's).
std::string WriteSine(const QTemporaryDir &Dir, const char *Name, int Format, int Seconds)
{
    const std::string Path = Dir.filePath(QString::fromUtf8(Name)).toStdString();
    SF_INFO Info{};
    Info.samplerate = 44100;
    Info.channels = 2;
    Info.format = Format;
    SNDFILE *File = sf_open(Path.c_str(), SFM_WRITE, &Info);
    if (!File)
        return {};
    std::vector<float> Block(44100 * 2);
    for (int S = 0; S < Seconds; ++S) {
        for (int I = 0; I < 44100; ++I)
            Block[size_t(2 * I)] = Block[size_t(2 * I + 1)] =
                0.5f * float(std::sin(2 * M_PI * 500.0 * I / 44100));
        sf_writef_float(File, Block.data(), 44100);
    }
    sf_close(File);
    return Path;
}

// The first sample of a sound file at the monitor after the signal's first step (Play), the
// file having been opened when the signal started, half a second before. Beside it, the
// first tone of today's signal: ToneOn on a closed device (BM_ToneOnCold).
void BM_SoundFileFirstSample(benchmark::State &State)
{
    const char *Source = MonitorSource();
    if (!Source) {
        State.SkipWithError("KESTRUN_LATENCY_SOURCE not set: run bench/tone_latency.sh");
        return;
    }
    TRig Rig(Source);
    if (!Ready(State, Rig))
        return;
    QTemporaryDir Dir;
    const std::string Path = WriteSine(Dir, "sine.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3);
    const QString File = QString::fromStdString(Path);
    TSdlSoundFileOutput Output;
    std::vector<double> Ms;
    for (auto _ : State) {
        Output.Stop();
        Output.WaitUntilSettled(std::chrono::seconds(3));
        if (!Rig.Recorder.WaitForSilence(50)) {
            State.SkipWithError("the monitor never went quiet");
            return;
        }
        Output.Prepare(File);
        Rig.Recorder.WaitMs(500);
        Rig.Recorder.Arm();
        const TPoint Call = TClock::now();
        Output.Play(File, 100, false);
        const std::optional<TPoint> Heard = Rig.Recorder.WaitForSound(3000);
        if (!Heard) {
            State.SkipWithError(Output.Failed() ? "the file failed" : "the file never reached the monitor");
            return;
        }
        const double Latency = MsSince(Call, *Heard);
        Ms.push_back(Latency);
        State.SetIterationTime(Latency / 1000.0);
    }
    Output.Stop();
    Report(State, Ms);
}

int64_t RssKiB()
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmRSS:", 0) == 0)
            return std::stoll(Line.substr(6));
    return -1;
}

double CpuSeconds()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) +
           double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e6;
}

// Processor seconds of this process's threads whose names begin with one of Prefixes (SDL's
// audio threads, the sound file output's "kestrun-sound"); threads that ended are not counted.
double ThreadCpuSeconds(std::initializer_list<const char *> Prefixes)
{
    double Sum = 0;
    const long Tick = sysconf(_SC_CLK_TCK);
    for (const auto &Entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream Comm(Entry.path() / "comm");
        std::string Name;
        std::getline(Comm, Name);
        if (std::none_of(Prefixes.begin(), Prefixes.end(),
                         [&](const char *P) { return Name.rfind(P, 0) == 0; }))
            continue;
        std::ifstream Stat(Entry.path() / "stat");
        std::string Text((std::istreambuf_iterator<char>(Stat)), std::istreambuf_iterator<char>());
        std::istringstream Fields(Text.substr(Text.rfind(')') + 2));
        std::string Field;
        double Ticks = 0;
        for (int I = 3; I <= 15 && Fields >> Field; ++I)
            if (I >= 14)
                Ticks += std::stod(Field);
        Sum += Ticks / double(Tick);
    }
    return Sum;
}

// RSS and processor time while 10 s of a 3-minute 44.1 kHz stereo file play (WAV and Ogg
// Vorbis), beside 10 s of the tones, and RSS once stopped. The figures are KiB over the RSS
// before the first sound, and percent of one core over the 10 s (this process and the
// sound server's client threads in it; the recorder is another process).
void SoundFileCost(benchmark::State &State, int Format, const char *Name)
{
    const char *Source = MonitorSource();
    if (!Source) {
        State.SkipWithError("KESTRUN_LATENCY_SOURCE not set: run bench/tone_latency.sh");
        return;
    }
    TRig Rig(Source);
    if (!Ready(State, Rig))
        return;
    QTemporaryDir Dir;
    const QString File = QString::fromStdString(WriteSine(Dir, Name, Format, 180));
    for (auto _ : State) {
        const int64_t Idle = RssKiB();
        // Today's signal: a tone every half second.
        double Cpu = CpuSeconds();
        double Own = ThreadCpuSeconds({"SDLAudio"});
        int64_t TonesPeak = 0;
        for (int I = 0; I < 20; ++I) {
            ToneOn(I % 2 ? 300 : 600);
            Rig.Recorder.WaitMs(500);
            TonesPeak = std::max(TonesPeak, RssKiB());
        }
        State.counters["tones_own_cpu_pct"] = (ThreadCpuSeconds({"SDLAudio"}) - Own) * 10;
        ToneOff();
        State.counters["tones_cpu_pct"] = (CpuSeconds() - Cpu) * 10;
        State.counters["tones_rss_kib"] = double(TonesPeak - Idle);
        Rig.Recorder.WaitMs(500);

        TSdlSoundFileOutput Output;
        Output.Prepare(File);
        Output.WaitUntilSettled(std::chrono::seconds(3));
        Cpu = CpuSeconds();
        Own = ThreadCpuSeconds({"kestrun-sound"});
        Output.Play(File, 100, false);
        int64_t FilePeak = 0;
        for (int I = 0; I < 20; ++I) {
            Rig.Recorder.WaitMs(500);
            FilePeak = std::max(FilePeak, RssKiB());
        }
        State.counters["file_cpu_pct"] = (CpuSeconds() - Cpu) * 10;
        // The decoder's thread, and SDL's audio threads, which also ran before the file played.
        State.counters["file_own_cpu_pct"] = (ThreadCpuSeconds({"kestrun-sound", "SDLAudio"}) - Own) * 10;
        State.counters["file_rss_kib"] = double(FilePeak - Idle);
        State.counters["file_over_tones_kib"] = double(FilePeak - TonesPeak);
        Output.Stop();
        Output.WaitUntilSettled(std::chrono::seconds(3));
        State.counters["stopped_rss_kib"] = double(RssKiB() - Idle);
        State.counters["open_after_stop"] = Output.DeviceOpen();
    }
}

void BM_SoundFileCostWav(benchmark::State &State)
{
    SoundFileCost(State, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "three-minutes.wav");
}
void BM_SoundFileCostOgg(benchmark::State &State)
{
    SoundFileCost(State, SF_FORMAT_OGG | SF_FORMAT_VORBIS, "three-minutes.ogg");
}

BENCHMARK(BM_ToneOnWarm)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToneOnCold)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Retune)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundFileFirstSample)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundFileCostWav)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundFileCostOgg)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
