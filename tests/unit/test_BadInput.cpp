// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile text in messages and font names goes through a save and a load without
// adding a key, a section or a line: the file holds exactly the program's keys, and
// each text comes back as the reader's rules make it (line breaks and NULs blanked,
// outer blanks of a value trimmed, lengths cut).
#include "core/IniFile.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "support/FakeSettingsTarget.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <cctype>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// Sends each hostile text through one parameterised test that saves a full set of settings, reads
// the raw file line by line, loads it into a second target and compares. The expected texts come
// from small helpers that repeat the rules for blanking, trimming and cutting in the same order,
// so a change to those rules has to be made there as well. What was loaded is then saved and
// loaded once more, with the first result as the new input.
void PrintTo(const QString &S, std::ostream *Os)
{
    *Os << '"' << S.toStdString() << '"';
}

namespace {

struct TBadText
{
    const char *Name;
    QString Text;
};

// Prints the name alone, since the text itself may be 10,000 characters long or hold control
// characters.
void PrintTo(const TBadText &T, std::ostream *Os)
{
    *Os << T.Name;
}

// The separator is added only once there is text before it, so an empty first part leaves none.
// With NUL as separator the parts stay in one string, which a plain C string could not hold.
QString With(std::initializer_list<QString> Parts, QChar Between)
{
    QString S;
    for (const QString &P : Parts) {
        if (!S.isEmpty())
            S += Between;
        S += P;
    }
    return S;
}

// Several texts imitate keys and sections of the real file. In the case of the emoji, 254 letters
// come first and the emoji takes two UTF-16 units, so a plain cut at 255 would keep only half of
// it.
const TBadText BadTexts[] = {
    {"markup", QStringLiteral("<b>bold</b> <a href=\"x\">link</a> &amp; <img src=\"/etc/passwd\">")},
    {"section and key on new lines",
     QStringLiteral("a\n[Sound]\nTone1=1\n[Events]\nEvent9=00:00:01 0 0 0 x")},
    {"cr lf breaks", QStringLiteral("a\r\n[Coords]\r\nMainX=1\r\n")},
    {"lone cr breaks", QStringLiteral("a\r[Appearance]\rTitleVisible=0\r")},
    {"nuls", With({QStringLiteral("a"), QStringLiteral("[Sound]"), QStringLiteral("Duration=99")}, QChar(0))},
    {"unicode line ends", QStringLiteral("a\u2028[Sound]\u2029Tone2=7\u0085Duration=8\x0b\x0c")},
    {"leading comment chars", QStringLiteral("; not a comment # nor this")},
    {"multi-line marker", QStringLiteral("<<<END")},
    {"trailing backslash", QStringLiteral("continued \\")},
    {"equals and brackets", QStringLiteral("=[Events]=Event0=")},
    {"controls", QStringLiteral("\x01\x07\x1b[31mred\x1b[0m\ttab\x7f")},
    {"invalid utf-8", QString::fromUtf8("\xC3\x28 \xFF\xFE \xED\xA0\x80 \xF4\x90\x80\x80")},
    {"lone surrogates", QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y") + QChar(0xDC00)},
    {"right to left",
     QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u202Egnp.exe\u202C \u0645\u0631\u062D\u0628\u0627")},
    {"emoji at the cut", QString(254, QLatin1Char('e')) + QStringLiteral("\U0001F600 tail")},
    {"blanks around", QStringLiteral("  \t inner  blanks \t ")},
    {"10,000 characters", QStringLiteral("reminder ").repeated(1112).left(10000)},
    {"10,000 line breaks", QString(10000, QLatin1Char('\n')) + QStringLiteral("[Sound]\nTone1=1")},
};

class BadTextSaved : public testing::TestWithParam<TBadText>
{
protected:
    QTemporaryDir Dir;
    // Built from Dir, which therefore has to be declared first.
    QString Path = Dir.filePath(QStringLiteral("Kestrun.ini"));
};

// How a value is written: CR, LF and NUL become blanks. Only what UTF-8 can carry.
QString OneLine(const QString &Text)
{
    // A lone surrogate has no UTF-8 form, so the expected text takes the same detour as the file's
    // content.
    QString S = QString::fromUtf8(Text.toUtf8());
    // One blank for each character, so the length stays the same: CR LF gives two blanks.
    for (QChar &C : S)
        if (C == QLatin1Char('\r') || C == QLatin1Char('\n') || C == QChar(0))
            C = QLatin1Char(' ');
    return S;
}

// The reader's trimming of a value's outer blanks.
QString TrimBlanks(QString S, bool Front)
{
    // Only space and tab count as blanks; other control characters stay.
    auto Blank = [](QChar C) { return C == QLatin1Char(' ') || C == QLatin1Char('\t'); };
    while (!S.isEmpty() && Blank(S.back()))
        S.chop(1);
    // Front is false for event lines, where blanks at the start of the message lie behind the
    // prefix and must survive.
    while (Front && !S.isEmpty() && Blank(S.front()))
        S.remove(0, 1);
    return S;
}

// The message an event line gives back; Prefix is the line before the message. Blanks
// that the cut at 255 characters leaves at the end go too.
QString MessageBack(const QString &Prefix, const QString &Message)
{
    // The limits apply in this order: the whole line is trimmed and cut first, then the prefix
    // comes off and the message gets its own limit.
    const QString Value =
        LeftCharacters(TrimBlanks(Prefix + OneLine(Message), false), TIniFile::MaxValueLength);
    // With an empty message the trimming also takes the prefix's last blank: "07:00:00 0 0 0 "
    // shrinks from 15 characters to 14, which is not longer than the prefix, so the result is
    // empty.
    return Value.size() > Prefix.size() ? TrimBlanks(LeftCharacters(Value.mid(Prefix.size()), 255), false)
                                        : QString();
}

// Section -> keys, in file order, as a plain reader of the file's lines sees them.
std::vector<std::pair<std::string, std::vector<std::string>>> KeysOf(const QByteArray &File)
{
    // A list of pairs instead of a map, so that repeated sections or keys and a changed order show
    // up in the comparison.
    std::vector<std::pair<std::string, std::vector<std::string>>> Sections;
    for (const QByteArray &Line : File.split('\n')) {
        if (Line.isEmpty())
            continue;
        if (Line.startsWith('[') && Line.endsWith(']')) {
            Sections.push_back({Line.mid(1, Line.size() - 2).toStdString(), {}});
            continue;
        }
        const qsizetype Eq = Line.indexOf('=');
        // A line without "=", one that begins with it, or one before the first section is recorded
        // as a section of its own, so the comparison fails and prints its start.
        if (Sections.empty() || Eq <= 0) {
            Sections.push_back({"<stray line> " + Line.left(40).toStdString(), {}});
            continue;
        }
        // The first "=" ends the key; later ones belong to the value and do not matter here.
        Sections.back().second.push_back(Line.left(Eq).toStdString());
    }
    return Sections;
}

TEST_P(BadTextSaved, WritesOnlyTheProgramsKeysAndReadsTheTextBack)
{
    const QString Text = GetParam().Text;
    TFakeSettingsTarget T;
    // These values differ from those in the texts, such as Tone1=1 or Duration=99, so an injected
    // key that took effect would be noticed.
    T.Sound.Tone1 = 440;
    T.Sound.Tone2 = 880;
    T.Sound.Duration = 7;
    T.Appearance.TitleVisible = T.MenuVisible = true;
    T.Appearance.MainFont.Name = Text;
    T.Appearance.ListFont.Name = Text;
    // Times are fractions of a day: 7 / 24 is seven o'clock and 0.5 / 24 is thirty minutes.
    const TDateTime Seven = 7 / 24.0, Eight = 8 / 24.0, HalfHour = 0.5 / 24;
    T.Add(Seven, TAlarm::Persistent, Text);
    T.Add(Eight, TAlarm::Persistent | TAlarm::Periodic | TAlarm::Silent, Text, HalfHour);
    SaveSettings(T, Path);

    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray File = F.readAll();
    EXPECT_FALSE(File.contains('\r'));
    EXPECT_FALSE(File.contains('\0'));
    using TKeys = std::vector<std::string>;
    const std::vector<std::pair<std::string, TKeys>> Expected = {
        {"Sound", {"Tone1", "Tone2", "Duration"}},
        {"Appearance",
         {"TitleVisible", "StartMinimized", "MainWindowColor", "MainFontName", "MainFontSize",
          "MainFontStyle", "MainWindowFontColor", "ListColor", "ListFontName", "ListFontSize",
          "ListFontStyle", "ListFontColor"}},
        {"Coords",
         {"MainX", "MainY", "EditX", "EditY", "OptX", "OptY", "SoundX", "SoundY", "AboutX", "AboutY"}},
        {"Events", {"Event0", "Event1"}},
    };
    EXPECT_EQ(KeysOf(File), Expected) << File.left(2000).toStdString();

    TFakeSettingsTarget Back;
    Back.Now = 0;
    LoadSettings(Back, Path);
    EXPECT_EQ(Back.Sound.Tone1, 440);
    EXPECT_EQ(Back.Sound.Tone2, 880);
    EXPECT_EQ(Back.Sound.Duration, 7);
    EXPECT_TRUE(Back.Appearance.TitleVisible);
    EXPECT_EQ(Back.Left, T.Left);
    EXPECT_EQ(Back.Top, T.Top);
    // A font name is a whole value and loses its blanks on both sides, unlike a message, which
    // keeps those in front.
    EXPECT_EQ(Back.Appearance.MainFont.Name,
              LeftCharacters(TrimBlanks(OneLine(Text), true), TIniFile::MaxValueLength));
    EXPECT_EQ(Back.Appearance.ListFont.Name, Back.Appearance.MainFont.Name);
    // Stops here on a wrong count, before items are fetched by index.
    ASSERT_EQ(Back.ItemCount(), 2);
    const TAlarm *Plain = Back.GetItem(0), *Periodic = Back.GetItem(1);
    // Compared exactly, so the text form in the file must lead back to the same floating-point
    // number.
    EXPECT_EQ(Plain->Time, Seven);
    EXPECT_EQ(Plain->Flags, TAlarm::Persistent);
    EXPECT_EQ(Plain->Message, MessageBack(QStringLiteral("07:00:00 0 0 0 "), Text));
    EXPECT_EQ(Periodic->Time, Eight);
    EXPECT_EQ(Periodic->Flags, TAlarm::Persistent | TAlarm::Periodic | TAlarm::Silent);
    EXPECT_EQ(Periodic->GetPeriodText(), "00:30:00");
    EXPECT_EQ(Periodic->Message, MessageBack(QStringLiteral("08:00:00 1 0 1 00:30:00 "), Text));
    // The size is tested first because back() must not be called on an empty string, and some
    // texts do come back empty.
    EXPECT_FALSE(Plain->Message.size() && Plain->Message.back().isHighSurrogate()) << "half a character";

    // A second round applies the same rules to what came back, and nothing else.
    const QString Again = Dir.filePath(QStringLiteral("again.ini"));
    SaveSettings(Back, Again);
    TFakeSettingsTarget Twice;
    LoadSettings(Twice, Again);
    ASSERT_EQ(Twice.ItemCount(), 2);
    // The expected value starts from the message that came back, not from the original text. The
    // font name below must not change at all.
    EXPECT_EQ(Twice.GetItem(0)->Message, MessageBack(QStringLiteral("07:00:00 0 0 0 "), Plain->Message));
    EXPECT_EQ(Twice.GetItem(1)->Message,
              MessageBack(QStringLiteral("08:00:00 1 0 1 00:30:00 "), Periodic->Message));
    EXPECT_EQ(Twice.Appearance.MainFont.Name, Back.Appearance.MainFont.Name);
}

INSTANTIATE_TEST_SUITE_P(Texts, BadTextSaved, testing::ValuesIn(BadTexts),
                         [](const testing::TestParamInfo<TBadText> &Info) {
                             std::string Name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names: "cr lf breaks" becomes "cr_lf_breaks". Names must still
                             // differ after the replacement. The cast is needed because isalnum is
                             // undefined for negative values.
                             for (const char *P = Info.param.Name; *P; ++P)
                                 Name += std::isalnum(static_cast<unsigned char>(*P)) ? *P : '_';
                             return Name;
                         });

} // namespace
