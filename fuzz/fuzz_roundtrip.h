#pragma once
// The round trip of the SQL targets: parse, print, parse the print. The
// printed text must read back as the same tree (node classes, tokens and
// structure) and print the same again. The one-line builder, without
// brackets around AND groups in an OR, writes the tree as it is; with the
// builders' default options brackets of their own may be added, so that text
// is compared without bracket nodes, which only group what the structure
// shows anyway. The names of built-in functions are compared as the dialect
// compares them: the printer writes them in the spelling of the dialect's
// list ("abs" prints as "Abs"), and an empty leading part of an object name
// is no part of it. Input that does not parse is simply rejected.

#include <QRegularExpression>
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

// The shape without its bracket nodes: "TSQLExpressionBrackets(X)" becomes X
// (and "TSQLExpressionBrackets(TMSSQLExpressionItemExtender X)" too).
inline QString WithoutBrackets(QString AShape)
{
    static const QString open = QStringLiteral("TSQLExpressionBrackets(");
    for (qsizetype at = AShape.indexOf(open); at >= 0; at = AShape.indexOf(open, at)) {
        int depth = 0;
        qsizetype end = at + open.size() - 1;
        for (; end < AShape.size(); ++end) {
            if (AShape[end] == u'(')
                ++depth;
            else if (AShape[end] == u')' && --depth == 0)
                break;
        }
        AShape.remove(end, 1);
        AShape.remove(at, open.size());
        // A dialect's extender node of the brackets goes with them.
        static const QRegularExpression extender(QStringLiteral("T\\w*Extender "));
        const QRegularExpressionMatch m =
            extender.match(AShape, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch())
            AShape.remove(at, m.capturedLength());
    }
    return AShape;
}

// The shape of ATree with the names of built-in functions in the spelling of
// the dialect's list.
inline QString ShapeOf(TvxBaseSQLContext *AContext, TastNodeBase *ATree)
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
    QString shape = vxTreeShape(ATree);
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
    for (TSQLBuilder *builder : {static_cast<TSQLBuilder *>(&setup.Fast), &setup.Plain}) {
        const bool exact = builder == &setup.Fast;
        const QString once = first->SimpleSQL(builder);
        std::unique_ptr<TSQLSelectStatement> second;
        try {
            second.reset(AContext->ParseSelect(once));
        } catch (const EvxSQLError &e) {
            Fail("the printed text does not parse", AText, once, e.Message());
        }
        const QString again = ShapeOf(AContext, second.get());
        // PostgreSQL's "$ 2" prints as "$2", which that dialect reads back, by
        // design, as the name $2: the same text for the server, another tree.
        const bool renamed = shape.contains(QStringLiteral("TPGSQLPositionalParam"));
        if (!renamed && (exact ? again != shape : WithoutBrackets(again) != WithoutBrackets(shape)))
            Fail("the printed text reads back as another tree", AText + QStringLiteral("\n--- printed:\n") + once,
                 shape, again);
        const QString twice = second->SimpleSQL(builder);
        if (twice != once)
            Fail("printing the text read back gives another text", AText, once, twice);
    }
}

} // namespace vxfuzz
