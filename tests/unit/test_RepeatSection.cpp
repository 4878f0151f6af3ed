// SPDX-License-Identifier: GPL-3.0-or-later
// The events' rules in the settings file: the "Repeat" section, just before "Events".
#include "core/Repeat.h"
#include "core/Settings.h"
#include "support/FakeClock.h"
#include "support/FakeSettingsTarget.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

constexpr TDateTime Friday = 46381; // 2026-12-25

class RepeatFile : public testing::Test
{
protected:
    QTemporaryDir Dir;
    // Members are built in the order of their declaration, so Dir must stay above Path, which is
    // made from it. Dir also removes the folder, with the file in it, when the test ends.
    QString Path = Dir.filePath(QStringLiteral("Kestrun.ini"));

    // The file is closed, and so written out, when F leaves scope, before the test loads it. A
    // failed open ends just Put, not the test that called it.
    void Put(const QByteArray &Bytes)
    {
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        F.write(Bytes);
    }
    // An empty Where means Path. A file that cannot be opened reads as empty, the same as a file
    // with nothing in it.
    QByteArray Get(const QString &Where = {}) const
    {
        QFile F(Where.isEmpty() ? Path : Where);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
    // The file's text from its "[Repeat]" line on.
    QString Tail() const
    {
        const QString Text = QString::fromUtf8(Get());
        const qsizetype At = Text.indexOf(QLatin1String("[Repeat]"));
        // Without the check for -1, mid would return the whole text, and a missing section would
        // look like content.
        return At < 0 ? QString() : Text.mid(At);
    }
    // Today and Now are set before LoadSettings, because the load works out from them which events
    // rest and which are late. An exception from the load passes through to the test.
    static void Load(TFakeSettingsTarget &T, const QString &Path, TSettingsLoadReport *Report = nullptr,
                     TDateTime Now = Hms(12, 0))
    {
        T.Today = Friday;
        T.Now = Now;
        LoadSettings(T, Path, Report);
    }
};

// Rules are keyed by time, not by event number: 08:00:00 has no key here, so that event is daily.
// The mixed case of the names shows whether a save brings them to one form.
const QByteArray WithRules = "[Sound]\nTone1=300\n"
                             "[Repeat]\n"
                             "07:30:00=mon,Tue,WED,thu,fri\n"
                             "09:00:00=2027-01-15\n"
                             "10:00:00=Sat,Sun\n"
                             "[Events]\n"
                             "Event0=07:30:00 0 0 0 work\n"
                             "Event1=08:00:00 0 0 0 daily\n"
                             "Event2=09:00:00 1 0 0 dentist\n"
                             "Event3=10:00:00 0 0 1 00:30:00 weekend\n";

} // namespace

TEST_F(RepeatFile, RulesLoadByTheEventsTimesAndComeBackJustBeforeTheEvents)
{
    Put(WithRules);
    TFakeSettingsTarget T;
    TSettingsLoadReport Report;
    Load(T, Path, &Report);
    EXPECT_TRUE(Report.NotKept.isEmpty()) << Report.NotKept.join('\n').toStdString();
    ASSERT_EQ(T.ItemCount(), 4);
    EXPECT_EQ(T.GetItem(0)->Rule, TRepeatRule::Weekly(0x1f));
    EXPECT_EQ(T.GetItem(1)->Rule, TRepeatRule::Daily());
    EXPECT_EQ(FormatRepeatRule(T.GetItem(2)->Rule), "2027-01-15");
    EXPECT_EQ(T.GetItem(3)->Rule, TRepeatRule::Weekly(TRepeatRule::Saturday | TRepeatRule::Sunday));
    // On a Friday: the weekend event and the January one rest.
    EXPECT_THAT((std::vector<bool>{T.GetItem(0)->RestsToday, T.GetItem(1)->RestsToday,
                                   T.GetItem(2)->RestsToday, T.GetItem(3)->RestsToday}),
                ElementsAre(false, false, true, true));

    SaveSettings(T, Path, &Report);
    // Daily events write no rule; names in week order, as written; the section right
    // before the events, which stay the last one; the event lines as they were.
    EXPECT_EQ(Tail(), "[Repeat]\n07:30:00=Mon,Tue,Wed,Thu,Fri\n09:00:00=2027-01-15\n10:00:00=Sat,Sun\n\n"
                      "[Events]\nEvent0=07:30:00 0 0 0 work\nEvent1=08:00:00 0 0 0 daily\n"
                      "Event2=09:00:00 1 0 0 dentist\nEvent3=10:00:00 0 0 1 00:30:00 weekend\n");
    // The section was in the file already, so the save has to replace it; adding another would
    // leave two.
    EXPECT_EQ(QString::fromUtf8(Get()).count(QLatin1String("[Repeat]")), 1);

    // Load, save, load, save: the same bytes.
    const QByteArray Saved = Get();
    // Loading into a fresh target means that all it saves came from the file, so equal bytes show
    // that nothing was lost on the way.
    TFakeSettingsTarget Back;
    Load(Back, Path);
    for (int32_t I = 0; I < T.ItemCount(); ++I)
        EXPECT_EQ(Back.GetItem(I)->Rule, T.GetItem(I)->Rule) << I;
    SaveSettings(Back, Path);
    EXPECT_EQ(Get(), Saved);
}

TEST_F(RepeatFile, NoRulesNoSection)
{
    // The section is present but empty, so the save has to take it out, not merely refrain from
    // writing one.
    Put("[Repeat]\n[Events]\nEvent0=07:30:00 0 0 0 a\n");
    TFakeSettingsTarget T;
    Load(T, Path);
    SaveSettings(T, Path);
    EXPECT_FALSE(QString::fromUtf8(Get()).contains(QLatin1String("[Repeat]")));
}

TEST_F(RepeatFile, OnlyPersistentEventsWriteTheirRules)
{
    TFakeSettingsTarget T;
    TAlarm *Kept = T.Add(Hms(7, 0), TAlarm::Persistent, QStringLiteral("kept"));
    Kept->Rule = TRepeatRule::Weekly(TRepeatRule::Monday);
    // Flags of 0 lack Persistent, so neither the event line nor its rule is written. A rule stored
    // without its event would be reported as left out at the next load.
    TAlarm *Gone = T.Add(Hms(8, 0), 0, QStringLiteral("not stored"));
    Gone->Rule = TRepeatRule::Weekly(TRepeatRule::Tuesday);
    SaveSettings(T, Path);
    EXPECT_EQ(Tail(), "[Repeat]\n07:00:00=Mon\n\n[Events]\nEvent0=07:00:00 0 0 0 kept\n");
}

TEST_F(RepeatFile, RulesThatCannotBeKeptAreReportedAndKeptInTheBackup)
{
    // The rule of an event that is gone, rules that cannot be read, a key that is no time,
    // and two keys for one time.
    const QByteArray File = "[Repeat]\n"
                            "06:00:00=Mon\n"
                            "07:30:00=Mon,Funday\n"
                            "noon=Sat\n"
                            "8:00=Sat\n"
                            "08:00:00=Sun\n"
                            "09:00:00=2027-02-30\n"
                            "[Events]\n"
                            "Event0=07:30:00 0 0 0 work\n"
                            "Event1=08:00:00 0 0 0 weekend\n"
                            "Event2=09:00:00 0 0 0 dated\n";
    Put(File);
    TFakeSettingsTarget T;
    TSettingsLoadReport Report;
    Load(T, Path, &Report);
    ASSERT_EQ(T.ItemCount(), 3);
    // An event whose rule could not be read runs every day; the first key for a time wins.
    EXPECT_EQ(T.GetItem(0)->Rule, TRepeatRule::Daily());
    EXPECT_EQ(T.GetItem(1)->Rule, TRepeatRule::Weekly(TRepeatRule::Saturday));
    EXPECT_EQ(T.GetItem(2)->Rule, TRepeatRule::Daily());
    EXPECT_THAT(Report.NotKept.join('\n').toStdString(),
                testing::AllOf(HasSubstr("[Repeat] 07:30:00=Mon,Funday (not read:"),
                               HasSubstr("[Repeat] noon=Sat (left out: the key is not an event's time)"),
                               HasSubstr("[Repeat] 08:00:00=Sun (left out: a rule for that time above)"),
                               HasSubstr("[Repeat] 09:00:00=2027-02-30 (not read:"),
                               HasSubstr("[Repeat] 06:00:00=Mon (left out: no event at that time)")));
    // Of the six keys one is used, 8:00=Sat. The other five are reported, 08:00:00=Sun among them
    // because it means the same time as 8:00.
    EXPECT_EQ(Report.NotKept.size(), 5);
    EXPECT_TRUE(Report.BackupPending);
    SaveSettings(T, Path, &Report);
    // The backup holds the file as it was before this save, byte for byte, so the five unused
    // lines can still be found there. In the new text 8:00 is written in full as 08:00:00.
    EXPECT_EQ(Get(SettingsBackupPath(Path)), File);
    EXPECT_THAT(Tail().toStdString(), testing::StartsWith("[Repeat]\n08:00:00=Sat\n\n[Events]\n"));
}

TEST_F(RepeatFile, ALoadStoppedByABadPeriodStillNamesTheRulesItDidNotUse)
{
    Put("[Repeat]\n07:00:00=Mon\n09:00:00=Tue\n"
        "[Events]\nEvent0=07:00:00 0 0 0 a\nEvent1=08:00:00 0 0 1 xx:yy:zz b\nEvent2=09:00:00 0 0 0 c\n");
    TFakeSettingsTarget T;
    TSettingsLoadReport Report;
    // The throw comes at Event1, after Event0 was added with its rule and before Event2 is
    // reached. The 09:00 rule thus has no event to go to, and the report must be filled in even
    // though the load ends in an exception.
    EXPECT_ANY_THROW(Load(T, Path, &Report));
    EXPECT_EQ(T.ItemCount(), 1);
    EXPECT_EQ(T.GetItem(0)->Rule, TRepeatRule::Weekly(TRepeatRule::Monday));
    EXPECT_THAT(Report.NotKept.join('\n').toStdString(), HasSubstr("[Repeat] 09:00:00=Tue (left out"));
}

TEST_F(RepeatFile, DatedEventsMissedWhileNotRunningAreLateAtStart)
{
    Put("[Repeat]\n07:30:00=2026-12-24\n08:00:00=2026-12-25\n13:00:00=2026-12-25\n14:00:00=2026-12-26\n"
        "[Events]\nEvent0=07:30:00 0 0 0 yesterday\nEvent1=08:00:00 0 0 0 this morning\n"
        "Event2=13:00:00 0 0 0 this afternoon\nEvent3=14:00:00 0 0 0 tomorrow\n");
    TFakeSettingsTarget T;
    Load(T, Path);
    ASSERT_EQ(T.ItemCount(), 4);
    // The order is Late, RestsToday, DoneToday, Next. At noon on the 25th, Next is 0 for both
    // missed events, whether missed yesterday or four hours ago; 13:00 is still ahead, and the
    // event for the 26th rests.
    const auto State = [&](int32_t I) {
        const TAlarm *A = T.GetItem(I);
        return std::tuple(A->Late, A->RestsToday, bool(A->Flags & TAlarm::DoneToday), A->Next);
    };
    EXPECT_EQ(State(0), std::tuple(true, false, false, 0.0));
    EXPECT_EQ(State(1), std::tuple(true, false, false, 0.0));
    EXPECT_EQ(State(2), std::tuple(false, false, false, Hms(13, 0)));
    EXPECT_EQ(State(3), std::tuple(false, true, false, Hms(14, 0)));
}
