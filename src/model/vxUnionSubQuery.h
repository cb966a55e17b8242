#pragma once
// One SELECT block of the query model: a member of a union group inside a
// query. It owns the block's FROM tree and select list, builds the block's
// syntax tree from them and loads a parsed SELECT back into them.

#include <QList>
#include <QString>

#include "model/vxQueryNodes.h"

class TvxDatasourceGroup;
class TvxSelectList;
class TSQLSubQuerySelectExpression;
class TastTokenIdentifier;

// The page of a union member.
class IvxUnionSubQueryControl : public IvxControl
{
public:
    // The design pane that parents the boxes.
    virtual QObject *GetWorkArea() = 0;
    virtual void ScrollIntoView(QObject *AControl) = 0;
};

class TvxUnionSubQuery : public TvxQueryBase
{
    Q_OBJECT

public:
    // AOwner: the root query.
    TvxUnionSubQuery(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder);
    ~TvxUnionSubQuery() override;

    TvxSelectList *SelectList() const { return fSelectList; }
    TvxDatasourceGroup *FromClause() const { return fFrom; }
    TSQLSubQuerySelectExpression *UnionSubQueryAST() const;
    // A new copy of the result SELECT (the caller frees it).
    TSQLSubQuerySelectExpression *ResultQueryAST();

    QObject *UnionPage() const { return GetControls(0); }
    IvxUnionSubQueryControl *IUnionPage() const;
    QObject *UnionButton() const { return GetControls(1); }
    IvxControl *IUnionButton() const;
    QObject *UnionOperatorControl() const override { return GetControls(2); }

    // The member's SELECT (its ORDER BY included); writing replaces it.
    QString SQL();
    void SetSQL(const QString &Value);
    QString SelectListString();
    QString FromClauseString();
    QString WhereClauseString();
    QString GroupByClauseString();
    QString HavingClauseString();
    QString OrderByClauseString();

    void LoadFromAST(TSQLSubQueryExpression *SubQuery) override;
    void Clear();

    // Aliases: compared without letter case against the names the block's
    // FROM sources go by.
    bool IsUniqueAlias(TastTokenIdentifier *AAlias) const;
    bool IsUniqueAlias(const QString &AAlias) const;
    // APrefix, APrefix1, APrefix2, ...: the first free one (the caller owns it).
    TastTokenIdentifier *CreateUniqueAlias(const QString &APrefix) const;

    void GatherPrepareAndFixupContext(TastNodesList &ACTEList, TastNodesList &AFromSourcesList,
                                      bool AInclParentQueryFromSources) override;
    void CollectVisibleDatasources(QList<TvxQueryBuilderControlOwner *> &ADatasourcesList) override;

    // Binds ANode's references as if it stood in this block.
    void FixupNode(TastNodeBase *ANode, bool AInclParentQueryFromSources = true);

protected:
    TastNode *BuildResultAST() override;
    QObject *CreateControlInstance(int AIndex) override;
    bool IsControlVisible(int AIndex) override { return AIndex == 1 || (AIndex == 2 && IsUnionOperatorVisible()); }
    int GetControlsCount() const override { return 3; }

private:
    TSQLSubQuerySelectExpression *NewEmptySelect(bool AStar) const;
    // A clause of the cached result tree printed with the expression builder.
    QString CachedClauseString(TastNode *(*AClause)(TSQLSubQuerySelectExpression *));

    TvxSelectList *fSelectList = nullptr;
    TvxDatasourceGroup *fFrom = nullptr;
};
