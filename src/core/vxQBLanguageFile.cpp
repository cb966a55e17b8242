/*
 * Keeps language texts in memory as INI-style sections and answers lookups of translated strings
 * from them. TvxWideStrings holds the "name=value" entries of one section, TvxWideStringMemIniFile
 * holds the sections in order and converts them to and from UTF-8, and TvxQBLanguageSourceIniFile
 * builds multi-line values and string lists on top by numbering keys. File and string sources fill
 * fLanguage in their constructors, while resource sources store a read function that EnsureLoaded
 * runs on first use. Code that reaches fLanguage from a public method of the source must therefore
 * call EnsureLoaded first, directly or through another method.
 */
#include "core/vxQBLanguageFile.h"

#include "platform/Resources.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QResource>
#include <QSaveFile>

#include <algorithm>

using namespace vxplatform;

namespace {

// The UTF-8 byte order mark: optional when bytes are loaded, written first by SaveToBytes.
const QByteArray kBom("\xEF\xBB\xBF", 3);

// Line numbers of multi-line values above this are ignored: a language file is
// outside input, and a number like "key.999999999" must not make a huge text.
constexpr int kMaxLineNumber = 9999;

bool IsLineEnd(char16_t AChar)
{
    // Besides CR and LF these are form feed, next line, and the Unicode line and paragraph
    // separators. None of them can be part of an entry that is loaded, since vxSplitLines cuts
    // there.
    return AChar == u'\r' || AChar == u'\n' || AChar == 0x000C || AChar == 0x0085 || AChar == 0x2028
        || AChar == 0x2029;
}

bool IsAsciiDigit(QChar AChar)
{
    // Narrower than QChar::isDigit, which accepts digits of other scripts; for those the
    // subtraction of '0' in ParseLineNumber would give a wrong number.
    return AChar.unicode() >= u'0' && AChar.unicode() <= u'9';
}

// Strips leading and trailing spaces and control characters.
QString TrimControls(const QString &AText)
{
    // Unlike QString::trimmed this leaves Unicode spaces such as the no-break space in place.
    qsizetype begin = 0, end = AText.size();
    while (begin < end && AText.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && AText.at(end - 1).unicode() <= 0x20)
        --end;
    return AText.mid(begin, end - begin);
}

// A decimal integer, optionally negative, as written after "key.".
bool ParseLineNumber(QStringView AText, int &ANumber)
{
    qsizetype i = 0;
    bool negative = false;
    if (!AText.isEmpty() && AText.at(0) == u'-') {
        negative = true;
        i = 1;
    }
    // At least one digit is needed, so "" and "-" fail. Nine digits at most keep the value within
    // int: 999999999 fits, ten digits might not.
    if (i >= AText.size() || AText.size() - i > 9)
        return false;
    int value = 0;
    for (; i < AText.size(); ++i) {
        if (!IsAsciiDigit(AText.at(i)))
            return false;
        value = value * 10 + (AText.at(i).unicode() - u'0');
    }
    // Set only on success; after a failure the caller's variable still holds its earlier value.
    ANumber = negative ? -value : value;
    return true;
}

// Whether AName is AKey (line 0) or AKey "." n (line n).
bool IsNumberedLineOf(const QString &AName, const QString &AKey, int &ALine)
{
    if (AName == AKey) {
        ALine = 0;
        return true;
    }
    if (AName.size() > AKey.size() + 1 && AName.startsWith(AKey) && AName.at(AKey.size()) == u'.')
        return ParseLineNumber(QStringView(AName).mid(AKey.size() + 1), ALine);
    return false;
}

// Whether AName is AItemsKey followed by an item number, alone or with a line number.
bool IsItemEntryOf(const QString &AName, const QString &AItemsKey)
{
    // With "Box.Item" as AItemsKey, "Box.Item3" and "Box.Item3.1" are item entries, while
    // "Box.ItemHeight" is not, since no number follows the prefix.
    if (!AName.startsWith(AItemsKey))
        return false;
    QStringView rest = QStringView(AName).mid(AItemsKey.size());
    const qsizetype dot = rest.indexOf(u'.');
    int n = 0;
    if (dot < 0)
        return ParseLineNumber(rest, n) && n >= 0;
    // The item number is checked for being negative before n is reused for the line number, so the
    // order of these tests matters.
    return ParseLineNumber(rest.left(dot), n) && n >= 0 && ParseLineNumber(rest.mid(dot + 1), n);
}

} // namespace

QStringList vxSplitLines(const QString &AText, bool AKeepEmpty)
{
    // Without AKeepEmpty "a\r\n\r\nb" gives "a" and "b"; with it, "a", "" and "b". A line end
    // closes a line and does not open another, so "a\n" is one line either way.
    QStringList lines;
    const qsizetype n = AText.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = AText.at(i).unicode();
        if (!IsLineEnd(c)) {
            ++i;
            continue;
        }
        // CR followed by LF is one line end. Taken as two, it would produce an extra empty line
        // when AKeepEmpty is set.
        const qsizetype step = (c == u'\r' && i + 1 < n && AText.at(i + 1) == u'\n') ? 2 : 1;
        if (i > start || AKeepEmpty)
            lines.append(AText.mid(start, i - start));
        i += step;
        start = i;
    }
    if (start < n)
        lines.append(AText.mid(start));
    return lines;
}

QString vxShortKey(const QString &AKey)
{
    if (AKey.isEmpty())
        return AKey;
    // The short key is the last two dotted parts, or three when the key ends with a digit, so that
    // an item or line number does not use up one of the two. "Form.Panel.Button.Caption" becomes
    // "Button.Caption" and "Form.Panel.Memo.Text.2" becomes "Memo.Text.2".
    const int keep = IsAsciiDigit(AKey.back()) ? 3 : 2;
    // Dots from the first "[" on are not counted, so a bracketed part may contain dots:
    // "Main.Form.Grid[a.b].Title" becomes "Form.Grid[a.b].Title".
    qsizetype region = AKey.indexOf(u'[');
    if (region < 0)
        region = AKey.size();
    int dots = 0;
    for (qsizetype i = region - 1; i >= 0; --i) {
        if (AKey.at(i) == u'.' && ++dots == keep)
            return AKey.mid(i + 1);
    }
    // A key with too few dots is its own short key.
    return AKey;
}

// --- TvxWideStrings ----------------------------------------------------------

int TvxWideStrings::Add(const QString &AString)
{
    fStrings.append(AString);
    return int(fStrings.size()) - 1;
}

int TvxWideStrings::IndexOf(const QString &AString) const
{
    return int(fStrings.indexOf(AString));
}

QString TvxWideStrings::Names(int AIndex) const
{
    const QString &s = fStrings.at(AIndex);
    // The first "=" divides name and value, so a value may contain more of them: "A=b=c" is the
    // name "A" with the value "b=c". An entry without "=" is all name.
    const qsizetype eq = s.indexOf(u'=');
    return eq < 0 ? s : s.left(eq);
}

void TvxWideStrings::SetNames(int AIndex, const QString &AName)
{
    QString &s = fStrings[AIndex];
    const qsizetype eq = s.indexOf(u'=');
    // Renames in place: the text from "=" on is kept, and an entry without "=" stays without one.
    s = eq < 0 ? AName : AName + s.mid(eq);
}

int TvxWideStrings::IndexOfName(const QString &AName) const
{
    // The first match wins and letter case counts, so a later entry with the same name is hidden
    // from Values and SetValues.
    for (int i = 0; i < Count(); ++i)
        if (Names(i) == AName)
            return i;
    return -1;
}

QString TvxWideStrings::ValueFromIndex(int AIndex) const
{
    const QString &s = fStrings.at(AIndex);
    const qsizetype eq = s.indexOf(u'=');
    return eq < 0 ? QString() : s.mid(eq + 1);
}

QString TvxWideStrings::Values(const QString &AName) const
{
    const int i = IndexOfName(AName);
    // A missing name and an empty value look the same here; IndexOfName tells them apart.
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TvxWideStrings::SetValues(const QString &AName, const QString &AValue)
{
    // An entry read without "=" is a key with an empty value: it gets the value.
    const int i = IndexOfName(AName);
    if (i < 0)
        fStrings.append(AName + u'=' + AValue);
    else
        fStrings[i] = AName + u'=' + AValue;
}

QString TvxWideStrings::Text() const
{
    // Joined with a lone CR, which IsLineEnd recognises, so SetText can divide it again. An entry
    // that contains a line end itself would come back as several.
    return fStrings.join(u'\r');
}

void TvxWideStrings::SetText(const QString &AValue)
{
    fStrings = vxSplitLines(AValue);
}

void TvxWideStrings::CustomSort(const TvxWideStringsCompare &ACompare)
{
    // ACompare must be a consistent ordering that is negative when A comes first, or std::sort has
    // undefined behaviour. The sort is not stable: entries that compare equal may change places.
    std::sort(fStrings.begin(), fStrings.end(),
              [&](const QString &A, const QString &B) { return ACompare(A, B) < 0; });
}

void TvxWideStrings::CustomSortNames(const TvxWideStringsCompare &ACompare)
{
    auto name = [](const QString &S) {
        const qsizetype eq = S.indexOf(u'=');
        return eq < 0 ? S : S.left(eq);
    };
    // Values take no part in the order, so entries with the same name may end up either way round,
    // and IndexOfName then finds whichever came first.
    std::sort(fStrings.begin(), fStrings.end(),
              [&](const QString &A, const QString &B) { return ACompare(name(A), name(B)) < 0; });
}

void TvxWideStrings::SaveToStream(QIODevice &AStream) const
{
    // Each entry, the last included, ends with CR LF, unlike in Text; no byte order mark or
    // section header is written.
    for (const QString &s : fStrings) {
        AStream.write(s.toUtf8());
        AStream.write("\r\n", 2);
    }
}

// --- TvxWideStringMemIniFile --------------------------------------------------

TvxWideStringMemIniFile::TSection *TvxWideStringMemIniFile::FindSection(const QString &AName)
{
    // Section names match exactly, letter case included. The pointer leads into fSections and is
    // good only until sections are added or removed.
    for (TSection &s : fSections)
        if (s.Name == AName)
            return &s;
    return nullptr;
}

const TvxWideStringMemIniFile::TSection *TvxWideStringMemIniFile::FindSection(const QString &AName) const
{
    for (const TSection &s : fSections)
        if (s.Name == AName)
            return &s;
    return nullptr;
}

TvxWideStringMemIniFile::TSection &TvxWideStringMemIniFile::EnsureSection(const QString &AName)
{
    if (TSection *s = FindSection(AName))
        return *s;
    // Appending may move the whole list, so references to other sections obtained earlier must not
    // be used after this call.
    fSections.append(TSection{AName, {}});
    return fSections.last();
}

void TvxWideStringMemIniFile::LoadFromStream(QIODevice &AStream)
{
    LoadFromBytes(AStream.readAll());
}

void TvxWideStringMemIniFile::LoadFromBytes(const QByteArray &AData)
{
    // The mark is cut off before decoding, so the first line starts with its own text and can be
    // recognised as a section header.
    const QByteArray data = AData.startsWith(kBom) ? AData.mid(kBom.size()) : AData;
    LoadFromWideString(QString::fromUtf8(data));
}

void TvxWideStringMemIniFile::LoadFromWideString(const QString &AString)
{
    // Sections already present are kept and added to, and a header that occurs twice continues the
    // first section. Entries before the first header are dropped, as are blank lines and ";"
    // comments, so a later save does not bring them back.
    TSection *current = nullptr;
    const QStringList lines = vxSplitLines(AString);
    for (const QString &line : lines) {
        // The trimmed text only decides what kind of line this is. The entry is stored as written,
        // so spaces around a value survive.
        const QString judged = TrimControls(line);
        if (judged.isEmpty() || judged.startsWith(u';'))
            continue;
        if (judged.startsWith(u'[') && judged.endsWith(u']')) {
            // Set again at each header, so a list moved by EnsureSection does not leave current
            // pointing to the old place.
            current = &EnsureSection(judged.mid(1, judged.size() - 2));
            continue;
        }
        if (current)
            current->Entries.Add(line);
    }
}

QByteArray TvxWideStringMemIniFile::SaveToBytes() const
{
    QByteArray out = kBom;
    bool first = true;
    for (const TSection &s : fSections) {
        // The entry before already ended its line, so this leaves two blank lines between
        // sections; loading skips them.
        if (!first)
            out += "\r\n\r\n";
        first = false;
        out += '[' + s.Name.toUtf8() + "]\r\n";
        for (const QString &entry : s.Entries.List())
            out += entry.toUtf8() + "\r\n";
    }
    return out;
}

void TvxWideStringMemIniFile::SaveToStream(QIODevice &AStream) const
{
    const QByteArray data = SaveToBytes();
    // A partial write counts as a failure too. SaveLanguage relies on this exception to leave
    // before it commits the file.
    if (AStream.write(data) != data.size())
        throw EvxLanguageFileError(QStringLiteral("Stream write error. %1").arg(AStream.errorString()));
}

QString TvxWideStringMemIniFile::ReadString(const QString &ASectionName, const QString &AName,
                                            const QString &ADefValue) const
{
    const TSection *s = FindSection(ASectionName);
    if (!s)
        return ADefValue;
    const int i = s->Entries.IndexOfName(AName);
    // An entry with an empty value returns the empty text; the default is for a missing section or
    // name only.
    return i < 0 ? ADefValue : s->Entries.ValueFromIndex(i);
}

void TvxWideStringMemIniFile::WriteString(const QString &ASectionName, const QString &AName, const QString &AValue)
{
    EnsureSection(ASectionName).Entries.SetValues(AName, AValue);
}

QStringList TvxWideStringMemIniFile::ReadSection(const QString &ASectionName) const
{
    const TSection *s = FindSection(ASectionName);
    // An absent section and an empty one both give an empty list; IsSectionExists tells them
    // apart.
    return s ? s->Entries.List() : QStringList();
}

void TvxWideStringMemIniFile::WriteSection(const QString &ASectionName, const QStringList &ASection)
{
    TSection &s = EnsureSection(ASectionName);
    // Cleared before ASection is read, so ASection must not be a reference to this section's own
    // list.
    s.Entries.Clear();
    for (const QString &entry : ASection)
        s.Entries.Add(entry);
}

QStringList TvxWideStringMemIniFile::SectionNames() const
{
    QStringList names;
    for (const TSection &s : fSections)
        names.append(s.Name);
    return names;
}

void TvxWideStringMemIniFile::ClearSection(const QString &ASectionName)
{
    // The section itself stays, with its place in the order, and is still saved as a bare header;
    // DeleteSection removes it altogether.
    if (TSection *s = FindSection(ASectionName))
        s->Entries.Clear();
}

void TvxWideStringMemIniFile::DeleteSection(const QString &ASectionName)
{
    fSections.removeIf([&](const TSection &S) { return S.Name == ASectionName; });
}

bool TvxWideStringMemIniFile::IsSectionExists(const QString &ASectionName) const
{
    return FindSection(ASectionName) != nullptr;
}

void TvxWideStringMemIniFile::ClearStringStarts(const QString &ASectionName, const QString &ANameStarts)
{
    TSection *s = FindSection(ASectionName);
    if (!s)
        return;
    // Runs from the end so that a deletion does not shift entries still to be visited. The prefix
    // is taken literally: "Box.Item" removes "Box.ItemHeight" as well.
    for (int i = s->Entries.Count() - 1; i >= 0; --i)
        if (s->Entries.Names(i).startsWith(ANameStarts))
            s->Entries.Delete(i);
}

bool TvxWideStringMemIniFile::IsStringStartsExists(const QString &ASectionName, const QString &ANameStarts) const
{
    const TSection *s = FindSection(ASectionName);
    if (!s)
        return false;
    for (int i = 0; i < s->Entries.Count(); ++i)
        if (s->Entries.Names(i).startsWith(ANameStarts))
            return true;
    return false;
}

void TvxWideStringMemIniFile::ClearValue(const QString &ASectionName, const QString &AKey)
{
    TSection *s = FindSection(ASectionName);
    if (!s)
        return;
    // Needed only as an output argument: any line number matches, so the whole multi-line value
    // goes, negative numbers included.
    int line = 0;
    for (int i = s->Entries.Count() - 1; i >= 0; --i)
        if (IsNumberedLineOf(s->Entries.Names(i), AKey, line))
            s->Entries.Delete(i);
}

void TvxWideStringMemIniFile::AppendEntry(const QString &ASectionName, const QString &AEntry)
{
    // Does not look for an entry of the same name; WriteWideString clears the old ones before it
    // comes here.
    EnsureSection(ASectionName).Entries.Add(AEntry);
}

const TvxWideStrings *TvxWideStringMemIniFile::Section(const QString &ASectionName) const
{
    const TSection *s = FindSection(ASectionName);
    // Null when there is no such section. The pointer is good until sections are added or removed.
    return s ? &s->Entries : nullptr;
}

// --- TvxQBLanguageSourceIniFile -------------------------------------------------

TvxQBLanguageSourceIniFile::TvxQBLanguageSourceIniFile(const QString &ALanguageName)
    : TvxQBLanguageSourceBase(ALanguageName)
{
}

void TvxQBLanguageSourceIniFile::ReadOnFirstUse(std::function<QByteArray()> AReadText)
{
    // To be set before the first use: once EnsureLoaded has succeeded, a new function is not run.
    fReadText = std::move(AReadText);
}

void TvxQBLanguageSourceIniFile::EnsureLoaded() const
{
    // File and string sources set no read function, as their text is already loaded.
    if (!fReadText)
        return;
    // Readers on several threads may ask at once; the text and the settings
    // are complete before any of them goes on. A failed read is tried again
    // on the next use.
    std::call_once(fReadOnce, [this] {
        // Loading on demand has to change fLanguage from const methods such as ReadWideString.
        auto *self = const_cast<TvxQBLanguageSourceIniFile *>(this);
        self->fLanguage.LoadFromBytes(fReadText());
        // The settings are read with ReadLoaded, not ReadWideString: the latter calls
        // EnsureLoaded, which would enter call_once on the same flag from inside its own call and
        // wait for itself.
        self->ReadGeneralSettings([this](const QString &AKey, const QString &ADefault) {
            return ReadLoaded(QStringLiteral("General Settings"), AKey, ADefault);
        });
    });
}

void TvxQBLanguageSourceIniFile::ClearSection(const QString &ASectionName)
{
    // Loading comes first, or the text read later would put back the entries being cleared.
    EnsureLoaded();
    fLanguage.ClearSection(ASectionName);
}

void TvxQBLanguageSourceIniFile::DeleteSection(const QString &ASectionName)
{
    EnsureLoaded();
    fLanguage.DeleteSection(ASectionName);
}

QString TvxQBLanguageSourceIniFile::ReadWideString(const QString &ASectionName, const QString &AStringName,
                                                   const QString &ADefaultValue) const
{
    VX_ASSERT(!ASectionName.isEmpty() && !AStringName.isEmpty());
    EnsureLoaded();
    return ReadLoaded(ASectionName, AStringName, ADefaultValue);
}

QString TvxQBLanguageSourceIniFile::ReadLoaded(const QString &ASectionName, const QString &AStringName,
                                               const QString &ADefaultValue) const
{
    // Gathers the lines of one value, by exact key and failing that by short key, then puts them
    // in order of their numbers. "A.Text.0=One" and "A.Text.2=Three" read as "One", an empty line
    // and "Three". The text must already be loaded.
    const TvxWideStrings *section = fLanguage.Section(ASectionName);
    if (!section)
        return ADefaultValue;

    struct TLine
    {
        int Number;
        QString Text;
    };
    QList<TLine> kept;
    int n = 0;
    // Pass 1: the key itself and its numbered lines.
    for (int i = 0; i < section->Count(); ++i)
        if (IsNumberedLineOf(section->Names(i), AStringName, n))
            kept.append(TLine{n, section->ValueFromIndex(i)});
    // Pass 2: entries whose short key agrees (the same control under another parent).
    if (kept.isEmpty()) {
        const QString shortKey = vxShortKey(AStringName);
        for (int i = 0; i < section->Count(); ++i) {
            const QString name = section->Names(i);
            // A request for "Main.Panel.Button.Caption" is answered by "Dialog.Button.Caption",
            // since both shorten to "Button.Caption". When several controls qualify, the first
            // entry in the section wins for each line number.
            if (IsNumberedLineOf(vxShortKey(name), shortKey, n)) {
                kept.append(TLine{n, section->ValueFromIndex(i)});
                continue;
            }
            // A numbered line of a key that itself ends with a number (a list
            // item): its short key is taken without the line number.
            const qsizetype dot = name.lastIndexOf(u'.');
            if (dot > 0 && ParseLineNumber(QStringView(name).mid(dot + 1), n) && vxShortKey(name.left(dot)) == shortKey)
                kept.append(TLine{n, section->ValueFromIndex(i)});
        }
    }
    if (kept.isEmpty())
        return ADefaultValue;

    // Stays -1 when the usable entries all have negative numbers. The key then exists but has no
    // line to show, and the result is the empty text, not the default.
    int last = -1;
    bool anyUsable = false;
    for (const TLine &line : kept) {
        if (line.Number > kMaxLineNumber)
            continue;
        anyUsable = true;
        last = std::max(last, line.Number);
    }
    if (!anyUsable)
        return ADefaultValue;
    if (last < 0)
        return QString();
    // One slot for each number up to the highest, at most 10000; numbers without an entry stay
    // empty lines.
    QStringList lines(last + 1);
    QList<bool> filled(last + 1, false);
    for (const TLine &line : kept) {
        // The upper bound also drops the numbers above kMaxLineNumber that were passed over when
        // last was found; they would index outside the lists.
        if (line.Number < 0 || line.Number > last || filled[line.Number])
            continue; // the first of two entries with the same number wins
        lines[line.Number] = line.Text;
        filled[line.Number] = true;
    }
    return lines.join(QStringLiteral("\r\n"));
}

void TvxQBLanguageSourceIniFile::WriteWideString(const QString &ASectionName, const QString &AStringName,
                                                 const QString &AValue)
{
    VX_ASSERT(!ASectionName.isEmpty() && !AStringName.isEmpty());
    EnsureLoaded();
    // Removes all old lines first; otherwise a shorter new value would keep the tail of the longer
    // old one.
    ClearWideString(ASectionName, AStringName);
    // Empty lines keep their numbers (they are simply not written), so the
    // value reads back as it was written.
    const QStringList lines = vxSplitLines(AValue, true);
    const bool anyText = std::any_of(lines.begin(), lines.end(), [](const QString &L) { return !L.isEmpty(); });
    // One line is stored under the plain key. A value without any text is stored as "Key=", so
    // that reading returns the empty text and not the default. "One", an empty line and "Three" go
    // to the numbered form below as "Key.0=One" and "Key.2=Three".
    if (lines.size() <= 1 || !anyText) {
        fLanguage.AppendEntry(ASectionName, AStringName + u'=' + (anyText ? lines.first() : QString()));
        return;
    }
    for (int i = 0; i < lines.size(); ++i)
        if (!lines.at(i).isEmpty())
            fLanguage.AppendEntry(ASectionName, AStringName + u'.' + QString::number(i) + u'=' + lines.at(i));
}

void TvxQBLanguageSourceIniFile::ClearWideString(const QString &ASectionName, const QString &AStringName)
{
    VX_ASSERT(!ASectionName.isEmpty() && !AStringName.isEmpty());
    EnsureLoaded();
    // Works on the exact key only. An entry of another parent with the same short key stays, and
    // the next read may fall back to it.
    fLanguage.ClearValue(ASectionName, AStringName);
}

void TvxQBLanguageSourceIniFile::ReadStrings(const QString &ASectionName, const QString &AStringsName,
                                             QStringList &AStrings, const QStringList *ADefStrings) const
{
    VX_ASSERT(!ASectionName.isEmpty() && !AStringsName.isEmpty());
    // Item n of the file lands in slot n; slots without a translation keep the default.
    QStringList result;
    // The defaults fix the length of the result: items in the file beyond it are ignored, and
    // without defaults the list comes out empty.
    const int count = ADefStrings ? int(ADefStrings->size()) : 0;
    const QString prefix = AStringsName + QStringLiteral(".Item");
    for (int i = 0; i < count; ++i)
        result.append(ReadWideString(ASectionName, prefix + QString::number(i), ADefStrings->at(i)));
    // Assigned at the end, so ADefStrings may point to AStrings itself.
    AStrings = result;
}

void TvxQBLanguageSourceIniFile::WriteStrings(const QString &ASectionName, const QString &AStringsName,
                                              const QStringList &AStrings)
{
    // Drops items beyond the new count, which writing item by item would leave behind. It also
    // makes the checks and the load that this method needs.
    ClearStrings(ASectionName, AStringsName);
    const QString prefix = AStringsName + QStringLiteral(".Item");
    for (int i = 0; i < AStrings.size(); ++i)
        WriteWideString(ASectionName, prefix + QString::number(i), AStrings.at(i));
}

void TvxQBLanguageSourceIniFile::ClearStrings(const QString &ASectionName, const QString &AStringsName)
{
    VX_ASSERT(!ASectionName.isEmpty() && !AStringsName.isEmpty());
    EnsureLoaded();
    const QString prefix = AStringsName + QStringLiteral(".Item");
    const TvxWideStrings *section = fLanguage.Section(ASectionName);
    if (!section)
        return;
    // Filters with IsItemEntryOf instead of calling ClearStringStarts, which would also remove
    // other properties that begin with the same prefix, such as "Box.ItemHeight".
    QStringList keep;
    for (int i = 0; i < section->Count(); ++i)
        if (!IsItemEntryOf(section->Names(i), prefix))
            keep.append(section->Strings(i));
    fLanguage.WriteSection(ASectionName, keep);
}

// --- loaded sources ---------------------------------------------------------------

TvxQBLanguageSourceFile::TvxQBLanguageSourceFile(const QString &ALanguageName, const QString &AFileName)
    : TvxQBLanguageSourceIniFile(ALanguageName), fFileName(AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EvxLanguageFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    fLanguage.LoadFromStream(file);
    // Must follow the load, because the settings come from the text just read.
    ReadGeneralSettings();
}

void TvxQBLanguageSourceFile::SaveLanguage()
{
    // Written beside the file and renamed over it, so a failed save keeps the old file.
    QSaveFile file(fFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EvxLanguageFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fFileName, file.errorString()));
    // An exception here leaves before commit, and QSaveFile then discards what was written.
    fLanguage.SaveToStream(file);
    if (!file.commit())
        throw EvxLanguageFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(fFileName, file.errorString()));
    // Settings may have been changed through WriteWideString since the load, so they are read
    // again from the saved text.
    ReadGeneralSettings();
}

TvxQBLanguageSourceResource::TvxQBLanguageSourceResource(const QString &ALanguageName, const QString &AResName,
                                                         const QString &AResType)
    : TvxQBLanguageSourceIniFile(ALanguageName)
{
    // A name spelt as compiled in (the built-in ones) is found directly;
    // other spellings (and folders, which have no size) go through the
    // search that ignores letter case.
    const QResource direct(QStringLiteral(":/%1/%2").arg(AResType, AResName));
    // The size test rejects folders, and a name with "/" is left to ResourceExists. Nothing is
    // decoded here; the constructor only makes sure that the resource is there.
    const bool found = !AResName.isEmpty() && !AResName.contains(u'/') && direct.isValid() && direct.size() > 0;
    if (!found && !ResourceExists(AResType, AResName))
        LoadResource(AResType, AResName); // raises the missing resource's error
    // The names are captured by copy, as the function runs after the constructor's arguments are
    // gone.
    ReadOnFirstUse([AResType, AResName] { return LoadResource(AResType, AResName); });
}

TvxQBLanguageSourceResource::TvxQBLanguageSourceResource(TBuiltIn, const QString &ALanguageName,
                                                         const QString &AResName, const QString &AResType)
    : TvxQBLanguageSourceIniFile(ALanguageName)
{
    // No check is made here, so a resource that cannot be loaded shows up as an error at the first
    // use, not at construction.
    ReadOnFirstUse([AResType, AResName] { return LoadResource(AResType, AResName); });
}

TvxQBLanguageSourceString::TvxQBLanguageSourceString(const QString &ALanguageName, const QString &AString)
    : TvxQBLanguageSourceIniFile(ALanguageName)
{
    // The text is already decoded, so it skips LoadFromBytes with its byte order mark and UTF-8
    // steps.
    fLanguage.LoadFromWideString(AString);
    ReadGeneralSettings();
}
