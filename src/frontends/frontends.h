// Which front-ends this build contains.
//
// The driver asks here before it reads any input: selecting a front-end that is
// not part of the build is refused with a clear message instead of running a
// half-wired pipeline.
#pragma once

// True when the reasoning mode or front-end `frontend` (OptionFrontend: 0 answer
// sets, 1 brave, 2 cautious, 3 and 4 diagnosis, 5 SQL, 6 and 7 planning) is built.
bool FrontendAvailable(int frontend);
// Human-readable name of a front-end, for the refusal message.
const char* FrontendName(int frontend);
