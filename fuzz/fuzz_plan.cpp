// Fuzz target: the planning front-end. An input is a background program and
// an action-language file, cut at a `%%%%` line; its first byte picks the
// planning mode and options. The interactive modes read /dev/null. Each input
// runs in a child (see child.h).
#include "child.h"

namespace {

const std::vector<std::vector<std::string>> kOptions = {
    {"-FPopt", "-n=3"},
    {"-FPsec", "-n=2"},
    {"-FP"},
    {"-FPc"},
    {"-FPopt", "-planmaxactions=1"},
    {"-FPopt", "-planminactions=1", "-planlength=2", "-n=2"},
    {"-FPsec", "-FPcheck=2", "-stats++"},
    {"-FPsec", "-FPsoundcheck=1", "-plancache=1"},
    {"-FPsec", "-FPcompletecheck=1", "-planmaxactions=2"},
    {"-FPopt", "-ORp-", "--print-idb", "--print-constraints"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> options;
    size_t used = PickOptions(data, size, kOptions, options);
    RunInChild(data + used, size - used, options, {"d.dl", "p.plan"});
    return 0;
}
