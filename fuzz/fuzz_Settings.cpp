// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as the settings file: the load must neither crash nor hang, the list
// must stay sorted with one event per time, and a save and a load must give it back.
// Saving over the file a second time after loading the first save changes no byte: any
// input the program's own rewriting keeps changing is a find. Every event line either
// loads or is named as not kept (and then a backup is due), and what a save writes loads
// whole.
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "tests/support/FakeSettingsTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

QString TempPath(const char *Name)
{
    return QDir::tempPath() +
           QStringLiteral("/fuzz_Settings_%1_%2.ini").arg(QCoreApplication::applicationPid()).arg(Name);
}

QString TrimmedEnd(QString S)
{
    while (!S.isEmpty() && S.back().isSpace())
        S.chop(1);
    return S;
}

QByteArray ReadAll(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

void Require(bool Condition)
{
    if (!Condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static const QString In = TempPath("in");
    static const QString Out = TempPath("out");
    static const QString Twice = TempPath("twice");
    // Removes the two files when the fuzzer exits.
    static const struct TCleanup
    {
        ~TCleanup()
        {
            QFile::remove(In);
            QFile::remove(Out);
            QFile::remove(Twice);
        }
    } Cleanup;
    {
        QFile F(In);
        if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        F.write(reinterpret_cast<const char *>(Data), qint64(Size));
    }
    TFakeSettingsTarget T;
    T.Now = Size ? Data[0] / 256.0 : 0;
    TSettingsLoadReport Report;
    try {
        LoadSettings(T, In, &Report);
    } catch (const EConvertError &) {
        // A bad period ends the load; what was read so far stays.
    }
    const qsizetype EventLines = TIniFile(In).ReadSectionValues(QStringLiteral("Events")).size();
    const qsizetype NamedEventLines =
        std::count_if(Report.NotKept.begin(), Report.NotKept.end(),
                      [](const QString &E) { return E.startsWith(QLatin1String("[Events] ")); });
    Require(EventLines <= T.ItemCount() + NamedEventLines);
    Require(Report.BackupPending == (!Report.NotKept.isEmpty() || !Report.ConvertedFrom.isEmpty()));
    Require(T.Pool.LiveCount() == size_t(T.ItemCount()));
    for (int32_t K = 0; K < T.ItemCount(); ++K) {
        const TAlarm *A = T.GetItem(K);
        Require((A->Flags & TAlarm::Persistent) && A->Time >= 0 && A->Time < 1 && A->Message.size() <= 255);
        Require(K == 0 || T.GetItem(K - 1)->Time < A->Time);
    }

    // The save goes over a copy of the file, as the program saves over the file it read,
    // keeping what it does not know.
    QFile::remove(Out);
    QFile::copy(In, Out);
    SaveSettings(T, Out);
    TFakeSettingsTarget Back;
    Back.Now = T.Now;
    TSettingsLoadReport BackReport;
    LoadSettings(Back, Out, &BackReport);
    Require(!BackReport.BackupPending);
    Require(Back.ItemCount() == T.ItemCount());
    for (int32_t K = 0; K < T.ItemCount(); ++K) {
        const TAlarm *A = T.GetItem(K), *B = Back.GetItem(K);
        Require(A->Time == B->Time && A->Flags == B->Flags && A->Period == B->Period &&
                TrimmedEnd(A->Message) == TrimmedEnd(B->Message) && A->Rule == B->Rule &&
                A->RestsToday == B->RestsToday && A->Late == B->Late);
    }
    Require(Back.Sound == T.Sound && Back.Appearance.TitleVisible == T.Appearance.TitleVisible &&
            Back.Appearance.MainWindowColor == T.Appearance.MainWindowColor &&
            Back.Appearance.ListColor == T.Appearance.ListColor && Back.Left == T.Left && Back.Top == T.Top &&
            Back.Stored == T.Stored);

    QFile::remove(Twice);
    QFile::copy(Out, Twice);
    SaveSettings(Back, Twice);
    Require(ReadAll(Out) == ReadAll(Twice));
    return 0;
}
