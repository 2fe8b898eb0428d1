// orvo-asset-gen [--sources DIR] OUT_DIR
// Renders the card's default assets into OUT_DIR (see generator.h).

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "generator.h"

// "--sources DIR" replaces the ORVO_ASSETS_DIR default and one plain argument names the output
// folder. A second plain argument, an unknown option, or a trailing --sources with no value clears
// out and leads to the usage message. Exit codes are 2 for usage, 1 for a generation failure and 0
// for success.
int main(int argc, char** argv) {
    std::string sources = ORVO_ASSETS_DIR;
    std::string out;
    for(int i = 1; i < argc; ++i) {
        if(std::strcmp(argv[i], "--sources") == 0 && i + 1 < argc) {
            sources = argv[++i];
        } else if(argv[i][0] != '-' && out.empty()) {
            out = argv[i];
        } else {
            out.clear();
            break;
        }
    }
    if(out.empty()) {
        std::fprintf(stderr, "usage: %s [--sources DIR] OUT_DIR\n", argv[0]);
        return 2;
    }
    std::vector<asset_gen::GeneratedAsset> generated;
    std::string error;
    if(!asset_gen::generate_assets(sources, out, &generated, &error)) {
        std::fprintf(stderr, "orvo-asset-gen: %s\n", error.c_str());
        return 1;
    }
    std::printf("%zu assets written to %s\n", generated.size(), out.c_str());
    return 0;
}
