// Universal dialect: the round trip of fuzz_roundtrip.h (parse, print, parse
// the print: the same tree, the same text).

#include "fuzz_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    TvxBaseSQLContext *context = vxfuzz::Universal().Context.get();
    if (ASize > 4096)
        return 0;
    vxfuzz::CheckRoundTrip(context, vxfuzz::Text(AData, ASize));
    return 0;
}
