#pragma once
// INI files that stay as written.
//
// TMemIniFile holds an INI text in memory: sections and keys keep their order
// and their letter case (both are compared exactly), entries are "key=value"
// with the key and value trimmed of surrounding blanks, lines starting with
// ";" are comments (dropped when loading). Text is UTF-8; a leading byte-order
// mark is skipped when present and always written. Lines may end with CR LF,
// LF or CR; files are written with CR LF.
//
// TIniFile works on a file directly: every read loads the file anew and every
// write stores it at once, so several objects over one file see each other's
// changes.

#include "platform/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace vxplatform {

// Raised when an INI file cannot be read or written.
class EIniFileError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EIniFileError"); }
};

class TMemIniFile
{
public:
    TMemIniFile() = default;
    // Loads AFileName when it exists; a missing file gives an empty store.
    explicit TMemIniFile(const QString &AFileName);

    const QString &FileName() const { return fFileName; }
    void SetFileName(const QString &AValue) { fFileName = AValue; }

    // Loading replaces the contents. A missing or unreadable file raises EIniFileError.
    void LoadFromFile(const QString &AFileName);
    void LoadFromStream(QIODevice &AStream);
    void LoadFromBytes(const QByteArray &AData);
    void LoadFromString(const QString &AText);

    void SaveToFile(const QString &AFileName) const;
    void SaveToStream(QIODevice &AStream) const;
    QByteArray SaveToBytes() const; // with the byte-order mark
    QString ToString() const;       // without the byte-order mark
    // Writes to FileName (raises EIniFileError when none is set or it fails).
    void UpdateFile() const;

    QString ReadString(const QString &ASection, const QString &AKey, const QString &ADefault = QString()) const;
    // Creates the section (at the end) and the key (at the end of its section) when missing.
    void WriteString(const QString &ASection, const QString &AKey, const QString &AValue);
    int ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const;
    void WriteInteger(const QString &ASection, const QString &AKey, int AValue);
    bool ReadBool(const QString &ASection, const QString &AKey, bool ADefault) const;
    void WriteBool(const QString &ASection, const QString &AKey, bool AValue);

    QStringList ReadSections() const;
    // Keys of a section in file order (empty for a missing section).
    QStringList ReadSection(const QString &ASection) const;
    // "key=value" lines of a section in file order.
    QStringList ReadSectionValues(const QString &ASection) const;
    bool SectionExists(const QString &ASection) const;
    bool ValueExists(const QString &ASection, const QString &AKey) const;

    void EraseSection(const QString &ASection);
    // Removes exactly that key; keys that merely begin with the same text stay.
    void DeleteKey(const QString &ASection, const QString &AKey);
    void Clear();

private:
    struct TEntry
    {
        QString Key;
        QString Value;
    };
    struct TSection
    {
        QString Name;
        QList<TEntry> Entries;
    };

    const TSection *FindSection(const QString &AName) const;
    TSection *FindSection(const QString &AName);
    static const TEntry *FindEntry(const TSection &ASection, const QString &AKey);

    QString fFileName;
    QList<TSection> fSections;
};

class TIniFile
{
public:
    explicit TIniFile(const QString &AFileName) : fFileName(AFileName) {}

    const QString &FileName() const { return fFileName; }

    QString ReadString(const QString &ASection, const QString &AKey, const QString &ADefault = QString()) const;
    void WriteString(const QString &ASection, const QString &AKey, const QString &AValue);
    int ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const;
    void WriteInteger(const QString &ASection, const QString &AKey, int AValue);
    bool ReadBool(const QString &ASection, const QString &AKey, bool ADefault) const;
    void WriteBool(const QString &ASection, const QString &AKey, bool AValue);
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &ASection) const;
    QStringList ReadSectionValues(const QString &ASection) const;
    bool SectionExists(const QString &ASection) const;
    bool ValueExists(const QString &ASection, const QString &AKey) const;
    void EraseSection(const QString &ASection);
    void DeleteKey(const QString &ASection, const QString &AKey);

private:
    TMemIniFile Load() const;

    QString fFileName;
};

} // namespace vxplatform
