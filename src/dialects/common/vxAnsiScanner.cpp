/*
 * Cuts SQL text into tokens for the ANSI-shaped dialects. InitAnsiStartTable assigns each first
 * character a state, and InitCharTables copies these into fast lookup tables, so the start table
 * and fKinds must be complete before it runs. NextToken and ReadAhead both go through ScanToken,
 * which picks a Read method by state; ReadAhead takes plain tokens by a shorter way described in
 * InitPlainTables. The Read methods share the position pos and the lower-cased current character
 * ch, and finish with EndToken. Incomplete literals, numbers and comments still become tokens,
 * marked partial.
 */
#include "dialects/common/vxAnsiScanner.h"


#include <algorithm>
#include <initializer_list>
#include <new>
#include <utility>

// May consume nothing and ends no token; a caller that requires a digit has to test ch first, as
// ReadExponent does.
void TvxAnsiScanner::ReadDigits()
{
    while (IsDigit(ch))
        ReadNextChar();
}

// After the "e" of an exponent (current character): an optional sign, then
// at least one digit; partial when the sign or the first digit is missing.
void TvxAnsiScanner::ReadExponent(TvxToken &AToken)
{
    ReadNextChar(); // e
    if (ch == '+' || ch == '-')
        ReadNextChar();
    if (!IsDigit(ch)) {
        EndToken(AToken, fKinds.Real);
        AToken.SetPartial(true);
        return;
    }
    ReadDigits();
    EndToken(AToken, fKinds.Real);
}

// Entered with the dot already consumed, from ReadNumber for "1.5" and from ReadSymbol for ".5".
// No digit is required after the dot, so "1." is a complete Real.
void TvxAnsiScanner::ReadFraction(TvxToken &AToken)
{
    ReadDigits();
    if (ch == 'e') {
        ReadExponent(AToken);
        return;
    }
    EndToken(AToken, fKinds.Real);
}

// Reads "12" as Integer and "1.5", "1e3" or "1.5e3" as Real. A leading minus is not part of the
// number; it is scanned as a symbol.
void TvxAnsiScanner::ReadNumber(TvxToken &AToken)
{
    // A negative HexNumber kind switches hexadecimal off: "0x1F" then yields the Integer "0" and
    // leaves the rest for the next token. When no "x" follows, the zero already consumed simply
    // counts as the first digit.
    if (ch == '0' && fKinds.HexNumber >= 0) {
        ReadNextChar();
        if (ch == 'x') {
            ReadNextChar();
            const bool digits = IsHexDigit(ch);
            while (IsHexDigit(ch))
                ReadNextChar();
            EndToken(AToken, fKinds.HexNumber);
            // "0x" without a hexadecimal digit is kept as a partial hex number.
            AToken.SetPartial(!digits);
            return;
        }
    }
    ReadDigits();
    if (ch == '.') {
        ReadNextChar();
        ReadFraction(AToken);
        return;
    }
    if (ch == 'e') {
        ReadExponent(AToken);
        return;
    }
    EndToken(AToken, fKinds.Integer);
}

// Reads up to the closing character, where a doubled one stands for itself: 'it''s' is one token.
// The caller must set the token's kind beforehand, since it is taken from there, and ch must be on
// the opening character.
void TvxAnsiScanner::ReadQuoted(TvxToken &AToken, int AClose)
{
    const int kind = AToken.kind();
    // The closing character as written (ch has it lower-cased).
    const int closeUpper = (AClose >= 'a' && AClose <= 'z') ? AClose - 32 : AClose;
    ReadNextChar(); // the opening character
    for (;;) {
        // Plain characters straight from the text: up to the closing
        // character, a line break, the code 0 after the text or one from 128
        // on (the control characters up to CR go the slow way too).
        int p = pos;
        for (;;) {
            const char16_t c = fChars[p];
            if (c == AClose || c == closeUpper || c <= '\r' || c >= 128)
                break;
            ++p;
        }
        // MoveTo brings pos and ch back in step after the scan that used only p; the tests below
        // rely on ch.
        if (p > pos)
            MoveTo(p);
        // The text ended before the closing character, so everything up to the end becomes one
        // partial token.
        if (ch == -1) {
            EndToken(AToken, kind);
            AToken.SetPartial(true);
            return;
        }
        if (ch == AClose) {
            ReadNextChar();
            // The first closing character is consumed, and the next one decides: another makes the
            // pair part of the content, anything else ends the token just behind the first.
            if (ch == AClose) {
                ReadNextChar();
                continue;
            }
            EndToken(AToken, kind);
            return;
        }
        // A line break is consumed by its own helper, and the token it fills is thrown away
        // because the break belongs to the literal.
        TvxToken eol;
        if (ReadNewLineToken(eol))
            continue;
        ReadNextChar();
    }
}

// Returns false with nothing consumed when no comment starts here, so that ScanToken can go on to
// read "-" or "/" as a symbol.
bool TvxAnsiScanner::ReadCommentAt(TvxToken &AToken)
{
    // IsDashComment can refuse "--", in which case the first dash is scanned as an ordinary
    // character.
    if (ch == '-' && PeekChar() == '-' && IsDashComment()) {
        int p = pos + 2;
        // Stops in front of the line break, which stays outside the comment and becomes the next
        // token.
        while (p < fCharCount && fChars[p] != '\r' && fChars[p] != '\n')
            ++p;
        MoveTo(p);
        EndToken(AToken, fKinds.LineComment);
        AToken.SetIsComment(true);
        return true;
    }
    if (ch != '/' || PeekChar() != '*')
        return false;
    const bool executable =
        fKinds.ExecutableComments && pos + 2 < fCharCount &&
        (fChars[pos + 2] == '!' || (pos + 3 < fCharCount && (fChars[pos + 2] | 32) == 'm' && fChars[pos + 3] == '!'));
    ReadNextChar();
    ReadNextChar();
    int depth = 1;
    bool closed = false;
    while (ch != -1) {
        if (ch == '/') {
            ReadNextChar();
            if (ch == '*' && fKinds.NestedBlockComments) {
                ReadNextChar();
                ++depth;
            }
            continue;
        }
        if (ch == '*') {
            ReadNextChar();
            if (ch == '/') {
                ReadNextChar();
                if (depth == 1) {
                    closed = true;
                    break;
                }
                --depth;
            }
            continue;
        }
        TvxToken eol;
        if (ReadNewLineToken(eol))
            continue;
        ReadNextChar();
    }
    // An executable comment is consumed whole like any other but yields an Unknown token without
    // the comment flag.
    if (executable) {
        EndToken(AToken, fKinds.Unknown);
        return true;
    }
    EndToken(AToken, fKinds.BlockComment);
    AToken.SetIsComment(true);
    AToken.SetPartial(!closed);
    return true;
}

// Accepts a prefix followed by a name, by a quoted name or by nothing: ":id", a colon with a
// quoted name, and a bare "?" all get AKind.
void TvxAnsiScanner::ReadParameter(TvxToken &AToken, int AKind, bool AAllowEqual, QStringView AQuoteOpeners)
{
    ReadNextChar(); // the prefix
    if (IsIdentCharFast(ch)) {
        while (IsIdentCharFast(ch))
            ReadNextChar();
        EndToken(AToken, AKind);
        return;
    }
    // QChar holds one 16-bit unit, so the end mark -1 and characters beyond that range are kept
    // out of the conversion.
    if (ch > 0 && ch < 0x10000 && AQuoteOpeners.contains(QChar(char16_t(ch)))) {
        // ReadQuoted takes the kind from the token, so it has to be set first. An opening "[" is
        // closed by "]", any other opener by itself.
        AToken.SetKind(AKind);
        ReadQuoted(AToken, ch == '[' ? ']' : ch);
        return;
    }
    // Turns "?=" into an operator instead of a parameter; ScanToken allows this for the question
    // mark but not for ":" or "@".
    if (AAllowEqual && ch == '=') {
        ReadNextChar();
        EndToken(AToken, Symbol(asQuestionEqual));
        return;
    }
    EndToken(AToken, AKind);
}

[[gnu::always_inline]] inline void TvxAnsiScanner::ScanIdentifier(TvxToken &AToken)
{
    // The run of identifier characters below 128 comes straight from the
    // text, lower-cased and hashed on the way for the keyword check. Code 0
    // (an identifier character, but also the mark after the text) and the
    // characters from 128 on end it; the slow loop below goes on there.
    const int first = pos;
    const char16_t *text = fChars;
    int p = pos;
    for (;;) {
        const char16_t c = text[p];
        if (c >= 128 || !fIdentLower[c])
            break;
        ++p;
    }
    const char16_t stop = text[p];
    bool plain = true;
    // An ordinary ASCII stop needs no decoding, so pos and ch are set directly. Both must be set
    // together, as MoveTo would otherwise do.
    if (stop != 0 && stop < 128) {
        pos = p;
        ch = vxLowerAscii.Of[stop];
    } else {
        MoveTo(p);
        if (IsIdentCharFast(ch)) {
            plain = false;
            while (IsIdentCharFast(ch))
                ReadNextChar();
        }
    }
    // Happens when the start table sends a character here that is not an identifier character.
    // Without this step the scanner would return empty tokens at the same position forever.
    if (pos == AToken.offset()) { // never stop without consuming a character
        ReadNextChar();
        EndToken(AToken, fKinds.Unknown);
        return;
    }
    EndToken(AToken, fKinds.Identifier);
    // The hashed lookup covers the text from first on, so it is valid only if the token starts
    // there and the slow loop added nothing; otherwise CheckKeyword looks up the token's whole
    // text.
    if (plain && first == AToken.offset() && fKinds.Keywords) {
        const int length = p - first;
        // A word longer than the longest keyword stays an identifier without a lookup.
        if (length <= fKinds.LongestKeyword) {
            const size_t n = static_cast<size_t>(length);
            const int kind = fKinds.Keywords->FindAsciiHashed(text + first, n, TvxKeywordIndex::Hash(text + first, n));
            if (kind >= 0)
                AToken.SetKind(kind);
        }
        return;
    }
    CheckKeyword(AToken);
}

void TvxAnsiScanner::ReadIdentifier(TvxToken &AToken)
{
    ScanIdentifier(AToken);
}

// Replaces the token's kind when its text is a keyword. Needs EndToken to have run first, because
// it reads the finished text.
void TvxAnsiScanner::CheckKeyword(TvxToken &AToken)
{
    if (!fKinds.Keywords)
        return;
    const int kind = fKinds.Keywords->Find(AToken.view(), fKinds.LongestKeyword);
    if (kind >= 0)
        AToken.SetKind(kind);
}

// Entered on "e". For "end-exec" it yields one EndExec token; "end" without a dash right after it
// goes to ReadIdentifier and the usual keyword check.
void TvxAnsiScanner::ReadIdentifierOrEndExec(TvxToken &AToken)
{
    // "end" (as read: lower-cased) and "-" right after it; any other word is
    // an identifier.
    const int n = LowerAt(pos + 1);
    if (n != 'n' || !IsIdentCharFast(n) || LowerAt(pos + 2) != 'd' || !IsIdentCharFast('d') ||
        LowerAt(pos + 3) != '-') {
        ReadIdentifier(AToken);
        return;
    }
    // Skips "end-" as a whole; ch is then on the character that should be the "e" of "exec".
    MoveTo(pos + 4);
    bool complete = true;
    for (char c : {'e', 'x', 'e', 'c'}) {
        if (ch != c) {
            complete = false;
            break;
        }
        ReadNextChar();
    }
    EndToken(AToken, fKinds.EndExec);
    // "end-ex" followed by a space is thus a partial EndExec holding those six characters.
    AToken.SetPartial(!complete);
}

// Registers each symbol under AFirstSymbol plus its position here, so "<>" at index 14 becomes
// AFirstSymbol + 14. The order must match TvxAnsiSymbol; the assertion checks just the count.
void TvxAnsiScanner::AddSymbols(TvxTokenTable &ATable, int AFirstSymbol)
{
    static const char *const symbols[] = {";", "(", ")", "*", "=", ".*", "+", "-", "||", "/", "%", "{",
                                          "}", "?=", "<>", "!=", "<=", "!>", "<", ">=", "!<", ">", ".", ","};
    static_assert(sizeof(symbols) / sizeof(symbols[0]) == asSymbolCount);
    for (int i = 0; i < asSymbolCount; ++i)
        ATable.AddSymbol(QString::fromLatin1(symbols[i]), AFirstSymbol + i);
}

// Lists first characters, not whole symbols: "||" is reached through "|" and ".*" through ".".
// ReadSymbol then decides how far the symbol goes.
void TvxAnsiScanner::SetSymbolStarts(int16_t AState)
{
    for (char16_t c : {u'!', u'<', u'>', u'|', u'(', u')', u'*', u'+', u',', u';', u'=', u'%', u'{', u'}', u'-', u'/', u'.'})
        start->SetItems(c, AState);
}

// Takes the longest symbol the dialect has. A pair whose kind is negative is not joined, so its
// first character is returned alone and the second starts the next token.
void TvxAnsiScanner::ReadSymbol(TvxToken &AToken)
{
    // A two-character symbol when the next character is one of the pairs.
    auto pair = [&](std::initializer_list<std::pair<char, TvxAnsiSymbol>> APairs, TvxAnsiSymbol ASingle,
                    bool APartial) {
        ReadNextChar();
        for (const auto &p : APairs)
            if (ch == p.first && Symbol(p.second) >= 0) {
                ReadNextChar();
                EndToken(AToken, Symbol(p.second));
                return;
            }
        EndToken(AToken, Symbol(ASingle));
        AToken.SetPartial(APartial);
    };
    switch (ch) {
    // "!" and "|" mean nothing alone, so they come back as partial "!=" and "||"; "<" and ">" are
    // complete without a partner.
    case '!': pair({{'=', asBangEqual}, {'>', asNotGreater}, {'<', asNotLess}}, asBangEqual, true); return;
    case '<': pair({{'>', asNotEqual}, {'=', asLessEqual}}, asLess, false); return;
    case '>': pair({{'=', asGreaterEqual}}, asGreater, false); return;
    case '|': pair({{'|', asConcat}}, asConcat, true); return;
    case '.':
        ReadNextChar();
        // A dot directly before a digit starts a number, so ".5" is a Real, while ".*" is a single
        // symbol.
        if (IsDigit(ch)) {
            ReadFraction(AToken);
            return;
        }
        if (ch == '*') {
            ReadNextChar();
            EndToken(AToken, Symbol(asDotStar));
            return;
        }
        EndToken(AToken, Symbol(asDot));
        return;
    default:
        break;
    }
    int kind = fKinds.Unknown;
    switch (ch) {
    case '(': kind = Symbol(asLParen); break;
    case ')': kind = Symbol(asRParen); break;
    case '*': kind = Symbol(asStar); break;
    case '+': kind = Symbol(asPlus); break;
    case ',': kind = Symbol(asComma); break;
    case ';': kind = Symbol(asSemicolon); break;
    case '=': kind = Symbol(asEqual); break;
    case '%': kind = Symbol(asPercent); break;
    case '{': kind = Symbol(asLBrace); break;
    case '}': kind = Symbol(asRBrace); break;
    case '-': kind = Symbol(asMinus); break;
    case '/': kind = Symbol(asSlash); break;
    }
    ReadNextChar();
    // Symbol gives a negative kind for a symbol the dialect lacks; such a character still becomes
    // a token, of kind Unknown.
    EndToken(AToken, kind >= 0 ? kind : fKinds.Unknown);
}

// Precomputes what is known about the 128 ASCII characters. Later changes to the start table do
// not reach these copies until it runs again.
void TvxAnsiScanner::InitCharTables()
{
    for (int c = 0; c < 128; ++c) {
        const int lower = vxLowerAscii.Of[c];
        fCharClass[c] = uint8_t((IsIdentChar(c) ? ccIdentLower : 0) | (IsSpaceChar(c) ? ccSpace : 0));
        // Holds the lower-case form of an identifier character and 0 for the rest: "A" (65) gives
        // 97 and "+" gives 0. Code 0 is forced to 0 so that the fast loop in ScanIdentifier stops
        // at the mark after the text.
        fIdentLower[c] = uint8_t(c != 0 && IsIdentChar(lower) ? lower : 0);
        fAsciiState[c] = start->GetItems(char16_t(lower));
    }
    // These overrides must follow the loop, which fills the same entries from the start table.
    // Both special states are negative, which is how ScanToken tells them from ordinary ones.
    fAsciiState[int('\r')] = fAsciiState[int('\n')] = kLineBreakState;
    fAsciiState[int('-')] = fAsciiState[int('/')] = kCommentState;
    InitPlainTables();
}

// Describes to the read-ahead loop which tokens it may finish without ScanToken. It must agree
// with the Read methods: a change in how a plain token is read there needs its counterpart here.
void TvxAnsiScanner::InitPlainTables()
{
    using P = TvxPlainTables;
    P &plain = MakePlainTables();
    plain.Keywords = fKinds.Keywords;
    plain.LongestKeyword = fKinds.LongestKeyword;
    plain.WordKind = fKinds.Identifier;
    plain.IntegerKind = fKinds.Integer;
    // A symbol's kind, -1 when the dialect has none (the dispatch reads it).
    auto symbol = [&](char16_t c, int AKind, uint16_t AFollows = 0) {
        if (AKind < 0)
            return;
        plain.Start[c] = P::Symbol;
        plain.Kind[c] = AKind;
        plain.Follows[c] = AFollows;
    };
    std::copy_n(fIdentLower, 128, plain.WordLower);
    // Starts at 1 because code 0 also marks the end of the text. The state comes from the start
    // table and not from fAsciiState, where "-" and "/" already carry the comment state.
    for (int c = 1; c < 128; ++c) {
        const int state = start->GetItems(vxLowerAscii.Of[c]);
        switch (state) {
        case assSpace:
            plain.Start[c] = P::Space;
            break;
        case assIdentifier:
        case assEndExec:
            // Words without the keyword index go through CheckKeyword.
            if (fKinds.Keywords)
                plain.Start[c] = state == assIdentifier ? P::Word : P::WordEndExec;
            break;
        case assNumber:
            if (IsDigit(c))
                plain.Start[c] = P::Number;
            break;
        case assQuote:
            // Just the double quote itself qualifies, since ScanToken closes this state with that
            // character; the string state below does the same with the apostrophe.
            if (c == '"') {
                plain.Start[c] = P::Quoted;
                plain.Kind[c] = fKinds.QuotedIdentifier;
            }
            break;
        case assString:
            if (c == '\'') {
                plain.Start[c] = P::Quoted;
                plain.Kind[c] = fKinds.String;
            }
            break;
        case assSymbol:
            // ReadSymbol's one-character symbols; "-" and "/" but before
            // the second character of a comment, "." but before a digit or
            // "*", "<" and ">" but before the second of a pair.
            switch (c) {
            case '(': symbol(c, Symbol(asLParen) >= 0 ? Symbol(asLParen) : fKinds.Unknown); break;
            case ')': symbol(c, Symbol(asRParen) >= 0 ? Symbol(asRParen) : fKinds.Unknown); break;
            case '*': symbol(c, Symbol(asStar) >= 0 ? Symbol(asStar) : fKinds.Unknown); break;
            case '+': symbol(c, Symbol(asPlus) >= 0 ? Symbol(asPlus) : fKinds.Unknown); break;
            case ',': symbol(c, Symbol(asComma) >= 0 ? Symbol(asComma) : fKinds.Unknown); break;
            case ';': symbol(c, Symbol(asSemicolon) >= 0 ? Symbol(asSemicolon) : fKinds.Unknown); break;
            case '=': symbol(c, Symbol(asEqual) >= 0 ? Symbol(asEqual) : fKinds.Unknown); break;
            case '%': symbol(c, Symbol(asPercent) >= 0 ? Symbol(asPercent) : fKinds.Unknown); break;
            case '{': symbol(c, Symbol(asLBrace) >= 0 ? Symbol(asLBrace) : fKinds.Unknown); break;
            case '}': symbol(c, Symbol(asRBrace) >= 0 ? Symbol(asRBrace) : fKinds.Unknown); break;
            case '-': symbol(c, Symbol(asMinus) >= 0 ? Symbol(asMinus) : fKinds.Unknown, P::AfterMinus); break;
            case '/': symbol(c, Symbol(asSlash) >= 0 ? Symbol(asSlash) : fKinds.Unknown, P::AfterStar); break;
            case '.': symbol(c, Symbol(asDot), P::AfterDigit | P::AfterStar); break;
            case '<': symbol(c, Symbol(asLess), P::AfterGreater | P::AfterEqual); break;
            case '>': symbol(c, Symbol(asGreater), P::AfterEqual); break;
            default: break;
            }
            break;
        default:
            // A dialect's own state: what the dialect's constructor set.
            break;
        }
    }
    // Set after the loop on purpose: line breaks have no entry of their own in the ANSI start
    // table and fall to the default identifier state, which the loop may have marked as a word.
    plain.Start[int('\n')] = P::LineFeed;
    plain.Start[int('\r')] = P::Return;
}

// Takes digits, letters, "$", "_", code 0, 126, 127 and everything from 128 on except 160, the
// no-break space. Negative codes, such as the end mark, are refused.
bool TvxAnsiScanner::IsAnsiIdentChar(int c)
{
    if (c < 0)
        return false;
    if (c < 128)
        return c == 0 || c == '$' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '_' || c >= 126;
    return c <= 159 || c >= 161;
}

// Whatever is not listed starts an identifier, which covers letters and characters beyond ASCII.
// Later entries replace earlier ones, so a dialect can overwrite single characters afterwards.
void TvxAnsiScanner::InitAnsiStartTable()
{
    start->SetDefaultState(assIdentifier);
    for (int c = 1; c <= 32; ++c)
        if (c != 10 && c != 13)
            start->SetItems(char16_t(c), assSpace);
    start->SetItems(char16_t(160), assSpace);
    for (char16_t c : {u'#', u'&', u'[', u']', u'^', u'\\', u'`'})
        start->SetItems(c, assNoToken);
    start->SetItems(u'"', assQuote);
    start->SetItems(u'\'', assString);
    SetSymbolStarts(assSymbol);
    for (char16_t c = u'0'; c <= u'9'; ++c)
        start->SetItems(c, assNumber);
    start->SetItems(u'?', assQuestion);
    start->SetItems(u':', assColon);
    start->SetItems(u'@', assAt);
    // One entry serves both cases, because lookups are made with the lower-cased character.
    start->SetItems(u'e', assEndExec);
}

// Fallback for states ScanToken does not know: the token is read as an identifier and the state is
// ignored.
void TvxAnsiScanner::ReadDialectToken(TvxToken &AToken, int)
{
    ReadIdentifier(AToken);
}

[[gnu::always_inline]] inline void TvxAnsiScanner::ScanToken(TvxToken &t)
{
    int state;
    // The unsigned comparison rejects the end mark -1 and characters from 128 on in one test,
    // which keeps the table index in range.
    if (static_cast<unsigned>(ch) < 128u) {
        state = fAsciiState[ch];
        if (state < 0) {
            if (state == kLineBreakState) {
                ReadLineBreak(t);
                return;
            }
            if (ReadCommentAt(t))
                return;
            // No comment started here, so the start table is asked for the state that the comment
            // mark replaced; for a lone "-" that is normally the symbol state.
            state = start->GetItems(char16_t(ch));
        }
    } else if (ch < 0) {
        EndToken(t, vxTokenEof);
        return;
    } else {
        state = start->GetItems(char16_t(ch));
    }
    switch (state) {
    case assSpace:
        ReadSpace(t, vxTokenSpace);
        return;
    case assNoToken:
        ReadNextChar();
        EndToken(t, fKinds.Unknown);
        return;
    case assQuote:
        t.SetKind(fKinds.QuotedIdentifier);
        ReadQuoted(t, '"');
        return;
    case assString:
        t.SetKind(fKinds.String);
        ReadQuoted(t, '\'');
        return;
    case assSymbol:
        ReadSymbol(t);
        return;
    case assNumber:
        ReadNumber(t);
        return;
    case assQuestion:
        ReadParameter(t, fKinds.QuestionParameter, true, fKinds.ParameterQuoteOpeners);
        return;
    case assColon:
        ReadParameter(t, fKinds.ColonParameter, false, fKinds.ParameterQuoteOpeners);
        return;
    case assAt:
        ReadParameter(t, fKinds.AtParameter, false, fKinds.ParameterQuoteOpeners);
        return;
    case assEndExec:
        ReadIdentifierOrEndExec(t);
        return;
    case assIdentifier:
        ScanIdentifier(t);
        return;
    default:
        ReadDialectToken(t, state);
        return;
    }
}

// Reads one token through the full dispatch, without the tables for plain tokens.
TvxToken TvxAnsiScanner::NextToken()
{
    TvxToken t = BeginToken();
    ScanToken(t);
    return t;
}

void TvxAnsiScanner::ReadAhead(int AFrom)
{
    // The plain tokens in one loop; the others through the dispatch, made in
    // their place in the store.
    ReadAheadWith(AFrom, [this] {
        // Placement new builds the token in the slot itself, and KeepToken is called once
        // ScanToken has finished it.
        TvxToken &t = *::new (TokenSlot()) TvxToken(BeginToken());
        ScanToken(t);
        return KeepToken(t);
    });
}
