// gen_select [--count N] [--seed S]
//
// Writes N (default 10000) fresh SELECT statements (common/vxSelectGenerator.h)
// to standard output, each ended by ";" at the end of its last line, for
// measuring parsers on SQL they have not seen before. The same seed (default
// 1) gives the same file.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/vxSelectGenerator.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: gen_select [--count N] [--seed S]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    long count = 10000;
    unsigned long seed = 1;
    for (int i = 1; i < argc; ++i) {
        char *end = nullptr;
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            count = std::strtol(argv[++i], &end, 10);
            if (*end || count < 0)
                return Usage();
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = std::strtoul(argv[++i], &end, 10);
            if (*end)
                return Usage();
        } else {
            return Usage();
        }
    }
    TvxSelectGenerator generator(static_cast<unsigned>(seed));
    for (long i = 0; i < count; ++i) {
        std::string text = generator.Statement();
        // A line ending in ";" ends a statement for the speed anchor: no
        // line inside may end so (comments hold none), and none may start
        // with "#".
        std::fputs(text.c_str(), stdout);
        std::fputs(";\n", stdout);
    }
    return 0;
}
