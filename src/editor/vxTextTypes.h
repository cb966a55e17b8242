#pragma once
// Positions, ranges and small enumerations of the text editor library.
//
// Offsets are 1-based indexes into the document text: offset 1 is the first
// character and TextLength + 1 is the position after the last one. A
// location names a position by a 0-based line and a 1-based column; column
// Length + 1 is the end of a line, before its terminator. The same record
// carries visual locations (visual line, column); the operation taking one
// says which of the two it means.

#include "platform/Exception.h"

#include <QString>
#include <QtGlobal>

// Raised for an argument outside what an operation accepts.
using vxplatform::EInvalidArgument;

struct TvxTextLocation
{
    qint32 Line = 0;
    qint32 Column = 1;

    constexpr TvxTextLocation() = default;
    constexpr TvxTextLocation(qint32 ALine, qint32 AColumn) : Line(ALine), Column(AColumn) {}

    friend constexpr bool operator==(const TvxTextLocation &A, const TvxTextLocation &B)
    {
        return A.Line == B.Line && A.Column == B.Column;
    }
    friend constexpr bool operator!=(const TvxTextLocation &A, const TvxTextLocation &B) { return !(A == B); }
    friend constexpr bool operator<(const TvxTextLocation &A, const TvxTextLocation &B)
    {
        return A.Line < B.Line || (A.Line == B.Line && A.Column < B.Column);
    }
    friend constexpr bool operator>=(const TvxTextLocation &A, const TvxTextLocation &B) { return !(A < B); }
    friend constexpr bool operator>(const TvxTextLocation &A, const TvxTextLocation &B) { return B < A; }
    friend constexpr bool operator<=(const TvxTextLocation &A, const TvxTextLocation &B) { return !(B < A); }
};

struct TvxTextRange
{
    qint32 Start = 1;
    qint32 Length = 0;

    TvxTextRange() = default;
    // Raises EInvalidArgument when AStart is 0 or less.
    TvxTextRange(qint32 AStart, qint32 ALength);

    friend bool operator==(const TvxTextRange &A, const TvxTextRange &B)
    {
        return A.Start == B.Start && A.Length == B.Length;
    }
    friend bool operator!=(const TvxTextRange &A, const TvxTextRange &B) { return !(A == B); }
};

// Kinds of the words of a line.
enum TvxTextWordType : quint8 {
    wtWords,         // a run of text
    wtSpace,         // a run of spaces
    wtTab,           // a run of tabs
    wtTerminator,    // the line terminator
    wtFoldedRegion,  // placeholder of a folded region (visual words only)
};

// Colour kinds the colorizer gives words and spans.
enum TvxColorKind : quint8 { ckNormalText, ckComment, ckString, ckNumber, ckKeyword, ckAdvancedKeyword };

// What a global colour span covers.
enum TvxColorSpanType : quint8 { stComments, stStringConst, stNumber, stWord };

// One global colour span: Length characters from the 1-based document offset
// Start. A large script has millions of them: a span packs into 8 bytes, its
// length into 27 bits (cMaxLength); a token longer than that is cut into
// spans of that length at most (MakeSpans), and a span an edit grows stops
// at it (the background parse after the edit cuts it again).
struct TvxColorSpan
{
    static constexpr qint32 cMaxLength = (1 << 27) - 1;

    qint32 Start = 0;
    quint32 Length : 27 = 0;
    TvxColorSpanType FType : 2 = stWord;
    TvxColorKind Color : 3 = ckNormalText;

    // ALength (0 .. cMaxLength) characters from AStart.
    static constexpr TvxColorSpan Make(qint32 AStart, qint64 ALength, TvxColorSpanType AType, TvxColorKind AColor)
    {
        TvxColorSpan span;
        span.Start = AStart;
        span.SetLength(ALength);
        span.FType = AType;
        span.Color = AColor;
        return span;
    }
    // Clamped into 0 .. cMaxLength.
    constexpr void SetLength(qint64 AValue) { Length = quint32(AValue < 0 ? 0 : AValue > cMaxLength ? cMaxLength : AValue); }
    // Appends to AList spans of AType and AColor covering ALength characters
    // from AStart, cut where a span would be longer than cMaxLength.
    template <typename TList>
    static void MakeSpans(TList &AList, qint32 AStart, qint64 ALength, TvxColorSpanType AType, TvxColorKind AColor)
    {
        do {
            const qint64 piece = ALength < cMaxLength ? ALength : cMaxLength;
            AList.push_back(Make(AStart, piece, AType, AColor));
            AStart += qint32(piece);
            ALength -= piece;
        } while (ALength > 0);
    }

    friend bool operator==(const TvxColorSpan &A, const TvxColorSpan &B)
    {
        return A.Start == B.Start && A.Length == B.Length && A.FType == B.FType && A.Color == B.Color;
    }
};
static_assert(sizeof(TvxColorSpan) == 8, "a colour span packs into 8 bytes");

// Character classes of the word scans.
enum TvxCharType : quint8 { ctLetterDigitOrUnderscore, ctWhiteSpace, ctOther };

// Kinds of the entries of the template list.
enum TvxTemplateType : quint8 { ttCode, ttFunction };
