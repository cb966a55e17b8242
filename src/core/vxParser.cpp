/*
 * Provides the shared base of a two-pass parser. The first pass follows many candidate parses at
 * once as chains of way points, each recording a decision and its parent; Expect and the filters
 * drop those that the next token rules out. UnrollWay then lays out one chain from root to tip,
 * and the second pass reads it back through GetWayNode and AdvanceToken. Way points are counted by
 * hand and recycled through caches, so a hold that is taken must be released exactly once.
 */
#include "core/vxParser.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxQBTexts.h"
#include "platform/Format.h"

#include <QVariantList>

#include <algorithm>
#include <new>
#include <type_traits>

using namespace vxplatform;

// --- Localized texts ----------------------------------------------------------

QString vxUnexpectedTokenAtText(const QString &AToken, int ALine, int ACol)
{
    return Format(vxQBMsg::UnexpectedTokenAt(), QVariantList{AToken, ALine, ACol});
}

QString vxUnexpectedTokenText(const QString &AToken)
{
    return Format(vxQBMsg::UnexpectedToken(), QVariantList{AToken});
}

QString vxStatementTooComplexText()
{
    // Read from the message section like every message of the syntax core.
    return VXQB_MSG("vxQBStatementTooComplex", "The statement is too complex to parse.");
}

// --- Way points ---------------------------------------------------------------

namespace {
constexpr int kBlockSize = 4096;
}

// The cache's destructor returns whole blocks without destroying single points, which requires
// that a point has nothing to destroy.
static_assert(std::is_trivially_destructible_v<TvxWayPoint>);

TvxQBWayPointsCache::~TvxQBWayPointsCache()
{
    for (TvxWayPoint *b : fBlocks)
        ::operator delete(b);
}

// fBlockUsed counts the points handed out of the last block only; the earlier blocks are full. A
// new block is raw memory until the placement new constructs each point.
TvxWayPoint *TvxQBWayPointsCache::FromBlock()
{
    // A block's points are made as they are handed out, so a thread that
    // parses a little touches only the pages it uses.
    if (fBlocks.empty() || fBlockUsed == kBlockSize) {
        fBlocks.push_back(static_cast<TvxWayPoint *>(::operator new(sizeof(TvxWayPoint) * kBlockSize)));
        fBlockUsed = 0;
    }
    return new (fBlocks.back() + fBlockUsed++) TvxWayPoint;
}

// The parent is read before Free, since the item's fields must not be relied on afterwards; then
// the item's hold on that parent is given up.
void TvxQBWayPointsCache::Put(PvxWayPoint AItem)
{
    PvxWayPoint parent = AItem->Parent;
    Free(AItem);
    if (parent)
        ReleaseWayPoint(parent);
}

// Gives up one hold on the tip and walks up as long as it was the last one. In a chain A, B, C
// where B has a count of 2, C is freed, B drops to 1 and A is not touched. A loop instead of
// recursion keeps stack use fixed for long ways.
void vxFreeWayPointChain(PvxWayPoint AWayPoint)
{
    TvxQBWayPointsCache &cache = WayPointsCache();
    PvxWayPoint p = AWayPoint;
    while (p) {
        if (p->RefCount > 1) {
            --p->RefCount;
            return;
        }
        PvxWayPoint parent = p->Parent;
        cache.Free(p);
        p = parent;
    }
}

// --- TvxWayPointsList ---------------------------------------------------------

void TvxWayPointsList::Insert(int AIndex, PvxWayPoint AWayPoint)
{
    RetainWayPoint(AWayPoint);
    fItems.insert(fItems.begin() + AIndex, AWayPoint);
}

void TvxWayPointsList::Delete(int AIndex)
{
    PvxWayPoint p = fItems[AIndex];
    fItems.erase(fItems.begin() + AIndex);
    ReleaseWayPoint(p);
}

void TvxWayPointsList::Clear()
{
    for (size_t i = fItems.size(); i-- > 0;)
        ReleaseWayPoint(fItems[i]);
    fItems.clear();
}

// Copying a list to itself must return early, because Clear would empty the source.
void TvxWayPointsList::CopyFrom(const TvxWayPointsList &ASrc)
{
    if (&ASrc == this)
        return;
    Clear();
    fItems.reserve(ASrc.fItems.size());
    for (PvxWayPoint p : ASrc.fItems)
        Add(p);
}

void TvxWayPointsList::AddFrom(const TvxWayPointsList &ASrc)
{
    if (&ASrc == this)
        return;
    fItems.reserve(fItems.size() + ASrc.fItems.size());
    for (PvxWayPoint p : ASrc.fItems)
        if (p)
            Add(p);
}

// The swap hands over the source's holds without touching a count and leaves the source empty.
void TvxWayPointsList::MoveFrom(TvxWayPointsList &ASrc)
{
    if (&ASrc == this)
        return;
    Clear();
    fItems.swap(ASrc.fItems);
}

// The new point is held before the old one is released: if they are the same point, or the old
// one's chain leads to the new one, releasing first could free it.
void TvxWayPointsList::Replace(int AIndex, PvxWayPoint AWayPoint)
{
    RetainWayPoint(AWayPoint);
    PvxWayPoint old = fItems[AIndex];
    fItems[AIndex] = AWayPoint;
    ReleaseWayPoint(old);
}

// --- TvxQBWayPointListsCache --------------------------------------------------

TvxQBWayPointListsCache::~TvxQBWayPointListsCache()
{
    for (TvxWayPointsList *l : fPool)
        delete l;
}

TvxWayPointsList *TvxQBWayPointListsCache::Get()
{
    if (fPool.empty())
        return new TvxWayPointsList();
    TvxWayPointsList *l = fPool.back();
    fPool.pop_back();
    l->fPooled = false;
    return l;
}

// The list drops its way points first, so a pooled list keeps none alive. The flag prevents a
// second entry for the same list, which would let two later calls of Get share it.
void TvxQBWayPointListsCache::Put(TvxWayPointsList *AItem)
{
    if (!AItem)
        return;
    AItem->Clear();
    if (AItem->fPooled)
        return; // given back twice
    AItem->fPooled = true;
    fPool.push_back(AItem);
}

TvxQBWayPointListsCache &WayPointListsCache()
{
    thread_local TvxQBWayPointListsCache cache;
    return cache;
}

// --- EvxSQLError ----------------------------------------------------------------

EvxSQLError::EvxSQLError(const QString &Msg, const TvxToken *Token) : fErrorMessage(Msg)
{
    // Position and text are taken from the token here. Without a token the position is marked with
    // -1, which RebuildMessage reads as unknown.
    if (Token) {
        fErrorPos = Token->pos();
        fErrorTokenValue = Token->val();
    } else {
        fErrorPos = TvxPos{-1, -1, 0};
    }
    RebuildMessage();
}

EvxSQLError::EvxSQLError(const QString &AMsg, const TvxToken *AToken, TvxParseErrorKind AErrorKind)
    : EvxSQLError(AMsg, AToken)
{
    fErrorKind = AErrorKind;
}

EvxSQLError::EvxSQLError(const QString &Msg, const QString &Token, const TvxPos &APosition)
    : fErrorMessage(Msg), fErrorPos(APosition), fErrorTokenValue(Token)
{
    RebuildMessage();
}

EvxSQLError::EvxSQLError(const QString &Msg, const QString &Token)
    : fErrorMessage(Msg), fErrorPos(TvxPos{-1, -1, 0}), fErrorTokenValue(Token)
{
    RebuildMessage();
}

void EvxSQLError::SetErrorPos(const TvxPos &AValue)
{
    fErrorPos = AValue;
    RebuildMessage();
}

void EvxSQLError::SetErrorTokenValue(const QString &AValue)
{
    if (AValue == fErrorTokenValue)
        return;
    fErrorTokenValue = AValue;
    RebuildMessage();
}

// Starts from fErrorMessage each time, so repeated setter calls do not pile up suffixes. Without a
// token text the message stands alone; with one, a second line names the token, and adds line and
// column when the position is known.
void EvxSQLError::RebuildMessage()
{
    if (fErrorTokenValue.isEmpty())
        SetMessage(fErrorMessage);
    else if (fErrorPos.pos == -1 || fErrorPos.col == -1)
        SetMessage(fErrorMessage + QStringLiteral("\r\n") + vxUnexpectedTokenText(fErrorTokenValue));
    else
        SetMessage(fErrorMessage + QStringLiteral("\r\n") +
                   vxUnexpectedTokenAtText(fErrorTokenValue, fErrorPos.line, fErrorPos.col));
}

// --- TvxBaseParser ----------------------------------------------------------------

namespace {

// One bit per kind, 64 to a word: kind 70 is bit 6 of word 1. Negative kinds and kinds past the
// last word count as absent.
inline bool KindIn(const std::vector<uint64_t> &ABits, int AKind)
{
    if (AKind < 0)
        return false;
    const size_t w = static_cast<size_t>(AKind) >> 6;
    return w < ABits.size() && ((ABits[w] >> (AKind & 63)) & 1u);
}

inline bool KindIn(std::initializer_list<int> AKinds, int AKind)
{
    for (int k : AKinds)
        if (k == AKind)
            return true;
    return false;
}

inline bool KindIn(const std::vector<int> &AKinds, int AKind)
{
    for (int k : AKinds)
        if (k == AKind)
            return true;
    return false;
}

} // namespace

TvxBaseParser::TvxBaseParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : fSQLContext(ASQLContext), Scanner(AScanner)
{
    fLiveAtStart = WayPointsCache().LiveCount();
}

TvxBaseParser::~TvxBaseParser()
{
    // Frees the unrolled way in one walk from its tip.
    ReleaseWayPoint(fWayTip);
    vxGiveKeptBuffer(CurrentWay);
    vxGiveKeptBuffer(fWayData);
}

// First pass for AEntry. BuildEntry has to map the same entry to the matching builder, which
// replays the decisions recorded here.
void TvxBaseParser::EntryWayCalc(TvxParseEntry AEntry, TvxWayPointsList &AWays)
{
    switch (AEntry) {
    case TvxParseEntry::Select: ParseSelectWayCalc(AWays); break;
    case TvxParseEntry::SubQuery: ParseSubQueryWayCalc(AWays); break;
    case TvxParseEntry::ObjectName: ParseObjectNameWayCalc(AWays); break;
    case TvxParseEntry::Expression: ParseExpressionWayCalc(AWays); break;
    case TvxParseEntry::SelectItem: ParseSelectItemWayCalc(AWays); break;
    case TvxParseEntry::LogicalExpression: ParseLogicalExpressionWayCalc(AWays); break;
    case TvxParseEntry::FromSource: ParseFromSourceWayCalc(AWays); break;
    case TvxParseEntry::Identifier: ParseIdentifierWayCalc(AWays); break;
    case TvxParseEntry::ExpressionsList: ParseExpressionsListWayCalc(AWays); break;
    }
}

TastNode *TvxBaseParser::BuildEntry(TvxParseEntry AEntry)
{
    switch (AEntry) {
    case TvxParseEntry::Select: return ParseSelect();
    case TvxParseEntry::SubQuery: return ParseSubQuery();
    case TvxParseEntry::ObjectName: return ParseObjectName();
    case TvxParseEntry::Expression: return ParseExpression();
    case TvxParseEntry::SelectItem: return ParseSelectItem();
    case TvxParseEntry::LogicalExpression: return ParseLogicalExpression();
    case TvxParseEntry::FromSource: return ParseFromSource();
    case TvxParseEntry::Identifier: return ParseIdentifier();
    case TvxParseEntry::ExpressionsList: return ParseExpressionsList();
    }
    return nullptr;
}


// Moves each way on to a token of kind n and drops the ways that do not match. The way point
// itself is changed, with no child made, so any other holder of that point sees the new TokenNum.
void TvxBaseParser::Expect(TvxWayPointsList &ends, int n)
{
    auto &items = ends.Raw();
    size_t out = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        PvxWayPoint w = items[i];
        const int c = CandidateForExpect(w->TokenNum + 1, n);
        if (Scanner->MatchKindAt(c) == n) {
            w->TokenNum = c;
            NoteGoodToken(c);
            items[out++] = w;
        } else {
            ReleaseWayPoint(w);
        }
    }
    // Survivors were moved to the front: with ways A, B, C and B failing, the items read A, C, C.
    // The tail holds pointers already moved or released, so it is cut off without another release.
    items.resize(out);
}

void TvxBaseParser::ExpectAny(TvxWayPointsList &ends, const std::vector<uint64_t> &AKinds)
{
    auto &items = ends.Raw();
    size_t out = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        PvxWayPoint w = items[i];
        const int c = CandidateForExpect(w->TokenNum + 1, -1);
        // A partial token's match kind is negative, so never in the set.
        if (KindIn(AKinds, Scanner->MatchKindAt(c))) {
            w->TokenNum = c;
            NoteGoodToken(c);
            items[out++] = w;
        } else {
            ReleaseWayPoint(w);
        }
    }
    items.resize(out);
}

// Looks one significant token ahead and leaves TokenNum where it was, unlike ExpectAny. False
// means that no way is left.
bool TvxBaseParser::FilterWaysByKindBits(TvxWayPointsList &AList, const std::vector<uint64_t> &AKinds)
{
    AList.KeepIf([&](PvxWayPoint w) {
        return KindIn(AKinds, Scanner->NextSignificantKind(w->TokenNum + 1));
    });
    return !AList.IsEmpty();
}

bool TvxBaseParser::FilterWaysByKinds(TvxWayPointsList &AList, std::initializer_list<int> AKinds)
{
    AList.KeepIf([&](PvxWayPoint w) {
        return KindIn(AKinds, Scanner->NextSignificantKind(w->TokenNum + 1));
    });
    return !AList.IsEmpty();
}

bool TvxBaseParser::FilterWaysByKinds(TvxWayPointsList &AList, const std::vector<int> &AKinds)
{
    AList.KeepIf([&](PvxWayPoint w) {
        return KindIn(AKinds, Scanner->NextSignificantKind(w->TokenNum + 1));
    });
    return !AList.IsEmpty();
}

bool TvxBaseParser::FilterWaysByKind(TvxWayPointsList &AList, int AKind)
{
    return FilterWaysByKinds(AList, {AKind});
}

bool TvxBaseParser::ExcludeWaysByKinds(TvxWayPointsList &AList, std::initializer_list<int> AKinds)
{
    AList.KeepIf([&](PvxWayPoint w) {
        return !KindIn(AKinds, Scanner->NextSignificantKind(w->TokenNum + 1));
    });
    return !AList.IsEmpty();
}

bool TvxBaseParser::ExcludeWaysByKinds(TvxWayPointsList &AList, const std::vector<int> &AKinds)
{
    AList.KeepIf([&](PvxWayPoint w) {
        return !KindIn(AKinds, Scanner->NextSignificantKind(w->TokenNum + 1));
    });
    return !AList.IsEmpty();
}

bool TvxBaseParser::ExcludeWaysByKind(TvxWayPointsList &AList, int AKind)
{
    return ExcludeWaysByKinds(AList, {AKind});
}

// Decides by the second significant token ahead. Running from the end keeps the remaining indexes
// valid while Delete closes gaps. After a stop at kind -1 the result is false although the list
// can still hold ways.
bool TvxBaseParser::ExcludeWaysBySecondKinds(TvxWayPointsList &AList, const std::vector<int> &AKinds)
{
    auto &items = AList.Raw();
    // From the last way to the first; a first token of kind -1 stops the scan.
    for (size_t i = items.size(); i-- > 0;) {
        const int first = NextSignificant(items[i]->TokenNum + 1);
        const TvxToken *tok = Scanner->GetToken(first);
        if (tok->kind() == -1)
            return false;
        // Nothing follows the end of input, so its token also stands as the second one.
        const int second = tok->IsEof() ? first : NextSignificant(first + 1);
        if (KindIn(AKinds, Scanner->GetToken(second)->kind()))
            AList.Delete(static_cast<int>(i));
    }
    return !AList.IsEmpty();
}

bool TvxBaseParser::ExcludeWaysBySecondKinds(TvxWayPointsList &AList, std::initializer_list<int> AKinds)
{
    return ExcludeWaysBySecondKinds(AList, std::vector<int>(AKinds));
}

bool TvxBaseParser::ExcludeWaysByTexts(TvxWayPointsList &AList, const QStringList &ATexts)
{
    AList.KeepIf([&](PvxWayPoint w) {
        const TvxToken *tok = Scanner->GetToken(NextSignificant(w->TokenNum + 1));
        return !ATexts.contains(tok->val(), Qt::CaseInsensitive);
    });
    return !AList.IsEmpty();
}

// Points at the last accepted token itself, or at the first significant one when none was
// accepted, whereas BadToken looks past the accepted one.
void TvxBaseParser::RaiseTooComplex()
{
    const int bad = fLastGoodToken >= 0 ? fLastGoodToken : NextSignificant(0);
    throw EvxSQLError(vxStatementTooComplexText(), Scanner->GetToken(bad), ekInvalidSelectStatement);
}

// Replaces each way by a child that records AData. An old point held just by the list goes from 1
// to 2 when the child takes its hold and back to 1 when the list lets go, so the plain decrement
// cannot reach zero.
void TvxBaseParser::MarkAllWays(TvxWayPointsList &AList, int AData)
{
    auto &items = AList.Raw();
    TvxQBWayPointsCache &cache = WayPointsCache();
    for (size_t i = 0; i < items.size(); ++i) {
        PvxWayPoint old = items[i];
        CheckWayLimit(cache);
        PvxWayPoint child = cache.Get(old, AData); // retains old
        child->RefCount = 1;                       // the list's hold
        items[i] = child;
        --old->RefCount; // the list's hold went to the child, which holds it
    }
}

// ASrc keeps its ways and ADst gains one child for each, which branches the parse. The lists must
// differ: Count is read on every round, so adding to ASrc would keep the loop going.
void TvxBaseParser::AddMarkedWays(TvxWayPointsList &ADst, const TvxWayPointsList &ASrc, int AData)
{
    for (int i = 0; i < ASrc.Count(); ++i)
        ADst.Add(NewWay(ASrc[i], AData));
}

// Prepares the second pass over one way. A chain with data 7 at the root, then 0, then 3 at the
// tip makes fWayData 7, 0, 3. A null way gives no points and a null root.
void TvxBaseParser::UnrollWay(PvxWayPoint AFromWayPoint)
{
    // Hold the new tip before the old one goes: the new way may share it.
    if (AFromWayPoint)
        RetainWayPoint(AFromWayPoint);
    ReleaseWayPoint(fWayTip);
    fWayTip = AFromWayPoint;
    CurrentWay.clear();
    vxTakeKeptBuffer(fWayData);
    // One walk counts the points, the next writes their decisions from the
    // last one back.
    size_t count = 0;
    for (PvxWayPoint p = AFromWayPoint; p; p = p->Parent)
        ++count;
    fWayData.resize(count);
    int *data = fWayData.data() + count;
    fWayRoot = nullptr;
    for (PvxWayPoint p = AFromWayPoint; p; p = p->Parent) {
        *--data = p->Data;
        fWayRoot = p;
    }
    fWayPoints = count;
    // The indexes start at -1 because GetWayNode and AdvanceToken step first and read afterwards.
    wpnum = -1;
    t = nullptr;
    tnum = -1;
    fLastGoodToken = -1;
}

// Steps to the next point, root first. The root comes from fWayRoot, so the pointer array is
// filled only when a second point is asked for; UnrollWay empties it, and its size tells whether
// it has been filled since.
PvxWayPoint TvxBaseParser::GetWayNode()
{
    ++wpnum;
    VX_ASSERT_MSG(static_cast<size_t>(wpnum) < fWayPoints,
                  QStringLiteral("the second pass read past the recorded way"));
    if (wpnum == 0)
        return fWayRoot;
    if (CurrentWay.size() != fWayPoints) {
        vxTakeKeptBuffer(CurrentWay);
        CurrentWay.resize(fWayPoints);
        size_t i = fWayPoints;
        for (PvxWayPoint p = fWayTip; p; p = p->Parent)
            CurrentWay[--i] = p;
    }
    return CurrentWay[wpnum];
}

void TvxBaseParser::AdvanceToken()
{
    tnum = NextSignificant(tnum + 1);
    t = Scanner->GetToken(tnum);
}

// The walk meets the tip first, so the data is collected and then written in reverse. Numbers are
// joined without a separator: 1 then 12 reads 112.
QString TvxBaseParser::UnrollWayStr(PvxWayPoint AFromWayPoint)
{
    std::vector<int> data;
    for (PvxWayPoint p = AFromWayPoint; p; p = p->Parent)
        data.push_back(p->Data);
    QString result;
    for (size_t i = data.size(); i-- > 0;)
        result += QString::number(data[i]);
    return result;
}

// Before any token was accepted fLastGoodToken is -1, so the search starts at token 0 and gives
// the first significant token.
int TvxBaseParser::BadToken()
{
    return NextSignificant(fLastGoodToken + 1);
}
