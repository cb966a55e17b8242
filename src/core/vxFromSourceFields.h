#pragma once
// While a TvxFromSourceFieldsLeftToFixup lives on a thread, FROM sources
// copied on that thread (Clone, ConditionalClone) do not copy the source's
// fields list: the copy's list stays empty until the fixup that computes it
// (PrepareAndFixupRecursive). The query model's result trees are copied
// level by level on every rebuild and fixed up at the end; copying each
// source's fields (a catalog field object each, with its name and
// statistics) at every level cost more than the rest of the rebuild.
// The catalog object the source stands for is copied as before.

class TvxFromSourceFieldsLeftToFixup
{
public:
    TvxFromSourceFieldsLeftToFixup();
    ~TvxFromSourceFieldsLeftToFixup();
    TvxFromSourceFieldsLeftToFixup(const TvxFromSourceFieldsLeftToFixup &) = delete;
    TvxFromSourceFieldsLeftToFixup &operator=(const TvxFromSourceFieldsLeftToFixup &) = delete;

    // Whether a scope is open on this thread.
    static bool Active();
};
