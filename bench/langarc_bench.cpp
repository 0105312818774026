// langarc_bench FILE [N]: time to find, decode and parse the language archive
// in FILE (the packed block from the build, or a whole exe), N times.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "lang/lang_archive.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: langarc_bench FILE [N]\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number, so "abc" or "-3" still means one run. The report
    // needs at least one sample, since it reads v.front().
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened and one with no bytes both leave the vector empty, so one test
    // covers both.
    if (image.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    std::vector<double> findMs, loadMs, lookupNs;
    int languages = 0;
    size_t block = 0;
    for (int r = 0; r < runs; ++r) {
        auto t0 = Clock::now();
        size_t offset = 0, length = 0;
        if (!CLangArchive::FindBlock(image.data(), image.size(), &offset, &length)) {
            std::fprintf(stderr, "no archive framing in %s\n", argv[1]);
            return 1;
        }
        auto t1 = Clock::now();
        // Each run builds a new archive, so its allocation counts toward the load time. Its
        // destruction at the end of the iteration falls outside all three intervals.
        auto a = std::make_unique<CLangArchive>();
        if (!a->LoadBlock(image.data() + offset, length)) {
            std::fprintf(stderr, "archive block does not load\n");
            return 1;
        }
        auto t2 = Clock::now();
        // One lookup of every used id in every language.
        volatile uintptr_t sink = 0;
        const int lookups = a->LanguageCount() * 256;
        for (int lang = 0; lang < a->LanguageCount(); ++lang) {
            a->SetCurrentIndex(lang);
            // The volatile sink makes each returned pointer count as used, so the compiler cannot
            // drop the loop.
            for (int id = 0; id < 256; ++id) sink = sink + reinterpret_cast<uintptr_t>(a->Text(id));
        }
        auto t3 = Clock::now();
        findMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        loadMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        // With 10 languages this divides by 2560 lookups; the lower bound of 1 avoids dividing by
        // zero when there are none.
        lookupNs.push_back(std::chrono::duration<double, std::nano>(t3 - t2).count() / std::max(1, lookups));
        languages = a->LanguageCount();
        block = length;
    }
    auto report = [&](const char* what, std::vector<double>& v, const char* unit) {
        // Sorting puts the minimum first. An even count takes the upper middle value as the
        // median: 50 runs give v[25], the 26th smallest.
        std::sort(v.begin(), v.end());
        std::printf("%-22s min %9.3f %s   median %9.3f %s\n", what, v.front(), unit, v[v.size() / 2], unit);
    };
    std::printf("file %s: %zu bytes, block %zu bytes, %d languages, %d runs\n", argv[1], image.size(), block,
                languages, runs);
    report("framing search", findMs, "ms");
    report("decode + parse", loadMs, "ms");
    report("lookup", lookupNs, "ns");
    return 0;
}
