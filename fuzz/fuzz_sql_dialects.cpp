// The server and standard dialects: the round trip of fuzz_roundtrip.h
// (parse, print, parse the print: the same tree, the same text). The first
// byte of the input picks the dialect (fuzz_dialects.h), the rest is the
// statement.
// scripts/fuzz seeds each dialect with its test cases.

#include "fuzz_dialects.h"
#include "fuzz_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize < 1 || ASize > 4097)
        return 0;
    TvxBaseSQLContext *context = vxfuzz::DialectOfByte(AData[0]).Context.get();
    vxfuzz::CheckRoundTrip(context, vxfuzz::Text(AData + 1, ASize - 1));
    return 0;
}
