/*
 * Tests the .out log parser from outside: text reaches it either as a FILE-backed OutFile through
 * parse_out_file or as a ReadBlock callback through parse_out_stream, and results are compared by
 * their JSON text or by equality. The helpers source_of and ScriptedReads control how bytes
 * arrive, so the same content can be cut into any piece size or broken off by a read error.
 * Fixture files cover whole logs. The LinesCase table pins each line rule, such as a "Time Step"
 * line leaving a date pending until a matching "Step Size" line turns it into a point.
 */
#include "out_parser.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "case_label.hpp"

namespace vaskor {
namespace {

// Paths are relative to the working directory, so the suite must run from the directory holding
// tests/fixtures. Binary mode keeps CRLF and other bytes exactly as stored for the parser.
std::string read_fixture(const std::string& name) {
    std::ifstream in{"tests/fixtures/" + name, std::ios::binary};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A source that hands out `text` in pieces of at most `piece` bytes and then, when
// `fail_at` is set, reports a read error once that many bytes are out.
ReadBlock source_of(const std::string& text, std::size_t piece,
                    std::optional<std::size_t> fail_at = std::nullopt) {
    // The position sits behind a shared pointer so every copy of the returned callable advances
    // the same counter, and so the non-mutable lambda can still change it.
    auto at = std::make_shared<std::size_t>(0);
    return [text, piece, fail_at, at](std::span<char> buffer) -> std::optional<std::size_t> {
        // Without fail_at the source ends at the text's end by returning 0; with it, every call
        // from that offset on returns nullopt as a read error. Example: text "abcdef", piece 4,
        // fail_at 5 gives 4 bytes, then 1, then nullopt.
        const std::size_t limit = fail_at.value_or(text.size());
        if (*at >= limit) {
            if (fail_at) return std::nullopt;
            return 0;
        }
        // A piece never exceeds the caller's buffer nor runs past the limit, so the last piece
        // before the limit can be shorter.
        const std::size_t n = std::min({piece, buffer.size(), limit - *at});
        std::memcpy(buffer.data(), text.data() + *at, n);
        *at += n;
        return n;
    };
}

// The default piece of 1 MiB lets most test texts arrive in one read, bounded only by the buffer
// the parser passes in.
OutFileInfo parse_text(const std::string& text, std::size_t piece = 1 << 20) {
    return parse_out_stream(source_of(text, piece));
}

std::string json_of(const OutFileInfo& info) {
    return to_json_text(info);
}

constexpr const char* kLabels =
    R"("name":"Run Time","x_units":"Simulation Time","x_name":"Wall Time","y_units":"s","y_name":"datetime")";

// Start and end are raw JSON tokens, so "null" stands for a missing value; an empty values string
// gives an empty array.
std::string expected_json(const std::string& start, const std::string& end,
                          const std::string& values) {
    return R"({"start_time":)" + start + R"(,"end_time":)" + end + R"(,"time_steps":{)" + kLabels +
           R"(,"values":[)" + values + "]}}";
}

// One fixture file and the full JSON it must produce; PrintTo gives gtest a readable parameter
// name in failure output.
struct FixtureCase {
    const char* file;
    std::string expected;
    friend void PrintTo(const FixtureCase& c, std::ostream* os) { *os << case_label(c.file); }
};

class FixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, ReadsTheWholeFile) {
    // The path is relative to the working directory like read_fixture's; parse_out_file takes the
    // file by move.
    OutFile file{std::fopen((std::string{"tests/fixtures/"} + GetParam().file).c_str(), "rb")};
    ASSERT_TRUE(file);
    EXPECT_EQ(json_of(parse_out_file(std::move(file))), GetParam().expected);
}

// The first fixture's dates cross midnight into the next day, so each point carries the date from
// its own step line.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FixtureTest,
    ::testing::Values(
        // Current wording; the last block breaks off inside its "Step Size" line.
        FixtureCase{"room_fire.out", expected_json("0.0", "600.0",
                                                   R"({"x":0.04,"y":"2024-03-20T23:59:01"},)"
                                                   R"({"x":0.08,"y":"2024-03-20T23:59:01"},)"
                                                   R"({"x":3.96,"y":"2024-03-21T00:00:14"},)"
                                                   R"({"x":7.86,"y":"2024-03-21T00:01:30"})")},
        // Older wording "Time step: ..., Total time: ...".
        FixtureCase{"fds5_legacy.out", expected_json("0.0", "300.0",
                                                     R"({"x":0.1,"y":"2010-02-09T14:12:41"},)"
                                                     R"({"x":0.2,"y":"2010-02-09T14:12:42"},)"
                                                     R"({"x":9.93,"y":"2010-02-10T09:05:18"})")}));

// The descriptor is opened by hand so its number is known; fdopen hands it to the FILE, and once
// parse_out_file returns it must no longer be a valid descriptor.
TEST(ParseOutFileTest, ClosesTheFile) {
    const int fd = ::open("tests/fixtures/room_fire.out", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    OutFile file{::fdopen(fd, "rb")};
    ASSERT_TRUE(file);
    parse_out_file(std::move(file));
    // errno is cleared first so a value left over from an earlier call cannot make the EBADF check
    // pass.
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

// Both a stream whose first read fails and a default-constructed OutFile must give the all-empty
// result.
TEST(ParseOutFileTest, UnreadableFileGivesEmptyResult) {
    // Reading a directory fails at the first read.
    OutFile file{std::fopen("tests", "rb")};
    ASSERT_TRUE(file);
    EXPECT_EQ(json_of(parse_out_file(std::move(file))), expected_json("null", "null", ""));
    EXPECT_EQ(json_of(parse_out_file(OutFile{})), expected_json("null", "null", ""));
}

// A file whose reads hand out the given pieces in turn; an absent piece is a failing read.
struct ScriptedReads {
    // Each entry is handed out by one read call; nullopt makes that call fail.
    std::vector<std::optional<std::string>> pieces;
    std::size_t next = 0;

    static ssize_t read(void* cookie, char* buffer, std::size_t size) {
        auto& self = *static_cast<ScriptedReads*>(cookie);
        // Once the script runs out, reads return 0, which stdio treats as end of file.
        if (self.next == self.pieces.size()) return 0;
        const auto& piece = self.pieces[self.next++];
        if (!piece) {
            // The fopencookie read contract reports failure as -1 with errno set.
            errno = EIO;
            return -1;
        }
        // A piece longer than the requested size is cut and its rest lost, because next has
        // already moved on; pieces must therefore stay within the size stdio asks for.
        const std::size_t n = std::min(size, piece->size());
        std::memcpy(buffer, piece->data(), n);
        return static_cast<ssize_t>(n);
    }
};

struct ReadErrorCase {
    const char* label;
    std::vector<std::optional<std::string>> pieces;
    std::string values;
    friend void PrintTo(const ReadErrorCase& c, std::ostream* os) { *os << c.label; }
};

class ParseOutFileReadErrorTest : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(ParseOutFileReadErrorTest, ReadingEndsAtTheFirstFailure) {
    // reads lives on the stack and must outlive the stream, which parse_out_file consumes within
    // this test.
    ScriptedReads reads{GetParam().pieces};
    // Only a read function is given; write, seek and close are null, so the stream is read-only.
    const cookie_io_functions_t functions{&ScriptedReads::read, nullptr, nullptr, nullptr};
    OutFile file{::fopencookie(&reads, "r", functions)};
    ASSERT_TRUE(file);
    // The scripts hold no Simulation Start or End lines, so both stay null in every case.
    EXPECT_EQ(json_of(parse_out_file(std::move(file))),
              expected_json("null", "null", GetParam().values));
}

// Each constant is one complete block: a step line that leaves a date pending and a size line that
// turns it into a point.
const std::string kFirstStep =
    "Time Step 1   March 20, 2024  11:53:22\nStep Size: 0.1 s, Total Time: 1.0 s\n";
const std::string kSecondStep =
    "Time Step 2   March 20, 2024  11:53:23\nStep Size: 0.1 s, Total Time: 2.0 s\n";

// Labels become test names through the last argument; the expected values show that reading stops
// at the first failed read and that a half-read line before it is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseOutFileReadErrorTest,
    ::testing::Values(
        ReadErrorCase{"no_failure",
                      {kFirstStep, kSecondStep},
                      R"({"x":1.0,"y":"2024-03-20T11:53:22"},{"x":2.0,"y":"2024-03-20T11:53:23"})"},
        // The device recovers after the failure; what follows it is not read.
        ReadErrorCase{"failure_between_blocks",
                      {kFirstStep, std::nullopt, kSecondStep},
                      R"({"x":1.0,"y":"2024-03-20T11:53:22"})"},
        ReadErrorCase{"failure_inside_a_line",
                      {kFirstStep + "Time Step 2   March 20, 2024  11:53:23\nStep Size: 0.1 s, To",
                       std::nullopt, "tal Time: 2.0 s\n"},
                      R"({"x":1.0,"y":"2024-03-20T11:53:22"})"},
        ReadErrorCase{"failure_at_once", {std::nullopt, kFirstStep}, ""}),
    [](const auto& param_info) { return std::string{param_info.param.label}; });

// A parse in one piece must equal parses that split the text at each small size, so lines crossing
// piece boundaries must be joined the same way.
TEST(ParseOutStreamTest, PieceSizesDoNotChangeTheResult) {
    const std::string text = read_fixture("room_fire.out");
    const OutFileInfo whole = parse_text(text);
    // Checking the count guards against a baseline that is empty because the fixture could not be
    // read.
    ASSERT_EQ(whole.time_steps.values().size(), 4U);
    for (const std::size_t piece : {1, 2, 3, 7, 64, 333, 4096}) {
        EXPECT_EQ(parse_text(text, piece), whole) << piece;
    }
}

TEST(ParseOutStreamTest, ReadErrorKeepsWhatWasReadBefore) {
    const std::string text = read_fixture("room_fire.out");
    // Returns the offset just past the first occurrence of marker, used as fail_at; a missing
    // marker is reported as a failure.
    const auto after = [&](const std::string& marker) {
        const auto at = text.find(marker);
        EXPECT_NE(at, std::string::npos) << marker;
        return at + marker.size();
    };
    // Whole "Step Size" line of step 2 read, then the device fails.
    const auto full = parse_out_stream(source_of(text, 100, after("Total Time:       0.08 s\n")));
    // Start and end come from header lines earlier in the fixture, so they survive the failure.
    EXPECT_EQ(full.time_steps.values().size(), 2U);
    EXPECT_EQ(full.start_time, 0.0);
    EXPECT_EQ(full.end_time, 600.0);
    // The failure strikes before that line's break: the incomplete line is dropped.
    const auto part = parse_out_stream(source_of(text, 100, after("Total Time:       0.08 s")));
    EXPECT_EQ(part.time_steps.values().size(), 1U);
    // Failure at once.
    EXPECT_EQ(json_of(parse_out_stream(source_of(text, 100, 0))),
              expected_json("null", "null", ""));
}

// The 3,000,000-byte noise lines and the 700,000-blank gaps each span many 65,536-byte pieces,
// about 46 for a noise line, so lines must be assembled across reads. The trailing noise has no
// break and no keyword, so it adds nothing.
TEST(ParseOutStreamTest, LinesLongerThanTheBufferAreRead) {
    const std::string long_gap(700'000, ' ');
    const std::string noise(3'000'000, 'x');
    const std::string text = noise + "\nTime Step 1" + long_gap + "March 20, 2024  11:53:22\n" +
                             "Step Size: 0.1 s, Total Time:" + long_gap + "2.5 s\n" + noise;
    EXPECT_EQ(json_of(parse_text(text, 65536)),
              expected_json("null", "null", R"({"x":2.5,"y":"2024-03-20T11:53:22"})"));
}

TEST(ParseOutStreamTest, LeadingBlanksAcrossEveryByteOffsetAreTrimmed) {
    // Lines start at every offset of the 64-byte steps the reader scans in, with runs of
    // leading blanks that cross those steps.
    for (std::size_t shift = 0; shift < 64; ++shift) {
        // The shift bytes and their break move every later line start one byte further on each
        // pass.
        std::string text(shift, 'x');
        text += '\n';
        for (int i = 0; i < 40; ++i) {
            text += std::string(static_cast<std::size_t>(i * 7 % 131), ' ') + (i % 2 ? "\t" : "") +
                    "Time Step " + std::to_string(i + 1) + "   March 20, 2024  11:53:22\n";
            text += std::string(static_cast<std::size_t>(i * 5 % 97), ' ') +
                    "Step Size: 0.1 s, Total Time: " + std::to_string(i) + " s\n";
            // The CFL line and the empty line match no rule and must leave the pending date alone.
            text += "       Mesh    1, Max CFL number:  0.23E+00 at ( 20, 15, 12)\n\n";
        }
        const OutFileInfo info = parse_text(text, 4096);
        ASSERT_EQ(info.time_steps.values().size(), 40U) << shift;
        for (std::size_t i = 0; i < 40; ++i) {
            EXPECT_EQ(info.time_steps.values()[i].x, static_cast<double>(i)) << shift;
        }
    }
}

struct LinesCase {
    const char* label;
    std::string text;
    std::string start;
    std::string end;
    std::string values;
};

// A step line whose month or step number cannot be read leaves the earlier pending date in place;
// a step number of 2^64, one past the 64-bit range, is such a case.
class OutLinesTest : public ::testing::TestWithParam<LinesCase> {};

// CRLF endings, a last line without a break and non-ASCII blanks are handled like plain lines; a
// line holding invalid UTF-8 is dropped whole, while invalid bytes in lines that match no rule do
// no harm.
TEST_P(OutLinesTest, FollowsTheLineRules) {
    const auto& c = GetParam();
    EXPECT_EQ(json_of(parse_text(c.text)), expected_json(c.start, c.end, c.values));
}

// The two step lines differ by three seconds, so an expected point shows which step's date was
// used.
const std::string kStep1 = "Time Step       1   March 20, 2024  11:53:22\n";
const std::string kStep2 = "Time Step       2   March 20, 2024  11:53:25\n";
// The point produced by kStep1 followed by size_line("0.01").
const std::string kPoint1 = R"({"x":0.01,"y":"2024-03-20T11:53:22"})";

// Only the total varies; the step size uses an exponent form.
std::string size_line(const std::string& total) {
    return "Step Size:    0.123E-01 s, Total Time:       " + total + " s\n";
}

// A step line leaves a pending date; a matching size line turns it into one point and clears it; a
// matched size line whose step size or total fails to read also clears it; a line not fitting the
// pattern changes nothing. An unreadable start keeps the earlier value, while an overflowing end
// becomes null. A line must begin with a keyword after trimming, but the pattern may match later
// in it. Points are sorted by x with ties kept in input order: in out_of_order_totals_sorted the
// two 2.0 points keep the order they were read.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutLinesTest,
    ::testing::Values(
        LinesCase{"empty_file", "", "null", "null", ""},
        LinesCase{"only_other_lines", " Fire Dynamics Simulator\n\n Mesh 1, Cycle 1\n", "null",
                  "null", ""},
        LinesCase{"start_and_end",
                  "Simulation Start Time (s)           0.000\n"
                  "Simulation End Time (s)         600.000\n",
                  "0.0", "600.0", ""},
        LinesCase{"bad_second_start_keeps_first",
                  "Simulation Start Time (s)           0.000\n"
                  "Simulation Start Time (s)           abc\n",
                  "0.0", "null", ""},
        LinesCase{"good_second_start_replaces",
                  "Simulation Start Time (s) 1.0\nSimulation Start Time (s) 2.5\n", "2.5", "null",
                  ""},
        LinesCase{"unit_after_number_does_not_read", "Simulation End Time (s) 600.0 s\n", "null",
                  "null", ""},
        LinesCase{"overflowing_end_is_null",
                  "Simulation End Time (s) 1.0\nSimulation End Time (s) 1e999\n", "null", "null",
                  ""},
        LinesCase{"step_then_size_adds_point", kStep1 + size_line("0.01"), "null", "null", kPoint1},
        LinesCase{"older_wording", kStep1 + "Time step:    0.10 s, Total time:       0.10 s\n",
                  "null", "null", R"({"x":0.1,"y":"2024-03-20T11:53:22"})"},
        LinesCase{"two_steps_keep_later", kStep1 + kStep2 + size_line("0.01"), "null", "null",
                  R"({"x":0.01,"y":"2024-03-20T11:53:25"})"},
        LinesCase{"size_without_pending_adds_nothing", size_line("0.01") + kStep1, "null", "null",
                  ""},
        LinesCase{"size_uses_pending_once", kStep1 + size_line("0.01") + size_line("0.02"), "null",
                  "null", kPoint1},
        LinesCase{"bad_total_clears_pending", kStep1 + size_line("1.2.3") + size_line("0.02"),
                  "null", "null", ""},
        LinesCase{"bad_step_size_clears_pending",
                  kStep1 + "Step Size: - s, Total Time: 1.0 s\n" + size_line("0.02"), "null",
                  "null", ""},
        LinesCase{"unmatched_size_line_keeps_pending",
                  kStep1 + "Step Size:    0.1 s, Total Time:       1.0 sec\n" + size_line("0.01"),
                  "null", "null", kPoint1},
        LinesCase{"bad_month_keeps_earlier_date",
                  kStep1 + "Time Step       2   Foo 20, 2024  11:53:22\n" + size_line("0.01"),
                  "null", "null", kPoint1},
        LinesCase{"bad_month_without_earlier_date",
                  "Time Step       2   Foo 20, 2024  11:53:22\n" + size_line("0.01"), "null",
                  "null", ""},
        LinesCase{"step_number_beyond_64_bits_keeps_earlier_date",
                  kStep1 + "Time Step 18446744073709551616 March 21, 2024  11:53:22\n" +
                      size_line("0.01"),
                  "null", "null", kPoint1},
        LinesCase{"leading_blanks_are_trimmed",
                  "  \t   Time Step       1   March 20, 2024  11:53:22   \n\t " + size_line("0.01"),
                  "null", "null", kPoint1},
        LinesCase{"rule_needs_line_start",
                  "Mesh 1, Time Step 1   March 20, 2024  11:53:22\n" + size_line("0.01"), "null",
                  "null", ""},
        LinesCase{"step_pattern_found_later_in_line",
                  "Time Step: x Time Step 5   March 20, 2024  11:53:22\n" + size_line("0.01"),
                  "null", "null", kPoint1},
        LinesCase{"out_of_order_totals_sorted",
                  kStep1 + size_line("1.0") + kStep1 + size_line("3.0") + kStep2 +
                      size_line("2.0") + kStep1 + size_line("2.0"),
                  "null", "null",
                  R"({"x":1.0,"y":"2024-03-20T11:53:22"},{"x":2.0,"y":"2024-03-20T11:53:25"},)"
                  R"({"x":2.0,"y":"2024-03-20T11:53:22"},{"x":3.0,"y":"2024-03-20T11:53:22"})"},
        LinesCase{"overflowing_total_is_null_and_last", kStep1 + size_line("1e999"), "null", "null",
                  R"({"x":null,"y":"2024-03-20T11:53:22"})"},
        LinesCase{"crlf_lines",
                  "Simulation Start Time (s) 1.5\r\nTime Step 1   March 20, 2024  11:53:22\r\n"
                  "Step Size: 0.1 s, Total Time: 0.01 s\r\n",
                  "1.5", "null", kPoint1},
        LinesCase{"last_line_without_break", kStep1 + "Step Size: 0.1 s, Total Time: 0.01 s",
                  "null", "null", kPoint1},
        LinesCase{"unicode_blanks_trimmed_and_matched",
                  "\xc2\xa0\xe3\x80\x80Time Step 1\xc2\xa0 March 20, 2024  11:53:22\n"
                  "Simulation Start Time (s)\xc2\xa0"
                  "12.5\xe2\x80\xa8\n" +
                      size_line("0.01"),
                  "12.5", "null", kPoint1},
        LinesCase{"unicode_digit_total_matches_and_clears_pending",
                  kStep1 + "Step Size: 0.1 s, Total Time: \xd9\xa1 s\n" + size_line("0.01"), "null",
                  "null", ""},
        LinesCase{
            "invalid_utf8_line_is_skipped",
            kStep1 + "Time step \xff Step Size: 0.1 s, Total Time: 1.0 s\n" + size_line("2.0"),
            "null", "null", R"({"x":2.0,"y":"2024-03-20T11:53:22"})"},
        LinesCase{"invalid_utf8_in_other_lines_is_harmless",
                  "\xff\xfe Mesh 1\n" + kStep1 + "Max \xc3 CFL\n" + size_line("0.01") + "\xe2\x82",
                  "null", "null", kPoint1}),
    [](const auto& param_info) { return std::string{param_info.param.label}; });

}  // namespace
}  // namespace vaskor
