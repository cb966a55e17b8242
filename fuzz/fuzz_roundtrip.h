#pragma once
// The round trip of the SQL targets: parse, print, parse the print. The
// printed text must read back as the same tree (node classes, tokens and
// structure) and print the same again. The one-line builder, without
// brackets around AND groups in an OR, writes the tree as it is; with the
// builders' default options brackets of their own may be added, so that text
// is compared without bracket nodes, which only group what the structure
// shows anyway. The names of built-in functions are compared as the dialect
// compares them: the printer writes them in the spelling of the dialect's
// list ("abs" prints as "Abs"), an empty leading part of an object name is
// no part of it, and a name is compared in the form the dialect folds it to
// (an unquoted `system_user` that must be quoted to read back as a name is
// written "SYSTEM_USER" where unquoted names fold to upper case). Input that
// does not parse is simply rejected.

#include <QString>

#include <memory>
#include <vector>

#include "core/vxAST.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxParser.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "fuzz_support.h"

namespace vxfuzz {

// The shape of ANode as vxTreeShape writes it, without its bracket nodes
// unless ABrackets: "TSQLExpressionBrackets(X)" becomes X (and
// "TSQLExpressionBrackets(TMSSQLExpressionItemExtender X)" too). Worked out
// on the tree, as a token's text may hold brackets of its own ("'(%'").
inline void AppendShape(TastNodeBase *ANode, QString &AOut, bool ABrackets)
{
    TastNodesList children;
    ANode->GetMyChildren(children);
    if (!ABrackets && ANode->ClassName() == QLatin1String("TSQLExpressionBrackets")) {
        bool first = true;
        for (int i = 0; i < children.size(); ++i) {
            // A dialect's extender node of the brackets goes with them.
            if (children[i]->ClassName().endsWith(QLatin1String("Extender")))
                continue;
            if (!first)
                AOut += QLatin1Char(' ');
            first = false;
            AppendShape(children[i], AOut, ABrackets);
        }
        return;
    }
    AOut += ANode->ClassName();
    if (auto *token = dynamic_cast<TastToken *>(ANode)) {
        AOut += QLatin1Char('[');
        if (auto *identifier = dynamic_cast<TastTokenIdentifier *>(ANode))
            AOut += identifier->GetIdString();
        else
            AOut += dynamic_cast<TastTokenKeyword *>(ANode) ? token->Token().toLower() : token->Token();
        AOut += QLatin1Char(']');
    } else if (auto *op = dynamic_cast<TSQLOperator *>(ANode)) {
        AOut += QLatin1Char('[') + op->OperatorName + QLatin1Char(']');
    }
    if (children.isEmpty())
        return;
    AOut += QLatin1Char('(');
    for (int i = 0; i < children.size(); ++i) {
        if (i > 0)
            AOut += QLatin1Char(' ');
        AppendShape(children[i], AOut, ABrackets);
    }
    AOut += QLatin1Char(')');
}

// The shape of ATree with the names of built-in functions in the spelling of
// the dialect's list (without bracket nodes unless ABrackets).
inline QString ShapeOf(TvxBaseSQLContext *AContext, TastNodeBase *ATree, bool ABrackets = true)
{
    std::vector<TSQLQualifiedName *> names;
    ATree->TraverseASTTreeDepthFirst([&names](TastNodeBase *ANode) {
        if (auto *function = dynamic_cast<TSQLExpressionFunction *>(ANode); function && function->Name)
            names.push_back(function->Name);
    });
    for (TSQLQualifiedName *name : names)
        if (AContext->IsNameOfBuiltinFunction(name))
            AContext->BuiltinFunctionNormalize(name);
    // Empty leading parts of an object name (".s.t", the current database;
    // "..t", and its default schema too) are not all written back: "s.t" and
    // ".t" name the same objects.
    QString shape;
    AppendShape(ATree, shape, ABrackets);
    const QString emptyOuterPart = QStringLiteral(" TastTokenIdentifier[])");
    while (shape.contains(emptyOuterPart))
        shape.replace(emptyOuterPart, QStringLiteral(")"));
    return shape;
}

struct TBuilders
{
    TBuilders() { Fast.SetParenthesizeANDGroups(false); }
    TSQLBuilderFast Fast;
    TSQLBuilder Plain;
};

inline void CheckRoundTrip(TvxBaseSQLContext *AContext, const QString &AText)
{
    static TBuilders setup;
    std::unique_ptr<TSQLSelectStatement> first;
    try {
        first.reset(AContext->ParseSelect(AText));
    } catch (const EvxSQLError &) {
        return;
    }
    const QString shape = ShapeOf(AContext, first.get());
    const QString looseShape = ShapeOf(AContext, first.get(), false);
    for (TSQLBuilder *builder : {static_cast<TSQLBuilder *>(&setup.Fast), &setup.Plain}) {
        const bool exact = builder == &setup.Fast;
        const QString once = first->SimpleSQL(builder);
        std::unique_ptr<TSQLSelectStatement> second;
        try {
            second.reset(AContext->ParseSelect(once));
        } catch (const EvxSQLError &e) {
            Fail("the printed text does not parse", AText, once, e.Message());
        }
        const QString again = ShapeOf(AContext, second.get(), exact);
        // PostgreSQL's "$ 2" prints as "$2", which that dialect reads back, by
        // design, as the name $2: the same text for the server, another tree.
        const bool renamed = shape.contains(QStringLiteral("TPGSQLPositionalParam"));
        if (!renamed && again != (exact ? shape : looseShape))
            Fail("the printed text reads back as another tree", AText + QStringLiteral("\n--- printed:\n") + once,
                 exact ? shape : looseShape, again);
        const QString twice = second->SimpleSQL(builder);
        if (twice != once)
            Fail("printing the text read back gives another text", AText, once, twice);
    }
}

} // namespace vxfuzz
