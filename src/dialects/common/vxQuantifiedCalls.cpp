/*
 * Builds and prints calls that carry ALL or DISTINCT before their arguments. The factory at the
 * end picks the node class from the aggregate flag and the quantifier, then moves the name and
 * parameters into it. The two classes here override printing so that the written word comes back,
 * and the function class also carries its word through conditional copies.
 */
#include "dialects/common/vxQuantifiedCalls.h"

#include "core/vxASTClauses.h"
#include "core/vxSQLBuilder.h"

VX_AST_DEFINE_CLASS(TSQLExpressionAggregateAll)

void TSQLExpressionAggregateAll::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The word is printed here only while there is a parameter list and the prefix is still ppAll.
    // A node whose Prefix was later set to ppDistinct prints through the base class instead.
    if (!Params || Prefix != ppAll) {
        inherited::BuildSQLDirect(Builder, Format);
        return;
    }
    BuildFunctionName(Builder, Format);
    Builder->WriteSymbol(QStringLiteral("("));
    Builder->WriteKeyword(QStringLiteral("All"));
    Builder->Space(3);
    vxBuildCommaList(Params, Builder, Format);
    // The ordering belongs inside the parentheses, after the last parameter, as in f(ALL a ORDER
    // BY b).
    if (TastNode *orderBy = OrderBy.get()) {
        Builder->Space(3);
        OrderBy->BuildOrderByKeywords(Builder, Format);
        Builder->Space(3);
        orderBy->BuildSQLDirect(Builder, Format);
    }
    Builder->WriteSymbol(QStringLiteral(")"));
}

VX_AST_DEFINE_CLASS(TSQLExpressionFunctionQuantified)

void TSQLExpressionFunctionQuantified::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildFunctionName(Builder, Format);
    Builder->WriteSymbol(QStringLiteral("("));
    // Any prefix other than ppDistinct prints as ALL, so this class cannot stand for a call
    // written without a word.
    Builder->WriteKeyword(Prefix == ppDistinct ? QStringLiteral("Distinct") : QStringLiteral("All"));
    Builder->Space(3);
    vxBuildCommaList(Params, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TSQLExpressionFunctionQuantified::DoConditionalAssign(TastNodeBase *ASource,
                                                           const TvxConditionalCloneCallback &ACallback,
                                                           const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                           TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // Without this a copy of f(DISTINCT a) would keep the default ppAll and print ALL. A source of
    // another class leaves Prefix as it was.
    if (auto *source = dynamic_cast<TSQLExpressionFunctionQuantified *>(ASource))
        Prefix = source->Prefix;
}

TvxOwned<TSQLExpressionItem> vxBuildQuantifiedCall(TvxBaseSQLContext *ASQLContext, TvxOwned<TSQLQualifiedName> AName,
                                                   TvxOwned<TSQLExpressionsList> AParams, bool AAggregate,
                                                   int AQuantifier)
{
    if (AAggregate) {
        // Quantifiers 0 and 1 both end with ppAll below, so the class alone records a written ALL:
        // sum(a) gives TSQLExpressionAggregate, sum(ALL a) gives TSQLExpressionAggregateAll.
        TvxOwned<TSQLExpressionAggregate> aggregate = AQuantifier == 1
                                                          ? TvxOwned<TSQLExpressionAggregate>(TSQLExpressionAggregateAll::New(ASQLContext))
                                                          : TSQLExpressionAggregate::New(ASQLContext);
        aggregate->Name.Set(std::move(AName));
        // An empty argument list stays one: an aggregate without a list
        // prints "*" (count() is no count(*), and max(*) no call at all).
        if (!AParams)
            AParams = TSQLExpressionsList::New(ASQLContext);
        aggregate->Params.Set(std::move(AParams));
        aggregate->Prefix = AQuantifier == 2 ? ppDistinct : ppAll;
        return aggregate;
    }
    TvxOwned<TSQLExpressionFunction> function;
    if (AQuantifier != 0) {
        TvxOwned<TSQLExpressionFunctionQuantified> quantified = TSQLExpressionFunctionQuantified::New(ASQLContext);
        quantified->Prefix = AQuantifier == 2 ? ppDistinct : ppAll;
        function = std::move(quantified);
    } else {
        function = TSQLExpressionFunction::New(ASQLContext);
    }
    function->Name.Set(std::move(AName));
    // Unlike the aggregate branch, a null list is passed on as it is.
    function->Params.Set(std::move(AParams));
    return function;
}
