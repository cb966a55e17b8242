// Parameter groups, the pruned copy of a query and the SQL text with its
// parameters.

#include "model/vxParametersTransformer.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLogical.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataProvider.h"

#include <QSet>

#include <functional>

// ---------------------------------------------------------------------------

EvxParameterValueUnassigned::EvxParameterValueUnassigned(TvxParameterValue *AParameterValue)
    : vxplatform::Exception(VXQB_MSG("vxQBParameterValueUnassigned", "Value not assigned for parameter %1")
                                .arg(AParameterValue ? AParameterValue->Name() : QString())),
      ParameterValue(AParameterValue)
{
}

// ---------------------------------------------------------------------------
// Groups

TvxParametersGroup::TvxParametersGroup(TvxParametersGroupsList *AList, TvxParameter *AParameter) : fList(AList)
{
    // A group is keyed by the GroupParent node of the parameter that starts it; ReloadGroups adds
    // later parameters with the same node. The expression node is the Parent of that first
    // parameter alone, so Expression shows its text even when the group holds more parameters.
    VX_ASSERT(AList != nullptr);
    VX_ASSERT(AParameter != nullptr);
    fAstNode = AParameter->GroupParent();
    fExpressionNode = AParameter->Parent();
    Add(AParameter);
}

bool TvxParametersGroup::Contains(const TvxParameter *AParameter) const
{
    // Compares addresses, not names: two parameters with equal names still count as different
    // items.
    for (TvxParameter *item : fItems)
        if (item == AParameter)
            return true;
    return false;
}

QString TvxParametersGroup::Expression() const
{
    return fExpressionNode ? fExpressionNode->SimpleSQL(fExpressionNode->SQLContext()->SQLBuilderExpression())
                           : QString();
}

void TvxParametersGroup::SetEnabled(bool AValue)
{
    // An unchanged value returns before the list is told, so setting the same state twice sends no
    // second notice.
    if (fEnabled == AValue)
        return;
    fEnabled = AValue;
    fList->GroupChanged();
}

TvxParametersGroupsList::TvxParametersGroupsList(TvxParametersList *AParameters) : fParameters(AParameters)
{
    VX_ASSERT(AParameters != nullptr);
    // The handler is bound to this object, so the destructor has to remove it, and the parameters
    // list must outlive the groups list. The mark set below leaves the first grouping to the first
    // reader.
    fParameters->OnParametersUpdated()->AddHandler(vxMethod<&TvxParametersGroupsList::ParametersUpdated>(this));
    fNeedReload = true;
}

TvxParametersGroupsList::~TvxParametersGroupsList()
{
    fParameters->OnParametersUpdated()->RemoveHandler(vxMethod<&TvxParametersGroupsList::ParametersUpdated>(this));
}

// Marks only; nothing is regrouped here and no event is fired. The rebuild waits until Count or
// GetItem is called, so several updates in a row cost one rebuild.
void TvxParametersGroupsList::ParametersUpdated(QObject *)
{
    fNeedReload = true;
}

// Reading may rebuild the list and fire its updated event, so a caller has to expect handlers to
// run inside this call. GetItem does the same.
int TvxParametersGroupsList::Count()
{
    if (fNeedReload)
        ReloadGroups();
    return static_cast<int>(fItems.size());
}

TvxParametersGroup *TvxParametersGroupsList::GetItem(int AIndex)
{
    if (fNeedReload)
        ReloadGroups();
    // The list keeps ownership of the group. The pointer dies with the next rebuild, which
    // destroys the groups and makes new ones. An index out of range throws, since at() checks it.
    return fItems.at(static_cast<size_t>(AIndex)).get();
}

void TvxParametersGroupsList::Add(TvxParametersGroup *AGroup)
{
    // The raw pointer becomes owned by the list here, so the caller must not delete the group.
    fItems.emplace_back(AGroup);
}

// Regroups from scratch in the order of the parameters: the first parameter with a new GroupParent
// opens a group, later ones join it. With parents A, B, A the result is two groups, A with two
// parameters and B with one. The enabled flag of an old group is not carried over.
void TvxParametersGroupsList::ReloadGroups()
{
    fItems.clear();
    // Reading the parameters may reload them, which marks a rebuild due
    // again: the mark is cleared after.
    const int count = fParameters->Count();
    for (int i = 0; i < count; ++i) {
        TvxParameter *parameter = fParameters->GetItem(i);
        // A parameter without a group parent belongs to no group, so it can't be switched off or
        // pruned through one.
        if (!parameter->GroupParent())
            continue;
        TvxParametersGroup *group = nullptr;
        for (const auto &existing : fItems)
            if (existing->AstNode() == parameter->GroupParent()) {
                group = existing.get();
                break;
            }
        if (group)
            group->Add(parameter);
        else
            fItems.push_back(std::make_unique<TvxParametersGroup>(this, parameter));
    }
    // Cleared before the event is fired: a handler that calls Count or GetItem then reads the
    // finished groups instead of starting another rebuild.
    fNeedReload = false;
    fOnUpdated.Fire(nullptr);
}

// ---------------------------------------------------------------------------
// The copier

TvxAstCopier::TvxAstCopier(TastNodeBase *ATree, const QList<TastNodeBase *> &ANodesToExclude,
                           const QList<const TastNodeClass *> &ANodesClassesToMap)
    : fNodesToExclude(ANodesToExclude), fNodesClassesToMap(ANodesClassesToMap), fTree(ATree)
{
}

TvxAstCopier::~TvxAstCopier() = default;

// Builds the copy on the first call and hands back the same one later. The copier keeps ownership;
// after TakeCopy has released it, this returns null and no second copy is made.
TastNodeBase *TvxAstCopier::GetCopy()
{
    if (fCopyMade || !fTree)
        return fCopy.get();
    fCopyMade = true;
    const QSet<TastNodeBase *> excluded(fNodesToExclude.begin(), fNodesToExclude.end());
    // The first callback answers whether a node is kept: a null node passes, an excluded one is
    // refused. The second is told of a node and its copy, and fills the map from original to copy.
    fCopy.reset(fTree->ConditionalClone(
        fTree->SQLContext(), [&](TastNodeBase *ANode) { return !ANode || !excluded.contains(ANode); },
        [&](TastNodeBase *AFrom, TastNodeBase *ATo) {
            // The class must match exactly, so a node of a derived class is not mapped. The first
            // copy reported for a node wins.
            for (const TastNodeClass *nodeClass : fNodesClassesToMap)
                if (&AFrom->ClassType() == nodeClass && !fNodesMap.contains(AFrom))
                    fNodesMap.insert(AFrom, ATo);
        }));
    fCopy->RestoreColumnPrefixRecursive(true);
    fCopy->PrepareAndFixupRecursive();
    return fCopy.get();
}

TastNodeBase *TvxAstCopier::TakeCopy()
{
    // Makes the copy if nobody has asked for it yet, then passes ownership to the caller.
    GetCopy();
    return fCopy.release();
}

// ---------------------------------------------------------------------------
// The applicator

namespace {

QList<TastNodeBase *> ParameterNodes(TastNodeBase *ATree)
{
    // Keeps the order of the tree walk. CreateSqlAndParams relies on it to pair the parameters of
    // a tree with those of its clone by position.
    TastNodesList all;
    ATree->GetMyChildrenRecursive(all, true);
    QList<TastNodeBase *> result;
    for (TastNodeBase *node : all)
        if (dynamic_cast<TSQLExpressionParameter *>(node))
            result << node;
    return result;
}

} // namespace

TvxParameterValuesApplicator::TvxParameterValuesApplicator(TastNodeBase *ASourceAst,
                                                           TvxParameterValuesListBase *AValues,
                                                           const TvxNodesMap *AOriginToSourceMap,
                                                           TvxBaseMetadataProvider *AMetadataProvider)
    : fSourceAst(ASourceAst), fOriginParameterValues(AValues), fOriginToSourceMap(AOriginToSourceMap),
      fMetadataProvider(AMetadataProvider)
{
    VX_ASSERT(ASourceAst != nullptr);
    VX_ASSERT(AValues != nullptr);
    VX_ASSERT(AOriginToSourceMap != nullptr);
    // The map arrives as origin to source, but lookups start from a node of the source tree, so it
    // is turned round once here. For the transformer, the origin is the provider's tree and the
    // source is the pruned copy.
    for (auto it = AOriginToSourceMap->cbegin(); it != AOriginToSourceMap->cend(); ++it)
        fSourceToOriginMap.insert(it.value(), it.key());
}

// Goes from a node of the source tree back to its origin, then searches the values for the
// parameter that stands on that origin node. A node missing from the map skips the search and ends
// in the assertion.
TvxParameterValue *TvxParameterValuesApplicator::ValueOfNode(TastNodeBase *ANode)
{
    TastNodeBase *origin = fSourceToOriginMap.value(ANode);
    const int count = fOriginParameterValues->Count();
    for (int i = 0; origin && i < count; ++i) {
        TvxParameterValue *value = fOriginParameterValues->GetItem(i);
        for (int k = 0; k < value->Count(); ++k)
            if (value->GetItem(k)->AstNode() == origin)
                return value;
    }
    VX_ASSERT_MSG(false, QStringLiteral("No value for a parameter of the query"));
    return nullptr;
}

void TvxParameterValuesApplicator::CheckValuesAssigned(const QList<TastNodeBase *> &ANodes)
{
    // Stops at the first value that is empty and throws with it. Only parameters still present in
    // the source tree are looked at, so one that was pruned away needs no value.
    for (TastNodeBase *node : ANodes) {
        TvxParameterValue *value = ValueOfNode(node);
        if (value->IsEmpty())
            throw EvxParameterValueUnassigned(value);
    }
}

// Works on a clone, so the names, symbols and values written below never reach the source tree.
// Both results are assigned at the very end: if a value is missing or an expression fails to parse
// with an exception, the caller's tree and parameters stay as they were.
void TvxParameterValuesApplicator::CreateSqlAndParams(std::unique_ptr<TastNodeBase> &ATree,
                                                      vxplatform::TParams &AParams)
{
    const QList<TastNodeBase *> sourceNodes = ParameterNodes(fSourceAst);
    CheckValuesAssigned(sourceNodes);
    std::unique_ptr<TastNodeBase> clone(fSourceAst->Clone(fSourceAst->SQLContext()));
    const QList<TastNodeBase *> cloneNodes = ParameterNodes(clone.get());
    // The two lists are matched by index from here on. Values are looked up through the source
    // nodes because the map knows nothing of the clone's nodes.
    VX_ASSERT(cloneNodes.size() == sourceNodes.size());
    vxplatform::TParams params;
    QList<TvxParameterValue *> values;
    for (TastNodeBase *node : sourceNodes)
        values << ValueOfNode(node);
    // Named occurrences first, one entry each.
    for (TvxParameterValue *value : values)
        if (!value->IsUnnamed() && value->ValueExpression().isEmpty())
            params.CreateParam(value->DataType(), value->Name(), vxplatform::ptInput).SetValue(value->Value());
    TvxBaseSQLContext *context = clone->SQLContext();
    // Counts only unnamed occurrences that need a parameter. For :x, ?, :x, ? with plain values
    // the entries come out as x, x, UnnamedParam0, UnnamedParam1.
    int unnamed = 0;
    for (qsizetype i = 0; i < cloneNodes.size(); ++i) {
        auto *node = static_cast<TSQLExpressionParameter *>(cloneNodes[i]);
        TvxParameterValue *value = values[i];
        if (!node->Symbol.get())
            node->Symbol.Set(TastTokenSymbol::Create(context, QStringLiteral(":")));
        else if (node->Symbol.get()->Token() != QLatin1String(":"))
            node->Symbol.get()->SetToken(QStringLiteral(":"));
        // The node gets the same name as its entry in the list, which is what ties the two
        // together. An unnamed parameter with a value expression takes no number and adds no
        // entry.
        if (value->IsUnnamed() && value->ValueExpression().isEmpty()) {
            const QString name = QStringLiteral("UnnamedParam%1").arg(unnamed++);
            if (node->Name.get())
                node->Name.get()->SetToken(name);
            else
                node->Name.Set(TastTokenIdentifier::Create(context, name));
            params.CreateParam(value->DataType(), name, vxplatform::ptInput).SetValue(value->Value());
        }
        // An expression goes into the tree itself and no parameter is created for it. It is parsed
        // anew for each occurrence, so every node receives its own result.
        if (!value->ValueExpression().isEmpty())
            node->Value.Set(value->ParseValueExpression(value->ValueExpression()));
    }
    clone->RestoreColumnPrefixRecursive(true);
    clone->PrepareAndFixupRecursive();
    ATree = std::move(clone);
    AParams = params;
}

void TvxParameterValuesApplicator::CreateSqlAndParams(QString &ASql, vxplatform::TParams &AParams)
{
    std::unique_ptr<TastNodeBase> tree;
    vxplatform::TParams params;
    CreateSqlAndParams(tree, params);
    auto *node = dynamic_cast<TastNode *>(tree.get());
    // Uses the builder meant for the server, unlike the transformer's Sql, which uses the plain
    // expression builder. A tree that is no TastNode gives an empty text, while the parameters are
    // still returned.
    ASql = node ? node->SimpleSQL(node->SQLContext()->SQLBuilderExpressionForServer()) : QString();
    AParams = params;
}

void TvxParameterValuesApplicator::ApplyCommandAndParams(vxplatform::TDataSet *ADataset)
{
    QString sql;
    vxplatform::TParams params;
    // Done before the dataset is touched: an unassigned value throws here and leaves the dataset's
    // command and parameters alone.
    CreateSqlAndParams(sql, params);
    fMetadataProvider->SetSQLDatasetCommand(ADataset, sql);
    fMetadataProvider->SetSQLDatasetParams(ADataset, &params);
}

std::unique_ptr<vxplatform::TDataSet> TvxParameterValuesApplicator::CreateSQLDataset(QObject *AConnection, bool AUniDirectional,
                                                           bool AReadOnly)
{
    VX_ASSERT_MSG(fMetadataProvider != nullptr, QStringLiteral("vxQBBase: no metadata provider"));
    std::unique_ptr<vxplatform::TDataSet> dataset = fMetadataProvider->CreateSQLDataset(AConnection, AUniDirectional, AReadOnly);
    // The dataset is already held by a unique_ptr, so it is freed if an unassigned value throws
    // here.
    ApplyCommandAndParams(dataset.get());
    return dataset;
}

std::unique_ptr<vxplatform::TDataSet> TvxParameterValuesApplicator::CreateSQLDataset(bool AUniDirectional, bool AReadOnly)
{
    // Checked here as well as in the other overload, because the provider is asked for its
    // connection before that overload runs.
    VX_ASSERT_MSG(fMetadataProvider != nullptr, QStringLiteral("vxQBBase: no metadata provider"));
    return CreateSQLDataset(fMetadataProvider->Connection(), AUniDirectional, AReadOnly);
}

// ---------------------------------------------------------------------------
// The transformer

TvxQueryParametersTransformer::TvxQueryParametersTransformer(QObject *AOwner) : QObject(AOwner)
{
    Init();
}

TvxQueryParametersTransformer::TvxQueryParametersTransformer(QObject *AOwner, IvxQueryProvider *AQueryProvider,
                                                             TvxBaseMetadataProvider *AMetadataProvider)
    : QObject(AOwner)
{
    Init();
    SetQueryProvider(AQueryProvider);
    SetMetadataProvider(AMetadataProvider);
}

void TvxQueryParametersTransformer::Init()
{
    // The parameters list comes first: the values and the groups are both built on a pointer to
    // it.
    fParameters = std::make_unique<TvxParametersList>();
    fValues = std::make_unique<TvxParameterValuesListWithParametersSource>(fParameters.get());
    fGroups = std::make_unique<TvxParametersGroupsList>(fParameters.get());
    fGroups->OnUpdated()->AddHandler(vxMethod<&TvxQueryParametersTransformer::GroupsUpdated>(this));
}

TvxQueryParametersTransformer::~TvxQueryParametersTransformer()
{
    // Fired while all members still exist, so listeners can use the object for the last time. The
    // provider is detached next, and the groups go before the parameters because their destructor
    // removes a handler from the parameters list.
    fOnDestroyEvent.Fire(this);
    SetQueryProvider(nullptr);
    fGroups->OnUpdated()->RemoveHandler(vxMethod<&TvxQueryParametersTransformer::GroupsUpdated>(this));
    fGroups.reset();
    fValues.reset();
    fParameters.reset();
    fResultAst.reset();
}

void TvxQueryParametersTransformer::SetQueryProvider(IvxQueryProvider *AValue)
{
    if (AValue == fQueryProvider)
        return;
    if (fQueryProvider) {
        fQueryProvider->GetOnSQLUpdatedEvent()->RemoveHandler(
            vxMethod<&TvxQueryParametersTransformer::SourceSQLUpdated>(this));
        // A provider may have no destroy event, hence the test for null here and when subscribing.
        if (TvxNotificationEvent *destroyEvent = fQueryProvider->GetOnProviderDestroyEvent())
            destroyEvent->RemoveHandler(vxMethod<&TvxQueryParametersTransformer::SourceDestroyed>(this));
    }
    fQueryProvider = AValue;
    // Subscribed before the parameters list: told of a change first.
    if (fQueryProvider) {
        fQueryProvider->GetOnSQLUpdatedEvent()->AddHandler(
            vxMethod<&TvxQueryParametersTransformer::SourceSQLUpdated>(this));
        if (TvxNotificationEvent *destroyEvent = fQueryProvider->GetOnProviderDestroyEvent())
            destroyEvent->AddHandler(vxMethod<&TvxQueryParametersTransformer::SourceDestroyed>(this));
    }
    // The parameters list follows the same provider, so parameters, values, groups and the pruned
    // tree all derive from one query.
    fParameters->SetQueryProvider(fQueryProvider);
    if (!fQueryProvider) {
        // The pruned tree belongs to the source that went.
        fNodesMap.clear();
        fResultAst.reset();
    }
    // The tree is rebuilt on the next read, not here. Listeners are told even when the provider
    // was set to null.
    fAstInvalid = true;
    fOnSQLUpdatedEvent.Fire(this);
}

void TvxQueryParametersTransformer::SetRemoveUnassignedParameters(bool AValue)
{
    if (fRemoveUnassignedParameters == AValue)
        return;
    fRemoveUnassignedParameters = AValue;
    fAstInvalid = true;
    fOnSQLUpdatedEvent.Fire(this);
}

void TvxQueryParametersTransformer::SourceSQLUpdated(QObject *)
{
    // Needed beside GroupsUpdated: the groups regroup lazily and stay silent until somebody reads
    // them, so a changed query would otherwise go unnoticed.
    fAstInvalid = true;
    fOnSQLUpdatedEvent.Fire(this);
}

void TvxQueryParametersTransformer::SourceDestroyed(QObject *)
{
    // Removing the handlers still calls the provider, so its destroy event must be fired while it
    // can answer.
    SetQueryProvider(nullptr);
}

void TvxQueryParametersTransformer::GroupsUpdated(QObject *)
{
    // Can run in the middle of a build, when reading the groups makes them regroup. ResultAst
    // allows for that by clearing the mark after the build.
    fAstInvalid = true;
    fOnSQLUpdatedEvent.Fire(this);
}

// Returns the pruned tree, rebuilding it if it is marked invalid. The transformer owns the result,
// and the next rebuild destroys it, so callers should not keep the pointer. Without a query the
// result is null, and later calls try again.
TSQLSubSelectStatement *TvxQueryParametersTransformer::ResultAst()
{
    // A handler reading the tree while it is being built gets the old one.
    if (fBuilding || !fQueryProvider)
        return fResultAst.get();
    if (!fResultAst || fAstInvalid) {
        fBuilding = true;
        // Clears the flag on every way out, exceptions included. Were it to stay set, each later
        // call would return the old tree and nothing would be rebuilt.
        struct TReset
        {
            bool &Flag;
            ~TReset() { Flag = false; }
        } reset{fBuilding};
        // Filled aside and stored together with the new tree, so the map and the tree match. If
        // the build throws, the old pair stays and the invalid mark remains set for the next call.
        TvxNodesMap map;
        std::unique_ptr<TSQLSubSelectStatement> tree(BuildPrunedAst(map));
        fNodesMap = map;
        fResultAst = std::move(tree);
        // Has to come after the build, which may itself set the mark through GroupsUpdated;
        // cleared earlier, the fresh tree would be rebuilt on the next read.
        fAstInvalid = false;
    }
    return fResultAst.get();
}

QString TvxQueryParametersTransformer::Sql()
{
    TSQLSubSelectStatement *tree = ResultAst();
    return tree ? tree->SimpleSQL(tree->SQLContext()->SQLBuilderExpression()) : QString();
}

QList<TastNodeBase *> TvxQueryParametersTransformer::CollectExcludedNodes()
{
    // Disabled groups are taken first; the second pass looks at enabled ones only, so a group is
    // not listed twice. With RemoveUnassignedParameters off, an enabled group with an empty value
    // stays in, and the applicator throws when it meets that value.
    QList<TastNodeBase *> result;
    const int count = fGroups->Count();
    for (int i = 0; i < count; ++i)
        if (!fGroups->GetItem(i)->Enabled())
            result << fGroups->GetItem(i)->AstNode();
    if (fRemoveUnassignedParameters)
        for (int i = 0; i < count; ++i) {
            TvxParametersGroup *group = fGroups->GetItem(i);
            if (group->Enabled() && HasIncompleteValues(group))
                result << group->AstNode();
        }
    return result;
}

// Clones the provider's tree without the excluded nodes, writes value expressions into the clone
// and then clears away conditions left empty. The provider's tree is not changed. The caller owns
// the returned tree.
TSQLSubSelectStatement *TvxQueryParametersTransformer::BuildPrunedAst(TvxNodesMap &ANodesMap)
{
    if (!fQueryProvider)
        return nullptr;
    TSQLSubSelectStatement *source = fQueryProvider->GetResultAst();
    if (!source)
        return nullptr;
    TvxAstCopier copier(source, CollectExcludedNodes(), {&TSQLExpressionParameter::StaticClass()});
    std::unique_ptr<TastNodeBase> copy(copier.TakeCopy());
    // Read after TakeCopy, since the map is filled while the copy is being made.
    ANodesMap = copier.GetNodesMap();
    const int count = fValues->Count();
    for (int i = 0; i < count; ++i) {
        TvxParameterValue *value = fValues->GetItem(i);
        if (value->ValueExpression().isEmpty())
            continue;
        // A value can stand for several parameters, and each surviving one gets the expression. An
        // excluded parameter has no entry in the map, so its lookup gives null and it is skipped.
        for (int k = 0; k < value->Count(); ++k)
            if (auto *node = dynamic_cast<TSQLExpressionParameter *>(ANodesMap.value(value->GetItem(k)->AstNode())))
                node->Value.Set(value->ParseValueExpression(value->ValueExpression()));
    }
    auto *tree = dynamic_cast<TSQLSubSelectStatement *>(copy.get());
    if (!tree)
        return nullptr;
    // Ownership leaves the unique_ptr only once the type is known; a copy of another type is freed
    // by the return above.
    copy.release();
    PruneConditions(tree);
    return tree;
}

namespace {

bool PruneLogicalExpression(TastNodeBase *AExpression);

// Prunes the first sub-query found below ANode (not below a sub-query).
void PruneFirstSubQuery(TastNodeBase *ANode)
{
    // Direct children are tried before anything deeper, and the search ends at the first statement
    // found. Further sub-queries are reached by the list that PruneConditions makes of the
    // statements below it.
    TastNodesList children;
    ANode->GetMyChildren(children);
    for (TastNodeBase *child : children) {
        if (!child)
            continue;
        if (auto *statement = dynamic_cast<TSQLSubSelectStatement *>(child)) {
            TvxQueryParametersTransformer::PruneConditions(statement);
            return;
        }
    }
    for (TastNodeBase *child : children) {
        if (!child)
            continue;
        TastNodesList below;
        child->GetMyChildrenRecursive(below, false);
        for (TastNodeBase *node : below)
            if (auto *statement = dynamic_cast<TSQLSubSelectStatement *>(node)) {
                TvxQueryParametersTransformer::PruneConditions(statement);
                return;
            }
    }
}

// Tells whether anything is left of the expression; a collection deletes the items that answer
// false. Take a collection holding a = 1 and a bracketed collection whose items are all gone: the
// brackets answer false and are deleted, a = 1 stays, and the outer collection answers true.
bool PruneLogicalExpression(TastNodeBase *AExpression)
{
    if (!AExpression)
        return false;
    if (auto *collection = dynamic_cast<TSQLExpressionLogicalCollection *>(AExpression)) {
        // Runs backwards so that a deletion does not shift the items still to be visited.
        for (int i = collection->Count() - 1; i >= 0; --i)
            if (!PruneLogicalExpression(collection->Items(i)))
                collection->Delete(i);
        return collection->Count() > 0;
    }
    if (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(AExpression))
        return PruneLogicalExpression(brackets->LExpression.get());
    if (auto *negation = dynamic_cast<TSQLExpressionNot *>(AExpression))
        return PruneLogicalExpression(negation->LExpression.get());
    // An IN with no items left is dropped like an empty collection, as SQL has no standard form
    // for an empty list.
    if (auto *in = dynamic_cast<TSQLExpressionInSet *>(AExpression))
        return in->SetItems.get() && in->SetItems.get()->Count() > 0;
    PruneFirstSubQuery(AExpression);
    return true;
}

// Prunes the logical collections met below ANode (not entering them).
void PruneCollections(TastNodeBase *ANode)
{
    TastNodesList children;
    ANode->GetMyChildren(children);
    for (TastNodeBase *child : children) {
        if (!child)
            continue;
        // The answer is not used: the outermost collection stays in place even when emptied.
        // PruneSources and PruneBlocks remove it afterwards from the clause that holds it.
        if (dynamic_cast<TSQLExpressionLogicalCollection *>(child))
            PruneLogicalExpression(child);
        else
            PruneCollections(child);
    }
}

bool IsEmptyCollection(TastNodeBase *ANode)
{
    // Null gives false, and so does a condition that is not a collection. A clause that was never
    // there is therefore not taken for one that was emptied.
    auto *collection = dynamic_cast<TSQLExpressionLogicalCollection *>(ANode);
    return collection && collection->Count() == 0;
}

void PruneSources(TSQLFromGroup *AGroup)
{
    for (int i = 0; i < AGroup->Count(); ++i) {
        TSQLFromSource *source = AGroup->Items(i);
        if (auto *group = dynamic_cast<TSQLFromGroup *>(source)) {
            PruneSources(group);
            continue;
        }
        // A join whose condition was pruned away would be left with an ON clause and nothing in
        // it. The condition is removed and the join becomes a cross join, which takes none. A join
        // that had no condition keeps its kind.
        if (IsEmptyCollection(source->JoinOn.get())) {
            source->JoinOn.Set(nullptr);
            source->JoinKind.Set(TSQLJoinKindCross::Create(source->SQLContext()));
        }
    }
}

void PruneBlocks(TSQLSubQueryExpression *AExpression)
{
    // A select block is cleaned directly; a set of expressions is walked down to its blocks. An
    // emptied clause is set to null so that no keyword such as WHERE is left standing without
    // content.
    if (auto *block = dynamic_cast<TSQLSubQuerySelectExpression *>(AExpression)) {
        if (block->From.get())
            PruneSources(block->From.get());
        if (IsEmptyCollection(block->Where.get()))
            block->Where.Set(nullptr);
        if (IsEmptyCollection(block->Having.get()))
            block->Having.Set(nullptr);
        if (block->GroupBy.get() && block->GroupBy.get()->Count() == 0)
            block->GroupBy.Set(nullptr);
        if (block->OrderBy.get() && block->OrderBy.get()->Count() == 0)
            block->OrderBy.Set(nullptr);
    } else if (auto *tree = dynamic_cast<TSQLSubQueryExpressions *>(AExpression)) {
        for (int i = 0; i < tree->Count(); ++i)
            PruneBlocks(tree->Items(i));
    }
}

} // namespace

void TvxQueryParametersTransformer::PruneConditions(TSQLSubSelectStatement *ATree)
{
    if (!ATree)
        return;
    // The collections must be pruned before the blocks, because PruneBlocks only tests whether a
    // clause is already empty.
    PruneCollections(ATree);
    for (int i = 0; i < ATree->Count(); ++i)
        PruneBlocks(ATree->Items(i));
    if (ATree->OrderBy.get() && ATree->OrderBy.get()->Count() == 0)
        ATree->OrderBy.Set(nullptr);
    // Pruning removes only nodes without sub-queries: the statements listed
    // first all stay alive.
    TastNodesList all;
    ATree->GetMyChildrenRecursive(all, true);
    QList<TSQLSubSelectStatement *> statements;
    for (TastNodeBase *node : all)
        if (auto *statement = dynamic_cast<TSQLSubSelectStatement *>(node))
            statements << statement;
    // A nested statement can be visited more than once, here and through PruneFirstSubQuery. A
    // repeat finds the emptied clauses already null.
    for (TSQLSubSelectStatement *statement : statements)
        PruneConditions(statement);
}

QList<TvxParametersGroup *> TvxQueryParametersTransformer::GetGroups(TvxParameterValue *AValue)
{
    QList<TvxParametersGroup *> result;
    const int count = fGroups->Count();
    for (int i = 0; i < count; ++i) {
        TvxParametersGroup *group = fGroups->GetItem(i);
        // One value can cover parameters in several groups, and all of those groups are returned.
        // The break keeps a group from being listed twice when it holds two parameters of the
        // value.
        for (int k = 0; k < AValue->Count(); ++k)
            if (group->Contains(AValue->GetItem(k))) {
                result << group;
                break;
            }
    }
    return result;
}

QList<TvxParameterValue *> TvxQueryParametersTransformer::GetValues(TvxParametersGroup *AGroup)
{
    QList<TvxParameterValue *> result;
    const int count = fValues->Count();
    for (int i = 0; i < count; ++i) {
        TvxParameterValue *value = fValues->GetItem(i);
        // The reverse of GetGroups, matched the same way: a value is listed once, however many of
        // its parameters the group contains.
        for (int k = 0; k < AGroup->Count(); ++k)
            if (value->Contains(AGroup->GetItem(k))) {
                result << value;
                break;
            }
    }
    return result;
}

bool TvxQueryParametersTransformer::HasIncompleteValues(TvxParametersGroup *AGroup)
{
    // A single empty value is enough, so with RemoveUnassignedParameters on, a group with one
    // filled and one empty value is removed whole.
    for (TvxParameterValue *value : GetValues(AGroup))
        if (value->IsEmpty())
            return true;
    return false;
}

std::unique_ptr<TvxParameterValuesApplicator> TvxQueryParametersTransformer::MakeApplicator()
{
    // Must come first: it brings both the tree and fNodesMap up to date. The applicator only
    // borrows them along with the values, so it should be used at once, as the methods below do,
    // and not kept across a rebuild.
    TSQLSubSelectStatement *tree = ResultAst();
    VX_ASSERT_MSG(tree != nullptr, QStringLiteral("vxQBBase: the transformer has no query"));
    return std::make_unique<TvxParameterValuesApplicator>(tree, fValues.get(), &fNodesMap, fMetadataProvider);
}

void TvxQueryParametersTransformer::CreateSqlAndParams(QString &ASql, vxplatform::TParams &AParams)
{
    MakeApplicator()->CreateSqlAndParams(ASql, AParams);
}

void TvxQueryParametersTransformer::CreateSqlAndParams(std::unique_ptr<TastNodeBase> &ATree,
                                                       vxplatform::TParams &AParams)
{
    MakeApplicator()->CreateSqlAndParams(ATree, AParams);
}

std::unique_ptr<vxplatform::TDataSet> TvxQueryParametersTransformer::CreateSQLDataset(QObject *AConnection, bool AUniDirectional,
                                                            bool AReadOnly)
{
    return MakeApplicator()->CreateSQLDataset(AConnection, AUniDirectional, AReadOnly);
}

std::unique_ptr<vxplatform::TDataSet> TvxQueryParametersTransformer::CreateSQLDataset(bool AUniDirectional, bool AReadOnly)
{
    return MakeApplicator()->CreateSQLDataset(AUniDirectional, AReadOnly);
}
