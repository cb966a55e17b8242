// The main of a fuzz target in the ordinary build (without libFuzzer): each
// argument is an input file, or a folder whose files are inputs, and each is
// run through the target once, in name order. Without arguments the target
// runs on an empty input. The ordinary build thus compiles and links every
// target, and CTest replays the inputs of past findings (fuzz/regressions/).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize);

namespace {

int Run(const std::filesystem::path &AFile)
{
    std::ifstream in(AFile, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", AFile.string().c_str());
        return 1;
    }
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("%s\n", AFile.string().c_str());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.data()), data.size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(""), 0);
        return 0;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (!std::filesystem::is_directory(path)) {
            status |= Run(path);
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto &entry : std::filesystem::directory_iterator(path))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto &file : files)
            status |= Run(file);
    }
    return status;
}
