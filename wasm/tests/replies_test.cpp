/*
 * Tests the JSON replies of analyse_json, which takes namelist text and a process count, and
 * allocate_json, which takes a JSON array of cell counts. It also tests JsonWriter and utf8_error,
 * whose fault text appears inside the invalid-UTF-8 replies. Each case compares the whole reply
 * string, so key order, spacing and error wording are all fixed. Every reply is either {"ok":...}
 * or {"error":{"message","line","column"}}.
 */
#include "replies.hpp"

#include <gtest/gtest.h>

#include <string>

#include "json_writer.hpp"
#include "utf8.hpp"

namespace zarnex {
namespace {

// processes is passed as the second argument; input is a std::string so a case can hold bytes that
// are not valid UTF-8.
struct ReplyCase {
    const char* name;
    std::string input;
    std::uint32_t processes;
    const char* reply;
};

class AnalyseJson : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(AnalyseJson, WritesTheReplyDocument) {
    EXPECT_EQ(analyse_json(GetParam().input, GetParam().processes), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnalyseJson,
    ::testing::Values(
        ReplyCase{
            "one_mesh_one_process", "&MESH IJK=10,20,30, XB=0,1,0,2,0,3 /", 1,
            R"({"ok":{"meshCells":[6000],"allocation":{"processes":[{"total":6000,"meshes":[6000]}],"meshProcess":[0]}}})"},
        ReplyCase{"no_process_count", "&MESH IJK=1,2,3 /\n&MESH IJK=2,2,2 /", 0,
                  R"({"ok":{"meshCells":[6,8],"allocation":null}})"},
        ReplyCase{
            "no_meshes", "&HEAD CHID='x' /", 2,
            R"({"ok":{"meshCells":[],"allocation":{"processes":[{"total":0,"meshes":[]},{"total":0,"meshes":[]}],"meshProcess":[]}}})"},
        ReplyCase{
            "positions_count_from_one", "&HEAD /\n  &MESH IJK=1,1 /", 0,
            R"({"error":{"message":"incorrect number of IJK parameters","line":2,"column":3}})"},
        ReplyCase{"reader_error", "&MESH IJK=1,1,1 'x /", 0,
                  R"({"error":{"message":"Unclosed quote","line":1,"column":17}})"},
        ReplyCase{
            "invalid_utf8", std::string("&HEAD TITLE='\xC3(' /"), 0,
            R"({"error":{"message":"the input file isn't valid UTF-8: invalid utf-8 sequence of 1 bytes from index 13","line":null,"column":null}})"},
        ReplyCase{
            "truncated_utf8", std::string("ab\xE2\x82"), 0,
            R"({"error":{"message":"the input file isn't valid UTF-8: incomplete utf-8 byte sequence from index 2","line":null,"column":null}})"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class AllocateJson : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(AllocateJson, WritesTheReplyDocument) {
    EXPECT_EQ(allocate_json(GetParam().input, GetParam().processes), GetParam().reply);
}

// The "ties" result matches giving each mesh in turn to the lighter process, with ties going to
// the lower index: 100 goes to process 0, each 50 to process 1, and 30 meets 100 against 100 and
// goes to process 0. meshProcess gives each mesh's process by input position. A count of 0
// processes is refused before the text is read. JSON errors put a one-based line and column inside
// the message and leave the reply's own line and column null; 4294967296 is 2^32, one past the
// 32-bit maximum.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllocateJson,
    ::testing::Values(
        ReplyCase{
            "ties", "[100,50,50,30]", 2,
            R"({"ok":{"processes":[{"total":130,"meshes":[100,30]},{"total":100,"meshes":[50,50]}],"meshProcess":[0,1,1,0]}})"},
        ReplyCase{"spaces_and_lines", " [ 4 ,\n 2 ] ", 1,
                  R"({"ok":{"processes":[{"total":6,"meshes":[4,2]}],"meshProcess":[0,0]}})"},
        ReplyCase{"empty_list", "[]", 1,
                  R"({"ok":{"processes":[{"total":0,"meshes":[]}],"meshProcess":[]}})"},
        ReplyCase{
            "process_count_checked_first", "not json", 0,
            R"({"error":{"message":"at least one MPI process is needed","line":null,"column":null}})"},
        ReplyCase{
            "negative_cell", "[1,-2]", 1,
            R"({"error":{"message":"invalid mesh cells: expected an unsigned 32-bit integer at line 1 column 4","line":null,"column":null}})"},
        ReplyCase{
            "cell_too_large", "[1,\n4294967296]", 1,
            R"({"error":{"message":"invalid mesh cells: number too large for an unsigned 32-bit integer at line 2 column 1","line":null,"column":null}})"},
        ReplyCase{
            "fraction", "[1.5]", 1,
            R"({"error":{"message":"invalid mesh cells: expected an unsigned 32-bit integer at line 1 column 2","line":null,"column":null}})"},
        ReplyCase{
            "not_an_array", R"({"a":1})", 1,
            R"({"error":{"message":"invalid mesh cells: expected an array at line 1 column 1","line":null,"column":null}})"},
        ReplyCase{
            "unclosed", "[1,2", 1,
            R"({"error":{"message":"invalid mesh cells: unexpected end of input at line 1 column 5","line":null,"column":null}})"},
        ReplyCase{
            "missing_comma", "[1 2]", 1,
            R"({"error":{"message":"invalid mesh cells: expected `,` or `]` at line 1 column 4","line":null,"column":null}})"},
        ReplyCase{
            "trailing_comma", "[1,]", 1,
            R"({"error":{"message":"invalid mesh cells: expected an unsigned 32-bit integer at line 1 column 4","line":null,"column":null}})"},
        ReplyCase{
            "leading_zero", "[01]", 1,
            R"({"error":{"message":"invalid mesh cells: invalid number at line 1 column 2","line":null,"column":null}})"},
        ReplyCase{
            "trailing_text", "[1] x", 1,
            R"({"error":{"message":"invalid mesh cells: trailing characters at line 1 column 5","line":null,"column":null}})"},
        ReplyCase{
            "empty_text", "", 1,
            R"({"error":{"message":"invalid mesh cells: unexpected end of input at line 1 column 1","line":null,"column":null}})"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(JsonWriter, EscapesStringsAndPlacesCommas) {
    JsonWriter json;
    json.begin_object().key("a\"b").string("q\" \\ \n\t\x01 \xC3\xA9").key("n").begin_array();
    json.number(0).number(18446744073709551615ULL).null().begin_object().end_object();
    json.end_array().end_object();
    EXPECT_EQ(json.take(),
              R"({"a\"b":"q\" \\ \n\t\u0001 é","n":[0,18446744073709551615,null,{}]})");
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    const char* fault;
};

class Utf8Error : public ::testing::TestWithParam<Utf8Case> {};

// An empty fault string means the bytes must be found valid.
TEST_P(Utf8Error, DescribesTheFirstFault) {
    const auto fault = utf8_error(GetParam().bytes);
    if (GetParam().fault[0] == '\0') {
        EXPECT_FALSE(fault.has_value()) << *fault;
    } else {
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(*fault, GetParam().fault);
    }
}

// The byte count in a fault is the length of the sequence's valid start before the byte that
// breaks it: a lead, one good continuation, then '(' gives 2 from index 0. A lead rejected at its
// first continuation, or a byte that cannot start a sequence, gives 1. Input that ends inside a
// sequence gives the incomplete message with the sequence's start index.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Error,
    ::testing::Values(
        Utf8Case{"ascii", "plain", ""},
        Utf8Case{"all_widths", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\xA5", ""},
        Utf8Case{"lone_continuation", "a\x80", "invalid utf-8 sequence of 1 bytes from index 1"},
        Utf8Case{"overlong_lead", "\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},
        Utf8Case{"bad_second_of_three", "ab\xE2(x",
                 "invalid utf-8 sequence of 1 bytes from index 2"},
        Utf8Case{"bad_third_of_three", "\xE2\x82(",
                 "invalid utf-8 sequence of 2 bytes from index 0"},
        Utf8Case{"bad_fourth_of_four", "\xF0\x9F\x94(",
                 "invalid utf-8 sequence of 3 bytes from index 0"},
        Utf8Case{"surrogate", "\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        Utf8Case{"overlong_three", "\xE0\x80\x80",
                 "invalid utf-8 sequence of 1 bytes from index 0"},
        Utf8Case{"beyond_unicode", "\xF4\x90\x80\x80",
                 "invalid utf-8 sequence of 1 bytes from index 0"},
        Utf8Case{"lead_f5", "\xF5", "invalid utf-8 sequence of 1 bytes from index 0"},
        Utf8Case{"ends_inside_two", "x\xC3", "incomplete utf-8 byte sequence from index 1"},
        Utf8Case{"ends_inside_four", "\xF0\x9F\x94",
                 "incomplete utf-8 byte sequence from index 0"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace zarnex
