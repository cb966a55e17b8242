/*
 * Shows the fields of one data source as a check list and turns clicks, keys and drags on its rows
 * into changes of the query model. A row whose field is null stands for "*". LayoutRow cuts a row
 * into column slices that painting and tooltips share, so both agree on which texts are shortened.
 * Checking or double-clicking asks the core's events first, which can refuse, and then changes the
 * select list inside an update scope. A drag carries plain text naming the builder, data source
 * and field; the list under the pointer looks these up again, tests the row with CanLinkAt and
 * makes the link with LinkAt.
 */
#include "builder/vxQBFieldsList.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <memory>

#include "builder/vxQBBase.h"
#include "builder/vxQBBitmaps.h"
#include "builder/vxQBDatasourceControl.h"
#include "builder/vxQBSelectListControl.h"
#include "builder/vxQBWorkArea.h"
#include "builder/vxQueryBuilder.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBHelper.h"
#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "metadata/vxMetadataStats.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxQBGraphics.h"
#include "widgets/vxEventGuard.h"

namespace {

// The builder's address as hex text. FieldFromMimeData only compares it with the id of its own
// builder and never turns it back into a pointer, so dropped data can't make the program follow an
// address.
QString BuilderId(const TvxQueryBuilder *ABuilder)
{
    return QString::number(reinterpret_cast<quintptr>(ABuilder), 16);
}

// Treats AStyle as a set of bits and sets each of the four styles on or off. A bold table font
// therefore comes out plain when AStyle lacks fsBold; the styles replace those of the base font
// and don't add to them.
QFont StyledFont(QFont AFont, int AStyle)
{
    AFont.setBold(AStyle & vxplatform::fsBold);
    AFont.setItalic(AStyle & vxplatform::fsItalic);
    AFont.setUnderline(AStyle & vxplatform::fsUnderline);
    AFont.setStrikeOut(AStyle & vxplatform::fsStrikeOut);
    return AFont;
}

// Adds the prefix and suffix even to an empty text. NameText and DescriptionText therefore return
// early on empty text, so that no bare pair of brackets or the like is shown for them.
QString Framed(const TvxFieldsListBaseColumnOptions *AColumn, const QString &AText)
{
    return AColumn->Prefix() + AText + AColumn->Suffix();
}

// The colour of a column's text; clGrayText stands for the inactive text colour.
QColor ColumnColor(vxplatform::TColor AColor)
{
    if (AColor == vxplatform::clGrayText)
        return vxColor(TvxStandardColors::InactiveTextColor());
    return vxColor(AColor);
}

// Draws AText in ARect clipped to it, AIndent from its leading edge,
// centred vertically by its height.
void DrawColumnText(QPainter &APainter, const QRect &ARect, int AIndent, bool ARightToLeft, const QString &AText)
{
    if (AText.isEmpty() || ARect.width() <= 0)
        return;
    // The clip and any other painter state end with restore, so the next column starts without
    // this column's clip.
    APainter.save();
    APainter.setClipRect(ARect);
    // The indent moves the leading edge only. With a slice from x 0 to 99 and an indent of 3, text
    // starts at 3 from left to right, and its right edge becomes 96 from right to left.
    const QRect text = ARightToLeft ? ARect.adjusted(0, 0, -AIndent, 0) : ARect.adjusted(AIndent, 0, 0, 0);
    // QPainter mirrors AlignLeft when its layout direction is right to left, so this flag means
    // the leading edge in both directions.
    APainter.drawText(text, int(Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine), AText);
    APainter.restore();
}

} // namespace

// The owning box is both the parent widget and fDataSource. The horizontal scroll bar is off
// because LayoutRow fits the columns to the row's width and shortens texts instead of letting them
// run out of view.
TvxQueryBuilderDatasourceFieldsList::TvxQueryBuilderDatasourceFieldsList(TvxQueryBuilderDataSourceControl *AOwner)
    : TvxCheckListBox(AOwner), fDataSource(AOwner)
{
    setObjectName(QStringLiteral("FieldsList"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(true);
    // Link lines follow the scrolled rows.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        vxGuardEvent([&] {
            if (TvxDatasource *ds = Datasource(); ds && !IsDestroying())
                ds->RealignLinks();
        });
    });
}

// Returns nullptr once the box is gone. Builder does the same, so callers test the result or
// IsDestroying before using it.
TvxDatasource *TvxQueryBuilderDatasourceFieldsList::Datasource() const
{
    return fDataSource ? fDataSource->DataSource() : nullptr;
}

TvxQueryBuilder *TvxQueryBuilderDatasourceFieldsList::Builder() const
{
    return fDataSource ? fDataSource->QueryBuilder() : nullptr;
}

// Counts a missing box as being destroyed, so this one test covers both cases and a false result
// means fDataSource can be used.
bool TvxQueryBuilderDatasourceFieldsList::IsDestroying() const
{
    return !fDataSource || fDataSource->IsDestroying();
}

// A press counts only while the builder itself or a control inside it has the focus.
// mousePressEvent and mouseDoubleClickEvent accept and drop the event otherwise, so such a click
// changes neither the selection nor a check mark.
bool TvxQueryBuilderDatasourceFieldsList::PressAllowed() const
{
    TvxQueryBuilder *builder = Builder();
    return !IsDestroying() && builder && (builder->hasFocus() || builder->ContainsActiveControl());
}

// Returns nullptr in two cases: no valid row is current, or the current row is "*", which has no
// field. A caller that must tell them apart has to look at ItemIndex too.
TvxMetadataField *TvxQueryBuilderDatasourceFieldsList::GetFocusedField() const
{
    const int index = ItemIndex();
    return index < 0 || index >= Count() ? nullptr : Field(index);
}

// Compares pointers, not names, so a field object from another load of the same metadata isn't
// found. Passing nullptr finds the "*" row when the list has one; -1 means no such row.
int TvxQueryBuilderDatasourceFieldsList::IndexOfField(const TvxMetadataField *AField) const
{
    for (int i = 0; i < Count(); ++i)
        if (Field(i) == AField)
            return i;
    return -1;
}

int TvxQueryBuilderDatasourceFieldsList::RowAt(const QPoint &APos) const
{
    const QModelIndex index = indexAt(APos);
    return index.isValid() ? index.row() : -1;
}

// Needs both a first row without a field and the core option that shows the "*" row. The handlers
// below use it with index 0 to decide that a click means the whole data source and not one field.
bool TvxQueryBuilderDatasourceFieldsList::HasAsteriskItem() const
{
    return Count() > 0 && !Field(0) && Builder() && Builder()->Core()->IsAsteriskItemVisible();
}

// --- texts -------------------------------------------------------------------------------

QString TvxQueryBuilderDatasourceFieldsList::FieldTypeText(const TvxMetadataField *AField,
                                                           TvxBaseSyntaxProvider *AProvider, TvxFieldTypeCase ACase)
{
    if (!AField)
        return QString();
    // The provider is asked about the lower-case name, and the wanted case is applied only at the
    // end, so ACase has no influence on which brackets are added.
    QString text = AField->FieldTypeName().toLower();
    if (!text.isEmpty()) {
        // A provider is needed only when the field has a type name. The other branch, which names
        // the type from the FieldType value, works without one.
        VX_ASSERT(AProvider);
        const int defPrecision = AProvider->GetDefaultTypePrecision(text);
        const int defScale = AProvider->GetDefaultTypeScale(text);
        // Precision and scale appear only where they differ from the provider's defaults. If the
        // defaults are 18 and 0, a numeric field of 10 and 2 gives "numeric(10,2)", one of 10 and
        // 0 gives "numeric(10)", and one of 18 and 0 gets no precision. That last case falls
        // through to the size test below.
        if (AProvider->IsVariablePrecisionType(text)
            && (AField->Precision() != defPrecision || AField->Scale() != defScale)) {
            text += QLatin1Char('(') + QString::number(AField->Precision());
            if (AField->Scale() != defScale)
                text += QLatin1Char(',') + QString::number(AField->Scale());
            text += QLatin1Char(')');
        } else if (AField->Size() != 0 && !AProvider->IsFixedSizeType(text)) {
            // Reached for a type without variable precision or with default values. A varchar of
            // size 50 becomes "varchar(50)"; a size of 0 or a type the provider calls fixed adds
            // nothing.
            text += QStringLiteral("(%1)").arg(AField->Size());
        }
    } else {
        text = FieldTypeName(int(AField->FieldType()));
    }
    // Must come before the switch, because capitalizing reads and writes text[0], which doesn't
    // exist in an empty string.
    if (text.isEmpty())
        return text;
    switch (ACase) {
    // Changes the first letter only, so "numeric(10,2)" becomes "Numeric(10,2)". A text that came
    // from FieldTypeName keeps the case of its other letters.
    case ftcCapitalize: text[0] = text[0].toUpper(); break;
    case ftcLowerCase: text = text.toLower(); break;
    case ftcUpperCase: text = text.toUpper(); break;
    }
    return text;
}

// The text for one row with its prefix and suffix. Like TypeText and DescriptionText it uses the
// builder unchecked, so the caller must have tested IsDestroying, as LayoutRow does.
QString TvxQueryBuilderDatasourceFieldsList::NameText(int AIndex) const
{
    TvxMetadataField *field = Field(AIndex);
    const QString text = field ? fDataSource->FieldText(field) : QStringLiteral("*");
    if (text.isEmpty())
        return text;
    return Framed(Builder()->Core()->FieldsListOptions()->NameColumnOptions(), text);
}

QString TvxQueryBuilderDatasourceFieldsList::TypeText(int AIndex) const
{
    TvxMetadataField *field = Field(AIndex);
    const TvxFieldsListTypeColumnOptions *column = Builder()->Core()->FieldsListOptions()->TypeColumnOptions();
    QString text;
    if (field)
        text = FieldTypeText(field, Builder()->Core()->SyntaxProvider(), column->FieldTypeCase());
    return Framed(column, text);
}

// Gives nothing for the "*" row. For a field, the option picks the long or the short description,
// with no fallback from one to the other when the chosen one is empty.
QString TvxQueryBuilderDatasourceFieldsList::DescriptionText(int AIndex) const
{
    TvxMetadataField *field = Field(AIndex);
    if (!field)
        return QString();
    const TvxFieldsListDescriptionColumnOptions *column =
        Builder()->Core()->FieldsListOptions()->DescriptionColumnOptions();
    const QString text = column->ShowLongDescription() ? field->LongDescription() : field->ShortDescription();
    return text.isEmpty() ? text : Framed(column, text);
}

// Measures the width the box would need to show its rows whole. Description columns add nothing,
// so a long description can't widen the box. As an example, a name of 90 with margin 4 and a type
// of 40 with margin 4 make 138; with a check box of 13 and an unscaled 24 the result is 175.
int TvxQueryBuilderDatasourceFieldsList::CalcOptimalWidth(bool AWithTypes) const
{
    TvxQueryBuilderCore *core = Builder()->Core();
    TvxFieldsListOptions *options = core->FieldsListOptions();
    const QFont table = Builder()->TableFont();
    TvxDatasource *ds = Datasource();
    // The rows come from the data source's fields and not from the list's own rows, so what the
    // list shows at the moment doesn't alter the width. The "*" row is measured even when it isn't
    // shown.
    QList<TvxMetadataField *> rows;
    rows << nullptr; // the "*" row
    if (TvxMetadataFieldsList *fields = ds ? ds->Fields() : nullptr)
        for (int i = 0; i < fields->Count(); ++i)
            rows << fields->Items(i);
    // A collapsed box shows no list, so the name and type columns are left out below and only the
    // mark column still counts.
    const bool listVisible = !fDataSource->Collapsed();
    int widest = 0;
    for (TvxMetadataField *field : rows) {
        int w = 0;
        for (TvxFieldsListBaseColumnOptions *column : options->OrderColumnsList()) {
            if (!column->Visible())
                continue;
            // The mark's width is added for every row, primary key or not, as the column takes the
            // same room in each.
            if (auto *mark = qobject_cast<TvxFieldsListMarkColumnOptions *>(column)) {
                if (mark->Width() != 0)
                    w += mark->Width();
                else if (!mark->PKIcon().value<QPixmap>().isNull())
                    w += mark->PKIcon().value<QPixmap>().width();
            } else if (auto *name = qobject_cast<TvxFieldsListNameColumnOptions *>(column)) {
                QString text = field ? fDataSource->FieldText(field) : QStringLiteral("*");
                if (!listVisible || text.isEmpty())
                    continue;
                text = Framed(name, text);
                // Primary key fields may have their own font style, and a bold name is wider, so
                // each name is measured in the style it will be drawn in.
                const int style = field && field->PrimaryKey() ? name->PKFontStyle() : name->FontStyle();
                const int tw = QFontMetrics(StyledFont(table, style)).horizontalAdvance(text);
                // The name column's Width is a minimum: a name of 60 in a column of Width 80
                // counts 80, one of 100 counts 100. The margin is added in both cases.
                w += std::max(tw, name->Width()) + name->Margin();
            } else if (auto *type = qobject_cast<TvxFieldsListTypeColumnOptions *>(column)) {
                if (!AWithTypes || !listVisible)
                    continue;
                // For the type column a Width other than 0 is the full width, margin included, and
                // the text isn't measured at all.
                if (type->Width() != 0) {
                    w += type->Width();
                    continue;
                }
                const QString text = FieldTypeText(field, core->SyntaxProvider(), type->FieldTypeCase());
                if (text.isEmpty())
                    continue;
                w += QFontMetrics(StyledFont(table, type->FontStyle())).horizontalAdvance(Framed(type, text))
                     + type->Margin();
            }
        }
        // The box needs room for its widest single row. Adding up the widest name and the widest
        // type from different rows would ask for more than any row uses.
        widest = std::max(widest, w);
    }
    return widest + ScaleByDPI(24) + GetCheckBoxSize().width();
}

// --- drawing -----------------------------------------------------------------------------

QList<TvxQueryBuilderDatasourceFieldsList::TRowColumn>
TvxQueryBuilderDatasourceFieldsList::LayoutRow(int AIndex, const QRect &ARect) const
{
    // Returns an empty list for a bad index or a box on its way out, so the painting loop then
    // draws no columns and RowToolTip finds nothing cut.
    QList<TRowColumn> columns;
    if (IsDestroying() || AIndex < 0 || AIndex >= Count())
        return columns;
    TvxFieldsListOptions *options = Builder()->Core()->FieldsListOptions();
    TvxMetadataField *field = Field(AIndex);
    const QFont table = Builder()->TableFont();
    // Each visible column at the width its content asks for.
    for (TvxFieldsListBaseColumnOptions *column : options->OrderColumnsList()) {
        if (!column->Visible())
            continue;
        TRowColumn c;
        c.Column = column;
        // The slice is reserved in rows without a primary key too. Otherwise the names of key
        // fields and other fields would start at different positions.
        if (auto *mark = qobject_cast<TvxFieldsListMarkColumnOptions *>(column)) {
            int w = ScaleByDPI(mark->Width());
            if (mark->Width() == 0) {
                QPixmap picture = mark->PKIcon().value<QPixmap>();
                if (picture.isNull())
                    picture = vxQBBitmap(QStringLiteral("VXQBFIELDMARK_PRIMARYKEY"));
                // QPixmap::width counts device pixels, while the row is laid out in logical ones.
                // A picture 32 pixels wide with a ratio of 2 takes 16; a ratio that isn't positive
                // is replaced by 1 to avoid a division by zero.
                const qreal ratio = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
                w = int(picture.width() / ratio);
            }
            c.Wanted = w;
        } else if (auto *name = qobject_cast<TvxFieldsListNameColumnOptions *>(column)) {
            c.Text = NameText(AIndex);
            c.Font = StyledFont(table, field && field->PrimaryKey() ? name->PKFontStyle() : name->FontStyle());
            c.Indent = name->Margin();
            c.Wanted = std::max(QFontMetrics(c.Font).horizontalAdvance(c.Text), name->Width()) + name->Margin();
        } else if (auto *text = qobject_cast<TvxFieldsListBaseTextColumnOptions *>(column)) {
            const bool isType = qobject_cast<TvxFieldsListTypeColumnOptions *>(column);
            c.Text = isType ? TypeText(AIndex) : DescriptionText(AIndex);
            c.Font = StyledFont(table, text->FontStyle());
            c.Indent = text->Margin();
            // A column without text is dropped only when it has no set width, and those after it
            // move up. With a set width it stays as an empty slice, so the following columns keep
            // their place.
            if (text->Width() == 0 && c.Text.isEmpty())
                continue;
            // A set Width is used as it is, even if the text is longer; the text is then shortened
            // below. A measured width gets one spare pixel for italic type text, which can lean
            // past its advance, and for each description.
            c.Wanted = text->Width() != 0
                           ? text->Width()
                           : QFontMetrics(c.Font).horizontalAdvance(c.Text) + text->Margin()
                                 + ((text->FontStyle() & vxplatform::fsItalic) || !isType ? 1 : 0);
        }
        columns << c;
    }

    // A box narrower than its rows (a box of fixed width) shortens the name
    // before the type: the type is what the name alone does not tell. The
    // name keeps at least a third of the room, or all it asks for; the
    // description, the least needed, takes what is left.
    const int room = std::max(0, ARect.width() - (CheckWidth() + 2));
    // nameColumn points into the columns list, so nothing may be added to or removed from the list
    // between here and its last use.
    int others = 0;
    TRowColumn *nameColumn = nullptr;
    for (TRowColumn &c : columns) {
        if (qobject_cast<TvxFieldsListNameColumnOptions *>(c.Column))
            nameColumn = &c;
        else if (!qobject_cast<TvxFieldsListDescriptionColumnOptions *>(c.Column))
            others += c.Wanted;
    }
    // Take a room of 182 with the name wanting 150 and the type 60: the name becomes 182 - 60 =
    // 122 and the type fits. Were the type to want 160, only 22 would be left, so the name gets
    // its third, 60, and a type placed after it is cut to 122. Descriptions aren't counted in
    // others, so they never squeeze the name.
    if (nameColumn && nameColumn->Wanted + others > room) {
        const int least = std::min(nameColumn->Wanted, room / 3);
        nameColumn->Wanted = std::max(least, room - others);
    }

    // The slices, from the leading edge; a text wider than its slice ends in
    // an ellipsis.
    const bool rtl = isRightToLeft();
    QRect rest = rtl ? ARect.adjusted(0, 0, -(CheckWidth() + 2), 0) : ARect.adjusted(CheckWidth() + 2, 0, 0, 0);
    for (TRowColumn &c : columns) {
        // The upper bound is held at 0 because a row narrower than the check box gives rest a
        // negative width, and std::clamp requires the upper bound not to be below the lower.
        const int w = std::clamp(c.Wanted, 0, std::max(0, rest.width()));
        c.Rect = rest;
        if (rtl) {
            // QRect::right is the last pixel inside the rectangle, hence the +1 and -1. With rest
            // ending at 99 and w of 30, the slice covers 70 to 99 and rest then ends at 69.
            c.Rect.setLeft(rest.right() - w + 1);
            rest.setRight(c.Rect.left() - 1);
        } else {
            c.Rect.setWidth(w);
            rest.setLeft(c.Rect.right() + 1);
        }
        if (c.Text.isEmpty())
            continue;
        // The indent is part of the slice, so the text has only the remainder. Leaving it in would
        // let DrawColumnText clip the end of a text that was judged to fit.
        const int space = std::max(0, c.Rect.width() - c.Indent);
        const QFontMetrics metrics(c.Font);
        c.Shown = metrics.horizontalAdvance(c.Text) > space ? metrics.elidedText(c.Text, Qt::ElideRight, space)
                                                            : c.Text;
        // RowToolTip relies on this flag. It's also set for a text whose slice got no room at all,
        // such as a description after a long name.
        c.Cut = c.Shown != c.Text;
    }
    return columns;
}

// Runs the same layout as painting on the row's own rectangle, so a tip appears only for a row
// where at least one text was shortened. An empty result means no tip.
QString TvxQueryBuilderDatasourceFieldsList::RowToolTip(int AIndex) const
{
    const QList<TRowColumn> columns = LayoutRow(AIndex, ItemRect(AIndex));
    bool cut = false;
    QString name, type, description;
    for (const TRowColumn &c : columns) {
        cut = cut || c.Cut;
        if (qobject_cast<TvxFieldsListNameColumnOptions *>(c.Column))
            name = c.Text;
        else if (qobject_cast<TvxFieldsListTypeColumnOptions *>(c.Column))
            type = c.Text;
        else if (qobject_cast<TvxFieldsListDescriptionColumnOptions *>(c.Column))
            description = c.Text;
    }
    if (!cut)
        return QString();
    // Joins the whole texts, not the shortened ones, even those that did fit: "City varchar(50)"
    // on the first line and the description, if there is one, on the second.
    QString tip = name;
    if (!type.isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral(" ")) + type;
    if (!description.isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + description;
    return tip;
}

// Paints the background and the check box itself, then takes the column slices from LayoutRow. The
// order matters: the fill covers the whole row, so anything drawn before it would be lost.
void TvxQueryBuilderDatasourceFieldsList::OwnerDrawItem(QPainter &APainter, int AIndex, const QRect &ARect,
                                                        QStyle::State AState)
{
    if (IsDestroying() || AIndex < 0)
        return;
    const bool selected = AState & QStyle::State_Selected;
    const bool enabled = ItemEnabled(AIndex);
    const QPalette &pal = palette();
    // The check box first, then the columns in the slices beside it.
    QColor brush = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    // A selection colour set in the standard colours wins over the palette's highlight; clNone
    // means that none is set.
    if (selected && TvxStandardColors::SelectionColor() != vxplatform::clNone)
        brush = vxColor(TvxStandardColors::SelectionColor());
    // Disabled is tested first, so a selected but disabled row still gets the inactive text
    // colour.
    const QColor text = !enabled  ? vxColor(TvxStandardColors::InactiveTextColor())
                        : selected ? pal.color(QPalette::HighlightedText)
                                   : pal.color(QPalette::Text);
    APainter.fillRect(ARect, brush);
    const bool rtl = isRightToLeft();
    // The check box sits at the leading edge. LayoutRow leaves CheckWidth() + 2 free on that same
    // side, so a change of its place or width has to be made in both.
    QRect check(ARect.left(), ARect.top(), CheckWidth(), ARect.height());
    if (rtl)
        check.moveRight(ARect.right());
    DrawCheckBox(&APainter, check, State(AIndex), enabled);

    TvxMetadataField *field = Field(AIndex);
    for (const TRowColumn &c : LayoutRow(AIndex, ARect)) {
        if (c.Rect.width() <= 0)
            continue;
        // Each column sets its own font and pen; saving and restoring keeps them from reaching the
        // next column.
        APainter.save();
        if (auto *mark = qobject_cast<TvxFieldsListMarkColumnOptions *>(c.Column)) {
            QPixmap picture = mark->PKIcon().value<QPixmap>();
            if (picture.isNull())
                picture = vxQBBitmap(QStringLiteral("VXQBFIELDMARK_PRIMARYKEY"));
            const qreal ratio = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
            const int pictureWidth = int(picture.width() / ratio);
            const int pictureHeight = int(picture.height() / ratio);
            // Only primary key fields get the picture, though each row keeps the slice for it. For
            // a slice from 20 to 39 and a picture 12 wide, the left edge is (20 + 39 + 1 - 12) / 2
            // = 24, which leaves 4 on each side before the margin is added.
            if (field && field->PrimaryKey())
                APainter.drawPixmap((c.Rect.left() + c.Rect.right() + 1 - pictureWidth) / 2 + mark->Margin(),
                                    c.Rect.top() + (c.Rect.height() - pictureHeight) / 2, picture);
        } else if (auto *name = qobject_cast<TvxFieldsListNameColumnOptions *>(c.Column)) {
            const vxplatform::TColor color = field && field->PrimaryKey() ? name->PKFontColor() : name->FontColor();
            APainter.setFont(c.Font);
            // The column's own colour gives way on a selected row, where it might be unreadable on
            // the highlight. clNone also falls back to the row's text colour.
            APainter.setPen(color != vxplatform::clNone && !selected ? ColumnColor(color) : text);
            DrawColumnText(APainter, c.Rect, c.Indent, rtl, c.Shown);
        } else if (auto *other = qobject_cast<TvxFieldsListBaseTextColumnOptions *>(c.Column)) {
            // The type and the description column.
            APainter.setFont(c.Font);
            APainter.setPen(!selected && other->FontColor() != vxplatform::clNone ? ColumnColor(other->FontColor())
                                                                                  : text);
            DrawColumnText(APainter, c.Rect, c.Indent, rtl, c.Shown);
        }
        APainter.restore();
    }
}

bool TvxQueryBuilderDatasourceFieldsList::viewportEvent(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::ToolTip && !IsDestroying()) {
        // A row whose name or type is shortened shows them whole.
        auto *help = static_cast<QHelpEvent *>(AEvent);
        const int row = RowAt(help->pos());
        const QString tip = row >= 0 ? RowToolTip(row) : QString();
        if (!tip.isEmpty()) {
            // The row's rectangle is passed so that Qt hides the tip when the pointer leaves that
            // row. Without a tip the event goes on to the base class.
            QToolTip::showText(help->globalPos(), tip, viewport(), ItemRect(row));
            return true;
        }
    }
    return TvxCheckListBox::viewportEvent(AEvent);
}

// --- checking and double clicks -----------------------------------------------------------

void TvxQueryBuilderDatasourceFieldsList::UpdateTreePosition()
{
    TvxQueryBuilderCore *core = Builder()->Core();
    if (core->TreeOptions()->TreeVisible() && core->OnUpdateStructureTreePosition)
        core->OnUpdateStructureTreePosition(Datasource());
}

// Carries a changed check mark over to the select list. The base class runs first, and
// Checked(index) below is read as the new state: checked adds the field, unchecked removes it.
void TvxQueryBuilderDatasourceFieldsList::ClickCheck()
{
    TvxCheckListBox::ClickCheck();
    if (IsDestroying())
        return;
    UpdateTreePosition();
    const int index = ItemIndex();
    if (index < 0 || index >= Count())
        return;
    TvxDatasource *ds = Datasource();
    TvxUnionSubQuery *member = ds->ParentUnionSubQuery();
    TvxSelectList *list = member ? member->SelectList() : nullptr;
    if (!list)
        return;
    TvxQueryBuilderCore *core = Builder()->Core();
    TvxMetadataField *field = HasAsteriskItem() && index == 0 ? nullptr : Field(index);
    // A null name stands for "*" in the calls to FindField, AddField and RemoveFields below, just
    // as a null field does in the events.
    TSQLQualifiedName *name = field ? field->Name() : nullptr;
    const QString fieldText = field ? field->NameStrNotQuoted() : QStringLiteral("nil");
    const bool checked = Checked(index);
    bool vetoed = false;
    {
        // The update scope ends before the mark is put back. The refusal is therefore only noted
        // in vetoed here and acted on after the block, when the model's update has closed.
        TvxModelUpdateScope update(list);
        if (checked) {
            if (!core->DoDatasourceFieldAdding(ds, field)) {
                vetoed = true;
            } else {
                TvxSelectItem *item = list->FindField(ds, name);
                // Uses a row the field already has and just switches its select flag on, so
                // checking a field that is in the list for another reason makes no second row.
                if (!item) {
                    item = list->AddField(ds, name);
                    list->Log().DebugFmt(
                        QStringLiteral("TvxSelectList.AddFieldRow(%d, %p): ADatasource = \"%s\", AField = \"%s\""),
                        list->IndexOf(item), static_cast<const void *>(item), ds->NameInQuery(), fieldText);
                }
                item->SetSelectUI(true);
                core->DoDatasourceFieldAdded(ds, field, item);
            }
        } else {
            if (!core->DoDatasourceFieldRemoving(ds, field)) {
                vetoed = true;
            } else {
                list->RemoveFields(ds, name);
                list->Log().DebugFmt(QStringLiteral("RemoveFieldRows: ADatasource = \"%s\", AField = \"%s\""),
                                     ds->NameInQuery(), fieldText);
                core->DoDatasourceFieldRemoved(ds, field);
            }
        }
    }
    // A refused change puts the mark back: the list never disagrees with
    // the select list.
    if (vetoed && !IsDestroying() && index < Count())
        SetChecked(index, !checked);
    viewport()->update();
}

// Appends a new select list row for the current field and then moves to it in the grid. The adding
// event is asked before anything changes, so a refusal needs no undoing.
void TvxQueryBuilderDatasourceFieldsList::DblClick()
{
    if (IsDestroying())
        return;
    const int index = ItemIndex();
    if (index < 0 || index >= Count())
        return;
    TvxDatasource *ds = Datasource();
    TvxUnionSubQuery *member = ds->ParentUnionSubQuery();
    TvxSelectList *list = member ? member->SelectList() : nullptr;
    if (!list)
        return;
    TvxQueryBuilderCore *core = Builder()->Core();
    TvxMetadataField *field = HasAsteriskItem() && index == 0 ? nullptr : Field(index);
    if (!core->DoDatasourceFieldAdding(ds, field))
        return;
    // Always a new row, even when the field already has one.
    TvxSelectItem *item = nullptr;
    {
        TvxModelUpdateScope update(list);
        item = list->InsertField(list->Count(), ds, field ? field->Name() : nullptr);
        item->SetSelectUI(true);
    }
    if (auto *grid = qobject_cast<TvxQueryBuilderSelectListControl *>(list->GetControls(0))) {
        // A hidden or disabled grid doesn't take the focus, but its current cell still moves to
        // the new row, ready for when it's used.
        if (grid->isVisible() && grid->isEnabled())
            grid->setFocus();
        const int row = grid->RowOfItem(item);
        // Puts the cursor in the first condition column, so the user can type a condition at once.
        // Either number can be negative, and then the cursor stays where it is.
        if (row >= 0 && grid->FirstConditionColumnNum() >= 0)
            grid->SetCell(grid->FirstConditionColumnNum(), row);
    }
    core->DoDatasourceFieldAdded(ds, field, item);
}

// --- mouse and keys ------------------------------------------------------------------------

void TvxQueryBuilderDatasourceFieldsList::mousePressEvent(QMouseEvent *AEvent)
{
    // Each press starts without a pending drag, so one left from an earlier press can't begin with
    // the wrong start point.
    fDragPending = false;
    if (!PressAllowed()) {
        AEvent->accept();
        return;
    }
    vxGuardEvent([&] {
        const QPoint pos = AEvent->position().toPoint();
        // A right press selects the row under the pointer so that it becomes the current one;
        // below the last row RowAt gives -1, which clears the selection.
        if (AEvent->button() == Qt::RightButton)
            SetItemIndex(RowAt(pos));
        // Brings the box forward and gives its list the focus before the base class handles the
        // press.
        if (fDataSource)
            FocusDatasourceControl(fDataSource);
        if (!hasFocus() && isEnabled())
            setFocus();
    });
    // Changing the focus can run other code, so the box is tested again before the base class
    // works on the rows.
    if (IsDestroying())
        return;
    TvxCheckListBox::mousePressEvent(AEvent);
    vxGuardEvent([&] {
        if (IsDestroying())
            return;
        const QPoint pos = AEvent->position().toPoint();
        const int index = ItemIndex();
        // Keeps a zone of 4 pixels next to the check box free from dragging, so a slightly missed
        // click on the mark doesn't start one. With a check width of 16, a press from left to
        // right must be at x 21 or more.
        const bool beyondCheck = isRightToLeft() ? pos.x() < viewport()->width() - CheckWidth() - 4
                                                 : pos.x() > CheckWidth() + 4;
        // The row under the pointer must be the current one. A press on the empty area below the
        // rows leaves an older current row, which mustn't be dragged.
        if (AEvent->button() == Qt::LeftButton && index >= 0 && RowAt(pos) == index && beyondCheck) {
            bool allow = true;
            TvxQueryBuilderCore *core = Builder()->Core();
            if (core->OnBeforeDatasourceFieldDrag)
                core->OnBeforeDatasourceFieldDrag(core, Datasource()->ParentUnionSubQuery(), Datasource(),
                                                  GetFocusedField(), allow);
            if (allow) {
                // The press only arms the drag; mouseMoveEvent starts it once the pointer has gone
                // far enough.
                fDragPending = true;
                fDragStart = pos;
            }
        }
        UpdateTreePosition();
    });
}

void TvxQueryBuilderDatasourceFieldsList::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (fDragPending && (AEvent->buttons() & Qt::LeftButton)) {
        // The distance is the horizontal plus the vertical way. If Qt's start distance is 10, a
        // move of 6 across and 4 down is enough.
        if ((AEvent->position().toPoint() - fDragStart).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared first because the drag runs its own event loop, and a further move handled
            // there would otherwise start a second one.
            fDragPending = false;
            vxGuardEvent([&] { StartFieldDrag(); });
        }
        // While a drag is armed, moves are kept from the base class, so the list doesn't change
        // its selection under the pointer.
        AEvent->accept();
        return;
    }
    TvxCheckListBox::mouseMoveEvent(AEvent);
}

void TvxQueryBuilderDatasourceFieldsList::mouseReleaseEvent(QMouseEvent *AEvent)
{
    fDragPending = false;
    TvxCheckListBox::mouseReleaseEvent(AEvent);
}

void TvxQueryBuilderDatasourceFieldsList::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    // The first press of the double click may have armed a drag. Clearing it keeps a small move
    // afterwards from dragging the field.
    fDragPending = false;
    if (!PressAllowed()) {
        AEvent->accept();
        return;
    }
    const int x = int(AEvent->position().x());
    const bool beyondCheck = isRightToLeft() ? x < viewport()->width() - CheckWidth() : x > CheckWidth();
    TvxCheckListBox::mouseDoubleClickEvent(AEvent);
    // A double click on the check box is left to the base class alone, so it doesn't add a select
    // list row as well.
    if (AEvent->button() == Qt::LeftButton && beyondCheck)
        vxGuardEvent([&] { DblClick(); });
}

void TvxQueryBuilderDatasourceFieldsList::keyPressEvent(QKeyEvent *AEvent)
{
    bool handled = false;
    vxGuardEvent([&] {
        if (IsDestroying())
            return;
        if (AEvent->key() == Qt::Key_F && AEvent->modifiers() == Qt::ControlModifier) {
            // Opening the filter has to come first: the panel and its edit line are made when
            // first needed, so FilterEditor can be null before this call.
            fDataSource->SetFilterCollapsed(false);
            if (QLineEdit *edit = fDataSource->FilterEditor(); edit && !edit->hasFocus() && edit->isEnabled())
                edit->setFocus();
            handled = true;
        } else if (AEvent->key() == Qt::Key_Space && AEvent->modifiers() == Qt::NoModifier) {
            const int index = ItemIndex();
            // The space bar goes through ToggleClickCheck and not a plain change of the mark. On a
            // disabled row, or with no current row, the key does nothing but still counts as
            // handled.
            if (index >= 0 && index < Count() && ItemEnabled(index))
                ToggleClickCheck(index);
            handled = true;
        }
    });
    if (handled)
        AEvent->accept();
    else
        TvxCheckListBox::keyPressEvent(AEvent);
}

// --- dragging a field ----------------------------------------------------------------------

QString TvxQueryBuilderDatasourceFieldsList::FieldMimeType()
{
    return QStringLiteral("application/x-vxqb-datasource-field");
}

QByteArray TvxQueryBuilderDatasourceFieldsList::FieldMimeData(const TvxQueryBuilder *ABuilder,
                                                              TvxDatasource *ADatasource, TvxMetadataField *AField)
{
    // Lines: the builder, the data source's name in its member, "*" or
    // "=" followed by the field's name.
    const QString field = AField ? QLatin1Char('=') + AField->NameStr() : QStringLiteral("*");
    const QString source = ADatasource ? ADatasource->NameInQuery() : QString();
    return (BuilderId(ABuilder) + QLatin1Char('\n') + source + QLatin1Char('\n') + field).toUtf8();
}

QByteArray TvxQueryBuilderDatasourceFieldsList::FieldMimeData(const TvxQueryBuilder *ABuilder,
                                                              TvxMetadataField *AField)
{
    // The data source of the active member's box that lists the field.
    TvxDatasource *owner = nullptr;
    if (ABuilder && ABuilder->Query() && AField)
        if (TvxUnionSubQuery *member = ABuilder->Query()->ActiveUnionSubquery())
            for (TvxDatasource *ds : member->FromClause()->GetDatasources())
                if (TvxMetadataFieldsList *fields = ds->Fields()) {
                    bool found = false;
                    for (int i = 0; i < fields->Count() && !found; ++i)
                        found = fields->Items(i) == AField;
                    if (found) {
                        owner = ds;
                        break;
                    }
                }
    // When no data source lists the field, owner is null and the second line stays empty;
    // FieldFromMimeData refuses such data, so the drop has no effect.
    return FieldMimeData(ABuilder, owner, AField);
}

// The result has to be read with ADatasource. A field and a source mean a field, a null field with
// a source means the "*" row, and null for both means the data can't be used. A caller that passes
// no ADatasource can't tell the last two apart.
TvxMetadataField *TvxQueryBuilderDatasourceFieldsList::FieldFromMimeData(const TvxQueryBuilder *ABuilder,
                                                                         const QMimeData *AData,
                                                                         TvxDatasource **ADatasource)
{
    if (ADatasource)
        *ADatasource = nullptr;
    if (!ABuilder || !AData || !AData->hasFormat(FieldMimeType()) || !ABuilder->Query())
        return nullptr;
    const QStringList parts = QString::fromUtf8(AData->data(FieldMimeType())).split(QLatin1Char('\n'));
    // Exactly three lines are required, so a name with a line break in it is refused and not
    // misread. Data of another builder is turned down by the id.
    if (parts.size() != 3 || parts[0] != BuilderId(ABuilder) || parts[1].isEmpty() || parts[2].isEmpty())
        return nullptr;
    TvxUnionSubQuery *member = ABuilder->Query()->ActiveUnionSubquery();
    if (!member)
        return nullptr;
    TvxDatasource *source = nullptr;
    // The name is looked up among the data sources of the member active now. A source that was
    // renamed or removed since the drag began isn't found, and no old pointer is ever used.
    for (TvxDatasource *ds : member->FromClause()->GetDatasources())
        if (ds->NameInQuery() == parts[1]) {
            source = ds;
            break;
        }
    if (!source)
        return nullptr;
    if (parts[2] == QStringLiteral("*")) {
        if (ADatasource)
            *ADatasource = source;
        return nullptr;
    }
    if (!parts[2].startsWith(QLatin1Char('=')))
        return nullptr;
    // Drops the "=" and compares the rest with NameStr, the same form FieldMimeData wrote. Using
    // the name without quotes on one side only would break the match.
    const QString name = parts[2].mid(1);
    TvxMetadataFieldsList *fields = source->Fields();
    for (int i = 0; fields && i < fields->Count(); ++i)
        if (fields->Items(i)->NameStr() == name) {
            if (ADatasource)
                *ADatasource = source;
            return fields->Items(i);
        }
    return nullptr;
}

void TvxQueryBuilderDatasourceFieldsList::StartFieldDrag()
{
    const int index = ItemIndex();
    if (index < 0 || IsDestroying())
        return;
    auto *data = new QMimeData;
    TvxMetadataField *field = HasAsteriskItem() && index == 0 ? nullptr : Field(index);
    data->setData(FieldMimeType(), FieldMimeData(Builder(), Datasource(), field));
    auto *drag = new QDrag(this);
    // The drag takes over the data object here, so it mustn't be deleted in this method. exec then
    // returns only when the drag has ended.
    drag->setMimeData(data);
    drag->exec(Qt::LinkAction | Qt::CopyAction, Qt::LinkAction);
}

// Looks for a relation between the two fields in both directions, since either object may be the
// key side. For a drag from Orders.CustomerID to Customers.ID, where Customers holds the relation,
// the first search fails and the second finds it. Returns nullptr if an object or a field is
// missing.
TvxMetadataRelation *TvxQueryBuilderDatasourceFieldsList::FindFieldsRelation(TvxDatasource *ASource,
                                                                            TvxMetadataField *ASourceField,
                                                                            TvxDatasource *ATarget,
                                                                            TvxMetadataField *ATargetField)
{
    TvxMetadataObject *sourceObject = ASource ? ASource->MetadataObject() : nullptr;
    TvxMetadataObject *targetObject = ATarget ? ATarget->MetadataObject() : nullptr;
    if (!sourceObject || !targetObject || !ASourceField || !ATargetField)
        return nullptr;
    TvxBaseSQLContext *context = ASource->SQLContext();
    // A relation of AKey whose only key field is AKeyField and whose child is
    // AChild with AChildField as its only child field.
    auto find = [context](TvxMetadataObject *AKey, TvxMetadataField *AKeyField, TvxMetadataObject *AChild,
                          TvxMetadataField *AChildField) -> TvxMetadataRelation * {
        TvxMetadataRelationsList *relations = AKey->Relations();
        for (int r = 0; relations && r < relations->Count(); ++r) {
            TvxMetadataRelation *relation = relations->Items(r);
            TvxMetadataQualifiedNamesList *keys = relation->KeyFields();
            TvxMetadataQualifiedNamesList *children = relation->ChildFields();
            // Relations over several columns are passed over, because a single pair of fields
            // can't stand for them.
            if (relation->ChildMetadataObject() != AChild || !keys || !children || keys->Count() != 1
                || children->Count() != 1)
                continue;
            if (context->IsQualifiedNamesEqual(keys->Items(0), AKeyField->Name())
                && context->IsQualifiedNamesEqual(children->Items(0), AChildField->Name()))
                return relation;
        }
        return nullptr;
    };
    if (TvxMetadataRelation *relation = find(sourceObject, ASourceField, targetObject, ATargetField))
        return relation;
    return find(targetObject, ATargetField, sourceObject, ASourceField);
}

// Decides whether a drop at APos may make a link. Both fields must exist, so "*" can't be linked
// on either side, and the two data sources must be different ones in the same union member.
bool TvxQueryBuilderDatasourceFieldsList::CanLinkAt(TvxDatasource *ASourceDatasource,
                                                    TvxMetadataField *ASourceField, const QPoint &APos)
{
    if (IsDestroying() || !ASourceDatasource)
        return false;
    const int row = RowAt(APos);
    if (row < 0)
        return false;
    TvxDatasource *target = Datasource();
    TvxMetadataField *targetField = Field(row);
    if (!ASourceField || !targetField || ASourceDatasource == target)
        return false;
    TvxUnionSubQuery *member = target->ParentUnionSubQuery();
    if (!member || ASourceDatasource->ParentUnionSubQuery() != member)
        return false;
    TvxMetadataRelation *relation = FindFieldsRelation(ASourceDatasource, ASourceField, target, targetField);
    // The pair is looked up in both orders, as a link from B to A joins the same fields as one
    // from A to B and would be a duplicate.
    if (member->FindLink(ASourceDatasource, ASourceField->Name(), target, targetField->Name())
        || member->FindLink(target, targetField->Name(), ASourceDatasource, ASourceField->Name()))
        return false;
    TvxQueryBuilderCore *core = Builder()->Core();
    bool accept = false;
    switch (core->LinkOptions()->LinkManipulations()) {
    case lmAllow: accept = true; break;
    case lmDeny: accept = false; break;
    case lmAllowRelationsOnly: accept = relation != nullptr; break;
    }
    if (accept && core->LinkOptions()->LinkCompatibleTypesOnly())
        accept = ASourceField->FieldType() == targetField->FieldType();
    // The handler is asked only when the options already allow the link. It can turn a yes into a
    // no, but it has no say over a no.
    if (accept && core->OnLinkDragOver)
        core->OnLinkDragOver(core, member, ASourceDatasource, ASourceField, target, targetField, relation, accept);
    return accept;
}

// Makes the link that CanLinkAt has allowed; the asserts state that precondition. Returns nullptr
// when the user or the creating event refuses, and in those cases the model is left as it was.
TvxLink *TvxQueryBuilderDatasourceFieldsList::LinkAt(TvxDatasource *ASourceDatasource, TvxMetadataField *ASourceField,
                                                     const QPoint &APos)
{
    const int row = RowAt(APos);
    VX_ASSERT(row >= 0 && ASourceDatasource);
    TvxDatasource *target = Datasource();
    TvxMetadataField *targetField = Field(row);
    VX_ASSERT(targetField && ASourceField);
    TvxUnionSubQuery *member = target->ParentUnionSubQuery();
    TvxQueryBuilderCore *core = Builder()->Core();
    TvxMetadataRelation *relation = FindFieldsRelation(ASourceDatasource, ASourceField, target, targetField);

    // A link to a member joined by APPLY or a natural join replaces that join.
    {
        // This condition is only a probe to learn which data source would own the new link. It
        // names the target first, as AddLink does below, and is freed at the end of the block
        // without entering the query.
        std::unique_ptr<TSQLExpressionOperatorBinary> condition(
            member->CreateExpressionOperator(target, targetField->Name(), ASourceDatasource, ASourceField->Name()));
        TvxDatasourceBase *owner = member->FromClause()->CalcLinkOwnerFromExpression(condition.get());
        TSQLJoinKind *kind = owner ? owner->JoinKind() : nullptr;
        QString joinName;
        if (dynamic_cast<TSQLJoinKindOuterApply *>(kind))
            joinName = VXQB_MSG("vxQBOuterApply", "Outer Apply");
        else if (dynamic_cast<TSQLJoinKindCrossApply *>(kind))
            joinName = VXQB_MSG("vxQBCrossApply", "Cross Apply");
        else if (kind && kind->Natural)
            joinName = VXQB_MSG("vxQBNaturalJoin", "Natural Join");
        if (!joinName.isEmpty()) {
            const QString text =
                VXQB_MSG("fsqOldJoinChanging1", "Adding a new link will cause the existing %s to be deleted.")
                    .replace(QStringLiteral("%s"), joinName)
                + QStringLiteral("\r\n") + VXQB_MSG("fsqOldJoinChanging2", "Add a link anyway?");
            if (!Confirm(text))
                return nullptr;
        }
    }
    // Asked after the user's confirmation and before the update scope opens, so a refusal leaves
    // nothing to take back.
    bool allow = true;
    if (core->OnLinkCreating)
        core->OnLinkCreating(core, member, ASourceDatasource, ASourceField, target, targetField, relation, allow);
    if (!allow)
        return nullptr;
    TvxLink *link = nullptr;
    {
        TvxModelUpdateScope update(member);
        link = member->AddLink(target, targetField->Name(), ASourceDatasource, ASourceField->Name());
        if (link) {
            TvxDatasourceBase *owner = link->DatasourceOwner();
            // The default type applies only where there is no join yet; an existing join that
            // isn't natural keeps its kind.
            if (owner && !owner->JoinKind()) {
                TvxQueryBuilderDefaultLinkType type = core->LinkOptions()->DefaultLinkType();
                // The default is meant for a link with the target on the left. If the link holds
                // the target on the right instead, left and right are exchanged, so a default of
                // dltLeft becomes dltRight and still names the target's side. Other types pass
                // unchanged.
                if (link->RightDatasource() == target) {
                    if (type == dltLeft)
                        type = dltRight;
                    else if (type == dltRight)
                        type = dltLeft;
                }
                link->SetDefaultLinkType(type);
            } else if (owner && owner->JoinKind() && owner->JoinKind()->Natural) {
                // An explicit link can't go with a natural join, so the join stops being natural
                // and its other natural links are removed in the same update.
                link->SetNatural(false);
                link->RemoveOtherNaturalUILinks();
            }
        }
    }
    if (link && core->OnLinkCreated)
        core->OnLinkCreated(core, link);
    return link;
}

// Runs a modal box, so events are handled while it's open. Only Yes gives true; closing the box or
// pressing Escape counts as Cancel.
bool TvxQueryBuilderDatasourceFieldsList::Confirm(const QString &AText)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), AText,
                    QMessageBox::Yes | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("ConfirmLinkBox"));
    return box.exec() == QMessageBox::Yes;
}

void TvxQueryBuilderDatasourceFieldsList::dragEnterEvent(QDragEnterEvent *AEvent)
{
    if (!AEvent->mimeData() || !AEvent->mimeData()->hasFormat(FieldMimeType())) {
        AEvent->ignore(); // the box and the pane take other drags
        return;
    }
    AEvent->accept();
    // An enter event is also a move event in Qt, so the row under the pointer is tested at once by
    // the same code.
    dragMoveEvent(AEvent);
}

void TvxQueryBuilderDatasourceFieldsList::dragMoveEvent(QDragMoveEvent *AEvent)
{
    bool accept = false;
    vxGuardEvent([&] {
        TvxDatasource *source = nullptr;
        TvxMetadataField *field = FieldFromMimeData(Builder(), AEvent->mimeData(), &source);
        // A usable "*" row gives a source but a null field, and CanLinkAt turns that down. The
        // answer is worked out anew on each move, as it depends on the row under the pointer.
        accept = source && CanLinkAt(source, field, AEvent->position().toPoint());
    });
    if (accept) {
        AEvent->setDropAction(Qt::LinkAction);
        AEvent->accept();
    } else {
        AEvent->ignore();
    }
}

void TvxQueryBuilderDatasourceFieldsList::dropEvent(QDropEvent *AEvent)
{
    vxGuardEvent([&] {
        TvxDatasource *source = nullptr;
        TvxMetadataField *field = FieldFromMimeData(Builder(), AEvent->mimeData(), &source);
        const QPoint pos = AEvent->position().toPoint();
        // Tests again and doesn't rely on the last move: the drop position or the model may
        // differ, and LinkAt asserts that the row and both fields are there.
        if (!source || !CanLinkAt(source, field, pos)) {
            AEvent->ignore();
            return;
        }
        AEvent->setDropAction(Qt::LinkAction);
        AEvent->accept();
        LinkAt(source, field, pos);
    });
}
