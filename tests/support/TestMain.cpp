// The main of every test binary: GoogleTest's, with the process-wide state reset before and
// after each test.
#include "support/ProcessState.h"

#include <gtest/gtest.h>

namespace {

class ProcessStateReset : public ::testing::EmptyTestEventListener {
    // Before the test's fixture is made, and after it is gone.
    void OnTestStart(const ::testing::TestInfo&) override { testsupport::ResetProcessState(); }
    void OnTestEnd(const ::testing::TestInfo&) override { testsupport::ResetProcessState(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::RecordStartingState();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset);
    return RUN_ALL_TESTS();
}
