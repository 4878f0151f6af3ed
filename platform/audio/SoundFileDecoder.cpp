// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/SoundFileDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <mutex>
#include <sndfile.h>
#include <vector>

namespace {

// libsndfile and its codecs (FLAC, Vorbis, Opus, MP3: nine libraries, most of a megabyte
// resident) are loaded at the first sound file, not at every start.
struct TSndFileApi
{
    // Each pointer takes its type from sndfile.h, so calls through the table are checked against
    // the real signatures. They may be used only while Error is empty: a failed lookup leaves the
    // pointers after it null.
    decltype(&::sf_open) sf_open = nullptr;
    decltype(&::sf_error) sf_error = nullptr;
    decltype(&::sf_strerror) sf_strerror = nullptr;
    decltype(&::sf_close) sf_close = nullptr;
    decltype(&::sf_readf_float) sf_readf_float = nullptr;
    decltype(&::sf_seek) sf_seek = nullptr;
    QString Error; // why it could not be loaded; empty when loaded
};

const TSndFileApi &SndFile()
{
    static TSndFileApi Api;
    static std::once_flag Once;
    // The outcome is kept for the life of the process, a failure included, so the library is not
    // looked for a second time. A second thread arriving meanwhile waits until the table is
    // filled.
    std::call_once(Once, [] {
        // RTLD_NOW brings out unresolved functions here rather than in the middle of a later call.
        // The handle is not closed again, which keeps the pointers valid.
        void *Handle = dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!Handle) {
            Api.Error = QString::fromUtf8(dlerror());
            return;
        }
// The name serves both as the field and as the symbol looked up; the return leaves the lambda at
// the first one missing.
#define KESTRUN_SF_RESOLVE(Name)                                                                             \
    Api.Name = reinterpret_cast<decltype(Api.Name)>(dlsym(Handle, #Name));                                   \
    if (!Api.Name) {                                                                                         \
        Api.Error = QStringLiteral("libsndfile.so.1 has no " #Name);                                         \
        return;                                                                                              \
    }
        KESTRUN_SF_RESOLVE(sf_open)
        KESTRUN_SF_RESOLVE(sf_error)
        KESTRUN_SF_RESOLVE(sf_strerror)
        KESTRUN_SF_RESOLVE(sf_close)
        KESTRUN_SF_RESOLVE(sf_readf_float)
        KESTRUN_SF_RESOLVE(sf_seek)
#undef KESTRUN_SF_RESOLVE
    });
    return Api;
}

} // namespace

TSoundFileDecoder::~TSoundFileDecoder()
{
    Close();
}

QString TSoundFileDecoder::Open(const QString &Path)
{
    // The old file goes first, so a failed Open leaves the decoder closed rather than still on the
    // previous file.
    Close();
    const QFileInfo Info(Path);
    if (Path.isEmpty() || !Info.exists())
        return QStringLiteral("the file does not exist");
    if (Info.isDir())
        return QStringLiteral("it is a folder, not a file");
    if (!Info.isReadable())
        return QStringLiteral("the file cannot be read (no permission)");
    const TSndFileApi &Sf = SndFile();
    if (!Sf.Error.isEmpty())
        return QStringLiteral("sound files cannot be read here (%1)").arg(Sf.Error);
    SF_INFO SfInfo{};
    SNDFILE *File = Sf.sf_open(QFile::encodeName(Path).constData(), SFM_READ, &SfInfo);
    if (!File) {
        // With no handle to ask, a null one gives the error of the failed open.
        const int Error = SndFile().sf_error(nullptr);
        if (Error == SF_ERR_UNRECOGNISED_FORMAT || Error == SF_ERR_MALFORMED_FILE ||
            Error == SF_ERR_UNSUPPORTED_ENCODING)
            return QStringLiteral("it is not a sound file that can be played (%1)")
                .arg(QString::fromUtf8(SndFile().sf_strerror(nullptr)).trimmed());
        return QStringLiteral("the file cannot be read (%1)")
            .arg(QString::fromUtf8(SndFile().sf_strerror(nullptr)).trimmed());
    }
    // The rate is a divisor below and the channel count sizes the callers' buffers, so neither may
    // be zero or negative.
    if (SfInfo.channels <= 0 || SfInfo.samplerate <= 0) {
        SndFile().sf_close(File);
        return QStringLiteral("it is not a sound file that can be played");
    }
    // Frames that no length fits in are taken as "very long".
    if (SfInfo.frames > int64_t(MaxSeconds) * SfInfo.samplerate) {
        // m_file is not set yet, so the destructor would not close this handle.
        SndFile().sf_close(File);
        // Whole minutes, rounded down: 216,000,000 frames at 48,000 Hz are 4,500 seconds, or 75
        // minutes, shown as "1 h 15 min".
        const int64_t Minutes = SfInfo.frames / SfInfo.samplerate / 60;
        return QStringLiteral("it is longer than an hour (%1 h %2 min)").arg(Minutes / 60).arg(Minutes % 60);
    }
    // Set only once all checks have passed: an open decoder has a positive channel count and rate.
    m_file = File;
    m_channels = SfInfo.channels;
    m_rate = SfInfo.samplerate;
    m_frames = SfInfo.frames;
    return {};
}

void TSoundFileDecoder::Close()
{
    // The test also keeps a decoder that opened nothing from loading the library just to close.
    if (m_file)
        SndFile().sf_close(m_file);
    m_file = nullptr;
    m_channels = m_rate = 0;
    m_frames = 0;
}

size_t TSoundFileDecoder::ReadLooped(float *Out, size_t Count)
{
    if (!m_file)
        return 0;
    size_t Done = 0;
    bool FromStart = false; // a read from the very beginning that gives nothing ends it
    while (Done < Count) {
        // Counts are in frames but Out is in samples: with two channels and 300 frames done, the
        // next block starts at Out + 600.
        const sf_count_t Got =
            SndFile().sf_readf_float(m_file, Out + Done * size_t(m_channels), sf_count_t(Count - Done));
        if (Got > 0) {
            Done += size_t(Got);
            FromStart = false;
            continue;
        }
        // The end (or a cut-off file's last readable frame): round again.
        if (FromStart || SndFile().sf_seek(m_file, 0, SEEK_SET) != 0)
            break;
        // A 400-frame file asked for 1,000 frames gives 400, 400 and 200, with a seek after each
        // empty read. A file without frames gives nothing twice running and ends the loop.
        FromStart = true;
    }
    return Done;
}

QString SoundFileProblem(const QString &Path)
{
    TSoundFileDecoder Decoder;
    if (QString Why = Decoder.Open(Path); !Why.isEmpty())
        return Why;
    std::vector<float> Block(size_t(1024) * size_t(Decoder.Channels()));
    // A short file is repeated to fill the block, so even one readable frame passes.
    if (Decoder.ReadLooped(Block.data(), 1024) == 0)
        return QStringLiteral("it holds no sound");
    return {};
}
