// Fuzz target: the diagnosis front-end. An input is a theory, a hypotheses
// file and an observations file, cut at `%%%%` lines; its first byte picks the
// diagnosis mode. Each input runs in a child (see child.h).
#include "child.h"

namespace {

const std::vector<std::vector<std::string>> kOptions = {
    {"-FD"},       {"-FDmin"}, {"-FDsingle"},        {"-FDmincost"},
    {"-FR"},       {"-FRmin"}, {"-FRsingle", "-n=3"}, {"-FRmin", "-ORb-", "--print-idb"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> options;
    size_t used = PickOptions(data, size, kOptions, options);
    RunInChild(data + used, size - used, options, {"t.dl", "h.hyp", "o.obs"});
    return 0;
}
