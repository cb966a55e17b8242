#pragma once
// Scanner base: the text buffer, the start table, the token record and the
// lazily filled, indexable token list that every dialect scanner runs on.
//
// A dialect scanner derives from TvxBaseScanner and supplies CheckKeyword,
// NextToken and InitStartTable. Tokens are small records (kind, offset,
// length, line, column, flags) into the scanned text; their text is made on
// demand by val(). A dialect also supplies its TvxTokenTable (token names to
// kinds) through GetTokenTable(), which the grammar engine reads when it
// loads the dialect's grammar text.

#include <QString>
#include <QStringView>

#include <bitset>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Position of a token: offset (UTF-16 units from 0), column and line (from 1).
struct TvxPos
{
    int32_t pos = 0;
    int32_t col = 0;
    int32_t line = 0;

    bool operator==(const TvxPos &AOther) const = default;
};

// Token kinds common to every dialect.
constexpr int vxTokenEof = 0;
constexpr int vxTokenEol = 1;
constexpr int vxTokenSpace = 2;

class TvxToken
{
public:
    TvxToken() = default;
    // A token of no kind and no characters yet at AOffset (see Start).
    TvxToken(const QString *AText, int AOffset, int ALine, int ACol)
        : fText(AText), fOffset(AOffset), fLine(ALine), fCol(ACol)
    {
    }
    // A complete token of AKind and ALength characters (neither partial nor
    // a comment).
    TvxToken(const QString *AText, int AKind, int AOffset, int ALength, int ALine, int ACol)
        : fText(AText), fKind(AKind), fOffset(AOffset), fLength(ALength), fLine(ALine), fCol(ACol)
    {
    }

    int kind() const { return fKind; }
    void SetKind(int AValue) { fKind = AValue; }

    TvxPos pos() const { return TvxPos{fOffset, fCol, fLine}; }
    int offset() const { return fOffset; }
    int length() const { return fLength; }
    int line() const { return fLine; }
    int col() const { return fCol; }

    // The token text as written (quotes included); "EOF" for the end of text.
    QString val() const;
    // The same without a copy; empty for the end-of-text token.
    QStringView view() const
    {
        if (!fText || fKind == vxTokenEof || fLength <= 0)
            return {};
        // A token lies within its text.
        Q_ASSERT(fOffset >= 0 && fOffset + fLength <= fText->size());
        return QStringView(fText->constData() + fOffset, fLength);
    }

    bool isComment() const { return (fFlags & FlagComment) != 0; }
    void SetIsComment(bool AValue) { SetFlag(FlagComment, AValue); }
    bool partial() const { return (fFlags & FlagPartial) != 0; }
    void SetPartial(bool AValue) { SetFlag(FlagPartial, AValue); }

    bool IsEof() const { return fKind == vxTokenEof; }
    bool IsEol() const;
    bool IsIgnored() const { return fKind == vxTokenSpace; }

    // Used by scanners while a token is read.
    void Start(const QString *AText, int AOffset, int ALine, int ACol)
    {
        fText = AText;
        fOffset = AOffset;
        fLine = ALine;
        fCol = ACol;
        fLength = 0;
    }
    void SetLength(int AValue) { fLength = AValue; }

private:
    enum : uint8_t { FlagComment = 1, FlagPartial = 2 };
    void SetFlag(uint8_t AFlag, bool AValue)
    {
        fFlags = AValue ? (fFlags | AFlag) : (fFlags & ~AFlag);
    }

    const QString *fText = nullptr;
    int32_t fKind = 0;
    int32_t fOffset = 0;
    int32_t fLength = 0;
    int32_t fLine = 0;
    int32_t fCol = 0;
    uint8_t fFlags = 0;
};

// The text being scanned.
class TvxBuffer
{
public:
    QString buf;
    int bufLen = 0;

    void Fill(const QString &AString);
    // The next character (advancing), or -1 at the end.
    int Read() { return fPos < bufLen ? fData[fPos++] : -1; }
    int Peek() const { return fPos < bufLen ? fData[fPos] : -1; }
    // The characters strictly between offsets aBeg and aEnd.
    QString GetString(int aBeg, int aEnd) const;

    int Pos() const { return fPos; }
    void SetPos(int Value);

private:
    int fPos = 0;
    // buf's characters (buf is never changed between two Fill calls).
    const char16_t *fData = nullptr;
};

// One flag per UTF-16 code unit.
class TvxCharSet
{
public:
    bool GetItems(char16_t AIndex) const { return fBits.test(AIndex); }
    void SetItems(char16_t AIndex, bool Value) { fBits.set(AIndex, Value); }
    bool operator[](char16_t AIndex) const { return fBits.test(AIndex); }

private:
    std::bitset<65536> fBits;
};

// First character to automaton start state.
class TvxStartTable
{
public:
    TvxStartTable();

    int16_t DefaultState() const { return fDefaultState; }
    void SetDefaultState(int16_t AValue) { fDefaultState = AValue; }
    int EntriesCount() const { return fEntriesCount; }

    int16_t GetItems(char16_t AIndex) const
    {
        if (AIndex < 128)
            return fAscii[AIndex] >= 0 ? fAscii[AIndex] : fDefaultState;
        return GetOtherItems(AIndex);
    }
    void SetItems(char16_t AIndex, int16_t Value);

private:
    void AddEntry(char16_t AChar, int16_t AState);
    int16_t GetOtherItems(char16_t AIndex) const;

    int16_t fDefaultState = 0;
    int fEntriesCount = 0;
    std::vector<char16_t> fChars;
    std::vector<int16_t> fTokens;
    // Characters below 128 are answered from a direct table; -1 means no entry.
    int16_t fAscii[128];
};

// Names of a dialect's token kinds, as the grammar text writes them:
// keywords (upper case, matched case-insensitively), symbols (the text
// between double quotes) and token classes (names such as "identifier" or
// "quoted identifier"). Token sets name several kinds at once and match as one
// terminal (for example the keywords that may stand as identifiers).
class TvxTokenTable
{
public:
    void AddKeyword(const QString &AName, int AKind);
    void AddSymbol(const QString &AText, int AKind);
    void AddTokenClass(const QString &AName, int AKind);
    void AddTokenSet(const QString &AName, const std::vector<int> &AKinds);

    // -1 when the name is unknown.
    int KeywordKind(QStringView AName) const;
    int SymbolKind(const QString &AText) const;
    int TokenClassKind(const QString &AName) const;
    const std::vector<int> *TokenSet(const QString &AName) const;

    // One more than the largest kind named in the table (at least 3).
    int KindCount() const { return fKindCount; }
    // A readable name of a kind for diagnostics ("SELECT", "\"(\"", "identifier").
    QString KindName(int AKind) const;

private:
    void NoteKind(int AKind, const QString &AName);

    std::unordered_map<std::u16string, int> fKeywords; // lower-case text
    std::unordered_map<std::u16string, int> fSymbols;
    std::unordered_map<std::u16string, int> fClasses;
    std::unordered_map<std::u16string, std::vector<int>> fSets;
    std::unordered_map<int, QString> fNames;
    int fKindCount = 3;
};

// ASCII in lower case, by code.
struct TvxLowerAscii
{
    char16_t Of[128];
    constexpr TvxLowerAscii() : Of()
    {
        for (int c = 0; c < 128; ++c)
            Of[c] = char16_t((c >= 'A' && c <= 'Z') ? c + 32 : c);
    }
};
inline constexpr TvxLowerAscii vxLowerAscii{};

// A dialect's keywords by text, for the scanners' hot path: an open-addressing
// table of lower-case words that a lookup reaches without allocating. Built
// once per dialect; read-only afterwards, so threads share it.
class TvxKeywordIndex
{
public:
    // When a word is added twice, the first kind stays.
    void Add(const char16_t *AWord, int AKind);
    // The kind of a word given in lower case, -1 when it is none.
    int FindLower(std::u16string_view AWord) const;
    // The kind of AText compared without regard to case (each UTF-16 unit
    // lowered on its own), -1 when it is none or longer than ALongest.
    int Find(QStringView AText, int ALongest) const;
    // The same for a word already lowered, with its Hash.
    int FindLowerHashed(const char16_t *AWord, size_t ALength, uint32_t AHash) const
    {
        const TEntry *e = Probe(AWord, ALength, AHash);
        return e && e->Word ? e->Kind : -1;
    }
    // The kind of the word AText (ALength units below 128, in any letter
    // case) with its Hash, -1 when it is none.
    int FindAsciiHashed(const char16_t *AText, size_t ALength, uint32_t AHash) const
    {
        const TEntry *table = fTable.data();
        if (!table)
            return -1;
        const size_t mask = fTable.size() - 1;
        for (size_t i = AHash & mask;; i = (i + 1) & mask) {
            const TEntry &e = table[i];
            if (!e.Word)
                return -1;
            if (e.Hash == AHash && e.Length == ALength) {
                size_t k = 0;
                while (k < ALength && vxLowerAscii.Of[AText[k]] == e.Word[k])
                    ++k;
                if (k == ALength)
                    return e.Kind;
            }
        }
    }
    // The hash of a word of ALength (at least 1) units, the same in any
    // letter case of ASCII: taken from its length and its first and last
    // four units (fewer read one by one), each with bit 5 set, so that a
    // scanner hashes a word once it has found its end instead of unit by
    // unit. Units that differ in bit 5 alone ("@" and "`") share a hash.
    static uint32_t Hash(const char16_t *AText, size_t ALength)
    {
        constexpr uint64_t kFold = 0x0020002000200020ULL;
        uint64_t head, tail;
        if (ALength >= 4) {
            std::memcpy(&head, AText, sizeof head);
            std::memcpy(&tail, AText + ALength - 4, sizeof tail);
        } else {
            head = AText[0] | uint64_t(AText[ALength / 2]) << 16;
            tail = AText[ALength - 1];
        }
        head |= kFold;
        tail |= kFold;
        const uint64_t hash = (head * 0x9E3779B97F4A7C15ULL) ^ ((tail + ALength) * 0xC2B2AE3D27D4EB4FULL);
        return static_cast<uint32_t>(hash >> 32);
    }
    int Count() const { return fCount; }

private:
    struct TEntry
    {
        const char16_t *Word = nullptr;
        uint32_t Length = 0;
        uint32_t Hash = 0;
        int Kind = -1;
    };
    const TEntry *Probe(const char16_t *AText, size_t ALength, uint32_t AHash) const;
    void Grow();

    std::vector<TEntry> fTable;
    int fCount = 0;
};

// What a scanner's reading ahead takes in one loop without its dialect's
// dispatch (TvxBaseScanner::ReadPlainTokens): runs of whitespace, line
// breaks, words of ASCII name characters (with their keyword kind), decimal
// integers, quoted texts closed by their opening character, and one-character
// symbols. Each table is indexed by a character below 128 as written. A
// dialect fills them from its own start table and character tests, so that
// each token read here is the one its dispatch reads; every other token
// (and a plain one the loop cannot finish, as a word running on into a
// character from 128 on) is left to the dispatch.
struct TvxPlainTables
{
    // The class of a token's first character.
    enum TStart : uint8_t {
        None = 0, // read by the dispatch
        Space,    // a run of whitespace (codes 1-9, 11, 12, 14-32 and 160)
        LineFeed, // LF
        Return,   // CR, or CR LF
        Word,     // a word: WordLower's characters
        WordEndExec, // a word, but "end-" (any letter case) is left to the dispatch
        Number,   // digits: an integer unless ".", "e" or "E" follows (or "0x")
        Quoted,   // to the same character again, doubled inside; Kind's kind
        Symbol,   // the one character, Kind's kind
    };
    uint8_t Start[128] = {};
    // A Word or Symbol start is left to the dispatch when the character after
    // it has one of its Follows bits in After (a character from 128 on has
    // them all).
    enum TAfter : uint16_t {
        AfterMinus = 1,
        AfterStar = 2,
        AfterDigit = 4,
        AfterEqual = 8,
        AfterGreater = 16,
        AfterLess = 32,
        AfterQuote = 64,     // '
        AfterAmpersand = 128,
        AfterOperator = 256, // a dialect's own set (SetAfter)
    };
    uint16_t Follows[128] = {};
    uint16_t After[128] = {};
    // Quoted texts are left to the dispatch at a backslash.
    bool StopAtBackslash = false;
    // Each character that continues a word (as the dialect tests it on the
    // lower-cased character), lower-cased; 0 for the others and for code 0.
    uint8_t WordLower[128] = {};
    int32_t Kind[128] = {};
    // Words become the keyword of their text (no longer than LongestKeyword)
    // or WordKind; digits IntegerKind.
    const TvxKeywordIndex *Keywords = nullptr;
    int LongestKeyword = 0;
    int WordKind = -1;
    int IntegerKind = -1;

    TvxPlainTables();
    // Gives the characters of AChars the After bit ABit.
    void SetAfter(const char *AChars, uint16_t ABit);
    // A Word start at ALower (a lower-case letter) and its upper case, left
    // to the dispatch when a character with an AFollows bit follows.
    void SetWord(char ALower, uint16_t AFollows);
};

// The tokens read so far: fixed-size blocks, so a token never moves while the
// scanner adds more. Clearing keeps the blocks for the next text.
class TvxTokenStore
{
public:
    static constexpr size_t kShift = 8;
    static constexpr size_t kBlock = size_t(1) << kShift;

    size_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }
    TvxToken &operator[](size_t AIndex) { return fBlocks[AIndex >> kShift][AIndex & (kBlock - 1)]; }
    const TvxToken &operator[](size_t AIndex) const { return fBlocks[AIndex >> kShift][AIndex & (kBlock - 1)]; }
    TvxToken &back() { return (*this)[fSize - 1]; }
    // Room for ACount tokens in all (whole blocks).
    size_t capacity() const { return fBlocks.size() << kShift; }
    void reserve(size_t ACount)
    {
        while (capacity() < ACount)
            fBlocks.push_back(std::make_unique<TvxToken[]>(kBlock));
    }
    // The place of the next token (within capacity()); push() then counts it.
    TvxToken *next() { return &(*this)[fSize]; }
    void push() { ++fSize; }
    // Counts ACount tokens made in place after the last (within capacity()).
    void push(size_t ACount) { fSize += ACount; }
    void push_back(const TvxToken &AToken)
    {
        reserve(fSize + 1);
        *next() = AToken;
        push();
    }
    // Forgets the tokens; keeps at most AKeepBlocks blocks for reuse.
    void clear(size_t AKeepBlocks = 64)
    {
        fSize = 0;
        if (fBlocks.size() > AKeepBlocks)
            fBlocks.resize(AKeepBlocks);
    }

private:
    std::vector<std::unique_ptr<TvxToken[]>> fBlocks;
    size_t fSize = 0;
};


class TvxBaseScanner
{
public:
    TvxBaseScanner();
    virtual ~TvxBaseScanner();

    TvxBaseScanner(const TvxBaseScanner &) = delete;
    TvxBaseScanner &operator=(const TvxBaseScanner &) = delete;

    void Init(const QString &AString);

    // Reads tokens up to AIndex; beyond the end answers the end-of-text token.
    // The scanner keeps ownership; references stay valid until the next Init.
    const TvxToken *GetToken(int AIndex)
    {
        if (static_cast<size_t>(static_cast<unsigned>(AIndex)) < tokens.size())
            return &tokens[AIndex];
        return ReadToken(AIndex);
    }
    // Index of the first token at or after AFrom that is not a line break,
    // whitespace or a (complete) comment: the end-of-text token at the end.
    // Answered from an index kept as tokens are read.
    int NextSignificant(int AFrom)
    {
        // One comparison for both bounds (a negative AFrom is read as 0).
        if (static_cast<unsigned>(AFrom) < static_cast<unsigned>(fNextKnown))
            return fNextSignificant[AFrom];
        return ReadSignificant(AFrom);
    }
    // The kind of the token at AIndex (read on demand; the end-of-text token's
    // beyond the end).
    int KindAt(int AIndex)
    {
        if (static_cast<size_t>(static_cast<unsigned>(AIndex)) < tokens.size()) {
            const int k = fMatchKinds[AIndex];
            return k != vxUnmatchableKind ? k : tokens[AIndex].kind();
        }
        const TvxToken *tok = ReadToken(AIndex);
        return tok ? tok->kind() : vxTokenEof;
    }
    // The kind of the first significant token at or after AFrom.
    int NextSignificantKind(int AFrom)
    {
        // A known significant token is read, so its kind is at hand.
        if (static_cast<unsigned>(AFrom) < static_cast<unsigned>(fNextKnown)) {
            const int k = fMatchKinds[fNextSignificant[AFrom]];
            if (k != vxUnmatchableKind)
                return k;
        }
        return KindAt(NextSignificant(AFrom));
    }
    // The kind a terminal matches the token at AIndex by: its kind, or
    // vxUnmatchableKind when the token is partial (never matched).
    static constexpr int vxUnmatchableKind = -2;
    int MatchKindAt(int AIndex)
    {
        if (static_cast<size_t>(static_cast<unsigned>(AIndex)) < tokens.size())
            return fMatchKinds[AIndex];
        const TvxToken *tok = ReadToken(AIndex);
        return !tok ? vxTokenEof : tok->partial() ? vxUnmatchableKind : tok->kind();
    }
    // The kinds terminals match the tokens read so far by (MatchKindAt), by
    // index (ReadCount() of them): the kinds themselves but for partial
    // tokens. The storage moves when more tokens are read.
    const int32_t *ReadMatchKinds() const { return fMatchKinds.get(); }
    // Whether the parser steps over the token between two others.
    static bool IsSkippable(const TvxToken &AToken)
    {
        const int k = AToken.kind();
        // An unterminated comment (partial) is never stepped over.
        return k == vxTokenEol || k == vxTokenSpace || (AToken.isComment() && !AToken.partial());
    }
    const TvxToken *Token(int AIndex) { return GetToken(AIndex); }
    // One pass over a large text without keeping the tokens: each call reads
    // the next token, the end-of-text token once the text is done (and again
    // after). Not to be mixed with GetToken after the same Init.
    TvxToken ReadNextToken();
    // Whether a token from AFrom to ATo (both included; an ATo of -1, or one
    // beyond the last token, means to the end of the text) may read as one
    // of AWords (one or two words of lower-case ASCII letters) in some
    // letter case, as QString::toUpper compares: false only when none can.
    // Reads the tokens up to ATo. A word the plain-token loop reads is told
    // by its keyword kind; a token the dialect's dispatch reads by its first
    // unit (one from 128 on may upper-case into ASCII letters). True when
    // the scanner has no plain-token tables or a word is no keyword of them.
    bool MayHoldWords(int AFrom, int ATo, std::initializer_list<std::u16string_view> AWords);
    // Reads the whole text; the number of tokens with the end-of-text token.
    int GetCount();
    // Reads the whole text at once when it has at most AMaxChars characters
    // (a parse that gets to its end reads every token anyway), in the loop
    // that reads ahead. Called right after Init, it reads the text while its
    // characters are still in the data cache from their making, and the
    // token store is written before the parser's own data is, instead of
    // pushing it out of the cache block by block as the parse goes on. A
    // longer text is read on demand.
    void ReadAllUpTo(int AMaxChars);
    int Count() { return GetCount(); }
    // Tokens read so far (no scanning).
    int ReadCount() const { return static_cast<int>(tokens.size()); }
    bool Completed() const { return tokensCompleted; }

    bool AllowComments() const { return fAllowComments; }
    void SetAllowComments(bool AValue) { fAllowComments = AValue; }
    bool AllowSpaces() const { return fAllowSpaces; }
    void SetAllowSpaces(bool AValue) { fAllowSpaces = AValue; }

    const QString &Text() const { return Buffer ? Buffer->buf : fEmptyText; }

    // The dialect's token names; nullptr when the dialect has none.
    virtual const TvxTokenTable *GetTokenTable() const { return nullptr; }

protected:
    // Dialect operations.
    virtual void CheckKeyword(TvxToken &Token) = 0;
    virtual TvxToken NextToken() = 0;
    virtual void InitStartTable() = 0;

    // Helpers for NextToken.

    // The character at APos in lower case (each UTF-16 unit on its own), -1
    // at or past the end.
    int LowerAt(int APos) const
    {
        if (APos >= fCharCount)
            return -1;
        const char16_t c = fChars[APos];
        return c < 128 ? vxLowerAscii.Of[c] : LowerNonAscii(c);
    }
    void ReadNextChar()
    {
        ++pos;
        ch = LowerAt(pos);
    }
    // The character after the current one as written, -1 at the end.
    int PeekChar() const { return pos + 1 < fCharCount ? fChars[pos + 1] : -1; }
    // At CR or LF: reads the line break into AToken and answers true.
    bool ReadNewLineToken(TvxToken &AToken)
    {
        if (ch != '\r' && ch != '\n')
            return false;
        AToken = BeginToken();
        ReadLineBreak(AToken);
        return true;
    }
    // At CR or LF, with AToken begun there: the line break.
    void ReadLineBreak(TvxToken &AToken)
    {
        if (ch == '\r' && PeekChar() == '\n')
            ++pos;
        ReadNextChar();
        EndToken(AToken, vxTokenEol);
        ++line;
        lineStart = pos;
    }
    // A token starting at the current character.
    TvxToken BeginToken() const { return TvxToken(fText, pos, line, pos - lineStart + 1); }
    // Closes a token at the current character (exclusive) with its kind.
    void EndToken(TvxToken &AToken, int AKind) const
    {
        AToken.SetKind(AKind);
        AToken.SetLength(pos - AToken.offset());
    }
    // Makes the character at APos (at or after the current one) the current
    // character, as reading up to it one by one would.
    void MoveTo(int APos)
    {
        pos = APos;
        ch = LowerAt(APos);
    }
    // The text's characters and their number (from Init on), for loops that
    // step over runs of plain characters without ReadNextChar. The
    // characters end with a code 0 after the last (fChars[fCharCount] is 0),
    // so a loop that stops at code 0 needs no other bound.
    const char16_t *fChars = nullptr;
    int fCharCount = 0;
    // Runs once per scanner, on its first Init (the object is complete by
    // then): a dialect fills the tables it derives from its own virtual
    // character tests. The base has none.
    virtual void InitCharTables() {}
    QStringView TokenText(const TvxToken &AToken) const;

    // Reads tokens on until a significant token at or after AFrom is known,
    // or the text is done. The default reads them one by one through
    // NextToken; a dialect may read many in one call of its own loop, making
    // each token in TokenSlot()'s place and counting it with KeepToken.
    virtual void ReadAhead(int AFrom);
    // The place of the next token in the store (room made when needed).
    TvxToken *TokenSlot()
    {
        if (tokens.size() >= fSlotEnd)
            NextSlots();
        return fNextSlot;
    }
    // Counts the token just made in TokenSlot()'s place: its match kind and
    // the index of the next significant token. False when it is the
    // end-of-text token (the text is done).
    inline bool KeepToken(TvxToken &AToken);
    // KeepToken for a line break or whitespace that is neither partial nor
    // a comment (a blank every parse steps over).
    void KeepBlank(const TvxToken &AToken)
    {
        fMatchKinds[tokens.size()] = AToken.kind();
        ++fNextSlot;
        tokens.push();
    }
    // Whether a significant token at or after AIndex is known.
    bool SignificantKnown(int AIndex) const { return AIndex < fNextKnown; }
    // The plain-token tables (made empty on the first call), which a dialect
    // fills in InitCharTables; with them, ReadAhead reads plain tokens in
    // ReadPlainTokens' loop.
    TvxPlainTables &MakePlainTables();
    // Reads plain tokens from the current character on, into the current
    // block of the store (which has room), up to its end or to the first
    // token that is not plain.
    void ReadPlainTokens();
    // ReadAhead with the plain-token tables: plain tokens in one loop, each
    // other token by AReadOne (made in TokenSlot()'s place and counted with
    // KeepToken; false at the end of the text), up to the end of the block
    // where a significant token at or after AFrom is known.
    template <class TReadOne>
    void ReadAheadWith(int AFrom, TReadOne &&AReadOne)
    {
        for (;;) {
            if (!BlockHasRoom()) {
                if (SignificantKnown(AFrom))
                    return;
                NextSlots();
            }
            ReadPlainTokens();
            if (BlockHasRoom() && !AReadOne())
                return;
        }
    }
    // Whether the next token goes in the block of the store the last one
    // went in (reading ahead stops at the end of one).
    bool BlockHasRoom() const { return tokens.size() < fSlotEnd; }

    bool tokensCompleted = false;
    TvxTokenStore tokens;
    // Built by InitStartTable once per scanner class and thread, then shared
    // by every scanner of that class (the table depends on the class only).
    std::shared_ptr<TvxStartTable> start;
    // Holds the text; the scanner reads it through fChars (the buffer's own
    // read position is not used).
    std::unique_ptr<TvxBuffer> Buffer;
    // The current character in lower case (see LowerAt), -1 at the end.
    int ch = -1;
    int pos = -1;
    int line = 1;
    int lineStart = 0;
    // Characters the scanner steps over; made by IgnoreSet() on first use
    // (holding " "), so a scanner costs no 8 KB table unless it needs one.
    std::unique_ptr<TvxCharSet> ignore;
    TvxCharSet &IgnoreSet();
    bool fAllowComments = true;
    bool fAllowSpaces = true;

private:
    static int LowerNonAscii(char16_t AChar);
    bool fStartTableReady = false;
    bool fStreamEnded = false;
    void ReadTokensUpTo(int AIndex);
    // Reads and keeps the next token; false once the text is done (the
    // end-of-text token kept).
    bool ReadOneToken();
    // KeepToken's work for a partial token or a comment.
    bool KeepMarkedToken(TvxToken &AToken, size_t AIndex);
    // The token at AIndex is significant: the blanks read since the last
    // significant token lead to it.
    void NoteSignificant(size_t AIndex)
    {
        int32_t *next = fNextSignificant.get();
        const int32_t index = static_cast<int32_t>(AIndex);
        // Mostly one to three entries: a plain loop (the empty asm keeps the
        // compiler from vectorizing it, which costs more for so few).
        int i = fNextKnown;
        do {
            next[i] = index;
            asm("" : "+r"(i));
        } while (++i <= index);
        fNextKnown = index + 1;
    }
    // Room for the next token: fNextSlot and fSlotEnd for tokens.size().
    void NextSlots();
    const TvxToken *ReadToken(int AIndex);
    int ReadSignificant(int AFrom);
    // The text tokens point to (Buffer's).
    const QString *fText = nullptr;
    // Per token read, in arrays of fTokenRoom entries (the store's capacity):
    // its kind for matching (see MatchKindAt), so the parser's hot paths read
    // a flat array instead of token records, and the index of the first
    // significant token at or after it, known for the first fNextKnown
    // tokens (up to the last significant one read).
    std::unique_ptr<int32_t[]> fMatchKinds;
    std::unique_ptr<int32_t[]> fNextSignificant;
    std::unique_ptr<TvxPlainTables> fPlain;
    // With plain-token tables: the indices of the tokens read otherwise (by
    // the dialect's dispatch, through KeepToken), in order.
    std::vector<int32_t> fDispatched;
    size_t fTokenRoom = 0;
    int fNextKnown = 0;
    // The store's place for the next token, and the index up to which the
    // places after it (in one block) and the arrays have room.
    TvxToken *fNextSlot = nullptr;
    size_t fSlotEnd = 0;
    QString fEmptyText;
};

// What a syntax provider returns to name its scanner: a function that creates
// a new scanner (owned by the caller). vxScannerClass<T>() gives T's.
using TvxBaseScannerClass = std::unique_ptr<TvxBaseScanner> (*)();

inline bool TvxBaseScanner::KeepToken(TvxToken &AToken)
{
    const size_t index = tokens.size();
    ++fNextSlot;
    tokens.push();
    if (fPlain)
        fDispatched.push_back(static_cast<int32_t>(index));
    if (AToken.partial() || AToken.isComment()) [[unlikely]]
        return KeepMarkedToken(AToken, index);
    const int kind = AToken.kind();
    fMatchKinds[index] = kind;
    if (kind == vxTokenEol || kind == vxTokenSpace)
        return true;
    NoteSignificant(index);
    if (kind == vxTokenEof) [[unlikely]] {
        // The end-of-text token has no characters; val() answers "EOF".
        AToken.SetLength(0);
        tokensCompleted = true;
        return false;
    }
    return true;
}

template <typename T>
std::unique_ptr<TvxBaseScanner> vxCreateScanner()
{
    return std::make_unique<T>();
}

template <typename T>
constexpr TvxBaseScannerClass vxScannerClass()
{
    return &vxCreateScanner<T>;
}
