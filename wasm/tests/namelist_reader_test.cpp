/*
 * Tests the namelist reader, which splits text into groups of positioned tokens, and
 * NamelistGroup::parameters, which turns one group's tokens into names with value tokens. Helpers
 * read every group of a text (read_all), reduce groups to their names (group_names) or their
 * tokens to comparable records (seen), and print parameters as one flat string (describe).
 * Table-driven suites cover where groups start and end, tokenizer errors with their positions,
 * logical values, parameter parsing and parse errors. The last tests cover FdsFile, which collects
 * all groups of a text in order.
 */
#include "namelist_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fds_file.hpp"

namespace zarnex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One token flattened so it can be compared with ==; its text is copied into a std::string so the
// record outlives the group.
struct Seen {
    TokenKind kind;
    std::string text;
    std::uint32_t line;
    std::uint32_t column;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// Lets gtest print a mismatched Seen as {kind number, "text", line, column}; it is found by
// argument-dependent lookup because it sits in Seen's namespace.
void PrintTo(const Seen& seen, std::ostream* os) {
    *os << "{" << static_cast<int>(seen.kind) << ", \"" << seen.text << "\", " << seen.line << ", "
        << seen.column << "}";
}

// Keeps every token in reading order, including whitespace, comments and line ends.
std::vector<Seen> seen(const NamelistGroup& group) {
    std::vector<Seen> out;
    for (const auto& token : group.tokens) {
        out.push_back(
            {token.kind, std::string(token.text), token.position.line, token.position.column});
    }
    return out;
}

// Reads groups until the reader has none left or one fails; a failure is recorded as a test
// failure with its message, and value() is only read for groups that succeeded.
std::vector<NamelistGroup> read_all(std::string_view text) {
    std::vector<NamelistGroup> groups;
    NamelistReader reader(text);
    while (auto group = reader.next()) {
        EXPECT_TRUE(group->ok()) << group->error().message;
        if (!*group) break;
        groups.push_back(group->value());
    }
    return groups;
}

// Joins the second token of each group, the name just after '&', with single spaces, or writes "?"
// for a group holding only its ampersand; e.g. "&HEAD /\n&TAIL /" gives "HEAD TAIL".
std::string group_names(std::string_view text) {
    std::string names;
    for (const auto& group : read_all(text)) {
        if (!names.empty()) names += ' ';
        names += group.tokens.size() > 1 ? std::string(group.tokens[1].text) : "?";
    }
    return names;
}

using K = TokenKind;

// Lines and columns are zero-based. A doubled quote stays inside one QuotedString token. The
// comment runs from '!' up to, not including, the line end. After the NewLine token the line
// becomes 1 and the column restarts at 0. A bare f is an Identifier, not a Boolean.
TEST(NamelistReader, TokensCarryKindTextAndZeroBasedPosition) {
    const auto groups = read_all("&MESH IJK=10,+2.5E3, ID='a''b' ! c\n  T=.TRUE.,F=f /");
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_THAT(seen(groups[0]),
                ElementsAre(Seen{K::Punctuation, "&", 0, 0}, Seen{K::Identifier, "MESH", 0, 1},
                            Seen{K::Whitespace, " ", 0, 5}, Seen{K::Identifier, "IJK", 0, 6},
                            Seen{K::Punctuation, "=", 0, 9}, Seen{K::Number, "10", 0, 10},
                            Seen{K::Punctuation, ",", 0, 12}, Seen{K::Number, "+2.5E3", 0, 13},
                            Seen{K::Punctuation, ",", 0, 19}, Seen{K::Whitespace, " ", 0, 20},
                            Seen{K::Identifier, "ID", 0, 21}, Seen{K::Punctuation, "=", 0, 23},
                            Seen{K::QuotedString, "'a''b'", 0, 24}, Seen{K::Whitespace, " ", 0, 30},
                            Seen{K::Comment, "! c", 0, 31}, Seen{K::NewLine, "\n", 0, 34},
                            Seen{K::Whitespace, "  ", 1, 0}, Seen{K::Identifier, "T", 1, 2},
                            Seen{K::Punctuation, "=", 1, 3}, Seen{K::Boolean, ".TRUE.", 1, 4},
                            Seen{K::Punctuation, ",", 1, 10}, Seen{K::Identifier, "F", 1, 11},
                            Seen{K::Punctuation, "=", 1, 12}, Seen{K::Identifier, "f", 1, 13},
                            Seen{K::Whitespace, " ", 1, 14}, Seen{K::Punctuation, "/", 1, 15}));
}

// In 'Zürich' the ü takes two bytes but one column: the string spans columns 12 to 19, so the
// space lands at 20 and X at 21, where counting bytes would give 21 and 22.
TEST(NamelistReader, ColumnsCountCharactersNotBytes) {
    const auto groups = read_all("&HEAD TITLE='Zürich' X=1 /");
    ASSERT_EQ(groups.size(), 1U);
    const auto tokens = seen(groups[0]);
    EXPECT_EQ(tokens[6], (Seen{K::Whitespace, " ", 0, 20}));
    EXPECT_EQ(tokens[7], (Seen{K::Identifier, "X", 0, 21}));
}

// name is the gtest case suffix; groups is the expected output of group_names.
struct GroupsCase {
    const char* name;
    const char* text;
    const char* groups;
};

class NamelistGroups : public ::testing::TestWithParam<GroupsCase> {};

TEST_P(NamelistGroups, FindsTheGroupsOfTheText) {
    EXPECT_EQ(group_names(GetParam().text), GetParam().groups);
}

// A group begins only at an '&' that is the first non-blank character of a line and is outside a
// quote. Free text, an '&' in the middle of a line and a second group after '/' on the same line
// are all skipped. A group without '/' ends where the next group begins, or at the end of input.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamelistGroups,
    ::testing::Values(
        GroupsCase{"free_text_between_groups",
                   "Title line, don't parse me\n&HEAD CHID='a' /\nnotes & more\n&TAIL /",
                   "HEAD TAIL"},
        GroupsCase{"indented_group", "   \t&MESH IJK=1,1,1 /", "MESH"},
        GroupsCase{"rest_of_line_after_slash_ignored", "&A X=1 / &B Y=2 /\n&C /", "A C"},
        GroupsCase{"group_over_several_lines", "&OBST\n XB=0,1,\n 0,1 /\n&TAIL /", "OBST TAIL"},
        GroupsCase{"missing_slash_ends_before_next_group", "&HEAD CHID='a'\n&MESH IJK=1,1,1 /",
                   "HEAD MESH"},
        GroupsCase{"slash_inside_quotes_does_not_end", "&HEAD TITLE='a/b' /\n&TAIL /", "HEAD TAIL"},
        GroupsCase{"quote_over_line_end", "&HEAD TITLE='a\n&b' /\n&TAIL /", "HEAD TAIL"},
        GroupsCase{"comment_hides_slash", "&A X=1 ! not the end /\n Y=2 /", "A"},
        GroupsCase{"unterminated_at_end", "&MESH IJK=1,2,3", "MESH"},
        GroupsCase{"no_groups", "just text\nand more\n", ""},
        GroupsCase{"crlf_lines", "&A X=1 /\r\n&B Y=2 /\r\n", "A B"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// message is compared exactly; line and column are zero-based.
struct ErrorCase {
    const char* text;
    const char* message;
    std::uint32_t line;
    std::uint32_t column;
};

class NamelistTokenizeErrors : public ::testing::TestWithParam<ErrorCase> {};

// Reads until the first failing group; the test fails if no group fails.
TEST_P(NamelistTokenizeErrors, ReportTextAndPosition) {
    NamelistReader reader(GetParam().text);
    std::optional<NamelistError> error;
    while (auto group = reader.next()) {
        if (!*group) {
            error = group->error();
            break;
        }
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, NamelistError::Kind::Tokenize);
    EXPECT_EQ(error->message, GetParam().message);
    ASSERT_TRUE(error->position.has_value());
    EXPECT_EQ(*error->position, (Position{GetParam().line, GetParam().column}));
}

// Errors point at the start of the bad token, not at the offending character: in "X=10x" the
// column is 5, the '1', not 7. An unclosed quote is reported at its opening quote, and its text
// runs on past the line end, so "&B /" does not close it. The unfinished-number message comes only
// when input ends inside the token; the same token followed by a space gives the Invalid message
// instead, as "X=1.5E+ /" shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamelistTokenizeErrors,
    ::testing::Values(ErrorCase{"&A X=1 #/", "Invalid character", 0, 7},
                      ErrorCase{"&A /\n&B X={ /", "Invalid character", 1, 5},
                      ErrorCase{"&A X=.Q. /", "Invalid bool or number", 0, 5},
                      ErrorCase{"&A X=., /", "Invalid bool or number", 0, 5},
                      ErrorCase{"&A X=10x /", "Invalid bool or number", 0, 5},
                      ErrorCase{"&A X=1.5E+ /", "Invalid bool or number", 0, 5},
                      ErrorCase{"&A X=- /", "Invalid bool or number", 0, 5},
                      ErrorCase{"&A X=.Q /", "Unfinished bool", 0, 5},
                      ErrorCase{"&A X=.Q", "Unfinished bool", 0, 5},
                      ErrorCase{"&A X=.T5 /", "Invalid bool or number", 0, 5},
                      ErrorCase{"&A X=.TRUE._ /", "Invalid bool or number", 0, 5},
                      ErrorCase{"&A X=.", "Unfinished booll or number", 0, 5},
                      ErrorCase{"&A X=-", "Unfinished booll or number", 0, 5},
                      ErrorCase{"&A X=1E", "Unfinished booll or number", 0, 5},
                      ErrorCase{"&A X='abc /\n&B /", "Unclosed quote", 0, 5},
                      ErrorCase{"&A\n  X=\"it''s /", "Unclosed quote", 1, 4}));

struct LogicalCase {
    const char* text;
    const char* logical;
};

class NamelistLogicals : public ::testing::TestWithParam<LogicalCase> {};

// Fortran reads a period, T or F and whatever letters follow up to the next
// separator as one logical; the closing period is optional.
TEST_P(NamelistLogicals, ReadAsOneBooleanToken) {
    // Collects only Boolean tokens, so each case must yield exactly one.
    const auto groups = read_all(GetParam().text);
    ASSERT_EQ(groups.size(), 1U);
    std::vector<std::string> booleans;
    for (const auto& token : groups[0].tokens) {
        if (token.kind == K::Boolean) booleans.emplace_back(token.text);
    }
    EXPECT_THAT(booleans, ElementsAre(GetParam().logical));
}

// A logical ends at a space, comma, slash, line end or '!' directly after it. Its text keeps the
// closing period when there is one, and keeps its letter case as written. Text after the group's
// '/' is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamelistLogicals,
    ::testing::Values(LogicalCase{"&SLCF PBX=1.6, QUANTITY='TEMPERATURE', VECTOR=.TRUE / 3D slice",
                                  ".TRUE"},
                      LogicalCase{"&DUMP NFRAMES=60, SMOKE3D = .FALSE /", ".FALSE"},
                      LogicalCase{"&DUMP SMOKE3D=.FALSE./", ".FALSE."},
                      LogicalCase{"&DUMP SMOKE3D=.T,NFRAMES=9 /", ".T"},
                      LogicalCase{"&DUMP SMOKE3D=.f\n/", ".f"},
                      LogicalCase{"&DUMP SMOKE3D=.true.\n/", ".true."},
                      LogicalCase{"&DUMP SMOKE3D=.Tee /", ".Tee"},
                      LogicalCase{"&DUMP SMOKE3D=.TRUE.!on\n/", ".TRUE."},
                      LogicalCase{"&DUMP SMOKE3D=.F", ".F"}));

// Checks only that the group after a good one reports the '#' error; the third group is never
// read.
TEST(NamelistReader, StopsAtTheFirstErrorAfterEarlierGroups) {
    NamelistReader reader("&A X=1 /\n&B Y=# /\n&C Z=1 /");
    auto first = reader.next();
    ASSERT_TRUE(first.has_value() && first->ok());
    auto second = reader.next();
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->ok());
}

// Prints each parameter as name=, then each value's text followed by ';', then a space. The order
// is that of iterating Parameters: the expected strings list names sorted, e.g. ID before IJK
// before XB, not in written order.
std::string describe(const Parameters& parameters) {
    std::string out;
    for (const auto& [name, values] : parameters) {
        out += name + "=";
        for (const auto& value : values) out += std::string(value.text) + ";";
        out += " ";
    }
    return out;
}

// Reads just the first group of the text.
NamelistGroup only_group(std::string_view text) {
    NamelistReader reader(text);
    auto group = reader.next();
    EXPECT_TRUE(group.has_value() && group->ok());
    return group->value();
}

struct ParametersCase {
    const char* name;
    const char* text;
    const char* parameters;
};

class NamelistParameters : public ::testing::TestWithParam<ParametersCase> {};

TEST_P(NamelistParameters, ParsesNamesToValueTokens) {
    const auto group = only_group(GetParam().text);
    const auto parameters = group.parameters();
    ASSERT_TRUE(parameters.ok()) << parameters.error().message;
    EXPECT_EQ(describe(parameters.value()), GetParam().parameters);
}

// Whitespace, commas and comments between values are dropped, and an index such as (1,1) or (2:3)
// stays part of the name. Parentheses outside a name become value tokens of their own. A repeated
// name keeps only its later values, an empty list still yields the name, and names keep their
// letter case.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamelistParameters,
    ::testing::Values(
        ParametersCase{"lists_and_strings", "&MESH IJK=10,20,30, XB=0,1,0,2,0,3 ID='m 1' /",
                       "ID='m 1'; IJK=10;20;30; XB=0;1;0;2;0;3; "},
        ParametersCase{"comments_and_lines", "&MESH ! mesh\n IJK=1,\n 2, ! two\n 3 /",
                       "IJK=1;2;3; "},
        ParametersCase{"index_notation", "&SURF MATL_ID(1,1)='A', RAMP(2:3)=T,F /",
                       "MATL_ID(1,1)='A'; RAMP(2:3)=T;F; "},
        ParametersCase{"bracketed_values_are_values", "&MESH Z=(1,2) (3 Y=4 /",
                       "Y=4; Z=(;1;2;);(;3; "},
        ParametersCase{"bare_word_values", "&MISC FLAG=T SOLID=.FALSE. /",
                       "FLAG=T; SOLID=.FALSE.; "},
        ParametersCase{"empty_value", "&MESH IJK= /", "IJK= "},
        ParametersCase{"no_parameters", "&TAIL /", ""},
        ParametersCase{"later_value_wins", "&MESH IJK=1,1,1 IJK=2,2,2 /", "IJK=2;2;2; "},
        ParametersCase{"names_kept_as_written", "&MESH ijk=1,1,1 /", "ijk=1;1;1; "}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class NamelistParseErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(NamelistParseErrors, ReportTextAndPosition) {
    const auto parameters = only_group(GetParam().text).parameters();
    ASSERT_FALSE(parameters.ok());
    EXPECT_EQ(parameters.error().kind, NamelistError::Kind::Parse);
    EXPECT_EQ(parameters.error().message, GetParam().message);
    ASSERT_TRUE(parameters.error().position.has_value());
    EXPECT_EQ(*parameters.error().position, (Position{GetParam().line, GetParam().column}));
}

// The position is that of the token where parsing failed: in "&MESH IJK 1,2,3 /" it is the '1' at
// column 10, where '=' was due, and in "&MESH A('x')=1 /" it is the quoted index at column 8. When
// tokens run out, the last non-blank token is reported, e.g. column 14 for the final 1 even when a
// line end and another group follow. "&/" fails at the slash, column 1, since no name follows the
// ampersand.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamelistParseErrors,
    ::testing::Values(
        ErrorCase{"&MESH IJK 1,2,3 /", "no equals succeeding the parameter name", 0, 10},
        ErrorCase{"&MESH IJK=1,2,3 5=2 /", "invalid parameter name", 0, 16},
        ErrorCase{"&MESH 'a'=1 /", "invalid parameter name", 0, 6},
        ErrorCase{"&MESH A('x')=1 /", "invalid parameter name", 0, 8},
        ErrorCase{"&/", "invalid parameter name", 0, 1},
        ErrorCase{"&MESH IJK=1,2,3", "namelist ended early with insufficient tokens", 0, 14},
        ErrorCase{"&MESH IJK", "namelist ended early with insufficient tokens", 0, 6},
        ErrorCase{"&MESH", "namelist ended early with insufficient tokens", 0, 1},
        ErrorCase{"&", "namelist ended early with insufficient tokens", 0, 0},
        ErrorCase{"&MESH IJK=1,1,1\n&OBST XB=1 /", "namelist ended early with insufficient tokens",
                  0, 14}));

// The group is built by hand from tokens, bypassing the reader; the error carries the position of
// the first token.
TEST(NamelistGroup, WithoutAmpersandIsRefused) {
    NamelistGroup group{{Token{K::Identifier, "MESH", {3, 4}}, Token{K::Punctuation, "/", {3, 9}}}};
    const auto parameters = group.parameters();
    ASSERT_FALSE(parameters.ok());
    EXPECT_EQ(parameters.error().message, "no ampersand at the beginning of namelist");
    EXPECT_EQ(parameters.error().position, (Position{3, 4}));
}

// from_reader keeps groups of every name, in file order.
TEST(FdsFile, KeepsEveryGroupInFileOrder) {
    const auto file = FdsFile::from_reader("&HEAD CHID='x' /\n&MESH IJK=1,2,3 /\n&TAIL /\n");
    ASSERT_TRUE(file.ok());
    std::vector<std::string> names;
    for (const auto& group : file.value().groups()) names.emplace_back(group.tokens[1].text);
    EXPECT_THAT(names, ElementsAre("HEAD", "MESH", "TAIL"));
}

// Empty text is not an error; it just has no groups.
TEST(FdsFile, EmptyInputHasNoGroups) {
    const auto file = FdsFile::from_reader("");
    ASSERT_TRUE(file.ok());
    EXPECT_THAT(file.value().groups(), IsEmpty());
}

}  // namespace
}  // namespace zarnex
