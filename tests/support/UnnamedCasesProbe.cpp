// A suite without a name generator: the test main lists it, but refuses to run it.
#include <gtest/gtest.h>

namespace {

class Unnamed : public ::testing::TestWithParam<int>
{
};

TEST_P(Unnamed, Case)
{
    EXPECT_GT(GetParam(), 0);
}

INSTANTIATE_TEST_SUITE_P(Probe, Unnamed, ::testing::Values(1, 2));

} // namespace
