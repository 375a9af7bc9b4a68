// Test support: a test body run in a child process, for tests that fill the process-wide
// tables.
//
// Ground atoms and predicates are kept in process-wide tables that only grow, and the
// interpretations, atom sets and searches of every later test in the same process are as
// long as the ground-atom table. A test that makes tens of thousands of atoms would leave
// them to all the tests after it: the binary run as one process would crawl, or seem to
// hang, where CTest, which runs each test in a process of its own, sees nothing. Such a test
// runs its body through ExpectInChild: the child works on a copy of the process and leaves
// the parent's tables as they were.
//
// The expectations of the body are collected in the child; when one fails, the child writes
// each failure (file, line, message) on standard error and ends with status 1, and the
// parent reports the failure with that text.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {

template <class Body>
void ExpectInChild(Body body) {
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray results;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
                body();
            }
            int failures = 0;
            for (int i = 0; i < results.size(); ++i) {
                ::testing::TestPartResult const& r = results.GetTestPartResult(i);
                if (!r.failed()) continue;
                ++failures;
                std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "(unknown file)",
                             r.line_number(), r.message());
            }
            std::fflush(nullptr);
            std::_Exit(failures ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace testsupport
