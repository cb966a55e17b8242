/*
 * Binds the names in a parsed query: columns and object references to FROM sources, FROM sources
 * to common table expressions or catalog objects, and parameters to the column they are compared
 * with. Run first unbinds old references, then starts a tree walk in which GetChildren fixes the
 * visiting order and AfterChildren does the binding. A column can bind only to sources already in
 * the FROM list, so that order matters. The parameters of one walk share the CTE and FROM lists,
 * which act as stacks: statements and blocks cut them back when they end.
 */
#include "core/vxQueryFixup.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLogical.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataContextBridge.h"
#include "metadata/vxMetadataObjects.h"
#include "platform/Exception.h"

using namespace vxplatform;

// ---------------------------------------------------------------------------
// Parameter groups

namespace {

// Shared by the whole process, so that groups from different walks do not get the same number
// until the 32-bit counter wraps.
std::atomic<std::int32_t> gParamGroupCounter{0};

} // namespace

// Gives a fresh group number; the counter starts at 0, so the first call returns 1.
int GetNextParamGroup()
{
    // Relaxed order is enough: the atomic add alone makes concurrent callers get different
    // numbers, and no other data is published through the counter.
    return gParamGroupCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

// ---------------------------------------------------------------------------
// Small helpers

template <class T>
T *As(TastNodeBase *ANode)
{
    // A nil node gives nil, so callers pass optional children without testing them first.
    return dynamic_cast<T *>(ANode);
}

template <class T>
bool Is(const TastNodeBase *ANode)
{
    return ANode && dynamic_cast<const T *>(ANode) != nullptr;
}

// Which of the classes TClasses a node is, tested in their order: the
// position of the first class that the node's class is or derives from, and
// Count for none and for nil. Every node class has a class record whose
// parent is its C++ base, so the answer is that of a dynamic_cast to each
// class in turn; it is found once per class record and kept. The walk asks
// this of every node several times, where a chain of dynamic_casts would
// cost a type-info search per class.
template <class... TClasses>
class TClassSwitch
{
public:
    // Doubles as the answer "none of these", so a switch over the positions handles it in its
    // default branch.
    static constexpr int Count = sizeof...(TClasses);
    // The answer is kept in a byte as answer plus one. The largest answer is Count itself, so
    // Count + 1 must still fit in 255.
    static_assert(Count < 255);

    // Callers list derived classes before their bases: the first match wins, and a base placed
    // earlier would take the nodes of its derived classes.
    static int Of(const TastNodeBase *ANode)
    {
        const int found = Lookup(ANode);
#ifndef NDEBUG
        // Catches a node class whose record names a parent other than its C++ base; the
        // static_cast in Known relies on the two agreeing.
        VX_ASSERT_MSG(found == ByCast(ANode), QStringLiteral("A node class's record does not follow its C++ base"));
#endif
        return found;
    }

private:
    // Class records numbered beyond this are answered without keeping.
    static constexpr std::size_t kKept = 1024;

    // Reads the kept answer for the node's class and works it out on the first request. A class
    // matching position 2 is stored as 3 and read back as 3 - 1 = 2.
    static int Lookup(const TastNodeBase *ANode)
    {
        if (!ANode)
            return Count;
        const TastNodeClass &type = ANode->ClassType();
        const auto index = static_cast<std::size_t>(type.Index());
        // The index must be checked before the table is touched; classes past the end are searched
        // again on each call.
        if (index >= kKept) [[unlikely]]
            return Find(type);
        // Relaxed order suffices because the byte is the whole answer and guards no other memory.
        const std::uint8_t kept = sKept[index].load(std::memory_order_relaxed);
        if (kept) [[likely]]
            return kept - 1;
        // Two threads may both get here for one class. They compute the same value, so whichever
        // store comes last changes nothing.
        const int found = Find(type);
        sKept[index].store(static_cast<std::uint8_t>(found + 1), std::memory_order_relaxed);
        return found;
    }

#ifndef NDEBUG
    // The answer of the dynamic_casts the switch stands for (Debug builds
    // check every answer against it).
    static int ByCast(const TastNodeBase *ANode)
    {
        // The fold over the comma operator runs left to right. Once found differs from Count the
        // cast is skipped, which keeps the first match rather than the last.
        int position = 0;
        int found = Count;
        ((found == Count && dynamic_cast<const TClasses *>(ANode) ? found = position : 0, ++position), ...);
        return found;
    }
#endif

    // Answers from the class record alone, without a node, which is why the result can be kept per
    // class.
    static int Find(const TastNodeClass &AType)
    {
        int position = 0;
        int found = Count;
        ((found == Count && AType.InheritsFrom(TClasses::StaticClass()) ? found = position : 0, ++position), ...);
        return found;
    }

    // Per class record: 0 while not found yet, else the answer plus one
    // (threads that find it at once store the same value).
    static inline std::atomic<std::uint8_t> sKept[kKept];
};

// A node of a class a switch found: the cast is known to hold.
template <class T>
T *Known(TastNodeBase *ANode)
{
    // Nothing is checked here. Call it only after a TClassSwitch has answered with T or with a
    // class derived from T.
    return static_cast<T *>(ANode);
}

// An entry of a scope's list of FROM sources, with the kind of source it is.
struct TScopeSource
{
    TSQLFromSource *Source = nullptr; // nil for an entry that is no FROM source
    // At most one of Object and Function is set, and then it points to the same node as Source.
    // Both stay nil for other sources.
    TSQLFromObject *Object = nullptr;
    TSQLFromFunction *Function = nullptr;
};

// Sorts a list entry once so that the binding loops need no casts of their own. Objects and
// functions are tested before TSQLFromSource, which would otherwise match them too.
TScopeSource ScopeSource(TastNodeBase *ANode)
{
    switch (TClassSwitch<TSQLFromObject, TSQLFromFunction, TSQLFromSource>::Of(ANode)) {
    case 0:
        return {Known<TSQLFromSource>(ANode), Known<TSQLFromObject>(ANode), nullptr};
    case 1:
        return {Known<TSQLFromSource>(ANode), nullptr, Known<TSQLFromFunction>(ANode)};
    case 2:
        return {Known<TSQLFromSource>(ANode), nullptr, nullptr};
    default:
        return {};
    }
}

// The token as an identifier, or nil.
TastTokenIdentifier *FixupIdentifier(TastToken *AToken)
{
    // A nil token answers Count, which is 1 here, and so ends up as nil.
    return TClassSwitch<TastTokenIdentifier>::Of(AToken) == 0 ? Known<TastTokenIdentifier>(AToken) : nullptr;
}

// Unchecked cast: it holds because CreateParam and Run hand this walk parameters of this class
// only. Nil stays nil.
TvxPrepareAndFixupParam *FixupParam(TastNodeVisitorParam *AParam)
{
    return static_cast<TvxPrepareAndFixupParam *>(AParam);
}

// The outermost part of a name (nil without parts).
TastToken *Prefix(TSQLQualifiedName *AName)
{
    // Parts are stored innermost first, so the outermost is the last one: for d.s.x the count is 3
    // and Items(2) is d.
    return AName->Count() > 0 ? AName->Items(AName->Count() - 1) : nullptr;
}

// Nil also when the outermost part is a token other than an identifier; the prefix comparisons in
// BindColumn are then skipped.
TastTokenIdentifier *PrefixIdentifier(TSQLQualifiedName *AName)
{
    return FixupIdentifier(Prefix(AName));
}

// The innermost part of a name (nil without parts).
TastToken *Innermost(TSQLQualifiedName *AName)
{
    return AName && AName->Count() > 0 ? AName->Items(0) : nullptr;
}

// The token is read through the source's alias expression, so HasAlias has to be asked first.
TastTokenIdentifier *AliasToken(TSQLFromSource *ASource)
{
    return ASource->HasAlias() ? ASource->Alias->Alias.get() : nullptr;
}

// The catalog object of a source when it has a non-empty alternate name.
TvxMetadataObject *ObjectWithAltName(TSQLFromSource *ASource)
{
    // Both the text and the identifier token must be present, because BindColumn compares the
    // token in its first search and the text in its second.
    TvxMetadataObject *object = ASource->MetadataObject();
    return object && !object->AltName().isEmpty() && object->AltNameId() ? object : nullptr;
}

// Removes up to ACount outer parts; the column's own name always stays.
void RemovePrefixes(TSQLQualifiedName *AName, int ACount)
{
    // With s.t.col and ACount 5 two parts go and col remains. A count of zero or less, possible
    // after a link's parts were subtracted, removes nothing.
    for (int i = 0; i < ACount && AName->Count() > 1; ++i)
        AName->RemoveFirstPrefix();
}

void DropDBLink(TSQLQualifiedName *AName)
{
    AName->DBLink.Set(nullptr);
}

// The field takes the name an alias expression gives: an identifier as a
// token, any other token by its text; no token leaves the name empty.
template <class F>
void SetFieldNameAlias(F *AField, TSQLAliasExpression *AAlias)
{
    // Decided at compile time: a field class with its own SetNameAlias uses it, and the other
    // branch does the same by hand.
    if constexpr (requires { AField->SetNameAlias(AAlias); }) {
        AField->SetNameAlias(AAlias);
    } else {
        // Emptied first, so the early return for a missing alias leaves no old name behind.
        AField->SetNameStr(QString());
        if (!AAlias || !AAlias->Alias)
            return;
        if (auto *identifier = dynamic_cast<TastTokenIdentifier *>(AAlias->Alias.get()))
            AField->SetNameToken(identifier);
        else
            AField->SetNameStr(AAlias->Alias->Token());
    }
}

// Strips enclosing brackets.
TSQLExpressionItem *Strip(TSQLExpressionItem *AExpression)
{
    // Loops because brackets nest: ((x)) takes two rounds. Empty brackets and a nil expression
    // both end in nil, which callers must expect.
    while (TClassSwitch<TSQLExpressionBrackets>::Of(AExpression) == 0)
        AExpression = Known<TSQLExpressionBrackets>(AExpression)->LExpression;
    return AExpression;
}

// Moves ANode to the front (or the end) of AList; the node must be a child.
void MoveChild(TastNodesList &AList, TastNodeBase *ANode, bool AToFront)
{
    // The list holds plain pointers, so moving an entry neither frees nor copies the node.
    const qsizetype index = AList.indexOf(ANode);
    VX_ASSERT_MSG(index >= 0, QStringLiteral("vxQueryFixup: the child to move is not among the children"));
    AList.removeAt(index);
    if (AToFront)
        AList.prepend(ANode);
    else
        AList.append(ANode);
}

// Moves ANodes to the front of AList in their order, the other children
// keeping theirs: what MoveChild to the front does for each node from the
// last to the first, in one pass.
void MoveChildrenToFront(TastNodesList &AList, const TastNodesList &ANodes)
{
    // The set gives a quick membership test, so long lists are handled in one pass instead of one
    // search per moved node.
    QSet<TastNodeBase *> moving;
    moving.reserve(ANodes.size());
    for (TastNodeBase *node : ANodes)
        moving.insert(node);
    // A smaller set than list means duplicates, which the single pass below cannot express.
    if (moving.size() != ANodes.size()) {
        // A node listed twice: moved as many times.
        for (qsizetype i = ANodes.size() - 1; i >= 0; --i)
            MoveChild(AList, ANodes.at(i), true);
        return;
    }
    // The result is built aside: ANodes first, then the remaining children. For children [x, a, b]
    // and nodes [b, a] it becomes [b, a, x].
    TastNodesList moved;
    moved.reserve(AList.size());
    moved.append(ANodes);
    // Removing a node from the set succeeds once, so a second occurrence of the same child keeps
    // its place among the others.
    for (TastNodeBase *child : AList)
        if (!moving.remove(child)) // the first occurrence moves
            moved.append(child);
    // Whatever is left in the set was never met among the children.
    VX_ASSERT_MSG(moving.isEmpty(), QStringLiteral("vxQueryFixup: the child to move is not among the children"));
    AList.swap(moved);
}

// The SQL text of a node written with the context's builder for the server.
QString ServerText(TastNode *ANode)
{
    // Annotate passes parts that may be absent; they become an empty text.
    if (!ANode)
        return QString();
    return ANode->SimpleSQL(ANode->SQLContext()->SQLBuilderExpressionForServer());
}

// The sources of a FROM group in order, nested groups walked where they stand.
void CollectGroupSources(TSQLFromGroup *AGroup, QList<TSQLFromSource *> &AList)
{
    // Nested groups are replaced by their members: (a, (b, c), d) gives a, b, c, d. The order
    // matters because it becomes the column order of SELECT *.
    for (int i = 0; i < AGroup->Count(); ++i) {
        TSQLFromSource *source = AGroup->Items(i);
        if (auto *group = dynamic_cast<TSQLFromGroup *>(source))
            CollectGroupSources(group, AList);
        else if (source)
            AList.append(source);
    }
}

// Appends copies of every field of ASource that is not a virtual
// calculated field.
void AddSourceFields(TSQLFromSource *ASource, TvxMetadataFieldsList *AResult)
{
    // Works on copies, so a later rename in the result leaves the source's own fields as they are.
    // A source without a field list adds nothing.
    TvxMetadataFieldsList *fields = ASource->FieldsList();
    if (!fields)
        return;
    for (int i = 0; i < fields->Count(); ++i) {
        TvxMetadataField *field = fields->Items(i);
        if (field->IsVirtualCalculatedField())
            continue;
        AResult->Add()->Assign(field);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TvxPrepareAndFixupParam

TvxPrepareAndFixupParam::TvxPrepareAndFixupParam(TvxPrepareAndFixupParam *AParentParam, TastNodeBase *ANode)
    : ParentParam(AParentParam), Node(ANode)
{
    // A child parameter points to its parent's lists instead of copying them, so a source added
    // deep in the tree is seen by nodes visited later. The parameter group is copied, so a new
    // group in one operand stays inside that operand.
    if (AParentParam) {
        CTEItems = AParentParam->CTEItems;
        FROMItems = AParentParam->FROMItems;
        ParamGroup = AParentParam->ParamGroup;
    } else {
        CreateLists();
    }
}

// Leaving a scope is tied to the parameter's lifetime: its sources and common table expressions
// disappear when it is destroyed, also when an exception unwinds the walk.
TvxPrepareAndFixupParam::~TvxPrepareAndFixupParam()
{
    if (fCountersStored)
        RestoreCounters();
}

// Needed by a parameter without a parent; its descendants borrow these lists, so it must outlive
// them.
void TvxPrepareAndFixupParam::CreateLists()
{
    fOwnCTEItems = std::make_unique<TastNodesList>();
    fOwnFROMItems = std::make_unique<TastNodesList>();
    CTEItems = fOwnCTEItems.get();
    FROMItems = fOwnFROMItems.get();
    fListsOwner = true;
}

// Marks the start of a scope. If 3 sources are listed on entry and the scope adds 2,
// RestoreCounters cuts the list from 5 back to 3. IsAmbiguousColumn also reads these lengths to
// tell scopes apart.
void TvxPrepareAndFixupParam::SaveCounters()
{
    fCountersStored = true;
    CTEItemsCount = static_cast<int>(CTEItems->size());
    FROMItemsCount = static_cast<int>(FROMItems->size());
}

// Only ever shortens: resizing a list that is already shorter would pad it with nil entries.
void TvxPrepareAndFixupParam::RestoreCounters()
{
    if (CTEItems->size() > CTEItemsCount)
        CTEItems->resize(CTEItemsCount);
    if (FROMItems->size() > FROMItemsCount)
        FROMItems->resize(FROMItemsCount);
}

// Collects the select items that GROUP BY or ORDER BY may name by alias. The list is created even
// when it stays empty, and its presence tells PrepareParam that alias lookup is on. Child
// parameters do not inherit it, so it serves direct children.
void TvxPrepareAndFixupParam::LoadExpressionAliases(TSQLSelectItems *ASelectList)
{
    VX_ASSERT_MSG(!AliasedSelectItems, QStringLiteral("vxQueryFixup: aliases are loaded already"));
    VX_ASSERT_MSG(Node != nullptr, QStringLiteral("vxQueryFixup: the parameter has no node"));
    AliasedSelectItems = std::make_unique<QList<TSQLSelectItemExpression *>>();
    for (int i = 0; i < ASelectList->Count(); ++i) {
        auto *item = dynamic_cast<TSQLSelectItemExpression *>(ASelectList->Items(i));
        // IsAliasReference casts these alias tokens without a check, so anything but an identifier
        // must be kept out here.
        if (item && item->Alias && Is<TastTokenIdentifier>(item->Alias->Alias.get()))
            AliasedSelectItems->append(item);
    }
}

// Parameters created below this one afterwards copy the new number.
void TvxPrepareAndFixupParam::BeginParamGroup()
{
    ParamGroup = GetNextParamGroup();
}

// ---------------------------------------------------------------------------
// TvxPrepareAndFixupVisitor

namespace {

// The select list whose aliases GROUP BY and ORDER BY of AParent may name:
// the block's own, or that of the only block of a statement.
TSQLSelectItems *AliasSource(TastNodeBase *AParent)
{
    // A block may have no select list, so the result can be nil here as well.
    if (auto *block = As<TSQLSubQuerySelectExpression>(AParent))
        return block->SelectItems;
    // With several blocks, as in a union, there is no single select list to look in, so no aliases
    // are offered.
    auto *statement = As<TSQLSubSelectStatement>(AParent);
    if (!statement || Is<TSQLSubSelectStatementProxy>(statement) || statement->Count() != 1)
        return nullptr;
    auto *block = As<TSQLSubQuerySelectExpression>(statement->Items(0));
    return block ? block->SelectItems.get() : nullptr;
}

// A one-part identifier column naming an alias of the loaded select items
// (searched from the last to the first).
bool IsAliasReference(TSQLExpressionColumn *AColumn, TvxPrepareAndFixupParam *AAliases)
{
    // A qualified name such as t.x has more than one part and is therefore always treated as a
    // column.
    TSQLObjectColumn *column = AColumn->Column;
    if (!column || column->Count() != 1 || !AAliases->AliasedSelectItems)
        return false;
    auto *name = FixupIdentifier(column->Items(0));
    if (!name)
        return false;
    TvxBaseSQLContext *context = AColumn->SQLContext();
    const QList<TSQLSelectItemExpression *> &items = *AAliases->AliasedSelectItems;
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        // The cast relies on LoadExpressionAliases having kept identifier aliases only.
        auto *alias = static_cast<TastTokenIdentifier *>(items.at(i)->Alias->Alias.get());
        if (context->IsIdentifiersEqual(alias, name))
            return true;
    }
    return false;
}

} // namespace

TvxPrepareAndFixupVisitor::TvxPrepareAndFixupVisitor(QObject *AConnection) : fConnection(AConnection) {}

TvxPrepareAndFixupVisitor::~TvxPrepareAndFixupVisitor() = default;

// Nil when the context has no metadata provider.
QObject *TvxPrepareAndFixupVisitor::DefaultConnection(TvxBaseSQLContext *ASQLContext)
{
    if (TvxBaseMetadataProvider *provider = vxMetadataBridge::MetadataProvider(ASQLContext))
        return provider->Connection();
    return nullptr;
}

// Entry point for a complete tree with nothing in scope around it. Unlike FixupInContext it
// requires a root, a syntax provider and a metadata container.
void TvxPrepareAndFixupVisitor::Fixup(TastNodeBase *ARootNode)
{
    VX_ASSERT_MSG(ARootNode != nullptr, QStringLiteral("vxQueryFixup: no root node"));
    TvxBaseSQLContext *context = ARootNode->SQLContext();
    VX_ASSERT_MSG(context && context->SyntaxProvider(), QStringLiteral("vxQueryFixup: no syntax provider"));
    VX_ASSERT_MSG(context->MetadataContainer() != nullptr,
                  QStringLiteral("vxQueryFixup: no metadata container"));
    Run(ARootNode, nullptr, nullptr);
}

// For a fragment inside a larger query: the given items are in scope from the start, so inner
// names can bind to outer sources. The caller's lists are not changed. A nil root or nil list is
// accepted.
void TvxPrepareAndFixupVisitor::FixupInContext(TastNodeBase *ARootNode, const TastNodesList *ACTEItems,
                                               const TastNodesList *AFROMItems)
{
    Run(ARootNode, ACTEItems, AFROMItems);
}

// Works directly on the caller's FROM list instead of a copy. The list grows during the call and
// has its former length again on return.
void TvxPrepareAndFixupVisitor::FixupInContextInPlace(TastNodeBase *ARootNode, const TastNodesList *ACTEItems,
                                                      TastNodesList &AFROMItems)
{
    Run(ARootNode, ACTEItems, nullptr, &AFROMItems);
}

// Unbinds the tree, seeds the root parameter with the outer scope and starts the walk. The
// unbinding must come first, since BindColumn and BindDatabaseObject skip references that already
// have a source.
void TvxPrepareAndFixupVisitor::Run(TastNodeBase *ARootNode, const TastNodesList *ACTEItems,
                                    const TastNodesList *AFROMItems, TastNodesList *AFROMItemsInPlace)
{
    if (!ARootNode)
        return;
    // Every reference below the root is unbound first (sub-query proxies
    // are leaves).
    {
        using TKind = TClassSwitch<TSQLDatabaseObject, TSQLObjectColumn>;
        // An explicit stack instead of recursion, so deep trees do not use up the call stack. The
        // order does not matter, as each node is reset on its own.
        TastNodesList pending{ARootNode};
        TastNodesList children;
        while (!pending.isEmpty()) {
            TastNodeBase *node = pending.takeLast();
            switch (TKind::Of(node)) {
            case 0:
                Known<TSQLDatabaseObject>(node)->Datasource = nullptr;
                break;
            case 1: {
                auto *column = Known<TSQLObjectColumn>(node);
                column->Datasource = nullptr;
                column->Ambiguous = false;
                break;
            }
            default:
                break;
            }
            children.clear();
            node->GetMyChildren(children);
            pending.append(children);
        }
    }

    // Without a parent the root makes its own lists, and the parameters below it point to them. It
    // saves no counters, so seeded items stay for the whole walk.
    TvxPrepareAndFixupParam root(nullptr, ARootNode);
    if (ACTEItems)
        root.AddCTEItemsFrom(*ACTEItems);
    if (AFROMItems)
        root.AddFROMItemsFrom(*AFROMItems);
    // A list given in place only grows at its end while the walk runs (the
    // scopes cut it back to their own lengths); its own items stay.
    struct TInPlace
    {
        TastNodesList *List;
        qsizetype Count;
        // Runs on an exception too, so the caller's list never keeps sources of an aborted walk.
        ~TInPlace()
        {
            if (List && List->size() > Count)
                List->resize(Count);
        }
    } inPlace{AFROMItemsInPlace, AFROMItemsInPlace ? AFROMItemsInPlace->size() : 0};
    // Has to happen before Visit, because each child parameter copies this pointer when it is
    // created.
    if (AFROMItemsInPlace)
        root.FROMItems = AFROMItemsInPlace;
    Visit(ARootNode, &root);
}

// --- CreateParam

TastNodeVisitorParam *TvxPrepareAndFixupVisitor::CreateParam(TastNodeBase *ANode, TastNodeBase *AParent,
                                                             TastNodeVisitorParam *AParentParam)
{
    // The caller takes over the returned parameter. If preparing it throws, the result is nil and
    // the node's scope setup is lost; AfterChildren and the methods it calls accept nil and then
    // leave columns unbound.
    TvxPrepareAndFixupParam *parentParam = FixupParam(AParentParam);
    auto param = std::make_unique<TvxPrepareAndFixupParam>(parentParam, ANode);
    try {
        PrepareParam(param.get(), ANode, AParent, parentParam);
    } catch (...) {
        // The node is visited without a parameter.
        return nullptr;
    }
    return param.release();
}

// Does what must be in place before the node's children are visited: scope marks, sources of FROM
// names, and the aliases that GROUP BY and ORDER BY may use.
void TvxPrepareAndFixupVisitor::PrepareParam(TvxPrepareAndFixupParam *AParam, TastNodeBase *ANode,
                                             TastNodeBase *AParent, TvxPrepareAndFixupParam *AParentParam)
{
    // The values are the positions in TKind below; change both lists together.
    enum
    {
        kStatement,
        kBlock,
        kGroup,
        kObject,
        kFunction,
        kSource,
        kGroupBy,
        kColumn,
        kOrderBy,
        kOrderByItem
    };
    using TKind = TClassSwitch<TSQLSubSelectStatement, TSQLSubQuerySelectExpression, TSQLFromGroup, TSQLFromObject,
                               TSQLFromFunction, TSQLFromSource, TSQLGroupByList, TSQLExpressionColumn,
                               TSQLOrderByClause, TSQLOrderByItem>;
    // Without a provider the alias features count as unsupported, and names in GROUP BY and ORDER
    // BY bind as ordinary columns.
    TvxBaseSyntaxProvider *provider = ANode->SQLContext() ? ANode->SQLContext()->SyntaxProvider() : nullptr;
    switch (TKind::Of(ANode)) {
    case kStatement:
    case kBlock:
        // Opens a scope: whatever the children add to the lists is dropped when this parameter is
        // destroyed.
        AParam->SaveCounters();
        break;
    case kObject:
        // The name is itself a database object and will be visited as a child. With its source
        // already set BindDatabaseObject skips it; otherwise it could bind to another source and
        // be cleared.
        if (auto *object = Known<TSQLFromObject>(ANode); object->FromObj)
            object->FromObj->Datasource = object;
        break;
    case kFunction:
        // Set early for the same reason as the name of a FROM object.
        if (auto *function = Known<TSQLFromFunction>(ANode); function->Name)
            function->Name->Datasource = function;
        break;
    // The aliases go on the parameter of the GROUP BY list, where the columns directly below find
    // them.
    case kGroupBy:
        if (provider && provider->IsSupportGroupByAlias())
            if (TSQLSelectItems *items = AliasSource(AParent))
                AParam->LoadExpressionAliases(items);
        break;
    case kColumn:
        // Holds for direct children of GROUP BY only. In GROUP BY a + b the parent of a is the
        // operator, whose parameter has no alias list, so a binds as a column.
        if (provider && provider->IsSupportGroupByAlias() && AParentParam && AParentParam->AliasedSelectItems) {
            auto *column = Known<TSQLExpressionColumn>(ANode);
            VX_ASSERT_MSG(Is<TSQLGroupByList>(AParent),
                          QStringLiteral("vxQueryFixup: a group-by alias outside GROUP BY"));
            // Remembers the reference so that BindColumn leaves it as written, even when a source
            // has a column of the same name.
            if (IsAliasReference(column, AParentParam))
                fGroupByAlias.insert(column->Column.get());
        }
        break;
    // Here the parent can be a block or a whole statement; AliasSource handles both.
    case kOrderBy:
        if (provider && provider->IsSupportOrderByAlias())
            if (TSQLSelectItems *items = AliasSource(AParent))
                AParam->LoadExpressionAliases(items);
        break;
    case kOrderByItem:
        // The test sits on the ORDER BY item because the item, not the column, is the direct child
        // of the clause.
        if (provider && provider->IsSupportOrderByAlias() && AParentParam && AParentParam->AliasedSelectItems) {
            auto *item = Known<TSQLOrderByItem>(ANode);
            VX_ASSERT_MSG(Is<TSQLOrderByClause>(AParent),
                          QStringLiteral("vxQueryFixup: an order-by alias outside ORDER BY"));
            // Only a bare column is an alias reference: (x) is a column.
            auto *column = As<TSQLExpressionColumn>(item->Expression.get());
            if (column && IsAliasReference(column, AParentParam))
                fOrderByAlias.insert(column->Column.get());
        }
        break;
    default: // FROM groups and other sources, and any other node
        break;
    }
}

// --- BeforeChildren

void TvxPrepareAndFixupVisitor::BeforeChildren(TastNodeBase *, TastNodeVisitorParam *AParam, TastNodeBase *AParent,
                                               TastNodeVisitorParam *)
{
    // Every operand of an AND or OR group starts a parameter group of its own.
    using TLogical = TClassSwitch<TSQLExpressionAnd, TSQLExpressionOr>;
    // For a = :x AND b = :y the two comparisons get different numbers, and each parameter inherits
    // that of its comparison. The parent is tested, not the node, so the number changes once per
    // operand.
    if (AParam && TLogical::Of(AParent) != TLogical::Count)
        FixupParam(AParam)->BeginParamGroup();
}

// --- GetChildren

TSQLWithClauseItem *TvxPrepareAndFixupVisitor::FindEnclosingCTE(TvxPrepareAndFixupParam *AParam)
{
    // Climbs from a block to the WITH item whose own query it belongs to. Only sub-query
    // expressions may lie between; any other node on the way, such as a FROM source, ends the
    // search with nil, so blocks nested there are not split into two passes.
    VX_ASSERT_MSG(AParam && Is<TSQLSubQuerySelectExpression>(AParam->Node),
                  QStringLiteral("vxQueryFixup: the search for a common table expression starts at a SELECT block"));
    for (TvxPrepareAndFixupParam *p = AParam; p; p = p->ParentParam) {
        if (auto *item = As<TSQLWithClauseItem>(p->Node))
            return item;
        if (!Is<TSQLSubQueryExpression>(p->Node))
            return nullptr;
    }
    return nullptr;
}

TastNodesList *TvxPrepareAndFixupVisitor::GetChildren(TastNodeBase *ANode, TastNodeVisitorParam *AParam,
                                                      TastNodeBase *AParent, TastNodeVisitorParam *AParentParam)
{
    // Holds the base class's list until it is released to the caller at the end, so an exception
    // in between does not leak it.
    std::unique_ptr<TastNodesList> result(TastNodeVisitor::GetChildren(ANode, AParam, AParent, AParentParam));
    TastNodesList &children = *result;

    // Positions in TKind below; groups come before the general source class, which would also
    // match them.
    enum
    {
        kStatement,
        kBlock,
        kWith,
        kGroup,
        kSource
    };
    using TKind =
        TClassSwitch<TSQLSubSelectStatement, TSQLSubQuerySelectExpression, TSQLWithClause, TSQLFromGroup, TSQLFromSource>;
    switch (const int kind = TKind::Of(ANode)) {
    case kStatement: {
        // ORDER BY first, then WITH, then the rest.
        auto *statement = Known<TSQLSubSelectStatement>(ANode);
        // Both moves go to the very front, so the later one wins: [WITH, body, ORDER BY] stays as
        // it is after the first and becomes [ORDER BY, WITH, body] after the second. Swapping the
        // two would put WITH first.
        if (statement->WithClause)
            MoveChild(children, statement->WithClause, true);
        if (statement->OrderBy)
            MoveChild(children, statement->OrderBy, true);
        break;
    }
    case kBlock: {
        // FROM first, ORDER BY last.
        auto *block = Known<TSQLSubQuerySelectExpression>(ANode);
        // The other clauses can bind their columns only when the sources are already in the list.
        if (block->From)
            MoveChild(children, block->From, true);
        if (block->OrderBy)
            MoveChild(children, block->OrderBy, false);
        // A recursive common table expression is bound in two passes: its
        // first block in the first, the others (which may name the
        // expression itself) in the second.
        if (AParam) {
            // The item enters the processed set at the end of its first visit, and that tells the
            // two passes apart.
            if (TSQLWithClauseItem *item = FindEnclosingCTE(FixupParam(AParam))) {
                TSQLSubQuerySelectExpression *first = item->SubQuery ? item->SubQuery->FirstUnionSubQuery() : nullptr;
                const bool processed = fWithClauseItemsList.contains(item);
                // In the first pass processed is false, so the first block (false == true) keeps
                // its children and the others (false == false) lose them. In the second pass
                // processed is true and the outcome is reversed.
                if (processed == (block == first))
                    children.clear();
            }
        }
        break;
    }
    case kWith: {
        // Every item twice: all first visits before all second visits.
        auto *with = Known<TSQLWithClause>(ANode);
        // For items c1 and c2 the children become c1, c2, c1, c2. By the second round both are in
        // the CTE list, so a later block can name its own item or one declared after it.
        if (with->Count() > 0) {
            TastNodesList items;
            items.reserve(with->Count());
            for (int i = 0; i < with->Count(); ++i)
                items.append(with->Items(i));
            MoveChildrenToFront(children, items);
            for (int i = 0; i < with->Count(); ++i)
                children.append(with->Items(i));
        }
        break;
    }
    case kGroup:
    case kSource: {
        auto *source = Known<TSQLFromSource>(ANode);
        // The set is filled in AfterChildren, so the first visit of a source finds it absent and
        // the second finds it present.
        if (!fFromSourcesList.contains(source)) {
            // First visit: the source is bound without its ON condition.
            if (source->JoinOn)
                children.removeOne(source->JoinOn.get());
            // Only a group doubles its members; this is where their second visits come from.
            if (auto *group = kind == kGroup ? Known<TSQLFromGroup>(source) : nullptr; group && group->Count() > 0) {
                TastNodesList items;
                items.reserve(group->Count());
                for (int i = 0; i < group->Count(); ++i)
                    items.append(group->Items(i));
                // Puts the members first and in their written order, which is also the order in
                // which they enter the FROM list.
                MoveChildrenToFront(children, items);
                TastNodesList doubled;
                doubled.reserve(children.size() + group->Count());
                // Each source is repeated right after itself: a, b becomes a, a, b, b. The ON
                // condition of b is thus visited when a and b are listed but a following source is
                // not. Nested groups count as sources and are repeated too.
                for (TastNodeBase *child : children) {
                    doubled.append(child);
                    if (TClassSwitch<TSQLFromSource>::Of(child) == 0)
                        doubled.append(child);
                }
                children.swap(doubled);
            }
        } else {
            // Second visit: only the ON condition, which now sees the source.
            children.clear();
            if (source->JoinOn)
                children.append(source->JoinOn.get());
        }
        break;
    }
    default:
        break;
    }
    return result.release();
}

// --- AfterChildren

void TvxPrepareAndFixupVisitor::AfterChildren(TastNodeBase *ANode, TastNodeVisitorParam *AParam, TastNodeBase *,
                                              TastNodeVisitorParam *)
{
    // Positions in TKind below. Specific FROM classes precede the general source class, so kSource
    // means a source of none of the three kinds before it.
    enum
    {
        kStatement,
        kBlock,
        kWithItem,
        kObject,
        kFunction,
        kGroup,
        kSource,
        kColumn,
        kDatabaseObject,
        kBinary,
        kBetween,
        kLike,
        kInSet,
        kParameter
    };
    // (FROM objects, functions and groups are FROM sources.)
    using TKind = TClassSwitch<TSQLSubSelectStatement, TSQLSubQuerySelectExpression, TSQLWithClauseItem,
                               TSQLFromObject, TSQLFromFunction, TSQLFromGroup, TSQLFromSource, TSQLObjectColumn,
                               TSQLDatabaseObject, TSQLExpressionOperatorBinary, TSQLExpressionBetween,
                               TSQLExpressionLikeTemplate, TSQLExpressionInSet, TSQLExpressionParameter>;
    TvxPrepareAndFixupParam *param = FixupParam(AParam);
    switch (const int kind = TKind::Of(ANode)) {
    case kStatement:
        break;
    case kBlock:
        // The children have been visited by now, so the select items' columns already have their
        // sources.
        CalcBlockFields(Known<TSQLSubQuerySelectExpression>(ANode));
        break;
    case kWithItem: {
        auto *item = Known<TSQLWithClauseItem>(ANode);
        // Calculated once, on the first visit; the second visit only binds the remaining blocks.
        if (!fWithClauseItemsList.contains(item)) {
            // Switches GetChildren to the second pass for the blocks of this item.
            fWithClauseItemsList.insert(item);
            // The columns must be known before the item is offered in the list, because FROM
            // objects that name it take effect from then on.
            CalcCTEFields(item);
            // The list is shared and this parameter has no saved counters, so the item stays
            // visible to its siblings until the enclosing statement or block ends.
            if (param)
                param->AddCTEItem(item);
        }
        break;
    }
    case kObject:
    case kFunction:
    case kGroup:
    case kSource: {
        auto *source = Known<TSQLFromSource>(ANode);
        // The second visit served the ON condition alone. Going on would put the source into the
        // FROM list twice.
        if (fFromSourcesList.contains(source))
            return;
        if (kind == kObject)
            BindFromObject(Known<TSQLFromObject>(source), param);
        else if (kind == kFunction)
            BindFromFunction(Known<TSQLFromFunction>(source), param);
        else if (kind != kGroup)
            CalcSourceFields(source, param);
        // A group is not listed itself: its members were added during their own visits.
        if (param && kind != kGroup)
            param->AddFROMItem(source);
        // From now on GetChildren returns just the ON condition for this source.
        fFromSourcesList.insert(source);
        break;
    }
    case kColumn:
        BindColumn(Known<TSQLObjectColumn>(ANode), param);
        break;
    case kDatabaseObject:
        BindDatabaseObject(Known<TSQLDatabaseObject>(ANode), param);
        break;
    // These run after their operands, so the column being compared is already bound when its
    // source and field are copied to the parameter.
    case kBinary:
    case kBetween:
    case kLike:
    case kInSet:
        AnnotateParameters(ANode, param);
        break;
    case kParameter:
        // Gives a group to parameters that stand in no recognised comparison as well.
        if (param)
            Known<TSQLExpressionParameter>(ANode)->Group = param->ParamGroup;
        break;
    default:
        break;
    }
}

// --- FROM sources

void TvxPrepareAndFixupVisitor::CalcSourceFields(TSQLFromSource *ASource, TvxPrepareAndFixupParam *AParam)
{
    // The lists in scope are passed along so that the source can work out its columns; without a
    // parameter they are nil.
    ASource->CalcFieldsList(AParam ? AParam->CTEItems : nullptr, AParam ? AParam->FROMItems : nullptr, fConnection);
    // Explicit column names rename the columns by position.
    if (TastAliasExpressionsList *names = ASource->ColumnNamesList) {
        TvxMetadataFieldsList *fields = ASource->FieldsList();
        for (int i = 0; i < names->Count(); ++i) {
            // Names beyond the known fields add new ones: (x, y, z) over two fields renames both
            // and adds z. Fields beyond the last name keep theirs.
            TvxMetadataField *field = i < fields->Count() ? fields->Items(i) : fields->Add();
            SetFieldNameAlias(field, names->Items(i));
        }
    }
}

void TvxPrepareAndFixupVisitor::BindFromObject(TSQLFromObject *ASource, TvxPrepareAndFixupParam *AParam)
{
    // Both links are cleared first, so a tree that is fixed up again keeps no result from the
    // earlier run.
    ASource->SetCTEObject(nullptr);
    ASource->SetMetadataObject(nullptr);
    TSQLDatabaseObject *name = ASource->FromObj;
    TvxBaseSQLContext *context = ASource->SQLContext();
    // Stays nil for a qualified name, which therefore is looked up in the catalog by its full name
    // alone.
    TastTokenIdentifier *single =
        name && name->Count() == 1 ? FixupIdentifier(name->Items(0)) : nullptr;

    // A single name may name a common table expression in scope.
    if (single && AParam) {
        // Searched from the end, so an item of an inner WITH hides one of the same name further
        // out.
        for (qsizetype i = AParam->CTEItems->size() - 1; i >= 0; --i) {
            auto *item = As<TSQLWithClauseItem>(AParam->CTEItems->at(i));
            if (item && item->Name && context->CompareIdentifiers(item->Name, single) == 0) {
                ASource->SetCTEObject(item);
                break;
            }
        }
    }
    // A common table expression takes precedence over a catalog object of the same name.
    if (!ASource->CTEObject() && name) {
        if (TvxMetadataContainer *container = context->MetadataContainer()) {
            // The alternate name is tried first, and the full name only when that finds nothing.
            TvxMetadataObject *object = single ? container->FindObjectByAltName(single) : nullptr;
            if (!object)
                object = container->FindObjectByFullName(static_cast<TSQLQualifiedName *>(name));
            ASource->SetMetadataObject(object);
        }
    }
    CalcSourceFields(ASource, AParam);
    if (name)
        name->Datasource = ASource;
}

void TvxPrepareAndFixupVisitor::BindFromFunction(TSQLFromFunction *ASource, TvxPrepareAndFixupParam *AParam)
{
    // Functions have no lookup among common table expressions; only the catalog is searched.
    ASource->SetMetadataObject(nullptr);
    TSQLDatabaseObject *name = ASource->Name;
    TvxBaseSQLContext *context = ASource->SQLContext();
    if (name) {
        if (TvxMetadataContainer *container = context->MetadataContainer()) {
            TvxMetadataObject *object = nullptr;
            if (name->Count() == 1)
                if (auto *single = dynamic_cast<TastTokenIdentifier *>(name->Items(0))) {
                    // The text as the server knows it.
                    QString text = single->Token();
                    // Unquoted Foo is searched as FOO when the provider says the server folds to
                    // upper case, and as foo otherwise or without a provider. A case-sensitive
                    // identifier keeps its text.
                    if (!single->CaseSensitive()) {
                        TvxBaseSyntaxProvider *provider = context->SyntaxProvider();
                        text = provider && provider->IsNonQuotedIdentifiersToUpperCase() ? text.toUpper()
                                                                                          : text.toLower();
                    }
                    object = container->FindObjectByAltName(text, false);
                }
            if (!object)
                object = container->FindObjectByFullName(static_cast<TSQLQualifiedName *>(name));
            ASource->SetMetadataObject(object);
        }
    }
    CalcSourceFields(ASource, AParam);
    if (name)
        name->Datasource = ASource;
}

// --- column references

namespace {

// Whether another source of the scope that ABound belongs to has a column
// named as the unqualified AColumn. The scope's sources are those between
// the list lengths recorded by the enclosing blocks.
bool IsAmbiguousColumn(TSQLObjectColumn *AColumn, TSQLFromSource *ABound, TvxPrepareAndFixupParam *AParam)
{
    // The FROM list holds the sources of all open scopes end to end. The lengths saved by the
    // enclosing statements and blocks are the borders between them.
    const TastNodesList &sources = *AParam->FROMItems;
    const qsizetype index = sources.lastIndexOf(ABound);
    if (index < 0)
        return false;
    qsizetype first = 0;
    qsizetype last = sources.size();
    // Narrows [first, last) around the bound source. With saved lengths 0 and 2 and four sources,
    // a source at index 1 gives [0, 2) and one at index 3 gives [2, 4), so equal names in other
    // scopes do not count.
    for (TvxPrepareAndFixupParam *p = AParam; p; p = p->ParentParam) {
        if (!p->CountersStored())
            continue;
        if (p->FROMItemsCount <= index)
            first = std::max<qsizetype>(first, p->FROMItemsCount);
        else
            last = std::min<qsizetype>(last, p->FROMItemsCount);
    }
    TvxBaseSyntaxProvider *provider = AColumn->SQLContext()->SyntaxProvider();
    for (qsizetype i = first; i < last; ++i) {
        TSQLFromSource *s = ScopeSource(sources.at(i)).Source;
        if (!s || s == ABound)
            continue;
        // One other source with a matching field is enough; the column stays bound to the source
        // found first.
        TvxMetadataFieldsList *fields = s->FieldsList();
        if (fields && provider->FindFieldInFieldsList(AColumn, fields) >= 0)
            return true;
    }
    return false;
}

} // namespace

// Finds the source of a column, removes the prefixes that led to it and takes over the field's
// exact name. Both searches run from the last source to the first, so inner scopes win over outer
// ones. If neither succeeds the column stays as written.
void TvxPrepareAndFixupVisitor::BindColumn(TSQLObjectColumn *AColumn, TvxPrepareAndFixupParam *AParam)
{
    // Names recognised as select aliases refer to a result column, not to a source.
    if (fOrderByAlias.contains(AColumn) || fGroupByAlias.contains(AColumn))
        return;
    // Bound earlier in this walk (every reference is unbound when the walk
    // starts): parts of the tree that are visited twice, such as the blocks
    // of a WITH clause nested in a common table expression, are not bound
    // again with their prefixes already gone.
    if (AColumn->Datasource)
        return;
    TvxBaseSQLContext *context = AColumn->SQLContext();
    TvxBaseSyntaxProvider *provider = context->SyntaxProvider();
    VX_ASSERT_MSG(provider != nullptr, QStringLiteral("Cannot fixup without syntax provider"));
    // Without a parameter there is no list of sources to search.
    if (!AParam || AColumn->Count() == 0)
        return;

    TSQLObjectColumn *c = AColumn;
    // Taken before prefixes are removed: the ambiguity test below needs to know how the name was
    // originally written.
    const int parts = c->Count();
    const TastNodesList &sources = *AParam->FROMItems;
    TSQLFromSource *bound = nullptr;

    // First search.
    for (qsizetype i = sources.size() - 1; i >= 0 && !bound; --i) {
        const TScopeSource entry = ScopeSource(sources.at(i));
        TSQLFromSource *s = entry.Source;
        if (!s)
            continue;
        TvxMetadataFieldsList *fields = s->FieldsList();
        if (parts == 1 && (!fields || fields->Count() == 0))
            break; // an unqualified name is never bound past a source without columns
        TastTokenIdentifier *prefix = PrefixIdentifier(c);
        TastTokenIdentifier *alias = AliasToken(s);
        TSQLFromObject *object = entry.Object;
        // For FROM orders o the column o.id loses its prefix and binds as id. When the alias does
        // not match, the source can still be chosen by the field lookup at the end of the loop.
        if (parts > 1 && alias) {
            if (prefix && context->CompareIdentifiers(alias, prefix) == 0) {
                c->RemoveFirstPrefix();
                bound = s;
                break;
            }
        } else if (!alias && parts == 2 && prefix && ObjectWithAltName(s) &&
                   context->IsIdentifiersEqual(ObjectWithAltName(s)->AltNameId(), prefix)) {
            c->RemoveFirstPrefix();
            bound = s;
            break;
        }
        // FROM s.orders may be addressed as orders.id: the single prefix is compared with the
        // innermost part of the object's name.
        if (!alias && object && parts == 2 && prefix) {
            auto *inner = FixupIdentifier(Innermost(object->FromObj));
            if (inner && context->CompareIdentifiers(inner, prefix) == 0) {
                c->RemoveFirstPrefix();
                // The source now tells where the column lives, so the link is dropped together
                // with the prefix.
                DropDBLink(c);
                bound = s;
                break;
            }
        }
        if (parts > 1 && object && !alias) {
            // A negative answer means no match; otherwise it is the number of outer parts that
            // name the object.
            int n = object->FromObj ? provider->IsColumnOfDBObject(c, object->FromObj) : -1;
            if (n >= 0) {
                if (c->DBLink) {
                    // The count includes the parts of the link, but RemovePrefixes removes name
                    // parts only. An answer of 4 with a one-part link leaves 3 prefixes to remove.
                    n -= c->DBLink->Count();
                    DropDBLink(c);
                }
                RemovePrefixes(c, n);
                bound = s;
            } else if (fields && provider->FindFieldInFieldsList(c, fields) >= 0) {
                bound = s;
            }
            // Also reached after a match; the loop condition then ends the search.
            continue;
        }
        // Reached by unqualified names, by sources that are not FROM objects, and by aliased
        // sources whose alias did not match.
        if (fields && provider->FindFieldInFieldsList(c, fields) >= 0)
            bound = s;
    }

    // Second search: the object's own name or alternate name while it has an
    // alias.
    for (qsizetype i = sources.size() - 1; i >= 0 && !bound; --i) {
        // Runs only when the first search found nothing in any scope, so a true alias always wins
        // over a name hidden behind an alias.
        const TScopeSource entry = ScopeSource(sources.at(i));
        TSQLFromSource *s = entry.Source;
        if (!s || !s->HasAlias())
            continue;
        TastTokenIdentifier *prefix = PrefixIdentifier(c);
        TSQLFromObject *object = entry.Object;
        // Here the alternate name is compared by its upper-cased text, so case never matters,
        // unlike the identifier comparison in the first search.
        if (parts > 1 && prefix && ObjectWithAltName(s) &&
            ObjectWithAltName(s)->AltName().toUpper() == prefix->Token().toUpper()) {
            c->RemoveFirstPrefix();
            bound = s;
            break;
        }
        // Accepts orders.id for FROM orders o as well.
        if (object && parts == 2 && prefix) {
            auto *inner = FixupIdentifier(Innermost(object->FromObj));
            if (inner && context->CompareIdentifiers(inner, prefix) == 0) {
                c->RemoveFirstPrefix();
                bound = s;
                break;
            }
        }
        // Last chance for an aliased object: the column carries the object's longer name, as in
        // s.orders.id.
        if (parts > 1 && object && object->FromObj) {
            int n = provider->IsColumnOfDBObject(c, object->FromObj);
            if (n >= 0) {
                // The link's parts are counted with the prefixes; the link goes.
                if (c->DBLink) {
                    n -= c->DBLink->Count();
                    DropDBLink(c);
                }
                RemovePrefixes(c, n);
                bound = s;
                break;
            }
        }
    }

    if (!bound)
        return;
    c->Datasource = bound;
    // Only a name written without a prefix can be ambiguous. The test uses the original part
    // count, because o.id has been shortened to one part by now.
    c->Ambiguous = parts == 1 && IsAmbiguousColumn(c, bound, AParam);
    if (TvxMetadataFieldsList *fields = bound->FieldsList()) {
        // The lookup has to follow the removal of prefixes, since the field is now searched under
        // the shortened name.
        const int index = provider->FindFieldInFieldsList(c, fields);
        if (index >= 0) {
            TvxMetadataField *field = fields->Items(index);
            // Written exactly as the field is named.
            if (field->Name())
                c->Assign(field->Name());
            c->SetMetadataField(field);
        }
    }
}

// Binds object references outside FROM, such as the t in t.*. Three searches run in order of
// precision: alias or exact name, then the innermost part alone, then the full name of an aliased
// source. Each goes from the innermost scope outwards.
void TvxPrepareAndFixupVisitor::BindDatabaseObject(TSQLDatabaseObject *AObject, TvxPrepareAndFixupParam *AParam)
{
    // The names of FROM sources got their source in PrepareParam and stop here, as do references
    // bound on an earlier visit.
    if (AObject->Datasource || !AParam)
        return;
    TvxBaseSQLContext *context = AObject->SQLContext();
    const TastNodesList &sources = *AParam->FROMItems;
    auto *single = AObject->Count() == 1 ? FixupIdentifier(AObject->Items(0)) : nullptr;
    // Unlike single, this accepts a token of any class, since the second search compares tokens
    // rather than identifiers.
    TastToken *onePart = AObject->Count() == 1 ? AObject->Items(0) : nullptr;
    // A source without a name counts as different.
    auto equalName = [&](TSQLQualifiedName *AName) {
        return AName && context->IsQualifiedNamesEqual(AName, AObject);
    };

    TSQLFromSource *bound = nullptr;
    for (qsizetype i = sources.size() - 1; i >= 0 && !bound; --i) {
        const TScopeSource entry = ScopeSource(sources.at(i));
        TSQLFromSource *s = entry.Source;
        if (!s)
            continue;
        TastTokenIdentifier *alias = AliasToken(s);
        TSQLFromObject *object = entry.Object;
        TSQLFromFunction *function = entry.Function;
        // An aliased source is reachable here through its alias alone; the alternate name and the
        // full name are tried only for sources without one.
        if ((single && alias && context->CompareIdentifiers(alias, single) == 0) ||
            (!alias && single && ObjectWithAltName(s) &&
             context->IsIdentifiersEqual(ObjectWithAltName(s)->AltNameId(), single)) ||
            (!alias && object && equalName(object->FromObj)) || (!alias && function && equalName(function->Name)))
            bound = s;
    }
    for (qsizetype i = sources.size() - 1; i >= 0 && !bound && onePart; --i) {
        const TScopeSource entry = ScopeSource(sources.at(i));
        TSQLFromSource *s = entry.Source;
        if (!s)
            continue;
        TSQLFromObject *object = entry.Object;
        TSQLFromFunction *function = entry.Function;
        // The reference orders finds an unaliased s.orders. For functions this step applies to
        // aliased ones.
        if (object && !s->HasAlias() && Innermost(object->FromObj) &&
            context->CompareTokens(Innermost(object->FromObj), onePart) == 0)
            bound = s;
        else if (function && s->HasAlias() && Innermost(function->Name) &&
                 context->CompareTokens(Innermost(function->Name), onePart) == 0)
            bound = s;
    }
    // For sources whose alias hides their name; trying them last lets visible names win.
    for (qsizetype i = sources.size() - 1; i >= 0 && !bound; --i) {
        const TScopeSource entry = ScopeSource(sources.at(i));
        TSQLFromSource *s = entry.Source;
        if (!s || !s->HasAlias())
            continue;
        if (TSQLFromObject *object = entry.Object; object && equalName(object->FromObj))
            bound = s;
        else if (TSQLFromFunction *function = entry.Function; function && equalName(function->Name))
            bound = s;
    }
    if (!bound)
        return;
    // Set before the parts are cleared, because the source is all that identifies the reference
    // afterwards.
    AObject->Datasource = bound;
    // The reference is written through its source.
    AObject->Clear();
}

// --- query parameters

namespace {

// The comparison seen from the parameter's side: ":p > col" is "col < :p".
QString MirrorOperator(const QString &AOperator)
{
    // Surrounding spaces are ignored. Equality and inequality read the same from both sides, and
    // an operator not listed here gives an empty text.
    const QString op = AOperator.trimmed();
    if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("!="))
        return op;
    if (op == QLatin1String(">"))
        return QStringLiteral("<");
    if (op == QLatin1String("<"))
        return QStringLiteral(">");
    if (op == QLatin1String(">="))
        return QStringLiteral("<=");
    if (op == QLatin1String("<="))
        return QStringLiteral(">=");
    return QString();
}

// Copies to a parameter what it is compared with: operator, object, field and, when the field is
// known, its type.
void Annotate(TSQLExpressionParameter *AParameter, const QString &AOperator, TSQLObjectColumn *AColumn,
              TvxPrepareAndFixupParam *AParam)
{
    if (AParam)
        AParameter->Group = AParam->ParamGroup;
    AParameter->CompareOperator = AOperator;
    if (!AColumn)
        return;
    TSQLFromSource *source = AColumn->Datasource;
    // For an unbound column the written name is all there is, so only its innermost part is
    // recorded.
    if (!source) {
        AParameter->ComparedField = ServerText(Innermost(AColumn));
        return;
    }
    // The alias goes first because it is the name under which the query knows the source.
    if (source->HasAlias())
        AParameter->ComparedObject = ServerText(source->Alias->Alias);
    else if (auto *object = dynamic_cast<TSQLFromObject *>(source))
        AParameter->ComparedObject = ServerText(object->FromObj);
    else if (auto *function = dynamic_cast<TSQLFromFunction *>(source))
        AParameter->ComparedObject = ServerText(function->Name);
    else
        AParameter->ComparedObject.clear();
    AParameter->MetadataObject = source->MetadataObject();
    AParameter->MetadataField = AColumn->MetadataField();
    TvxMetadataFieldsList *fields = source->FieldsList();
    // The type can be taken only from a field found in the source's list; otherwise the column's
    // own innermost part serves as the field name.
    const int index = fields ? fields->FindFieldByName(static_cast<TSQLQualifiedName *>(AColumn)) : -1;
    if (index >= 0) {
        TvxMetadataField *field = fields->Items(index);
        AParameter->DataType = field->FieldType();
        AParameter->ComparedField = ServerText(field->Name());
    } else {
        AParameter->ComparedField = ServerText(Innermost(AColumn));
    }
}

// Nil for anything but a column expression, nil included, so it can take the result of Strip
// directly.
TSQLObjectColumn *ColumnOf(TSQLExpressionItem *AExpression)
{
    auto *column = dynamic_cast<TSQLExpressionColumn *>(AExpression);
    return column ? column->Column.get() : nullptr;
}

} // namespace

// Looks for a column on one side and a parameter on the other, with enclosing brackets ignored on
// both. Other combinations, such as column with column, leave the parameters without annotation.
void TvxPrepareAndFixupVisitor::AnnotateParameters(TastNodeBase *ANode, TvxPrepareAndFixupParam *AParam)
{
    if (auto *binary = As<TSQLExpressionOperatorBinary>(ANode)) {
        if (!binary->IsLogical())
            return;
        TSQLExpressionItem *l = Strip(binary->LExpression);
        TSQLExpressionItem *r = Strip(binary->RExpression);
        enum
        {
            kColumn,
            kParameter
        };
        using TOperand = TClassSwitch<TSQLExpressionColumn, TSQLExpressionParameter>;
        const int left = TOperand::Of(l);
        const int right = TOperand::Of(r);
        // The operator is stored as if the column stood on the left, so :p > col is turned round
        // to "<" while col > :p keeps ">".
        if (left == kColumn && right == kParameter)
            Annotate(Known<TSQLExpressionParameter>(r), binary->OperatorName(), ColumnOf(l), AParam);
        else if (left == kParameter && right == kColumn)
            Annotate(Known<TSQLExpressionParameter>(l), MirrorOperator(binary->OperatorName()), ColumnOf(r), AParam);
    } else if (auto *between = As<TSQLExpressionBetween>(ANode)) {
        TSQLObjectColumn *column = ColumnOf(Strip(between->LExpression));
        if (!column)
            return;
        // The range is split into two comparisons: BETWEEN :a AND :b records ">=" for a and "<="
        // for b, and NOT BETWEEN records "<" and ">". Either bound may be something other than a
        // parameter.
        if (auto *min = As<TSQLExpressionParameter>(Strip(between->Min)))
            Annotate(min, between->HaveNot ? QStringLiteral("<") : QStringLiteral(">="), column, AParam);
        if (auto *max = As<TSQLExpressionParameter>(Strip(between->Max)))
            Annotate(max, between->HaveNot ? QStringLiteral(">") : QStringLiteral("<="), column, AParam);
    } else if (auto *in = As<TSQLExpressionInSet>(ANode)) {
        TSQLObjectColumn *column = ColumnOf(Strip(in->LExpression));
        if (!column || !in->SetItems)
            return;
        // Every parameter in the set gets the same operator and column; constants and other
        // members are passed over.
        for (int i = 0; i < in->SetItems->Count(); ++i)
            if (auto *parameter = As<TSQLExpressionParameter>(Strip(As<TSQLExpressionItem>(in->SetItems->Items(i)))))
                Annotate(parameter, in->HaveNot ? QStringLiteral("Not In") : QStringLiteral("In"), column, AParam);
    } else if (auto *like = As<TSQLExpressionLikeTemplate>(ANode)) {
        TSQLObjectColumn *column = ColumnOf(Strip(like->LExpression));
        auto *parameter = As<TSQLExpressionParameter>(Strip(like->Like));
        // The pattern must be the bare parameter: in a larger expression such as a concatenation
        // it is not annotated.
        if (column && parameter)
            Annotate(parameter, like->HaveNot ? QStringLiteral("Not ") + like->LikeOperator : like->LikeOperator,
                     column, AParam);
    }
}

// --- result columns

void TvxPrepareAndFixupVisitor::CalcBlockFields(TSQLSubQuerySelectExpression *ABlock)
{
    // Rebuilds the block's result columns in select order. They feed the columns of an enclosing
    // common table expression through CalcCTEFields.
    TvxMetadataFieldsList *result = ABlock->FieldsList();
    // A block can be visited twice, and without clearing its columns would be listed twice.
    result->Clear();
    TSQLSelectItems *items = ABlock->SelectItems;
    if (!items)
        return;
    TvxBaseSyntaxProvider *provider = ABlock->SQLContext()->SyntaxProvider();
    for (int i = 0; i < items->Count(); ++i) {
        TSQLSelectItem *item = items->Items(i);
        if (auto *expressionItem = As<TSQLSelectItemExpression>(item)) {
            TastToken *alias = expressionItem->Alias ? expressionItem->Alias->Alias.get() : nullptr;
            // Brackets do not stop (t.a) from counting as a plain column.
            TSQLExpressionItem *expression = Strip(expressionItem->Expression);
            if (TSQLObjectColumn *column = ColumnOf(expression)) {
                TvxMetadataField *field = nullptr;
                TSQLFromSource *source = column->Datasource;
                // Minus one both for an unbound column and for a bound one that the source's field
                // list does not contain.
                const int index =
                    source && source->FieldsList()
                        ? source->FieldsList()->FindFieldByName(static_cast<TSQLQualifiedName *>(column))
                        : -1;
                // A known field is copied with its properties; otherwise a field of unknown type
                // is made from the column's own name.
                if (index >= 0) {
                    field = result->Add();
                    field->Assign(source->FieldsList()->Items(index));
                } else {
                    field = result->AddField(column, ftUnknown, 0, true, false);
                }
                // Clears the expression copied from the source's field, since seen from outside
                // the block this is an ordinary column.
                field->SetExpression(QString());
                // The alias replaces the copied name, so it must be set after Assign.
                if (alias)
                    field->SetNameToken(alias);
            } else {
                // An expression without an alias still adds a field, unnamed, which keeps later
                // columns at their right position.
                TvxMetadataField *field = alias ? result->AddField(alias) : result->Add();
                // The calculation leaves its result in the expression, so the type is read only
                // after it succeeded.
                if (provider && expressionItem->Expression && provider->CalcExpressionType(expressionItem->Expression)) {
                    field->SetFieldType(expressionItem->Expression->DataType);
                    field->SetFieldTypeName(expressionItem->Expression->DataTypeName);
                }
            }
        } else if (auto *tableColumns = As<TSQLSelectItemAllTableColumns>(item)) {
            // Relies on BindDatabaseObject having set the source; an unbound t.* adds no columns.
            if (ABlock->From && tableColumns->DatabaseObject && tableColumns->DatabaseObject->Datasource)
                AddSourceFields(tableColumns->DatabaseObject->Datasource, result);
        } else if (Is<TSQLSelectItemAllColumns>(item)) {
            // SELECT * takes the fields of the FROM sources in written order, nested joins
            // included.
            if (ABlock->From) {
                QList<TSQLFromSource *> sources;
                CollectGroupSources(ABlock->From, sources);
                for (TSQLFromSource *source : sources)
                    AddSourceFields(source, result);
            }
        }
    }
}

// Gives a common table expression its columns and brings its declared names in line with them.
// They come from the first block of a union, the one bound in the first pass, so they are known
// before other blocks name the expression.
void TvxPrepareAndFixupVisitor::CalcCTEFields(TSQLWithClauseItem *AItem)
{
    TvxMetadataFieldsList *fields = AItem->FieldsList();
    fields->Clear();
    if (AItem->SubQuery)
        if (TSQLSubQuerySelectExpression *first = AItem->SubQuery->FirstUnionSubQuery())
            fields->Assign(first->FieldsList());

    // With no columns known there is nothing to match names against, so the name list is dropped.
    if (fields->Count() == 0) {
        AItem->ColumnNamesList.Set(nullptr);
        return;
    }
    // An empty list is enough here: the loop below fills it from the fields.
    if (!AItem->ColumnNamesList) {
        TvxBaseSyntaxProvider *provider = AItem->SQLContext()->SyntaxProvider();
        if (provider && provider->IsCTEColumnNamesMandatory())
            AItem->ColumnNamesList.Set(TastAliasExpressionsList::Create(AItem->SQLContext()));
    }
    TastAliasExpressionsList *names = AItem->ColumnNamesList;
    if (!names)
        return;
    // Surplus names go from the end: four names over three fields lose the fourth.
    while (names->Count() > fields->Count())
        names->Delete(names->Count() - 1);
    // Counted before names are added: with (a, b) over three fields it is 2, so a third name is
    // taken from the third field and the first two fields are renamed to a and b.
    const int declared = names->Count();
    for (int i = declared; i < fields->Count(); ++i) {
        // Only the innermost part of the field's name is used; a field without a name adds an
        // empty alias, so the positions still match.
        TSQLQualifiedName *name = fields->Items(i)->Name();
        TastToken *part = name && name->Count() > 0 ? name->Items(0) : nullptr;
        names->AddAlias(part ? part->Token() : QString());
    }
    // Names added above came from the fields themselves, so only the declared ones are carried
    // back.
    for (int i = 0; i < declared; ++i)
        SetFieldNameAlias(fields->Items(i), names->Items(i));
}
