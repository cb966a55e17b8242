#pragma once
// LIMIT and OFFSET as the dialects that page with them write them, shared so
// that each such dialect reads, reports and rewrites its row limit the same
// way:
// - BuildLimitClause<G>: the rule
//     LIMIT ( offset: `expression` OFFSET `expression`
//           | comma: `expression` "," `expression` | count: `expression` )
//   into TSQLLimitOffset (count, offset), TSQLOffsetLimit (offset, count) or
//   TSQLLimit (count);
// - LimitTexts: the count and offset of a limit node as texts;
// - NewLimitNode: a new limit node from the texts a caller gives, which must
//   be whole numbers (they are never spliced into SQL as they stand).

#include "core/vxASTClauses.h"
#include "core/vxGrammarParser.h"
#include "core/vxRuleReader.h"
#include "dialects/common/vxAnsiBuilders.h"

#include <QString>

class TvxBaseSQLContext;

namespace AnsiBuilders {

template <class G>
TvxOwned<TastNode> BuildLimitClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    static_assert(HasShape(G::limitClause::Shape, "( kOffset | kComma | kCount )"));
    TvxRuleReader r(AParser, ANode);
    r.Token(); // LIMIT
    switch (r.Decision()) {
    case G::limitClause::kOffset: {
        TvxOwned<TSQLLimitOffset> limit = r.New<TSQLLimitOffset>();
        limit->Limit.Set(r.Node<TSQLExpressionItem>());
        r.Token(); // OFFSET
        limit->Offset.Set(r.Node<TSQLExpressionItem>());
        return limit;
    }
    case G::limitClause::kComma: {
        TvxOwned<TSQLOffsetLimit> limit = r.New<TSQLOffsetLimit>();
        limit->Offset.Set(r.Node<TSQLExpressionItem>());
        r.Token(); // ,
        limit->Limit.Set(r.Node<TSQLExpressionItem>());
        return limit;
    }
    default: {
        TvxOwned<TSQLLimit> limit = r.New<TSQLLimit>();
        limit->Limit.Set(r.Node<TSQLExpressionItem>());
        return limit;
    }
    }
}

} // namespace AnsiBuilders

// The texts of a limit node's count and offset, printed by the context's
// expression builder; both empty without a node, the offset empty for a
// plain TSQLLimit.
void vxLimitTexts(TvxBaseSQLContext *ASQLContext, TSQLLimit *ALimit, QString &AOffset, QString &ACount);

// Whether the text (blanks around it aside) is a whole number of at most 18
// digits, which a limit or an offset may be.
bool vxIsLimitNumber(const QString &AText);

// Raises EvxSQLError naming the value when the offset or the count is given
// and is not a whole number.
void vxRequireLimitNumbers(const QString &AOffset, const QString &ACount);

// A new limit node for paging: TSQLLimitOffset when an offset is given, else
// TSQLLimit; nothing when the count is empty (an offset without a count
// limits nothing). Raises EvxSQLError naming the value when the count or the
// offset is not a whole number.
TvxOwned<TSQLLimit> vxNewLimitNode(TvxBaseSQLContext *ASQLContext, const QString &AOffset, const QString &ACount);

// A number constant of the text (a whole number, see vxIsLimitNumber).
TvxOwned<TSQLExpressionItem> vxLimitNumber(TvxBaseSQLContext *ASQLContext, const QString &AText);
