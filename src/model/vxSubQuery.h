#pragma once
// One whole query of the model (the main query, a common table expression, a
// derived table or a sub-query of an expression) and the root query of the
// builder. A query is the outermost union group of its union tree and adds
// the WITH clause, the ORDER BY of the whole union, the active union member,
// its nested queries, output fields, caption and SQL text.
//
// Nested queries stand in their owners' syntax trees as proxy nodes
// (TvxSubSelectStatementProxy): the proxy creates and owns the TvxSubQuery
// that holds the sub-query in the model and answers for it whenever the tree
// is copied or printed, so result trees hold real sub-query trees.

#include <QList>
#include <QString>

#include "core/vxASTStatements.h"
#include "model/vxQueryNodes.h"
#include "platform/XmlDom.h"

class TvxMetadataFieldsList;
class TvxDataSourceObject;
class TSQLOrderByClause;
class TSQLWithClause;
class TSQLWithClauseItem;
class TSQLSubSelectStatement;
class TastTokenIdentifier;
class TvxSubSelectStatementProxy;

// The tab page of a query.
class IvxSubQueryControl : public IvxControl
{
public:
    // The page's union navigation bar (the container of union buttons,
    // brackets and operator glyphs), or nil.
    virtual QObject *GetUnionNavBar() = 0;
    virtual void Activate() = 0;
    virtual void SetCaption(const QString &ACaption) = 0;
};

// The union button of a union member.
class IvxUnionSubQueryNavButtonControl : public IvxControl
{
public:
    virtual void SetDown(bool ADown) = 0;
};

// The union navigation bar re-aligns its controls.
class IvxUnionNavBar
{
public:
    virtual ~IvxUnionNavBar() = default;
    virtual void Realign() = 0;
    virtual void DisableAlign() = 0;
    virtual void EnableAlign() = 0;
};

// The short caption of a query's SQL on tabs and menu items: SELECT shown as
// SEL, FROM as FRM, cut to 25 characters followed by "...".
QString ShortenQueryCaption(const QString &ASQL);

class TvxSubQueriesList
{
public:
    int Count() const { return fList.size(); }
    TvxSubQuery *GetItem(int AIndex) const { return fList.at(AIndex); }
    int IndexOf(TvxSubQuery *ASubQuery) const { return fList.indexOf(ASubQuery); }
    int Add(TvxSubQuery *ASubQuery)
    {
        fList.append(ASubQuery);
        return fList.size() - 1;
    }
    void Remove(TvxSubQuery *ASubQuery) { fList.removeOne(ASubQuery); }
    void Collect(QList<TvxSubQuery *> &AList) const { AList.append(fList); }
    QList<TvxSubQuery *> GetList() const { return fList; }

private:
    QList<TvxSubQuery *> fList;
};

class TvxSubQuery : public TvxUnionGroup
{
    Q_OBJECT

public:
    TvxSubQuery(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder);
    ~TvxSubQuery() override;

    QString Caption();
    void UpdateCaption();
    QObject *QueryPage() const { return GetControls(0); }
    IvxSubQueryControl *IQueryPage() const;
    TvxUnionSubQuery *ActiveUnionSubquery() const { return fActiveUnionSubquery; }
    void SetActiveUnionSubquery(TvxUnionSubQuery *Value);
    void ShowActiveUnionSubQuery();
    virtual bool IsSubQuery() const { return true; }
    bool IsMainQuery() const { return !IsSubQuery(); }
    TvxSubQuery *OwnerSubQuery() const { return fOwnerSubquery; }
    TvxSubQueriesList *SubQueries() { return &fSubQueries; }
    TvxMetadataFieldsList *Fields() const { return fFields; }
    TSQLSubSelectStatement *SubQueryAST() const;

    // The query's SQL (expression builder); writing parses and loads it.
    QString SQL();
    void SetSQL(const QString &Value);
    QString GetSqlForDataPreview();

    // Loads a statement (taken over): its CTEs become queries, its union tree
    // members, its ORDER BY goes to the first SELECT's select list.
    void LoadFromAST(TSQLSubQueryExpression *SubQuery) override;
    void Clear() override;
    void ClearForLoad();

    TvxUnionSubQuery *FirstSelect() const;
    bool IsQueryWithUnions() const;
    const QList<TvxUnionSubQuery *> &PlainUnionSubQueries() const { return fPlainUnionSubQueries; }
    void ReorderPlainUnionSubQueries();
    void AddPlainUnionSubQuery(TvxUnionSubQuery *AItem);
    void RemovePlainUnionSubQuery(TvxUnionSubQuery *AItem);
    void AddOwnedSubQuery(TvxSubQuery *ASubQuery) { fSubQueries.Add(ASubQuery); }
    void RemoveOwnedSubQuery(TvxSubQuery *ASubQuery) { fSubQueries.Remove(ASubQuery); }
    void RealignQueryPage();
    // The union member freed under the query.
    void UnionSubQueryRemoved(TvxUnionSubQuery *AItem);

    // --- roles
    bool IsSubQueryCTE() const { return fWithClauseItem != nullptr; }
    bool IsSubQueryDerivedTable() const { return fDerivedTable != nullptr; }
    TvxQueryBuilderControlOwner *SubQueryDerivedTable() const { return fDerivedTable; }
    TvxQueryBuilderControlOwner *SelectItem() const { return fSelectItem; }

    // --- common table expressions
    TSQLWithClauseItem *AddNewCTE(const QString &ASubQuery, const QString &AAlias);
    TSQLWithClauseItem *AddNewCTE(TSQLSubSelectStatement *ASubquery, TastTokenIdentifier *AAlias);
    TSQLWithClauseItem *InsertNewCTE(int AIndex, const QString &ASubQuery, const QString &AAlias);
    TSQLWithClauseItem *InsertNewCTE(int AIndex, TSQLSubSelectStatement *ASubquery, TastTokenIdentifier *AAlias);
    bool IsUniqueCTEName(TastTokenIdentifier *AName) const;
    // The caller owns the token.
    TastTokenIdentifier *CreateUniqueCTEName(const QString &APrefix);
    TSQLWithClauseItem *SubQueryCTEItemAST() const { return fWithClauseItem; }
    TSQLWithClause *SubQueryCTEClauseAST() const;
    int SubQueryCTEIndex() const;
    bool CanRenameCTETo(TastTokenIdentifier *ANewName);
    void RenameCTE(TastTokenIdentifier *ANewName);
    // The rename dialog's answer (the input box is the host's): an empty
    // answer or a conflicting name raises; the current name changes nothing.
    void RenameCTETo(const QString &AAnswer);
    // Asks the new name through the builder's InputQuery, then RenameCTETo.
    void RenameCTEDialog();
    // The CTE read by the active member of the active sub-query (aliased
    // when its name is taken there).
    TvxDataSourceObject *AddCTEToActiveUnionSubQuery();
    // For a derived table's query: asks the new alias, then
    // RenameDerivedTableTo.
    void RenameDerivedTableDialog();
    // An alias taken in the member shows the duplicated-alias error and
    // changes nothing (false); an empty answer takes the next free query
    // name.
    bool RenameDerivedTableTo(const QString &AAnswer);
    // Asks first (the builder's ConfirmQuery), then removes the CTE; the data
    // sources that read it stay.
    void DeleteCTE();
    QList<TvxUnionSubQuery *> GetCTEUsages();
    TvxPopupMenu *GetPopupMenu(QObject *AForControl) override;
    // Keeps the CTE item's field list in step with the query's output.
    void SyncCTEFields(QObject *ASender);

    // --- layout XML
    // Appends a "SubQuery" element (its SQL, then one "UnionSubQuery" per
    // union member) to ASubQueries.
    void SaveLayout(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMElement &ASubQueries,
                    TSQLBuilder *ASQLBuilder);
    // Restores the boxes from the first of ACandidates (the "SubQuery"
    // elements no other sub-query took) whose SQL is this sub-query's, and
    // takes it out of the list; nothing without one.
    void LoadLayout(QList<vxplatform::IvxXMLDOMElement> &ACandidates, TSQLBuilder *ASQLBuilder);

    void GatherPrepareAndFixupContext(TastNodesList &ACTEList, TastNodesList &AFromSourcesList,
                                      bool AInclParentQueryFromSources) override;
    void CollectVisibleCte(TastNodesList &ACteList) override;
    QObject *UnionOperatorControl() const override { return nullptr; }
    bool IsOwnerControlsCreated() override;

protected:
    friend class TvxSubSelectStatementProxy;
    TastNode *BuildResultAST() override;
    QObject *CreateControlInstance(int AIndex) override;
    bool IsControlVisible(int) override { return false; }
    int GetControlsCount() const override { return 1; }
    void DoAfterUpdated() override;
    // The statement every query starts from when its text is empty.
    TSQLSubSelectStatement *CreateEmptyStatement() const;
    // The query's ORDER BY: the first member's sorting, then (after a union)
    // that of the later members' rows; nil when nothing is sorted.
    TSQLOrderByClause *UnionOrderByClause(TvxUnionSubQuery *AFirst);

    TvxSubQuery *fOwnerSubquery = nullptr;
    TvxSubQueriesList fSubQueries;
    TvxUnionSubQuery *fActiveUnionSubquery = nullptr;
    QList<TvxUnionSubQuery *> fPlainUnionSubQueries;
    TvxMetadataFieldsList *fFields = nullptr;
    TSQLWithClauseItem *fWithClauseItem = nullptr;
    TvxQueryBuilderControlOwner *fDerivedTable = nullptr;
    TvxQueryBuilderControlOwner *fSelectItem = nullptr;
    bool fFlatListAlive = true;
};

// The root query of a builder.
class TvxQuery : public TvxSubQuery
{
    Q_OBJECT

public:
    explicit TvxQuery(TvxQueryBuilderCore *AQueryBuilder);
    ~TvxQuery() override;
    bool IsSubQuery() const override { return false; }

protected:
    void DoAfterUpdated() override;
};

// Stands where a sub-query statement stood; owns the query that holds it.
class TvxSubSelectStatementProxy : public TSQLSubSelectStatementProxy
{
    VX_AST_CLASS(TvxSubSelectStatementProxy, TSQLSubSelectStatementProxy)

public:
    ~TvxSubSelectStatementProxy() override;

    TvxSubQuery *SubQuery() const { return fSubQuery; }
    TvxQueryBuilderControlOwner *Owner() const { return fOwner; }
    TastNode *RootNode() const { return fRootNode; }

    TastNode *GetSubQueryAST(TvxBaseSQLContext *ASQLContext) override;
    TastNodeBase *ConditionalClone(TvxBaseSQLContext *ASQLContext, const TvxConditionalCloneCallback &ACallback,
                                   const TvxConditionalCloneMappingCallback &AMappingCallback) override;
    TSQLSubQuerySelectExpression *FirstUnionSubQuery() override;
    // Recomputes the query's output fields after each of its updates.
    void UpdateFields(QObject *ASender);

protected:
    void InitProxy(void *AParam, TastNodeBase *ASubQueryParent, TSQLSubSelectStatement *ASubQuery) override;

private:
    TvxSubQuery *fSubQuery = nullptr;
    TvxQueryBuilderControlOwner *fOwner = nullptr;
    TastNode *fRootNode = nullptr;
    int fSubqueryChangedHint = -1;
};
