/*
 * Paints the builder's glyphs with QPainter and hands them out as pixmaps and icons under resource
 * names. Definitions holds one table from name to size, flags and drawing function;
 * RegisterDrawings passes each drawing to the shared registry. vxQBBitmap and vxQBIcon register
 * first, read the flags from the table and then have the image made by name, so their callers need
 * no set-up call. Pixmaps are cached by name and pixel ratio. The list functions at the end return
 * sets of glyphs in a fixed order.
 */
#include "builder/vxQBBitmaps.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <functional>

#include "widgets/vxQBGraphics.h"

namespace {

using TDraw = std::function<void(QPainter &)>;

// One drawing and how it is to be rendered. The table in Definitions fills these fields by
// position, so a new or moved field means changing its entries too.
struct TBitmapDef
{
    // Width and Height are in the units Draw paints in, before any DPI scaling or pixel ratio.
    int Width;
    int Height;
    // When false, the area is filled with white before Draw runs, and the loader is told not to
    // make the image transparent.
    bool Transparent;
    // When true, the size follows the screen's DPI relative to 96; when false, it stays as given
    // here.
    bool Scaled;
    // Runs each time the image is rendered, so it must set the pens and brushes it needs itself.
    TDraw Draw;
};

const QColor kInk(0x30, 0x40, 0x60);
const QColor kBlue(0x2a, 0x6f, 0xc9);
const QColor kGreen(0x2e, 0x9a, 0x3c);
const QColor kRed(0xc8, 0x30, 0x30);
const QColor kGold(0xd9, 0xa4, 0x1e);
const QColor kGray(0x9a, 0x9a, 0x9a);

// Dots lie at 0, 8, 16 and 24 in both directions. As 32 is a multiple of 8, the next tile's first
// dot follows the last one at the same distance, and no seam shows when the image is tiled.
void Background(QPainter &p, const QColor &AGround, const QColor &ADots)
{
    p.fillRect(0, 0, 32, 32, AGround);
    p.setPen(ADots);
    for (int y = 0; y < 32; y += 8)
        for (int x = 0; x < 32; x += 8)
            p.drawPoint(x, y);
}

// Two overlapping circles with the part the set operator keeps filled; the
// ALL forms carry a small plus at the bottom right.
void SetOperatorGlyph(QPainter &p, int AKind, bool AAll)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The circles span x from 1.5 to 10 and from 6 to 14.5, so they share a lens 4 units wide.
    const QRectF left(1.5, 3.5, 8.5, 8.5), right(6, 3.5, 8.5, 8.5);
    QPainterPath a, b;
    a.addEllipse(left);
    b.addEllipse(right);
    // Kind 0 keeps both circles, 1 the left one without the right, and any other value their
    // common part. The table passes 0 for UNION, 1 for EXCEPT and 2 for INTERSECT.
    QPainterPath kept = AKind == 0 ? a.united(b) : AKind == 1 ? a.subtracted(b) : a.intersected(b);
    // The kept part is filled without a pen and both circles are outlined afterwards, so the full
    // circles stay visible where nothing is filled.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7f, 0xb0, 0xe8));
    p.drawPath(kept);
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(left);
    p.drawEllipse(right);
    if (AAll) {
        p.setPen(QPen(kGreen.darker(120), 1.6));
        p.drawLine(QPointF(12.5, 11.5), QPointF(12.5, 15.5));
        p.drawLine(QPointF(10.5, 13.5), QPointF(14.5, 13.5));
    }
}

// The outline is a darker shade of the fill, so one colour argument gives both the blue and the
// gray funnel.
void Funnel(QPainter &p, const QColor &AColor)
{
    QPainterPath path;
    path.moveTo(2, 3);
    path.lineTo(14, 3);
    path.lineTo(9.5, 8.5);
    path.lineTo(9.5, 13);
    path.lineTo(6.5, 14.5);
    path.lineTo(6.5, 8.5);
    path.closeSubpath();
    p.setPen(QPen(AColor.darker(140), 1));
    p.setBrush(AColor);
    p.drawPath(path);
}

// The strokes join the corners of a square with side ASize. The filter glyphs pass 10, 9, 5, which
// runs from (10, 9) to (15, 14), the lower right of a 16 x 16 cell.
void Cross(QPainter &p, const QColor &AColor, int ALeft, int ATop, int ASize)
{
    p.setPen(QPen(AColor, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(ALeft, ATop, ALeft + ASize, ATop + ASize);
    p.drawLine(ALeft + ASize, ATop, ALeft, ATop + ASize);
}

// Two angles are stacked 5 units apart. Pointing down they cover y from 4 to 8 and from 9 to 13;
// pointing up, the shift by 2 puts them at 3 to 7 and 8 to 12.
void Chevron(QPainter &p, bool AUp)
{
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (int dy : {0, 5}) {
        QPolygonF line;
        if (AUp)
            line << QPointF(4, 9 + dy - 2) << QPointF(8, 5 + dy - 2) << QPointF(12, 9 + dy - 2);
        else
            line << QPointF(4, 4 + dy) << QPointF(8, 8 + dy) << QPointF(12, 4 + dy);
        p.drawPolyline(line);
    }
}

// The shaft is the same for both directions; only the end that gets the head differs, x = 14 or x
// = 2.
void Arrow(QPainter &p, bool ARight)
{
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(2, 8, 14, 8);
    if (ARight) {
        p.drawLine(14, 8, 10, 4);
        p.drawLine(14, 8, 10, 12);
    } else {
        p.drawLine(2, 8, 6, 4);
        p.drawLine(2, 8, 6, 12);
    }
}

// The order of the shapes makes the solid look. Body and bottom ellipse are outlined first, then a
// rectangle without a pen paints over the lines between them, and the lid comes last to cover the
// body's top edge.
void Cylinder(QPainter &p)
{
    p.setPen(QPen(kBlue.darker(150), 1));
    p.setBrush(kBlue.lighter(150));
    p.drawRect(QRectF(2.5, 3.5, 11, 9));
    p.drawEllipse(QRectF(2.5, 10.5, 11, 4));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(3, 4, 10, 8.5));
    p.setPen(QPen(kBlue.darker(150), 1));
    p.setBrush(kBlue.lighter(120));
    p.drawEllipse(QRectF(2.5, 1.5, 11, 4));
}

// The header colour tells the kinds apart: the tree uses blue for a table, green for a view and
// gray for a synonym. Coordinates ending in .5 centre a one-unit pen on a pixel at scale 1, which
// keeps the lines crisp.
void Grid(QPainter &p, const QColor &AHeader)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.fillRect(QRectF(2, 3, 12, 3), AHeader);
    p.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
    p.drawLine(QPointF(1.5, 10), QPointF(14.5, 10));
    p.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 13.5));
}

// The first three points form the tab: the top edge runs at 3.5 up to x = 6, then slopes down to 5
// for the rest of the width.
void Folder(QPainter &p)
{
    QPainterPath path;
    path.moveTo(1.5, 3.5);
    path.lineTo(6, 3.5);
    path.lineTo(7.5, 5);
    path.lineTo(14.5, 5);
    path.lineTo(14.5, 13.5);
    path.lineTo(1.5, 13.5);
    path.closeSubpath();
    p.setPen(QPen(kGold.darker(150), 1));
    p.setBrush(kGold.lighter(130));
    p.drawPath(path);
}

void Letters(QPainter &p, const QString &AText, const QColor &AColor)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels grows with the painter's scale like the other shapes; a point size would
    // also depend on the DPI of the paint device. Where the font is not installed, Qt picks a
    // substitute.
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(AColor);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, AText);
}

// One glyph of the columns grid's row toolbar in AColor (16 x 16 at the origin).
void ToolbarGlyph(QPainter &p, int AKind, const QColor &AColor)
{
    // Pen and brush share the colour, so arrows come out solid with rounded corners. The outline
    // glyphs switch the brush off, and an unknown AKind draws nothing. The numbers must match
    // those passed in Definitions.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AColor, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(AColor);
    switch (AKind) {
    case 0: // up
        // The tip is at y = 3 and the base at 9, where a shaft 3 units wide begins, centred on x =
        // 8 like the tip.
        p.drawPolygon(QPolygonF{QPointF(8, 3), QPointF(13, 9), QPointF(3, 9)});
        p.drawRect(QRectF(6.5, 9, 3, 4));
        break;
    case 1: // down
        p.drawPolygon(QPolygonF{QPointF(8, 13), QPointF(13, 7), QPointF(3, 7)});
        p.drawRect(QRectF(6.5, 3, 3, 4));
        break;
    case 2: // insert: a row with a plus
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2.5, 8.5, 11, 5));
        p.drawLine(QPointF(8, 1.5), QPointF(8, 6.5));
        p.drawLine(QPointF(5.5, 4), QPointF(10.5, 4));
        break;
    case 3: // delete
        p.setPen(QPen(AColor, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case 4: // collapse
    case 5: // expand
        p.setBrush(Qt::NoBrush);
        // Two angles 5 units apart: collapse has its tips at x = 4 and 9, expand at x = 7 and 12.
        for (int dx : {0, 5}) {
            QPolygonF line;
            if (AKind == 4)
                line << QPointF(8 + dx, 4) << QPointF(4 + dx, 8) << QPointF(8 + dx, 12);
            else
                line << QPointF(3 + dx, 4) << QPointF(7 + dx, 8) << QPointF(3 + dx, 12);
            p.drawPolyline(line);
        }
        break;
    }
}

// A toolbar button's two glyphs side by side: enabled, then disabled.
void ToolbarStrip(QPainter &p, int AKind, const QColor &AColor)
{
    // The strip needs an entry 32 units wide: the disabled glyph fills x from 16 to 32. Saving the
    // painter keeps that shift from reaching later drawing.
    ToolbarGlyph(p, AKind, AColor);
    p.save();
    p.translate(16, 0);
    ToolbarGlyph(p, AKind, kGray);
    p.restore();
}

// The table is built on the first call and shared from then on. Names must be in upper case,
// because the lookups convert the requested name to upper case and QHash compares exactly. If a
// name occurs twice, the later entry replaces the earlier one.
const QHash<QString, TBitmapDef> &Definitions()
{
    static const QHash<QString, TBitmapDef> defs = {
        // The columns grid's row toolbar (two glyphs each) and its top-left button.
        {QStringLiteral("VXQBGRIDTOOLBAR_UP"), {32, 16, true, true, [](QPainter &p) { ToolbarStrip(p, 0, kBlue); }}},
        {QStringLiteral("VXQBGRIDTOOLBAR_DOWN"), {32, 16, true, true, [](QPainter &p) { ToolbarStrip(p, 1, kBlue); }}},
        {QStringLiteral("VXQBGRIDTOOLBAR_INSERT"),
         {32, 16, true, true, [](QPainter &p) { ToolbarStrip(p, 2, kGreen.darker(110)); }}},
        {QStringLiteral("VXQBGRIDTOOLBAR_DELETE"), {32, 16, true, true, [](QPainter &p) { ToolbarStrip(p, 3, kRed); }}},
        {QStringLiteral("VXQBGRIDTOOLBAR_COLLAPSE"), {16, 16, true, true, [](QPainter &p) { ToolbarGlyph(p, 4, kInk); }}},
        {QStringLiteral("VXQBGRIDTOOLBAR_EXPAND"), {16, 16, true, true, [](QPainter &p) { ToolbarGlyph(p, 5, kInk); }}},
        // Design-pane backgrounds, tiled: not transparent, not scaled.
        {QStringLiteral("VXQBBGWHITE"),
         {32, 32, false, false, [](QPainter &p) { Background(p, Qt::white, QColor(0xee, 0xee, 0xee)); }}},
        {QStringLiteral("VXQBBGLIGHT"),
         {32, 32, false, false, [](QPainter &p) { Background(p, QColor(0xf3, 0xf4, 0xf6), QColor(0xd8, 0xdb, 0xe0)); }}},
        {QStringLiteral("VXQBBGDARK"),
         {32, 32, false, false, [](QPainter &p) { Background(p, QColor(0xd4, 0xd7, 0xdc), QColor(0xb0, 0xb4, 0xbb)); }}},
        // Link ends.
        {QStringLiteral("VXQBLINKCARDINALITYONE"),
         {9, 9, true, true,
          [](QPainter &p) {
              // Both strokes cross at (4, 4), the middle of the 9 x 9 cell, so the mark is
              // symmetrical about the link line.
              p.setPen(QPen(kInk, 1));
              p.drawLine(4, 0, 4, 8);
              p.drawLine(1, 4, 7, 4);
          }}},
        {QStringLiteral("VXQBLINKCARDINALITYMANY"),
         {9, 9, true, true,
          [](QPainter &p) {
              // The two slanted strokes start at the left corners and meet the level one at (4,
              // 4), so the fork opens to the left.
              p.setPen(QPen(kInk, 1));
              p.drawLine(0, 4, 8, 4);
              p.drawLine(0, 0, 4, 4);
              p.drawLine(0, 8, 4, 4);
          }}},
        // Box header buttons.
        {QStringLiteral("VXQBDATASOURCE_FILTER"), {16, 16, true, true, [](QPainter &p) { Funnel(p, kBlue); }}},
        {QStringLiteral("VXQBDATASOURCE_FILTER_CLEAR"),
         {16, 16, true, true,
          [](QPainter &p) {
              // The funnel comes first, so that the cross lies over its lower right part.
              Funnel(p, kBlue);
              Cross(p, kRed, 10, 9, 5);
          }}},
        {QStringLiteral("VXQBDATASOURCE_FILTER_CLEAR_GRAY"),
         {16, 16, true, true,
          [](QPainter &p) {
              Funnel(p, kGray);
              Cross(p, kGray.darker(130), 10, 9, 5);
          }}},
        {QStringLiteral("VXQBDATASOURCE_FILTER_COLLAPSE"),
         {16, 16, true, true,
          [](QPainter &p) {
              Funnel(p, kBlue);
              p.setPen(QPen(kInk, 2));
              p.drawLine(10, 14, 13, 11);
              p.drawLine(13, 11, 16, 14);
          }}},
        {QStringLiteral("VXQBFIELDMARK_PRIMARYKEY"),
         {16, 16, true, true,
          [](QPainter &p) {
              // A key: the shaft starts at x = 7, inside the bow that ends at 7.5, so the two join
              // without a gap; two teeth of different length hang below it.
              p.setRenderHint(QPainter::Antialiasing);
              p.setPen(QPen(kGold.darker(160), 1.2));
              p.setBrush(kGold);
              p.drawEllipse(QRectF(1.5, 4.5, 6, 6));
              p.drawRect(QRectF(7, 6.5, 7.5, 2));
              p.drawRect(QRectF(11, 8.5, 1.5, 2.5));
              p.drawRect(QRectF(13, 8.5, 1.5, 2));
          }}},
        {QStringLiteral("SHOW_UNCHECKED_FIELD"),
         {16, 16, true, true,
          [](QPainter &p) {
              // An eye: the outline and the pupil are both centred on (8, 8).
              p.setRenderHint(QPainter::Antialiasing);
              p.setPen(QPen(kInk, 1.2));
              p.setBrush(Qt::white);
              p.drawEllipse(QRectF(1.5, 4.5, 13, 7));
              p.setBrush(kInk);
              p.drawEllipse(QRectF(6, 6, 4, 4));
          }}},
        {QStringLiteral("VXQBDATASOURCE_COLLAPSE"), {16, 16, true, true, [](QPainter &p) { Chevron(p, true); }}},
        {QStringLiteral("VXQBDATASOURCE_EXPAND"), {16, 16, true, true, [](QPainter &p) { Chevron(p, false); }}},
        // The add button of the union navigation bar: fitted by its user.
        {QStringLiteral("VXQBUNION_ADD"),
         {16, 16, true, false,
          [](QPainter &p) {
              // Two bars 4 units thick cross in the middle. They lie on whole units, so the edges
              // are sharp without antialiasing.
              p.fillRect(QRect(6, 2, 4, 12), kGreen);
              p.fillRect(QRect(2, 6, 12, 4), kGreen);
          }}},
        // The set operators of the union navigation bar.
        {QStringLiteral("VXQB_UNION"), {16, 16, true, true, [](QPainter &p) { SetOperatorGlyph(p, 0, false); }}},
        {QStringLiteral("VXQB_UNIONALL"), {16, 16, true, true, [](QPainter &p) { SetOperatorGlyph(p, 0, true); }}},
        {QStringLiteral("VXQB_EXCEPT"), {16, 16, true, true, [](QPainter &p) { SetOperatorGlyph(p, 1, false); }}},
        {QStringLiteral("VXQB_EXCEPTALL"), {16, 16, true, true, [](QPainter &p) { SetOperatorGlyph(p, 1, true); }}},
        {QStringLiteral("VXQB_INTERSECT"), {16, 16, true, true, [](QPainter &p) { SetOperatorGlyph(p, 2, false); }}},
        {QStringLiteral("VXQB_INTERSECTALL"),
         {16, 16, true, true, [](QPainter &p) { SetOperatorGlyph(p, 2, true); }}},
        {QStringLiteral("VXQBLINK"),
         {16, 16, true, true,
          [](QPainter &p) {
              // The two links overlap between x = 7.5 and 8.5, and with no brush both outlines
              // show there, which reads as a chain.
              p.setRenderHint(QPainter::Antialiasing);
              p.setPen(QPen(kInk, 1.6));
              p.setBrush(Qt::NoBrush);
              p.drawRoundedRect(QRectF(1.5, 5.5, 7, 5), 2.5, 2.5);
              p.drawRoundedRect(QRectF(7.5, 5.5, 7, 5), 2.5, 2.5);
          }}},
        // Link directions (white ground is the transparent colour there).
        {QStringLiteral("VXQBLINKTOREFERENCED"), {16, 16, true, true, [](QPainter &p) { Arrow(p, true); }}},
        {QStringLiteral("VXQBLINKTOREFERENCING"), {16, 16, true, true, [](QPainter &p) { Arrow(p, false); }}},
        // Metadata tree.
        {QStringLiteral("VXQBTREEDATABASE"), {16, 16, true, true, [](QPainter &p) { Cylinder(p); }}},
        {QStringLiteral("VXQBTREEPROCEDURE"),
         {16, 16, true, true,
          [](QPainter &p) {
              p.setPen(QPen(kInk, 1));
              p.setBrush(QColor(0xe8, 0xee, 0xf8));
              p.drawRect(QRectF(1.5, 1.5, 13, 13));
              Letters(p, QStringLiteral("fx"), kBlue.darker(130));
          }}},
        {QStringLiteral("VXQBTREESCHEMA"),
         {16, 16, true, true,
          [](QPainter &p) {
              // Two boxes joined by an elbow: it leaves the first at its bottom, goes down to y =
              // 12, and meets the left side of the second halfway up.
              p.setPen(QPen(kInk, 1));
              p.setBrush(QColor(0xf0, 0xe6, 0xf8));
              p.drawRect(QRectF(1.5, 1.5, 5, 5));
              p.drawRect(QRectF(9.5, 9.5, 5, 5));
              p.drawLine(QPointF(4, 6.5), QPointF(4, 12));
              p.drawLine(QPointF(4, 12), QPointF(9.5, 12));
          }}},
        {QStringLiteral("VXQBTREESYNONYM"),
         {16, 16, true, true,
          [](QPainter &p) {
              Grid(p, kGray);
              p.setPen(QPen(kGreen.darker(120), 2));
              p.drawLine(8, 12, 14, 12);
              p.drawLine(14, 12, 12, 10);
          }}},
        {QStringLiteral("VXQBTREETABLE"), {16, 16, true, true, [](QPainter &p) { Grid(p, kBlue); }}},
        {QStringLiteral("VXQBTREEVIEW"), {16, 16, true, true, [](QPainter &p) { Grid(p, kGreen); }}},
        {QStringLiteral("VXQBTREEFOLDER"), {16, 16, true, true, [](QPainter &p) { Folder(p); }}},
        // Data-source boxes of a derived table and of a CTE reference.
        {QStringLiteral("VXQBDATASOURCE_QUERY"),
         {16, 16, true, true,
          [](QPainter &p) {
              // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock.
              // Starting at 90 degrees and sweeping 180 gives the left half of an ellipse,
              // starting at -90 the right half, so the grid stands between brackets.
              Grid(p, kBlue);
              p.setRenderHint(QPainter::Antialiasing);
              p.setPen(QPen(kInk, 1.4));
              p.setBrush(Qt::NoBrush);
              p.drawArc(QRectF(-1.5, 1, 5, 14), 90 * 16, 180 * 16);
              p.drawArc(QRectF(12.5, 1, 5, 14), -90 * 16, 180 * 16);
          }}},
        {QStringLiteral("VXQBDATASOURCE_CTE"),
         {16, 16, true, true,
          [](QPainter &p) {
              p.setPen(QPen(kInk, 1));
              p.setBrush(QColor(0xfd, 0xf3, 0xd8));
              p.drawRect(QRectF(1.5, 1.5, 13, 13));
              Letters(p, QStringLiteral("W"), kGreen.darker(140));
          }}},
    };
    return defs;
}

// Registers every drawing with the shared bitmap registry (once).
void RegisterDrawings()
{
    // The initialiser of a static local runs once per process, so later calls cost only a check
    // and no name is registered twice from here.
    static const bool registered = [] {
        const auto &defs = Definitions();
        for (auto it = defs.constBegin(); it != defs.constEnd(); ++it) {
            // The entry is copied and captured by value, so the registered function does not refer
            // back to the table. The rectangle it receives is ignored: the drawings have fixed
            // coordinates, and any scaling must be in the painter's transform.
            const TBitmapDef def = it.value();
            RegisterBitmapResource(it.key(), QSize(def.Width, def.Height), [def](QPainter &APainter, const QRect &) {
                if (!def.Transparent)
                    APainter.fillRect(0, 0, def.Width, def.Height, Qt::white);
                def.Draw(APainter);
            });
        }
        return true;
    }();
    (void)registered;
}

} // namespace

// The lookups below register by themselves; this entry serves code that needs the names in the
// shared registry before any of them has run.
void RegisterQueryBuilderBitmaps()
{
    RegisterDrawings();
}

namespace {

// The device pixel ratio the builder's bitmaps are drawn for: the highest of
// the screens, so they are sharp wherever a window goes.
qreal BitmapPixelRatio()
{
    // Without an application object there is no screen to ask, and the ratio is 1. Values below 1
    // are raised to 1, so an image is not drawn smaller than its logical size.
    return qApp ? std::max(qApp->devicePixelRatio(), 1.0) : 1.0;
}

} // namespace

// Returns the named drawing as a pixmap, rendered once for each pixel ratio. The case of the name
// does not matter.
QPixmap vxQBBitmap(const QString &AResourceName)
{
    // The cache has no lock and holds pixmaps, so calls belong on the GUI thread.
    static QHash<QString, QPixmap> cache;
    const qreal ratio = BitmapPixelRatio();
    // The ratio is part of the key, so a change of screens leads to a fresh rendering:
    // "vxqb_union" at ratio 2 becomes "VXQB_UNION@2".
    const QString key = AResourceName.toUpper() + QLatin1Char('@') + QString::number(ratio);
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    RegisterDrawings();
    const auto def = Definitions().constFind(AResourceName.toUpper());
    // A name that is not in the table still goes to the loader, treated as transparent and scaled.
    const bool transparent = def == Definitions().constEnd() || def->Transparent;
    const bool scaled = def == Definitions().constEnd() || def->Scaled;
    // Drawn at the screen's scale times its pixel ratio (not resampled), and
    // marked with the ratio: its logical size is the one the layout assumes.
    const qreal dpiScale = scaled ? ScreenPixelsPerInch() / 96.0 : 1.0;
    // At 144 DPI and a pixel ratio of 2, the factor is 1.5 * 2 = 3: a 16 unit glyph takes 48
    // device pixels and, once marked with the ratio, counts as 24 in layouts.
    const QImage image = LoadBitmapFromResource(AResourceName, transparent, dpiScale * ratio);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    cache.insert(key, pixmap);
    return pixmap;
}

// Uses the same flags and defaults as vxQBBitmap, but passes on only the DPI scale, without the
// pixel ratio, and keeps no cache of its own.
QIcon vxQBIcon(const QString &AResourceName)
{
    RegisterDrawings();
    const auto def = Definitions().constFind(AResourceName.toUpper());
    const bool transparent = def == Definitions().constEnd() || def->Transparent;
    const bool scaled = def == Definitions().constEnd() || def->Scaled;
    return vxBitmapIcon(AResourceName, transparent, scaled ? ScreenPixelsPerInch() / 96.0 : 1.0);
}

// QHash gives its keys in no fixed order, so they are sorted to make the result the same on each
// run.
QStringList vxQBBitmapNames()
{
    QStringList names = Definitions().keys();
    names.sort();
    return names;
}

// The position is the only key to the direction: 0 is towards the referenced side, 1 towards the
// referencing side.
QList<QPixmap> CreateLinkDirectionImages()
{
    return {vxQBBitmap(QStringLiteral("VXQBLINKTOREFERENCED")), vxQBBitmap(QStringLiteral("VXQBLINKTOREFERENCING"))};
}

namespace {
// The order here sets the index of each image in both lists below, from 0 for the database to 6
// for the folder. Inserting a name in the middle shifts the ones after it.
const char *const kMetadataTreeImageNames[] = {"VXQBTREEDATABASE", "VXQBTREEPROCEDURE", "VXQBTREESCHEMA",
                                               "VXQBTREESYNONYM",  "VXQBTREETABLE",     "VXQBTREEVIEW",
                                               "VXQBTREEFOLDER"};
}

QList<QPixmap> CreateMetadataTreeImages()
{
    QList<QPixmap> images;
    for (const char *name : kMetadataTreeImageNames)
        images << vxQBBitmap(QString::fromLatin1(name));
    return images;
}

// Walks the same name array as CreateMetadataTreeImages, so an index means the same glyph in both
// lists.
QList<QIcon> CreateMetadataTreeIcons()
{
    QList<QIcon> icons;
    for (const char *name : kMetadataTreeImageNames)
        icons << vxQBIcon(QString::fromLatin1(name));
    return icons;
}
