#pragma once
// Parser engine: way points (reference-counted records of parser decisions),
// way lists and their pools, the matching and look-ahead primitives of the
// first pass, the replay primitives of the second pass, the base parser with
// its entry operations, and the parse error EvxSQLError.

#include "core/vxScanner.h"
#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class TvxBaseSQLContext;
class TSQLSelectStatement;
class TSQLSubSelectStatement;
class TSQLDatabaseObject;
class TSQLExpressionItem;
class TSQLSelectItem;
class TSQLFromSource;
class TastTokenIdentifier;
class TSQLExpressionsList;
class TastNode;

// --- Way points ---------------------------------------------------------------

struct TvxWayPoint
{
    TvxWayPoint *Parent = nullptr;
    int32_t RefCount = 0;
    int32_t TokenNum = -1;
    int32_t Data = 0;
};
using PvxWayPoint = TvxWayPoint *;

inline void RetainWayPoint(PvxWayPoint AWayPoint)
{
    ++AWayPoint->RefCount;
}
// Frees the point and walks up its unshared parents (the last hold went).
void vxFreeWayPointChain(PvxWayPoint AWayPoint);
// Releases one hold; frees the point and walks up its unshared parents.
inline void ReleaseWayPoint(PvxWayPoint AWayPoint)
{
    if (AWayPoint && AWayPoint->RefCount > 1) {
        --AWayPoint->RefCount; // the common case: another way still holds it
        return;
    }
    vxFreeWayPointChain(AWayPoint);
}

// Allocator of way points: a per-thread arena with a free list. Points of
// one parse belong to one thread.
class TvxQBWayPointsCache
{
public:
    TvxQBWayPointsCache() = default;
    ~TvxQBWayPointsCache();
    TvxQBWayPointsCache(const TvxQBWayPointsCache &) = delete;
    TvxQBWayPointsCache &operator=(const TvxQBWayPointsCache &) = delete;

    // A new point under AParent (retained) with TokenNum copied from it.
    PvxWayPoint Get(PvxWayPoint AParent, int AData)
    {
        TvxWayPoint *p = fFree;
        if (p)
            fFree = p->Parent;
        else
            p = FromBlock();
        p->Parent = AParent;
        p->RefCount = 0;
        p->Data = AData;
        p->TokenNum = AParent ? AParent->TokenNum : -1;
        if (AParent)
            ++AParent->RefCount;
        ++fLive;
        return p;
    }
    PvxWayPoint NewWayPoint(PvxWayPoint AParent, int AData) { return Get(AParent, AData); }
    // Releases the parent and frees the point.
    void Put(PvxWayPoint AItem);

    // Points handed out and not yet freed.
    int64_t LiveCount() const { return fLive; }

private:
    friend void vxFreeWayPointChain(PvxWayPoint);
    TvxWayPoint *FromBlock();
    void Free(PvxWayPoint AItem)
    {
        AItem->Parent = fFree;
        AItem->RefCount = -1;
        fFree = AItem;
        --fLive;
    }

    std::vector<TvxWayPoint *> fBlocks;
    TvxWayPoint *fFree = nullptr; // linked through Parent
    int fBlockUsed = 0;
    int64_t fLive = 0;
};

// The calling thread's way-point allocator.
inline TvxQBWayPointsCache &WayPointsCache()
{
    thread_local TvxQBWayPointsCache cache;
    return cache;
}

// The set of live ways at one point of the first pass; holds a reference on
// each item.
class TvxWayPointsList
{
public:
    TvxWayPointsList() = default;
    ~TvxWayPointsList() { Clear(); }
    TvxWayPointsList(const TvxWayPointsList &) = delete;
    TvxWayPointsList &operator=(const TvxWayPointsList &) = delete;

    int Count() const { return static_cast<int>(fItems.size()); }
    bool IsEmpty() const { return fItems.empty(); }
    PvxWayPoint Items(int AIndex) const { return fItems[AIndex]; }
    PvxWayPoint operator[](int AIndex) const { return fItems[AIndex]; }
    PvxWayPoint First() const { return fItems.front(); }

    int Add(PvxWayPoint AWayPoint)
    {
        RetainWayPoint(AWayPoint);
        fItems.push_back(AWayPoint);
        return static_cast<int>(fItems.size()) - 1;
    }
    void Insert(int AIndex, PvxWayPoint AWayPoint);
    void Delete(int AIndex);
    void Clear();
    void CopyFrom(const TvxWayPointsList &ASrc);
    void AddFrom(const TvxWayPointsList &ASrc);
    void MoveFrom(TvxWayPointsList &ASrc);

    // Replaces the item at AIndex by AWayPoint (retained; the old one released).
    void Replace(int AIndex, PvxWayPoint AWayPoint);
    // Keeps the items for which AKeep answers true, in order.
    template <typename F>
    void KeepIf(F AKeep)
    {
        size_t out = 0;
        for (size_t i = 0; i < fItems.size(); ++i) {
            if (AKeep(fItems[i]))
                fItems[out++] = fItems[i];
            else
                ReleaseWayPoint(fItems[i]);
        }
        fItems.resize(out);
    }

    std::vector<PvxWayPoint> &Raw() { return fItems; }

private:
    friend class TvxQBWayPointListsCache;
    std::vector<PvxWayPoint> fItems;
    bool fPooled = false; // in a TvxQBWayPointListsCache
};

// Pool of empty way lists (per thread).
class TvxQBWayPointListsCache
{
public:
    TvxQBWayPointListsCache() = default;
    ~TvxQBWayPointListsCache();
    TvxQBWayPointListsCache(const TvxQBWayPointListsCache &) = delete;
    TvxQBWayPointListsCache &operator=(const TvxQBWayPointListsCache &) = delete;

    TvxWayPointsList *Get();
    // Clears the list and keeps it for re-use.
    void Put(TvxWayPointsList *AItem);
    int Count() const { return static_cast<int>(fPool.size()); }

private:
    std::vector<TvxWayPointsList *> fPool;
};

// The calling thread's way-list pool.
TvxQBWayPointListsCache &WayPointListsCache();

// A way list taken from the pool for one scope and returned on every exit.
class TvxPooledWayList
{
public:
    TvxPooledWayList() : fList(WayPointListsCache().Get()) {}
    ~TvxPooledWayList() { WayPointListsCache().Put(fList); }
    TvxPooledWayList(const TvxPooledWayList &) = delete;
    TvxPooledWayList &operator=(const TvxPooledWayList &) = delete;

    TvxWayPointsList &operator*() const { return *fList; }
    TvxWayPointsList *operator->() const { return fList; }
    TvxWayPointsList *get() const { return fList; }

private:
    TvxWayPointsList *fList;
};

// --- Parse error ------------------------------------------------------------

enum TvxParseErrorKind { ekNotSelectStatement, ekInvalidSelectStatement, ekNotASingleSelectStatement };

class EvxSQLError : public vxplatform::Exception
{
public:
    EvxSQLError(const QString &Msg, const TvxToken *Token);
    EvxSQLError(const QString &AMsg, const TvxToken *AToken, TvxParseErrorKind AErrorKind);
    EvxSQLError(const QString &Msg, const QString &Token, const TvxPos &APosition);
    EvxSQLError(const QString &Msg, const QString &Token);

    QString ClassName() const override { return QStringLiteral("EvxSQLError"); }

    const QString &ErrorMessage() const { return fErrorMessage; }
    TvxPos ErrorPos() const { return fErrorPos; }
    void SetErrorPos(const TvxPos &AValue);
    const QString &ErrorTokenValue() const { return fErrorTokenValue; }
    void SetErrorTokenValue(const QString &AValue);
    TvxParseErrorKind ErrorKind() const { return fErrorKind; }
    void SetErrorKind(TvxParseErrorKind AValue) { fErrorKind = AValue; }

private:
    void RebuildMessage();

    QString fErrorMessage;
    TvxPos fErrorPos;
    QString fErrorTokenValue;
    TvxParseErrorKind fErrorKind = ekNotSelectStatement;
};

// The localized line " Unexpected token ..." that follows a parse error message.
QString vxUnexpectedTokenAtText(const QString &AToken, int ALine, int ACol);
QString vxUnexpectedTokenText(const QString &AToken);

// --- Base parser --------------------------------------------------------------

// The nine requests a dialect parser answers.
enum class TvxParseEntry {
    Select,
    SubQuery,
    ObjectName,
    Expression,
    SelectItem,
    LogicalExpression,
    FromSource,
    Identifier,
    ExpressionsList
};
constexpr int vxParseEntryCount = 9;

class TvxBaseParser
{
public:
    TvxBaseParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);
    virtual ~TvxBaseParser();
    TvxBaseParser(const TvxBaseParser &) = delete;
    TvxBaseParser &operator=(const TvxBaseParser &) = delete;

    // Entry operations: first pass (way calculation) and second pass.
    virtual void ParseSelectWayCalc(TvxWayPointsList &ways) = 0;
    virtual TSQLSelectStatement *ParseSelect() = 0;
    virtual void ParseSubQueryWayCalc(TvxWayPointsList &ways) = 0;
    virtual TSQLSubSelectStatement *ParseSubQuery() = 0;
    virtual void ParseObjectNameWayCalc(TvxWayPointsList &ways) = 0;
    virtual TSQLDatabaseObject *ParseObjectName() = 0;
    virtual void ParseExpressionWayCalc(TvxWayPointsList &ways) = 0;
    virtual TSQLExpressionItem *ParseExpression() = 0;
    virtual void ParseSelectItemWayCalc(TvxWayPointsList &ways) = 0;
    virtual TSQLSelectItem *ParseSelectItem() = 0;
    virtual void ParseLogicalExpressionWayCalc(TvxWayPointsList &ways) = 0;
    virtual TSQLExpressionItem *ParseLogicalExpression() = 0;
    virtual void ParseFromSourceWayCalc(TvxWayPointsList &ways) = 0;
    virtual TSQLFromSource *ParseFromSource() = 0;
    virtual void ParseIdentifierWayCalc(TvxWayPointsList &ways) = 0;
    virtual TastTokenIdentifier *ParseIdentifier() = 0;
    virtual void ParseExpressionsListWayCalc(TvxWayPointsList &ways) = 0;
    virtual TSQLExpressionsList *ParseExpressionsList() = 0;

    // Runs the first-pass entry of AEntry on AWays.
    void EntryWayCalc(TvxParseEntry AEntry, TvxWayPointsList &AWays);
    // Runs the second-pass entry of AEntry (after UnrollWay and one GetWayNode
    // for the root); the caller owns the node.
    TastNode *BuildEntry(TvxParseEntry AEntry);

    TvxBaseSQLContext *SQLContext() const { return fSQLContext; }
    TvxBaseScanner *GetScanner() const { return Scanner; }

    bool StrictLogicalExpressions() const { return fStrictLogicalExpressions; }
    void SetStrictLogicalExpressions(bool AValue) { fStrictLogicalExpressions = AValue; }
    bool AllowBooleanConstants() const { return fAllowBooleanConstants; }
    void SetAllowBooleanConstants(bool AValue) { fAllowBooleanConstants = AValue; }

    int ServerVersion = 0;
    bool DoubleQuotedIdentifiers = true;

    // --- first pass
    void Expect(TvxWayPointsList &ends, int n);
    // Matches one terminal whose kind is any of AKinds (a token set).
    void ExpectAny(TvxWayPointsList &ends, const std::vector<uint64_t> &AKinds);

    bool FilterWaysByKinds(TvxWayPointsList &AList, std::initializer_list<int> AKinds);
    bool FilterWaysByKinds(TvxWayPointsList &AList, const std::vector<int> &AKinds);
    bool FilterWaysByKind(TvxWayPointsList &AList, int AKind);
    bool ExcludeWaysByKinds(TvxWayPointsList &AList, std::initializer_list<int> AKinds);
    bool ExcludeWaysByKinds(TvxWayPointsList &AList, const std::vector<int> &AKinds);
    bool ExcludeWaysByKind(TvxWayPointsList &AList, int AKind);
    bool ExcludeWaysBySecondKinds(TvxWayPointsList &AList, std::initializer_list<int> AKinds);
    bool ExcludeWaysBySecondKinds(TvxWayPointsList &AList, const std::vector<int> &AKinds);
    bool ExcludeWaysByTexts(TvxWayPointsList &AList, const QStringList &ATexts);
    // The same over a bit set of kinds (bit k of word k / 64).
    bool FilterWaysByKindBits(TvxWayPointsList &AList, const std::vector<uint64_t> &AKinds);

    // Puts a new way point with AData under each way of the list (the way
    // is replaced by it).
    void MarkWays(TvxWayPointsList &AList, int AData)
    {
        auto &items = AList.Raw();
        if (items.size() != 1) {
            MarkAllWays(AList, AData);
            return;
        }
        TvxQBWayPointsCache &cache = WayPointsCache();
        CheckWayLimit(cache);
        PvxWayPoint old = items[0];
        PvxWayPoint child = cache.Get(old, AData); // retains old
        child->RefCount = 1;                       // the list's hold
        items[0] = child;
        --old->RefCount; // the list's hold went to the child, which holds it
    }
    void AddMarkedWays(TvxWayPointsList &ADst, const TvxWayPointsList &ASrc, int AData);

    // --- second pass
    void UnrollWay(PvxWayPoint AFromWayPoint);
    PvxWayPoint GetWayNode();
    void AdvanceToken();
    static QString UnrollWayStr(PvxWayPoint AFromWayPoint);
    int BadToken();

    int LastGoodToken() const { return fLastGoodToken; }
    const TvxToken *CurrentToken() const { return t; }
    int CurrentTokenIndex() const { return tnum; }

    // Way points one parse may hold at once; beyond it, or when a parse has
    // made eight times as many in all, the parse fails with "statement too
    // complex" (so neither memory nor time can run away). 0 means no limit.
    int64_t WayPointLimit() const { return fWayPointLimit; }
    void SetWayPointLimit(int64_t AValue) { fWayPointLimit = AValue; }

    // Index of the first token at or after AFrom that is not a line break,
    // whitespace or comment.
    int NextSignificant(int AFrom) { return Scanner->NextSignificant(AFrom); }

protected:
    // A new way point; enforces the way-point limit.
    PvxWayPoint NewWay(PvxWayPoint AParent, int AData)
    {
        TvxQBWayPointsCache &cache = WayPointsCache();
        CheckWayLimit(cache);
        return cache.Get(AParent, AData);
    }
    // Raises "too complex" when one more way point would pass the limit.
    void CheckWayLimit(const TvxQBWayPointsCache &ACache)
    {
        if (fWayPointLimit > 0 &&
            (ACache.LiveCount() - fLiveAtStart >= fWayPointLimit || ++fWaysMade > fWayPointLimit * 8))
            RaiseTooComplex();
    }
    [[noreturn]] void RaiseTooComplex();
    void NoteGoodToken(int AIndex)
    {
        if (AIndex > fLastGoodToken)
            fLastGoodToken = AIndex;
    }

    TvxBaseSQLContext *fSQLContext;
    TvxBaseScanner *Scanner;
    int fLastGoodToken = -1;
    bool fStrictLogicalExpressions = true;
    bool fAllowBooleanConstants = false;
    int tnum = -1;
    const TvxToken *t = nullptr;
    int wpnum = -1;
    // The unrolled way, root first. One hold on its tip (fWayTip) keeps the
    // whole chain alive, since every point holds its parent. The parse reads
    // only the root (fWayRoot); the list of the points is made on the first
    // GetWayNode past it.
    std::vector<PvxWayPoint> CurrentWay;
    PvxWayPoint fWayRoot = nullptr;
    size_t fWayPoints = 0; // how many points the way has
    // The decisions of the unrolled way, root first (its points' Data, then
    // the decisions that have no points).
    std::vector<int> fWayData;
    PvxWayPoint fWayTip = nullptr;
    int64_t fWayPointLimit = 4000000;
    int64_t fLiveAtStart = 0;
    int64_t fWaysMade = 0;

    // The token a terminal of kind AKind is tried on after AFrom - 1: the
    // next significant one, or a blank before it of that (or no) kind.
    [[gnu::always_inline]] inline int CandidateForExpect(int AFrom, int AKind);

private:
    void MarkAllWays(TvxWayPointsList &AList, int AData);
};

inline int TvxBaseParser::CandidateForExpect(int AFrom, int AKind)
{
    const bool spaces = Scanner->AllowSpaces();
    const bool comments = Scanner->AllowComments();
    if (spaces && comments) {
        // Every blank is stepped over: the next significant token, unless a
        // blank before it has the expected (or an unknown) kind. The tokens
        // up to it are read, so their kinds are at hand.
        const int next = Scanner->NextSignificant(AFrom);
        if (AFrom < next) {
            // Blanks before it are complete: their match kinds are their kinds.
            const int32_t *kinds = Scanner->ReadMatchKinds();
            for (int i = AFrom; i < next; ++i) {
                const int k = kinds[i];
                if (k == AKind || k == -1)
                    return i;
            }
        }
        return next;
    }
    int i = AFrom;
    for (;;) {
        const TvxToken *tok = Scanner->GetToken(i);
        if (tok->IsEof())
            return std::min(i, Scanner->ReadCount() - 1);
        const int k = tok->kind();
        if (k == AKind || k == -1)
            return i; // the expected kind is never stepped over
        if (spaces && (k == vxTokenEol || k == vxTokenSpace)) {
            ++i;
            continue;
        }
        if (comments && tok->isComment() && !tok->partial()) {
            ++i;
            continue;
        }
        return i;
    }
}

// Buffers a parser takes for one parse and gives back when it ends, kept
// per thread so that their memory serves the next parse (a statement's way
// has thousands of decisions: a new buffer each parse costs more than
// filling one). Once a thread's buffers are destroyed at its exit, a parser
// freed later by another of the thread's objects (a builder kept in a
// static, say) neither takes nor gives: null.
template <typename T>
struct TvxKeptBuffers {
    std::vector<std::vector<T>> Buffers;
    ~TvxKeptBuffers() { Gone() = true; }
    static bool &Gone()
    {
        constinit thread_local bool gone = false;
        return gone;
    }
};
template <typename T>
std::vector<std::vector<T>> *vxKeptBuffers()
{
    if (TvxKeptBuffers<T>::Gone())
        return nullptr;
    thread_local TvxKeptBuffers<T> kept;
    return &kept.Buffers;
}
template <typename T>
void vxTakeKeptBuffer(std::vector<T> &ABuffer)
{
    if (ABuffer.capacity() == 0) {
        auto *buffers = vxKeptBuffers<T>();
        if (buffers && !buffers->empty()) {
            ABuffer.swap(buffers->back());
            buffers->pop_back();
        }
    }
    ABuffer.clear();
}
template <typename T>
void vxGiveKeptBuffer(std::vector<T> &ABuffer)
{
    constexpr size_t kKept = 4;
    constexpr size_t kKeptCapacity = size_t(1) << 20;
    auto *buffers = vxKeptBuffers<T>();
    if (buffers && ABuffer.capacity() > 0 && ABuffer.capacity() <= kKeptCapacity && buffers->size() < kKept) {
        ABuffer.clear();
        buffers->push_back(std::move(ABuffer));
    }
}

// What a syntax provider returns to name its parser: a function that creates
// a new parser over a scanner in a SQL context (owned by the caller).
using TvxBaseParserClass = std::unique_ptr<TvxBaseParser> (*)(TvxBaseScanner *AScanner,
                                                             TvxBaseSQLContext *ASQLContext);

template <typename T>
std::unique_ptr<TvxBaseParser> vxCreateParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
{
    return std::make_unique<T>(AScanner, ASQLContext);
}

template <typename T>
constexpr TvxBaseParserClass vxParserClass()
{
    return &vxCreateParser<T>;
}

// "The statement is too complex to parse." (localized).
QString vxStatementTooComplexText();
