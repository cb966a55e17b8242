#pragma once
// The body of a datasource box: one row per listed field of the data source,
// each with its check mark, and an optional first "*" row standing for all
// fields of the object (a row without a field).

#include "builder/vxQBControls.h"

class TvxMetadataField;
class TvxQueryBuilderDataSourceControl;

class TvxQueryBuilderDatasourceFieldsList : public TvxCheckListBox
{
    Q_OBJECT

public:
    explicit TvxQueryBuilderDatasourceFieldsList(TvxQueryBuilderDataSourceControl *AOwner);

    TvxQueryBuilderDataSourceControl *DataSourceControl() const { return fDataSource; }
    // The field of the row at AIndex; nil for the "*" row.
    TvxMetadataField *Field(int AIndex) const { return static_cast<TvxMetadataField *>(Objects(AIndex)); }
    // The field of the focused row; nil without one or on the "*" row.
    TvxMetadataField *GetFocusedField() const;
    // The widest row over the "*" row and every field of the data source
    // (whatever the filter), with or without the type column, plus the
    // check-box column and a margin.
    int CalcOptimalWidth(bool AWithTypes) const;
    // The type text of a field: its type name in lower case with its size.
    static QString FieldTypeText(const TvxMetadataField *AField);

    void OwnerDrawItem(QPainter &APainter, int AIndex, const QRect &ARect, QStyle::State AState) override;

private:
    TvxQueryBuilderDataSourceControl *fDataSource = nullptr;
};
