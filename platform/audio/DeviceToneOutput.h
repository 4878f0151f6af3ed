// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/KsCommon.h"

#include <QString>

// A tone output that may be missing or may fail while the program runs.
class TDeviceToneOutput : public TToneOutput
{
public:
    // Whether a tone sent now is expected to be heard. Never blocks.
    virtual bool Usable() const = 0;
    // Asks an output that is not usable to look for its device again. Never blocks; the
    // output decides how often it really looks.
    virtual void Retry() {}
    // For the log.
    virtual QString Name() const = 0;
};
