// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/FallbackToneOutput.h"

#include "core/Log.h"

TFallbackToneOutput::TFallbackToneOutput(std::vector<std::unique_ptr<TDeviceToneOutput>> Outputs)
    : m_outputs(std::move(Outputs))
{
}

TDeviceToneOutput *TFallbackToneOutput::Choose()
{
    TDeviceToneOutput *Pick = nullptr;
    for (const auto &Output : m_outputs) {
        if (!Output)
            continue;
        if (Output->Usable()) {
            Pick = Output.get();
            break;
        }
        Output->Retry();
    }
    if (Pick != m_current || !m_chosen) {
        if (m_current)
            m_current->Silence();
        if (!m_chosen)
            qCInfo(lcSound).noquote() << "sound output:" << (Pick ? Pick->Name() : QStringLiteral("none"));
        else
            qCInfo(lcSound).noquote()
                << "sound output changed from" << (m_current ? m_current->Name() : QStringLiteral("none"))
                << "to" << (Pick ? Pick->Name() : QStringLiteral("none"));
        m_current = Pick;
        m_chosen = true;
    }
    if (Pick && !Pick->Heard() && !m_saidUnheard) {
        m_saidUnheard = true;
        qCWarning(lcSound) << "No sound device: the alarm is silent";
    }
    return Pick;
}

void TFallbackToneOutput::Tone(double Hz)
{
    if (TDeviceToneOutput *Output = Choose())
        Output->Tone(Hz);
}

void TFallbackToneOutput::Silence()
{
    // The output in use is silenced even when it has just failed: it may still be sounding.
    if (m_current)
        m_current->Silence();
}

void TFallbackToneOutput::SetLevel(int32_t Volume, bool FadeIn)
{
    for (const auto &Output : m_outputs)
        if (Output)
            Output->SetLevel(Volume, FadeIn);
}

bool TFallbackToneOutput::Heard() const
{
    for (const auto &Output : m_outputs)
        if (Output && Output->Usable() && Output->Heard())
            return true;
    return false;
}

void TFallbackToneOutput::Look()
{
    for (const auto &Output : m_outputs)
        if (Output)
            Output->Retry();
}
