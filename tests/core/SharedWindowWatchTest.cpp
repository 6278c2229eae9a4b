/*
 * Checks that SharedWindowWatch lets several clients share one underlying watch. The real watch
 * starts once for the first client, each report reaches every started client, and the watch keeps
 * running until no client wants it, including after a started client is destroyed without calling
 * stop().
 */
#include "core/windows/SharedWindowWatch.h"

#include "tests/fakes/ManualWindowWatch.h"

#include <gtest/gtest.h>

namespace vantrel::core {
namespace {

TEST(SharedWindowWatchTest, TheWatchRunsWhileAnyReceiverWantsItAndTellsEachOfThem)
{
    fakes::ManualWindowWatch real;
    SharedWindowWatch shared(real);
    auto launching = shared.client();
    auto placing = shared.client();
    int launchingTold = 0;
    int placingTold = 0;

    launching->start([&] { ++launchingTold; });
    placing->start([&] { ++placingTold; });
    // Two client starts still start the real watch only once.
    EXPECT_EQ(real.starts, 1);
    real.report();
    EXPECT_EQ(launchingTold, 1);
    EXPECT_EQ(placingTold, 1);

    launching->stop();
    EXPECT_TRUE(real.watching());
    // With the launching client stopped, the report reaches only the placing client.
    real.report();
    EXPECT_EQ(launchingTold, 1);
    EXPECT_EQ(placingTold, 2);

    // A receiver that goes while started no longer keeps the watch running.
    placing.reset();
    EXPECT_FALSE(real.watching());
}

} // namespace
} // namespace vantrel::core
