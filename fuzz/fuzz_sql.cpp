// Fuzz target: the SQL front-end. An input is a rule program (the tables as
// facts) and an SQL file, cut at a `%%%%` line; its first byte picks the
// options. Each input runs in a child (see child.h).
#include "child.h"

namespace {

const std::vector<std::vector<std::string>> kOptions = {
    {"-FS"},
    {"-FS", "-n=3"},
    {"-FS", "--print-idb"},
    {"-FS", "-ORp-", "-silent"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> options;
    size_t used = PickOptions(data, size, kOptions, options);
    RunInChild(data + used, size - used, options, {"p.dl", "q.sql"}, {3, 4, 5, 6, 7, 8, 9});
    return 0;
}
