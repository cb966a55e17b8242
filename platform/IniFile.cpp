/*
 * Parses INI text into an ordered list of sections, each holding an ordered list of entries, and
 * writes that list back as text. The load methods hand over to one another down to LoadFromString,
 * which does the parsing; saving runs the other way, from ToString through bytes and a stream to a
 * file. Lookups walk the lists from the front and take the first exact match. TIniFile keeps just
 * a file name: each call builds a temporary TMemIniFile from the file, and a change is written
 * back before the call returns.
 */
#include "platform/IniFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QSaveFile>

namespace vxplatform {

namespace {

const QByteArray kBom("\xEF\xBB\xBF", 3);

bool HasLineBreak(const QString &AText)
{
    return AText.contains(QLatin1Char('\r')) || AText.contains(QLatin1Char('\n'));
}

// Loading and writing take the same names: what the writer refuses, the
// loader leaves out.
bool IsValidSectionName(const QString &AName)
{
    // Comparing with the trimmed copy refuses outer blanks, because the parser strips them: " A "
    // would come back as "A" and no longer be found under the name it was written with.
    return !AName.trimmed().isEmpty() && AName.trimmed() == AName && !HasLineBreak(AName) &&
           !AName.contains(QLatin1Char(']'));
}

bool IsValidKey(const QString &AKey)
{
    // Each refused form would change meaning on the next load: "=" moves the split between key and
    // value, a leading ";" makes the line a comment, and a leading "[" makes it a section header
    // if the value ends in "]".
    return !AKey.trimmed().isEmpty() && AKey.trimmed() == AKey && !HasLineBreak(AKey) &&
           !AKey.contains(QLatin1Char('=')) && !AKey.startsWith(QLatin1Char(';')) &&
           !AKey.startsWith(QLatin1Char('['));
}

void CheckSectionName(const QString &AName)
{
    if (!IsValidSectionName(AName))
        throw EIniFileError(QStringLiteral("Invalid INI section name \"%1\"").arg(AName));
}

void CheckKey(const QString &AKey)
{
    if (!IsValidKey(AKey))
        throw EIniFileError(QStringLiteral("Invalid INI key \"%1\"").arg(AKey));
}

void CheckValue(const QString &AValue)
{
    // The rest of a broken value would be parsed as a line of its own, possibly as another key or
    // section.
    if (HasLineBreak(AValue))
        throw EIniFileError(QStringLiteral("An INI value cannot hold a line break"));
}

} // namespace

TMemIniFile::TMemIniFile(const QString &AFileName) : fFileName(AFileName)
{
    if (QFileInfo::exists(AFileName))
        LoadFromFile(AFileName);
}

void TMemIniFile::LoadFromFile(const QString &AFileName)
{
    QFile file(AFileName);
    // Opening comes before any parsing, so a file that cannot be opened leaves the current
    // contents as they were.
    if (!file.open(QIODevice::ReadOnly))
        throw EIniFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    LoadFromStream(file);
}

void TMemIniFile::LoadFromStream(QIODevice &AStream)
{
    LoadFromBytes(AStream.readAll());
}

void TMemIniFile::LoadFromBytes(const QByteArray &AData)
{
    // The mark is removed before decoding so that it cannot become part of the first line, which
    // would then not start with "[".
    const QByteArray data = AData.startsWith(kBom) ? AData.mid(3) : AData;
    LoadFromString(QString::fromUtf8(data));
}

void TMemIniFile::LoadFromString(const QString &AText)
{
    fSections.clear();
    QString text = AText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Section that receives the following entries; null before the first header and after a
    // refused one, which makes the loop skip entries until the next valid header.
    TSection *current = nullptr;
    // Holds positions in fSections, not pointers, since appending a section can move the earlier
    // ones in memory.
    QHash<QString, qsizetype> index;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // A line such as "[abc" without the closing bracket falls through to the entry code, where
        // IsValidKey refuses it for its leading "[".
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (!IsValidSectionName(name)) {
                current = nullptr; // the section and its lines are left out
                continue;
            }
            // Sections by name while loading: a file of many sections loads
            // in time linear in its length.
            const auto found = index.constFind(name);
            // A repeated header continues the earlier section: "[A]", "x=1", "[B]", "[A]", "y=2"
            // gives A with x and y, followed by an empty B.
            if (found != index.constEnd()) {
                current = &fSections[*found];
            } else {
                index.insert(name, fSections.size());
                fSections.append(TSection{name, {}});
                current = &fSections.last();
            }
            continue;
        }
        if (!current)
            continue; // lines before the first section
        // The first "=" splits the line, so later ones belong to the value: "a = b = c" gives key
        // "a" and value "b = c".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        TEntry entry;
        // A line without "=" is kept as a key with an empty value, and is saved as "key=".
        if (eq < 0) {
            entry.Key = line;
        } else {
            entry.Key = line.left(eq).trimmed();
            entry.Value = line.mid(eq + 1).trimmed();
        }
        if (!IsValidKey(entry.Key))
            continue;
        // Repeated keys are all kept, in order. Reading and writing use the first of them, while
        // DeleteKey removes them all.
        current->Entries.append(entry);
    }
}

QString TMemIniFile::ToString() const
{
    QString out;
    bool first = true;
    for (const TSection &section : fSections) {
        // The blank line goes between sections, so the text neither starts nor ends with one.
        if (!first)
            out += QStringLiteral("\r\n");
        first = false;
        out += QLatin1Char('[') + section.Name + QStringLiteral("]\r\n");
        for (const TEntry &entry : section.Entries)
            out += entry.Key + QLatin1Char('=') + entry.Value + QStringLiteral("\r\n");
    }
    return out;
}

QByteArray TMemIniFile::SaveToBytes() const
{
    return kBom + ToString().toUtf8();
}

void TMemIniFile::SaveToStream(QIODevice &AStream) const
{
    const QByteArray data = SaveToBytes();
    // A short write counts as a failure as well as an error result of -1.
    if (AStream.write(data) != data.size())
        throw EIniFileError(QStringLiteral("Cannot write INI text. %1").arg(AStream.errorString()));
}

void TMemIniFile::SaveToFile(const QString &AFileName) const
{
    // Written beside the target and renamed over it, so a failed write keeps the old file.
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EIniFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, file.errorString()));
    // If this throws, the QSaveFile is destroyed without a commit, which discards the temporary
    // file and leaves the target untouched.
    SaveToStream(file);
    if (!file.commit())
        throw EIniFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(AFileName, file.errorString()));
}

void TMemIniFile::UpdateFile() const
{
    if (fFileName.isEmpty())
        throw EIniFileError(QStringLiteral("The INI file has no file name"));
    SaveToFile(fFileName);
}

const TMemIniFile::TSection *TMemIniFile::FindSection(const QString &AName) const
{
    // The returned pointer refers into fSections and holds only until that list is changed.
    for (const TSection &section : fSections)
        if (section.Name == AName)
            return &section;
    return nullptr;
}

TMemIniFile::TSection *TMemIniFile::FindSection(const QString &AName)
{
    for (TSection &section : fSections)
        if (section.Name == AName)
            return &section;
    return nullptr;
}

const TMemIniFile::TEntry *TMemIniFile::FindEntry(const TSection &ASection, const QString &AKey)
{
    for (const TEntry &entry : ASection.Entries)
        if (entry.Key == AKey)
            return &entry;
    return nullptr;
}

QString TMemIniFile::ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const
{
    const TSection *section = FindSection(ASection);
    if (!section)
        return ADefault;
    const TEntry *entry = FindEntry(*section, AKey);
    return entry ? entry->Value : ADefault;
}

void TMemIniFile::WriteString(const QString &ASection, const QString &AKey, const QString &AValue)
{
    // All checks run before the first change, so a refused call leaves the store as it was,
    // without a new empty section.
    CheckSectionName(ASection);
    CheckKey(AKey);
    CheckValue(AValue);
    TSection *section = FindSection(ASection);
    if (!section) {
        fSections.append(TSection{ASection, {}});
        // Taken again after the append, because the search returned null and the new element lives
        // inside the list.
        section = &fSections.last();
    }
    for (TEntry &entry : section->Entries) {
        if (entry.Key == AKey) {
            // Trimmed as the parser does, so the value reads the same now as after saving and
            // loading.
            entry.Value = AValue.trimmed();
            return;
        }
    }
    section->Entries.append(TEntry{AKey, AValue.trimmed()});
}

int TMemIniFile::ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const
{
    const QString text = ReadString(ASection, AKey);
    bool ok = false;
    int value = 0;
    // Hexadecimal is accepted with either prefix: "0x1F" skips two characters and "$1F" one, and
    // both give 31.
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) || text.startsWith(QLatin1Char('$')))
        value = text.mid(text.startsWith(QLatin1Char('$')) ? 1 : 2).toInt(&ok, 16);
    else
        value = text.toInt(&ok);
    // A missing key, text that is not a number and a number outside the int range all end in the
    // default.
    return ok ? value : ADefault;
}

void TMemIniFile::WriteInteger(const QString &ASection, const QString &AKey, int AValue)
{
    WriteString(ASection, AKey, QString::number(AValue));
}

bool TMemIniFile::ReadBool(const QString &ASection, const QString &AKey, bool ADefault) const
{
    // Any number other than zero counts as true. Words such as "true" are not numbers, so they
    // give the default, which travels through ReadInteger as 1 or 0.
    return ReadInteger(ASection, AKey, ADefault ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(const QString &ASection, const QString &AKey, bool AValue)
{
    WriteString(ASection, AKey, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList result;
    for (const TSection &section : fSections)
        result.append(section.Name);
    return result;
}

QStringList TMemIniFile::ReadSection(const QString &ASection) const
{
    QStringList result;
    if (const TSection *section = FindSection(ASection))
        for (const TEntry &entry : section->Entries)
            result.append(entry.Key);
    return result;
}

QStringList TMemIniFile::ReadSectionValues(const QString &ASection) const
{
    QStringList result;
    // A missing section and one without entries both give an empty list; SectionExists tells them
    // apart.
    if (const TSection *section = FindSection(ASection))
        for (const TEntry &entry : section->Entries)
            result.append(entry.Key + QLatin1Char('=') + entry.Value);
    return result;
}

bool TMemIniFile::SectionExists(const QString &ASection) const
{
    return FindSection(ASection) != nullptr;
}

bool TMemIniFile::ValueExists(const QString &ASection, const QString &AKey) const
{
    const TSection *section = FindSection(ASection);
    return section && FindEntry(*section, AKey);
}

void TMemIniFile::EraseSection(const QString &ASection)
{
    fSections.removeIf([&](const TSection &ASec) { return ASec.Name == ASection; });
}

void TMemIniFile::DeleteKey(const QString &ASection, const QString &AKey)
{
    // Removing the last key leaves the section in place, still listed and saved as a bare header.
    if (TSection *section = FindSection(ASection))
        section->Entries.removeIf([&](const TEntry &AEntry) { return AEntry.Key == AKey; });
}

void TMemIniFile::Clear()
{
    // The file name stays set, so a following UpdateFile writes an empty store over that file.
    fSections.clear();
}

// --- TIniFile ---------------------------------------------------------------

TMemIniFile TIniFile::Load() const
{
    TMemIniFile ini;
    // Set even when the file does not exist yet, since UpdateFile needs it to create the file on
    // the first write.
    ini.SetFileName(fFileName);
    if (QFileInfo::exists(fFileName))
        ini.LoadFromFile(fFileName);
    return ini;
}

QString TIniFile::ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const
{
    return Load().ReadString(ASection, AKey, ADefault);
}

void TIniFile::WriteString(const QString &ASection, const QString &AKey, const QString &AValue)
{
    // The whole file is read, changed and rewritten, so comment lines in it are lost with the
    // first write.
    TMemIniFile ini = Load();
    ini.WriteString(ASection, AKey, AValue);
    ini.UpdateFile();
}

int TIniFile::ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const
{
    return Load().ReadInteger(ASection, AKey, ADefault);
}

void TIniFile::WriteInteger(const QString &ASection, const QString &AKey, int AValue)
{
    // Goes through this class's own WriteString, which loads and stores the file.
    WriteString(ASection, AKey, QString::number(AValue));
}

bool TIniFile::ReadBool(const QString &ASection, const QString &AKey, bool ADefault) const
{
    return Load().ReadBool(ASection, AKey, ADefault);
}

void TIniFile::WriteBool(const QString &ASection, const QString &AKey, bool AValue)
{
    WriteString(ASection, AKey, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TIniFile::ReadSections() const
{
    return Load().ReadSections();
}

QStringList TIniFile::ReadSection(const QString &ASection) const
{
    return Load().ReadSection(ASection);
}

QStringList TIniFile::ReadSectionValues(const QString &ASection) const
{
    return Load().ReadSectionValues(ASection);
}

bool TIniFile::SectionExists(const QString &ASection) const
{
    return Load().SectionExists(ASection);
}

bool TIniFile::ValueExists(const QString &ASection, const QString &AKey) const
{
    return Load().ValueExists(ASection, AKey);
}

void TIniFile::EraseSection(const QString &ASection)
{
    TMemIniFile ini = Load();
    // With nothing to erase the file is not rewritten, which keeps its comments and layout and
    // avoids creating a missing file.
    if (!ini.SectionExists(ASection))
        return;
    ini.EraseSection(ASection);
    ini.UpdateFile();
}

void TIniFile::DeleteKey(const QString &ASection, const QString &AKey)
{
    TMemIniFile ini = Load();
    // The same early return as in EraseSection: deleting an absent key never touches the file.
    if (!ini.ValueExists(ASection, AKey))
        return;
    ini.DeleteKey(ASection, AKey);
    ini.UpdateFile();
}

} // namespace vxplatform
