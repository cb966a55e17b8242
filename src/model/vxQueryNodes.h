#pragma once
// A query of the model is a union tree. Its leaves are union sub-queries (one
// SELECT block each); its inner nodes are union groups, ordered members
// between brackets with a set operator before every member but the first.
// The outermost group of a query is the query itself (TvxSubQuery), whose
// brackets are never shown.
//
// TvxQueryBase keeps a member's syntax node, which carries the operator
// written before the member; TvxUnionGroup lists its members (they are owned
// by the query, not by the group) and moves them across its brackets.

#include <QList>
#include <QString>

#include <functional>

#include "model/vxControlOwner.h"

class TSQLSubQueryExpression;
class TSQLSubQueryExpressions;
class TSQLSubQuerySelectExpression;
class TvxSubQuery;
class TvxUnionGroup;
class TvxUnionSubQuery;

// The operator glyph between union buttons.
class IvxUnionOperatorControl : public IvxControl
{
public:
    virtual void SetOperator(const QString &AOperator) = 0;
    virtual void SetAll(bool AAll) = 0;
};

class TvxQueryBase : public TvxQueryBuilderControlOwner
{
    Q_OBJECT

public:
    // AOwner is also the update parent.
    TvxQueryBase(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder);
    ~TvxQueryBase() override;

    TvxSubQuery *RootQuery() const { return fRootQuery; }
    TvxUnionGroup *ParentQuery() const { return fParentQuery; }
    // Joins AValue's member list at its end (nil: no group).
    void SetParentQuery(TvxUnionGroup *AValue);

    // The kept node's operator ("Union", "Except", ...), its ALL flag, and
    // the operator as the expression builder writes it, ALL included.
    QString UnionOperator() const;
    void SetUnionOperator(const QString &AValue);
    bool UnionAllFlag() const;
    void SetUnionAllFlag(bool AValue);
    QString UnionOperatorFull() const;
    void SetUnionOperatorFull(const QString &AValue);
    void UnionOperatorItemClick(TvxMenuItem *ASender);

    virtual QObject *UnionOperatorControl() const = 0;
    IvxUnionOperatorControl *IUnionOperatorControl() const;
    void UpdateUnionOperatorControl();
    // The operator shows before every member of a group but the first.
    bool IsUnionOperatorVisible() const;
    // Makes the controls, then sets up the operator glyph.
    void CreateControl() override;

    // Drag and drop of union buttons.
    void MoveItemAfter(TvxQueryBase *AItem);
    void MoveItemBefore(TvxQueryBase *AItem);

    // The kept syntax node (owned).
    TSQLSubQueryExpression *QueryBaseAST() const { return astQueryBase; }
    // Takes astQuery over as the kept node (the previous one is freed).
    virtual void LoadFromAST(TSQLSubQueryExpression *astQuery);

protected:
    void GetASTChildren(TastNodesList &AList) override;
    TvxSubQuery *FindRootQuery();
    // Frees the kept node (the query's destructor runs this first, so that
    // the proxies it holds go while the query is whole).
    void FreeQueryBaseAST();

    TvxUnionGroup *fParentQuery = nullptr;
    TvxSubQuery *fRootQuery = nullptr;
    TSQLSubQueryExpression *astQueryBase = nullptr;
};

class TvxUnionGroup : public TvxQueryBase
{
    Q_OBJECT

public:
    TvxUnionGroup(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder);
    ~TvxUnionGroup() override;

    int Count() const { return fItems.size(); }
    TvxQueryBase *GetItems(int AIndex) const { return fItems.at(AIndex); }
    int IndexOf(TvxQueryBase *AItem) const { return fItems.indexOf(AItem); }
    TSQLSubQueryExpressions *UnionGroupAST() const;

    // A new empty SELECT member at the end; raises when the dialect has no
    // unions there and the query already has a SELECT.
    TvxUnionSubQuery *Add();
    TvxUnionGroup *AddGroup();
    TvxUnionSubQuery *Insert(int AIndex);
    TvxUnionGroup *InsertGroup(int AIndex);
    void Move(int CurIndex, int NewIndex);
    // Take a member out of the list only.
    void Delete(int AIndex);
    void Remove(TvxQueryBase *AItem);
    // Frees every member.
    virtual void Clear();

    void GatherUnionSubQueries(QList<TvxUnionSubQuery *> &AToList) const;
    QList<TvxUnionSubQuery *> GetUnionSubQueriesList() const;

    // Loads the members of a parsed union tree (taken over).
    void LoadFromAST(TSQLSubQueryExpression *SubQuery) override;
    TvxUnionSubQuery *AddUnionSubQueryFromAST(TSQLSubQuerySelectExpression *ANode);
    TvxUnionGroup *AddUnionGroupFromAST(TSQLSubQueryExpressions *ANode);

    QObject *LeftBracket() const { return GetControls(0); }
    QObject *RightBracket() const { return GetControls(1); }
    IvxControl *ILeftBracket() const;
    IvxControl *IRightBracket() const;
    QObject *UnionOperatorControl() const override { return GetControls(2); }

    // Bracket moves (each inside an update of the parent group).
    void ExpandLeftBracket(TvxQueryBase *AItem);
    void ExpandRightBracket(TvxQueryBase *AItem);
    void ShrinkLeftBracket(TvxQueryBase *AItem);
    void ShrinkRightBracket(TvxQueryBase *AItem);
    // Menu actions; each frees the group when it emptied it.
    void MoveLeftBracketLeft();
    void MoveLeftBracketRight();
    void MoveRightBracketLeft();
    void MoveRightBracketRight();
    // Moves the members into the parent at the group's place, the first one
    // taking the group's operator, and frees the group.
    void RemoveBrackets();

    TvxPopupMenu *GetPopupMenu(QObject *AForControl) override;
    TvxPopupMenu *LeftBracketPopupMenu(QObject *AForControl);
    TvxPopupMenu *RightBracketPopupMenu(QObject *AForControl);

protected:
    friend class TvxQueryBase;
    TastNode *BuildResultAST() override;
    QObject *CreateControlInstance(int AIndex) override;
    int GetControlsCount() const override { return 3; }
    bool IsControlVisible(int AIndex) override { return AIndex != 2 || IsUnionOperatorVisible(); }
    void CheckCanAdd();
    void CheckCanAddGroup();
    void FreeMembers();
    template <class TMember, class TNode>
    TMember *AddMemberFromAST(TNode *ANode);
    // Moves a member just added to AIndex and makes its controls when due.
    template <class TMember>
    TMember *PlaceInserted(TMember *AItem, int AIndex);
    void CheckInsertIndex(int AIndex) const;
    // The members added after the kept node was loaded (used by the loader).
    QList<TvxQueryBase *> fItems;

private:
    void FreeIfEmptyAfterMove();
    // Runs AMoveOne (which moves one member across a bracket and returns it,
    // or nil when none is left) until AItem has moved, in one update of the
    // parent group.
    void MoveAcrossBracket(TvxQueryBase *AItem, const std::function<TvxQueryBase *()> &AMoveOne);
};

// Raised for an index outside a list.
class EListError : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EListError"); }
};
