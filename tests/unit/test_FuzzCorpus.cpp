// SPDX-License-Identifier: GPL-3.0-or-later
// The inputs the fuzzers found, kept as regression files and run through the same steps
// as the fuzz targets: a settings file loads into a sorted list with one event per time
// and survives a save and a load, and saving over the saved file again changes no byte;
// a time text is refused or reads back as itself.
#include "core/Errors.h"
#include "core/Settings.h"
#include "core/Struct.h"
#include "support/FakeSettingsTarget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace {

// Collects the corpus paths that both tests walk, sorted by name so that each run takes them in
// the same order. A missing folder gives an empty list, which the tests refuse at once, since a
// loop over nothing would pass. The settings test sends each file through load, save, load and
// save and compares the two lists and the two saved texts; the time test parses, formats and
// parses again.
QStringList CorpusFiles(const char *Name)
{
    const QDir Dir(QStringLiteral(KESTRUN_TEST_DATA "/fuzz/") + QLatin1String(Name));
    QStringList Paths;
    for (const QString &File : Dir.entryList(QDir::Files, QDir::Name))
        Paths << Dir.filePath(File);
    return Paths;
}

// An unreadable file and an empty one both give an empty array.
QByteArray ReadAll(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Drops trailing white space only, so "tea  " equals "tea" while " tea" does not. Messages are
// compared this way because blanks at the end of a value do not survive the file.
QString TrimmedEnd(QString S)
{
    while (!S.isEmpty() && S.back().isSpace())
        S.chop(1);
    return S;
}

TEST(FuzzCorpus, SettingsFilesLoadSortedAndSurviveASave)
{
    const QStringList Files = CorpusFiles("settings");
    ASSERT_FALSE(Files.isEmpty()) << "no corpus under " KESTRUN_TEST_DATA "/fuzz/settings";
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("Kestrun.ini"));
    int Refused = 0, Events = 0;
    for (const QString &Path : Files) {
        SCOPED_TRACE(Path.toStdString());
        const QByteArray Data = ReadAll(Path);
        TFakeSettingsTarget T;
        // The clock comes from the file's first byte, so each input always runs at the same time:
        // '[' is 91, giving 91 / 256 = 0.355. The cast keeps bytes from 0x80 up from turning
        // negative where char is signed, and the result stays below 1.
        T.Now = Data.isEmpty() ? 0 : static_cast<unsigned char>(Data[0]) / 256.0;
        // Only EConvertError is an accepted outcome; any other exception fails the test. The
        // checks below also run after a refused load.
        try {
            LoadSettings(T, Path);
        } catch (const EConvertError &) {
            ++Refused; // a bad period ends the load; what was read so far stays
        }
        // The list must be handed over exactly once, even when the load was refused.
        ASSERT_EQ(T.ListsHanded, 1);
        // As many live pool items as list entries: an event dropped while loading must not stay
        // allocated.
        ASSERT_EQ(T.Pool.LiveCount(), size_t(T.ItemCount()));
        for (int32_t K = 0; K < T.ItemCount(); ++K) {
            const TAlarm *A = T.GetItem(K);
            EXPECT_TRUE(A->Flags & TAlarm::Persistent);
            EXPECT_TRUE(A->Time >= 0 && A->Time < 1) << A->Time;
            EXPECT_LE(A->Message.size(), 255);
            // Strictly less proves the order and the absence of equal times in one comparison. The
            // first item has no predecessor.
            if (K > 0) {
                ASSERT_LT(T.GetItem(K - 1)->Time, A->Time) << "not sorted, or two events at one time";
            }
        }
        Events += T.ItemCount();

        // Saved over a copy, as the program saves over the file it read.
        QFile::remove(Out);
        // QFile::copy refuses to overwrite, hence the removal before it; on the first round there
        // is nothing to remove, which does no harm.
        ASSERT_TRUE(QFile::copy(Path, Out));
        SaveSettings(T, Out);
        const QByteArray Once = ReadAll(Out);
        TFakeSettingsTarget Back;
        // Both loads need the same clock, or a field that depends on the time of loading could
        // differ without any fault in the file.
        Back.Now = T.Now;
        LoadSettings(Back, Out);
        // Must stop the test on a difference, because the loop below uses T's count to index Back.
        ASSERT_EQ(Back.ItemCount(), T.ItemCount());
        for (int32_t K = 0; K < T.ItemCount(); ++K) {
            const TAlarm *A = T.GetItem(K), *B = Back.GetItem(K);
            // Exact comparison of floating-point values: the text form has to restore the very
            // same number, not a close one.
            EXPECT_EQ(A->Time, B->Time);
            EXPECT_EQ(A->Flags, B->Flags);
            EXPECT_EQ(A->Period, B->Period);
            EXPECT_EQ(TrimmedEnd(A->Message), TrimmedEnd(B->Message));
            EXPECT_EQ(A->Rule, B->Rule);
            EXPECT_EQ(A->RestsToday, B->RestsToday);
            EXPECT_EQ(A->Late, B->Late);
        }
        EXPECT_EQ(Back.Sound.Tone1, T.Sound.Tone1);
        EXPECT_EQ(Back.Sound.Tone2, T.Sound.Tone2);
        EXPECT_EQ(Back.Sound.Duration, T.Sound.Duration);
        EXPECT_EQ(Back.Appearance.TitleVisible, T.Appearance.TitleVisible);
        EXPECT_EQ(Back.Appearance.StartMinimized, T.Appearance.StartMinimized);
        EXPECT_EQ(Back.Appearance.MainWindowColor, T.Appearance.MainWindowColor);
        EXPECT_EQ(Back.Appearance.ListColor, T.Appearance.ListColor);
        EXPECT_EQ(Back.Appearance.MainFont, T.Appearance.MainFont);
        EXPECT_EQ(Back.Appearance.ListFont, T.Appearance.ListFont);
        EXPECT_EQ(Back.Left, T.Left);
        EXPECT_EQ(Back.Top, T.Top);
        EXPECT_EQ(Back.Stored, T.Stored);
        // Back writes over the file it was read from, so a byte that differs from Once means the
        // layout or a value has not settled.
        SaveSettings(Back, Out);
        EXPECT_EQ(ReadAll(Out), Once) << "the second save changed the file";
    }
    // The totals go into the test report and decide nothing; they show how much the corpus really
    // exercised.
    RecordProperty("Files", int(Files.size()));
    RecordProperty("Refused", Refused);
    RecordProperty("Events", Events);
}

TEST(FuzzCorpus, TimeTextsAreRefusedOrReadBackAsThemselves)
{
    const QStringList Files = CorpusFiles("timetext");
    ASSERT_FALSE(Files.isEmpty()) << "no corpus under " KESTRUN_TEST_DATA "/fuzz/timetext";
    for (const QString &Path : Files) {
        SCOPED_TRACE(Path.toStdString());
        const QByteArray Data = ReadAll(Path);
        // Invalid UTF-8 becomes replacement characters, so every input yields some text to parse.
        const QString Text = QString::fromUtf8(Data);
        TDateTime Value = 0;
        try {
            Value = ParseTimeText(Text);
        } catch (const EConvertError &E) {
            // A refusal must carry the parser's own message, which ends by closing the quote round
            // the text it refused.
            EXPECT_TRUE(E.Message().endsWith(QStringLiteral("' is not a valid time"))) << E.what();
            continue;
        }
        EXPECT_TRUE(Value >= 0 && Value < 1) << Value;
        const QString Formatted = FormatTimeText(Value);
        // The form is as long as "08:00:00".
        EXPECT_EQ(Formatted.size(), 8);
        // The formatted text, not the input, has to give the same value: inputs may be spelt in
        // other ways.
        EXPECT_EQ(ParseTimeText(Formatted), Value) << Formatted.toStdString();
    }
}

} // namespace
