// gen_pgselect [--count N] [--seed S] [--foreign P] [--forms FILE]
//
// Writes N (default 10000) fresh PostgreSQL SELECT statements over the test
// server's fixture database (vxPgSelectGenerator.h) to standard output, each
// ended by ";" at the end of its last line (the speed anchor's input rule).
// --foreign P gives P percent of the statements one form PostgreSQL does not
// read; --forms FILE writes one line per statement: its number (from 1), a
// tab and the forms it uses, separated by "|". The same seed (default 1)
// gives the same statements.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vxPgSelectGenerator.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: gen_pgselect [--count N] [--seed S] [--foreign P] [--forms FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    long count = 10000, foreign = 0;
    unsigned long seed = 1;
    const char *formsFile = nullptr;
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
        } else if (std::strcmp(argv[i], "--foreign") == 0 && i + 1 < argc) {
            foreign = std::strtol(argv[++i], &end, 10);
            if (*end || foreign < 0 || foreign > 100)
                return Usage();
        } else if (std::strcmp(argv[i], "--forms") == 0 && i + 1 < argc) {
            formsFile = argv[++i];
        } else {
            return Usage();
        }
    }
    FILE *forms = nullptr;
    if (formsFile && !(forms = std::fopen(formsFile, "w"))) {
        std::fprintf(stderr, "gen_pgselect: cannot write %s\n", formsFile);
        return 1;
    }
    TvxPgSelectGenerator generator(static_cast<unsigned>(seed));
    generator.SetForeignPercent(static_cast<int>(foreign));
    for (long i = 0; i < count; ++i) {
        const std::string text = generator.Statement();
        std::fputs(text.c_str(), stdout);
        std::fputs(";\n", stdout);
        if (forms) {
            std::fprintf(forms, "%ld\t", i + 1);
            bool first = true;
            for (const std::string &form : generator.Forms()) {
                std::fprintf(forms, "%s%s", first ? "" : "|", form.c_str());
                first = false;
            }
            std::fputc('\n', forms);
        }
    }
    if (forms)
        std::fclose(forms);
    return 0;
}
