/*
 * Tests the one-shot channel that hands the listener's callback fields to the waiting sign-in. It
 * carries one message at most, closes when the sender goes, and times out when nothing comes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <variant>

#include "auth/callback_listener.hpp"

namespace vaskor::auth {
namespace {

using namespace std::chrono_literals;

// Only the first send is delivered; a second send on the same sender answers false.
TEST(FieldsChannel, HandsOverOneMessage) {
    auto [sender, receiver] = make_fields_channel();
    std::thread listener([s = std::move(sender)]() mutable {
        EXPECT_TRUE(s.send({{"token", "t"}}));
        EXPECT_FALSE(s.send({{"token", "second"}}));
    });
    const WaitOutcome outcome = receiver.wait_for(5s);
    listener.join();
    ASSERT_TRUE(std::holds_alternative<CallbackFields>(outcome));
    EXPECT_EQ(std::get<CallbackFields>(outcome), (CallbackFields{{"token", "t"}}));
}

// Dropping the sender without sending closes the channel, and a wait then answers ChannelClosed.
TEST(FieldsChannel, ASenderGoneWithoutSendingClosesIt) {
    auto [sender, receiver] = make_fields_channel();
    std::thread listener([s = std::move(sender)] {});
    listener.join();
    EXPECT_TRUE(receiver.closed());
    EXPECT_TRUE(std::holds_alternative<ChannelClosed>(receiver.wait_for(5s)));
}

// Once the receiver is destroyed after its timeout, a late send answers false.
TEST(FieldsChannel, NothingWithinTheLimitTimesOutAndLaterFieldsAreDropped) {
    auto [sender, receiver] = make_fields_channel();
    EXPECT_TRUE(std::holds_alternative<WaitTimedOut>(receiver.wait_for(20ms)));
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send({{"token", "late"}}));
}

}  // namespace
}  // namespace vaskor::auth
