#include "builder/vxQBFieldsList.h"

#include <QFontMetrics>
#include <QPainter>

#include "builder/vxQBBase.h"
#include "builder/vxQBDatasourceControl.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxQueryBuilderOptions.h"
#include "widgets/vxQBGraphics.h"

TvxQueryBuilderDatasourceFieldsList::TvxQueryBuilderDatasourceFieldsList(TvxQueryBuilderDataSourceControl *AOwner)
    : TvxCheckListBox(AOwner), fDataSource(AOwner)
{
    setObjectName(QStringLiteral("FieldsList"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TvxMetadataField *TvxQueryBuilderDatasourceFieldsList::GetFocusedField() const
{
    const int index = ItemIndex();
    return index < 0 || index >= Count() ? nullptr : Field(index);
}

QString TvxQueryBuilderDatasourceFieldsList::FieldTypeText(const TvxMetadataField *AField)
{
    if (!AField)
        return QString();
    QString text = AField->FieldTypeName().toLower();
    if (!text.isEmpty() && AField->Size() > 0)
        text += QStringLiteral("(%1)").arg(AField->Size());
    return text;
}

int TvxQueryBuilderDatasourceFieldsList::CalcOptimalWidth(bool AWithTypes) const
{
    const QFontMetrics metrics(font());
    const int gap = ScaleByDPI(8);
    int widest = metrics.horizontalAdvance(QStringLiteral("*"));
    TvxDatasource *ds = fDataSource ? fDataSource->DataSource() : nullptr;
    if (TvxMetadataFieldsList *fields = ds ? ds->Fields() : nullptr) {
        for (int i = 0; i < fields->Count(); ++i) {
            TvxMetadataField *field = fields->Items(i);
            int w = metrics.horizontalAdvance(fDataSource->FieldText(field));
            if (AWithTypes) {
                const QString type = FieldTypeText(field);
                if (!type.isEmpty())
                    w += gap + metrics.horizontalAdvance(type);
            }
            widest = std::max(widest, w);
        }
    }
    return widest + ScaleByDPI(24) + GetCheckBoxSize().width();
}

void TvxQueryBuilderDatasourceFieldsList::OwnerDrawItem(QPainter &APainter, int AIndex, const QRect &ARect,
                                                        QStyle::State AState)
{
    if (fDataSource && fDataSource->IsDestroying())
        return;
    TvxCheckListBox::OwnerDrawItem(APainter, AIndex, ARect, AState);
    // The type of the field, greyed, at the right end of the row.
    const QString type = FieldTypeText(Field(AIndex));
    if (type.isEmpty())
        return;
    const bool selected = AState & QStyle::State_Selected;
    APainter.setPen(selected ? palette().color(QPalette::HighlightedText)
                             : vxColor(TvxStandardColors::InactiveTextColor()));
    const QRect text = ARect.adjusted(CheckWidth() + 2, 0, -ScaleByDPI(3), 0);
    const int nameWidth = APainter.fontMetrics().horizontalAdvance(item(AIndex)->text());
    if (text.width() - nameWidth > APainter.fontMetrics().horizontalAdvance(type) + ScaleByDPI(8))
        APainter.drawText(text, int(Qt::AlignVCenter | Qt::AlignTrailing | Qt::TextSingleLine), type);
}
