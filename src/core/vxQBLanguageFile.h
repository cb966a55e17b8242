#pragma once
// Language files: INI text in UTF-8 (a byte-order mark is skipped when present
// and always written), lines starting with ";" are comments, section names and
// keys are compared exactly. A multi-line value is stored as one entry per
// line ("key.0", "key.1", ...; missing numbers are empty lines); a list as one
// entry per item ("key.Item0", ...). A key that is not found under its full
// dotted path is looked up again by its last two components (three when it
// ends with a digit), so a file may use either form.

#include "core/vxQBLocalizer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

class QIODevice;

// Raised when a language file cannot be opened or written.
class EvxLanguageFileError : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EvxLanguageFileError"); }
};

// Splits a text at CR LF, CR, LF, U+000C, U+0085, U+2028 and U+2029. Empty lines
// are dropped unless AKeepEmpty is set (a final line end never adds a line).
QStringList vxSplitLines(const QString &AText, bool AKeepEmpty = false);

// The short key of a dotted key: its last two components, three when it ends
// with a digit; dots from the first "[" on do not count.
QString vxShortKey(const QString &AKey);

using TvxWideStringsCompare = std::function<int(const QString &, const QString &)>;

// An ordered list of "name=value" entries.
class TvxWideStrings
{
public:
    int Count() const { return int(fStrings.size()); }
    const QString &Strings(int AIndex) const { return fStrings.at(AIndex); }
    void SetStrings(int AIndex, const QString &AValue) { fStrings[AIndex] = AValue; }
    int Add(const QString &AString);
    void Delete(int AIndex) { fStrings.removeAt(AIndex); }
    void Clear() { fStrings.clear(); }
    int IndexOf(const QString &AString) const;

    // The text before the first "=" (the whole entry when there is none).
    QString Names(int AIndex) const;
    void SetNames(int AIndex, const QString &AName);
    int IndexOfName(const QString &AName) const;
    QString ValueFromIndex(int AIndex) const;
    QString Values(const QString &AName) const;
    void SetValues(const QString &AName, const QString &AValue);

    // Entries joined with CR; setting splits into non-empty lines.
    QString Text() const;
    void SetText(const QString &AValue);

    void CustomSort(const TvxWideStringsCompare &ACompare);
    void CustomSortNames(const TvxWideStringsCompare &ACompare);

    // Every entry as UTF-8 followed by CR LF.
    void SaveToStream(QIODevice &AStream) const;

    const QStringList &List() const { return fStrings; }

private:
    QStringList fStrings;
};

// An INI text held in memory, kept as read.
class TvxWideStringMemIniFile
{
public:
    void Clear() { fSections.clear(); }

    // Reads from the stream's position to its end; adds to what is there.
    void LoadFromStream(QIODevice &AStream);
    void LoadFromBytes(const QByteArray &AData);
    void LoadFromWideString(const QString &AString);
    // EF BB BF, then each section ("[name]" and its entries, each line ending in
    // CR LF), the sections separated by two empty lines.
    void SaveToStream(QIODevice &AStream) const;
    QByteArray SaveToBytes() const;

    QString ReadString(const QString &ASectionName, const QString &AName, const QString &ADefValue) const;
    void WriteString(const QString &ASectionName, const QString &AName, const QString &AValue);
    // Copies of every entry line of a section (none for an absent section).
    QStringList ReadSection(const QString &ASectionName) const;
    QStringList ReadSectionValues(const QString &ASectionName) const { return ReadSection(ASectionName); }
    void WriteSection(const QString &ASectionName, const QStringList &ASection);
    QStringList SectionNames() const;

    void ClearSection(const QString &ASectionName);
    void DeleteSection(const QString &ASectionName);
    bool IsSectionExists(const QString &ASectionName) const;

    // Every entry whose name begins with ANameStarts (case included).
    void ClearStringStarts(const QString &ASectionName, const QString &ANameStarts);
    bool IsStringStartsExists(const QString &ASectionName, const QString &ANameStarts) const;

    // Removes the entries of one value: the key itself and its numbered lines
    // ("key.0", "key.1", ...), and nothing else.
    void ClearValue(const QString &ASectionName, const QString &AKey);
    // Appends an entry line to a section (created at the end when missing).
    void AppendEntry(const QString &ASectionName, const QString &AEntry);

    // Direct read access to a section's entries (null for an absent section).
    const TvxWideStrings *Section(const QString &ASectionName) const;

private:
    struct TSection
    {
        QString Name;
        TvxWideStrings Entries;
    };
    TSection *FindSection(const QString &AName);
    const TSection *FindSection(const QString &AName) const;
    TSection &EnsureSection(const QString &AName);

    QList<TSection> fSections;
};

// A language held in an in-memory language file.
class TvxQBLanguageSourceIniFile : public TvxQBLanguageSourceBase
{
public:
    explicit TvxQBLanguageSourceIniFile(const QString &ALanguageName);

    void ClearSection(const QString &ASectionName) override;
    void DeleteSection(const QString &ASectionName) override;
    QString ReadWideString(const QString &ASectionName, const QString &AStringName,
                           const QString &ADefaultValue) const override;
    void WriteWideString(const QString &ASectionName, const QString &AStringName, const QString &AValue) override;
    void ClearWideString(const QString &ASectionName, const QString &AStringName) override;
    void ReadStrings(const QString &ASectionName, const QString &AStringsName, QStringList &AStrings,
                     const QStringList *ADefStrings) const override;
    void WriteStrings(const QString &ASectionName, const QString &AStringsName, const QStringList &AStrings) override;
    void ClearStrings(const QString &ASectionName, const QString &AStringsName) override;

    const TvxWideStringMemIniFile &Language() const
    {
        EnsureLoaded();
        return fLanguage;
    }

protected:
    // For a source whose text is read on first use: AReadText gives the
    // file's bytes. It runs once, on the first operation of the source from
    // whichever thread; until then the source costs only its name.
    void ReadOnFirstUse(std::function<QByteArray()> AReadText);
    void EnsureLoaded() const override;

    // Subclasses that reach it directly call EnsureLoaded() first.
    TvxWideStringMemIniFile fLanguage;

private:
    QString ReadLoaded(const QString &ASectionName, const QString &AStringName, const QString &ADefaultValue) const;

    std::function<QByteArray()> fReadText;
    mutable std::once_flag fReadOnce;
};

// A language read from a file; SaveLanguage writes it back.
class TvxQBLanguageSourceFile : public TvxQBLanguageSourceIniFile
{
public:
    TvxQBLanguageSourceFile(const QString &ALanguageName, const QString &AFileName);
    void SaveLanguage() override;
    const QString &FileName() const { return fFileName; }

private:
    QString fFileName;
};

// A language read from a resource of the program (type "LANGUAGE" for the
// built-in ones). A missing resource raises at once; the text is read when
// the language is first used.
class TvxQBLanguageSourceResource : public TvxQBLanguageSourceIniFile
{
public:
    TvxQBLanguageSourceResource(const QString &ALanguageName, const QString &AResName, const QString &AResType);
    // A resource compiled into this library (a built-in language): read on
    // first use, without looking it up first.
    struct TBuiltIn
    {
    };
    TvxQBLanguageSourceResource(TBuiltIn, const QString &ALanguageName, const QString &AResName,
                                const QString &AResType);
};

// A language read from a text.
class TvxQBLanguageSourceString : public TvxQBLanguageSourceIniFile
{
public:
    TvxQBLanguageSourceString(const QString &ALanguageName, const QString &AString);
};
