#pragma once

// Helpers shared by the nodes' SQL writers.

#include <QList>

#include "core/vxSQLBuilder.h"

class TastNode;

// Ends an indent when the scope closes, also when writing raises.
class TSQLIndentScope
{
public:
    TSQLIndentScope(TSQLBuilder *ABuilder, double AIndent, int APosition) : fBuilder(ABuilder)
    {
        fBuilder->AddIndent(AIndent, APosition);
    }
    ~TSQLIndentScope() { fBuilder->EndIndent(); }
    TSQLIndentScope(const TSQLIndentScope &) = delete;
    TSQLIndentScope &operator=(const TSQLIndentScope &) = delete;

private:
    TSQLBuilder *fBuilder;
};

// Format readers that fall back to the unformatted layout without a format.
inline int vxIndentInPart(TSQLBuilderSelectFormat *Format)
{
    return Format ? Format->IndentInPart() : 0;
}

inline bool vxNewLineAfterPartKeywords(TSQLBuilderSelectFormat *Format)
{
    return Format && Format->NewLineAfterPartKeywords();
}

inline bool vxMainPartsFromNewLine(TSQLBuilderSelectFormat *Format)
{
    return Format && Format->MainPartsFromNewLine();
}

// Deletes the owned nodes of AItems, last first, and leaves it empty.
template <typename TItems>
inline void vxFreeNodes(TItems &AItems)
{
    while (!AItems.isEmpty())
        delete AItems.takeLast();
}
