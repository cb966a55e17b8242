#include "core/vxScanner.h"

#include "platform/Exception.h"

#include <QChar>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <typeindex>
#include <typeinfo>

using namespace vxplatform;

// --- TvxToken ---------------------------------------------------------------

QString TvxToken::val() const
{
    if (fKind == vxTokenEof)
        return QStringLiteral("EOF");
    return view().toString();
}

bool TvxToken::IsEol() const
{
    const QStringView v = view();
    return v == u"\r\n" || v == u"\r" || v == u"\n";
}

// --- TvxBuffer --------------------------------------------------------------

void TvxBuffer::Fill(const QString &AString)
{
    buf = AString;
    bufLen = static_cast<int>(buf.size());
    // utf16() ends the characters with a code 0 (making a copy of a text
    // that does not own its characters).
    fData = reinterpret_cast<const char16_t *>(buf.utf16());
    fPos = 0;
}

QString TvxBuffer::GetString(int aBeg, int aEnd) const
{
    const int from = aBeg + 1;
    const int count = aEnd - aBeg - 1;
    if (count <= 0 || from >= bufLen)
        return QString();
    return buf.mid(from, count);
}

void TvxBuffer::SetPos(int Value)
{
    if (Value == fPos)
        return;
    if (Value <= 0)
        fPos = 1;
    else if (Value >= bufLen)
        fPos = bufLen;
    else
        fPos = Value;
}

// --- TvxStartTable ----------------------------------------------------------

TvxStartTable::TvxStartTable()
{
    for (auto &v : fAscii)
        v = -1;
}

int16_t TvxStartTable::GetOtherItems(char16_t AIndex) const
{
    for (int i = 0; i < fEntriesCount; ++i)
        if (fChars[i] == AIndex)
            return fTokens[i];
    return fDefaultState;
}

void TvxStartTable::SetItems(char16_t AIndex, int16_t Value)
{
    for (int i = 0; i < fEntriesCount; ++i)
        if (fChars[i] == AIndex) {
            fTokens[i] = Value;
            if (AIndex < 128)
                fAscii[AIndex] = Value;
            return;
        }
    AddEntry(AIndex, Value);
}

void TvxStartTable::AddEntry(char16_t AChar, int16_t AState)
{
    if (fEntriesCount >= static_cast<int>(fChars.size())) {
        fChars.resize(fChars.size() + 32);
        fTokens.resize(fTokens.size() + 32);
    }
    VX_ASSERT(fEntriesCount < static_cast<int>(fChars.size()));
    VX_ASSERT(fChars.size() == fTokens.size());
    fChars[fEntriesCount] = AChar;
    fTokens[fEntriesCount] = AState;
    ++fEntriesCount;
    if (AChar < 128)
        fAscii[AChar] = AState;
}

// --- TvxTokenTable ----------------------------------------------------------

namespace {

std::u16string ToU16(QStringView AText)
{
    return std::u16string(reinterpret_cast<const char16_t *>(AText.utf16()), AText.size());
}

std::u16string ToLowerU16(QStringView AText)
{
    std::u16string result;
    result.resize(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t c = AText[i].unicode();
        if (c < 128)
            result[i] = (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
        else
            result[i] = QChar(c).toLower().unicode();
    }
    return result;
}

// Keywords are nearly always ASCII: their upper case without Unicode tables.
QString ToUpper(const QString &AText)
{
    QString result(AText.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t c = AText[i].unicode();
        if (c >= 128)
            return AText.toUpper();
        out[i] = (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
    }
    return result;
}

} // namespace

void TvxTokenTable::NoteKind(int AKind, const QString &AName)
{
    VX_ASSERT_MSG(AKind >= 0, QStringLiteral("negative token kind for ") + AName);
    if (AKind + 1 > fKindCount)
        fKindCount = AKind + 1;
    fNames.emplace(AKind, AName);
}

void TvxTokenTable::AddKeyword(const QString &AName, int AKind)
{
    fKeywords[ToLowerU16(AName)] = AKind;
    NoteKind(AKind, ToUpper(AName));
}

void TvxTokenTable::AddSymbol(const QString &AText, int AKind)
{
    fSymbols[ToU16(AText)] = AKind;
    NoteKind(AKind, QLatin1Char('"') + AText + QLatin1Char('"'));
}

void TvxTokenTable::AddTokenClass(const QString &AName, int AKind)
{
    fClasses[ToU16(AName)] = AKind;
    NoteKind(AKind, AName);
}

void TvxTokenTable::AddTokenSet(const QString &AName, const std::vector<int> &AKinds)
{
    for (int k : AKinds) {
        VX_ASSERT_MSG(k >= 0, QStringLiteral("negative token kind in set ") + AName);
        if (k + 1 > fKindCount)
            fKindCount = k + 1;
    }
    fSets[ToU16(AName)] = AKinds;
}

int TvxTokenTable::KeywordKind(QStringView AName) const
{
    auto it = fKeywords.find(ToLowerU16(AName));
    return it == fKeywords.end() ? -1 : it->second;
}

int TvxTokenTable::SymbolKind(const QString &AText) const
{
    auto it = fSymbols.find(ToU16(AText));
    return it == fSymbols.end() ? -1 : it->second;
}

int TvxTokenTable::TokenClassKind(const QString &AName) const
{
    auto it = fClasses.find(ToU16(AName));
    return it == fClasses.end() ? -1 : it->second;
}

const std::vector<int> *TvxTokenTable::TokenSet(const QString &AName) const
{
    auto it = fSets.find(ToU16(AName));
    return it == fSets.end() ? nullptr : &it->second;
}

QString TvxTokenTable::KindName(int AKind) const
{
    switch (AKind) {
    case vxTokenEof:
        return QStringLiteral("end of text");
    case vxTokenEol:
        return QStringLiteral("line break");
    case vxTokenSpace:
        return QStringLiteral("whitespace");
    default:
        break;
    }
    auto it = fNames.find(AKind);
    return it == fNames.end() ? QString::number(AKind) : it->second;
}

// --- TvxKeywordIndex ---------------------------------------------------------

const TvxKeywordIndex::TEntry *TvxKeywordIndex::Probe(const char16_t *AText, size_t ALength, uint32_t AHash) const
{
    if (fTable.empty())
        return nullptr;
    const size_t mask = fTable.size() - 1;
    for (size_t i = AHash & mask;; i = (i + 1) & mask) {
        const TEntry &e = fTable[i];
        if (!e.Word)
            return &e;
        if (e.Hash == AHash && e.Length == ALength &&
            std::char_traits<char16_t>::compare(e.Word, AText, ALength) == 0)
            return &e;
    }
}

void TvxKeywordIndex::Grow()
{
    std::vector<TEntry> old;
    old.swap(fTable);
    fTable.assign(old.empty() ? 64 : old.size() * 2, TEntry{});
    const size_t mask = fTable.size() - 1;
    for (const TEntry &e : old) {
        if (!e.Word)
            continue;
        size_t i = e.Hash & mask;
        while (fTable[i].Word)
            i = (i + 1) & mask;
        fTable[i] = e;
    }
}

void TvxKeywordIndex::Add(const char16_t *AWord, int AKind)
{
    VX_ASSERT(AWord != nullptr);
    const size_t n = std::char_traits<char16_t>::length(AWord);
    if (n == 0)
        return;
    // At most half full, so every probe ends at an empty entry soon.
    if (size_t(fCount + 1) * 2 > fTable.size())
        Grow();
    const uint32_t h = Hash(AWord, n);
    auto *e = const_cast<TEntry *>(Probe(AWord, n, h));
    if (e->Word)
        return;
    *e = TEntry{AWord, static_cast<uint32_t>(n), h, AKind};
    ++fCount;
}

int TvxKeywordIndex::FindLower(std::u16string_view AWord) const
{
    if (AWord.empty())
        return -1;
    const TEntry *e = Probe(AWord.data(), AWord.size(), Hash(AWord.data(), AWord.size()));
    return e && e->Word ? e->Kind : -1;
}

int TvxKeywordIndex::Find(QStringView AText, int ALongest) const
{
    const qsizetype n = AText.size();
    if (n == 0 || n > ALongest || fTable.empty())
        return -1;
    // Lowered and hashed in one pass; a word too long for the buffer is no
    // keyword of any dialect, but is still looked up the long way.
    constexpr int kBuffer = 64;
    if (n > kBuffer) {
        std::u16string large(static_cast<size_t>(n), u'\0');
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = AText[i].unicode();
            large[static_cast<size_t>(i)] =
                c < 128 ? ((c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c) : QChar(c).toLower().unicode();
        }
        return FindLower(large);
    }
    char16_t lower[kBuffer];
    const char16_t *text = reinterpret_cast<const char16_t *>(AText.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i];
        lower[i] = c < 128 ? vxLowerAscii.Of[c] : QChar(c).toLower().unicode();
    }
    return FindLowerHashed(lower, static_cast<size_t>(n), Hash(lower, static_cast<size_t>(n)));
}

// --- TvxPlainTables ----------------------------------------------------------

TvxPlainTables::TvxPlainTables()
{
    SetAfter("-", AfterMinus);
    SetAfter("*", AfterStar);
    SetAfter("0123456789", AfterDigit);
    SetAfter("=", AfterEqual);
    SetAfter(">", AfterGreater);
    SetAfter("<", AfterLess);
    SetAfter("'", AfterQuote);
    SetAfter("&", AfterAmpersand);
}

void TvxPlainTables::SetAfter(const char *AChars, uint16_t ABit)
{
    for (const char *c = AChars; *c; ++c)
        After[static_cast<unsigned char>(*c)] |= ABit;
}

void TvxPlainTables::SetWord(char ALower, uint16_t AFollows)
{
    for (int c : {int(ALower), int(ALower) - 32}) {
        Start[c] = Word;
        Follows[c] = AFollows;
    }
}

// --- TvxBaseScanner ---------------------------------------------------------

TvxBaseScanner::TvxBaseScanner() = default;

TvxCharSet &TvxBaseScanner::IgnoreSet()
{
    if (!ignore) {
        ignore = std::make_unique<TvxCharSet>();
        ignore->SetItems(u' ', true);
    }
    return *ignore;
}

TvxBaseScanner::~TvxBaseScanner()
{
    tokens.clear();
    start.reset();
    ignore.reset();
    Buffer.reset();
}

void TvxBaseScanner::Init(const QString &AString)
{
    if (!fStartTableReady) {
        thread_local std::unordered_map<std::type_index, std::shared_ptr<TvxStartTable>> built;
        std::shared_ptr<TvxStartTable> &shared = built[std::type_index(typeid(*this))];
        if (!shared) {
            start = std::make_shared<TvxStartTable>();
            InitStartTable();
            shared = start;
        } else {
            start = shared;
        }
        InitCharTables();
        fStartTableReady = true;
    }
    // A scanner that reads one text after another keeps its token blocks,
    // arrays and buffer.
    tokens.clear();
    fDispatched.clear();
    fTokenRoom = std::min(fTokenRoom, tokens.capacity());
    fNextKnown = 0;
    fSlotEnd = 0;
    if (!Buffer)
        Buffer = std::make_unique<TvxBuffer>();
    Buffer->Fill(AString);
    fText = &Buffer->buf;
    fChars = reinterpret_cast<const char16_t *>(Buffer->buf.utf16());
    fCharCount = Buffer->bufLen;
    pos = -1;
    line = 1;
    lineStart = 0;
    ReadNextChar();
    tokensCompleted = false;
    fStreamEnded = false;
}

int TvxBaseScanner::LowerNonAscii(char16_t AChar)
{
    return QChar(AChar).toLower().unicode();
}

QStringView TvxBaseScanner::TokenText(const TvxToken &AToken) const
{
    return AToken.view();
}

void TvxBaseScanner::NextSlots()
{
    const size_t count = tokens.size();
    if (count >= fTokenRoom) {
        // Room for twice as many, and at first for a token per four
        // characters (SQL text has about one per three or four).
        size_t room = std::max<size_t>({fTokenRoom * 2, static_cast<size_t>(fCharCount) / 4 + 1, count + 1});
        tokens.reserve(room);
        room = tokens.capacity();
        auto grow = [&](std::unique_ptr<int32_t[]> &AArray) {
            auto bigger = std::make_unique_for_overwrite<int32_t[]>(room);
            if (count > 0)
                std::copy_n(AArray.get(), count, bigger.get());
            AArray = std::move(bigger);
        };
        grow(fMatchKinds);
        grow(fNextSignificant);
        fTokenRoom = room;
    }
    fNextSlot = tokens.next();
    fSlotEnd = std::min(fTokenRoom, (count | (TvxTokenStore::kBlock - 1)) + 1);
}

inline bool TvxBaseScanner::ReadOneToken()
{
    // The dialect's token is made in its place in the store.
    return KeepToken(*::new (TokenSlot()) TvxToken(NextToken()));
}

bool TvxBaseScanner::KeepMarkedToken(TvxToken &AToken, size_t AIndex)
{
    const int kind = AToken.kind();
    fMatchKinds[AIndex] = AToken.partial() ? vxUnmatchableKind : kind;
    if (!IsSkippable(AToken))
        NoteSignificant(AIndex);
    if (kind == vxTokenEof) {
        AToken.SetLength(0);
        tokensCompleted = true;
        return false;
    }
    return true;
}

void TvxBaseScanner::ReadAhead(int AFrom)
{
    if (fPlain) {
        ReadAheadWith(AFrom, [this] { return ReadOneToken(); });
        return;
    }
    while (AFrom >= fNextKnown && ReadOneToken()) {
    }
}

TvxPlainTables &TvxBaseScanner::MakePlainTables()
{
    if (!fPlain)
        fPlain = std::make_unique<TvxPlainTables>();
    return *fPlain;
}

namespace {

// Whitespace below 128 (TvxPlainTables::Space).
struct TvxAsciiSpace
{
    bool Of[128];
    constexpr TvxAsciiSpace() : Of()
    {
        for (int c = 0; c < 128; ++c)
            Of[c] = (c >= 1 && c <= 9) || c == 11 || c == 12 || (c >= 14 && c <= 32);
    }
};
constexpr TvxAsciiSpace vxAsciiSpace{};

// The characters below 128 that end a run of plain characters inside a
// quoted text: the quotes a text may be quoted with, line breaks, the
// backslash and code 0.
struct TvxQuotedStop
{
    bool Of[128];
    constexpr TvxQuotedStop() : Of()
    {
        for (char c : {'\'', '"', '`', '\n', '\r', '\\', '\0'})
            Of[static_cast<unsigned char>(c)] = true;
    }
};
constexpr TvxQuotedStop vxQuotedStop{};

// Four UTF-16 units read as one word, to compare with kFourBlanks.
inline uint64_t FourUnits(const char16_t *AText)
{
    uint64_t units;
    std::memcpy(&units, AText, sizeof(units));
    return units;
}
constexpr uint64_t kFourBlanks = 0x0020002000200020ULL;

} // namespace

void TvxBaseScanner::ReadPlainTokens()
{
    // The state lives in locals for the loop (token stores cannot change
    // it), and goes back to the members at the end.
    const TvxPlainTables &tables = *fPlain;
    const char16_t *const text = fChars;
    const int count = fCharCount;
    const QString *const source = fText;
    int p = pos;
    int ln = line;
    int ls = lineStart;
    // The tokens go to the slots up to fSlotEnd (one block's, side by
    // side) and their kinds to fMatchKinds beside them: two pointers that
    // step together, the index only worked out for a significant token.
    const size_t first = tokens.size();
    TvxToken *const firstSlot = fNextSlot;
    TvxToken *slot = firstSlot;
    TvxToken *const slotEnd = slot + (fSlotEnd > first ? fSlotEnd - first : 0);
    int32_t *const match = fMatchKinds.get();
    int32_t *kinds = match + first;
    int32_t *const next = fNextSignificant.get();
    int known = fNextKnown;
    // The character after a Word or Symbol start (within the text and its
    // closing code 0) rules it out when it has one of the start's bits.
    auto ruledOut = [&](char16_t AStart) {
        const uint16_t follows = tables.Follows[AStart];
        if (!follows)
            return false;
        const char16_t after = text[p + 1];
        return after >= 128 || (tables.After[after] & follows) != 0;
    };
    auto blank = [&](int AKind, int AEnd) {
        ::new (slot) TvxToken(source, AKind, p, AEnd - p, ln, p - ls + 1);
        *kinds = AKind;
        p = AEnd;
        ++slot;
        ++kinds;
    };
    auto significant = [&](int AKind, int AEnd) {
        ::new (slot) TvxToken(source, AKind, p, AEnd - p, ln, p - ls + 1);
        *kinds = AKind;
        const int at = static_cast<int>(kinds - match);
        // One to three entries mostly: a plain loop (the empty asm keeps the
        // compiler from vectorizing it, which costs more for so few).
        int i = known;
        do {
            next[i] = at;
            asm("" : "+r"(i));
        } while (++i <= at);
        known = at + 1;
        p = AEnd;
        ++slot;
        ++kinds;
    };
    while (slot < slotEnd) {
        const char16_t c = text[p];
        if (c >= 128)
            break;
        const uint8_t start = tables.Start[c];
        if (start == TvxPlainTables::Space) {
            int q = p + 1;
            // Indentation: after two blanks, four at a time (text[count] is
            // the closing code 0, so a read up to it stays in the text).
            if (text[q] == ' ') {
                ++q;
                while (q + 3 <= count && FourUnits(text + q) == kFourBlanks)
                    q += 4;
            }
            for (;;) {
                const char16_t d = text[q];
                if (d < 128 ? !vxAsciiSpace.Of[d] : d != 160)
                    break;
                ++q;
            }
            blank(vxTokenSpace, q);
            continue;
        }
        if (start == TvxPlainTables::Word || start == TvxPlainTables::WordEndExec) {
            if (ruledOut(c))
                break;
            // "end-" starts END-EXEC (the dispatch reads it) where "n" and
            // "d" are word characters. Each test stops at the closing code 0.
            if (start == TvxPlainTables::WordEndExec && (text[p + 1] | 32) == 'n' && (text[p + 2] | 32) == 'd' &&
                text[p + 3] == '-' && tables.WordLower[int('n')] && tables.WordLower[int('d')])
                break;
            int q = p;
            for (;;) {
                const char16_t d = text[q];
                if (d >= 128 || !tables.WordLower[d])
                    break;
                ++q;
            }
            // A word that runs on into a character from 128 on or a code 0
            // inside the text, and a character that starts no word, go to
            // the dispatch.
            const char16_t stop = text[q];
            if (q == p || stop >= 128 || (stop == 0 && q < count))
                break;
            int kind = tables.WordKind;
            const int length = q - p;
            if (length <= tables.LongestKeyword) {
                const size_t n = static_cast<size_t>(length);
                const int keyword = tables.Keywords->FindAsciiHashed(text + p, n, TvxKeywordIndex::Hash(text + p, n));
                if (keyword >= 0)
                    kind = keyword;
            }
            significant(kind, q);
            continue;
        }
        // The rest in the order of how often they come (tested one by one:
        // a branch each is better foreseen than one jump through a table).
        if (start == TvxPlainTables::Symbol) {
            if (ruledOut(c))
                break;
            significant(tables.Kind[c], p + 1);
            continue;
        }
        if (start == TvxPlainTables::LineFeed) {
            blank(vxTokenEol, p + 1);
            ++ln;
            ls = p;
            continue;
        }
        switch (start) {
        case TvxPlainTables::Return:
            blank(vxTokenEol, text[p + 1] == '\n' ? p + 2 : p + 1);
            ++ln;
            ls = p;
            continue;
        case TvxPlainTables::Number: {
            int q = p + 1;
            while (text[q] >= '0' && text[q] <= '9')
                ++q;
            const char16_t stop = text[q];
            // A number that runs on into a word character is the dialect's
            // to read (a name in MySQL, refused by PostgreSQL).
            if (stop == '.' || stop == 'e' || stop == 'E' || stop >= 128 || tables.WordLower[stop] ||
                (c == '0' && q == p + 1 && (stop == 'x' || stop == 'X')))
                break;
            significant(tables.IntegerKind, q);
            continue;
        }
        case TvxPlainTables::Quoted: {
            // Line breaks inside count; open at the end of the text (partial)
            // or at a backslash where it escapes, the dispatch reads it, as
            // it reads a text quoted otherwise than with ', " or `.
            if (!vxQuotedStop.Of[c])
                break;
            int q = p + 1;
            int quotedLine = ln, quotedLineStart = ls;
            bool closed = false;
            for (;;) {
                char16_t d = text[q];
                while (d >= 128 || !vxQuotedStop.Of[d])
                    d = text[++q];
                if (d == c) {
                    if (text[q + 1] == c) {
                        q += 2;
                        continue;
                    }
                    ++q;
                    closed = true;
                    break;
                }
                if (d == '\n') {
                    ++q;
                    ++quotedLine;
                    quotedLineStart = q;
                    continue;
                }
                if (d == '\r') {
                    q += text[q + 1] == '\n' ? 2 : 1;
                    ++quotedLine;
                    quotedLineStart = q;
                    continue;
                }
                if ((d == 0 && q >= count) || (d == '\\' && tables.StopAtBackslash))
                    break;
                ++q;
            }
            if (!closed)
                break;
            significant(tables.Kind[c], q);
            ln = quotedLine;
            ls = quotedLineStart;
            continue;
        }
        default:
            break;
        }
        break;
    }
    tokens.push(static_cast<size_t>(slot - firstSlot));
    fNextSlot = slot;
    fNextKnown = known;
    pos = p;
    line = ln;
    lineStart = ls;
    ch = LowerAt(p);
}

void TvxBaseScanner::ReadTokensUpTo(int AIndex)
{
    if (tokensCompleted || !Buffer)
        return;
    while (static_cast<int>(tokens.size()) <= AIndex && ReadOneToken()) {
    }
}

int TvxBaseScanner::ReadSignificant(int AFrom)
{
    // Reads on until a significant token at or after AFrom is known (the
    // end-of-text token is significant).
    if (AFrom < 0)
        AFrom = 0;
    if (!tokensCompleted && Buffer && AFrom >= fNextKnown)
        ReadAhead(AFrom);
    if (AFrom < fNextKnown)
        return fNextSignificant[AFrom];
    // Past the end (only before Init).
    return tokens.empty() ? AFrom : static_cast<int>(tokens.size()) - 1;
}

const TvxToken *TvxBaseScanner::ReadToken(int AIndex)
{
    VX_ASSERT(AIndex >= 0);
    if (AIndex >= static_cast<int>(tokens.size()))
        ReadTokensUpTo(AIndex);
    if (AIndex >= static_cast<int>(tokens.size())) {
        if (tokens.empty())
            return nullptr; // no Init yet
        return &tokens.back();
    }
    return &tokens[AIndex];
}

TvxToken TvxBaseScanner::ReadNextToken()
{
    if (!Buffer || fStreamEnded) {
        TvxToken eof;
        eof.Start(fText, Buffer ? Buffer->bufLen : 0, line, 0);
        return eof;
    }
    TvxToken t = NextToken();
    if (t.kind() == vxTokenEof) {
        t.SetLength(0);
        fStreamEnded = true;
    }
    return t;
}

bool TvxBaseScanner::MayHoldWords(int AFrom, int ATo, std::initializer_list<std::u16string_view> AWords)
{
    if (!fPlain || !fPlain->Keywords || AWords.size() == 0 || AWords.size() > 2)
        return true;
    // The words' keyword kinds (a word of no keyword kind may be any plain
    // word); each compared in one pass over the kinds.
    int32_t kinds[2];
    char16_t initials[2];
    int n = 0;
    for (const std::u16string_view word : AWords) {
        if (word.empty() || word.size() > static_cast<size_t>(fPlain->LongestKeyword))
            return true;
        const int kind = fPlain->Keywords->FindLower(word);
        if (kind < 0)
            return true;
        kinds[n] = kind;
        initials[n] = word[0];
        ++n;
    }
    if (n == 1) {
        kinds[1] = kinds[0];
        initials[1] = initials[0];
    }
    if (AFrom < 0)
        AFrom = 0;
    const int last = ATo < 0 || ATo == INT_MAX ? INT_MAX - 1 : ATo;
    // Reads on until a significant token at or after the last is known (or
    // the text is done).
    NextSignificant(last);
    const int end = std::min(last, ReadCount() - 1);
    if (AFrom > end)
        return false;
    const int32_t *match = fMatchKinds.get();
    const int32_t first = kinds[0], second = kinds[1];
    // No early exit: the loop runs on whole vectors.
    int hits = 0;
    for (int j = AFrom; j <= end; ++j)
        hits += (match[j] == first) | (match[j] == second);
    if (hits)
        return true;
    const char16_t *text = fChars;
    for (auto it = std::lower_bound(fDispatched.begin(), fDispatched.end(), AFrom);
         it != fDispatched.end() && *it <= end; ++it) {
        const TvxToken &token = tokens[static_cast<size_t>(*it)];
        if (token.length() <= 0 || token.IsEof())
            continue;
        const char16_t c = text[token.offset()];
        if (c >= 128)
            return true;
        const char16_t lower = vxLowerAscii.Of[c];
        if (lower == initials[0] || lower == initials[1])
            return true;
    }
    return false;
}

void TvxBaseScanner::ReadAllUpTo(int AMaxChars)
{
    if (Buffer && !tokensCompleted && fCharCount <= AMaxChars)
        ReadSignificant(INT_MAX - 1);
}

int TvxBaseScanner::GetCount()
{
    ReadTokensUpTo(INT_MAX - 1);
    return static_cast<int>(tokens.size());
}
