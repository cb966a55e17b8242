// Universal dialect: parse, print, parse the print. The printed text must read
// back as the same tree (node classes, tokens and structure) and print the
// same again. The one-line builder, without brackets around AND groups in an
// OR, writes the tree as it is; with the builders' default options brackets
// of their own may be added, so that text is compared without bracket nodes,
// which only group what the structure shows anyway. Input that does not parse
// is simply rejected.

#include <QString>

#include <memory>

#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxParser.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "fuzz_support.h"

namespace {

struct TBuilders
{
    TBuilders() { Fast.SetParenthesizeANDGroups(false); }
    TSQLBuilderFast Fast;
    TSQLBuilder Plain;
};

// The shape without its bracket nodes: "TSQLExpressionBrackets(X)" becomes X.
QString WithoutBrackets(QString AShape)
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
    }
    return AShape;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    TvxBaseSQLContext *context = vxfuzz::Universal().Context.get();
    static TBuilders setup;
    if (ASize > 4096)
        return 0;
    const QString text = vxfuzz::Text(AData, ASize);
    std::unique_ptr<TSQLSelectStatement> first;
    try {
        first.reset(context->ParseSelect(text));
    } catch (const EvxSQLError &) {
        return 0;
    }
    const QString shape = vxTreeShape(first.get());
    for (TSQLBuilder *builder : {static_cast<TSQLBuilder *>(&setup.Fast), &setup.Plain}) {
        const bool exact = builder == &setup.Fast;
        const QString once = first->SimpleSQL(builder);
        std::unique_ptr<TSQLSelectStatement> second;
        try {
            second.reset(context->ParseSelect(once));
        } catch (const EvxSQLError &e) {
            vxfuzz::Fail("the printed text does not parse", text, once, e.Message());
        }
        const QString again = vxTreeShape(second.get());
        if (exact ? again != shape : WithoutBrackets(again) != WithoutBrackets(shape))
            vxfuzz::Fail("the printed text reads back as another tree", text + QStringLiteral("\n--- printed:\n") + once,
                         shape, again);
        const QString twice = second->SimpleSQL(builder);
        if (twice != once)
            vxfuzz::Fail("printing the text read back gives another text", text, once, twice);
    }
    return 0;
}
