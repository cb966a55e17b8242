#pragma once
// The design pane of a union member: the scrolling area the datasource boxes
// and links live on, painted with the builder's background.

#include "builder/vxQBControls.h"

class TvxQueryBuilder;
class TvxUnionSubQuery;

class TvxQueryBuilderWorkArea : public TvxDesignAreaBase
{
    Q_OBJECT

public:
    TvxQueryBuilderWorkArea(TvxUnionSubQuery *AUnionSubQuery, TvxQueryBuilder *AQueryBuilder, QWidget *AParent);

    TvxUnionSubQuery *UnionSubQuery() const { return fUnionSubQuery; }
    TvxQueryBuilder *QueryBuilder() const { return fQueryBuilder; }

    // The background colour, then the host's picture or the built-in ground
    // of the chosen shade.
    void PaintBackground(QPainter &APainter, const QRect &ARect) override;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    TvxUnionSubQuery *fUnionSubQuery = nullptr;
    TvxQueryBuilder *fQueryBuilder = nullptr;
};
