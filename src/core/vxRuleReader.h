#pragma once
// The reader a dialect's rule builders use in the second pass: it walks one
// rule's concrete node in the order the way calculation recorded it.
//
//   Decision()  the next decision read inside the rule (alternative index,
//               option 1/0, repetition 1 per pass and 0 at the end); compare
//               it with the named constants the grammar generator emits
//   Taken()     Decision() == 1, for options and repetitions
//   Token()     steps over the next token of the rule
//   Sub()       steps over the next sub-rule and gives its concrete node
//   Node<T>()   the node of the next sub-rule, made by that rule's builder
//   New<T>()    a new node of class T in the parser's SQL context
//
// Nodes under construction are held by TvxOwned (core/vxAST.h) and handed to
// their parents' slots and lists as handles, so nothing leaks when an
// assertion fires half-way.

#include "core/vxAST.h"
#include "core/vxGrammarParser.h"
#include "platform/Exception.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <utility>

class TvxRuleReader
{
public:
    TvxRuleReader(TvxGrammarParser &AParser, const TvxConcreteNode &ANode) : fParser(AParser), fNode(ANode) {}

    TvxBaseSQLContext *Ctx() const { return fParser.SQLContext(); }
    TvxGrammarParser &Parser() const { return fParser; }
    const TvxConcreteNode &ConcreteNode() const { return fNode; }

    int Decision()
    {
        if (fDecision >= fNode.Decisions().size()) [[unlikely]]
            Fail("fDecision < fNode.Decisions().size()", "rule %1 read more decisions than its way holds", __LINE__);
        return fNode.Decisions()[fDecision++];
    }
    bool Taken() { return Decision() == 1; }
    // The decision read last (-1 before the first).
    int LastDecision() const { return fDecision > 0 ? fNode.Decisions()[fDecision - 1] : -1; }

    const TvxToken *Token()
    {
        const TvxConcreteNode::TItem &item = NextItem();
        if (!item.IsToken()) [[unlikely]]
            Fail("item.IsToken()", "rule %1: a token was expected", __LINE__);
        return fParser.GetScanner()->GetToken(item.TokenIndex);
    }
    QString TokenText() { return Token()->val(); }

    const TvxConcreteNode &Sub()
    {
        const TvxConcreteNode::TItem &item = NextItem();
        if (item.IsToken()) [[unlikely]]
            Fail("!item.IsToken()", "rule %1: a sub-rule was expected", __LINE__);
        return *item.Node;
    }

    template <class T>
    TvxOwned<T> Node()
    {
        const TvxConcreteNode &sub = Sub();
        TvxOwned<TastNode> node = fParser.Build(sub);
        if (!node)
            return nullptr;
        if (!IsA<T>(node.get())) [[unlikely]]
            Fail("IsA<T>(node.get())", "rule %1 made a node of an unexpected class", __LINE__, &sub);
        return vxOwnedCast<T>(std::move(node));
    }

    // dynamic_cast<T *>(ANode) != nullptr, remembering the classes found to
    // be T in a small open-addressed table per T, by the address of their
    // type_info: a builder meets the same handful of node classes thousands
    // of times per parse, and a known class costs a load and a comparison or
    // two. Slots are only ever filled, never taken over, so every class keeps
    // its slot; a class seen under another type_info object, or one that
    // finds no free slot near its own, only misses the table.
    template <class T>
    static bool IsA(const TastNode *ANode)
    {
        const std::type_info *type = &typeid(*ANode);
        std::atomic<const std::type_info *> *table = fKnownClasses<T>;
        unsigned slot = KnownSlot(type);
        for (unsigned probe = 0; probe < kKnownProbes; ++probe, slot = (slot + 1) & (kKnownSlots - 1)) {
            const std::type_info *known = table[slot].load(std::memory_order_relaxed);
            if (known == type) [[likely]]
                return true;
            if (!known)
                break;
        }
        if (!dynamic_cast<const T *>(ANode))
            return false;
        Remember(table, type);
        return true;
    }

    template <class T, class... TArgs>
    TvxOwned<T> New(TArgs &&...AArgs) const
    {
        return T::New(Ctx(), std::forward<TArgs>(AArgs)...);
    }

private:
    static constexpr unsigned kKnownSlots = 64;
    static constexpr unsigned kKnownProbes = 8;
    static unsigned KnownSlot(const std::type_info *AType)
    {
        return static_cast<unsigned>((reinterpret_cast<uintptr_t>(AType) * 0x9E3779B97F4A7C15ull) >> 58);
    }
    // Puts a class known to be T into the first free slot on its probe path
    // (any thread may; a slot once filled keeps its class).
    static void Remember(std::atomic<const std::type_info *> *ATable, const std::type_info *AType)
    {
        unsigned slot = KnownSlot(AType);
        for (unsigned probe = 0; probe < kKnownProbes; ++probe, slot = (slot + 1) & (kKnownSlots - 1)) {
            const std::type_info *expected = nullptr;
            if (ATable[slot].compare_exchange_strong(expected, AType, std::memory_order_relaxed) || expected == AType)
                return;
        }
    }
    // The classes known to be T (IsA); a slot only ever holds a class that is T.
    template <class T>
    static inline std::atomic<const std::type_info *> fKnownClasses[kKnownSlots] = {};

    const TvxConcreteNode::TItem &NextItem()
    {
        if (fItem >= fNode.Items().size()) [[unlikely]]
            Fail("fItem < fNode.Items().size()", "rule %1 read past its tokens", __LINE__);
        return fNode.Items()[fItem++];
    }

    // The failed check of a read (kept out of line: the reads are inlined
    // into every builder).
    [[noreturn]] __attribute__((noinline, cold)) void Fail(const char *ACondition, const char *AMessage, int ALine,
                                                           const TvxConcreteNode *ARule = nullptr) const
    {
        ::vxplatform::vxAssertionFailed(ACondition, QString::fromLatin1(AMessage).arg((ARule ? *ARule : fNode).RuleName()),
                                        __FILE__, ALine);
    }

    TvxGrammarParser &fParser;
    const TvxConcreteNode &fNode;
    size_t fDecision = 0;
    size_t fItem = 0;
};
