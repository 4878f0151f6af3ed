// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// The settings file's text: sections of name=value keys, section and key names matched
// without regard to (ASCII) case.
//
// The whole file is read when the object is made. Writes change only the text held in
// memory; UpdateFile writes it out in one piece, so a save either replaces the whole file
// or leaves the old one as it was. Keys and sections the program does not know, and
// comments, stay where they stood. A missing file reads as an empty one.
class TIniFile
{
public:
    // Strings are read up to this many characters.
    static constexpr int MaxValueLength = 1023;

    explicit TIniFile(const QString &FileName);
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    // The file's full path.
    QString FileName() const;

    // The first key of that name wins, as in every INI reader. An empty value is read as
    // it stands (an empty string, or the default for an integer).
    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const;
    int32_t ReadInteger(const QString &Section, const QString &Ident, int32_t Default) const;
    bool ReadBool(const QString &Section, const QString &Ident, bool Default) const;
    // The section's keys in file order, each once, with its value; keys whose value is
    // empty are left out.
    // Shadowed, when given, gets the later keys of a name already seen (values not empty).
    QList<QPair<QString, QString>>
    ReadSectionValues(const QString &Section, QList<QPair<QString, QString>> *Shadowed = nullptr) const;
    bool SectionExists(const QString &Section) const;
    // Whether the section has a key of that name, empty or not.
    bool ValueExists(const QString &Section, const QString &Ident) const;

    // Values are read without their outer blanks and without one pair of matching double
    // or single quotes around the whole value.
    //
    // CR, LF and NUL in a value become blanks: a value stays on its own line. A value that
    // itself begins and ends with the same quote is written inside one more pair, so that
    // it reads back as it was.
    void WriteString(const QString &Section, const QString &Ident, const QString &Value);
    // The same, with comment lines (each beginning with ";" or "#") written above the key.
    void WriteString(const QString &Section, const QString &Ident, const QString &Value, const QString &Comment);
    // The comment lines above the first key of that name, as the file has them; empty
    // when there are none.
    QString KeyComment(const QString &Section, const QString &Ident) const;
    void WriteInteger(const QString &Section, const QString &Ident, int32_t Value);
    void WriteBool(const QString &Section, const QString &Ident, bool Value);
    void EraseSection(const QString &Section);

    // Writes the whole text to a temporary file beside the file and renames it over the
    // file. Raises EWriteError with the full path; the old file is then untouched.
    void UpdateFile();

    // The text UpdateFile writes (UTF-8, LF line ends).
    QByteArray Text() const;

    // Decimal with an optional sign after leading blanks, or hexadecimal after "0x", "0X"
    // or "$" (up to 32 bits). False for anything else, or a decimal outside 32 bits.
    static bool ParseInteger(QStringView Text, int32_t &Value);
    // File bytes as UTF-8: UTF-16 with a byte-order mark is read as its text, and so is
    // UTF-16 without one whose every other byte is zero; otherwise a line that is not
    // valid UTF-8 is taken as Windows-1252. A leading byte-order mark and one end-of-file
    // mark (Ctrl-Z) as the very last character are dropped, NUL becomes a blank.
    // Converted, when given, names the encoding the text was read from when it was not
    // UTF-8 ("UTF-16 LE", "UTF-16 BE", "Windows-1252").
    static QByteArray NormalizeText(const QByteArray &Raw, QString *Converted = nullptr);

    // A line of the file that the reader could not use and that a save leaves out: a
    // section name without its "]", or a line that is neither a comment nor name=value.
    struct TLine
    {
        int Number; // from 1, in the file as read
        QString Text;
        bool operator==(const TLine &) const = default;
    };
    QList<TLine> MalformedLines() const;
    // Lines a save writes otherwise although the reader used them: one holding a NUL
    // byte (read as a blank), and the name of a section that stands in the file before
    // (its keys are read, and saved, as the first one's).
    QList<TLine> NulLines() const;
    QList<TLine> RepeatedSections() const;
    // The encoding the file was read from when a save, which writes UTF-8, changes its
    // bytes: "UTF-16 LE", "UTF-16 BE" or "Windows-1252"; empty otherwise.
    QString ConvertedFrom() const;
    // Why a file that exists could not be read ("Permission denied", a folder); empty
    // when it was read or is missing. Such a file is never written over.
    QString ReadError() const;
    // Keys read whose line a save writes otherwise: a value with blanks inside its quotes
    // (read without them), or a later key of a name already read (a save keeps the
    // first). Each as "[Section] Key=value as stored" and why, in the order read.
    QList<QPair<QString, QString>> ChangedValues() const;
    // The file's bytes as they were read; empty for a missing file.
    QByteArray OriginalBytes() const;
    // Keys read as integers or booleans whose (non-empty) value is no number, as
    // "[Section] Key=value", in the order they were read; each gave its default.
    QStringList UnreadableValues() const;

private:
    // NormalizeText, with NUL kept for the reader to note where it stood.
    static QByteArray Normalize(const QByteArray &Raw, QString *Converted, bool KeepNul);

    struct TImpl;
    std::unique_ptr<TImpl> d;
};
