#include "dialects/common/vxAnsiScanner.h"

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

void TvxAnsiScanner::ReadFraction(TvxToken &AToken)
{
    ReadDigits();
    if (ch == 'e') {
        ReadExponent(AToken);
        return;
    }
    EndToken(AToken, fKinds.Real);
}

void TvxAnsiScanner::ReadNumber(TvxToken &AToken)
{
    if (ch == '0') {
        ReadNextChar();
        if (ch == 'x') {
            ReadNextChar();
            const bool digits = IsHexDigit(ch);
            while (IsHexDigit(ch))
                ReadNextChar();
            EndToken(AToken, fKinds.HexNumber);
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

void TvxAnsiScanner::ReadQuoted(TvxToken &AToken, int AClose)
{
    const int kind = AToken.kind();
    ReadNextChar(); // the opening character
    for (;;) {
        if (ch == -1) {
            EndToken(AToken, kind);
            AToken.SetPartial(true);
            return;
        }
        if (ch == AClose) {
            ReadNextChar();
            if (ch == AClose) {
                ReadNextChar();
                continue;
            }
            EndToken(AToken, kind);
            return;
        }
        TvxToken eol;
        if (ReadNewLineToken(eol))
            continue;
        ReadNextChar();
    }
}

void TvxAnsiScanner::ReadSpace(TvxToken &AToken, int AKind)
{
    while (IsSpaceChar(ch))
        ReadNextChar();
    EndToken(AToken, AKind);
}

bool TvxAnsiScanner::ReadComment(TvxToken &AToken)
{
    if (ch == '-' && Buffer->Peek() == '-') {
        AToken = BeginToken();
        while (ch != -1 && ch != '\r' && ch != '\n')
            ReadNextChar();
        EndToken(AToken, fKinds.LineComment);
        AToken.SetIsComment(true);
        return true;
    }
    if (ch != '/' || Buffer->Peek() != '*')
        return false;
    AToken = BeginToken();
    ReadNextChar();
    ReadNextChar();
    int depth = 1;
    bool closed = false;
    while (ch != -1) {
        if (ch == '/') {
            ReadNextChar();
            if (ch == '*') {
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
    EndToken(AToken, fKinds.BlockComment);
    AToken.SetIsComment(true);
    AToken.SetPartial(!closed);
    return true;
}

void TvxAnsiScanner::ReadParameter(TvxToken &AToken, int AKind, bool AAllowEqual, QStringView AQuoteOpeners)
{
    ReadNextChar(); // the prefix
    if (IsIdentChar(ch)) {
        while (IsIdentChar(ch))
            ReadNextChar();
        EndToken(AToken, AKind);
        return;
    }
    if (ch > 0 && ch < 0x10000 && AQuoteOpeners.contains(QChar(char16_t(ch)))) {
        AToken.SetKind(AKind);
        ReadQuoted(AToken, ch == '[' ? ']' : ch);
        return;
    }
    if (AAllowEqual && ch == '=') {
        ReadNextChar();
        EndToken(AToken, fKinds.QuestionEqual);
        return;
    }
    EndToken(AToken, AKind);
}

void TvxAnsiScanner::ReadIdentifier(TvxToken &AToken)
{
    while (IsIdentChar(ch))
        ReadNextChar();
    if (pos == AToken.offset()) { // never stop without consuming a character
        ReadNextChar();
        EndToken(AToken, fKinds.Unknown);
        return;
    }
    EndToken(AToken, fKinds.Identifier);
    CheckKeyword(AToken);
}

void TvxAnsiScanner::ReadIdentifierOrEndExec(TvxToken &AToken)
{
    ReadNextChar(); // e
    int n = 1;
    bool end = true;
    static const char kEnd[] = "end";
    while (IsIdentChar(ch)) {
        if (n >= 3 || ch != kEnd[n])
            end = false;
        ReadNextChar();
        ++n;
    }
    if (end && n == 3 && ch == '-') {
        ReadNextChar();
        bool complete = true;
        for (char c : {'e', 'x', 'e', 'c'}) {
            if (ch != c) {
                complete = false;
                break;
            }
            ReadNextChar();
        }
        EndToken(AToken, fKinds.EndExec);
        AToken.SetPartial(!complete);
        return;
    }
    EndToken(AToken, fKinds.Identifier);
    CheckKeyword(AToken);
}
