// Sharing a plan's rows across the ports of a production run.
#include "station_profile/channels.h"
#include "station_profile/plan_allocator.h"

#include <gtest/gtest.h>

namespace qlx::profile
{
namespace
{

// A failed station gives its row back, to the next station that asks on any
// port; a green one uses it up; when nothing is left the plan is used up.
TEST(PlanAllocator, SharesRowsAndTakesBackFailures)
{
    CPlanAllocator plan(ChannelRows(88, {}));
    EXPECT_EQ(plan.Take("A")->channel, 88);
    EXPECT_EQ(plan.Take("A")->channel, 88) << "asking again keeps the same row";
    EXPECT_EQ(plan.Take("B")->channel, 89);
    EXPECT_EQ(plan.Take("C")->channel, 90);
    EXPECT_FALSE(plan.Take("D")) << "every row is held";
    EXPECT_FALSE(plan.UsedUp()) << "held rows may still come back";
    plan.Finish("A", false);
    plan.Finish("B", true);
    EXPECT_EQ(plan.Take("D")->channel, 88) << "A's failure gave 88 back";
    plan.Finish("C", true);
    plan.Finish("D", true);
    EXPECT_TRUE(plan.UsedUp());
    EXPECT_EQ(plan.RowsUsed(), 3);

    CPlanAllocator none;
    EXPECT_EQ(PlanLine(*none.Take("A")), "") << "no overrides: an empty line";
    none.Finish("A", true);
    EXPECT_FALSE(none.UsedUp());
}

} // namespace
} // namespace qlx::profile
