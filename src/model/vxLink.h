#pragma once
// A link: one join condition between data sources of the FROM tree of a
// union member, drawn as a line between two boxes. It is (part of) the ON
// condition of the member it joins (place lpFrom) or an old-style join
// condition of the WHERE clause (lpWhere). A simple link compares one column
// of each of two data sources and knows both ends, their side types (which
// together are the join kind) and their cardinalities; natural, CROSS JOIN
// and APPLY links carry no condition.

#include <QList>
#include <QString>

#include "model/vxDatasourceGroup.h"
#include "model/vxQBOptionEnums.h"

class TvxMetadataObject;
class TvxMetadataRelation;
class TSQLExpressionItem;
class TSQLQualifiedName;

enum TvxQueryBuilderLinkCardinality { qblcUnknown, qblcOne, qblcMany };

// The line of a link.
class IvxLinkControl : public IvxControl
{
public:
    // Recomputes the line between the two field rows of the boxes.
    virtual void UpdateLine() = 0;
    virtual void Invalidate() = 0;
};

class TvxLink : public TvxQueryBuilderControlOwner
{
    Q_OBJECT

public:
    // AOwner: the group whose link list takes the link (its update parent);
    // the top group of the tree is the component owner.
    TvxLink(TvxDatasourceGroup *AOwner, TvxQueryBuilderCore *AQueryBuilder);
    ~TvxLink() override;

    // --- wiring
    TvxDatasourceGroup *DatasourceGroup() const { return fDatasourceGroup; }
    void SetDatasourceGroup(TvxDatasourceGroup *Value);
    TvxDatasourceBase *DatasourceOwner() const { return fDatasourceOwner; }
    void SetLinkParamsInternal(TvxDatasourceBase *ADatasourceOwner, TSQLExpressionItem *AExpression, bool ANewFlag,
                               TvxQueryBuilderLinkPlace APlace);
    void SetLinkParams(TvxDatasourceBase *ADatasourceOwner, TvxDatasource *ALeftDatasource, bool ANewFlag,
                       TvxQueryBuilderLinkPlace APlace, TvxDatasource *ARightDatasource);
    // The data sources the condition refers to.
    const QList<TvxDatasource *> &ReferencedDatasources() const { return fReferencedDatasources; }
    // The members of the link's group that it joins, the owner first.
    const QList<TvxDatasourceBase *> &Datasources() const { return fDatasources; }
    void UpdateDatasources(TvxDatasourceBase *AOwner);
    // In the group-level list AOld becomes ANew (or goes when ANew is there).
    void ReplaceDatasourceInList(TvxDatasourceBase *AOld, TvxDatasourceBase *ANew);
    // Exchanges the two ends of a simple link and moves its ownership.
    void SwapSides();
    void CalcEndpoints();

    // --- condition
    TSQLExpressionItem *LinkExpression() const { return astLinkExpression; }
    void SetLinkExpression(TSQLExpressionItem *Value);
    QString LinkExpressionString();
    void SetLinkExpressionString(const QString &AValue);
    QString GetFullExpression();
    bool IsUnSupportExpression() const;

    // --- ends and kind
    TvxQueryBuilderLinkPlace Place() const { return fPlace; }
    bool Simple() const { return fSimple; }
    bool NewFlag() const { return fNewFlag; }
    void SetNewFlag(bool AValue)
    {
        Changing();
        fNewFlag = AValue;
    }
    bool NaturalUI() const { return fNaturalUI; }
    void SetNaturalUI(bool AValue) { fNaturalUI = AValue; }
    TvxDatasource *LeftDatasource() const { return fLeftDatasource; }
    TvxDatasource *RightDatasource() const { return fRightDatasource; }
    void SetLeftDatasource(TvxDatasource *AValue);
    void SetRightDatasource(TvxDatasource *AValue);
    TSQLQualifiedName *LeftField() const { return fLeftField; }
    TSQLQualifiedName *RightField() const { return fRightField; }
    // Takes the names over.
    void SetLeftField(TSQLQualifiedName *AValue);
    void SetRightField(TSQLQualifiedName *AValue);
    TvxQueryBuilderLinkSideType LeftType() const { return fLeftType; }
    TvxQueryBuilderLinkSideType RightType() const { return fRightType; }
    void SetLeftType(TvxQueryBuilderLinkSideType Value);
    void SetRightType(TvxQueryBuilderLinkSideType Value);
    void SetJoinKindClass(TSQLJoinKindClass AJoinKindClass);
    // Stores both side types as they are (the owner's join kind is already
    // set by whoever calls this).
    void SetSideTypesDirect(TvxQueryBuilderLinkSideType ALeft, TvxQueryBuilderLinkSideType ARight)
    {
        Changing();
        fLeftType = ALeft;
        fRightType = ARight;
    }
    void SetDefaultLinkType(TvxQueryBuilderDefaultLinkType ALinkType);
    bool Natural() const;
    void SetNatural(bool AValue);
    bool IsSupportOuterJoins();
    bool LeftTypeSupportOuter() { return IsSupportOuterJoins(); }
    bool RightTypeSupportOuter() { return IsSupportOuterJoins(); }
    TvxQueryBuilderLinkCardinality LeftCardinality() const { return fLeftCardinality; }
    TvxQueryBuilderLinkCardinality RightCardinality() const { return fRightCardinality; }
    TvxMetadataRelation *MetadataRelation();
    void UpdateCardinalities();
    void ClearCardinalities();
    // The first relation of AKeyObject whose child table is AChildObject and
    // that pairs AKeyField with AChildField, or nil.
    TvxMetadataRelation *FindRelation(TvxMetadataObject *AKeyObject, TvxMetadataObject *AChildObject,
                                      TSQLQualifiedName *AChildField, TSQLQualifiedName *AKeyField);

    // --- siblings and natural links
    void RemoveOtherLinks();
    void RemoveOtherLinksWithExpression();
    void RemoveOtherNaturalUILinks();
    void AssignNaturalUILink(TvxLink *ALink);

    QObject *LinkControl() const { return GetControls(0); }
    IvxLinkControl *ILinkControl() const;

    // --- class routines used by the join groups
    static bool IsSimpleJoinCondition(TvxDatasourceBase *AOwner, TSQLExpressionItem *ACondition);
    static bool IsWhereJoinCondition(TvxDatasourceGroup *AGroup, TSQLExpressionItem *ACondition);
    static void GetDistinctReferencedColumns(TSQLExpressionItem *ACondition, TastNodesList &AList);

protected:
    QObject *CreateControlInstance(int AIndex) override;
    int GetControlsCount() const override { return 1; }
    void DoSQLUpdated() override;
    bool ReferencesDatasource(TvxQueryBuilderControlOwner *ADatasource) override;
    void ReplaceDatasource(TvxQueryBuilderControlOwner *AOld, TvxQueryBuilderControlOwner *ANew,
                           TvxFieldRenames *AFieldRenames) override;
    void GetASTChildren(TastNodesList &AList) override;

public:
    // Rebuilds the referenced and group-level data sources from the
    // condition, AOwner first.
    void LoadDatasourcesList(TvxDatasourceBase *AOwner);

private:
    // Tells the group that what its reordering reads of the link changes.
    void Changing()
    {
        if (fDatasourceGroup)
            fDatasourceGroup->LinkChanging(this);
    }
    TvxQueryBuilderLinkSideType CalcLeftType();
    TvxQueryBuilderLinkSideType CalcRightType();
    // The side type the owner's join kind (FROM link) or the condition's
    // marks (WHERE link) give.
    TvxQueryBuilderLinkSideType CalcSideType(bool ALeft);
    // The side type of a WHERE link from its outer-join marks and its
    // Transact-SQL operator (ALeft: the left side).
    TvxQueryBuilderLinkSideType CalcWhereSideType(bool ALeft);
    // Marks ("(+)") or unmarks every column of the condition bound to
    // ADatasource.
    void SetOuterJoinMarks(TvxDatasource *ADatasource, bool AValue);
    // Puts or takes the Transact-SQL "*" on ADatasource's side of the
    // comparison operator.
    void SetTransactSQLOuterMarker(TvxQueryBuilderLinkSideType AOuter, TvxDatasource *ADatasource);
    // The end ADatasource went: the link forgets it and, when not simple,
    // chooses its ends again.
    void EndDestroyed(QObject *ADatasource);
    void WatchEnd(TvxDatasource *AOld, TvxDatasource *ANew);
    void SetEnd(TvxDatasource *&AEnd, TvxDatasource *AOther, TvxDatasource *AValue);
    void UpdateControlLine();
    // The FROM links of the owner's group with the same owner (this one
    // excluded), last first.
    QList<TvxLink *> SiblingFromLinks() const;

    // A data source on its way out: never chosen as an end again.
    TvxQueryBuilderControlOwner *fGoingDatasource = nullptr;
    TvxDatasourceGroup *fDatasourceGroup = nullptr;
    TvxDatasourceBase *fDatasourceOwner = nullptr;
    TSQLExpressionItem *astLinkExpression = nullptr; // owned
    QList<TvxDatasource *> fReferencedDatasources;
    QList<TvxDatasourceBase *> fDatasources;
    TvxDatasource *fLeftDatasource = nullptr;
    TvxQueryBuilderLinkSideType fLeftType = ltInner;
    TSQLQualifiedName *fLeftField = nullptr; // owned
    TvxQueryBuilderLinkCardinality fLeftCardinality = qblcUnknown;
    TvxDatasource *fRightDatasource = nullptr;
    TvxQueryBuilderLinkSideType fRightType = ltInner;
    TSQLQualifiedName *fRightField = nullptr; // owned
    TvxQueryBuilderLinkCardinality fRightCardinality = qblcUnknown;
    TvxQueryBuilderLinkPlace fPlace = lpFrom;
    bool fSimple = false;
    bool fNewFlag = false;
    bool fNaturalUI = false;
};
