/*
 * Checks the JSON written for each DownloadProgress variant, and the channel and ProgressHandle
 * that carry those messages between threads. The parameterised cases pin the compact, externally
 * tagged form: the variant name wraps an object of its fields, absent optionals and non-finite
 * rates come out as null, and quotes in ids are escaped. The channel tests rely on recv returning
 * nullopt only once every Sender copy is gone and the queue is drained. They also rely on send
 * returning false once the receiver is gone.
 */
#include "download_progress.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace vaskor::cli {
namespace {

// One case pairs a progress value with the exact text to_json must produce, byte for byte and with
// no spaces.
struct JsonCase {
    DownloadProgress progress;
    const char* json;
};

class ProgressJsonTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(ProgressJsonTest, IsExternallyTaggedAndCompact) {
    EXPECT_EQ(to_json(GetParam().progress), GetParam().json);
}

// The cases cover both optional fields set and unset, infinity and NaN rates (both written as
// null), and the largest 64-bit count 18446744073709551615 written in full. They also cover an id
// holding a quote, which must be written back escaped as \".
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressJsonTest,
    ::testing::Values(
        JsonCase{
            Download{"t1", 10, 20, 1.5},
            R"({"Download":{"transaction_id":"t1","current_bytes":10,"total_bytes":20,"rate_bytes":1.5}})"},
        JsonCase{
            Download{"t1", 10, std::nullopt, std::nullopt},
            R"({"Download":{"transaction_id":"t1","current_bytes":10,"total_bytes":null,"rate_bytes":null}})"},
        JsonCase{
            Download{"t", 0, 5, std::numeric_limits<double>::infinity()},
            R"({"Download":{"transaction_id":"t","current_bytes":0,"total_bytes":5,"rate_bytes":null}})"},
        JsonCase{
            Download{"t", 0, 5, std::nan("")},
            R"({"Download":{"transaction_id":"t","current_bytes":0,"total_bytes":5,"rate_bytes":null}})"},
        JsonCase{
            Download{"t", 18446744073709551615u, 1, 0.1},
            R"({"Download":{"transaction_id":"t","current_bytes":18446744073709551615,"total_bytes":1,"rate_bytes":0.1}})"},
        JsonCase{Extraction{"x\"y", 3, 4},
                 R"({"Extraction":{"transaction_id":"x\"y","current_bytes":3,"total_bytes":4}})"},
        JsonCase{Verification{"v", 1, 2},
                 R"({"Verification":{"transaction_id":"v","current_bytes":1,"total_bytes":2}})"},
        JsonCase{SigCalc{"s"}, R"({"SigCalc":{"transaction_id":"s"}})"}));

// A copy and the original sender queue 1 and 2, and the copy is destroyed at the inner block's
// end. The last sender then moves into a thread that sends 3. recv must yield 1, 2, 3 and return
// nullopt only after the join, when no sender is left.
TEST(Channel, DeliversInOrderThenReportsThatSendersAreGone) {
    auto [sender, receiver] = make_channel<int>();
    {
        Sender<int> second = sender;
        EXPECT_TRUE(sender.send(1));
        EXPECT_TRUE(second.send(2));
    }
    // The moved-from sender still in scope must not keep the channel open, or the final recv would
    // block instead of returning nullopt.
    std::thread late([s = std::move(sender)] { s.send(3); });
    EXPECT_EQ(receiver.recv(), 1);
    EXPECT_EQ(receiver.recv(), 2);
    EXPECT_EQ(receiver.recv(), 3);
    late.join();
    EXPECT_EQ(receiver.recv(), std::nullopt);
}

// recv blocks: the producer sleeps 50 ms before sending, and recv must return that message rather
// than an empty result.
TEST(Channel, ReceiveWaitsForAMessageFromAnotherThread) {
    auto [sender, receiver] = make_channel<std::string>();
    std::thread producer([s = std::move(sender)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s.send("late");
    });
    EXPECT_EQ(receiver.recv(), "late");
    producer.join();
}

// Each of the four producers sends p*1000+i for i from 0 to 999, so message / 1000 names the
// producer and message % 1000 its sequence. For example, 2017 is producer 2's message 17. Each
// producer's messages must arrive in increasing order, and all 4000 must arrive before recv
// reports the end.
TEST(Channel, ManyProducersLoseNothing) {
    auto [sender, receiver] = make_channel<int>();
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([s = sender, p] {
            for (int i = 0; i < 1000; ++i) s.send(p * 1000 + i);
        });
    }
    { auto dropped = std::move(sender); }
    std::vector<int> last(4, -1);
    int count = 0;
    while (auto message = receiver.recv()) {
        int producer = *message / 1000;
        EXPECT_GT(*message % 1000, last[static_cast<std::size_t>(producer)]);
        last[static_cast<std::size_t>(producer)] = *message % 1000;
        ++count;
    }
    for (auto& t : producers) t.join();
    EXPECT_EQ(count, 4000);
}

// Once the receiver is dropped, send reports false instead of queueing.
TEST(Channel, SendFailsWhenTheReceiverIsGone) {
    auto [sender, receiver] = make_channel<int>();
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send(1));
}

// A copied handle sends through the same channel under the same label, and a handle built without
// a sender accepts send and discards the message. Once the last handle holding the sender is gone,
// the receiver sees the end after the two queued messages.
TEST(ProgressHandle, CopySharesTheChannelAndWithoutSenderSendsNothing) {
    auto [sender, receiver] = make_channel<DownloadProgress>();
    ProgressHandle handle{"tx", std::move(sender)};
    {
        ProgressHandle copy = handle;
        copy.send(SigCalc{copy.label});
    }
    handle.send(SigCalc{"second"});
    ProgressHandle silent{"none", std::nullopt};
    silent.send(SigCalc{"dropped"});
    { auto gone = std::move(handle); }
    EXPECT_EQ(receiver.recv(), DownloadProgress(SigCalc{"tx"}));
    EXPECT_EQ(receiver.recv(), DownloadProgress(SigCalc{"second"}));
    EXPECT_EQ(receiver.recv(), std::nullopt);
}

}  // namespace
}  // namespace vaskor::cli
