#pragma once
// Shared rule builders: FROM, table sources and joins (see vxAnsiBuilders.h).

#include "dialects/common/vxAnsiBuilders.h"

namespace AnsiBuilders {

// A derived table, a bracketed join, a table function and a named object.
// Grammars differ in two places the builder follows: a derived table may
// name its columns ("(" `aliasExpressionList` ")" after the alias), and a
// table function is written either as a call (function:) or inside
// TABLE( ) (table:).
template <class G>
TvxOwned<TastNode> BuildSubTableSource(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    constexpr bool tableFunction = requires { G::subTableSource::kTable; };
    constexpr bool columnNames = HasShape(
        G::subTableSource::Shape, "( kLParen ( kSubSelectStatement [ ] [ ] | kTableSource ) | kTable [ ] | kObject [ ] )");
    static_assert(columnNames || HasShape(G::subTableSource::Shape,
                                          "( kLParen ( kSubSelectStatement [ ] | kTableSource ) | kFunction [ ] | kObject [ ] )"));
    TvxRuleReader r(AParser, ANode);
    const int alternative = r.Decision();
    if (alternative == G::subTableSource::kLParen) {
        r.Token(); // (
        if (r.Decision() == G::subTableSource::kSubSelectStatement) {
            TvxOwned<TSQLFromQuery> query = r.New<TSQLFromQuery>();
            query->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
            r.Token(); // )
            if (r.Taken())
                query->Alias.Set(r.Node<TSQLAliasObjectAlias>());
            if constexpr (columnNames) {
                if (r.Taken()) {
                    r.Token(); // (
                    query->ColumnNamesList.Set(r.Node<TastAliasExpressionsList>());
                    r.Token(); // )
                }
            }
            return query;
        }
        TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
        FillTableSource(AParser, r.Sub(), group.get());
        r.Token(); // )
        return group;
    }
    if (alternative == G::subTableSource::kObject) {
        TvxOwned<TSQLFromObject> object = r.New<TSQLFromObject>();
        object->FromObj.Set(r.Node<TSQLDatabaseObject>());
        if (r.Taken())
            object->Alias.Set(r.Node<TSQLAliasObjectAlias>());
        return object;
    }
    // A table function.
    TvxOwned<TSQLFromFunction> function = r.New<TSQLFromFunction>();
    if constexpr (tableFunction) {
        r.Token(); // TABLE
        r.Token(); // (
    }
    function->Name.Set(r.Node<TSQLDatabaseObject>());
    r.Token(); // (
    function->Params.Set(r.Node<TSQLExpressionsList>());
    r.Token(); // )
    if constexpr (tableFunction)
        r.Token(); // )
    if (r.Taken())
        function->Alias.Set(r.Node<TSQLAliasObjectAlias>());
    return function;
}

// A joined source with its join kind and ON condition; joined sources that
// follow it before its ON (a JOIN b JOIN c ON ... ON ...) make a group with
// it, and the group takes the join kind and the condition. Where the grammar
// has them, LEFT EXCEPTION JOIN and RIGHT EXCEPTION JOIN (exception:) are
// outer kinds with their Exception flag.
template <class G>
TvxOwned<TastNode> BuildJoinedTable(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    constexpr bool exception = HasShape(G::joinedTable::Shape,
                                        "( kComma | kCROSS | kQualified ( kKind ( kINNER | kOuter ( kLEFT | kRIGHT | "
                                        "kFULL ) [ ] | kException ( kLEFT | kRIGHT ) ) | kEmpty ) [ { } ] )");
    static_assert(exception || HasShape(G::joinedTable::Shape, "( kComma | kCROSS | kQualified ( kKind ( kINNER | "
                                                               "kOuter ( kLEFT | kRIGHT | kFULL ) [ ] ) | kEmpty ) [ { } ] )"));
    TvxRuleReader r(AParser, ANode);
    switch (r.Decision()) {
    case G::joinedTable::kComma:
        r.Token(); // ,
        return r.Node<TSQLFromSource>();
    case G::joinedTable::kCROSS: {
        r.Token(); // CROSS
        r.Token(); // JOIN
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        source->JoinKind.Set(r.New<TSQLJoinKindCross>());
        return source;
    }
    case G::joinedTable::kQualified: {
        TvxOwned<TSQLJoinKind> kind;
        if (r.Decision() == G::joinedTable::kKind) {
            const int which = r.Decision();
            bool exceptionJoin = false;
            if constexpr (exception)
                exceptionJoin = which == G::joinedTable::kException;
            if (which == G::joinedTable::kINNER) {
                r.Token(); // INNER
                kind = r.New<TSQLJoinKindInner>();
            } else if (exceptionJoin) {
                TvxOwned<TSQLJoinKindOuter> outer;
                if (r.Decision() == G::joinedTable::kLEFT)
                    outer = r.New<TSQLJoinKindLeft>();
                else
                    outer = r.New<TSQLJoinKindRight>();
                r.Token(); // LEFT or RIGHT
                r.Token(); // EXCEPTION
                outer->Exception = true;
                kind = std::move(outer);
            } else {
                TvxOwned<TSQLJoinKindOuter> outer;
                switch (r.Decision()) {
                case G::joinedTable::kLEFT: outer = r.New<TSQLJoinKindLeft>(); break;
                case G::joinedTable::kRIGHT: outer = r.New<TSQLJoinKindRight>(); break;
                default: outer = r.New<TSQLJoinKindFull>(); break;
                }
                r.Token();
                if (r.Taken()) {
                    r.Token(); // OUTER
                    outer->Outer = true;
                }
                kind = std::move(outer);
            }
        } else {
            kind = r.New<TSQLJoinKindInner>(); // a plain JOIN
        }
        r.Token(); // JOIN
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        if (r.Taken()) {
            TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
            group->Add(std::move(source));
            group->Add(r.Node<TSQLFromSource>());
            while (r.Taken())
                group->Add(r.Node<TSQLFromSource>());
            source = std::move(group);
        }
        source->JoinKind.Set(std::move(kind));
        r.Token(); // ON
        source->JoinOn.Set(r.Node<TSQLExpressionItem>());
        return source;
    }
    default:
        return nullptr;
    }
}

template <class G>
void RegisterFromBuilders(TvxRuleBuilders &ABuilders)
{
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        ABuilders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    reg("fromClause", BuildFromClause);
    reg("tableSource", BuildTableSource);
    // A grammar whose sources read otherwise registers its own.
    if constexpr (HasShape(G::subTableSource::Shape,
                           "( kLParen ( kSubSelectStatement [ ] [ ] | kTableSource ) | kTable [ ] | kObject [ ] )") ||
                  HasShape(G::subTableSource::Shape,
                           "( kLParen ( kSubSelectStatement [ ] | kTableSource ) | kFunction [ ] | kObject [ ] )"))
        reg("subTableSource", BuildSubTableSource<G>);
    if constexpr (requires { typename G::joinedTable; }) // grammars with JOIN
        reg("joinedTable", BuildJoinedTable<G>);
    reg("aliasObject", BuildAliasObject);
    reg("dbObject", BuildDottedName<TSQLDatabaseObject>);
}

} // namespace AnsiBuilders
