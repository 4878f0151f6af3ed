// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary text as a time of day: either the conversion error, or a time of day whose
// text form reads back as the same value.
#include "core/Errors.h"
#include "core/Struct.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QString Text = QString::fromUtf8(reinterpret_cast<const char *>(Data), qsizetype(Size));
    TDateTime Value = 0;
    try {
        Value = ParseTimeText(Text);
    } catch (const EConvertError &E) {
        if (!E.Message().endsWith(QStringLiteral("' is not a valid time")))
            __builtin_trap();
        return 0;
    }
    if (!(Value >= 0 && Value < 1))
        __builtin_trap();
    const QString Formatted = FormatTimeText(Value);
    if (Formatted.size() != 8 || ParseTimeText(Formatted) != Value)
        __builtin_trap();
    return 0;
}
