// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Settings.h"

#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/RepeatSection.h"
#include "core/Snooze.h"
#include "core/Text.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString SoundSection = QStringLiteral("Sound");
const QString AppearanceSection = QStringLiteral("Appearance");
const QString CoordsSection = QStringLiteral("Coords");
const QString AlarmSection = QStringLiteral("Alarm");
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

// A time field is eight characters, "hh:mm:ss", as the save writes it. A hand-edited file
// may hold a shorter one ("7:45:00", "7:45") that a blank ends. Gives the field's length
// with Value set, or -1 when no time can be read there.
constexpr qsizetype TimeFieldWidth = 8;

qsizetype TimeFieldLength(const QString &Text, TDateTime &Value)
{
    const auto Read = [&](qsizetype Length) {
        try {
            Value = ParseTimeText(Text.left(Length));
            return true;
        } catch (const EConvertError &) {
            return false;
        }
    };
    const bool Whole = Read(TimeFieldWidth);
    if (Whole && (Text.size() <= TimeFieldWidth || Text[TimeFieldWidth] == QLatin1Char(' ')))
        return TimeFieldWidth;
    for (qsizetype Length = std::min(Text.size(), TimeFieldWidth) - 1; Length > 0; --Length)
        if (Text[Length] == QLatin1Char(' ') && Read(Length))
            return Length;
    // Eight characters that read as a time, whatever follows them.
    return Whole ? TimeFieldWidth : -1;
}

void ClampDialog(int32_t &X, int32_t &Y, int32_t W, int32_t H)
{
    if (X > W)
        X = Minus(W, DialogWidth);
    if (Y > H)
        Y = Minus(H, DialogHeight);
}

// The box lists this many lines; the log has them all.
constexpr qsizetype MaxLinesShown = 20;
constexpr qsizetype MaxLineShown = 100;

QString NotKeptEntry(const QString &Line, const QString &Why)
{
    const QString Shown =
        Line.size() > MaxLineShown ? LeftCharacters(Line, MaxLineShown) + QStringLiteral("...") : Line;
    return Shown + QStringLiteral(" (") + Why + QLatin1Char(')');
}

QString EventsEntry(const QString &Key, const QString &Value)
{
    return QStringLiteral("[Events] ") + Key + QLatin1Char('=') + Value;
}

// The old bytes beside the file, replacing an older backup, with the file's permissions.
void WriteBackup(const QByteArray &Bytes, const QString &Path)
{
    const QString Backup = SettingsBackupPath(Path);
    QSaveFile F(Backup);
    const QFileDevice::Permissions Mode = QFile::permissions(Path);
    const bool Ok = F.open(QIODevice::WriteOnly) && (!Mode || F.setPermissions(Mode)) &&
                    F.write(Bytes) == Bytes.size() && F.flush() && F.commit();
    if (!Ok) {
        qCWarning(lcSettings) << "cannot write" << Backup << F.errorString() << "; not saving" << Path;
        throw EBackupError(Backup, QFileInfo(Path).absoluteFilePath());
    }
    qCInfo(lcSettings) << "kept the old" << Path << "as" << Backup;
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

bool ParseEventLine(const QString &Line, TDateTime Now, TAlarm &Alarm)
{
    Alarm.Flags = 0;
    Alarm.DoneByTime = false;
    Alarm.Time = 0;
    Alarm.Period = 0;
    Alarm.Message.clear();
    const qsizetype TimeLength = TimeFieldLength(Line, Alarm.Time);
    if (TimeLength < 0)
        return false;
    // The fields after a short time stand where they would after eight characters.
    const QString Fields = TimeLength == TimeFieldWidth ? Line : FormatTimeText(Alarm.Time) + Line.mid(TimeLength);
    Alarm.Next = Alarm.Time;
    if (IsOne(Fields, 10))
        Alarm.Flags |= TAlarm::Silent;
    if (IsOne(Fields, 12))
        Alarm.Flags |= TAlarm::TillClosed;
    // Passed already today: it waits for tomorrow's re-arming instead of firing at start-up.
    Alarm.DoneByTime = Now >= Alarm.Time;
    if (Alarm.DoneByTime)
        Alarm.Flags |= TAlarm::DoneToday;
    Alarm.Flags |= TAlarm::Persistent;
    if (IsOne(Fields, 14)) {
        Alarm.Flags |= TAlarm::Periodic;
        const QString Rest = Fields.mid(15);
        const qsizetype PeriodLength = TimeFieldLength(Rest, Alarm.Period);
        if (PeriodLength < 0)
            Alarm.SetPeriodText(Rest.left(TimeFieldWidth)); // raises the conversion error
        if (Rest.size() > PeriodLength)
            Alarm.Message = LeftCharacters(Rest.mid(PeriodLength + 1), MessageLength);
    } else if (Fields.size() >= 16) {
        Alarm.Message = LeftCharacters(Fields.mid(15), MessageLength);
    }
    // Blanks at the end of a message do not come back: the file's reader trims every
    // value, as INI readers do, and so does the cut at 255 characters (a save and a load
    // then give the same line). Blanks inside and in front of the message are kept.
    Alarm.Message = WithoutTrailingBlanks(std::move(Alarm.Message));
    return true;
}

void LoadSettings(TSettingsTarget &Target, const QString &Path, TSettingsLoadReport *Report)
{
    // The far edges of the full-screen client area: with its origin at (0, 0), its width
    // and height.
    const QRect Screen = Target.ScreenArea();
    const int32_t W = Screen.x() + Screen.width();
    const int32_t H = Screen.y() + Screen.height();
    const TIniFile Ini(Path);
    TSettingsLoadReport Own;
    TSettingsLoadReport &R = Report ? *Report : Own;
    R = {};
    R.Path = Ini.FileName();
    R.Original = Ini.OriginalBytes();
    R.ReadError = Ini.ReadError();
    R.ConvertedFrom = Ini.ConvertedFrom();
    for (const TIniFile::TLine &L : Ini.MalformedLines())
        R.NotKept << NotKeptEntry(QStringLiteral("Line %1: ").arg(L.Number) + L.Text.trimmed(),
                                  L.Text.trimmed().startsWith(QLatin1Char('['))
                                      ? QStringLiteral("left out: a section name without its \"]\"")
                                      : QStringLiteral("left out: not a section, key or comment"));
    for (const TIniFile::TLine &L : Ini.NulLines())
        R.NotKept << NotKeptEntry(QStringLiteral("Line %1: ").arg(L.Number) + L.Text.trimmed(),
                                  QStringLiteral("a NUL byte read as a blank"));
    for (const TIniFile::TLine &L : Ini.RepeatedSections())
        R.NotKept << NotKeptEntry(QStringLiteral("Line %1: ").arg(L.Number) + L.Text.trimmed(),
                                  QStringLiteral("a second section of that name: its keys are saved in the first"));
    // Whatever way the load ends, the report is complete and logged.
    struct TFinish
    {
        const TIniFile &Ini;
        TSettingsLoadReport &R;
        ~TFinish()
        {
            for (const auto &[Entry, Why] : Ini.ChangedValues())
                R.NotKept << NotKeptEntry(Entry, Why);
            for (const QString &V : Ini.UnreadableValues())
                R.NotKept << NotKeptEntry(V, QStringLiteral("not a number: the default is used"));
            R.BackupPending = !R.NotKept.isEmpty() || !R.ConvertedFrom.isEmpty();
            for (const QString &E : R.NotKept)
                qCInfo(lcSettings).noquote() << "not kept as written:" << E;
            if (R.BackupPending)
                qCInfo(lcSettings).noquote()
                    << "the next save first keeps" << R.Path << "as" << SettingsBackupPath(R.Path);
        }
    } Finish{Ini, R};

    TSoundSettings Sound;
    Sound.Tone1 = static_cast<uint16_t>(Ini.ReadInteger(SoundSection, QStringLiteral("Tone1"), 300));
    Sound.Tone2 = static_cast<uint16_t>(Ini.ReadInteger(SoundSection, QStringLiteral("Tone2"), 600));
    Sound.Duration = Ini.ReadInteger(SoundSection, QStringLiteral("Duration"), 5);
    Sound.SoundFile = Ini.ReadString(SoundSection, QStringLiteral("SoundFile"), QString());
    Sound.Volume = Ini.ReadInteger(SoundSection, QStringLiteral("Volume"), 100);
    Sound.FadeIn = Ini.ReadBool(SoundSection, QStringLiteral("FadeIn"), false);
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

    TAlarmSettings Answer;
    Answer.Snooze = Ini.ReadInteger(AlarmSection, QStringLiteral("Snooze"), 0);
    if (Answer.Snooze != 0 && !IsSnoozeLength(Answer.Snooze)) {
        R.NotKept << NotKeptEntry(QStringLiteral("[Alarm] Snooze=%1").arg(Answer.Snooze),
                                  QStringLiteral("not 1 to %1 minutes: snooze is off").arg(SnoozeMaxMinutes));
        Answer.Snooze = 0;
    }
    Target.SetAlarm(Answer);

    // Every Event<n> key is read, in the order of n; a missing number is skipped, so a
    // hand-edited file with gaps or more than 100 events loses none of them.
    QList<QPair<QString, QString>> Shadowed;
    const QList<QPair<QString, QString>> Pairs = Ini.ReadSectionValues(EventsSection, &Shadowed);
    // The section is written anew: a second key of one name would be gone.
    for (const auto &P : Shadowed)
        R.NotKept << NotKeptEntry(EventsEntry(P.first, P.second),
                                  QStringLiteral("left out: a key of that name above"));
    struct TNumbered
    {
        QStringView Digits;
        const QString *Line;
        const QString *Key; // as the file spells it
    };
    std::vector<TNumbered> Lines;
    Lines.reserve(size_t(Pairs.size()));
    for (const auto &P : Pairs) {
        const QStringView Digits = EventNumber(P.first);
        if (!Digits.isEmpty())
            Lines.push_back({Digits, &P.second, &P.first});
        else
            R.NotKept << NotKeptEntry(EventsEntry(P.first, P.second),
                                      QStringLiteral("left out: not an event key"));
    }
    // Without leading zeros, a shorter number is the smaller one.
    std::stable_sort(Lines.begin(), Lines.end(), [](const TNumbered &A, const TNumbered &B) {
        return A.Digits.size() != B.Digits.size() ? A.Digits.size() < B.Digits.size() : A.Digits < B.Digits;
    });

    // The rules of the events that do not run every day, by the events' times.
    TRepeatSection::TNotKept RulesNotKept;
    TRepeatSection Rules(Ini, RulesNotKept);
    const auto ReportRules = [&] {
        Rules.ReportUnused(RulesNotKept);
        for (const auto &[Line, Why] : RulesNotKept)
            R.NotKept << NotKeptEntry(Line, Why);
    };

    TAlarmPool &Pool = Target.EventPool();
    auto *List = new TAlarmList(CompareAlarmTimes);
    Target.SetItemList(List);
    int Dropped = 0;
    for (auto N = Lines.begin(); N != Lines.end(); ++N) {
        const QString Key = EventKey + N->Digits.toString();
        TAlarm *Alarm = Pool.Create();
        bool Read = false;
        try {
            Read = ParseEventLine(*N->Line, Target.CurrentTimeOfDay(), *Alarm);
        } catch (const std::exception &E) {
            Pool.Retire(Alarm);
            qCInfo(lcSettings) << "load stopped at Event" << N->Digits << "of" << Path;
            R.NotKept << NotKeptEntry(EventsEntry(Key, *N->Line),
                                      QStringLiteral("not read: ") + ErrorText(E));
            for (auto Rest = N + 1; Rest != Lines.end(); ++Rest)
                R.NotKept << NotKeptEntry(EventsEntry(EventKey + Rest->Digits.toString(), *Rest->Line),
                                          QStringLiteral("not read: a line above stopped the load"));
            ReportRules();
            throw;
        }
        // No time, no event: at 00:00:00 it would ring at midnight, and be saved so.
        if (!Read) {
            R.NotKept << NotKeptEntry(EventsEntry(Key, *N->Line),
                                      QStringLiteral("left out: ") +
                                          EConvertError(N->Line->left(TimeFieldWidth)).Message());
            Pool.Retire(Alarm);
            ++Dropped;
            continue;
        }
        // The list holds one event per time of day: the first line keeps it, a later line
        // with the same time is dropped (never handed to the list, whose scroll range
        // would count it).
        int32_t Position = 0;
        if (List->FindPosition(Alarm, Position)) {
            R.NotKept << NotKeptEntry(EventsEntry(Key, *N->Line),
                                      QStringLiteral("left out: a line above has the time ") +
                                          Alarm->GetTimeText());
            Pool.Retire(Alarm);
            ++Dropped;
            continue;
        }
        // A line the save would write otherwise: an unreadable time, a cut message, flags
        // written in another way.
        const QString Saved = WithoutTrailingBlanks(FormatEventLine(*Alarm));
        if (Saved != *N->Line)
            R.NotKept << NotKeptEntry(EventsEntry(Key, *N->Line),
                                      N->Line->startsWith(Saved)
                                          ? QStringLiteral("the message is cut after 255 characters")
                                          : QStringLiteral("read as ") + Saved);
        // Comments above an event's line go with the event, wherever the save puts it.
        Alarm->Comment = Ini.KeyComment(EventsSection, *N->Key);
        Rules.Apply(*Alarm, Target.CurrentDate(), Target.CurrentTimeOfDay());
        Target.AddItem(Alarm);
    }
    ReportRules();
    qCInfo(lcSettings) << "loaded" << Path << List->Count() << "events," << Dropped
                       << "dropped (no time, or a time already taken)";
}

namespace {

// With TextOnly, the text the save would write goes there instead, and no file is touched.
void Save(TSettingsTarget &Target, const QString &Path, TSettingsLoadReport *Report, QByteArray *TextOnly)
{
    TIniFile Ini(Path);
    if (!TextOnly && Report && Report->BackupPending)
        WriteBackup(Report->Original, Path);

    const TSoundSettings Sound = Target.GetSound();
    Ini.WriteInteger(SoundSection, QStringLiteral("Tone1"), Sound.Tone1);
    Ini.WriteInteger(SoundSection, QStringLiteral("Tone2"), Sound.Tone2);
    Ini.WriteInteger(SoundSection, QStringLiteral("Duration"), Sound.Duration);
    // The sound of one's own is written once it is set or the file has it: a file from
    // before it, with the tones unchanged, is saved as it was.
    const TSoundSettings Tones;
    const auto Has = [&Ini](const QString &Key) { return Ini.ValueExists(SoundSection, Key); };
    if (Sound.SoundFile != Tones.SoundFile || Has(QStringLiteral("SoundFile")))
        Ini.WriteString(SoundSection, QStringLiteral("SoundFile"), Sound.SoundFile);
    if (Sound.Volume != Tones.Volume || Has(QStringLiteral("Volume")))
        Ini.WriteInteger(SoundSection, QStringLiteral("Volume"), Sound.Volume);
    if (Sound.FadeIn != Tones.FadeIn || Has(QStringLiteral("FadeIn")))
        Ini.WriteBool(SoundSection, QStringLiteral("FadeIn"), Sound.FadeIn);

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

    // Written once snooze is on or the file has it: a file from before it is saved as it was.
    const TAlarmSettings Answer = Target.GetAlarm();
    if (Answer.Snooze != TAlarmSettings().Snooze || Ini.ValueExists(AlarmSection, QStringLiteral("Snooze")))
        Ini.WriteInteger(AlarmSection, QStringLiteral("Snooze"), Answer.Snooze);

    // The rules just before the events, which stay the last section.
    TRepeatSection::Write(Ini, Target.ItemList());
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
        Ini.WriteString(EventsSection, EventKey + QString::number(K), FormatEventLine(*Alarm), Alarm->Comment);
        ++K;
    }

    if (TextOnly) {
        *TextOnly = Ini.Text();
        return;
    }
    // The whole file at once: a failure leaves the old file and the events untouched.
    Ini.UpdateFile();
    if (Report)
        Report->BackupPending = false;
}

} // namespace

void SaveSettings(TSettingsTarget &Target, const QString &Path, TSettingsLoadReport *Report)
{
    Save(Target, Path, Report, nullptr);
}

QByteArray SettingsText(TSettingsTarget &Target, const QString &Path)
{
    QByteArray Text;
    Save(Target, Path, nullptr, &Text);
    return Text;
}

QString SettingsBackupPath(const QString &Path)
{
    return QFileInfo(Path).absoluteFilePath() + QStringLiteral(".bak");
}

QString SettingsReportText(const TSettingsLoadReport &Report)
{
    if (Report.NotKept.isEmpty() && Report.ConvertedFrom.isEmpty())
        return {};
    QString Text;
    if (!Report.NotKept.isEmpty()) {
        Text +=
            QStringLiteral("These lines of the settings file %1 could not be kept as they are written:\n\n")
                .arg(Report.Path);
        const qsizetype Shown = std::min<qsizetype>(Report.NotKept.size(), MaxLinesShown);
        for (qsizetype I = 0; I < Shown; ++I)
            Text += QStringLiteral("\u2022 ") + Report.NotKept[I] + QLatin1Char('\n');
        if (Report.NotKept.size() > Shown)
            Text += QStringLiteral("\u2022 and %1 more lines\n").arg(Report.NotKept.size() - Shown);
        Text += QLatin1Char('\n');
    }
    if (!Report.ConvertedFrom.isEmpty())
        Text += QStringLiteral("The settings file %1 is %2 text; it is saved as UTF-8.\n\n")
                    .arg(Report.Path, Report.ConvertedFrom);
    Text += QStringLiteral("The file as it is now is kept as %1 when the settings are next saved.")
                .arg(SettingsBackupPath(Report.Path));
    return Text;
}

QString SettingsReadErrorText(const TSettingsLoadReport &Report)
{
    if (Report.ReadError.isEmpty())
        return {};
    return QStringLiteral("The settings file %1 cannot be read: %2.\n\n"
                          "Kestrun starts with the default settings and no stored events, and leaves the file "
                          "as it is: saving fails until it can be read again.")
        .arg(Report.Path, Report.ReadError);
}
