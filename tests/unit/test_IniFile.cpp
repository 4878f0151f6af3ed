// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Errors.h"
#include "core/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::Pair;

namespace {

// Gives each test its own temporary folder and INI path, so that nothing written by one is seen by
// another. The usual course is to Put raw bytes, read them through a TIniFile, change values, call
// UpdateFile and compare Get with the exact bytes expected. Many tests then open the result with a
// second TIniFile, since a saved file must read back the same and settle into a stable layout. The
// IniFileParse tests need no file and call the static functions directly.
class IniFileTest : public testing::Test
{
protected:
    QTemporaryDir Dir;
    // Built from Dir, so it has to be declared after it: members are initialized in order of
    // declaration.
    QString Path = Dir.filePath(QStringLiteral("Kestrun.ini"));

    void Put(const QByteArray &Bytes)
    {
        // Opened without text mode, so CR LF and NUL bytes reach the disk as given. WriteOnly
        // empties an existing file first.
        QFile F(Path);
        // A failure here leaves only this helper, not the test that called it.
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
    }
    QByteArray Get()
    {
        QFile F(Path);
        // A function that returns a value cannot use ASSERT_TRUE, so a file that will not open
        // shows up as empty bytes.
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
};

struct TIntCase
{
    const char *Text;
    bool Ok;
    // Looked at only when Ok is true.
    int32_t Value;
};

} // namespace

TEST(IniFileParse, IntegersAsTheFileWritesAndReadsThem)
{
    // Decimal must fit a signed 32-bit number, but hexadecimal may use all 32 bits and wraps:
    // 0xFFFFFFFF reads as -1 and 0x100000000 is refused. Leading zeros do not count towards that
    // limit. Blanks are allowed before the number and not after it, and a sign goes before the
    // prefix: "-$10" is -16, "0x-5" is nothing.
    const TIntCase Cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"   42", true, 42},
        {"+7", true, 7},
        {"-5", true, -5},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"-2147483633", true, int32_t(0x8000000Fu)},
        {"0xFF", true, 255},
        {"0XfF", true, 255},
        {"$FF", true, 255},
        {"$00ff", true, 255},
        {"-$10", true, -16},
        {"0xFFFFFFFF", true, -1},
        {"0x8000000F", true, int32_t(0x8000000Fu)},
        {"0x0000000000FF", true, 255},
        {"", false, 0},
        {"   ", false, 0},
        {"abc", false, 0},
        {"12abc", false, 0},
        {"1 2", false, 0},
        {"12 ", false, 0},
        {"- 5", false, 0},
        {"--5", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {"0x100000000", false, 0},
        {"$FFFFFFFFF", false, 0},
        {"0x-5", false, 0},
        {"FF", false, 0},
        {"1e3", false, 0},
        {"x10", false, 0},
    };
    for (const TIntCase &C : Cases) {
        // No case expects 12345, so a parser that reports success without setting the value is
        // caught.
        int32_t V = 12345;
        EXPECT_EQ(TIniFile::ParseInteger(QString::fromLatin1(C.Text), V), C.Ok) << C.Text;
        if (C.Ok) {
            EXPECT_EQ(V, C.Value) << C.Text;
        }
    }
    int32_t V = 0;
    // U+0663 is the Arabic-Indic digit three, which Unicode digit tests such as QChar::isDigit
    // accept.
    EXPECT_FALSE(TIniFile::ParseInteger(QStringLiteral("\u0663"), V)) << "only ASCII digits";
}

TEST(IniFileParse, NormalizeKeepsUtf8AndReadsOtherLinesAsWindows1252)
{
    // One line each: UTF-8, Windows-1252, UTF-8 again, CR LF kept as it stands.
    const QByteArray Raw = "a=Caf\xC3\xA9\r\nb=Caf\xE9 \x80 \x93q\x94\r\nc=\xE2\x82\xAC\n";
    // The choice is made line by line: the lone E9 in the second line turns only that line into
    // Windows-1252, where 80 is the euro sign and 93 and 94 are curly quotes. The first and third
    // lines keep their bytes.
    EXPECT_EQ(
        QString::fromUtf8(TIniFile::NormalizeText(Raw)),
        QString::fromUtf8(
            "a=Caf\xC3\xA9\r\nb=Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D\r\nc=\xE2\x82\xAC\n"));
    // Overlong forms, surrogates and truncated sequences are not UTF-8.
    EXPECT_EQ(TIniFile::NormalizeText("\xC0\xAF"), "\xC3\x80\xC2\xAF");
    // Once refused as UTF-8, each byte stands for a character of its own: ED, A0 and 80 become an
    // accented i, a no-break space and the euro sign.
    EXPECT_EQ(TIniFile::NormalizeText("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xE2\x82\xAC");
    EXPECT_EQ(TIniFile::NormalizeText("x\xE2\x82"), "x\xC3\xA2\xE2\x80\x9A");
    // Byte-order mark dropped; NUL bytes become blanks so the rest of the file is read.
    EXPECT_EQ(TIniFile::NormalizeText(QByteArray("\xEF\xBB\xBFk=a\0b\n", 9)), "k=a b\n");
}

TEST_F(IniFileTest, MissingFileReadsDefaults)
{
    TIniFile Ini(Path);
    EXPECT_EQ(Ini.FileName(), Path);
    EXPECT_EQ(Ini.ReadString("S", "K", "dflt"), "dflt");
    EXPECT_EQ(Ini.ReadInteger("S", "K", 7), 7);
    EXPECT_TRUE(Ini.ReadBool("S", "K", true));
    EXPECT_TRUE(Ini.ReadSectionValues("S").isEmpty());
    EXPECT_FALSE(QFile::exists(Path)) << "reading creates nothing";
}

TEST_F(IniFileTest, ReadsNamesWithoutRegardToCaseFirstKeyWinning)
{
    Put("[Sound]\n"
        "TONE1 = 0x10\n"
        "tone1=99\n"
        "Flag=2\n"
        "Off=0\n"
        "Junk=twelve\n"
        "Empty=\n"
        "[sound]\n"
        "Late=1\n");
    TIniFile Ini(Path);
    // The first of two equal keys wins: TONE1 is 0x10, so 16, and the later tone1=99 is passed
    // over.
    EXPECT_EQ(Ini.ReadInteger("Sound", "Tone1", 0), 16);
    EXPECT_EQ(Ini.ReadInteger("SOUND", "tOnE1", 0), 16);
    EXPECT_EQ(Ini.ReadInteger("Sound", "Late", 0), 1) << "a repeated section adds to the first";
    // Any number but zero counts as true.
    EXPECT_TRUE(Ini.ReadBool("Sound", "Flag", false));
    EXPECT_FALSE(Ini.ReadBool("Sound", "Off", true));
    // A value that is no number gives the caller's default, here true for a bool and -3 for the
    // integer below.
    EXPECT_TRUE(Ini.ReadBool("Sound", "Junk", true));
    EXPECT_EQ(Ini.ReadInteger("Sound", "Junk", -3), -3);
    EXPECT_EQ(Ini.ReadInteger("Sound", "Empty", -4), -4);
    // The key is there, so its empty value is returned and not the default; as an integer the same
    // value falls back to -4.
    EXPECT_EQ(Ini.ReadString("Sound", "Empty", "d"), "");
    // Names keep the file's spelling and order. Empty is missing because keys without a value are
    // left out, and the second [sound] adds Late at the end.
    EXPECT_THAT(Ini.ReadSectionValues("sOuNd"),
                ElementsAre(Pair("TONE1", "0x10"), Pair("Flag", "2"), Pair("Off", "0"),
                            Pair("Junk", "twelve"), Pair("Late", "1")));
    QList<QPair<QString, QString>> Shadowed;
    // The optional list receives the repeated keys that lost to an earlier one, so the caller can
    // tell what was ignored.
    Ini.ReadSectionValues("Sound", &Shadowed);
    EXPECT_THAT(Shadowed, ElementsAre(Pair("tone1", "99")));
}

TEST_F(IniFileTest, StringsAreReadUpTo1023Characters)
{
    // K holds 1022 letters and one character that takes two UTF-16 units, 1024 in all. A cut at
    // 1023 would leave half a surrogate pair, so the whole character goes and 1022 remain.
    Put("[A]\nLong=" + QByteArray(2000, 'x') + "\n[B]\nK=" + QByteArray(1022, 'y') + "\xF0\x9F\x98\x80" +
        "\n");
    TIniFile Ini(Path);
    EXPECT_EQ(Ini.ReadString("A", "Long", ""), QString(1023, QLatin1Char('x')));
    // Reading a whole section keeps to the same limit as ReadString.
    EXPECT_EQ(Ini.ReadSectionValues("A").at(0).second.size(), 1023);
    // A character outside the BMP is not cut in half.
    EXPECT_EQ(Ini.ReadString("B", "K", ""), QString(1022, QLatin1Char('y')));
}

TEST_F(IniFileTest, WritesKeepForeignKeysCommentsAndOrder)
{
    const QByteArray Before = "; top of the file\n"
                              "\n"
                              "[Mine]\n"
                              "; why this value\n"
                              "old=1\n"
                              "foreign=keep me\n"
                              "\n"
                              "; section of someone else\n"
                              "[Other]\n"
                              "k=v\n"
                              "; the end\n";
    Put(Before);
    TIniFile Ini(Path);
    // The key is found as "old" but written with the caller's spelling, "OLD", at its old place;
    // the section header keeps the spelling of the file.
    Ini.WriteInteger("mine", "OLD", 2);
    // A new key goes after the last one of its section, before the blank line.
    Ini.WriteString("Mine", "new", "x");
    Ini.WriteBool("Third", "b", true);
    Ini.UpdateFile();
    // Two things move: a comment inside a section gets a blank line above it, and the new [Third]
    // is placed before the closing comment, which stays last.
    EXPECT_EQ(Get(), "; top of the file\n"
                     "\n"
                     "[Mine]\n"
                     "\n"
                     "; why this value\n"
                     "OLD=2\n"
                     "foreign=keep me\n"
                     "new=x\n"
                     "\n"
                     "; section of someone else\n"
                     "[Other]\n"
                     "k=v\n"
                     "\n"
                     "[Third]\n"
                     "b=1\n"
                     "\n"
                     "; the end\n");
    // The layout is stable: saving again changes nothing.
    const QByteArray Once = Get();
    // Nothing is changed between load and save here, so a difference could only come from the
    // layout.
    TIniFile Again(Path);
    Again.UpdateFile();
    EXPECT_EQ(Get(), Once);
}

TEST_F(IniFileTest, ErasedSectionIsWrittenAnewAtTheEndWithItsComment)
{
    Put("[A]\na=1\n; the events\n[List]\n; first\nE0=x\nE1=y\n[B]\nb=2\n");
    TIniFile Ini(Path);
    // The keys go at once, but the comment above the header is held in case the section is written
    // again.
    Ini.EraseSection("list");
    EXPECT_FALSE(Ini.SectionExists("List"));
    EXPECT_TRUE(Ini.ReadSectionValues("List").isEmpty());
    Ini.WriteString("List", "E0", "z");
    // [List] now stands after [B], with "; the events" above it. "; first" belonged to the erased
    // keys and is gone with them, as is E1.
    EXPECT_EQ(Ini.Text(), "[A]\na=1\n\n[B]\nb=2\n\n; the events\n[List]\nE0=z\n");

    // Erased and not written again: the section is gone.
    TIniFile Other(Path);
    // The file is still as Put left it, because Ini was never told to save; only its text was
    // looked at.
    Other.EraseSection("List");
    // Without a new write the comment above the header goes too.
    EXPECT_EQ(Other.Text(), "[A]\na=1\n\n[B]\nb=2\n");
}

TEST_F(IniFileTest, ValueCannotBreakItsLine)
{
    TIniFile Ini(Path);
    // CR, LF and NUL each become one blank, so the CR LF after "a" gives two. Otherwise a value
    // could end its line and start a section of its own. The NUL is added separately since a
    // string literal would be an awkward place for it.
    Ini.WriteString("S", "K", QStringLiteral("a\r\n[Evil]\nInjected=1\rb") + QChar(0) + QStringLiteral("c"));
    Ini.UpdateFile();
    EXPECT_EQ(Get(), "[S]\nK=a  [Evil] Injected=1 b c\n");
    TIniFile Back(Path);
    EXPECT_FALSE(Back.SectionExists("Evil"));
    EXPECT_EQ(Back.ReadString("S", "K", ""), "a  [Evil] Injected=1 b c");
}

TEST_F(IniFileTest, CrLfAndWindows1252FileReadsAndSavesAsUtf8)
{
    Put("[S]\r\nK=Gr\xFC\xDF \x80\r\nL=ok\r\n");
    TIniFile Ini(Path);
    EXPECT_EQ(Ini.ReadString("S", "K", ""), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"));
    EXPECT_EQ(Ini.ReadString("S", "L", ""), "ok");
    // Saving writes the whole file in UTF-8 with LF line ends even though no value was set.
    Ini.UpdateFile();
    EXPECT_EQ(Get(), "[S]\nK=Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC\nL=ok\n");
}

TEST_F(IniFileTest, OnlyCommentsSurviveWhole)
{
    Put("; one\n; two\n\n; three\n");
    TIniFile Ini(Path);
    // With no section to attach them to, the comments and the blank line between them come back
    // unchanged.
    EXPECT_EQ(Ini.Text(), "; one\n; two\n\n; three\n");
}

TEST(IniFileParse, Utf16WithAMarkIsReadAsItsTextAndCtrlZEndsTheText)
{
    struct TCase
    {
        const char *Name;
        // Inputs with zero bytes need an explicit size, because QByteArray built from a plain
        // literal stops at the first NUL.
        QByteArray Raw;
        QByteArray Text;
        // Empty when the bytes were already read as UTF-8, even if a mark or a Ctrl-Z was removed.
        const char *Converted;
    };
    // With a mark, a NUL unit becomes a blank and an odd last byte is dropped, so the 11-byte case
    // gives "k v". Without a mark, UTF-16 needs an even size: the five bytes k, 0, =, 0, v are
    // read as UTF-8 with blanks, "k = v". One Ctrl-Z is removed and only at the very end, after
    // decoding. The literal with Ctrl-Z inside is split because "\x1Ab" would be read as one hex
    // escape.
    const TCase Cases[] = {
        {"utf-16 le", QByteArray("\xFF\xFEk\0=\0\xE9\0\xAC\x20\r\0\n\0", 14), "k=\xC3\xA9\xE2\x82\xAC\r\n",
         "UTF-16 LE"},
        {"utf-16 be, a pair", QByteArray("\xFE\xFF\0k\0=\xD8\x3D\xDE\x00", 10), "k=\xF0\x9F\x98\x80",
         "UTF-16 BE"},
        {"utf-16 NUL, Ctrl-Z and an odd byte", QByteArray("\xFF\xFEk\0\0\0v\0\x1A\0x", 11), "k v",
         "UTF-16 LE"},
        {"utf-16 mark alone", "\xFF\xFE", "", "UTF-16 LE"},
        {"Ctrl-Z at the very end", "k=v\r\n\x1A", "k=v\r\n", ""},
        {"Ctrl-Z ends the last value", "k=v\x1A", "k=v", ""},
        {"only one end mark goes", "k=v\x1A\x1A", "k=v\x1A", ""},
        {"Ctrl-Z inside stays",
         "k=a\x1A"
         "b\n",
         "k=a\x1A"
         "b\n",
         ""},
        {"utf-8 mark and Ctrl-Z", "\xEF\xBB\xBFk=v\x1A", "k=v", ""},
        {"Windows-1252 and Ctrl-Z", "k=\xE9\x1A", "k=\xC3\xA9", "Windows-1252"},
        // Without a mark: every other byte zero.
        {"utf-16 le, no mark", QByteArray("k\0=\0\xE9\0\n\0", 8), "k=\xC3\xA9\n", "UTF-16 LE"},
        {"utf-16 be, no mark", QByteArray("\0k\0=\0v", 6), "k=v", "UTF-16 BE"},
        {"an odd size is no utf-16", QByteArray("k\0=\0v", 5), "k = v", ""},
        {"zeros only", QByteArray("\0\0", 2), "  ", ""},
        {"one NUL in utf-8", QByteArray("k=\0v", 4), "k= v", ""},
    };
    for (const TCase &C : Cases) {
        // Starts as text no case expects, so an empty result proves that the function set it.
        QString Converted = QStringLiteral("unset");
        EXPECT_EQ(TIniFile::NormalizeText(C.Raw, &Converted), C.Text) << C.Name;
        EXPECT_EQ(Converted, QLatin1String(C.Converted)) << C.Name;
    }
}

TEST_F(IniFileTest, Utf16FileIsReadAndSavedAsUtf8)
{
    const QString Text = QStringLiteral("[S]\r\nK=Gr\u00FC\u00DF\r\n");
    QByteArray Raw("\xFF\xFE");
    // Little-endian: each UTF-16 unit is stored low byte first, to match the FF FE mark.
    for (QChar C : Text)
        Raw.append(char(C.unicode() & 0xFF)).append(char(C.unicode() >> 8));
    Put(Raw);
    TIniFile Ini(Path);
    EXPECT_EQ(Ini.ConvertedFrom(), "UTF-16 LE");
    // The bytes as they were before conversion remain available to the caller.
    EXPECT_EQ(Ini.OriginalBytes(), Raw);
    EXPECT_EQ(Ini.ReadString("S", "K", ""), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"));
    Ini.UpdateFile();
    EXPECT_EQ(Get(), "[S]\nK=Gr\xC3\xBC\xC3\x9F\n");
    // The save left plain UTF-8, so the next load has nothing to convert.
    EXPECT_EQ(TIniFile(Path).ConvertedFrom(), "");
}

TEST_F(IniFileTest, OnePairOfQuotesRoundAValueIsNotPartOfIt)
{
    Put("[S]\n"
        "Number=\"440\"\n"
        "Single='Arial'\n"
        "Blanks=  \" padded \"  \n"
        "Twice=\"\"x\"\"\n"
        "Mixed=\"x'\n"
        "One=\"\n"
        "Inner=a \"b\" c\n"
        "Empty=\"\"\n"
        "Hex='$10'\n");
    TIniFile Ini(Path);
    EXPECT_EQ(Ini.ReadInteger("S", "Number", 0), 440);
    EXPECT_EQ(Ini.ReadInteger("S", "Hex", 0), 16);
    EXPECT_EQ(Ini.ReadString("S", "Single", ""), "Arial");
    // Blanks are trimmed outside the quotes and again inside them.
    EXPECT_EQ(Ini.ReadString("S", "Blanks", ""), "padded");
    // Only the outer pair is taken off; what is left may itself be quoted.
    EXPECT_EQ(Ini.ReadString("S", "Twice", ""), "\"x\"");
    EXPECT_EQ(Ini.ReadString("S", "Mixed", ""), "\"x'");
    // A lone quote is no pair and stays, as do the unequal quotes of Mixed.
    EXPECT_EQ(Ini.ReadString("S", "One", ""), "\"");
    EXPECT_EQ(Ini.ReadString("S", "Inner", ""), "a \"b\" c");
    EXPECT_EQ(Ini.ReadString("S", "Empty", "d"), "");
    // Section values lose their quotes in the same way, and Empty, having nothing between its
    // quotes, is left out.
    EXPECT_THAT(Ini.ReadSectionValues("S"),
                ElementsAre(Pair("Number", "440"), Pair("Single", "Arial"), Pair("Blanks", "padded"),
                            Pair("Twice", "\"x\""), Pair("Mixed", "\"x'"), Pair("One", "\""),
                            Pair("Inner", "a \"b\" c"), Pair("Hex", "$10")));

    // What is written reads back as it was; keys not written keep their quotes.
    const QStringList Values = {"\"x\"", "'y'", "\"", "''", "\"'\"", "a\"b\"", "  \"z\"  ", "plain"};
    for (qsizetype I = 0; I < Values.size(); ++I)
        Ini.WriteString("W", QStringLiteral("K%1").arg(I), Values[I]);
    Ini.UpdateFile();
    // Keys that were only read are saved with the quotes they had in the file.
    EXPECT_TRUE(Get().startsWith("[S]\nNumber=\"440\"\nSingle='Arial'\n")) << Get().toStdString();
    // A value that would lose quotes on reading gets one more pair: 'y' is stored as "'y'". A lone
    // quote or a"b" needs none. K6 is trimmed before the pair is added, so its outer blanks are
    // lost, which is why the loop below compares with trimmed().
    EXPECT_TRUE(Get().endsWith("[W]\nK0=\"\"x\"\"\nK1=\"'y'\"\nK2=\"\nK3=\"''\"\nK4=\"\"'\"\"\nK5=a\"b\"\n"
                               "K6=\"\"z\"\"\nK7=plain\n"))
        << Get().toStdString();
    TIniFile Back(Path);
    for (qsizetype I = 0; I < Values.size(); ++I)
        EXPECT_EQ(Back.ReadString("W", QStringLiteral("K%1").arg(I), ""), Values[I].trimmed()) << I;
}

TEST_F(IniFileTest, LinesThatAreNoSectionKeyOrCommentAreLeftOutAndNamed)
{
    // A section line without its "]" used to take the next line into the section's name,
    // and each save wrote one more broken line.
    Put("[Sound]\r\n"
        "Tone1=440\r\n"
        "[Coords\r\n"
        "MainX=10\r\n"
        "  no equals sign\r\n"
        "=no name\r\n"
        "   ; a comment\r\n"
        "[Events]\r\n"
        "Event0=08:00:00 0 0 0 kept\r\n"
        "[\r\n");
    TIniFile Ini(Path);
    using L = TIniFile::TLine;
    EXPECT_THAT(Ini.MalformedLines(),
                ElementsAre(L{3, "[Coords"}, L{5, "  no equals sign"}, L{6, "=no name"}, L{10, "["}));
    // Since "[Coords" opens no section, MainX falls to [Sound].
    EXPECT_EQ(Ini.ReadInteger("Sound", "MainX", 0), 10) << "the key stays in the section above";
    EXPECT_FALSE(Ini.SectionExists("Coords"));
    EXPECT_EQ(Ini.ReadString("Events", "Event0", ""), "08:00:00 0 0 0 kept");
    Ini.UpdateFile();
    const QByteArray Once = Get();
    // The four malformed lines are gone, and the comment loses its indent and gets a blank line
    // above it.
    EXPECT_EQ(Once, "[Sound]\nTone1=440\nMainX=10\n\n; a comment\n[Events]\nEvent0=08:00:00 0 0 0 kept\n");
    TIniFile Again(Path);
    // A saved file holds no malformed line, so the same lines are reported by one load and not
    // again after a save.
    EXPECT_TRUE(Again.MalformedLines().isEmpty());
    Again.UpdateFile();
    EXPECT_EQ(Get(), Once);
}

TEST_F(IniFileTest, SavedLayoutIsTheOneTheNextSaveWrites)
{
    // Each of these laid the file out anew at the second save.
    const QByteArray Files[] = {
        "\xEF\xBB\xBF[]",                    // an empty section without a name on top
        " ; c\n[Other]\nk=v\n",              // an indented comment on top
        "\n\n; c\n[Other]\nk=v\n",           // blank lines above the first comment
        "[List]\nE0=x\n; c\n[Other]\nk=v\n", // a comment that comes to the top
        "k=outside\n[S]\nx=1\n",             // keys above every section
    };
    // Both rounds make the same edits, so the second adds no new content and any difference is one
    // of layout.
    for (const QByteArray &File : Files) {
        Put(File);
        TIniFile First(Path);
        // Only the fourth file has a [List]; for the others this call must change nothing. There
        // it removes what stood above "; c", so that comment becomes the first line of the file.
        First.EraseSection("List");
        // Adds [S] to the files that lack it and replaces x=1 in the last one.
        First.WriteString("S", "x", "2");
        First.UpdateFile();
        const QByteArray Once = Get();
        TIniFile Second(Path);
        Second.EraseSection("List");
        Second.WriteString("S", "x", "2");
        Second.UpdateFile();
        // Compares the two saves with each other and not with a fixed text, so this test leaves
        // the layout itself to the ones above.
        EXPECT_EQ(Get(), Once) << File.toStdString();
    }
}
