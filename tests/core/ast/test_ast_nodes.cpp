// The node base: child-field table, copy, clone, walks, extenders, registry.

#include "ast_fixture.h"

#include <QThread>

#include "metadata/vxMetadataStats.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <set>
#include <thread>
#include <vector>

using namespace vxplatform;

VX_AST_DEFINE_CLASS(TTestA)
VX_AST_DEFINE_CLASS(TTestB)
VX_AST_DEFINE_CLASS(TTestSource)
VX_AST_DEFINE_CLASS(TTestRef)
VX_AST_DEFINE_CLASS(TTestExtender)
VX_AST_DEFINE_CLASS(TTestExtender2)

namespace {

// A node whose child slot is held outside the node itself (in a store that
// outlives every node): its class can have no shared slot table, and every
// node registers its slots anew.
class TTestOutsideSlot : public TastNode
{
    VX_AST_CLASS(TTestOutsideSlot, TastNode)

public:
    TastChild<TastNode> *Held = &sSlots.emplace_back();

protected:
    void RegisterASTFields(TastFieldsList *AList) override
    {
        inherited::RegisterASTFields(AList);
        AList->Add(Held, &StaticClass());
    }

private:
    static inline std::deque<TastChild<TastNode>> sSlots;
};

// A node class without a class record of its own: its nodes are of its
// parent's class.
class TTestUnrecorded : public TTestA
{
public:
    static TvxOwned<TTestUnrecorded> New(TvxBaseSQLContext *AContext)
    {
        return TastNodeFactory::New<TTestUnrecorded>(AContext);
    }

protected:
    using TTestA::TTestA;
    friend class ::TastNodeFactory;
    template <class>
    friend class ::TastNodeFinal;
};

} // namespace

VX_AST_DEFINE_CLASS(TTestOutsideSlot)

namespace {

QStringList Tags(const TastNodesList &ANodes)
{
    QStringList result;
    for (TastNodeBase *node : ANodes) {
        if (auto *a = dynamic_cast<TTestA *>(node))
            result << a->Tag;
        else if (auto *t = dynamic_cast<TastToken *>(node))
            result << t->Token();
        else
            result << node->ClassName();
    }
    return result;
}

} // namespace

TEST_F(AstTest, FieldsAreRegisteredFromTheRootClassDownWithTheirDeclaringClass)
{
    std::unique_ptr<TTestB> b(TTestB::Create(Context.get()));
    TastFieldsList *fields = b->ASTFieldsList();
    ASSERT_EQ(fields->Count(), 4);
    EXPECT_EQ(fields->GetASTTypes(0), &TastNode::StaticClass());
    EXPECT_EQ(fields->GetASTTypes(1), &TTestA::StaticClass());
    EXPECT_EQ(fields->GetASTTypes(2), &TTestA::StaticClass());
    EXPECT_EQ(fields->GetASTTypes(3), &TTestB::StaticClass());
    EXPECT_EQ(fields->GetASTFields(1), &b->Left);
    EXPECT_EQ(fields->GetASTFields(3), &b->Extra);

    EXPECT_EQ(b->ClassName(), QStringLiteral("TTestB"));
    EXPECT_TRUE(b->InheritsFrom(TTestA::StaticClass()));
    EXPECT_FALSE(TTestA::StaticClass().InheritsFrom(&TTestB::StaticClass()));
    EXPECT_TRUE(b->IsAlive());
    // Nothing registered but the extender slot, which is empty: no children.
    std::unique_ptr<TastNode> plain(TastNode::Create(Context.get()));
    TastNodesList children;
    plain->GetMyChildren(children);
    EXPECT_TRUE(children.isEmpty());
}

TEST_F(AstTest, NodesOfAClassShareOneSlotTableAndEachReadsItsOwnSlots)
{
    // The first node of a class registers its slots; later ones read that
    // table. Each list must still answer its own node's slots, and changing
    // one list (or appending to it) leaves the other nodes' lists alone.
    TastChild<TastNode> spare; // outlives the nodes: one of them lists it
    std::unique_ptr<TTestB> first(TTestB::Create(Context.get(), QStringLiteral("1")));
    std::unique_ptr<TTestB> second(TTestB::Create(Context.get(), QStringLiteral("2")));
    std::unique_ptr<TTestA> other(TTestA::Create(Context.get(), QStringLiteral("a")));
    for (TTestB *b : {first.get(), second.get()}) {
        TastFieldsList *fields = b->ASTFieldsList();
        ASSERT_EQ(fields->Count(), 4);
        EXPECT_EQ(fields->GetASTFields(1), &b->Left);
        EXPECT_EQ(fields->GetASTFields(2), &b->Right);
        EXPECT_EQ(fields->GetASTFields(3), &b->Extra);
        EXPECT_EQ(fields->GetASTTypes(3), &TTestB::StaticClass());
    }
    EXPECT_EQ(other->ASTFieldsList()->Count(), 3);
    EXPECT_EQ(other->ASTFieldsList()->GetASTFields(2), &other->Right);

    TastFieldsList *fields = second->ASTFieldsList();
    fields->SetASTTypes(0, &TTestA::StaticClass());
    EXPECT_EQ(fields->Add(&spare, &TTestB::StaticClass()), 4);
    EXPECT_EQ(fields->GetASTTypes(0), &TTestA::StaticClass());
    EXPECT_EQ(fields->GetASTFields(3), &second->Extra);
    EXPECT_EQ(fields->GetASTFields(4), &spare);
    EXPECT_EQ(first->ASTFieldsList()->Count(), 4);
    EXPECT_EQ(first->ASTFieldsList()->GetASTTypes(0), &TastNode::StaticClass());
    std::unique_ptr<TTestB> third(TTestB::Create(Context.get(), QStringLiteral("3")));
    EXPECT_EQ(third->ASTFieldsList()->Count(), 4);

    // Children in shared-table slots are freed with their node.
    first->Left.Set(TTestA::Create(Context.get(), QStringLiteral("l")));
    first->Extra.Set(TTestA::Create(Context.get(), QStringLiteral("e")));
    first.reset();
    EXPECT_EQ(Context->AstNodesCount(), 3);
}

TEST(AstFieldsList, SlotsBeyondTheFirstFewKeepTheirIndexFieldAndType)
{
    // A list filled slot by slot (growing its own storage): indexes, fields
    // and types must read back as they were added.
    constexpr int kSlots = 13;
    std::vector<TastChild<TastNode>> slots(kSlots);
    const TastNodeClass *types[2] = {&TastNode::StaticClass(), &TastNodeBase::StaticClass()};
    TastFieldsList fields;
    for (int i = 0; i < kSlots; ++i)
        EXPECT_EQ(fields.Add(&slots[i], types[i % 2]), i);
    ASSERT_EQ(fields.Count(), kSlots);
    EXPECT_GE(fields.Capacity(), kSlots);
    for (int i = 0; i < kSlots; ++i) {
        EXPECT_EQ(fields.GetASTFields(i), &slots[i]) << i;
        EXPECT_EQ(fields.GetASTTypes(i), types[i % 2]) << i;
    }
    // Setters write the one slot asked for.
    fields.SetASTFields(2, &slots[12]);
    fields.SetASTTypes(11, types[0]);
    EXPECT_EQ(fields.GetASTFields(2), &slots[12]);
    EXPECT_EQ(fields.GetASTFields(3), &slots[3]);
    EXPECT_EQ(fields.GetASTTypes(11), types[0]);
    EXPECT_EQ(fields.GetASTTypes(10), types[0]);
    EXPECT_EQ(fields.GetASTTypes(9), types[1]);
    EXPECT_THROW(fields.GetASTFields(kSlots), Exception);
}

TEST_F(AstTest, AssignCopiesOnlyTheFieldsBothClassesRegister)
{
    // B <- A: the shared fields are copied, B's own field is freed and cleared.
    std::unique_ptr<TTestA> a(TTestA::Create(Context.get(), QStringLiteral("a")));
    a->Left.Set(TTestA::Create(Context.get(), QStringLiteral("l")));
    std::unique_ptr<TTestB> b(TTestB::Create(Context.get(), QStringLiteral("b")));
    b->Right.Set(TTestA::Create(Context.get(), QStringLiteral("old")));
    b->Extra.Set(TTestA::Create(Context.get(), QStringLiteral("extra")));
    b->Data = this;

    b->Assign(a.get());
    ASSERT_NE(b->Left.get(), nullptr);
    EXPECT_NE(b->Left.get(), a->Left.get());
    EXPECT_EQ(static_cast<TTestA *>(b->Left.get())->Tag, QStringLiteral("l"));
    EXPECT_EQ(b->Right.get(), nullptr);
    EXPECT_EQ(b->Extra.get(), nullptr);
    EXPECT_EQ(b->Tag, QStringLiteral("a"));
    EXPECT_EQ(b->Data, nullptr);

    // A <- B: A's fields are copied, B's extra field is ignored.
    b->Extra.Set(TTestA::Create(Context.get(), QStringLiteral("extra")));
    b->Right.Set(TTestA::Create(Context.get(), QStringLiteral("r")));
    a->Assign(b.get());
    ASSERT_NE(a->Right.get(), nullptr);
    EXPECT_EQ(static_cast<TTestA *>(a->Right.get())->Tag, QStringLiteral("r"));
    EXPECT_EQ(static_cast<TTestA *>(a->Left.get())->Tag, QStringLiteral("l"));

    EXPECT_THROW(a->Assign(nullptr), EAssertionFailed);
}

TEST_F(AstTest, AssignFromANodeOfItsOwnSubtreeIsSafe)
{
    // n = <n <c <g1> <g2>>>; n.Assign(c) must read c's children before the
    // old children (c among them) are freed.
    std::unique_ptr<TTestA> n(TTestA::Create(Context.get(), QStringLiteral("n")));
    auto *c = TTestA::Create(Context.get(), QStringLiteral("c"));
    c->Left.Set(TTestA::Create(Context.get(), QStringLiteral("g1")));
    c->Right.Set(TTestA::Create(Context.get(), QStringLiteral("g2")));
    n->Left.Set(c);

    n->Assign(c);
    EXPECT_EQ(n->Tag, QStringLiteral("c"));
    ASSERT_NE(n->Left.get(), nullptr);
    EXPECT_EQ(static_cast<TTestA *>(n->Left.get())->Tag, QStringLiteral("g1"));
    EXPECT_EQ(static_cast<TTestA *>(n->Right.get())->Tag, QStringLiteral("g2"));

    // The same for list items: a list assigned from one of its own items.
    std::unique_ptr<TastNodeWithList> list(TastNodeWithList::Create(Context.get()));
    auto *inner = TastNodeWithList::Create(Context.get());
    inner->AddKeyword(QStringLiteral("Select"));
    inner->AddIdentifier(QStringLiteral("a"), true);
    list->Add(inner);
    list->AddSymbol(QStringLiteral(";"));
    list->Assign(inner);
    EXPECT_EQ(Sql(list.get()), QStringLiteral("Select a"));

    // And self-assignment.
    n->Assign(n.get());
    EXPECT_EQ(static_cast<TTestA *>(n->Left.get())->Tag, QStringLiteral("g1"));
}

TEST_F(AstTest, FilteredCloneDropsRejectedChildrenAndAsksAboutEmptySlots)
{
    UseProvider()->RegisterExtender(TTestA::StaticClass(), TTestExtender::StaticClass());
    std::unique_ptr<TTestA> root(TTestA::Create(Context.get(), QStringLiteral("root")));
    root->Left.Set(TTestA::Create(Context.get(), QStringLiteral("keep")));
    root->Right.Set(TTestA::Create(Context.get(), QStringLiteral("drop")));
    ASSERT_NE(root->Extender(), nullptr);

    int nilAsked = 0;
    auto filter = [&](TastNodeBase *ANode) {
        if (!ANode) {
            ++nilAsked;
            return true;
        }
        if (dynamic_cast<TastExtender *>(ANode) && !dynamic_cast<TastNode *>(ANode))
            return false;  // reject the extender
        auto *a = dynamic_cast<TTestA *>(ANode);
        return !a || a->Tag != QStringLiteral("drop");
    };
    std::unique_ptr<TastNodeBase> copy(root->ConditionalClone(Context.get(), filter, nullptr));
    auto *clone = dynamic_cast<TTestA *>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Extender(), nullptr);
    ASSERT_NE(clone->Left.get(), nullptr);
    EXPECT_EQ(static_cast<TTestA *>(clone->Left.get())->Tag, QStringLiteral("keep"));
    EXPECT_EQ(clone->Right.get(), nullptr);
    // keep's three slots (extender rejected before) are asked about: the
    // empty Left and Right of "keep" at least.
    EXPECT_GE(nilAsked, 2);

    // Without a filter the extender is copied like any other child.
    std::unique_ptr<TTestA> full(root->Clone(Context.get()));
    ASSERT_NE(full->Extender(), nullptr);
    EXPECT_NE(full->Extender(), root->Extender());
    EXPECT_EQ(&full->Extender()->ClassType(), &TTestExtender::StaticClass());
}

TEST_F(AstTest, MappingCallbackIsToldOfChildrenBeforeTheirParent)
{
    std::unique_ptr<TTestA> root(TTestA::Create(Context.get(), QStringLiteral("root")));
    auto *mid = TTestA::Create(Context.get(), QStringLiteral("mid"));
    mid->Left.Set(TTestA::Create(Context.get(), QStringLiteral("leaf")));
    root->Left.Set(mid);
    root->Right.Set(TTestA::Create(Context.get(), QStringLiteral("right")));

    QStringList order;
    QList<QPair<TastNodeBase *, TastNodeBase *>> pairs;
    std::unique_ptr<TastNodeBase> copy(root->ConditionalClone(
        Context.get(), [](TastNodeBase *) { return true; },
        [&](TastNodeBase *AFrom, TastNodeBase *ATo) {
            order << static_cast<TTestA *>(AFrom)->Tag;
            pairs.append(qMakePair(AFrom, ATo));
        }));
    EXPECT_EQ(order, (QStringList{"leaf", "mid", "right", "root"}));
    EXPECT_EQ(pairs.last().first, root.get());
    EXPECT_EQ(pairs.last().second, copy.get());
    EXPECT_EQ(static_cast<TTestA *>(pairs[1].second)->Left.get(), pairs[0].second);
}

TEST_F(AstTest, WalksNeverReportTheStartNodeAndSiblingFirstFinishesLevelOneFirst)
{
    // root -> a (a1, a2), b (b1)
    std::unique_ptr<TTestA> root(TTestA::Create(Context.get(), QStringLiteral("root")));
    auto *a = TTestA::Create(Context.get(), QStringLiteral("a"));
    a->Left.Set(TTestA::Create(Context.get(), QStringLiteral("a1")));
    a->Right.Set(TTestA::Create(Context.get(), QStringLiteral("a2")));
    auto *b = TTestA::Create(Context.get(), QStringLiteral("b"));
    b->Left.Set(TTestA::Create(Context.get(), QStringLiteral("b1")));
    root->Left.Set(a);
    root->Right.Set(b);

    TastNodesList visited;
    auto collect = [&](TastNodeBase *ANode) { visited.append(ANode); };
    root->TraverseASTTreeSiblingFirst(collect);
    EXPECT_EQ(Tags(visited), (QStringList{"a", "b", "a1", "a2", "b1"}));

    visited.clear();
    root->TraverseASTTreeDepthFirst(collect);
    EXPECT_EQ(Tags(visited), (QStringList{"a", "a1", "a2", "b", "b1"}));

    visited.clear();
    root->GetMyChildrenRecursive(visited, false);
    EXPECT_EQ(Tags(visited), (QStringList{"a", "b", "a1", "a2", "b1"}));
}

TEST_F(AstTest, ExtenderIsReattachedWhenTheProviderChanges)
{
    TvxBaseSyntaxProvider *provider = UseProvider();
    provider->RegisterExtender(TTestA::StaticClass(), TTestExtender::StaticClass());
    std::unique_ptr<TTestB> node(TTestB::Create(Context.get(), QStringLiteral("n")));
    // The nearest registered ancestor class decides.
    ASSERT_NE(node->Extender(), nullptr);
    EXPECT_EQ(&node->Extender()->ClassType(), &TTestExtender::StaticClass());
    EXPECT_EQ(Sql(node.get()), QStringLiteral("[<n>]"));
    static_cast<TTestExtender *>(node->Extender())->Note.Set(TastTokenKeyword::Create(Context.get(), "note"));

    // The same mapping keeps the very same extender object.
    TastExtender *before = node->Extender();
    provider->SetIdentCaseSens(icsSensitiveLowerCase);
    EXPECT_EQ(node->Extender(), before);

    // Another extender class: a new object that carries the fields both register.
    auto other = std::make_unique<TTestSyntaxProvider>();
    other->RegisterExtender(TTestB::StaticClass(), TTestExtender2::StaticClass());
    Context->SetSyntaxProvider(other.get());
    auto *second = dynamic_cast<TTestExtender2 *>(node->Extender());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->Note.get(), nullptr);
    EXPECT_EQ(static_cast<TastToken *>(second->Note.get())->Token(), QStringLiteral("note"));
    EXPECT_EQ(Sql(node.get()), QStringLiteral("<n>"));

    // No mapping: the extender is freed.
    auto none = std::make_unique<TTestSyntaxProvider>();
    Context->SetSyntaxProvider(none.get());
    EXPECT_EQ(node->Extender(), nullptr);

    // Freeing the provider drops it from the context.
    none.reset();
    EXPECT_EQ(Context->SyntaxProvider(), nullptr);
    Context->SetSyntaxProvider(nullptr);

    // A second registration for one node class is refused.
    try {
        provider->RegisterExtender(TTestA::StaticClass(), TTestExtender2::StaticClass());
        FAIL() << "no exception";
    } catch (const Exception &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Extender for \"TTestA\" already registered!"));
    }
}

TEST_F(AstTest, ExtenderAnswersFollowLaterRegistrations)
{
    TvxBaseSyntaxProvider *provider = UseProvider();
    // Asked first while nothing is registered: no extender.
    std::unique_ptr<TTestB> first(TTestB::Create(Context.get(), QStringLiteral("a")));
    EXPECT_EQ(first->Extender(), nullptr);
    EXPECT_EQ(provider->ExtenderClassFor(TTestB::StaticClass()), nullptr);

    // A registration for the parent class reaches the next node of the class.
    provider->RegisterExtender(TTestA::StaticClass(), TTestExtender::StaticClass());
    std::unique_ptr<TTestB> second(TTestB::Create(Context.get(), QStringLiteral("b")));
    ASSERT_NE(second->Extender(), nullptr);
    EXPECT_EQ(&second->Extender()->ClassType(), &TTestExtender::StaticClass());

    // A nearer registration made afterwards wins over the parent's.
    provider->RegisterExtender(TTestB::StaticClass(), TTestExtender2::StaticClass());
    std::unique_ptr<TTestB> third(TTestB::Create(Context.get(), QStringLiteral("c")));
    ASSERT_NE(third->Extender(), nullptr);
    EXPECT_EQ(&third->Extender()->ClassType(), &TTestExtender2::StaticClass());
    for (const TastNodeClass *nodeClass : {&TTestA::StaticClass(), &TTestB::StaticClass(), &TastNode::StaticClass()})
        EXPECT_EQ(provider->ExtenderClassFor(*nodeClass), provider->FindExtenderClass(nodeClass, true))
            << nodeClass->RawName();
    Context->SetSyntaxProvider(nullptr);
}

// New nodes find their class's extender from the class's shared slot table;
// nodes of a class that has none (and the first node of every class) ask for
// their class. Each case: the second node of a class as well as the first.
TEST_F(AstTest, NewNodesGetTheExtenderOfTheirClassWithOrWithoutASharedSlotTable)
{
    TvxBaseSyntaxProvider *provider = UseProvider();
    provider->RegisterExtender(TTestOutsideSlot::StaticClass(), TTestExtender2::StaticClass());
    provider->RegisterExtender(TTestA::StaticClass(), TTestExtender::StaticClass());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto outside = TTestOutsideSlot::New(Context.get());
        ASSERT_NE(outside->Extender(), nullptr);
        EXPECT_EQ(&outside->Extender()->ClassType(), &TTestExtender2::StaticClass());
        outside->Held->Set(TTestA::Create(Context.get(), QStringLiteral("held")));
        ASSERT_EQ(outside->ASTFieldsList()->Count(), 2);
        EXPECT_EQ(outside->ASTFieldsList()->GetASTFields(1), outside->Held);

        auto unrecorded = TTestUnrecorded::New(Context.get());
        EXPECT_EQ(&unrecorded->ClassType(), &TTestA::StaticClass());
        ASSERT_NE(unrecorded->Extender(), nullptr);
        EXPECT_EQ(&unrecorded->Extender()->ClassType(), &TTestExtender::StaticClass());

        // The two nodes and the held child (extenders are not registered).
        EXPECT_EQ(Context->AstNodesCount(), 3);
    }
    Context->SetSyntaxProvider(nullptr);
}

TEST_F(AstTest, ProviderChangeIsAnnouncedOnceAfterTheOutermostUpdate)
{
    struct TListener
    {
        int Fired = 0;
        void Changed(QObject *) { ++Fired; }
    } listener;
    Context->OnSyntaxProviderChangedEvent()->AddHandler(vxMethod<&TListener::Changed>(&listener));
    std::unique_ptr<TTestA> node(TTestA::Create(Context.get()));

    auto provider = std::make_unique<TTestSyntaxProvider>();
    provider->RegisterExtender(TTestA::StaticClass(), TTestExtender::StaticClass());
    Context->BeginUpdate();
    Context->SetSyntaxProvider(provider.get());
    EXPECT_EQ(listener.Fired, 0);
    EXPECT_TRUE(Context->SyntaxProviderChangedFlag());
    EXPECT_NE(node->Extender(), nullptr);  // every live node has seen it already
    Context->EndUpdate();
    EXPECT_EQ(listener.Fired, 1);
    EXPECT_FALSE(Context->SyntaxProviderChangedFlag());

    Context->SetSyntaxProvider(nullptr);
    EXPECT_EQ(listener.Fired, 2);
}

TEST_F(AstTest, RegistryHandsCellsOutInOrderAndStartsOverOnceAllAreFree)
{
    auto make = [this](int ACount) {
        std::vector<std::unique_ptr<TastNode>> nodes;
        for (int i = 0; i < ACount; ++i)
            nodes.emplace_back(TastNode::Create(Context.get()));
        return nodes;
    };
    std::vector<std::unique_ptr<TastNode>> nodes = make(3);
    const int first = nodes[0]->NodeRegistrationIndex();
    EXPECT_EQ(nodes[1]->NodeRegistrationIndex(), first + 1);
    EXPECT_EQ(nodes[2]->NodeRegistrationIndex(), first + 2);
    // Freed in another order than made: the next nodes still take the same
    // cells from the first on.
    nodes[1].reset();
    nodes[0].reset();
    nodes[2].reset();
    EXPECT_EQ(Context->AstNodesCount(), 0);
    nodes = make(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nodes[size_t(i)]->NodeRegistrationIndex(), first + i);
}

TEST_F(AstTest, RegistryReusesFreedCellsBesideNodesThatStayAlive)
{
    constexpr int kCells = vxNodeRegistry::TChunk::kCells;
    auto indexOf = [](const std::unique_ptr<TastNode> &ANode) { return ANode->NodeRegistrationIndex(); };

    // A node that lives on keeps its chunk from starting over; statements
    // parsed meanwhile must not make the registry grow.
    std::unique_ptr<TastNode> kept(TastNode::Create(Context.get()));
    std::set<int> cells;
    for (int round = 0; round < 40; ++round) {
        std::vector<std::unique_ptr<TastNode>> nodes;
        for (int i = 0; i < 200; ++i) {
            nodes.emplace_back(TastNode::Create(Context.get()));
            cells.insert(indexOf(nodes.back()));
        }
        for (size_t i = 0; i < nodes.size(); i += 2)
            nodes[i].reset();
        nodes.emplace_back(TastNode::Create(Context.get()));
        cells.insert(indexOf(nodes.back()));
        EXPECT_EQ(Context->AstNodesCount(), 1 + 101) << round;
    }
    EXPECT_EQ(cells.count(indexOf(kept)), 0u);
    EXPECT_LE(cells.size(), size_t(2 * kCells));

    // Every other node of three chunks' worth stays alive, and the next
    // nodes take the cells freed between the live ones (or the cells of a
    // chunk left empty): no chunk is added.
    std::vector<std::unique_ptr<TastNode>> nodes;
    for (int i = 0; i < 3 * kCells; ++i)
        nodes.emplace_back(TastNode::Create(Context.get()));
    int highest = 0;
    for (const auto &n : nodes)
        highest = std::max(highest, indexOf(n));
    const int lastCell = (highest / kCells + 1) * kCells - 1;
    for (size_t i = 0; i < nodes.size(); i += 2)
        nodes[i].reset();
    std::erase(nodes, nullptr);
    for (int i = 0; i < kCells; ++i) {
        nodes.emplace_back(TastNode::Create(Context.get()));
        EXPECT_LE(indexOf(nodes.back()), lastCell);
    }
    std::set<int> live{indexOf(kept)};
    for (const auto &n : nodes)
        live.insert(indexOf(n));
    EXPECT_EQ(live.size(), nodes.size() + 1);
    EXPECT_EQ(Context->AstNodesCount(), static_cast<int>(nodes.size()) + 1);
}

// Nodes are made in whole chunks of cells; AFirst is the first node's cell.
static int ChunkOf(const std::unique_ptr<TastNode> &ANode, int AFirst)
{
    return (ANode->NodeRegistrationIndex() - AFirst) / vxNodeRegistry::TChunk::kCells;
}

TEST_F(AstTest, RegistryTakesTheFreeCellsOfOneChunkAtATime)
{
    constexpr int kCells = vxNodeRegistry::TChunk::kCells;
    std::vector<std::unique_ptr<TastNode>> nodes;
    for (int i = 0; i < 4 * kCells; ++i)
        nodes.emplace_back(TastNode::Create(Context.get()));
    const int first = nodes.front()->NodeRegistrationIndex();
    ASSERT_EQ(ChunkOf(nodes.back(), first), 3);
    const int highest = nodes.back()->NodeRegistrationIndex();
    // Every second node of the first three chunks freed, and a few of the
    // last (current) one.
    for (int i = 0; i < 3 * kCells; i += 2)
        nodes[size_t(i)].reset();
    for (int i = 3 * kCells; i < 3 * kCells + kCells / 16; ++i)
        nodes[size_t(i)].reset();
    std::erase(nodes, nullptr);

    // The new nodes fill the free cells chunk by chunk, the current one
    // first, instead of a cell here and there; no chunk is added.
    std::vector<std::unique_ptr<TastNode>> more;
    std::vector<int> runs; // the chunks the new nodes lie in, a run each
    for (int i = 0; i < kCells; ++i) {
        more.emplace_back(TastNode::Create(Context.get()));
        EXPECT_LE(more.back()->NodeRegistrationIndex(), highest);
        if (runs.empty() || runs.back() != ChunkOf(more.back(), first))
            runs.push_back(ChunkOf(more.back(), first));
    }
    EXPECT_EQ(runs.front(), 3);
    EXPECT_LE(runs.size(), 3u) << ::testing::PrintToString(std::vector<int>(runs.begin(), runs.begin() + std::min<size_t>(runs.size(), 10)));
    EXPECT_EQ(std::set<int>(runs.begin(), runs.end()).size(), runs.size());
    std::set<int> cells;
    for (const auto *list : {&nodes, &more})
        for (const auto &n : *list)
            cells.insert(n->NodeRegistrationIndex());
    EXPECT_EQ(cells.size(), nodes.size() + more.size());
}

TEST_F(AstTest, RegistryLeavesChunksWithFewFreeCellsUntilTheyFreeMore)
{
    constexpr int kCells = vxNodeRegistry::TChunk::kCells;
    std::vector<std::unique_ptr<TastNode>> nodes;
    for (int i = 0; i < 2 * kCells; ++i)
        nodes.emplace_back(TastNode::Create(Context.get()));
    const int first = nodes.front()->NodeRegistrationIndex();
    ASSERT_EQ(ChunkOf(nodes.back(), first), 1);
    // One node in 64 freed in both chunks: too few free cells to fill.
    for (int i = 0; i < 2 * kCells; i += 64)
        nodes[size_t(i)].reset();
    std::vector<std::unique_ptr<TastNode>> more;
    for (int i = 0; i < kCells; ++i)
        more.emplace_back(TastNode::Create(Context.get()));
    // The current chunk's few free cells are taken, then a new chunk.
    int inOld = 0;
    for (const auto &n : more)
        inOld += ChunkOf(n, first) < 2 ? 1 : 0;
    EXPECT_LE(inOld, kCells / 64 + 1);
    const int added = ChunkOf(more.back(), first);
    EXPECT_GE(added, 2);
    // Once the first chunk frees most of its cells, it is filled again
    // before another chunk is added.
    for (int i = 0; i < kCells - 1; ++i)
        nodes[size_t(i)].reset();
    for (int i = 0; i < kCells / 2; ++i) {
        more.emplace_back(TastNode::Create(Context.get()));
        EXPECT_LE(ChunkOf(more.back(), first), added) << i;
    }
    EXPECT_EQ(Context->AstNodesCount(),
              static_cast<int>(std::count_if(nodes.begin(), nodes.end(), [](const auto &n) { return n != nullptr; }) +
                               more.size()));
}

TEST_F(AstTest, NodesMayBeCreatedAndFreedOnSeveralThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 500; ++i) {
                std::unique_ptr<TTestA> n(TTestA::Create(Context.get()));
                n->Left.Set(TastTokenKeyword::Create(Context.get(), "k"));
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(Context->AstNodesCount(), 0);
}

TEST_F(AstTest, NodesLiveOnOtherThreadsAreCountedAndReachedByAProviderChange)
{
    constexpr int kThreads = 4;
    constexpr int kNodes = 300;
    // Each thread makes its nodes (freeing every third one at once) and
    // leaves the rest alive; another thread frees them afterwards.
    std::vector<std::vector<std::unique_ptr<TTestA>>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, &kept, t] {
            for (int i = 0; i < kNodes; ++i) {
                std::unique_ptr<TTestA> n(TTestA::Create(Context.get()));
                if (i % 3 != 0)
                    kept[size_t(t)].push_back(std::move(n));
            }
        });
    for (std::thread &t : threads)
        t.join();
    threads.clear();
    const int live = kThreads * (kNodes - kNodes / 3);
    EXPECT_EQ(Context->AstNodesCount(), live);

    // Every live node sees the new provider, wherever it was made.
    auto provider = std::make_unique<TTestSyntaxProvider>();
    provider->RegisterExtender(TTestA::StaticClass(), TTestExtender::StaticClass());
    Context->SetSyntaxProvider(provider.get());
    int withExtender = 0;
    for (const auto &nodes : kept)
        for (const auto &n : nodes)
            withExtender += n->Extender() != nullptr;
    EXPECT_EQ(withExtender, live);
    Context->SetSyntaxProvider(nullptr);

    // Freed on threads other than the ones that made them.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&kept, t] { kept[size_t((t + 1) % kThreads)].clear(); });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(Context->AstNodesCount(), 0);
}

TEST_F(AstTest, ThreadsThatEndLeaveTheirCellsToLaterThreadsWithoutMixingThemUp)
{
    // Each round's thread frees half of the nodes the previous thread left
    // (made on a thread that has ended), makes new ones and ends itself; the
    // main thread makes nodes between the rounds. Whatever thread a cell was
    // made or freed on, no two live nodes may share a cell, the count must
    // stay exact and a provider change must reach every live node.
    std::vector<std::unique_ptr<TTestA>> kept;
    for (int round = 0; round < 6; ++round) {
        std::thread([this, &kept, round] {
            const size_t half = kept.size() / 2;
            kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(half));
            for (int i = 0; i < 700 + round; ++i)
                kept.emplace_back(TTestA::Create(Context.get()));
        }).join();
        for (int i = 0; i < 3; ++i)
            kept.emplace_back(TTestA::Create(Context.get()));
        EXPECT_EQ(Context->AstNodesCount(), static_cast<int>(kept.size())) << round;
    }
    std::set<int> cells;
    for (const auto &n : kept)
        cells.insert(n->NodeRegistrationIndex());
    EXPECT_EQ(cells.size(), kept.size());

    auto provider = std::make_unique<TTestSyntaxProvider>();
    provider->RegisterExtender(TTestA::StaticClass(), TTestExtender::StaticClass());
    Context->SetSyntaxProvider(provider.get());
    int withExtender = 0;
    for (const auto &n : kept)
        withExtender += n->Extender() != nullptr;
    EXPECT_EQ(withExtender, static_cast<int>(kept.size()));
    Context->SetSyntaxProvider(nullptr);
    kept.clear();
    EXPECT_EQ(Context->AstNodesCount(), 0);
}

namespace {

QStringList gFreed;

class TLoggedA : public TTestA
{
    VX_AST_CLASS(TLoggedA, TTestA)

public:
    ~TLoggedA() override
    {
        // Unregistered before any class frees its parts.
        gFreed << Tag + (NodeRegistrationIndex() == -1 ? QString() : QStringLiteral("(registered)"));
    }
};
VX_AST_DEFINE_CLASS(TLoggedA)

class TLoggedExtender : public TastExtender
{
    VX_AST_CLASS(TLoggedExtender, TastExtender)

public:
    ~TLoggedExtender() override { gFreed << QStringLiteral("extender"); }
};
VX_AST_DEFINE_CLASS(TLoggedExtender)

} // namespace

TEST_F(AstTest, DestructionUnregistersFirstAndFreesSlotsLastToFirstWithTheExtenderLast)
{
    UseProvider()->RegisterExtender(TLoggedA::StaticClass(), TLoggedExtender::StaticClass());
    auto *node = TLoggedA::Create(Context.get(), QStringLiteral("n"));
    node->Left.Set(TLoggedA::Create(Context.get(), QStringLiteral("l")));
    node->Right.Set(TLoggedA::Create(Context.get(), QStringLiteral("r")));
    EXPECT_EQ(Context->AstNodesCount(), 3);
    gFreed.clear();
    delete node;
    EXPECT_EQ(gFreed, (QStringList{"n", "r", "extender", "l", "extender", "extender"}));
    EXPECT_EQ(Context->AstNodesCount(), 0);
}

TEST_F(AstTest, ReferencesToADatasourceAreReplacedAndRemoved)
{
    std::unique_ptr<TTestSource> from(TTestSource::Create(Context.get()));
    std::unique_ptr<TTestSource> to(TTestSource::Create(Context.get()));
    std::unique_ptr<TTestA> root(TTestA::Create(Context.get()));
    root->Left.Set(TTestRef::Create(Context.get(), static_cast<TastNodeBase *>(from.get())));
    auto *nested = TTestA::Create(Context.get());
    nested->Right.Set(TTestRef::Create(Context.get(), static_cast<TastNodeBase *>(from.get())));
    root->Right.Set(nested);

    TastNodesList refs;
    root->GetReferencedDatasourcesRecursive(refs);
    EXPECT_EQ(refs.size(), 2);

    EXPECT_TRUE(root->ReplaceReferencesToDatasourceRecursive(from.get(), to.get(), nullptr));
    EXPECT_EQ(static_cast<TTestRef *>(root->Left.get())->Source, to.get());
    EXPECT_FALSE(root->ReplaceReferencesToDatasourceRecursive(from.get(), to.get(), nullptr));

    // Removing frees the slots whose subtree references the source.
    EXPECT_TRUE(root->RemoveReferencesToDatasource(to.get()));
    EXPECT_EQ(root->Left.get(), nullptr);
    ASSERT_NE(root->Right.get(), nullptr);
    EXPECT_EQ(static_cast<TTestA *>(root->Right.get())->Right.get(), nullptr);
    // Nothing referenced: still true.
    EXPECT_TRUE(root->RemoveReferencesToDatasource(from.get()));
}

TEST_F(AstTest, ReplaceDoesNotDescendIntoTheReplacedSourceItself)
{
    // A source that itself holds a reference to itself is not entered.
    std::unique_ptr<TTestA> root(TTestA::Create(Context.get()));
    auto *from = TTestA::Create(Context.get());
    from->Left.Set(TTestRef::Create(Context.get(), static_cast<TastNodeBase *>(from)));
    root->Left.Set(from);
    std::unique_ptr<TTestSource> to(TTestSource::Create(Context.get()));
    EXPECT_FALSE(root->ReplaceReferencesToDatasourceRecursive(from, to.get(), nullptr));
    EXPECT_EQ(static_cast<TTestRef *>(from->Left.get())->Source, from);
}

namespace {

class TRecordingVisitor : public TastNodeVisitor
{
public:
    struct TParam : TastNodeVisitorParam
    {
        TParam(int *ALive) : Live(ALive) { ++*Live; }
        ~TParam() override { --*Live; }
        int *Live;
    };
    QStringList Log;
    int LiveParams = 0;
    QString ThrowAt;

protected:
    TastNodeVisitorParam *CreateParam(TastNodeBase *, TastNodeBase *, TastNodeVisitorParam *) override
    {
        return new TParam(&LiveParams);
    }
    void BeforeChildren(TastNodeBase *ANode, TastNodeVisitorParam *, TastNodeBase *, TastNodeVisitorParam *) override
    {
        const QString tag = static_cast<TTestA *>(ANode)->Tag;
        Log << "before " + tag;
        if (tag == ThrowAt)
            throw Exception(QStringLiteral("stop"));
    }
    void AfterChildren(TastNodeBase *ANode, TastNodeVisitorParam *, TastNodeBase *, TastNodeVisitorParam *) override
    {
        Log << "after " + static_cast<TTestA *>(ANode)->Tag;
    }
};

} // namespace

TEST_F(AstTest, VisitorRunsHooksAroundChildrenAndFreesParamsAlsoOnErrors)
{
    std::unique_ptr<TTestA> root(TTestA::Create(Context.get(), QStringLiteral("r")));
    root->Left.Set(TTestA::Create(Context.get(), QStringLiteral("x")));
    root->Right.Set(TTestA::Create(Context.get(), QStringLiteral("y")));

    TRecordingVisitor visitor;
    visitor.Visit(root.get(), nullptr);
    EXPECT_EQ(visitor.Log, (QStringList{"before r", "before x", "after x", "before y", "after y", "after r"}));
    EXPECT_EQ(visitor.LiveParams, 0);

    TRecordingVisitor failing;
    failing.ThrowAt = QStringLiteral("x");
    EXPECT_THROW(failing.Visit(root.get(), nullptr), Exception);
    EXPECT_EQ(failing.Log, (QStringList{"before r", "before x", "after x", "after r"}));
    EXPECT_EQ(failing.LiveParams, 0);
}

namespace {

class TFailingNode : public TastNode
{
    VX_AST_CLASS(TFailingNode, TastNode)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *) override
    {
        Builder->WriteSymbol(QStringLiteral("x"));
        throw Exception(QStringLiteral("write failed"));
    }
};
VX_AST_DEFINE_CLASS(TFailingNode)

class TEditableNode : public TTestA
{
    VX_AST_CLASS(TEditableNode, TTestA)

public:
    bool Accept = true;
    bool DoEditProps(TastNode *ANode, void *AParam) override
    {
        static_cast<TTestA *>(ANode)->Tag = *static_cast<QString *>(AParam);
        if (!Accept)
            return false;
        return true;
    }
};
VX_AST_DEFINE_CLASS(TEditableNode)

} // namespace

TEST_F(AstTest, WritingPairsTheNodeHooksAndReleasesTheBuilderOnErrors)
{
    TSQLBuilder *builder = Context->SQLBuilderExpression();
    QStringList events;
    builder->OnBeginBuildSQLForNode = [&](TSQLBuilder *, TastNodeBase *ANode) { events << "begin " + ANode->ClassName(); };
    builder->OnEndBuildSQLForNode = [&](TSQLBuilder *, TastNodeBase *ANode) { events << "end " + ANode->ClassName(); };

    std::unique_ptr<TTestA> root(TTestA::Create(Context.get(), QStringLiteral("r")));
    root->Left.Set(TFailingNode::Create(Context.get()));
    EXPECT_THROW(Sql(root.get()), Exception);
    EXPECT_EQ(events, (QStringList{"begin TTestA", "begin TFailingNode", "end TFailingNode", "end TTestA"}));
    EXPECT_FALSE(builder->BuildingInProgress());

    builder->OnBeginBuildSQLForNode = nullptr;
    builder->OnEndBuildSQLForNode = nullptr;
    root->Left.Set(nullptr);
    EXPECT_EQ(Sql(root.get()), QStringLiteral("<r>"));

    // BuildChildSQL of a nil node writes nothing, not even the space.
    {
        TSQLBuildScope build(builder);
        builder->WriteSymbol(QStringLiteral("("));
        TastExtender::BuildChildSQL(nullptr, builder, true, builder->MainQueryFormat());
        builder->WriteSymbol(QStringLiteral(")"));
    }
    EXPECT_EQ(builder->Result(), QStringLiteral("()"));
}

TEST_F(AstTest, EditPropsTakesTheEditedCopyOnlyWhenAccepted)
{
    std::unique_ptr<TEditableNode> node(TEditableNode::Create(Context.get(), QStringLiteral("old")));
    QString value = QStringLiteral("new");
    node->Accept = false;
    EXPECT_FALSE(node->EditProps(&value));
    EXPECT_EQ(node->Tag, QStringLiteral("old"));
    node->Accept = true;
    EXPECT_TRUE(node->EditProps(&value));
    EXPECT_EQ(node->Tag, QStringLiteral("new"));
}

TEST_F(AstTest, CloneIntoAnotherContextRegistersThereAndKeepsTheClass)
{
    TvxBaseSQLContext other;
    std::unique_ptr<TTestA> node(TTestB::Create(Context.get(), QStringLiteral("b")));
    std::unique_ptr<TTestA> copy(node->Clone(&other));
    EXPECT_EQ(copy->SQLContext(), &other);
    EXPECT_EQ(&copy->ClassType(), &TTestB::StaticClass());
    EXPECT_EQ(other.AstNodesCount(), 1);
    copy.reset();
    EXPECT_EQ(other.AstNodesCount(), 0);

    EXPECT_THROW(TastNodeBase::StaticClass().Create(Context.get()), EAssertionFailed);
    // A node needs a context: nothing is made (nor registered anywhere).
    EXPECT_THROW(TTestB::Create(nullptr), EAssertionFailed);
    EXPECT_THROW(TTestB::StaticClass().Create(nullptr), EAssertionFailed);
    EXPECT_EQ(Context->AstNodesCount(), 1);
}

namespace {

// Answers to the class name of the statement layer's sub-query statement, so
// that the proxy walk treats it as a sub-query.
class TTestSubQuery : public TTestA
{
    VX_AST_CLASS(TTestSubQuery, TTestA)
};

const TastNodeClass &TTestSubQuery::StaticClass()
{
    static const TastNodeClass sClass("TSQLSubSelectStatement", &TTestA::StaticClass(),
                                      [](TvxBaseSQLContext *AContext) -> TastNodeBase * {
                                          return TTestSubQuery::Create(AContext);
                                      });
    return sClass;
}

// Keeps the sub-query outside the tree, as the query model does.
class TTestProxy : public TastNode
{
    VX_AST_CLASS(TTestProxy, TastNode)

public:
    std::unique_ptr<TastNode> Held;
    TastNodeBase *Parent = nullptr;
    void *Param = nullptr;
};
VX_AST_DEFINE_CLASS(TTestProxy)

} // namespace

TEST_F(AstTest, SubQueriesAreMovedIntoProxiesInSlotsAndListItems)
{
    std::unique_ptr<TTestA> root(TTestA::Create(Context.get(), QStringLiteral("root")));
    auto *sub = TTestSubQuery::Create(Context.get(), QStringLiteral("sub"));
    auto *inner = TTestSubQuery::Create(Context.get(), QStringLiteral("inner"));
    sub->Left.Set(inner);
    root->Left.Set(sub);
    auto *list = TastNodeWithList::Create(Context.get());
    auto *listed = TTestSubQuery::Create(Context.get(), QStringLiteral("listed"));
    list->AddKeyword(QStringLiteral("k"));
    list->Add(listed);
    root->Right.Set(list);

    int param = 0;
    QList<TastNodeBase *> wrapped;
    TastSubQueryProxyClass proxyClass = [&](TvxBaseSQLContext *AContext, void *AParam, TastNodeBase *AParent,
                                            TastNode *ASubQuery) -> TastNode * {
        TTestProxy *proxy = TTestProxy::Create(AContext);
        proxy->Held.reset(ASubQuery);
        proxy->Parent = AParent;
        proxy->Param = AParam;
        wrapped << ASubQuery;
        return proxy;
    };
    root->MoveSubQueryInProxyRecursive(&param, proxyClass);

    // The sub-queries are handed to the proxies; the inner one went with its
    // parent out of the tree.
    auto *p1 = dynamic_cast<TTestProxy *>(root->Left.get());
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->Held.get(), sub);
    EXPECT_EQ(p1->Parent, root.get());
    EXPECT_EQ(p1->Param, &param);
    auto *p2 = dynamic_cast<TTestProxy *>(list->Items(1));
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->Held.get(), listed);
    EXPECT_EQ(p2->Parent, list);
    EXPECT_EQ(wrapped, (QList<TastNodeBase *>{sub, listed}));
    EXPECT_EQ(sub->Left.get(), inner);

    // Sub-queries are listed but not entered unless asked.
    std::unique_ptr<TTestA> tree(TTestA::Create(Context.get(), QStringLiteral("t")));
    auto *q = TTestSubQuery::Create(Context.get(), QStringLiteral("q"));
    q->Left.Set(TTestA::Create(Context.get(), QStringLiteral("inside")));
    tree->Left.Set(q);
    TastNodesList shallow, deep;
    tree->GetMyChildrenRecursive(shallow, false);
    tree->GetMyChildrenRecursive(deep, true);
    EXPECT_EQ(shallow.size(), 1);
    EXPECT_EQ(deep.size(), 2);
}

namespace {

// A leaf that uses one database object.
class TTestUses : public TastNode
{
    VX_AST_CLASS(TTestUses, TastNode)

public:
    QString ObjectName;

    int CalcStatistics() override
    {
        int result = inherited::CalcStatistics();
        std::unique_ptr<TSQLQualifiedName> name(TSQLQualifiedName::Create(SQLContext()));
        name->AddName(ObjectName, false);
        result += UsedDatabaseObjects()->AddObjectIfNotExists(nullptr, name.get(), nullptr);
        return result;
    }

protected:
    void Init(const QString &AName) { ObjectName = AName; }
};
VX_AST_DEFINE_CLASS(TTestUses)

QStringList UsedNames(TastNodeBase *ANode)
{
    QStringList result;
    for (int i = 0; i < ANode->UsedDatabaseObjects()->Count(); ++i)
        result << ANode->UsedDatabaseObjects()->Items(i)->Name()->QualifiedName();
    return result;
}

} // namespace

TEST_F(AstTest, StatisticsAreMergedFromTheChildrenUpAndCopiedWithTheNode)
{
    UseProvider();
    std::unique_ptr<TTestA> root(TTestA::Create(Context.get()));
    root->Left.Set(TTestUses::Create(Context.get(), QStringLiteral("t1")));
    auto *nested = TTestA::Create(Context.get());
    nested->Left.Set(TTestUses::Create(Context.get(), QStringLiteral("t2")));
    nested->Right.Set(TTestUses::Create(Context.get(), QStringLiteral("T1")));
    root->Right.Set(nested);
    EXPECT_EQ(root->UsedDatabaseObjects(), nullptr);

    root->PrepareCalcStatisticsRecursive();
    std::unique_ptr<TastNode> unprepared(TastNode::Create(Context.get()));
    EXPECT_THROW(unprepared->CalcStatistics(), EAssertionFailed);
    const int added = root->CalcStatisticsRecursive();
    EXPECT_EQ(UsedNames(root.get()), (QStringList{"t1", "t2"}));
    EXPECT_EQ(UsedNames(nested), (QStringList{"t2", "T1"}));
    EXPECT_EQ(added, 3 + 2 + 2);  // leaves 3, nested 2, root 2

    std::unique_ptr<TTestA> copy(root->Clone(Context.get()));
    ASSERT_NE(copy->UsedDatabaseObjects(), nullptr);
    EXPECT_EQ(UsedNames(copy.get()), (QStringList{"t1", "t2"}));
    EXPECT_EQ(copy->UsedDatabaseObjectColumns()->Count(), 0);

    // Preparing again empties the lists.
    root->PrepareCalcStatisticsRecursive();
    EXPECT_EQ(root->UsedDatabaseObjects()->Count(), 0);
}
