// Process-wide tables for the whole unit-test binary.
//
// All unit tests share one process, so the predicate table is not fresh for
// most of them. The program relies on the native built-ins holding predicate
// indexes 0 (==) and 1 (#int), which the driver enters before parsing; this
// environment enters them before the first test, as the driver would.
#include <gtest/gtest.h>

#include "model/atom.h"

namespace {

class NativeBuiltinsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ATOM::Predicates.add("==", 2, PREDICATE_NAMES::PRED_NATIVE);
        ATOM::Predicates.add("#int", 1, PREDICATE_NAMES::PRED_NATIVE);
    }
};

[[maybe_unused]] ::testing::Environment* const nativeBuiltins =
    ::testing::AddGlobalTestEnvironment(new NativeBuiltinsEnvironment);

TEST(ModelEnvironment, NativeBuiltinsHoldTheFirstIndexes) {
    EXPECT_EQ(ATOM::Predicates.find("==").first, 0u);
    EXPECT_EQ(ATOM::Predicates.find("#int").first, 1u);
}

}  // namespace
