#pragma once
// Running a query with parameters.
//
// TvxQueryParametersTransformer takes a query from any query provider (the
// builder, another transformer), groups its parameters by the condition part
// they belong to and lets the host switch groups off. Its result tree is a
// pruned copy of the query: the condition parts of switched-off groups (and,
// with RemoveUnassignedParameters, of groups whose values are empty) are gone,
// value expressions stand in place of their parameters, and conditions left
// empty are removed. TvxParameterValuesApplicator turns such a tree and the
// values into SQL text plus a parameter collection, or straight into a
// dataset of the metadata provider. Values are always bound as parameters;
// only a value expression (SQL the user typed as such) goes into the text.
//
//   TvxQueryParametersTransformer t(nullptr, builder, metadataProvider);
//   t.ParameterValues()->GetItemByName("id")->SetValue(5);
//   auto dataset = t.CreateSQLDataset(true, true);   // the caller owns it
//   dataset->Open();

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "core/vxAST.h"
#include "core/vxUpdatable.h"
#include "model/vxQueryParameters.h"
#include "platform/DataSet.h"

class TSQLSubSelectStatement;
class TvxBaseMetadataProvider;
class TvxParametersGroupsList;

// Parameter nodes of one tree to the matching nodes of another.
using TvxNodesMap = QHash<TastNodeBase *, TastNodeBase *>;

// A value left without a value, whose condition was not pruned away.
class EvxParameterValueUnassigned : public vxplatform::Exception
{
public:
    explicit EvxParameterValueUnassigned(TvxParameterValue *AParameterValue);
    QString ClassName() const override { return QStringLiteral("EvxParameterValueUnassigned"); }

    TvxParameterValue *ParameterValue;
};

// The parameters that share one group parent: the condition part that stands
// or falls with them.
class TvxParametersGroup
{
public:
    // Asserts AList and AParameter.
    TvxParametersGroup(TvxParametersGroupsList *AList, TvxParameter *AParameter);

    int Count() const { return static_cast<int>(fItems.size()); }
    TvxParameter *GetItem(int AIndex) const { return fItems.at(static_cast<size_t>(AIndex)); }
    void Add(TvxParameter *AParameter) { fItems.push_back(AParameter); }
    bool Contains(const TvxParameter *AParameter) const;
    TastNode *AstNode() const { return fAstNode; }
    // The expression of the first parameter, printed.
    QString Expression() const;
    bool Enabled() const { return fEnabled; }
    // A change is reported to the groups list (its OnUpdated fires).
    void SetEnabled(bool AValue);

private:
    TvxParametersGroupsList *fList;
    std::vector<TvxParameter *> fItems;
    TastNode *fAstNode = nullptr;
    TastNode *fExpressionNode = nullptr;
    bool fEnabled = true;
};

// The groups of a parameters list, rebuilt on first use after the
// parameters changed (a group's Enabled lasts until then).
class TvxParametersGroupsList
{
public:
    // Asserts AParameters.
    explicit TvxParametersGroupsList(TvxParametersList *AParameters);
    ~TvxParametersGroupsList();
    TvxParametersGroupsList(const TvxParametersGroupsList &) = delete;
    TvxParametersGroupsList &operator=(const TvxParametersGroupsList &) = delete;

    TvxParametersList *Parameters() const { return fParameters; }
    int Count();
    TvxParametersGroup *GetItem(int AIndex);
    void Add(TvxParametersGroup *AGroup);
    void Clear() { fItems.clear(); }
    // Fired (sender nil) when the groups are rebuilt or a group changes.
    TvxNotificationEvent *OnUpdated() { return &fOnUpdated; }

    void ReloadGroups();

private:
    friend class TvxParametersGroup;
    void GroupChanged() { fOnUpdated.Fire(nullptr); }
    void ParametersUpdated(QObject *ASender);

    std::vector<std::unique_ptr<TvxParametersGroup>> fItems;
    TvxParametersList *fParameters;
    bool fNeedReload = false;
    TvxNotificationEvent fOnUpdated;
};

// A copy of a tree without some of its nodes, with a map from the source's
// nodes of chosen classes to their copies.
class TvxAstCopier
{
public:
    TvxAstCopier(TastNodeBase *ATree, const QList<TastNodeBase *> &ANodesToExclude,
                 const QList<const TastNodeClass *> &ANodesClassesToMap);
    ~TvxAstCopier();
    TvxAstCopier(const TvxAstCopier &) = delete;
    TvxAstCopier &operator=(const TvxAstCopier &) = delete;

    // Made once (bound in the tree's context); the copier keeps it until
    // TakeCopy.
    TastNodeBase *GetCopy();
    TastNodeBase *TakeCopy();
    const TvxNodesMap &GetNodesMap() const { return fNodesMap; }

private:
    QList<TastNodeBase *> fNodesToExclude;
    QList<const TastNodeClass *> fNodesClassesToMap;
    TastNodeBase *fTree;
    std::unique_ptr<TastNodeBase> fCopy;
    bool fCopyMade = false;
    TvxNodesMap fNodesMap;
};

// SQL text and parameters (or a dataset) from a tree and the values of the
// tree its parameters came from.
class TvxParameterValuesApplicator
{
public:
    // ASourceAst: the tree to run; AOriginToSourceMap: parameter nodes of the
    // tree the values were made from to those of ASourceAst. Asserts all three.
    TvxParameterValuesApplicator(TastNodeBase *ASourceAst, TvxParameterValuesListBase *AValues,
                                 const TvxNodesMap *AOriginToSourceMap, TvxBaseMetadataProvider *AMetadataProvider);

    TastNodeBase *SqlAst() const { return fSourceAst; }
    TvxBaseMetadataProvider *MetadataProvider() const { return fMetadataProvider; }
    int Count() { return fOriginParameterValues->Count(); }
    TvxParameterValue *GetItem(int AIndex) { return fOriginParameterValues->GetItem(AIndex); }
    TvxParameterValue *GetItemByName(const QString &AName) { return fOriginParameterValues->GetItemByName(AName); }
    TvxParameterValue *FindValueByParameter(const TvxParameter *AParameter)
    {
        return fOriginParameterValues->FindValueByParameter(AParameter);
    }

    // Every parameter becomes ":name" (an unnamed one ":UnnamedParam<n>") and
    // gets an entry in AParams (named occurrences first, then the unnamed
    // ones), except those with a value expression, whose expression is
    // written in their place. Raises EvxParameterValueUnassigned for a value
    // without value or expression; nothing is produced then.
    void CreateSqlAndParams(std::unique_ptr<TastNodeBase> &ATree, vxplatform::TParams &AParams);
    void CreateSqlAndParams(QString &ASql, vxplatform::TParams &AParams);
    // A new dataset of the metadata provider with the command and the
    // parameters set (the caller owns it).
    std::unique_ptr<vxplatform::TDataSet> CreateSQLDataset(QObject *AConnection, bool AUniDirectional, bool AReadOnly);
    std::unique_ptr<vxplatform::TDataSet> CreateSQLDataset(bool AUniDirectional, bool AReadOnly);

private:
    TvxParameterValue *ValueOfNode(TastNodeBase *ANode);
    void CheckValuesAssigned(const QList<TastNodeBase *> &ANodes);
    void ApplyCommandAndParams(vxplatform::TDataSet *ADataset);

    TastNodeBase *fSourceAst;
    TvxParameterValuesListBase *fOriginParameterValues;
    const TvxNodesMap *fOriginToSourceMap;
    TvxNodesMap fSourceToOriginMap;
    TvxBaseMetadataProvider *fMetadataProvider;
};

class TvxQueryParametersTransformer : public QObject, public IvxQueryProvider
{
public:
    explicit TvxQueryParametersTransformer(QObject *AOwner = nullptr);
    TvxQueryParametersTransformer(QObject *AOwner, IvxQueryProvider *AQueryProvider,
                                  TvxBaseMetadataProvider *AMetadataProvider);
    ~TvxQueryParametersTransformer() override;

    TvxParametersGroupsList *Groups() const { return fGroups.get(); }
    IvxQueryProvider *QueryProvider() const { return fQueryProvider; }
    void SetQueryProvider(IvxQueryProvider *AValue);
    TvxParameterValuesListBase *ParameterValues() const { return fValues.get(); }
    TvxParametersList *Parameters() const { return fParameters.get(); }
    TvxBaseMetadataProvider *MetadataProvider() const { return fMetadataProvider; }
    void SetMetadataProvider(TvxBaseMetadataProvider *AValue) { fMetadataProvider = AValue; }
    bool RemoveUnassignedParameters() const { return fRemoveUnassignedParameters; }
    void SetRemoveUnassignedParameters(bool AValue);

    // The pruned tree (owned here), built when stale; nil without a source.
    TSQLSubSelectStatement *ResultAst();
    // The pruned tree printed ("" without one).
    QString Sql();
    void SetResultAstInvalid() { fAstInvalid = true; }
    // Fired (sender: the transformer) when the pruned tree turns stale.
    TvxNotificationEvent *OnSQLUpdatedEvent() { return &fOnSQLUpdatedEvent; }
    TvxNotificationEvent *GetOnSQLUpdatedEvent() override { return &fOnSQLUpdatedEvent; }
    TSQLSubSelectStatement *GetResultAst() override { return ResultAst(); }
    // Fired when the transformer is being destroyed.
    TvxNotificationEvent *GetOnProviderDestroyEvent() override { return &fOnDestroyEvent; }

    // The groups that hold an occurrence of AValue, in group order.
    QList<TvxParametersGroup *> GetGroups(TvxParameterValue *AValue);
    // The values that hold a parameter of AGroup, in value order.
    QList<TvxParameterValue *> GetValues(TvxParametersGroup *AGroup);
    // One of AGroup's values is empty.
    bool HasIncompleteValues(TvxParametersGroup *AGroup);

    void CreateSqlAndParams(QString &ASql, vxplatform::TParams &AParams);
    void CreateSqlAndParams(std::unique_ptr<TastNodeBase> &ATree, vxplatform::TParams &AParams);
    std::unique_ptr<vxplatform::TDataSet> CreateSQLDataset(QObject *AConnection, bool AUniDirectional, bool AReadOnly);
    std::unique_ptr<vxplatform::TDataSet> CreateSQLDataset(bool AUniDirectional, bool AReadOnly);

    // The copy of the source's tree without the excluded condition parts,
    // value expressions put in; nil without a source. The copier's map goes
    // to ANodesMap.
    TSQLSubSelectStatement *BuildPrunedAst(TvxNodesMap &ANodesMap);
    // Removes what the exclusion left empty: emptied AND/OR lists and IN
    // lists, ON conditions (the join becomes a cross join), WHERE, HAVING,
    // GROUP BY and ORDER BY; sub-queries included.
    static void PruneConditions(TSQLSubSelectStatement *ATree);

private:
    void Init();
    QList<TastNodeBase *> CollectExcludedNodes();
    std::unique_ptr<TvxParameterValuesApplicator> MakeApplicator();
    void SourceSQLUpdated(QObject *ASender);
    void SourceDestroyed(QObject *ASender);
    void GroupsUpdated(QObject *ASender);

    std::unique_ptr<TvxParametersGroupsList> fGroups;
    IvxQueryProvider *fQueryProvider = nullptr;
    std::unique_ptr<TvxParametersList> fParameters;
    std::unique_ptr<TvxParameterValuesListWithParametersSource> fValues;
    TvxBaseMetadataProvider *fMetadataProvider = nullptr;
    std::unique_ptr<TSQLSubSelectStatement> fResultAst;
    bool fAstInvalid = true;
    bool fBuilding = false;
    bool fRemoveUnassignedParameters = true;
    TvxNotificationEvent fOnSQLUpdatedEvent;
    TvxNotificationEvent fOnDestroyEvent;
    TvxNodesMap fNodesMap;
};
