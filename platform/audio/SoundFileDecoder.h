// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

struct sf_private_tag;

// A sound file read in blocks through libsndfile (WAV, FLAC, Ogg Vorbis, Opus, MP3 and the
// rest it knows), as interleaved float samples, over and over: the end leads back to the
// beginning. Only one block is held at a time, so a long file costs no more than a short one.
class TSoundFileDecoder
{
public:
    // The longest file taken as an alarm sound.
    static constexpr int MaxSeconds = 3600;

    TSoundFileDecoder() = default;
    ~TSoundFileDecoder();
    TSoundFileDecoder(const TSoundFileDecoder &) = delete;
    TSoundFileDecoder &operator=(const TSoundFileDecoder &) = delete;

    // Empty on success, else why the file cannot be played, for a message that names it.
    QString Open(const QString &Path);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    int Channels() const { return m_channels; }
    int SampleRate() const { return m_rate; }
    // As the file's header gives it; a cut-off file holds fewer.
    int64_t Frames() const { return m_frames; }

    // Fills Count frames, starting again at the beginning at the end. Fewer only when
    // nothing more can be read: a read error, or a file without a single frame.
    size_t ReadLooped(float *Out, size_t Count);

private:
    sf_private_tag *m_file = nullptr;
    int m_channels = 0;
    int m_rate = 0;
    int64_t m_frames = 0;
};

// Why Path cannot be the alarm sound (missing, unreadable, not sound, longer than an hour,
// no sound in it), or empty when it can. Reads the header and the first block only.
QString SoundFileProblem(const QString &Path);
