// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/IniFile.h"

#include "core/Errors.h"
#include "core/Log.h"
#include "core/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// Our own code hands the parser UTF-8 and does every conversion itself. The parser is
// compiled here from its header; nothing links its shared library.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {

using TIni = CSimpleIniA; // ASCII case-insensitive names

bool IsContinuation(const unsigned char *P, qsizetype I, qsizetype N, unsigned char Lo = 0x80,
                    unsigned char Hi = 0xBF)
{
    return I < N && P[I] >= Lo && P[I] <= Hi;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const char *Data, qsizetype N)
{
    const auto *P = reinterpret_cast<const unsigned char *>(Data);
    qsizetype I = 0;
    while (I < N) {
        const unsigned char C = P[I];
        if (C < 0x80) {
            ++I;
        } else if (C >= 0xC2 && C <= 0xDF) {
            if (!IsContinuation(P, I + 1, N))
                return false;
            I += 2;
        } else if (C >= 0xE0 && C <= 0xEF) {
            const unsigned char Lo = C == 0xE0 ? 0xA0 : 0x80;
            const unsigned char Hi = C == 0xED ? 0x9F : 0xBF;
            if (!IsContinuation(P, I + 1, N, Lo, Hi) || !IsContinuation(P, I + 2, N))
                return false;
            I += 3;
        } else if (C >= 0xF0 && C <= 0xF4) {
            const unsigned char Lo = C == 0xF0 ? 0x90 : 0x80;
            const unsigned char Hi = C == 0xF4 ? 0x8F : 0xBF;
            if (!IsContinuation(P, I + 1, N, Lo, Hi) || !IsContinuation(P, I + 2, N) ||
                !IsContinuation(P, I + 3, N))
                return false;
            I += 4;
        } else {
            return false;
        }
    }
    return true;
}

// 0x80-0x9F of Windows-1252; the rest of the upper half is Latin-1. The five unassigned
// bytes keep their own code points, as the platform's converter does.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendCp1252AsUtf8(QByteArray &Out, const char *Data, qsizetype N)
{
    QString S;
    S.reserve(N);
    for (qsizetype I = 0; I < N; ++I) {
        const auto C = static_cast<unsigned char>(Data[I]);
        S.append(C >= 0x80 && C < 0xA0 ? QChar(Cp1252High[C - 0x80]) : QChar(C));
    }
    Out.append(S.toUtf8());
}

bool IsCommentChar(char C)
{
    return C == ';' || C == '#';
}

// Lines as the parser sees them: CR LF, LF or CR end a line.
std::vector<std::string_view> SplitLines(const QByteArray &Text)
{
    std::vector<std::string_view> Lines;
    const char *P = Text.constData();
    const qsizetype N = Text.size();
    qsizetype Start = 0;
    for (qsizetype I = 0; I < N; ++I) {
        if (P[I] != '\r' && P[I] != '\n')
            continue;
        Lines.emplace_back(P + Start, size_t(I - Start));
        if (P[I] == '\r' && I + 1 < N && P[I + 1] == '\n')
            ++I;
        Start = I + 1;
    }
    if (Start < N)
        Lines.emplace_back(P + Start, size_t(N - Start));
    return Lines;
}

// The parser attaches a comment to the entry after it, so comment lines after the last
// entry would be lost on a save. They are kept here and written at the end again.
std::string TrailingComments(const QByteArray &Text)
{
    const std::vector<std::string_view> Lines = SplitLines(Text);
    qsizetype Last = -1;
    for (qsizetype I = 0; I < qsizetype(Lines.size()); ++I) {
        const std::string_view L = Lines[size_t(I)];
        const size_t First = L.find_first_not_of(" \t");
        if (First != std::string_view::npos && !IsCommentChar(L[First]))
            Last = I;
    }
    size_t From = size_t(Last + 1);
    if (Last < 0) {
        // Only comments: the parser keeps the leading block as the file's own comment.
        while (From < Lines.size() && !Lines[From].empty() && IsCommentChar(Lines[From][0]))
            ++From;
    }
    std::string Out;
    for (size_t I = From; I < Lines.size(); ++I) {
        const std::string_view L = Lines[I];
        const size_t First = L.find_first_not_of(" \t");
        if (First == std::string_view::npos)
            continue;
        Out.append(L);
        Out.push_back('\n');
    }
    return Out;
}

std::string AsciiLower(std::string S)
{
    for (char &C : S)
        if (C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
    return S;
}

QString OneLine(const QString &Value)
{
    QString S = Value;
    for (QChar &C : S)
        if (C == QLatin1Char('\r') || C == QLatin1Char('\n') || C == QChar(0))
            C = QLatin1Char(' ');
    return S;
}

bool IsBlank(QChar C)
{
    return C == QLatin1Char(' ') || C == QLatin1Char('\t');
}

QString TrimBlanks(QString S)
{
    qsizetype End = S.size();
    while (End > 0 && IsBlank(S[End - 1]))
        --End;
    qsizetype Start = 0;
    while (Start < End && IsBlank(S[Start]))
        ++Start;
    return S.mid(Start, End - Start);
}

// Begins and ends with the same double or single quote.
bool IsQuotedPair(const QString &S)
{
    return S.size() >= 2 && (S.front() == QLatin1Char('"') || S.front() == QLatin1Char('\'')) &&
           S.back() == S.front();
}

// A stored value as it is read: one pair of matching quotes round the whole value goes,
// as the platform's reader does. Blanks inside the quotes are trimmed as well, and so are
// any a cut leaves at the end: a value read is always one a save writes back unchanged.
// Trimmed, when given, tells whether blanks inside the quotes went.
QString ValueOf(const char *Stored, bool *Trimmed = nullptr)
{
    QString V = QString::fromUtf8(Stored);
    if (IsQuotedPair(V)) {
        const QString Inner = V.mid(1, V.size() - 2);
        V = TrimBlanks(Inner);
        if (Trimmed)
            *Trimmed = V.size() != Inner.size();
    }
    return WithoutTrailingBlanks(LeftCharacters(V, TIniFile::MaxValueLength));
}

// A comment to write above a key: every line a comment, no empty lines.
std::string CommentLines(const QString &Comment)
{
    std::string Out;
    for (const QString &L : Comment.split(QLatin1Char('\n'))) {
        const QString Line = TrimBlanks(OneLine(L));
        if (Line.isEmpty())
            continue;
        if (!Out.empty())
            Out.push_back('\n');
        if (!IsCommentChar(Line.front().toLatin1()))
            Out += "; ";
        Out += Line.toStdString();
    }
    return Out;
}

// The name inside a section line's brackets, blanks aside, in lower case; empty for any
// other line.
std::string SectionName(std::string_view L)
{
    const size_t First = L.find_first_not_of(" \t");
    if (First == std::string_view::npos || L[First] != '[')
        return {};
    const size_t Close = L.find(']', First);
    if (Close == std::string_view::npos)
        return {};
    std::string_view Name = L.substr(First + 1, Close - First - 1);
    const size_t B = Name.find_first_not_of(" \t"), E = Name.find_last_not_of(" \t");
    Name = B == std::string_view::npos ? std::string_view() : Name.substr(B, E - B + 1);
    std::string Lower(Name);
    for (char &C : Lower)
        if (C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
    return Lower.empty() ? std::string("\0", 1) : Lower;
}

// The text to store for Value so that ValueOf gives it back (blanks aside).
QString StoredForm(const QString &Value)
{
    const QString T = TrimBlanks(OneLine(Value));
    return IsQuotedPair(T) ? QLatin1Char('"') + T + QLatin1Char('"') : OneLine(Value);
}

// A line the parser would skip, and a save would therefore leave out: a section line
// without its "]" (the parser would take the next line into the section's name), or a
// line that is neither blank, a comment nor name=value with a name.
bool IsMalformed(std::string_view L)
{
    const size_t First = L.find_first_not_of(" \t");
    if (First == std::string_view::npos || IsCommentChar(L[First]))
        return false;
    if (L[First] == '[')
        return L.find(']', First) == std::string_view::npos;
    const size_t Eq = L.find('=', First);
    return Eq == std::string_view::npos || Eq == First;
}

void Check(SI_Error Rc)
{
    if (Rc == SI_NOMEM)
        throw std::bad_alloc();
}

} // namespace

struct TIniFile::TImpl
{
    TIni Ini{true, true, false}; // UTF-8, duplicate keys kept as they stand, no multi-line values
    QString Path;
    bool ReadFailed = false;
    QString ReadError;
    QByteArray Original;
    QString ConvertedFrom;
    QList<TIniFile::TLine> Malformed, Nul, Repeated;
    mutable QStringList Unreadable;
    mutable QList<QPair<QString, QString>> Changed;
    std::string Trailer;
    // The comment above an erased section, for the section written anew.
    std::map<std::string, std::string> ErasedComments;

    void NoteChange(const QString &Entry, const QString &Why) const
    {
        const QPair<QString, QString> C{Entry, Why};
        if (!Changed.contains(C))
            Changed.append(C);
    }

    // The first value stored under Key, or null. A later key of that name, which a save
    // drops, and blanks inside quotes, which a save drops, are noted.
    const char *Find(const QString &SectionName, const QString &KeyName) const
    {
        const QByteArray Section = SectionName.toUtf8(), Key = KeyName.toUtf8();
        const TIni::TKeyVal *Keys = Ini.GetSection(Section.constData());
        if (!Keys)
            return nullptr;
        const TIni::Entry Probe(Key.constData());
        auto It = Keys->lower_bound(Probe);
        if (It == Keys->end() || Keys->key_comp()(Probe, It->first))
            return nullptr;
        // Equal names stand in file order.
        for (auto Later = std::next(It); Later != Keys->end() && !Keys->key_comp()(Probe, Later->first); ++Later)
            NoteChange(Entry(SectionName, Later->first.pItem, Later->second),
                       QStringLiteral("left out: a key of that name above"));
        NoteTrimmed(SectionName, It->first.pItem, It->second);
        return It->second;
    }

    void NoteTrimmed(const QString &SectionName, const char *Key, const char *Stored) const
    {
        bool Trimmed = false;
        ValueOf(Stored, &Trimmed);
        if (Trimmed)
            NoteChange(Entry(SectionName, Key, Stored), QStringLiteral("blanks inside the quotes are not kept"));
    }

    static QString Entry(const QString &SectionName, const char *Key, const char *Stored)
    {
        return QLatin1Char('[') + SectionName + QStringLiteral("] ") + QString::fromUtf8(Key) +
               QLatin1Char('=') + QString::fromUtf8(Stored);
    }
};

TIniFile::TIniFile(const QString &FileName) : d(std::make_unique<TImpl>())
{
    d->Path = QFileInfo(FileName).absoluteFilePath();
    d->Ini.SetSpaces(false);
    d->Ini.SetQuotes(false);
    d->Ini.SetAllowKeyOnly(false);

    QFile F(d->Path);
    if (!F.exists())
        return;
    QByteArray Raw;
    if (F.open(QIODevice::ReadOnly))
        Raw = F.readAll();
    if (!F.isOpen() || F.error() != QFileDevice::NoError) {
        // Saving over a file we could not read would lose what it holds.
        qCWarning(lcSettings) << "cannot read" << d->Path << F.errorString();
        d->ReadFailed = true;
        d->ReadError = QFileInfo(d->Path).isDir() ? QStringLiteral("it is a folder, not a file") : F.errorString();
        return;
    }
    d->Original = Raw;
    const QByteArray Normal = Normalize(Raw, &d->ConvertedFrom, true);
    if (!d->ConvertedFrom.isEmpty())
        qCInfo(lcSettings) << d->Path << "is" << d->ConvertedFrom << "text: read converted, saved as UTF-8";
    // Malformed lines never reach the parser, which would misread the lines after them.
    QByteArray Text;
    Text.reserve(Normal.size());
    int Number = 0;
    std::vector<std::string> Sections;
    for (std::string_view Read : SplitLines(Normal)) {
        ++Number;
        // A byte-order mark at the start of a line (blanks aside) is no part of a name:
        // the reader drops one at the top of the file, where a save could bring the line.
        std::string Line(Read);
        if (Line.find('\0') != std::string::npos) {
            std::replace(Line.begin(), Line.end(), '\0', ' ');
            d->Nul.append({Number, QString::fromUtf8(Line.data(), qsizetype(Line.size()))});
            Read = Line;
        }
        for (size_t B = Line.find_first_not_of(" \t");
             B != std::string::npos && Line.compare(B, 3, "\xEF\xBB\xBF") == 0;
             B = Line.find_first_not_of(" \t"))
            Line.erase(B, 3);
        const std::string_view L = Line;
        // The parser gives a section named twice one set of keys, saved under the first.
        if (const std::string Name = SectionName(L); !Name.empty()) {
            if (std::find(Sections.begin(), Sections.end(), Name) != Sections.end())
                d->Repeated.append({Number, QString::fromUtf8(Read.data(), qsizetype(Read.size()))});
            else
                Sections.push_back(Name);
        }
        if (IsMalformed(L)) {
            d->Malformed.append({Number, QString::fromUtf8(Read.data(), qsizetype(Read.size()))});
            qCInfo(lcSettings) << "line" << Number << "of" << d->Path << "is not a section, key or comment";
            continue;
        }
        // The parser takes comments from their ";" on, and a comment at the very top as
        // the file's own, which it writes with a blank line after it: give it the lines
        // in that form now, so that the first save lays them out as every later one does.
        const size_t First = L.find_first_not_of(" \t");
        if (First == std::string_view::npos && Text.isEmpty())
            continue;
        const std::string_view Kept =
            First != std::string_view::npos && IsCommentChar(L[First]) ? L.substr(First) : L;
        Text.append(Kept.data(), qsizetype(Kept.size()));
        Text.append('\n');
    }
    Check(d->Ini.LoadData(Text.constData(), size_t(Text.size())));
    d->Trailer = TrailingComments(Text);
}

QList<TIniFile::TLine> TIniFile::MalformedLines() const
{
    return d->Malformed;
}

QList<TIniFile::TLine> TIniFile::NulLines() const
{
    return d->Nul;
}

QList<TIniFile::TLine> TIniFile::RepeatedSections() const
{
    return d->Repeated;
}

QList<QPair<QString, QString>> TIniFile::ChangedValues() const
{
    return d->Changed;
}

QString TIniFile::ConvertedFrom() const
{
    return d->ConvertedFrom;
}

QString TIniFile::ReadError() const
{
    return d->ReadError;
}

QByteArray TIniFile::OriginalBytes() const
{
    return d->Original;
}

QStringList TIniFile::UnreadableValues() const
{
    return d->Unreadable;
}

TIniFile::~TIniFile() = default;

QString TIniFile::FileName() const
{
    return d->Path;
}

QString TIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default) const
{
    const char *V = d->Find(Section, Ident);
    if (!V)
        return Default;
    return ValueOf(V);
}

int32_t TIniFile::ReadInteger(const QString &Section, const QString &Ident, int32_t Default) const
{
    const char *V = d->Find(Section, Ident);
    if (!V)
        return Default;
    const QString Text = ValueOf(V);
    int32_t Value = 0;
    if (!ParseInteger(Text, Value)) {
        if (!Text.isEmpty())
            d->Unreadable.append(QLatin1Char('[') + Section + QStringLiteral("] ") + Ident +
                                 QLatin1Char('=') + Text);
        return Default;
    }
    return Value;
}

bool TIniFile::ReadBool(const QString &Section, const QString &Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

QList<QPair<QString, QString>> TIniFile::ReadSectionValues(const QString &Section,
                                                           QList<QPair<QString, QString>> *Shadowed) const
{
    QList<QPair<QString, QString>> Pairs;
    const TIni::TKeyVal *Keys = d->Ini.GetSection(Section.toUtf8().constData());
    if (!Keys)
        return Pairs;
    // The map is ordered by name with equal names in file order: take each name's first.
    std::vector<const TIni::TKeyVal::value_type *> First, Later;
    for (auto It = Keys->begin(); It != Keys->end(); ++It) {
        if (First.empty() || Keys->key_comp()(First.back()->first, It->first))
            First.push_back(&*It);
        else
            Later.push_back(&*It);
    }
    if (Shadowed) {
        std::sort(Later.begin(), Later.end(),
                  [](const auto *A, const auto *B) { return A->first.nOrder < B->first.nOrder; });
        for (const auto *P : Later) {
            QString V = ValueOf(P->second);
            if (!V.isEmpty())
                Shadowed->append({QString::fromUtf8(P->first.pItem), std::move(V)});
        }
    }
    std::sort(First.begin(), First.end(),
              [](const auto *A, const auto *B) { return A->first.nOrder < B->first.nOrder; });
    Pairs.reserve(qsizetype(First.size()));
    for (const auto *P : First) {
        d->NoteTrimmed(Section, P->first.pItem, P->second);
        QString V = ValueOf(P->second);
        if (!V.isEmpty())
            Pairs.append({QString::fromUtf8(P->first.pItem), std::move(V)});
    }
    return Pairs;
}

bool TIniFile::SectionExists(const QString &Section) const
{
    return d->Ini.GetSection(Section.toUtf8().constData()) != nullptr;
}

bool TIniFile::ValueExists(const QString &Section, const QString &Ident) const
{
    return d->Find(Section, Ident) != nullptr;
}

void TIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    WriteString(Section, Ident, Value, QString());
}

QString TIniFile::KeyComment(const QString &Section, const QString &Ident) const
{
    const TIni::TKeyVal *Keys = d->Ini.GetSection(Section.toUtf8().constData());
    if (!Keys)
        return {};
    const QByteArray Key = Ident.toUtf8();
    const TIni::Entry Probe(Key.constData());
    auto It = Keys->lower_bound(Probe);
    if (It == Keys->end() || Keys->key_comp()(Probe, It->first) || !It->first.pComment)
        return {};
    return QString::fromUtf8(It->first.pComment);
}

void TIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value,
                           const QString &Comment)
{
    const QByteArray S = OneLine(Section).toUtf8();
    const QByteArray K = OneLine(Ident).toUtf8();
    const QByteArray V = StoredForm(Value).toUtf8();
    if (!d->Ini.GetSection(S.constData())) {
        auto It = d->ErasedComments.find(AsciiLower(S.toStdString()));
        if (It != d->ErasedComments.end()) {
            Check(d->Ini.SetValue(S.constData(), nullptr, nullptr, It->second.c_str()));
            d->ErasedComments.erase(It);
        }
    }
    // Replacing keeps the key's place and the comment above it.
    const std::string C = CommentLines(Comment);
    Check(d->Ini.SetValue(S.constData(), K.constData(), V.constData(), C.empty() ? nullptr : C.c_str(), true));
}

void TIniFile::WriteInteger(const QString &Section, const QString &Ident, int32_t Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

void TIniFile::WriteBool(const QString &Section, const QString &Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::EraseSection(const QString &Section)
{
    const QByteArray S = Section.toUtf8();
    TIni::TNamesDepend Sections;
    d->Ini.GetAllSections(Sections);
    const TIni::Entry Probe(S.constData());
    for (const TIni::Entry &E : Sections) {
        if (!TIni::Entry::KeyOrder()(Probe, E) && !TIni::Entry::KeyOrder()(E, Probe) && E.pComment)
            d->ErasedComments[AsciiLower(S.toStdString())] = E.pComment;
    }
    d->Ini.Delete(S.constData(), nullptr);
}

QByteArray TIniFile::Text() const
{
    std::string Saved;
    TIni::StringWriter Writer(Saved);
    Check(d->Ini.Save(Writer, false));
    // The parser's layout puts two blank lines between sections; one is enough. An empty
    // section without a name ("[]", or keys above every section that are gone) leaves
    // blank lines at the top: none are written there.
    std::string Out;
    Out.reserve(Saved.size());
    int Newlines = 0;
    for (char C : Saved) {
        Newlines = C == '\n' ? Newlines + 1 : 0;
        if (Newlines <= 2 && !(C == '\n' && Out.empty()))
            Out.push_back(C);
    }
    // Comments at the very top are the file's own comment when read again, which is
    // written with a blank line after it; so they get one now (the comment of a section
    // that has become the first one).
    size_t Top = 0;
    while (Top < Out.size() && IsCommentChar(Out[Top])) {
        const size_t End = Out.find('\n', Top);
        Top = End == std::string::npos ? Out.size() : End + 1;
    }
    if (Top > 0 && Top < Out.size() && Out[Top] != '\n')
        Out.insert(Top, 1, '\n');
    if (!d->Trailer.empty()) {
        if (!Out.empty())
            Out.push_back('\n');
        Out += d->Trailer;
    }
    return QByteArray(Out.data(), qsizetype(Out.size()));
}

void TIniFile::UpdateFile()
{
    const QByteArray Data = Text();
    QSaveFile F(d->Path);
    // The file is smaller than QSaveFile's buffer, so the real write happens at the flush,
    // and Qt 6.4's commit() ignores a failed final flush: flush first, or a full disk
    // would leave a truncated file reported as saved.
    const bool Ok = !d->ReadFailed && F.open(QIODevice::WriteOnly) && F.write(Data) == Data.size() && F.flush() &&
                    F.commit();
    if (!Ok) {
        qCWarning(lcSettings) << "cannot write" << d->Path
                              << (d->ReadFailed ? QStringLiteral("(the old file could not be read)")
                                                : F.errorString());
        throw EWriteError(d->Path);
    }
    qCInfo(lcSettings) << "wrote" << d->Path << Data.size() << "bytes";
}

bool TIniFile::ParseInteger(QStringView Text, int32_t &Value)
{
    qsizetype I = 0;
    const qsizetype N = Text.size();
    while (I < N && Text[I] == QLatin1Char(' '))
        ++I;
    bool Negative = false;
    if (I < N && (Text[I] == QLatin1Char('+') || Text[I] == QLatin1Char('-'))) {
        Negative = Text[I] == QLatin1Char('-');
        ++I;
    }
    bool Hex = false;
    if (I < N && Text[I] == QLatin1Char('$')) {
        Hex = true;
        ++I;
    } else if (I + 1 < N && Text[I] == QLatin1Char('0') &&
               (Text[I + 1] == QLatin1Char('x') || Text[I + 1] == QLatin1Char('X'))) {
        Hex = true;
        I += 2;
    }
    if (I == N)
        return false;
    const uint64_t Limit = Hex ? 0xFFFFFFFFu : (Negative ? 0x80000000u : 0x7FFFFFFFu);
    uint64_t V = 0;
    for (; I < N; ++I) {
        const char16_t C = Text[I].unicode();
        int Digit;
        if (C >= u'0' && C <= u'9')
            Digit = C - u'0';
        else if (Hex && C >= u'a' && C <= u'f')
            Digit = C - u'a' + 10;
        else if (Hex && C >= u'A' && C <= u'F')
            Digit = C - u'A' + 10;
        else
            return false;
        V = V * (Hex ? 16 : 10) + uint64_t(Digit);
        if (V > Limit)
            return false;
    }
    // Hexadecimal covers all 32 bits ($FFFFFFFF is -1); the sign applies afterwards.
    uint32_t U = static_cast<uint32_t>(V);
    if (Negative)
        U = 0u - U;
    Value = static_cast<int32_t>(U);
    return true;
}

QByteArray TIniFile::NormalizeText(const QByteArray &Raw, QString *Converted)
{
    return Normalize(Raw, Converted, false);
}

namespace {

// UTF-16 written without a byte-order mark, of characters up to U+00FF: every other
// byte is zero (the high one), and the others are not all zero. Files of other text
// cannot be told from UTF-8 or Windows-1252 this way and are left to those readers.
bool AlternateBytesZero(const QByteArray &Raw, int Offset)
{
    if (Raw.size() < 2 || Raw.size() % 2 != 0)
        return false;
    bool Other = false;
    for (qsizetype I = 0; I < Raw.size(); I += 2) {
        if (Raw[I + Offset] != '\0')
            return false;
        Other = Other || Raw[I + 1 - Offset] != '\0';
    }
    return Other;
}

} // namespace

QByteArray TIniFile::Normalize(const QByteArray &Raw, QString *Converted, bool KeepNul)
{
    const bool MarkLe = Raw.startsWith("\xFF\xFE"), MarkBe = Raw.startsWith("\xFE\xFF");
    const bool BareLe = !MarkLe && !MarkBe && AlternateBytesZero(Raw, 1);
    const bool BareBe = !MarkLe && !MarkBe && !BareLe && AlternateBytesZero(Raw, 0);
    const bool Le = MarkLe || BareLe, Be = MarkBe || BareBe;
    if (Le || Be) {
        const qsizetype Mark = MarkLe || MarkBe ? 2 : 0;
        // An odd last byte is half a character and is dropped.
        const qsizetype N = (Raw.size() - Mark) / 2;
        const auto *P = reinterpret_cast<const unsigned char *>(Raw.constData()) + Mark;
        QString S(N, Qt::Uninitialized);
        for (qsizetype I = 0; I < N; ++I) {
            const char16_t Lo = P[2 * I], Hi = P[2 * I + 1];
            S[I] = QChar(Le ? char16_t(Lo | Hi << 8) : char16_t(Lo << 8 | Hi));
        }
        if (S.endsWith(QChar(0x1A)))
            S.chop(1);
        if (!KeepNul)
            S.replace(QChar(0), QLatin1Char(' '));
        if (Converted)
            *Converted = Le ? QStringLiteral("UTF-16 LE") : QStringLiteral("UTF-16 BE");
        return S.toUtf8();
    }
    if (Converted)
        Converted->clear();
    QByteArray Text = Raw;
    if (Text.startsWith("\xEF\xBB\xBF"))
        Text.remove(0, 3);
    // The end-of-file mark of old editors ends the text.
    if (Text.endsWith('\x1A'))
        Text.chop(1);
    if (!KeepNul)
        Text.replace('\0', ' ');
    if (IsValidUtf8(Text.constData(), Text.size()))
        return Text;
    if (Converted)
        *Converted = QStringLiteral("Windows-1252");
    QByteArray Out;
    Out.reserve(Text.size() + Text.size() / 8);
    qsizetype Start = 0;
    while (Start < Text.size()) {
        qsizetype End = Text.indexOf('\n', Start);
        End = End < 0 ? Text.size() : End + 1;
        const char *Line = Text.constData() + Start;
        const qsizetype Length = End - Start;
        if (IsValidUtf8(Line, Length))
            Out.append(Line, Length);
        else
            AppendCp1252AsUtf8(Out, Line, Length);
        Start = End;
    }
    return Out;
}
