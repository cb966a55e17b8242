#pragma once
// Colours, brushes and font descriptions as values, for option objects and
// models that paint nothing themselves.
//
// A TColor is a 32-bit value: an RGB colour stored as $00BBGGRR, a system
// colour ($FF000000 + the index of the system colour, resolved by the widgets
// library through the current palette), or one of the two special values
// clNone (no colour of its own) and clDefault. The names are the ones stored
// forms use (clWindow, clYellow, ...).
//
// TBrush and TFont are plain values. The painting side turns them into
// QBrush and QFont; nothing here includes a Qt Gui header.

#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

namespace vxplatform {

using TColor = qint32;

constexpr TColor clSystemColor = TColor(0xFF000000);

// System colour indexes (the part below the system-colour flag).
enum TvxSystemColorIndex : quint8 {
    scScrollBar = 0,
    scBackground = 1,
    scActiveCaption = 2,
    scInactiveCaption = 3,
    scMenu = 4,
    scWindow = 5,
    scWindowFrame = 6,
    scMenuText = 7,
    scWindowText = 8,
    scCaptionText = 9,
    scActiveBorder = 10,
    scInactiveBorder = 11,
    scAppWorkSpace = 12,
    scHighlight = 13,
    scHighlightText = 14,
    scBtnFace = 15,
    scBtnShadow = 16,
    scGrayText = 17,
    scBtnText = 18,
    scInactiveCaptionText = 19,
    scBtnHighlight = 20,
    sc3DDkShadow = 21,
    sc3DLight = 22,
    scInfoText = 23,
    scInfoBk = 24,
};

constexpr TColor vxSystemColor(TvxSystemColorIndex AIndex)
{
    return TColor(quint32(clSystemColor) | quint32(AIndex));
}

// Special values.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// RGB colours ($00BBGGRR).
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

// System colours.
constexpr TColor clScrollBar = vxSystemColor(scScrollBar);
constexpr TColor clBackground = vxSystemColor(scBackground);
constexpr TColor clActiveCaption = vxSystemColor(scActiveCaption);
constexpr TColor clInactiveCaption = vxSystemColor(scInactiveCaption);
constexpr TColor clMenu = vxSystemColor(scMenu);
constexpr TColor clWindow = vxSystemColor(scWindow);
constexpr TColor clWindowFrame = vxSystemColor(scWindowFrame);
constexpr TColor clMenuText = vxSystemColor(scMenuText);
constexpr TColor clWindowText = vxSystemColor(scWindowText);
constexpr TColor clCaptionText = vxSystemColor(scCaptionText);
constexpr TColor clActiveBorder = vxSystemColor(scActiveBorder);
constexpr TColor clInactiveBorder = vxSystemColor(scInactiveBorder);
constexpr TColor clAppWorkSpace = vxSystemColor(scAppWorkSpace);
constexpr TColor clHighlight = vxSystemColor(scHighlight);
constexpr TColor clHighlightText = vxSystemColor(scHighlightText);
constexpr TColor clBtnFace = vxSystemColor(scBtnFace);
constexpr TColor clBtnShadow = vxSystemColor(scBtnShadow);
constexpr TColor clGrayText = vxSystemColor(scGrayText);
constexpr TColor clBtnText = vxSystemColor(scBtnText);
constexpr TColor clInactiveCaptionText = vxSystemColor(scInactiveCaptionText);
constexpr TColor clBtnHighlight = vxSystemColor(scBtnHighlight);
constexpr TColor cl3DDkShadow = vxSystemColor(sc3DDkShadow);
constexpr TColor cl3DLight = vxSystemColor(sc3DLight);
constexpr TColor clInfoText = vxSystemColor(scInfoText);
constexpr TColor clInfoBk = vxSystemColor(scInfoBk);

constexpr bool vxIsSystemColor(TColor AColor)
{
    return (quint32(AColor) & 0xFF000000u) == quint32(clSystemColor);
}

// The colour's name as stored forms write it ("clWindow", "clYellow"), or
// "$00BBGGRR" for a colour without a name.
QString ColorToString(TColor AColor);
// The colour of a name or of a "$..." or decimal number; nothing for other texts.
std::optional<TColor> StringToColor(const QString &AText);

// Brush styles of a background.
enum TBrushStyle : quint8 { bsSolid, bsClear };

// A background: a colour and a style. Painting turns it into a QBrush.
struct TBrush
{
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;

    TBrush() = default;
    explicit TBrush(TColor AColor, TBrushStyle AStyle = bsSolid) : Color(AColor), Style(AStyle) {}

    friend bool operator==(const TBrush &A, const TBrush &B) { return A.Color == B.Color && A.Style == B.Style; }
    friend bool operator!=(const TBrush &A, const TBrush &B) { return !(A == B); }
};

// Font styles (a set: fsBold | fsItalic).
enum TFontStyle : quint8 { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font description: family name, size in points, colour and style set.
class TFont
{
    Q_GADGET
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Style READ Style WRITE SetStyle)

public:
    TFont() = default;
    TFont(const QString &AName, int ASize) : fName(AName), fSize(ASize) {}

    const QString &Name() const { return fName; }
    void SetName(const QString &AValue) { fName = AValue; }
    int Size() const { return fSize; }
    void SetSize(int AValue) { fSize = AValue; }
    TColor Color() const { return fColor; }
    void SetColor(TColor AValue) { fColor = AValue; }
    // A set of TFontStyle bits.
    int Style() const { return fStyle; }
    void SetStyle(int AValue) { fStyle = AValue; }

    friend bool operator==(const TFont &A, const TFont &B)
    {
        return A.fName == B.fName && A.fSize == B.fSize && A.fColor == B.fColor && A.fStyle == B.fStyle;
    }
    friend bool operator!=(const TFont &A, const TFont &B) { return !(A == B); }

private:
    QString fName = QStringLiteral("Sans Serif");
    int fSize = 9;
    TColor fColor = clWindowText;
    int fStyle = 0;
};

} // namespace vxplatform

Q_DECLARE_METATYPE(vxplatform::TFont)
