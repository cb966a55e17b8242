// Builders of the universal grammar's FROM clause: table sources, derived
// tables, table functions and joins.

#include "dialects/universal/UNIVERSALParsBuilders.h"

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLists.h"
#include "core/vxASTLogical.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxQualifiedName.h"
#include "core/vxRuleReader.h"
#include "core/vxSQLContext.h"
#include "platform/Exception.h"

#include "UNIVERSALGrammar.h"

using namespace vxplatform;

namespace G = UNIVERSALGrammar;

namespace UniversalBuilders {

// Appends to a group the caller owns: first the leading source, then each joined one as a sibling.
// For a, b JOIN c ON x the target receives a, b and c side by side; how c is joined is recorded on
// c itself.
void FillTableSource(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLFromGroup *ATarget)
{
    TvxRuleReader r(AParser, ANode);
    ATarget->Add(r.Node<TSQLFromSource>().release());
    while (r.Taken())
        ATarget->Add(r.Node<TSQLFromSource>().release());
}

// The clause is itself the group being filled, so no extra TSQLFromGroup stands between it and its
// sources.
TastNode *BuildFromClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLFromClause> clause = r.New<TSQLFromClause>();
    r.Token(); // FROM
    // A FROM with nothing after it is accepted and gives an empty clause.
    if (r.Taken())
        FillTableSource(AParser, r.Sub(), clause.get());
    return clause.release();
}

TastNode *BuildTableSource(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    // Created from the context without a reader, because FillTableSource opens its own reader on
    // the same node and has to start at its beginning.
    TvxOwned<TSQLFromGroup> group(TSQLFromGroup::Create(AParser.SQLContext()));
    FillTableSource(AParser, ANode, group.get());
    return group.release();
}

TastNode *BuildAliasObject(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLAliasObjectAlias> alias = r.New<TSQLAliasObjectAlias>();
    if (r.Taken()) {
        r.Token(); // AS
        // Records whether AS was written, so the two spellings of an alias remain distinguishable.
        alias->AsKeyword = true;
    }
    alias->Alias.Set(r.Node<TastTokenIdentifier>().release());
    return alias.release();
}

void RegisterFromBuilders(TvxRuleBuilders &ABuilders)
{
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilder ABuilder) {
        ABuilders.Register(QString::fromLatin1(ARule), std::move(ABuilder));
    };
    using P = TvxGrammarParser;
    using N = TvxConcreteNode;

    reg("fromClause", BuildFromClause);
    reg("tableSource", BuildTableSource);
    reg("subTableSource", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        switch (r.Decision()) {
        case G::subTableSource::kLParen: {
            r.Token(); // (
            // A bracket may open a subquery or a group of joined tables; this second choice
            // separates them. Only the subquery branch goes on to look for an alias after the
            // closing bracket.
            if (r.Decision() == G::subTableSource::kSubSelectStatement) {
                TvxOwned<TSQLFromQuery> query = r.New<TSQLFromQuery>();
                query->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
                r.Token(); // )
                if (r.Taken())
                    query->Alias.Set(r.Node<TSQLAliasObjectAlias>().release());
                return query.release();
            }
            TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
            // The inner table source is filled straight into the bracket's group, which avoids a
            // group holding just another group.
            FillTableSource(p, r.Sub(), group.get());
            r.Token(); // )
            return group.release();
        }
        case G::subTableSource::kFunction: {
            TvxOwned<TSQLFromFunction> function = r.New<TSQLFromFunction>();
            function->Name.Set(r.Node<TSQLDatabaseObject>().release());
            r.Token(); // (
            function->Params.Set(r.Node<TSQLExpressionsList>().release());
            r.Token(); // )
            // The alias comes after the closing bracket of the parameters, so it can only be asked
            // for here.
            if (r.Taken())
                function->Alias.Set(r.Node<TSQLAliasObjectAlias>().release());
            return function.release();
        }
        case G::subTableSource::kObject: {
            TvxOwned<TSQLFromObject> object = r.New<TSQLFromObject>();
            object->FromObj.Set(r.Node<TSQLDatabaseObject>().release());
            if (r.Taken())
                object->Alias.Set(r.Node<TSQLAliasObjectAlias>().release());
            return object.release();
        }
        default:
            return nullptr;
        }
    });
    reg("joinedTable", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        switch (r.Decision()) {
        // A comma leaves JoinKind and JoinOn unset, which makes the source look like the first one
        // in the list.
        case G::joinedTable::kComma:
            r.Token(); // ,
            return r.Node<TSQLFromSource>().release();
        case G::joinedTable::kCROSS: {
            r.Token(); // CROSS
            r.Token(); // JOIN
            TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
            // The join kind is stored on the right-hand source, the table being joined. A cross
            // join has no ON, so JoinOn stays unset.
            source->JoinKind.Set(r.New<TSQLJoinKindCross>().release());
            return source.release();
        }
        case G::joinedTable::kQualified: {
            TvxOwned<TSQLJoinKind> kind;
            // Up to three choices follow one another: whether a kind is written, whether it is
            // INNER, and if not, which outer kind.
            if (r.Decision() == G::joinedTable::kKind) {
                if (r.Decision() == G::joinedTable::kINNER) {
                    r.Token(); // INNER
                    kind = r.New<TSQLJoinKindInner>();
                } else {
                    // Held under the outer type until OUTER has been read, since the flag is set
                    // through that type; then it moves into the general kind.
                    TvxOwned<TSQLJoinKindOuter> outer;
                    switch (r.Decision()) {
                    case G::joinedTable::kLEFT: outer = r.New<TSQLJoinKindLeft>(); break;
                    case G::joinedTable::kRIGHT: outer = r.New<TSQLJoinKindRight>(); break;
                    default: outer = r.New<TSQLJoinKindFull>(); break;
                    }
                    r.Token();
                    if (r.Taken()) {
                        r.Token(); // OUTER
                        // Keeps LEFT OUTER JOIN distinguishable from LEFT JOIN; the node type is
                        // the same for both.
                        outer->Outer = true;
                    }
                    kind = std::move(outer);
                }
            } else {
                kind = r.New<TSQLJoinKindInner>(); // a plain JOIN
            }
            r.Token(); // JOIN
            TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
            // Further joins before this join's own ON belong to its right side. In a JOIN b JOIN c
            // ON x ON y, the inner join gives c its condition x, b and c form a group, and that
            // group is joined to a on y.
            if (r.Taken()) {
                TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
                group->Add(source.release());
                group->Add(r.Node<TSQLFromSource>().release());
                while (r.Taken())
                    group->Add(r.Node<TSQLFromSource>().release());
                source = std::move(group);
            }
            // Kind and condition are set only after the grouping above, so that they land on the
            // whole right side and not on its first table.
            source->JoinKind.Set(kind.release());
            r.Token(); // ON
            source->JoinOn.Set(r.Node<TSQLExpressionItem>().release());
            return source.release();
        }
        default:
            return nullptr;
        }
    });
    reg("aliasObject", BuildAliasObject);
}

} // namespace UniversalBuilders
