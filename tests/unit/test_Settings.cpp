// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "support/FakeClock.h"
#include "support/AsNobody.h"
#include "support/FakeSettingsTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>
#include <functional>
#include <gmock/gmock.h>
#include <iterator>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

// Checks what loading a settings file puts into a settings target and what saving that target
// writes back, down to the bytes. Most tests put text into a file in a temporary folder, load it
// into a fake target, flatten the target into one comparable state and match it with the defaults
// plus the changes a table row names. Many then save and load once more, since a saved file has to
// give the same state again. The target's time of day has to be set before the load, because the
// load decides from it which events have already passed. Later parts cover failed saves, generated
// broken files, foreign encodings, the load report with its backup, and the sound keys.
void PrintTo(const QString &S, std::ostream *Os)
{
    *Os << '"' << S.toStdString() << '"';
}

namespace {

constexpr uint16_t Silent = TAlarm::Silent;
constexpr uint16_t TillClosed = TAlarm::TillClosed;
constexpr uint16_t DoneToday = TAlarm::DoneToday;
constexpr uint16_t Persistent = TAlarm::Persistent;
constexpr uint16_t Periodic = TAlarm::Periodic;

// One event as the tests compare it: time text, flags, period text, message.
using TEvent = std::tuple<QString, uint16_t, QString, QString>;

// Everything LoadSettings sets, for whole-state comparisons.
struct TState
{
    // The initial values here are the ones a load without a file has to give. Only Left, Top and
    // Coords depend on the screen and are filled in by Defaults(). A wrong value here shows up in
    // nearly every table row at once.
    uint16_t Tone1 = 300, Tone2 = 600;
    int32_t Duration = 5;
    bool Title = true, Menu = true, StartMinimized = false;
    TColor MainColor = clBtnFace;
    TFontDesc MainFont;
    TColor ListColor = clBtnFace;
    TFontDesc ListFont;
    int32_t Left = 0, Top = 0;
    TDialogCoords Coords;
    std::vector<TEvent> Events;

    // Compares member by member, so a field added to the struct is checked only once StateOf()
    // copies it as well, and PrintTo() has to print it for a mismatch to be readable. SoundFile,
    // Volume and FadeIn are not part of this state; the OwnSoundKeys tests compare them directly.
    bool operator==(const TState &) const = default;
};

// GoogleTest finds PrintTo by the argument's namespace, so this one has to stay in the unnamed
// namespace beside TState, just as the QString one stands in the global namespace beside QString.
// Without it a failed comparison would show raw bytes.
void PrintTo(const TState &S, std::ostream *Os)
{
    // Name, size, style bits and colour joined by slashes, with style and colour as plain numbers,
    // so two fonts that differ in one bit print differently.
    auto Font = [](const TFontDesc &F) {
        return F.Name.toStdString() + "/" + std::to_string(F.Size) + "/" + std::to_string(F.Style) + "/" +
               std::to_string(F.Color);
    };
    const TDialogCoords &C = S.Coords;
    *Os << "tones " << S.Tone1 << "," << S.Tone2 << "," << S.Duration << " title " << S.Title << " menu "
        << S.Menu << " min " << S.StartMinimized << " colours " << S.MainColor << "," << S.ListColor
        << " fonts " << Font(S.MainFont) << " " << Font(S.ListFont) << " main " << S.Left << "," << S.Top
        << " dialogs " << C.EditX << "," << C.EditY << " " << C.OptX << "," << C.OptY << " " << C.SoundX
        << "," << C.SoundY << " " << C.AboutX << "," << C.AboutY << " events";
    for (const TEvent &E : S.Events)
        *Os << " [" << std::get<0>(E).toStdString() << " " << std::get<1>(E) << " "
            << std::get<2>(E).toStdString() << " '" << std::get<3>(E).toStdString() << "']";
}

TEvent EventOf(const TAlarm &A)
{
    // The period text is taken only for a periodic event. For the others it is left empty, so
    // whatever Period holds cannot make two otherwise equal events differ, and table rows give
    // QString() there.
    return {A.GetTimeText(), A.Flags, (A.Flags & Periodic) ? A.GetPeriodText() : QString(), A.Message};
}

TState StateOf(const TFakeSettingsTarget &T)
{
    // Copies out of the target what LoadSettings sets there. The events keep the order of the
    // list, so comparing two states also compares how the list is sorted.
    TState S;
    S.Tone1 = T.Sound.Tone1;
    S.Tone2 = T.Sound.Tone2;
    S.Duration = T.Sound.Duration;
    S.Title = T.Appearance.TitleVisible;
    S.Menu = T.MenuVisible;
    S.StartMinimized = T.Appearance.StartMinimized;
    S.MainColor = T.Appearance.MainWindowColor;
    S.MainFont = T.Appearance.MainFont;
    S.ListColor = T.Appearance.ListColor;
    S.ListFont = T.Appearance.ListFont;
    S.Left = T.Left;
    S.Top = T.Top;
    // Stored holds the dialog positions as loaded. Current is a second set, which the save takes
    // when DialogsExist is true, and it plays no part in this state.
    S.Coords = T.Stored;
    for (int32_t I = 0; I < T.ItemCount(); ++I)
        S.Events.push_back(EventOf(*T.GetItem(I)));
    return S;
}

// The state with no file, for the fake's 1280 x 1000 screen and 310 x 176 outer window.
TState Defaults()
{
    TState S;
    S.Left = 1280 - 310;
    S.Top = 1000 - 176;
    // With Left 970 and Top 824 this gives 628,780 for Edit, 667,781 for Opt, 554,762 for Sound
    // and 970,610 for About. The X values hang on the main window's Left and the first three Y
    // values on the screen height; only AboutY follows the main window's Top. Rows that move the
    // main window therefore have to restate these numbers.
    S.Coords = {S.Left - 342, 1000 - 220, S.Left - 303, 1000 - 219,
                S.Left - 416, 1000 - 238, S.Left,       S.Top - 214};
    return S;
}

class SettingsFile : public testing::Test
{
protected:
    // Has to be declared before Path, whose initializer calls Dir.filePath(); members are
    // initialized in the order of declaration. The folder and what is in it are removed when the
    // test object goes.
    QTemporaryDir Dir;
    // Only a name at first: the file does not exist until Put() or a save makes it, which is how
    // the tests without a file work.
    QString Path = Dir.filePath(QStringLiteral("Kestrun.ini"));

    void Put(const QByteArray &Bytes) { Put(Path, Bytes); }
    // Writes the bytes as they are, without any translation of line ends, and replaces what the
    // file held. The file is closed when F goes out of scope, so a load right after the call sees
    // all of it. A failed ASSERT leaves only this function; the calling test runs on.
    static void Put(const QString &Where, const QByteArray &Bytes)
    {
        QFile F(Where);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        F.write(Bytes);
    }
    QByteArray Get() const { return Get(Path); }
    static QByteArray Get(const QString &Where)
    {
        QFile F(Where);
        // A file that cannot be opened reads as empty, so an absent file and an empty one look
        // alike here. Tests that care about the difference ask QFile::exists().
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
    // The raw value lines of a section as the file holds them.
    QStringList Lines(const QString &Section) const
    {
        QStringList Out;
        bool In = false;
        for (const QString &L : QString::fromUtf8(Get()).split(QLatin1Char('\n'))) {
            // Each line starting with "[" decides anew whether the wanted section is open. The
            // name has to match exactly, case included, which fits the headers a save writes.
            // Blank lines are skipped, but comment lines within the section are returned with the
            // keys.
            if (L.startsWith(QLatin1Char('[')))
                In = L == QLatin1Char('[') + Section + QLatin1Char(']');
            else if (In && !L.isEmpty())
                Out << L;
        }
        return Out;
    }
};

// Holds all 25 keys of the three settings sections and two events, each with a value the tests can
// tell from the default, apart from TitleVisible. It has to be defined above FileCases, which
// copies it while the file's objects are initialized in order. The generators of broken files also
// start from this text.
const QByteArray FullFile = R"([Sound]
Tone1=440
Tone2=880
Duration=12
[Appearance]
TitleVisible=1
StartMinimized=1
MainWindowColor=255
MainFontName=DejaVu Sans
MainFontSize=10
MainFontStyle=3
MainWindowFontColor=65280
ListColor=16711680
ListFontName=Liberation Mono
ListFontSize=12
ListFontStyle=12
ListFontColor=-2147483640
[Coords]
MainX=100
MainY=200
EditX=1
EditY=2
OptX=3
OptY=4
SoundX=5
SoundY=6
AboutX=7
AboutY=8
[Events]
Event0=07:15:00 1 0 1 00:30:00 Stretch
Event1=13:00:00 0 1 0 Stand up
)";

struct TFileCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and has
    // to be unique within the table.
    const char *Name;
    QByteArray Text;
    // Gets the result of Defaults() and changes it in place, so a row states only what its text
    // alters. An empty function says that the text changes nothing.
    std::function<void(TState &)> Expect; // changes from the defaults
};

void PrintTo(const TFileCase &C, std::ostream *Os)
{
    *Os << C.Name;
}

// All rows are loaded with the time set to 12:00. An event at or before noon therefore carries
// DoneToday in the expected state and a later one does not.
const TFileCase FileCases[] = {
    {"Empty", "", [](TState &) {}},
    {"OnlyForeignSections", "[Foreign]\nTone1=5\n[sound]\n", [](TState &) {}},
    {"Full", FullFile,
     [](TState &S) {
         S.Tone1 = 440;
         S.Tone2 = 880;
         S.Duration = 12;
         S.StartMinimized = true;
         S.MainColor = 255;
         // The style 3 is 1 + 2, bold and italic. The list font's 12 below is 4 + 8, underline and
         // strike-out, and its colour -2147483640 is the same number as clWindowText.
         S.MainFont = {QStringLiteral("DejaVu Sans"), 10, fsBold | fsItalic, 65280};
         S.ListColor = 16711680;
         S.ListFont = {QStringLiteral("Liberation Mono"), 12, fsUnderline | fsStrikeOut, clWindowText};
         S.Left = 100;
         S.Top = 200;
         S.Coords = {1, 2, 3, 4, 5, 6, 7, 8};
         // The three digits after the time stand for Silent, TillClosed and Periodic, so "1 0 1"
         // sets the first and the last. Persistent is added to each event that comes from a file,
         // and DoneToday because 07:15 has passed at noon. Only a periodic line has a period text
         // before the message.
         S.Events = {{"07:15:00", Silent | Periodic | Persistent | DoneToday, "00:30:00", "Stretch"},
                     {"13:00:00", TillClosed | Persistent, QString(), "Stand up"}};
     }},
    {"HexAndDollarColours",
     "[Appearance]\nMainWindowColor=0xFF\nListColor=$FF\nMainWindowFontColor=red\nListFontColor=0X00FF00\n",
     [](TState &S) {
         // The prefixes 0x, 0X and $ all mean hexadecimal. The word "red" is no number, so the
         // main font keeps its default colour, and that is why the row does not mention it.
         S.MainColor = 0xFF;
         S.ListColor = 0xFF;
         S.ListFont.Color = 0x00FF00;
     }},
    {"ColourNotANumber", "[Appearance]\nMainWindowColor=blue\nListColor=\n", [](TState &) {}},
    {"TitleHiddenHidesMenuAndShrinksTheDefaults", "[Appearance]\nTitleVisible=0\n",
     [](TState &S) {
         // The menu follows the title. Without them the window is reckoned 134 high and not 176,
         // so the default Top becomes 866 and AboutY, which hangs on it, 652. The other dialog
         // positions do not depend on Top.
         S.Title = S.Menu = false;
         S.Top = 1000 - 134;
         S.Coords.AboutY = S.Top - 214;
     }},
    {"AnyOtherNumberShowsTheTitle", "[Appearance]\nTitleVisible=2\n", [](TState &) {}},
    {"TitleNotANumberKeepsTheDefault", "[Appearance]\nTitleVisible=no\n", [](TState &) {}},
    {"OnlyTheLowFourStyleBitsCount", "[Appearance]\nMainFontStyle=5\nListFontStyle=21\n",
     [](TState &S) { S.MainFont.Style = S.ListFont.Style = fsBold | fsUnderline; }},
    {"NegativeStyleIsAllFour", "[Appearance]\nMainFontStyle=-1\n",
     [](TState &S) { S.MainFont.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut; }},
    {"TonesKeepTheirLow16Bits", "[Sound]\nTone1=70000\nTone2=-1\nDuration=-7\n",
     [](TState &S) {
         // Tones are cut to 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. Duration is a
         // signed 32-bit number and keeps its minus sign.
         S.Tone1 = 4464;
         S.Tone2 = 65535;
         S.Duration = -7;
     }},
    {"NumbersThatDoNotParse", "[Sound]\nTone1=abc\nTone2=1.5\nDuration=99999999999\n[Coords]\nMainX=1e3\n",
     [](TState &) {}},
    {"MainWindowBeyondTheScreenComesBack", "[Coords]\nMainX=1281\nMainY=1001\n",
     [](TState &S) {
         // The dialogs' defaults follow the stored position, before it is pulled back.
         S.Coords = {1281 - 342, 780, 1281 - 303, 781, 1281 - 416, 762, 1280 - 420, 1001 - 214};
     }},
    {"MainWindowAtTheEdgeOrNegativeStays", "[Coords]\nMainX=1280\nMainY=-60\n",
     [](TState &S) {
         // Only a position greater than the screen size is pulled back, so 1280 itself stays.
         // Nothing limits positions from below: -60 stays, and so does AboutY at -60 - 214 = -274.
         S.Left = 1280;
         S.Top = -60;
         S.Coords = {1280 - 342, 780, 1280 - 303, 781, 1280 - 416, 762, 1280, -60 - 214};
     }},
    {"DialogsBeyondTheScreenComeBack",
     "[Coords]\nEditX=1281\nEditY=1001\nOptX=5000\nOptY=99999\nSoundX=1281\nSoundY=1001\nAboutX=2000\nAboutY="
     "1001\n",
     [](TState &S) { S.Coords = {860, 650, 860, 650, 860, 650, 860, 650}; }},
    {"DialogsAtTheEdgeOrNegativeStay",
     "[Coords]\nEditX=1280\nEditY=1000\nOptX=-5\nOptY=-6\nSoundX=0\nSoundY=0\nAboutX=-2000\nAboutY=1000\n",
     [](TState &S) { S.Coords = {1280, 1000, -5, -6, 0, 0, -2000, 1000}; }},
    {"ExtremePositionsWrapInsteadOfOverflowing", "[Coords]\nMainX=-2147483648\nMainY=$80000000\n",
     [](TState &S) {
         // The decimal and the $ form give the same 32-bit value. Being negative it does not count
         // as beyond the screen, so both coordinates stay. AboutX equals Left and stays too, while
         // AboutY, Top - 214, wraps to 2147483434 and is pulled back to 650.
         S.Left = S.Top = INT32_MIN;
         // Left - 342 wraps to a huge positive value, which the clamp pulls back.
         S.Coords = {860, 780, 860, 781, 860, 762, INT32_MIN, 650};
     }},
    {"NamesMatchWithoutRegardToCase", "[SOUND]\ntone1=1\n[appearance]\nMAINFONTNAME=Mono\n",
     [](TState &S) {
         S.Tone1 = 1;
         S.MainFont.Name = QStringLiteral("Mono");
     }},
    {"EmptyFontNameIsKept", "[Appearance]\nListFontName=\n", [](TState &S) { S.ListFont.Name = QString(); }},
    {"CrLfLineEnds", "[Sound]\r\nTone1=1\r\nTone2=2\r\n[Events]\r\nEvent0=13:00:00 1 1 0 crlf\r\n",
     [](TState &S) {
         // Were the carriage return not taken off with the line end, it would end up in the last
         // field, and the message would no longer equal "crlf".
         S.Tone1 = 1;
         S.Tone2 = 2;
         S.Events = {{"13:00:00", Silent | TillClosed | Persistent, QString(), "crlf"}};
     }},
    {"Windows1252Lines",
     "[Appearance]\nMainFontName=Caf\xE9\n[Events]\nEvent0=13:00:00 0 0 0 Gr\xFC\xDF \x80 5\n",
     [](TState &S) {
         // The bytes E9, FC, DF and 80 do not form valid UTF-8 here, so the text is read as
         // Windows-1252. In that code page 80 is the euro sign, which Latin-1 does not have; the
         // expected text has it as E2 82 AC in UTF-8.
         S.MainFont.Name = QString::fromUtf8("Caf\xC3\xA9");
         S.Events = {
             {"13:00:00", Persistent, QString(), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC 5")}};
     }},
};

// Joins the temporary folder and its helpers with a table row as the parameter, so each row runs
// as a test of its own with a fresh folder.
class SettingsLoad : public SettingsFile, public testing::WithParamInterface<TFileCase>
{
};

} // namespace

TEST_P(SettingsLoad, FileGivesTheseSettings)
{
    Put(GetParam().Text);
    TFakeSettingsTarget T;
    // Has to come before the load: a passed event gets DoneToday at load time, by comparing with
    // this value.
    T.Now = Hms(12, 0);
    LoadSettings(T, Path);
    TState Expected = Defaults();
    GetParam().Expect(Expected);
    EXPECT_EQ(StateOf(T), Expected);
    // However little the file holds, the target has to be handed its event list, and exactly once.
    EXPECT_EQ(T.ListsHanded, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsLoad, testing::ValuesIn(FileCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// A dock on the left and a bar on top move the free area's origin: the defaults and the
// pull-back are reckoned from its far edges, which lie where the whole screen's do here.
TEST_F(SettingsFile, FreeAreaAwayFromTheOriginKeepsTheCorner)
{
    struct
    {
        const char *Text;
        TState (*Expect)();
    } Cases[] = {
        {"", Defaults},
        {"[Coords]\nMainX=1281\nMainY=1001\n",
         [] {
             TState S = Defaults();
             // The defaults come from the stored 1281,1001: 939 for EditX, 978 for OptX and 865
             // for SoundX lie within 1280 and stay. AboutX would be 1281 and is pulled back to
             // 1280 - 420 = 860; AboutY is 787. Left and Top themselves return to 970 and 824, so
             // Defaults() already has them right.
             S.Coords = {1281 - 342, 780, 1281 - 303, 781, 1281 - 416, 762, 1280 - 420, 1001 - 214};
             return S;
         }},
    };
    // The target is made anew for each case, so nothing the first load set can hide a value the
    // second one fails to set.
    for (const auto &C : Cases) {
        Put(C.Text);
        TFakeSettingsTarget T;
        // The area starts at 64,30 and is 1216 by 970, so its far edges are 64 + 1216 = 1280 and
        // 30 + 970 = 1000. Code that used only width and height, leaving out the origin, would put
        // the window 64 to the left and 30 higher.
        std::tie(T.X, T.Y, T.W, T.H) = std::tuple(64, 30, 1280 - 64, 1000 - 30);
        LoadSettings(T, Path);
        EXPECT_EQ(StateOf(T), C.Expect()) << C.Text;
    }
}

TEST_F(SettingsFile, NoFileGivesEveryDefaultAndAnEmptySortedList)
{
    TFakeSettingsTarget T;
    LoadSettings(T, Path);
    EXPECT_EQ(StateOf(T), Defaults());
    // An ASSERT, since the next line reads through the list that was handed over.
    ASSERT_EQ(T.ListsHanded, 1);
    // The empty list already has to carry the time comparison, because events added later are put
    // in place by it.
    EXPECT_EQ(T.List->Compare, &CompareAlarmTimes);
    // Loading only reads: a start without a settings file must not leave one behind.
    EXPECT_FALSE(QFile::exists(Path));
}

TEST(SettingsStyle, FontStyleBitsBothWays)
{
    EXPECT_EQ(IntToFontStyle(1), fsBold);
    EXPECT_EQ(IntToFontStyle(2), fsItalic);
    EXPECT_EQ(IntToFontStyle(4), fsUnderline);
    EXPECT_EQ(IntToFontStyle(8), fsStrikeOut);
    // 21 is 16 + 4 + 1. The 16 lies above the four style bits and is dropped, leaving bold and
    // underline.
    EXPECT_EQ(IntToFontStyle(21), fsBold | fsUnderline);
    EXPECT_EQ(IntToFontStyle(0x7FFFFFF0), 0);
    // Covers all sixteen combinations of the four bits, so a load followed by a save cannot change
    // a style that was in range.
    for (int32_t V = 0; V < 16; ++V)
        EXPECT_EQ(FontStyleToInt(IntToFontStyle(V)), V);
    // The way back masks as well: bits above the fourth in a style are not written to the file.
    EXPECT_EQ(FontStyleToInt(0xFF), 15);
}

namespace {

QString Repeat(char C, int N)
{
    return QString(N, QLatin1Char(C));
}

} // namespace

TEST(SettingsEventLine, LinesReadAtNoon)
{
    // Longer than the 255 characters a message may have, so the two rows using it show the cut,
    // one with a period before the message and one without.
    const QString Long = Repeat('m', 300);
    // An event due exactly at 12:00:00 counts as done, one a second later does not. A flag is set
    // by "1" alone, so "2 x 0" sets none, and missing fields count as unset. One blank separates
    // the last field from the message and further ones belong to it, as the indented row shows. A
    // character glued to the period, as in 00:10:00X, is not part of the message.
    const std::vector<std::pair<QString, TEvent>> Cases = {
        {"07:15:00 1 0 1 00:30:00 Stretch",
         {"07:15:00", Silent | Periodic | Persistent | DoneToday, "00:30:00", "Stretch"}},
        {"13:00:00 0 1 0 Stand up", {"13:00:00", TillClosed | Persistent, QString(), "Stand up"}},
        {"12:00:00 0 0 0 due now", {"12:00:00", Persistent | DoneToday, QString(), "due now"}},
        {"12:00:01 0 0 0 a second ahead", {"12:00:01", Persistent, QString(), "a second ahead"}},
        // A time written shorter than eight characters, as a hand-edited file has it: the
        // fields after it are read where they stand, not at fixed places.
        {"7:45:00 1 0 0 Take pills", {"07:45:00", Silent | Persistent | DoneToday, QString(), "Take pills"}},
        {"7:45 0 1 0 x", {"07:45:00", TillClosed | Persistent | DoneToday, QString(), "x"}},
        {"7:45 PM 0 0 0 evening", {"19:45:00", Persistent, QString(), "evening"}},
        {"13:00 0 0 1 0:05 a  b", {"13:00:00", Periodic | Persistent, "00:05:00", "a  b"}},
        {"13:00:00 0 0 1 0:15:00 Stretch", {"13:00:00", Periodic | Persistent, "00:15:00", "Stretch"}},
        {"14:00:00 0 0 1 00:10:00 ", {"14:00:00", Periodic | Persistent, "00:10:00", ""}},
        {"14:00:00 0 0 1 00:10:00", {"14:00:00", Periodic | Persistent, "00:10:00", ""}},
        {"14:00:00 0 0 1 00:10:00X", {"14:00:00", Periodic | Persistent, "00:10:00", ""}},
        {"18:00:00 0 0 1 1:30 PM  x", {"18:00:00", Periodic | Persistent, "13:30:00", "x"}},
        {"15:00:00", {"15:00:00", Persistent, QString(), ""}},
        {"15:00:00 1", {"15:00:00", Silent | Persistent, QString(), ""}},
        {"15:00:00 2 x 0 m", {"15:00:00", Persistent, QString(), "m"}},
        {"16:00:00 0 0 0    indented", {"16:00:00", Persistent, QString(), "   indented"}},
        {"16:30:00 0 0 0 " + Long, {"16:30:00", Persistent, QString(), Repeat('m', 255)}},
        {"17:00:00 0 0 1 00:00:05 " + Long,
         {"17:00:00", Periodic | Persistent, "00:00:05", Repeat('m', 255)}},
    };
    for (const auto &[Line, Expected] : Cases) {
        TAlarm A; // starts Pending | NewInSession: the line replaces every flag
        // The time and message are set beforehand so that a line which fails to replace them, such
        // as one with an empty message, is caught.
        A.Time = 0.3;
        A.Message = QStringLiteral("old");
        EXPECT_TRUE(ParseEventLine(Line, Hms(12, 0), A)) << Line.toStdString();
        EXPECT_EQ(EventOf(A), Expected) << Line.toStdString();
        // The next ring starts out as the event's own time, for periodic events too.
        EXPECT_EQ(A.Next, A.Time) << Line.toStdString();
    }
}

// A time that cannot be read makes no event: loaded at 00:00:00 it would ring at midnight.
TEST(SettingsEventLine, UnreadableTimeIsNoEvent)
{
    for (const char *Line : {"25:00:00 1 1 0 bad time", "\"07:00:00 0 0 0 Wake up", "  :  :   0 0 0 x",
                             "x", "07;00;00 0 0 0 y"}) {
        TAlarm A;
        // The refusal is a return value and no exception, so a load can leave out this one line
        // and go on. An unreadable period is treated differently: it throws.
        EXPECT_FALSE(ParseEventLine(QString::fromLatin1(Line), Hms(12, 0), A)) << Line;
    }
}

TEST(SettingsEventLine, BadPeriodRaisesTheConversionError)
{
    // The error quotes at most eight characters taken from where the period should stand. In the
    // third line that is "  :  :  ", after the separating blank and before " y"; in the second
    // nothing is left, so the quotes are empty.
    const std::pair<const char *, const char *> Cases[] = {
        {"09:00:00 0 0 1 99:99:99 x", "'99:99:99' is not a valid time"},
        {"09:00:00 0 0 1 ", "'' is not a valid time"},
        {"09:00:00 0 0 1   :  :   y", "'  :  :  ' is not a valid time"},
    };
    for (const auto &[Line, Message] : Cases) {
        TAlarm A;
        try {
            ParseEventLine(QString::fromLatin1(Line), 0, A);
            // Reached only when the parser returned normally, so a line that no longer throws
            // cannot pass unnoticed.
            ADD_FAILURE() << Line << " raised nothing";
        } catch (const EConvertError &E) {
            EXPECT_EQ(E.Message(), QString::fromLatin1(Message)) << Line;
        }
    }
}

TEST(SettingsEventLine, WrittenAsTheLoaderReadsThem)
{
    TAlarm A;
    A.Time = Hms(7, 15);
    // Persistent, DoneToday, Pending and NewInSession are set to show that none of them reaches
    // the text. The line holds only the Silent, TillClosed and Periodic digits; the loader works
    // the rest out again.
    A.Flags = Silent | Periodic | Persistent | DoneToday | TAlarm::Pending | TAlarm::NewInSession;
    A.Period = Hms(0, 30);
    A.Message = QStringLiteral("Stretch");
    EXPECT_EQ(FormatEventLine(A), "07:15:00 1 0 1 00:30:00 Stretch");
    A.Flags = TillClosed | Persistent;
    A.Message.clear();
    // The period is left out although A.Period is still set, because the Periodic flag is gone.
    // The blank before the message stays even when the message is empty.
    EXPECT_EQ(FormatEventLine(A), "07:15:00 0 1 0 ");
    A.Flags = Periodic | Persistent;
    // Eight characters of time, six for the three flags with their blanks, nine for a blank and
    // the period, and the one blank before the empty message: 8 + 6 + 9 + 1 = 24.
    EXPECT_EQ(FormatEventLine(A).size(), 24);
}

TEST_F(SettingsFile, BadPeriodEndsTheLoadKeepingTheEventsBefore)
{
    // The word "nonsense" stands where Event1's period should be and is eight characters long, so
    // the error quotes it whole.
    Put("[Sound]\nTone1=1\n[Events]\nEvent0=08:00:00 0 0 0 before\nEvent1=09:00:00 0 0 1 nonsense x\n"
        "Event2=10:00:00 0 0 0 after\n");
    TFakeSettingsTarget T;
    try {
        LoadSettings(T, Path);
        FAIL() << "no error";
    } catch (const EConvertError &E) {
        EXPECT_EQ(E.Message(), "'nonsense' is not a valid time");
    }
    // The exception does not undo what was read before it: the tone and the event above the bad
    // line stay in the target.
    EXPECT_EQ(T.Sound.Tone1, 1);
    ASSERT_EQ(T.ItemCount(), 1);
    EXPECT_EQ(T.GetItem(0)->Message, "before");
    // The half-built event goes back to the pool.
    EXPECT_EQ(T.Dropped(), 1);
    // One object in use for one event in the list: neither the failed event nor the unread one
    // still holds an object.
    EXPECT_EQ(T.Pool.LiveCount(), 1u);
}

TEST_F(SettingsFile, EveryEventNumberIsReadInOrderOfNumberGapsSkipped)
{
    // Event12 comes first in the file but Event3 has the lower number: Event3 keeps 10:00.
    Put("[Events]\n"
        "Event12=10:00:00 0 0 0 later line\n"
        "Event250=23:00:00 0 0 0 beyond 99\n"
        "Event3=10:00:00 0 0 0 earlier line\n"
        "EVENT7=11:00:00 0 0 0 any case\n"
        "Event0=09:00:00 0 0 0 zero\n"
        "Event01=12:00:00 0 0 0 not a key the writer makes\n"
        "Event-1=12:00:01 0 0 0 nor this\n"
        "Eventx=12:00:02 0 0 0 nor this\n"
        "Event=12:00:03 0 0 0 nor this\n"
        "Event5=\n"
        "Note=12:00:04 0 0 0 nor this\n");
    TFakeSettingsTarget T;
    LoadSettings(T, Path);
    // Collects the messages in list order, which is by time. The order of the lines and their
    // numbers only matter when two events want the same time.
    std::vector<QString> Messages;
    for (int32_t I = 0; I < T.ItemCount(); ++I)
        Messages.push_back(T.GetItem(I)->Message);
    EXPECT_THAT(Messages, testing::ElementsAre("zero", "earlier line", "any case", "beyond 99"));
    // The dropped one is Event12, which wants 10:00 after Event3 has taken it. Keys that are not
    // event keys, and Event5 with its empty value, never become an event and so do not count as
    // dropped.
    EXPECT_EQ(T.Dropped(), 1);
    EXPECT_EQ(T.Pool.LiveCount(), 4u);
}

TEST_F(SettingsFile, PassedEventsRestUntilTomorrow)
{
    Put("[Events]\nEvent0=11:00:00 0 0 0 past\nEvent1=13:00:00 0 0 0 ahead\n");
    TFakeClock Clock;
    Clock.Set(12, 0, 0);
    TFakeSettingsTarget T;
    T.Now = Clock.CurrentTimeOfDay();
    LoadSettings(T, Path);
    ASSERT_EQ(T.ItemCount(), 2);
    // Flags are compared whole: a loaded event must not still carry the Pending or NewInSession
    // flag a new TAlarm starts with.
    EXPECT_EQ(T.GetItem(0)->Flags, Persistent | DoneToday);
    EXPECT_EQ(T.GetItem(1)->Flags, Persistent);
    // Resting only because its time has passed: no choice of the user's.
    EXPECT_TRUE(T.GetItem(0)->DoneByTime);
    EXPECT_FALSE(T.GetItem(1)->DoneByTime);
}

TEST_F(SettingsFile, FreshSaveWritesAll25KeysAndNoEvents)
{
    TFakeSettingsTarget T;
    LoadSettings(T, Path);
    // Has no Persistent flag, so the save leaves it out, and with no event to write the file gets
    // no [Events] section at all.
    T.Add(Hms(8, 0), 0, QStringLiteral("not persistent"));
    SaveSettings(T, Path);
    // Three sound keys, twelve for appearance and ten coordinates make the 25. The whole file is
    // compared, so order and blank lines between sections count too. SoundFile, Volume and FadeIn
    // are absent because they have their defaults and do not stand in a file yet.
    EXPECT_EQ(Get(), "[Sound]\n"
                     "Tone1=300\n"
                     "Tone2=600\n"
                     "Duration=5\n"
                     "\n"
                     "[Appearance]\n"
                     "TitleVisible=1\n"
                     "StartMinimized=0\n"
                     "MainWindowColor=-2147483633\n"
                     "MainFontName=MS Sans Serif\n"
                     "MainFontSize=8\n"
                     "MainFontStyle=0\n"
                     "MainWindowFontColor=-2147483640\n"
                     "ListColor=-2147483633\n"
                     "ListFontName=MS Sans Serif\n"
                     "ListFontSize=8\n"
                     "ListFontStyle=0\n"
                     "ListFontColor=-2147483640\n"
                     "\n"
                     "[Coords]\n"
                     "MainX=970\n"
                     "MainY=824\n"
                     "EditX=628\n"
                     "EditY=780\n"
                     "OptX=667\n"
                     "OptY=781\n"
                     "SoundX=554\n"
                     "SoundY=762\n"
                     "AboutX=970\n"
                     "AboutY=610\n");
}

TEST_F(SettingsFile, ToneOf70000IsWrittenBackAs4464)
{
    Put("[Sound]\nTone1=70000\nTone2=-1\n");
    TFakeSettingsTarget T;
    LoadSettings(T, Path);
    SaveSettings(T, Path);
    // The tones are cut to 16 bits when read, and the save writes the cut values over the old
    // ones. Duration was not in the file and is added after the keys that were.
    EXPECT_THAT(Lines("Sound"), testing::ElementsAre("Tone1=4464", "Tone2=65535", "Duration=5"));
}

TEST_F(SettingsFile, SaveWritesTheWindowsAsTheyAreNow)
{
    TFakeSettingsTarget T;
    // Starts from the default sound, so SoundFile, Volume and FadeIn add no lines and the section
    // compared below holds the tones and the duration only.
    T.Sound = TSoundSettings();
    T.Sound.Tone1 = 65535;
    T.Sound.Tone2 = 4464;
    T.Sound.Duration = -1;
    T.Appearance.TitleVisible = false;
    T.MenuVisible = true; // not stored: it follows the title at the next start
    T.Appearance.StartMinimized = true;
    T.Appearance.MainWindowColor = clBtnFace;
    // Italic and strike-out are 2 + 8, written as 10, and the colour 0x123456 is written in
    // decimal as 1193046.
    T.Appearance.MainFont = {QStringLiteral("Sans"), 9, fsItalic | fsStrikeOut, 0x123456};
    T.Appearance.ListColor = 0x00FF0000;
    T.Appearance.ListFont = {QStringLiteral("Mono"), 0, 15, clWindowText};
    T.Left = -5;
    T.Top = 7;
    T.Stored = {1, 2, 3, 4, 5, 6, 7, 8};
    T.DialogsExist = true; // moved during the run: saved where they are
    T.Current = {11, 12, 13, 14, 15, 16, 17, 18};
    SaveSettings(T, Path);
    EXPECT_THAT(Lines("Sound"), testing::ElementsAre("Tone1=65535", "Tone2=4464", "Duration=-1"));
    EXPECT_THAT(Lines("Appearance"),
                testing::ElementsAre("TitleVisible=0", "StartMinimized=1", "MainWindowColor=-2147483633",
                                     "MainFontName=Sans", "MainFontSize=9", "MainFontStyle=10",
                                     "MainWindowFontColor=1193046", "ListColor=16711680", "ListFontName=Mono",
                                     "ListFontSize=0", "ListFontStyle=15", "ListFontColor=-2147483640"));
    EXPECT_THAT(Lines("Coords"),
                testing::ElementsAre("MainX=-5", "MainY=7", "EditX=11", "EditY=12", "OptX=13", "OptY=14",
                                     "SoundX=15", "SoundY=16", "AboutX=17", "AboutY=18"));
    // The same target is saved again over the same file. With no dialogs the Stored positions are
    // written, so the keys already in the file have to change from 11..18 to 1..8 in place.
    T.DialogsExist = false;
    SaveSettings(T, Path);
    EXPECT_THAT(Lines("Coords"),
                testing::ElementsAre("MainX=-5", "MainY=7", "EditX=1", "EditY=2", "OptX=3", "OptY=4",
                                     "SoundX=5", "SoundY=6", "AboutX=7", "AboutY=8"));
}

TEST_F(SettingsFile, OnlyPersistentEventsAreSavedNumberedInListOrder)
{
    TFakeSettingsTarget T;
    // Added out of order on purpose. The list sorts by time, and the event at 08:00 is not
    // persistent, so the one at 09:00 becomes Event0 and the one at 10:00 Event1: numbers count
    // the saved events, not the places in the list.
    T.Add(Hms(10, 0), Periodic | Persistent, QString(), Hms(0, 10));
    T.Add(Hms(8, 0), Silent, QStringLiteral("gone after a restart"));
    T.Add(Hms(9, 0), Silent | Persistent | DoneToday | TAlarm::Pending, QStringLiteral("disabled"));
    SaveSettings(T, Path);
    EXPECT_THAT(Lines("Events"),
                testing::ElementsAre("Event0=09:00:00 1 0 0 disabled", "Event1=10:00:00 0 0 1 00:10:00 "));

    TFakeSettingsTarget Restarted;
    // At 08:30 both events are still ahead. "disabled" was saved while it had DoneToday but comes
    // back without it, since the file does not hold that flag.
    Restarted.Now = Hms(8, 30);
    LoadSettings(Restarted, Path);
    EXPECT_THAT(StateOf(Restarted).Events,
                testing::ElementsAre(TEvent{"09:00:00", Silent | Persistent, QString(), "disabled"},
                                     TEvent{"10:00:00", Periodic | Persistent, "00:10:00", ""}));
}

TEST_F(SettingsFile, MoreThan100EventsAreAllSavedAndLoaded)
{
    TFakeSettingsTarget T;
    // Minutes run past 59 and carry into the hour: number 100 is 01:00 plus 100 minutes, 02:40,
    // and number 149 is 03:29. All times have to differ, because the list keeps one event per
    // time.
    for (int I = 0; I < 150; ++I)
        T.Add(Hms(1, I), Persistent, QStringLiteral("e%1").arg(I));
    SaveSettings(T, Path);
    const QStringList L = Lines("Events");
    ASSERT_EQ(L.size(), 150);
    EXPECT_EQ(L.at(100), "Event100=02:40:00 0 0 0 e100");
    EXPECT_EQ(L.at(149), "Event149=03:29:00 0 0 0 e149");
    TFakeSettingsTarget Back;
    LoadSettings(Back, Path);
    // The saved events have no DoneToday, so the comparison also needs the fake's untouched Now to
    // lie before 01:00. With a later time the loaded ones would come back as done.
    EXPECT_EQ(StateOf(Back).Events, StateOf(T).Events);
}

TEST_F(SettingsFile, RoundTripGivesTheSameSettingsAndEvents)
{
    Put(FullFile);
    TFakeSettingsTarget First;
    First.Now = Hms(12, 0);
    LoadSettings(First, Path);
    SaveSettings(First, Path);
    // The first save may tidy a file written by hand; its result is the reference. From then on a
    // load and a save must not change a byte.
    const QByteArray Saved = Get();
    TFakeSettingsTarget Second;
    Second.Now = Hms(12, 0);
    LoadSettings(Second, Path);
    EXPECT_EQ(StateOf(Second), StateOf(First));
    SaveSettings(Second, Path);
    EXPECT_EQ(Get(), Saved);
}

TEST_F(SettingsFile, ForeignKeysAndCommentsStayAndEventsAreWrittenAnewAtTheEnd)
{
    Put("; my settings\n"
        "[Sound]\n"
        "; louder\n"
        "Tone1=900\n"
        "Volume=11\n"
        "[Events]\n"
        "; morning\n"
        "Event0=07:00:00 0 0 0 wake\n"
        "Event1=08:00:00 0 0 0 dropped from the list\n"
        "Stray=1\n"
        "[Plugin]\n"
        "Key=Value\n"
        "; last words\n");
    TFakeSettingsTarget T;
    LoadSettings(T, Path);
    // Taking the flag away is what removes an event from the next save, while it stays in the
    // running list.
    T.GetItem(1)->Flags &= ~Persistent;
    SaveSettings(T, Path);
    const QString Text = QString::fromUtf8(Get());
    // Comments stay above the key they stood above, with a blank line put before them. Tone2,
    // which the file lacked, is added after the keys that were there.
    EXPECT_TRUE(Text.startsWith("; my settings\n\n[Sound]\n\n; louder\nTone1=900\nVolume=11\nTone2="))
        << Text.toStdString();
    EXPECT_TRUE(Text.contains("\n[Plugin]\nKey=Value\n")) << Text.toStdString();
    // [Events] is written last, behind sections the program does not know, and the file's closing
    // comment still follows it.
    EXPECT_TRUE(Text.endsWith("\n[Events]\n\n; morning\nEvent0=07:00:00 0 0 0 wake\n\n; last words\n"))
        << Text.toStdString();
    // Within [Events] only event keys are written back. Unknown keys in the other sections, like
    // those under [Plugin], are kept.
    EXPECT_FALSE(Text.contains("Stray"));
}

// A comment goes with its event: the event above it gone, it stands above the next number.
TEST_F(SettingsFile, CommentAboveAnEventMovesWithIt)
{
    Put("[Events]\n; wake\nEvent0=07:00:00 0 0 0 a\n; pills\nEvent1=08:00:00 0 0 0 b\n");
    TFakeSettingsTarget T;
    LoadSettings(T, Path);
    ASSERT_EQ(T.ItemCount(), 2);
    // Event0 leaves the file together with its comment "; wake", and the second event takes over
    // the number 0 while "; pills" stays above it.
    T.GetItem(0)->Flags &= ~Persistent;
    T.GetItem(1)->Time = Hms(9, 0);
    SaveSettings(T, Path);
    EXPECT_TRUE(Get().endsWith("[Events]\n\n; pills\nEvent0=09:00:00 0 0 0 b\n")) << Get().toStdString();
    EXPECT_FALSE(Get().contains("wake"));
}

TEST_F(SettingsFile, LineBreaksInAMessageCannotInjectKeys)
{
    TFakeSettingsTarget T;
    T.Sound.Tone1 = 440;
    // Each carriage return, line feed and NUL has to become one blank in the file. Written as they
    // are, they would start a new line, and the text after it would be read as a section or key,
    // changing Tone1 and adding a second event.
    T.Add(Hms(9, 0), Persistent,
          QStringLiteral("a\r\n[Sound]\nTone1=1\r[Events]\nEvent1=10:00:00 0 0 0 x") + QChar(0) +
              QStringLiteral("!"));
    SaveSettings(T, Path);
    EXPECT_EQ(Lines("Events").size(), 1);
    TFakeSettingsTarget Back;
    LoadSettings(Back, Path);
    EXPECT_EQ(Back.Sound.Tone1, 440);
    ASSERT_EQ(Back.ItemCount(), 1);
    EXPECT_EQ(Back.GetItem(0)->Message, "a  [Sound] Tone1=1 [Events] Event1=10:00:00 0 0 0 x !");
}

TEST_F(SettingsFile, TrailingBlanksOfAMessageDoNotComeBack)
{
    TFakeSettingsTarget T;
    T.Add(Hms(9, 0), Persistent, QStringLiteral("  lead and trail  "));
    SaveSettings(T, Path);
    // The save writes the blanks on both sides. Loading takes one blank as the separator, so the
    // two leading ones survive, and trims the end of the line.
    EXPECT_THAT(Lines("Events"), testing::ElementsAre("Event0=09:00:00 0 0 0   lead and trail  "));
    TFakeSettingsTarget Back;
    LoadSettings(Back, Path);
    ASSERT_EQ(Back.ItemCount(), 1);
    EXPECT_EQ(Back.GetItem(0)->Message, "  lead and trail");
}

namespace {

// Runs a save that must fail, checking the message, the old file and the events.
void ExpectFailedSave(TFakeSettingsTarget &T, const QString &Path, const QString &FullPath)
{
    // Stays empty when Path is absent or is a directory; the comparison of the old contents below
    // is then skipped.
    QByteArray Before;
    if (QFileInfo(Path).isFile()) {
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::ReadOnly));
        Before = F.readAll();
    }
    // Taken before the save, to show afterwards that a failed save leaves the settings and events
    // in memory as they were, so that a later save can still write them.
    const TState State = StateOf(T);
    try {
        SaveSettings(T, Path);
        ADD_FAILURE() << "the save did not fail";
    } catch (const EWriteError &E) {
        // FullPath is passed separately from Path because the message has to give the full path
        // even when the save was called with a relative one.
        EXPECT_EQ(E.Message(), "Unable to write to " + FullPath);
    }
    if (!Before.isEmpty()) {
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::ReadOnly));
        EXPECT_EQ(F.readAll(), Before) << "the old file is not whole";
    }
    EXPECT_EQ(StateOf(T), State);
}

// Gives back the target it was handed, so a test can fill it within the call to ExpectFailedSave.
// The two events make sure that there is something a failing save could damage.
TFakeSettingsTarget &WithEvents(TFakeSettingsTarget &T)
{
    T.Add(Hms(9, 0), Persistent, QStringLiteral("kept"));
    T.Add(Hms(10, 0), Persistent | Periodic, QStringLiteral("also"), Hms(1, 0));
    return T;
}

} // namespace

TEST_F(SettingsFile, SaveIntoAReadOnlyDirectoryFailsLeavingTheOldFile)
{
    Put(FullFile);
    // Kept so that the folder can be made writable again at the end; without write permission its
    // contents could not be removed with it.
    const QFileDevice::Permissions Old = QFile::permissions(Dir.path());
    ASSERT_TRUE(QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QFile Probe(Dir.filePath(QStringLiteral("probe")));
    // Tells whether the permission bits bind this process at all. For root the file can be created
    // despite them, and a direct save would then succeed and prove nothing.
    const bool Privileged = Probe.open(QIODevice::WriteOnly);
    TFakeSettingsTarget T;
    if (!Privileged) {
        ExpectFailedSave(WithEvents(T), Path, Path);
    } else {
        // Root writes into read-only folders: the save runs as an ordinary user who owns
        // the folder (read-only to it as well) and the file in it.
        Probe.close();
        Probe.remove();
        ASSERT_EQ(::chown(QFile::encodeName(Dir.path()).constData(), NobodyId, NobodyId), 0);
        ASSERT_EQ(::chown(QFile::encodeName(Path).constData(), NobodyId, NobodyId), 0);
        const int Status = RunAsNobody([&] {
            ExpectFailedSave(WithEvents(T), Path, Path);
            // The run as the other user reports back only through this number, so failed checks
            // within it are turned into 1 and the EXPECT after the call makes them count.
            return HasFailure() ? 1 : 0;
        });
        EXPECT_EQ(Status, 0) << "1: the save as the other user (failures above), " << NobodyUnreachable
                             << ": could not change user";
    }
    QFile::setPermissions(Dir.path(), Old);
}

TEST_F(SettingsFile, SaveWhoseTemporaryFileCannotBeNamedFails)
{
    // A name of 250 characters exists, but the save's temporary name beside it is too long
    // for the file system: a failure that even root meets.
    const QString LongPath = Dir.filePath(QString(246, QLatin1Char('K')) + QStringLiteral(".ini"));
    Put(LongPath, FullFile);
    TFakeSettingsTarget T;
    ExpectFailedSave(WithEvents(T), LongPath, LongPath);
    // The old file has to be the only one in the folder. Its name has 246 + 4 = 250 characters.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file left behind";
}

TEST_F(SettingsFile, SaveUnderARegularFileNamesTheFullPath)
{
    Put(Dir.filePath(QStringLiteral("plain")), "not a directory");
    const QString Cwd = QDir::currentPath();
    // The save gets a relative path while the message has to name the absolute one, so the working
    // folder is moved to the temporary one. It belongs to the whole process and is put back below
    // for the tests that follow.
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    TFakeSettingsTarget T;
    ExpectFailedSave(WithEvents(T), QStringLiteral("plain/Kestrun.ini"),
                     Dir.filePath(QStringLiteral("plain/Kestrun.ini")));
    QDir::setCurrent(Cwd);
}

TEST_F(SettingsFile, AFileThatCannotBeReadIsNotSavedOver)
{
    // A directory in the file's place reads as nothing; writing over it must not happen.
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("Kestrun.ini")));
    TFakeSettingsTarget T;
    // The load does not throw for a directory; it gives the defaults. Saving these would replace
    // something that was never read, so the save has to refuse.
    LoadSettings(T, Path);
    EXPECT_EQ(StateOf(T), Defaults());
    ExpectFailedSave(T, Path, Path);
    EXPECT_TRUE(QFileInfo(Path).isDir());
}

namespace {

// Generators of broken settings files, all driven by one seeded engine.
class TBrokenFiles
{
public:
    // std::mt19937 gives the same numbers for the same seed, so a failing file number can be
    // reproduced. All generators draw from the one engine: adding or removing a single draw
    // changes every file that comes after it.
    explicit TBrokenFiles(uint32_t Seed) : m_rng(Seed) {}

    QByteArray Make(int Index)
    {
        // The costly kinds come once in 97 files each, 31 times in a run of 3000. The others take
        // turns by Index % 5. The kind depends on the index and not on chance, so each kind is
        // sure to appear.
        if (Index % 97 == 5)
            return LongLines();
        if (Index % 97 == 50)
            return ManyEvents();
        switch (Index % 5) {
        case 0:
            return RandomBytes(Below(3000));
        case 1:
            return Mutated();
        case 2:
            return HugeNumbers();
        case 3:
            return RandomEvents(Below(40));
        default:
            return Truncated();
        }
    }

private:
    std::mt19937 m_rng;

    // Gives 0 to N - 1. For N = 0 it gives 0 without drawing, which avoids a division by zero, for
    // example when RandomBytes() is asked for a random length below nothing.
    uint32_t Below(uint32_t N) { return N ? m_rng() % N : 0; }
    bool OneIn(uint32_t N) { return Below(N) == 0; }

    QByteArray RandomBytes(uint32_t N)
    {
        // Bytes that matter to the format come up often.
        static const char Special[] = "[]=;#\r\n\t 0123456789:$xX-+PMAMEvent";
        // About half the bytes come from Special and the rest from the full range 0 to 255, NUL
        // included. The "- 1" keeps the literal's closing NUL out of the choice.
        QByteArray B;
        B.reserve(N);
        for (uint32_t I = 0; I < N; ++I)
            B.append(OneIn(2) ? Special[Below(sizeof(Special) - 1)] : char(Below(256)));
        return B;
    }

    QByteArray Mutated()
    {
        QByteArray B = FullFile + RandomEvents(5);
        // Makes 1 to 12 edits: overwrite a byte, remove up to 19, or insert up to 9. Even twelve
        // removals take only 228 bytes, less than FullFile has, so B never gets empty and At stays
        // within it.
        for (uint32_t N = 1 + Below(12); N > 0; --N) {
            const auto At = qsizetype(Below(uint32_t(B.size())));
            switch (Below(3)) {
            case 0:
                B[At] = char(Below(256));
                break;
            case 1:
                B.remove(At, qsizetype(Below(20)));
                break;
            default:
                B.insert(At, RandomBytes(Below(10)));
                break;
            }
        }
        return B;
    }

    QByteArray Truncated()
    {
        QByteArray B = FullFile + RandomEvents(10);
        // Cuts to a length from 0 to one less than the whole, so at least one byte is lost and the
        // end can fall within a key, a number or an event. Half the files then get CR LF line
        // ends.
        B.truncate(qsizetype(Below(uint32_t(B.size()))));
        if (OneIn(2))
            B.replace('\n', "\r\n");
        return B;
    }

    QByteArray Number()
    {
        // Values at and just past the 32-bit limits, prefixes and signs without digits, and forms
        // with blanks or an exponent. Together they try whether a number is refused, wrapped or
        // read.
        static const char *const Odd[] = {"99999999999999999999",
                                          "-99999999999999999999",
                                          "0x",
                                          "$",
                                          "-",
                                          "+",
                                          "2147483648",
                                          "-2147483649",
                                          "0x7FFFFFFF",
                                          "-2147483648",
                                          "$FFFFFFFF",
                                          "0x100000000",
                                          "  12",
                                          "1 2",
                                          "0x0000000000000000000000001",
                                          "1e9"};
        switch (Below(4)) {
        case 0:
            return Odd[Below(std::size(Odd))];
        case 1:
            return QByteArray::number(int32_t(m_rng()));
        case 2:
            return "0x" + QByteArray::number(m_rng(), 16);
        default:
            // One digit repeated 1 to 60 times: short ones are ordinary numbers, long ones fit no
            // integer type, and a run of zeros is a long way to write 0.
            return QByteArray(int(1 + Below(60)), char('0' + Below(10)));
        }
    }

    QByteArray HugeNumbers()
    {
        static const char *const Keys[] = {"Tone1",        "Tone2",          "Duration",
                                           "TitleVisible", "StartMinimized", "MainWindowColor",
                                           "MainFontSize", "MainFontStyle",  "ListColor",
                                           "ListFontSize", "ListFontStyle",  "MainWindowFontColor",
                                           "MainX",        "MainY",          "EditX",
                                           "EditY",        "OptX",           "OptY",
                                           "SoundX",       "SoundY",         "AboutX",
                                           "AboutY"};
        static const char *const Sections[] = {"Sound", "Appearance", "Coords"};
        QByteArray B;
        for (const char *Section : Sections) {
            B += QByteArray("[") + Section + "]\n";
            // Each key is tried in each section, so about half of them also turn up under sections
            // they do not belong to, where they must be kept without being read as a setting.
            for (const char *Key : Keys)
                if (OneIn(2))
                    B += QByteArray(Key) + "=" + Number() + "\n";
        }
        return B + RandomEvents(3);
    }

    QByteArray TimeText()
    {
        // One time in four is 0 to 8 random bytes. The others look like a time, but hours run to
        // 25 and minutes and seconds to 61, so some are just out of range.
        if (OneIn(4))
            return RandomBytes(Below(9));
        // Room for eight characters and the closing NUL. All three numbers are below 100, so
        // "%02u" writes exactly two digits for each.
        char T[9];
        std::snprintf(T, sizeof T, "%02u:%02u:%02u", Below(26), Below(62), Below(62));
        return T;
    }

    QByteArray EventLine()
    {
        QByteArray L = TimeText();
        for (int I = 0; I < 3; ++I)
            L += OneIn(8) ? RandomBytes(2) : QByteArray(OneIn(2) ? " 1" : " 0");
        // A line whose last flag is 1 needs a period, and some others get one they should not
        // have. A period that cannot be read is what ends a load with EConvertError, so these
        // lines feed the error count of the test.
        if (L.endsWith('1') || OneIn(4))
            L += " " + TimeText();
        // One line in five has no message. One message in ten may run to 599 bytes, past the 255
        // characters that are kept.
        if (!OneIn(5))
            L += " " + RandomBytes(Below(OneIn(10) ? 600 : 40));
        // Cuts some lines anywhere, from nothing to the full length, so that fields go missing
        // from the end.
        if (OneIn(10))
            L.truncate(qsizetype(Below(uint32_t(L.size()) + 1)));
        return L;
    }

    QByteArray RandomEvents(uint32_t N)
    {
        QByteArray B = "[Events]\n";
        for (uint32_t I = 0; I < N; ++I) {
            // Numbers are drawn from a range only five wider than the count, so repeated keys and
            // gaps are common. One key in ten is random bytes and may itself hold "=", "[" or a
            // line end.
            const QByteArray Key =
                OneIn(10) ? RandomBytes(Below(8)) : "Event" + QByteArray::number(Below(N + 5));
            B += Key + "=" + EventLine() + "\n";
        }
        return B;
    }

    QByteArray LongLines()
    {
        QByteArray Huge(100000, 'a');
        for (int I = 0; I < 200; ++I)
            Huge[qsizetype(Below(100000))] = char(Below(256));
        // Done after the random bytes are strewn in, since they may include line ends; the 100000
        // characters have to stay one line. The text is then used as a font name, as a message, as
        // an event without a time and as a last line without a line end.
        Huge.replace('\n', 'n').replace('\r', 'r');
        return "[Appearance]\nMainFontName=" + Huge + "\n[Coords]\nMainX=" + QByteArray(100000, '7') +
               "\n[Events]\nEvent0=09:00:00 0 0 0 " + Huge + "\nEvent1=" + Huge + "\n" + Huge;
    }

    QByteArray ManyEvents()
    {
        QByteArray B = "[Events]\n";
        // 2000 to 4999 events are drawn from 24 * 60 * 4 = 5760 possible times, so a good share
        // collide and are dropped, while the list still grows long.
        const uint32_t N = 2000 + Below(3000);
        for (uint32_t I = 0; I < N; ++I) {
            // Many equal times: the list keeps one event per time.
            char T[9];
            std::snprintf(T, sizeof T, "%02u:%02u:%02u", Below(24), Below(60), Below(4));
            B += "Event" + QByteArray::number(I) + "=" + T + " " + QByteArray::number(Below(2)) + " 0 " +
                 (OneIn(2) ? "1 00:05:00 many" : "0 many") + "\n";
        }
        return B;
    }
};

QString TrimmedEnd(QString S)
{
    // Strips only the end. Blanks at the start of a message are part of it and have to survive a
    // save, so they are still compared.
    while (!S.isEmpty() && S.back().isSpace())
        S.chop(1);
    return S;
}

// A save and a load give back what the first load read (blanks at the end of texts aside:
// the reader trims them, and a cut at 255 or 1023 characters can end in a blank).
TState Comparable(TState S)
{
    S.MainFont.Name = TrimmedEnd(S.MainFont.Name);
    S.ListFont.Name = TrimmedEnd(S.ListFont.Name);
    for (TEvent &E : S.Events)
        std::get<3>(E) = TrimmedEnd(std::get<3>(E));
    return S;
}

} // namespace

TEST_F(SettingsFile, BrokenFilesLoadIntoASortedListAndSurviveASave)
{
    TBrokenFiles Files(20260101);
    const QString Again = Dir.filePath(QStringLiteral("again.ini"));
    int Errors = 0, Events = 0;
    for (int I = 0; I < 3000; ++I) {
        const QByteArray Text = Files.Make(I);
        Put(Text);
        TFakeSettingsTarget T;
        // Moves the time of day on by one minute per file, staying within 0 and 1, so that the
        // line between passed and coming events falls in different places.
        T.Now = (I % 1440) / 1440.0;
        try {
            LoadSettings(T, Path);
        } catch (const EConvertError &) {
            ++Errors;
        }
        // Holds after a load that threw, too: the list is handed over whatever happens to the
        // events, so the checks below can use it.
        ASSERT_EQ(T.ListsHanded, 1) << "file " << I;
        // As many objects in use as there are events in the list: a rejected, doubled or half-read
        // event that kept its object would show here.
        ASSERT_EQ(T.Pool.LiveCount(), size_t(T.ItemCount())) << "file " << I;
        for (int32_t K = 0; K < T.ItemCount(); ++K) {
            const TAlarm *A = T.GetItem(K);
            ASSERT_TRUE(A->Flags & Persistent) << "file " << I;
            ASSERT_TRUE(A->Time >= 0 && A->Time < 1) << "file " << I;
            ASSERT_LE(A->Message.size(), 255) << "file " << I;
            if (K > 0) {
                // Strictly less, so one check covers both the order and the rule of one event per
                // time.
                ASSERT_LT(T.GetItem(K - 1)->Time, A->Time) << "file " << I << ": not sorted or not unique";
            }
        }
        Events += T.ItemCount();

        // Goes to a second file, so the broken one is not used as a base. That file is not removed
        // between rounds; from the second round on the save writes over the previous result.
        SaveSettings(T, Again);
        TFakeSettingsTarget Back;
        // Both loads need the same time of day, or DoneToday would differ on events lying between
        // the two. The load that follows has no try: a file written by the save must not raise the
        // conversion error.
        Back.Now = T.Now;
        LoadSettings(Back, Again);
        ASSERT_EQ(Comparable(StateOf(Back)), Comparable(StateOf(T))) << "file " << I;
    }
    // The generators reach both outcomes.
    EXPECT_GT(Errors, 100);
    EXPECT_GT(Events, 10000);
}

// Files made or edited by other programs, byte for byte, through a load and a save: what
// comes back, what the save writes, and that a second load and save changes no byte.
namespace {

QByteArray Utf16(const QString &Text, bool BigEndian)
{
    // Starts with the byte-order mark. Rows that need text without one cut these two bytes off
    // with mid(2).
    QByteArray Out = BigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar C : Text) {
        // Works on 16-bit units and not on whole characters, so a character beyond U+FFFF comes
        // out as its two surrogates in the right order.
        const char Hi = char(C.unicode() >> 8), Lo = char(C.unicode() & 0xFF);
        Out.append(BigEndian ? Hi : Lo);
        Out.append(BigEndian ? Lo : Hi);
    }
    return Out;
}

struct TForeignFile
{
    const char *Name;
    QByteArray Bytes;
    std::function<void(TState &)> Expect; // changes from the defaults, loaded at noon
    QStringList Saved;                    // lines the save must write, in this order
    // Compared whole and in order with the report. A row that leaves out this and ConvertedFrom
    // claims that the load lost nothing, and the test then also expects that no backup is made.
    QStringList NotKept = {};             // what the load reports it could not keep
    // The name of the encoding as the report gives it, or empty when the bytes were read as UTF-8.
    QString ConvertedFrom = {};
};

void PrintTo(const TForeignFile &C, std::ostream *Os)
{
    *Os << C.Name;
}

// Defined before the table because the table uses it while it is being initialized. It is the part
// after "Event0=".
const QString WakeUp = QStringLiteral("07:00:00 0 0 0 Wake up");

const TForeignFile ForeignFiles[] = {
    {"Utf16LittleEndian",
     Utf16(QStringLiteral("[Sound]\r\nTone1=440\r\n[Events]\r\nEvent0=07:00:00 0 0 0 Wake up\r\n"), false),
     [](TState &S) {
         S.Tone1 = 440;
         S.Events = {{"07:00:00", Persistent | DoneToday, QString(), "Wake up"}};
     },
     {"[Sound]", "Tone1=440", "[Events]", "Event0=" + WakeUp},
     {},
     "UTF-16 LE"},
    {"Utf16BigEndianBeyondLatin1",
     Utf16(QStringLiteral("[Appearance]\nMainFontName=Caf\u00E9\n[Events]\nEvent0=13:00:00 1 0 0 \u20AC ") +
               QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("\n"),
           true),
     [](TState &S) {
         // The second character of the message is F0 9F 98 80 in UTF-8 and needs two 16-bit units
         // in the file, so it also shows that surrogate pairs are put together again.
         S.MainFont.Name = QString::fromUtf8("Caf\xC3\xA9");
         S.Events = {{"13:00:00", Silent | Persistent, QString(),
                      QString::fromUtf8("\xE2\x82\xAC \xF0\x9F\x98\x80")}};
     },
     {QString::fromUtf8("MainFontName=Caf\xC3\xA9"),
      QString::fromUtf8("Event0=13:00:00 1 0 0 \xE2\x82\xAC \xF0\x9F\x98\x80")},
     {},
     "UTF-16 BE"},
    {"QuotedValuesLoseOnePair",
     "[Sound]\r\nTone1=\"440\"\r\n[Appearance]\r\nMainFontName=\"Arial\"\r\n[Events]\r\n"
     "Event0=\"07:00:00 0 0 0 Wake up\"\r\nEvent1='08:00:00 0 0 0 Lunch'\r\n",
     [](TState &S) {
         // A pair of either kind of quote around the whole value is taken off before the value is
         // read, so "440" is a number and the quoted events have readable times. Nothing counts as
         // lost: the row reports neither a line nor a conversion.
         S.Tone1 = 440;
         S.MainFont.Name = QStringLiteral("Arial");
         S.Events = {{"07:00:00", Persistent | DoneToday, QString(), "Wake up"},
                     {"08:00:00", Persistent | DoneToday, QString(), "Lunch"}};
     },
     {"Tone1=440", "MainFontName=Arial", "Event0=" + WakeUp, "Event1=08:00:00 0 0 0 Lunch"}},
    {"QuotesThatStay",
     "[Appearance]\nMainFontName=\"'Quoted'\"\nListFontName=\"Half\n[Events]\n"
     "Event0=13:00:00 0 0 0 \"Hi\"\nEvent1=\"14:00:00 0 0 0 \"Bye\"\"\nEvent2=15:00:00 0 0 0 'mixed\"\n",
     [](TState &S) {
         // Only the outer pair goes, so the single quotes within it remain. "Half has no closing
         // partner and keeps its quote.
         S.MainFont.Name = QStringLiteral("'Quoted'");
         S.ListFont.Name = QStringLiteral("\"Half");
         // Event0's quotes are part of the message, since the value starts with the time. Event1
         // loses its outer pair and keeps the one round Bye. In Event2 the two quotes differ and
         // make no pair.
         S.Events = {{"13:00:00", Persistent, QString(), "\"Hi\""},
                     {"14:00:00", Persistent, QString(), "\"Bye\""},
                     {"15:00:00", Persistent, QString(), "'mixed\""}};
     },
     // A value that itself begins and ends with one quote goes inside one more pair.
     {"MainFontName=\"'Quoted'\"", "ListFontName=\"Half", "Event0=13:00:00 0 0 0 \"Hi\"",
      "Event1=14:00:00 0 0 0 \"Bye\"", "Event2=15:00:00 0 0 0 'mixed\""}},
    {"CtrlZEndsTheText",
     "[Events]\r\nEvent0=07:00:00 0 0 0 Wake up\r\nEvent1=13:00:00 0 0 0 last\x1A",
     [](TState &S) {
         // A 1A byte at the very end of the file is taken as an end mark and not as part of the
         // last message. The next row shows that the same byte before the end is ordinary text.
         S.Events = {{"07:00:00", Persistent | DoneToday, QString(), "Wake up"},
                     {"13:00:00", Persistent, QString(), "last"}};
     },
     {"Event0=" + WakeUp, "Event1=13:00:00 0 0 0 last"}},
    {"CtrlZInsideStays",
     "[Events]\nEvent0=13:00:00 0 0 0 a\x1A"
     "b\n",
     [](TState &S) {
         // The literal is written in two pieces because "b" is a hexadecimal digit: in one piece
         // the escape would read \x1Ab and swallow the letter.
         S.Events = {{"13:00:00", Persistent, QString(),
                      QStringLiteral("a\x1A"
                                     "b")}};
     },
     {"Event0=13:00:00 0 0 0 a\x1A"
      "b"}},
    // A section line without its "]" is left out; its keys stay where the reader puts
    // them, in the section above, and are saved there.
    {"SectionWithoutClosingBracket",
     "[Sound]\nTone1=440\n[Coords\nMainX=10\n[Events]\nEvent0=08:00:00 0 0 0 kept\n",
     [](TState &S) {
         // MainX=10 lands in [Sound], where it means nothing, so Left keeps its default. That is
         // why the saved lines have both MainX=10 under [Sound] and MainX=970 under [Coords].
         S.Tone1 = 440;
         S.Events = {{"08:00:00", Persistent | DoneToday, QString(), "kept"}};
     },
     {"[Sound]", "Tone1=440", "MainX=10", "[Coords]", "MainX=970", "[Events]", "Event0=08:00:00 0 0 0 kept"},
     {"Line 3: [Coords (left out: a section name without its \"]\")"}},
    {"EventsWithoutClosingBracket",
     "[Sound]\nTone1=440\n[Events\nEvent0=08:00:00 0 0 0 kept\n",
     [](TState &S) { S.Tone1 = 440; },
     {"[Sound]", "Tone1=440", "Event0=08:00:00 0 0 0 kept", "[Appearance]"},
     {"Line 3: [Events (left out: a section name without its \"]\")"}},
    {"LinesThatAreNoKeys",
     "[Sound]\nno equals sign\n=no name\nTone1=440\n[Events]\n[\nEvent0=13:00:00 0 0 0 x\n",
     [](TState &S) {
         S.Tone1 = 440;
         S.Events = {{"13:00:00", Persistent, QString(), "x"}};
     },
     {"[Sound]", "Tone1=440", "[Events]", "Event0=13:00:00 0 0 0 x"},
     {"Line 2: no equals sign (left out: not a section, key or comment)",
      "Line 3: =no name (left out: not a section, key or comment)",
      "Line 6: [ (left out: a section name without its \"]\")"}},
    // What the loader's own rules drop or change: the save would lose it.
    {"DroppedAndChangedLines",
     "[Sound]\nTone1=abc\nTone2=\n[Events]\nEvent0=07:00:00 0 0 0 first\nEvent1=07:00:00 0 0 0 same time\n"
     "Event2=7:30 0 0 0 short time\nEvent3=08:00:00 0 0 0 " +
         QByteArray(300, 'x') +
         "\nStray=1\nEvent4=\nevent0=09:00:00 0 0 0 a second Event0\nEvent5=\"09:30:00 0 0 0 one quote\n",
     [](TState &S) {
         // Event1 loses its time to Event0, which has the lower number, and Event2 is then saved
         // as Event1; the report keeps the numbers of the file. The quoted line is cut after 100
         // characters, 31 of them "[Events] Event3=08:00:00 0 0 0 ", which leaves 69 of the x's.
         // The empty Tone2 and Event4 are not reported.
         S.Events = {{"07:00:00", Persistent | DoneToday, QString(), "first"},
                     {"07:30:00", Persistent | DoneToday, QString(), "short time"},
                     {"08:00:00", Persistent | DoneToday, QString(), Repeat('x', 255)}};
     },
     {"Tone1=300", "Event0=07:00:00 0 0 0 first", "Event1=07:30:00 0 0 0 short time"},
     {"[Events] event0=09:00:00 0 0 0 a second Event0 (left out: a key of that name above)",
      "[Events] Stray=1 (left out: not an event key)",
      "[Events] Event1=07:00:00 0 0 0 same time (left out: a line above has the time 07:00:00)",
      "[Events] Event2=7:30 0 0 0 short time (read as 07:30:00 0 0 0 short time)",
      "[Events] Event3=08:00:00 0 0 0 " + Repeat('x', 100 - 31) +
          "... (the message is cut after 255 characters)",
      "[Events] Event5=\"09:30:00 0 0 0 one quote (left out: '\"09:30:0' is not a valid time)",
      "[Sound] Tone1=abc (not a number: the default is used)"}},
    // Forms that were read right before, kept in the table so that nothing breaks them.
    {"CrLfAndCrLineEnds",
     "[Sound]\r\nTone1=1\rTone2=2\r\n[Events]\rEvent0=13:00:00 1 1 0 ends\r",
     [](TState &S) {
         // A carriage return alone ends a line just as CR LF and LF do, even when they are mixed
         // within one file.
         S.Tone1 = 1;
         S.Tone2 = 2;
         S.Events = {{"13:00:00", Silent | TillClosed | Persistent, QString(), "ends"}};
     },
     {"Tone1=1", "Tone2=2", "Event0=13:00:00 1 1 0 ends"}},
    // Saved as UTF-8, which a Windows-1252 reader would misread: the old file is kept.
    {"Windows1252",
     "[Appearance]\r\nMainFontName=Caf\xE9\r\n[Events]\r\nEvent0=13:00:00 0 0 0 \x93Gr\xFC\xDF\x94 \x80\r\n",
     [](TState &S) {
         S.MainFont.Name = QString::fromUtf8("Caf\xC3\xA9");
         S.Events = {{"13:00:00", Persistent, QString(),
                      QString::fromUtf8("\xE2\x80\x9CGr\xC3\xBC\xC3\x9F\xE2\x80\x9D \xE2\x82\xAC")}};
     },
     {QString::fromUtf8("MainFontName=Caf\xC3\xA9"),
      QString::fromUtf8("Event0=13:00:00 0 0 0 \xE2\x80\x9CGr\xC3\xBC\xC3\x9F\xE2\x80\x9D \xE2\x82\xAC")},
     {},
     "Windows-1252"},
    // UTF-16 without a byte-order mark: every other byte is zero. Read as UTF-16, not
    // as text with a blank between the letters.
    {"Utf16LittleEndianWithoutMark",
     Utf16(QStringLiteral("[Sound]\r\nTone1=440\r\n[Events]\r\nEvent0=07:00:00 0 0 0 Caf\u00E9\r\n"), false)
         .mid(2),
     [](TState &S) {
         S.Tone1 = 440;
         S.Events = {{"07:00:00", Persistent | DoneToday, QString(), QString::fromUtf8("Caf\xC3\xA9")}};
     },
     {"[Sound]", "Tone1=440", "[Events]", QString::fromUtf8("Event0=07:00:00 0 0 0 Caf\xC3\xA9")},
     {},
     "UTF-16 LE"},
    {"Utf16BigEndianWithoutMark",
     Utf16(QStringLiteral("[Sound]\nTone2=550\n"), true).mid(2),
     [](TState &S) { S.Tone2 = 550; },
     {"[Sound]", "Tone2=550"},
     {},
     "UTF-16 BE"},
    // Comments among the events stay above the event they stood above.
    {"CommentsAmongTheEvents",
     "[Events]\n; morning\nEvent0=07:00:00 0 0 0 wake\n; lunch\n# two lines\nEvent1=12:30:00 0 0 0 eat\n",
     [](TState &S) {
         S.Events = {{"07:00:00", Persistent | DoneToday, QString(), "wake"},
                     {"12:30:00", Persistent, QString(), "eat"}};
     },
     {"[Events]", "; morning", "Event0=07:00:00 0 0 0 wake", "; lunch", "# two lines",
      "Event1=12:30:00 0 0 0 eat"}},
    // Read, but written otherwise by a save: each is told, and the old file kept.
    {"NulBytes",
     [] {
         // The size is passed because a QByteArray made from a plain char pointer would end at the
         // first NUL. The "- 1" leaves out the one that closes the literal.
         static const char Bytes[] = "[Sound]\nTone1=44\0\n[Events]\nEvent0=13:00:00 0 0 0 a\0b\n";
         return QByteArray(Bytes, sizeof Bytes - 1);
     }(),
     [](TState &S) {
         // Each NUL is read as a blank. The one after 44 is then trimmed from the end of the
         // value, so the number still parses, while the one within the message stays as "a b".
         S.Tone1 = 44;
         S.Events = {{"13:00:00", Persistent, QString(), "a b"}};
     },
     {"Tone1=44", "Event0=13:00:00 0 0 0 a b"},
     {"Line 2: Tone1=44 (a NUL byte read as a blank)",
      "Line 4: Event0=13:00:00 0 0 0 a b (a NUL byte read as a blank)"}},
    {"SecondSectionOfOneName",
     "[Sound]\nTone1=440\n[Appearance]\nTitleVisible=1\n[ sound ]\nTone2=550\nTone1=999\n[Plugin]\na=1\n"
     "a=2\n",
     [](TState &S) {
         // "[ sound ]" is the same section as [Sound], as blanks and case do not count. Its Tone2
         // is taken over, but its Tone1=999 loses to the earlier 440 and is reported. The doubled
         // key "a" under [Plugin] is kept twice, since the program does not read that section.
         S.Tone1 = 440;
         S.Tone2 = 550;
     },
     {"[Sound]", "Tone1=440", "Tone2=550", "[Appearance]", "[Plugin]", "a=1", "a=2"},
     {"Line 5: [ sound ] (a second section of that name: its keys are saved in the first)",
      "[Sound] Tone1=999 (left out: a key of that name above)"}},
    {"BlanksInsideQuotes",
     "[Appearance]\nMainFontName=\" Arial \"\n[Events]\nEvent0=\" 13:00:00 0 0 0 x \"\n",
     [](TState &S) {
         // The blanks are trimmed after the quotes are taken off, so the event's time is readable.
         // Because the saved value differs from what the quotes held, it is reported.
         S.MainFont.Name = QStringLiteral("Arial");
         S.Events = {{"13:00:00", Persistent, QString(), "x"}};
     },
     {"MainFontName=Arial", "Event0=13:00:00 0 0 0 x"},
     {"[Appearance] MainFontName=\" Arial \" (blanks inside the quotes are not kept)",
      "[Events] Event0=\" 13:00:00 0 0 0 x \" (blanks inside the quotes are not kept)"}},
    {"BlanksAroundNamesAndEquals",
     "[ Sound ]\n  Tone1 \t=\t 440  \n[Events]\n\tEvent0 = 13:00:00 0 0 0 a = b  \n",
     [](TState &S) {
         // Only the first "=" divides key and value, so the one in the message stays. The blanks
         // around names and values are trimmed without a report.
         S.Tone1 = 440;
         S.Events = {{"13:00:00", Persistent, QString(), "a = b"}};
     },
     {"Tone1=440", "Event0=13:00:00 0 0 0 a = b"}},
    {"UnknownSectionsAndKeys",
     "; mine\n[Plugin]\nKey=\"Value\"\n[Sound]\nVolume=11\nTone1=440\n",
     [](TState &S) { S.Tone1 = 440; },
     {"; mine", "[Plugin]", "Key=\"Value\"", "[Sound]", "Volume=11", "Tone1=440"}},
};

class SettingsForeignFile : public SettingsFile, public testing::WithParamInterface<TForeignFile>
{
};

} // namespace

TEST_P(SettingsForeignFile, LoadsSavesAsUtf8AndSavesAgainUnchanged)
{
    Put(GetParam().Bytes);
    TFakeSettingsTarget T;
    T.Now = Hms(12, 0);
    TSettingsLoadReport Report;
    LoadSettings(T, Path, &Report);
    TState Expected = Defaults();
    GetParam().Expect(Expected);
    EXPECT_EQ(StateOf(T), Expected);
    EXPECT_EQ(Report.NotKept, GetParam().NotKept);
    EXPECT_EQ(Report.ConvertedFrom, GetParam().ConvertedFrom);
    // Everything about the backup hangs on this: a line not kept or a change of encoding means the
    // old bytes are worth keeping.
    const bool Lossy = !GetParam().NotKept.isEmpty() || !GetParam().ConvertedFrom.isEmpty();
    EXPECT_EQ(Report.BackupPending, Lossy);
    EXPECT_EQ(SettingsReportText(Report).isEmpty(), !Lossy);

    // The old bytes are kept beside the file exactly when the load lost something, and
    // only by the first save of the run.
    const QString Backup = Path + QStringLiteral(".bak");
    // An older backup is planted so that both outcomes can be seen: a lossy load has to replace it
    // with the original bytes, and any other must not touch it.
    Put(Backup, "an older backup");
    SaveSettings(T, Path, &Report);
    EXPECT_EQ(Get(Backup), Lossy ? GetParam().Bytes : QByteArray("an older backup"));
    EXPECT_FALSE(Report.BackupPending);
    QFile::remove(Backup);
    SaveSettings(T, Path, &Report);
    // The first save cleared BackupPending. A second one that wrote the backup again would fill it
    // with the file already converted and lose the original.
    EXPECT_FALSE(QFile::exists(Backup)) << "a second save wrote the backup again";
    const QByteArray Saved = Get();
    EXPECT_FALSE(Saved.contains('\0') || Saved.contains('\r'));
    // Bytes that are not valid UTF-8 would be replaced in decoding, so the text encoded again
    // would differ from the file.
    EXPECT_EQ(QString::fromUtf8(Saved).toUtf8(), Saved) << "not UTF-8";
    const QStringList Lines = QString::fromUtf8(Saved).split(QLatin1Char('\n'));
    qsizetype At = 0;
    for (const QString &Want : GetParam().Saved) {
        const qsizetype Found = Lines.indexOf(Want, At);
        EXPECT_GE(Found, 0) << "no line " << Want.toStdString() << " (in order) in\n" << Saved.toStdString();
        // The search goes on behind the line just found, which is what checks the order, and lets
        // MainX be wanted once in each of two sections. After a missing line the place stays, so
        // the remaining lines are still looked for.
        At = Found < 0 ? At : Found + 1;
    }

    TFakeSettingsTarget Back;
    Back.Now = Hms(12, 0);
    TSettingsLoadReport Again;
    LoadSettings(Back, Path, &Again);
    EXPECT_EQ(StateOf(Back), StateOf(T));
    EXPECT_EQ(Again.NotKept, QStringList()) << "the saved file loads whole";
    // The saved file is UTF-8 and holds nothing the loader has to drop, so loading it must not ask
    // for a backup again.
    EXPECT_FALSE(Again.BackupPending);
    SaveSettings(Back, Path, &Again);
    EXPECT_EQ(Get(), Saved);
    EXPECT_FALSE(QFile::exists(Backup));
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsForeignFile, testing::ValuesIn(ForeignFiles),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(SettingsFile, BadPeriodReportsItsLineAndEveryLineNotRead)
{
    const QByteArray Bytes = "[Events]\nEvent0=08:00:00 0 0 0 before\nEvent1=09:00:00 0 0 1 nonsense x\n"
                             "Event2=10:00:00 0 0 0 after\n";
    Put(Bytes);
    TFakeSettingsTarget T;
    TSettingsLoadReport Report;
    // The report is filled although the load throws. It belongs to the caller, so it can still be
    // read and handed to the next save.
    EXPECT_THROW(LoadSettings(T, Path, &Report), EConvertError);
    EXPECT_EQ(
        Report.NotKept,
        QStringList({"[Events] Event1=09:00:00 0 0 1 nonsense x (not read: 'nonsense' is not a valid time)",
                     "[Events] Event2=10:00:00 0 0 0 after (not read: a line above stopped the load)"}));
    ASSERT_TRUE(Report.BackupPending);
    SaveSettings(T, Path, &Report);
    // The backup has to hold the whole old file: the save that follows writes only Event0, so
    // Event1 and Event2 remain nowhere else.
    EXPECT_EQ(Get(Path + QStringLiteral(".bak")), Bytes) << "the events not read are kept";
    EXPECT_THAT(Lines("Events"), testing::ElementsAre("Event0=08:00:00 0 0 0 before"));
}

TEST_F(SettingsFile, SaveThatCannotWriteTheBackupLeavesTheFileAndTriesAgain)
{
    // The section line without its "]" cannot be kept, which is what makes the load ask for a
    // backup.
    const QByteArray Bytes = "[Sound]\nTone1=440\n[Coords\n";
    Put(Bytes);
    TFakeSettingsTarget T;
    TSettingsLoadReport Report;
    LoadSettings(T, Path, &Report);
    ASSERT_TRUE(Report.BackupPending);
    // A folder where the backup goes: it cannot be replaced by a file.
    const QString Backup = Path + QStringLiteral(".bak");
    ASSERT_TRUE(QDir().mkdir(Backup));
    try {
        SaveSettings(T, Path, &Report);
        ADD_FAILURE() << "the save did not fail";
    } catch (const EBackupError &E) {
        EXPECT_EQ(E.Message(), "Unable to write to " + Backup + ", the backup of " + Path +
                                   "; the settings were not saved");
    }
    // Shows the order within a save: first the backup, then the file. The other way round, a
    // backup that fails would leave the original lost.
    EXPECT_EQ(Get(), Bytes) << "the file was saved over without its backup";
    // Has to stay set after the failure, so that the next save, once the folder is out of the way,
    // writes the backup before anything else.
    EXPECT_TRUE(Report.BackupPending);

    ASSERT_TRUE(QDir().rmdir(Backup));
    SaveSettings(T, Path, &Report);
    EXPECT_EQ(Get(Backup), Bytes);
    EXPECT_TRUE(Get().contains("Tone1=440"));
}

TEST_F(SettingsFile, BackupKeepsTheFilesPermissions)
{
    // A tone that is no number is enough for the load to want a backup.
    Put("[Sound]\nTone1=x\n");
    ASSERT_TRUE(QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    TFakeSettingsTarget T;
    TSettingsLoadReport Report;
    LoadSettings(T, Path, &Report);
    SaveSettings(T, Path, &Report);
    const QFileDevice::Permissions Others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const QFileDevice::Permissions Mode = QFile::permissions(Path + QStringLiteral(".bak"));
    // Also shows that the backup was made; the check on the others' permissions alone would tell
    // nothing about a file that is not there.
    EXPECT_TRUE(Mode & QFileDevice::ReadOwner);
    EXPECT_FALSE(Mode & Others) << "the backup is readable by others: " << int(Mode);
}

TEST(SettingsReport, OneTextNamesTheLinesTheConversionAndTheBackup)
{
    TSettingsLoadReport R;
    R.Path = QStringLiteral("/home/u/Kestrun.ini");
    // Only the path is set. An empty text means that there is nothing to tell the user.
    EXPECT_EQ(SettingsReportText(R), QString()) << "a file that loads whole gets no box";
    R.NotKept = QStringList({"Line 3: [Coords (left out: a section name without its \"]\")",
                             "[Sound] Tone1=abc (not a number: the default is used)"});
    R.ConvertedFrom = QStringLiteral("UTF-16 LE");
    // Three parts, divided by blank lines: the lines not kept, each behind a bullet, then the
    // conversion, then where the old file will be kept. Both causes share one sentence on the
    // backup.
    EXPECT_EQ(SettingsReportText(R),
              QString::fromUtf8(
                  "These lines of the settings file /home/u/Kestrun.ini could not be kept as they are "
                  "written:\n\n"
                  "\xE2\x80\xA2 Line 3: [Coords (left out: a section name without its \"]\")\n"
                  "\xE2\x80\xA2 [Sound] Tone1=abc (not a number: the default is used)\n\n"
                  "The settings file /home/u/Kestrun.ini is UTF-16 LE text; it is saved as UTF-8.\n\n"
                  "The file as it is now is kept as /home/u/Kestrun.ini.bak when the settings are next "
                  "saved."));
    // A long list shows its first twenty lines; the log has them all.
    R.NotKept.clear();
    // 25 lines against a limit of 20: the last five are replaced by a line with their count.
    for (int I = 1; I <= 25; ++I)
        R.NotKept << QStringLiteral("Line %1: x (left out)").arg(I);
    const QString Text = SettingsReportText(R);
    EXPECT_TRUE(Text.contains(QStringLiteral("Line 20: x")));
    EXPECT_FALSE(Text.contains(QStringLiteral("Line 21: x")));
    EXPECT_TRUE(Text.contains(QString::fromUtf8("\xE2\x80\xA2 and 5 more lines\n")));
}

namespace {

// The sound of one's own: what each [Sound] text loads, what the load reports, and the
// [Sound] lines a save then writes.
struct TOwnSoundCase
{
    const char *Name;
    QByteArray File;
    QString SoundFile;
    int32_t Volume;
    bool FadeIn;
    QStringList Reported;
    // The complete [Sound] section in its order, unlike the Saved lines of TForeignFile, which
    // only have to occur in the file one after the other.
    QStringList Saved;
};

class OwnSoundKeys : public SettingsFile, public testing::WithParamInterface<TOwnSoundCase>
{
};

TEST_P(OwnSoundKeys, LoadReportAndSave)
{
    const TOwnSoundCase &C = GetParam();
    Put(C.File);
    TFakeSettingsTarget T;
    // Values no load gives, so that every key must be set by it.
    T.Sound.SoundFile = QStringLiteral("unset");
    T.Sound.Volume = 4;
    T.Sound.FadeIn = true;
    TSettingsLoadReport Report;
    LoadSettings(T, Path, &Report);
    EXPECT_EQ(T.Sound.SoundFile, C.SoundFile);
    EXPECT_EQ(T.Sound.Volume, C.Volume);
    EXPECT_EQ(T.Sound.FadeIn, C.FadeIn);
    QStringList Reported;
    for (const QString &E : Report.NotKept)
        Reported << E;
    EXPECT_EQ(Reported, C.Reported);
    SaveSettings(T, Path);
    EXPECT_EQ(Lines("Sound"), C.Saved);
}

// Keys already in the file keep their places and missing tone keys follow them. SoundFile, Volume
// and FadeIn are added only when they differ from their defaults, so a file from before them gains
// no lines; once they stand in the file they are rewritten, even with a default. An unreadable
// value is therefore replaced by the default in its own line.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnSoundKeys,
    testing::Values(
        TOwnSoundCase{"FileFromBeforeThemKeepsItsLines", "[Sound]\nTone1=440\nTone2=600\nDuration=5\n", "", 100,
                      false, {}, {"Tone1=440", "Tone2=600", "Duration=5"}},
        TOwnSoundCase{"AllSetAreWrittenAfterTheTones",
                      "[Sound]\nFadeIn=1\nVolume=40\nSoundFile=/home/me/Music/wake up.ogg\n", "/home/me/Music/wake up.ogg",
                      40, true, {},
                      {"FadeIn=1", "Volume=40", "SoundFile=/home/me/Music/wake up.ogg", "Tone1=300", "Tone2=600",
                       "Duration=5"}},
        TOwnSoundCase{"UnreadableGiveTheirDefaultsAndAreReported", "[Sound]\nVolume=loud\nFadeIn=yes\n", "", 100,
                      false,
                      {"[Sound] Volume=loud (not a number: the default is used)",
                       "[Sound] FadeIn=yes (not a number: the default is used)"},
                      {"Volume=100", "FadeIn=0", "Tone1=300", "Tone2=600", "Duration=5"}},
        // Kept as written; the sound uses it within 0..100.
        TOwnSoundCase{"VolumeOutOfRangeIsKept", "[Sound]\nVolume=250\n", "", 250, false, {},
                      {"Volume=250", "Tone1=300", "Tone2=600", "Duration=5"}},
        TOwnSoundCase{"DefaultsWrittenByHandStay", "[Sound]\nTone1=300\nSoundFile=\nVolume=100\nFadeIn=0\n", "",
                      100, false, {}, {"Tone1=300", "SoundFile=", "Volume=100", "FadeIn=0", "Tone2=600", "Duration=5"}}),
    [](const testing::TestParamInfo<TOwnSoundCase> &I) { return std::string(I.param.Name); });

TEST_F(SettingsFile, OwnSoundIsWrittenAfterTheThreeToneKeysAndReadBack)
{
    TFakeSettingsTarget T;
    T.Sound = TSoundSettings();
    T.Sound.SoundFile = QStringLiteral("/tmp/alarm.flac");
    // Volume 0 is a real setting and not a sign for "unset": it differs from the default of 100
    // and has to be written.
    T.Sound.Volume = 0;
    T.Sound.FadeIn = true;
    SaveSettings(T, Path);
    EXPECT_THAT(Lines("Sound"), testing::ElementsAre("Tone1=300", "Tone2=600", "Duration=5",
                                                     "SoundFile=/tmp/alarm.flac", "Volume=0", "FadeIn=1"));
    TFakeSettingsTarget Back;
    LoadSettings(Back, Path);
    EXPECT_EQ(Back.Sound, T.Sound);
}

} // namespace
