#pragma once
// The body of a datasource box: one row per listed field of the data source,
// each with its check mark, and an optional first "*" row standing for all
// fields of the object (a row without a field).
//
// A check mark means the field is output: ticking a row adds a row to the
// union member's select list, clearing it removes the field's rows. A double
// click adds a new select-list row every time. Dragging a field onto a field
// of another box on the same pane creates a link between the two data
// sources. Each row shows up to four columns (key mark, name, type,
// description) as the builder's FieldsListOptions say.
//
// A dragged field travels as FieldMimeType(): the builder's id, the data
// source's name in its union member and the field's name, looked up again on
// the way in (never a pointer). The columns grid takes the same format.

#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>

#include "builder/vxQBControls.h"
#include "model/vxQBOptionEnums.h"

class QMimeData;
class TvxBaseSyntaxProvider;
class TvxDatasource;
class TvxFieldsListBaseColumnOptions;
class TvxMetadataField;
class TvxLink;
class TvxMetadataRelation;
class TvxQueryBuilder;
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
    // The row of AField (-1 when it is not listed).
    int IndexOfField(const TvxMetadataField *AField) const;
    // The row under a point of the viewport (-1 for none).
    int RowAt(const QPoint &APos) const;
    // The row 0 is the "*" row.
    bool HasAsteriskItem() const;
    // The widest row over the "*" row and every field of the data source
    // (whatever the filter), with or without the type column, plus the
    // check-box column and a margin.
    int CalcOptimalWidth(bool AWithTypes) const;

    // The type text of a field without the column's prefix and suffix: the
    // type name in lower case with its precision and scale (types of
    // variable precision that differ from the dialect's defaults) or its
    // size (types that are not of fixed size), else the data type's name;
    // cased as ACase says.
    static QString FieldTypeText(const TvxMetadataField *AField, TvxBaseSyntaxProvider *AProvider,
                                 TvxFieldTypeCase ACase);
    // The three column texts of a row as drawn, prefix and suffix included.
    QString NameText(int AIndex) const;
    QString TypeText(int AIndex) const;
    QString DescriptionText(int AIndex) const;
    // The whole name and type of a row (and its description when shown)
    // when the box is too narrow to show them and one of them is drawn
    // shortened; empty when every text shows whole. The row shows it as
    // its tool-tip.
    QString RowToolTip(int AIndex) const;

    void OwnerDrawItem(QPainter &APainter, int AIndex, const QRect &ARect, QStyle::State AState) override;

    // --- fields dragged out of a box
    static QString FieldMimeType();
    // The drag data of AField (nil: the "*" row) of ADatasource.
    static QByteArray FieldMimeData(const TvxQueryBuilder *ABuilder, TvxDatasource *ADatasource,
                                    TvxMetadataField *AField);
    // The same for the data source of the box whose list holds AField.
    static QByteArray FieldMimeData(const TvxQueryBuilder *ABuilder, TvxMetadataField *AField);
    // The field a drag carries, looked up in ABuilder's active union member;
    // nil for another builder's drag, a data source or field that no longer
    // exists, or the "*" row. ADatasource (when given) receives the data
    // source (also for the "*" row; nil when the drag is not usable).
    static TvxMetadataField *FieldFromMimeData(const TvxQueryBuilder *ABuilder, const QMimeData *AData,
                                               TvxDatasource **ADatasource = nullptr);

    // --- linking by drag and drop (APos: a point of this list's viewport)
    // Whether a field of ASourceDatasource dropped on the row at APos makes
    // a link (the refusals of the options and of OnLinkDragOver included).
    bool CanLinkAt(TvxDatasource *ASourceDatasource, TvxMetadataField *ASourceField, const QPoint &APos);
    // Makes the link (after the confirmations); answers it, or nil.
    TvxLink *LinkAt(TvxDatasource *ASourceDatasource, TvxMetadataField *ASourceField, const QPoint &APos);
    // The relation of the catalog between the two fields, either way round.
    static TvxMetadataRelation *FindFieldsRelation(TvxDatasource *ASource, TvxMetadataField *ASourceField,
                                                   TvxDatasource *ATarget, TvxMetadataField *ATargetField);
    // The text of a Yes/Cancel question; answers true for Yes.
    virtual bool Confirm(const QString &AText);

protected:
    void ClickCheck() override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dragMoveEvent(QDragMoveEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;
    bool viewportEvent(QEvent *AEvent) override;

private:
    // One column of a row as drawn.
    struct TRowColumn {
        TvxFieldsListBaseColumnOptions *Column = nullptr;
        QRect Rect;     // its slice of the row
        QString Text;   // the whole text, prefix and suffix included
        QString Shown;  // the text drawn: shortened with an ellipsis where the slice is too narrow
        QFont Font;
        int Indent = 0; // the column's margin
        int Wanted = 0; // the width the column asks for
        bool Cut = false;
    };
    // The visible columns of the row at AIndex drawn in ARect (the row's
    // rectangle, check box included), in drawing order.
    QList<TRowColumn> LayoutRow(int AIndex, const QRect &ARect) const;
    TvxDatasource *Datasource() const;
    TvxQueryBuilder *Builder() const;
    bool IsDestroying() const;
    bool PressAllowed() const;
    void DblClick();
    void StartFieldDrag();
    // The builder's structure tree selects this box's data source.
    void UpdateTreePosition();

    TvxQueryBuilderDataSourceControl *fDataSource = nullptr;
    bool fDragPending = false;
    QPoint fDragStart;
};
