#include "core/Settings.h"

#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/SettingsLog.h"
#include "core/Text.h"

#include <algorithm>
#include <vector>

namespace {

const QString SoundSection = QStringLiteral("Sound");
const QString AppearanceSection = QStringLiteral("Appearance");
const QString CoordsSection = QStringLiteral("Coords");
const QString EventsSection = QStringLiteral("Events");
const QString EventKey = QStringLiteral("Event");

constexpr qsizetype MessageLength = 255;
// Every dialog is clamped by the same size.
constexpr int32_t DialogWidth = 420;
constexpr int32_t DialogHeight = 350;

// The defaults' 32-bit arithmetic wraps instead of overflowing on extreme stored values.
int32_t Minus(int32_t A, int32_t B)
{
    return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B));
}

// Position is counted from 1; a position beyond the end means not set.
bool IsOne(const QString &Line, qsizetype Position)
{
    return Line.size() >= Position && Line[Position - 1] == QLatin1Char('1');
}

struct TFontKeys
{
    QString Name, Size, Style, Color;
};

const TFontKeys MainFontKeys{QStringLiteral("MainFontName"), QStringLiteral("MainFontSize"),
                             QStringLiteral("MainFontStyle"), QStringLiteral("MainWindowFontColor")};
const TFontKeys ListFontKeys{QStringLiteral("ListFontName"), QStringLiteral("ListFontSize"),
                             QStringLiteral("ListFontStyle"), QStringLiteral("ListFontColor")};

TFontDesc ReadFont(const TIniFile &Ini, const TFontKeys &Keys)
{
    const TFontDesc Default;
    TFontDesc Font;
    Font.Name = Ini.ReadString(AppearanceSection, Keys.Name, Default.Name);
    Font.Size = Ini.ReadInteger(AppearanceSection, Keys.Size, Default.Size);
    Font.Style =
        IntToFontStyle(Ini.ReadInteger(AppearanceSection, Keys.Style, FontStyleToInt(Default.Style)));
    Font.Color = static_cast<TColor>(Ini.ReadInteger(AppearanceSection, Keys.Color, int32_t(Default.Color)));
    return Font;
}

void WriteFont(TIniFile &Ini, const TFontKeys &Keys, const TFontDesc &Font)
{
    Ini.WriteString(AppearanceSection, Keys.Name, Font.Name);
    Ini.WriteInteger(AppearanceSection, Keys.Size, Font.Size);
    Ini.WriteInteger(AppearanceSection, Keys.Style, FontStyleToInt(Font.Style));
    Ini.WriteInteger(AppearanceSection, Keys.Color, static_cast<int32_t>(Font.Color));
}

// The digits of "Event<n>" as the writer names the keys (no sign, blanks or leading
// zeros), or an empty view for any other key.
QStringView EventNumber(const QString &Key)
{
    if (Key.size() <= EventKey.size() || !Key.startsWith(EventKey, Qt::CaseInsensitive))
        return {};
    const QStringView Digits = QStringView(Key).mid(EventKey.size());
    if (Digits.size() > 1 && Digits[0] == QLatin1Char('0'))
        return {};
    for (QChar C : Digits)
        if (C < QLatin1Char('0') || C > QLatin1Char('9'))
            return {};
    return Digits;
}

void ClampDialog(int32_t &X, int32_t &Y, int32_t W, int32_t H)
{
    if (X > W)
        X = Minus(W, DialogWidth);
    if (Y > H)
        Y = Minus(H, DialogHeight);
}

} // namespace

TFontStyles IntToFontStyle(int32_t Value)
{
    return static_cast<TFontStyles>(Value & (fsBold | fsItalic | fsUnderline | fsStrikeOut));
}

int32_t FontStyleToInt(TFontStyles Style)
{
    return Style & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
}

QString FormatEventLine(const TAlarm &Alarm)
{
    QString Line = Alarm.GetTimeText();
    Line += (Alarm.Flags & TAlarm::Silent) ? QLatin1String(" 1") : QLatin1String(" 0");
    Line += (Alarm.Flags & TAlarm::TillClosed) ? QLatin1String(" 1") : QLatin1String(" 0");
    if (Alarm.Flags & TAlarm::Periodic)
        Line += QLatin1String(" 1 ") + Alarm.GetPeriodText();
    else
        Line += QLatin1String(" 0");
    Line += QLatin1Char(' ') + Alarm.Message;
    return Line;
}

void ParseEventLine(const QString &Line, TDateTime Now, TAlarm &Alarm)
{
    Alarm.Flags = 0;
    Alarm.Time = 0;
    Alarm.Period = 0;
    Alarm.Message.clear();
    Alarm.SetTimeText(Line.left(8)); // an unreadable time leaves 00:00:00
    Alarm.Next = Alarm.Time;
    if (IsOne(Line, 10))
        Alarm.Flags |= TAlarm::Silent;
    if (IsOne(Line, 12))
        Alarm.Flags |= TAlarm::TillClosed;
    // Passed already today: it waits for tomorrow's re-arming instead of firing at start-up.
    if (Now >= Alarm.Time)
        Alarm.Flags |= TAlarm::DoneToday;
    Alarm.Flags |= TAlarm::Persistent;
    if (IsOne(Line, 14)) {
        Alarm.Flags |= TAlarm::Periodic;
        Alarm.SetPeriodText(Line.mid(15, 8));
        if (Line.size() >= 25)
            Alarm.Message = LeftCharacters(Line.mid(24), MessageLength);
    } else if (Line.size() >= 16) {
        Alarm.Message = LeftCharacters(Line.mid(15), MessageLength);
    }
    // Blanks at the end of a message do not come back: the file's reader trims every
    // value, as INI readers do, and so does the cut at 255 characters (a save and a load
    // then give the same line). Blanks inside and in front of the message are kept.
    while (!Alarm.Message.isEmpty() &&
           (Alarm.Message.back() == QLatin1Char(' ') || Alarm.Message.back() == QLatin1Char('\t')))
        Alarm.Message.chop(1);
}

void LoadSettings(TSettingsTarget &Target, const QString &Path)
{
    const QSize Screen = Target.ScreenSize();
    const int32_t W = Screen.width();
    const int32_t H = Screen.height();
    const TIniFile Ini(Path);

    TSoundSettings Sound;
    Sound.Tone1 = static_cast<uint16_t>(Ini.ReadInteger(SoundSection, QStringLiteral("Tone1"), 300));
    Sound.Tone2 = static_cast<uint16_t>(Ini.ReadInteger(SoundSection, QStringLiteral("Tone2"), 600));
    Sound.Duration = Ini.ReadInteger(SoundSection, QStringLiteral("Duration"), 5);
    Target.SetSound(Sound);

    TAppearanceSettings Look;
    Look.TitleVisible = Ini.ReadBool(AppearanceSection, QStringLiteral("TitleVisible"), true);
    Look.StartMinimized = Ini.ReadBool(AppearanceSection, QStringLiteral("StartMinimized"), false);
    Look.MainWindowColor = static_cast<TColor>(
        Ini.ReadInteger(AppearanceSection, QStringLiteral("MainWindowColor"), int32_t(clBtnFace)));
    Look.MainFont = ReadFont(Ini, MainFontKeys);
    Look.ListColor = static_cast<TColor>(
        Ini.ReadInteger(AppearanceSection, QStringLiteral("ListColor"), int32_t(clBtnFace)));
    Look.ListFont = ReadFont(Ini, ListFontKeys);
    Target.SetAppearance(Look);

    // The outer size counts only now, with the title and menu bars as the file wants them.
    const QSize Outer = Target.MainGeometry().size();
    int32_t Left = Ini.ReadInteger(CoordsSection, QStringLiteral("MainX"), Minus(W, Outer.width()));
    int32_t Top = Ini.ReadInteger(CoordsSection, QStringLiteral("MainY"), Minus(H, Outer.height()));

    TDialogCoords C;
    C.EditX = Ini.ReadInteger(CoordsSection, QStringLiteral("EditX"), Minus(Left, 342));
    C.EditY = Ini.ReadInteger(CoordsSection, QStringLiteral("EditY"), Minus(H, 220));
    C.OptX = Ini.ReadInteger(CoordsSection, QStringLiteral("OptX"), Minus(Left, 303));
    C.OptY = Ini.ReadInteger(CoordsSection, QStringLiteral("OptY"), Minus(H, 219));
    C.SoundX = Ini.ReadInteger(CoordsSection, QStringLiteral("SoundX"), Minus(Left, 416));
    C.SoundY = Ini.ReadInteger(CoordsSection, QStringLiteral("SoundY"), Minus(H, 238));
    C.AboutX = Ini.ReadInteger(CoordsSection, QStringLiteral("AboutX"), Left);
    C.AboutY = Ini.ReadInteger(CoordsSection, QStringLiteral("AboutY"), Minus(Top, 214));

    // Only a position beyond the far edge is pulled back; partly off-screen or negative stays.
    if (Left > W)
        Left = Minus(W, Outer.width());
    if (Top > H)
        Top = Minus(H, Outer.height());
    Target.MoveMain(QPoint(Left, Top));
    ClampDialog(C.EditX, C.EditY, W, H);
    ClampDialog(C.OptX, C.OptY, W, H);
    ClampDialog(C.SoundX, C.SoundY, W, H);
    ClampDialog(C.AboutX, C.AboutY, W, H);
    Target.SetStoredCoords(C);

    // Every Event<n> key is read, in the order of n; a missing number is skipped, so a
    // hand-edited file with gaps or more than 100 events loses none of them.
    const QList<QPair<QString, QString>> Pairs = Ini.ReadSectionValues(EventsSection);
    struct TNumbered
    {
        QStringView Digits;
        const QString *Line;
    };
    std::vector<TNumbered> Lines;
    Lines.reserve(size_t(Pairs.size()));
    for (const auto &P : Pairs) {
        const QStringView Digits = EventNumber(P.first);
        if (!Digits.isEmpty())
            Lines.push_back({Digits, &P.second});
    }
    // Without leading zeros, a shorter number is the smaller one.
    std::stable_sort(Lines.begin(), Lines.end(), [](const TNumbered &A, const TNumbered &B) {
        return A.Digits.size() != B.Digits.size() ? A.Digits.size() < B.Digits.size() : A.Digits < B.Digits;
    });

    TAlarmPool &Pool = Target.EventPool();
    auto *List = new TAlarmList(CompareAlarmTimes);
    Target.SetItemList(List);
    int Dropped = 0;
    for (const TNumbered &N : Lines) {
        TAlarm *Alarm = Pool.Create();
        try {
            ParseEventLine(*N.Line, Target.CurrentTimeOfDay(), *Alarm);
        } catch (...) {
            Pool.Retire(Alarm);
            qCInfo(lcSettings) << "load stopped at Event" << N.Digits << "of" << Path;
            throw;
        }
        // The list holds one event per time of day: the first line keeps it, a later line
        // with the same time is dropped (never handed to the list, whose scroll range
        // would count it).
        int32_t Position = 0;
        if (List->FindPosition(Alarm, Position)) {
            Pool.Retire(Alarm);
            ++Dropped;
            continue;
        }
        Target.AddItem(Alarm);
    }
    qCInfo(lcSettings) << "loaded" << Path << List->Count() << "events," << Dropped
                       << "dropped for a time already taken";
}

void SaveSettings(TSettingsTarget &Target, const QString &Path)
{
    TIniFile Ini(Path);

    const TSoundSettings Sound = Target.GetSound();
    Ini.WriteInteger(SoundSection, QStringLiteral("Tone1"), Sound.Tone1);
    Ini.WriteInteger(SoundSection, QStringLiteral("Tone2"), Sound.Tone2);
    Ini.WriteInteger(SoundSection, QStringLiteral("Duration"), Sound.Duration);

    // MenuVisible is not stored: it follows TitleVisible at the next start.
    const TAppearanceSettings Look = Target.GetAppearance();
    Ini.WriteBool(AppearanceSection, QStringLiteral("TitleVisible"), Look.TitleVisible);
    Ini.WriteBool(AppearanceSection, QStringLiteral("StartMinimized"), Look.StartMinimized);
    Ini.WriteInteger(AppearanceSection, QStringLiteral("MainWindowColor"),
                     static_cast<int32_t>(Look.MainWindowColor));
    WriteFont(Ini, MainFontKeys, Look.MainFont);
    Ini.WriteInteger(AppearanceSection, QStringLiteral("ListColor"), static_cast<int32_t>(Look.ListColor));
    WriteFont(Ini, ListFontKeys, Look.ListFont);

    // Where the windows are now: a dialog moved during the run is saved where it was left.
    const QPoint Main = Target.MainGeometry().topLeft();
    Ini.WriteInteger(CoordsSection, QStringLiteral("MainX"), Main.x());
    Ini.WriteInteger(CoordsSection, QStringLiteral("MainY"), Main.y());
    const TDialogCoords P = Target.GetDialogPositions();
    Ini.WriteInteger(CoordsSection, QStringLiteral("EditX"), P.EditX);
    Ini.WriteInteger(CoordsSection, QStringLiteral("EditY"), P.EditY);
    Ini.WriteInteger(CoordsSection, QStringLiteral("OptX"), P.OptX);
    Ini.WriteInteger(CoordsSection, QStringLiteral("OptY"), P.OptY);
    Ini.WriteInteger(CoordsSection, QStringLiteral("SoundX"), P.SoundX);
    Ini.WriteInteger(CoordsSection, QStringLiteral("SoundY"), P.SoundY);
    Ini.WriteInteger(CoordsSection, QStringLiteral("AboutX"), P.AboutX);
    Ini.WriteInteger(CoordsSection, QStringLiteral("AboutY"), P.AboutY);

    // Persistent events only, numbered in list order. Past Event99 the numbers simply go
    // on: the loader reads every Event<n>, so no event is left out.
    Ini.EraseSection(EventsSection);
    int K = 0;
    const TAlarmList *List = Target.ItemList();
    const int32_t Count = List ? List->Count() : 0;
    for (int32_t I = 0; I < Count; ++I) {
        const TAlarm *Alarm = List->Get(I);
        if (!(Alarm->Flags & TAlarm::Persistent))
            continue;
        Ini.WriteString(EventsSection, EventKey + QString::number(K), FormatEventLine(*Alarm));
        ++K;
    }

    // The whole file at once: a failure leaves the old file and the events untouched.
    Ini.UpdateFile();
}
