/*
 * Tests the reading and writing of the service's error documents: the ServiceErrorCode enum, the
 * single VkErrorBody, and the JsonApiErrorSerial list of JsonApiErrorObject entries. parse_json,
 * parse_error_body and parse_error_document each return either a value or an error, and the tests
 * check that error's message and to_string text word for word. Each struct reads either from an
 * object keyed by field name or from an array holding the fields in declared order. Writing
 * produces the compact object form in field order. A debug_string form of the list document is
 * pinned as well, including how it escapes control characters.
 */
#include "error_documents.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vaskor::cli {
namespace {

// The same id is also fed without hyphens and in upper case, and must read as an equal value.
constexpr std::string_view kId = "67e55044-10b1-426f-9247-bb680e5fe0c8";

// Parses kId on each call, so every test compares against the same id value.
Uuid example_id() {
    return parse_uuid(kId).value();
}

// The list must follow the enum's declared order. Index i cast to ServiceErrorCode must print as
// names[i], be found by that name, and read back from its quoted JSON name. The size check against
// kServiceErrorCodeCount catches a variant added without a matching entry here.
TEST(ServiceErrorCode, NamesInDeclaredOrder) {
    const std::vector<std::string> names{"LimitExceeded",
                                         "OrgNotRegistered",
                                         "NoPayment",
                                         "NoCapacity",
                                         "ModelAlreadyRunning",
                                         "BudgetExceeded",
                                         "RunArchived",
                                         "TokenExpired",
                                         "Expired",
                                         "NotAuthorized",
                                         "NoFile",
                                         "NoSuchRun",
                                         "TooLarge",
                                         "Other",
                                         "DbCapacity",
                                         "UnknownForbidden",
                                         "UnknownNotFound",
                                         "UnknownStdError",
                                         "UnknownWebError",
                                         "SendRequestError",
                                         "GetCustomerError",
                                         "JsonPayloadError",
                                         "PayloadError",
                                         "DeserializationError"};
    ASSERT_EQ(names.size(), kServiceErrorCodeCount);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto code = static_cast<ServiceErrorCode>(i);
        EXPECT_EQ(to_string(code), names[i]);
        EXPECT_EQ(service_error_code_from_name(names[i]), code);
        auto read = parse_json<ServiceErrorCode>("\"" + names[i] + "\"");
        ASSERT_TRUE(read.has_value()) << names[i];
        EXPECT_EQ(*read, code);
    }
    // Lookup by name is case-sensitive, so the lower-case spelling is rejected.
    EXPECT_FALSE(service_error_code_from_name("nosuchrun").has_value());
}

// text is raw JSON. error holds only the expected start of the message, because the
// unknown-variant message goes on to list every name.
struct CodeCase {
    std::string text;
    std::string error;  // empty: reads as NoSuchRun
    // Makes gtest label a failing case by its JSON text.
    friend void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.text; }
};

class ServiceErrorCodeForms : public testing::TestWithParam<CodeCase> {};

// A code reads from a bare string or from an object with exactly one key whose value is null. Any
// other input fails with a message that starts with the case's prefix.
TEST_P(ServiceErrorCodeForms, ReadsTextOrNullObject) {
    auto code = parse_json<ServiceErrorCode>(GetParam().text);
    if (GetParam().error.empty()) {
        ASSERT_TRUE(code.has_value()) << code.error().to_string();
        EXPECT_EQ(*code, ServiceErrorCode::NoSuchRun);
    } else {
        ASSERT_FALSE(code.has_value());
        EXPECT_EQ(code.error().message.substr(0, GetParam().error.size()), GetParam().error);
    }
}

// Whitespace around the object form is allowed. A non-null value, a second key, an empty object
// and a bare number are each rejected with different wording.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceErrorCodeForms,
    testing::Values(CodeCase{R"("NoSuchRun")", ""}, CodeCase{R"({"NoSuchRun": null})", ""},
                    CodeCase{R"( { "NoSuchRun" : null } )", ""},
                    CodeCase{R"("nosuchrun")",
                             "unknown variant `nosuchrun`, expected one of `LimitExceeded`, "
                             "`OrgNotRegistered`, "},
                    CodeCase{R"({"Nope": null})", "unknown variant `Nope`, expected one of "},
                    CodeCase{R"({"NoSuchRun": 1})",
                             "invalid type: integer `1`, expected unit variant"},
                    CodeCase{R"({"NoSuchRun": null, "Other": null})", "expected `}`"},
                    CodeCase{"{}", "expected value"},
                    CodeCase{"11", "invalid type: integer `11`, expected variant identifier"}));

// The unknown-variant message names every variant in declared order, each in backticks and
// separated by a comma and a space.
TEST(ServiceErrorCode, UnknownVariantListsAllNames) {
    auto code = parse_json<ServiceErrorCode>(R"("Nope")");
    ASSERT_FALSE(code.has_value());
    EXPECT_EQ(code.error().message,
              "unknown variant `Nope`, expected one of `LimitExceeded`, `OrgNotRegistered`, "
              "`NoPayment`, `NoCapacity`, `ModelAlreadyRunning`, `BudgetExceeded`, "
              "`RunArchived`, `TokenExpired`, `Expired`, `NotAuthorized`, `NoFile`, "
              "`NoSuchRun`, `TooLarge`, `Other`, `DbCapacity`, `UnknownForbidden`, "
              "`UnknownNotFound`, `UnknownStdError`, `UnknownWebError`, `SendRequestError`, "
              "`GetCustomerError`, `JsonPayloadError`, `PayloadError`, `DeserializationError`");
}

// All three inputs must give the same value. The first is the object form with fields in declared
// order. The second is the object form with fields reordered, an unknown key skipped, the code in
// its object form and the id in upper case without hyphens. The third is the array form with the
// five fields in declared order: id, code, status, title, detail.
TEST(VkErrorBody, ReadsObjectAndArrayForms) {
    const VkErrorBody expected{example_id(), ServiceErrorCode::TokenExpired, "401", "Expired",
                               "The token expired"};
    for (const char* text : {
             R"({"id": "67e55044-10b1-426f-9247-bb680e5fe0c8", "code": "TokenExpired",
                 "status": "401", "title": "Expired", "detail": "The token expired"})",
             R"({"detail": "The token expired", "title": "Expired", "extra": [1, {"a": 2}],
                 "status": "401", "code": {"TokenExpired": null},
                 "id": "67E5504410B1426F9247BB680E5FE0C8"})",
             R"(["67e55044-10b1-426f-9247-bb680e5fe0c8", "TokenExpired", "401", "Expired",
                 "The token expired"])"}) {
        auto body = parse_error_body(text);
        // The error is printed only when parsing fails, so the failure shows which of the three
        // inputs broke.
        ASSERT_TRUE(body.has_value()) << text << ": " << body.error().to_string();
        EXPECT_EQ(*body, expected);
    }
}

// text is the input and error the exact message, which carries no position.
struct BodyFailure {
    std::string text;
    std::string error;
    friend void PrintTo(const BodyFailure& c, std::ostream* os) { *os << c.text; }
};

class VkErrorBodyFailures : public testing::TestWithParam<BodyFailure> {};

TEST_P(VkErrorBodyFailures, FailsWithMessage) {
    auto body = parse_error_body(GetParam().text);
    ASSERT_FALSE(body.has_value()) << GetParam().text;
    EXPECT_EQ(body.error().message, GetParam().error);
}

// Plain text is not JSON and fails as "expected value". A missing detail is named, and status must
// be a JSON string here, not a number. A one-character id reports its length against the accepted
// 32 or 36. A repeated key fails by itself, before other missing fields are reported. An array of
// four fields and a bare number are rejected, and anything after the value counts as trailing
// characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, VkErrorBodyFailures,
    testing::Values(
        BodyFailure{"Unauthorized", "expected value"},
        BodyFailure{R"({"id": "67e55044-10b1-426f-9247-bb680e5fe0c8", "code": "Other",
                        "status": "401", "title": "t"})",
                    "missing field `detail`"},
        BodyFailure{R"({"id": "67e55044-10b1-426f-9247-bb680e5fe0c8", "code": "Other",
                        "status": 401, "title": "t", "detail": "d"})",
                    "invalid type: integer `401`, expected a string"},
        BodyFailure{R"({"id": "x", "code": "Other", "status": "401", "title": "t", "detail": "d"})",
                    "invalid length: expected 32 or 36 UUID characters, found 1"},
        BodyFailure{R"({"code": "Other", "code": "Other"})", "duplicate field `code`"},
        BodyFailure{R"(["67e55044-10b1-426f-9247-bb680e5fe0c8", "Other", "401", "t"])",
                    "invalid length 4, expected struct VkErrorBody with 5 elements"},
        BodyFailure{"5", "invalid type: integer `5`, expected struct VkErrorBody"},
        BodyFailure{R"(["67e55044-10b1-426f-9247-bb680e5fe0c8", "Other", "401", "t", "d"] [])",
                    "trailing characters"}));

// Writing escapes the quote and newline in title, passes the non-ASCII bytes of detail through
// unescaped, and emits keys in field order with no spaces. The output must parse back to an equal
// body.
TEST(VkErrorBody, WritesCompactlyInKeyOrder) {
    const VkErrorBody body{example_id(), ServiceErrorCode::NotAuthorized, "400", "Say \"no\"\n",
                           "caf\xC3\xA9"};
    EXPECT_EQ(write_error_body(body),
              R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","code":"NotAuthorized",)"
              R"("status":"400","title":"Say \"no\"\n","detail":"caf)"
              "\xC3\xA9\"}");
    // What is written reads back the same.
    auto back = parse_error_body(write_error_body(body));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, body);
}

// For NotAuthorized, new_error_body sets status to 400 and copies the message into both title and
// detail. It draws a fresh id on each call: the high four bits of byte 6 equal 4, the version
// marker of a random UUID, and a second call must give a different id. The written form is then
// fully predictable from that id.
TEST(VkErrorBody, NewErrorBody) {
    const auto body = new_error_body(ServiceErrorCode::NotAuthorized, "login failed");
    EXPECT_EQ(body.code, ServiceErrorCode::NotAuthorized);
    EXPECT_EQ(body.status, "400");
    EXPECT_EQ(body.title, "login failed");
    EXPECT_EQ(body.detail, "login failed");
    EXPECT_EQ(body.id.bytes[6] >> 4, 4);
    EXPECT_NE(new_error_body(ServiceErrorCode::NotAuthorized, "x").id, body.id);
    EXPECT_EQ(write_error_body(body), R"({"id":")" + to_string(body.id) +
                                          R"(","code":"NotAuthorized","status":"400",)"
                                          R"("title":"login failed","detail":"login failed"})");
}

// One entry in object form, with status as a JSON string and keys in a different order from the
// struct, reused inside an errors array.
const std::string kEntry404 =
    R"({"id": "67e55044-10b1-426f-9247-bb680e5fe0c8", "status": "404", "code": "NoSuchRun",
        "title": "Not found", "detail": "No run vkr-00000000000000ff"})";

// status is held as an int, so the text "404" reads as 404, while code stays free text.
// debug_string renders nested structs as Name { field: value, ... }, with strings quoted and the
// id bare.
TEST(JsonApiErrorSerial, ReadsDocumentAndWritesDebugForm) {
    auto document = parse_error_document(R"({"errors": [)" + kEntry404 + "]}");
    ASSERT_TRUE(document.has_value()) << document.error().to_string();
    ASSERT_EQ(document->errors.size(), 1U);
    EXPECT_EQ(document->errors[0].status, 404);
    EXPECT_EQ(document->errors[0].code, "NoSuchRun");
    EXPECT_EQ(debug_string(*document),
              "JsonApiErrorSerial { errors: [JsonApiErrorObject { id: "
              "67e55044-10b1-426f-9247-bb680e5fe0c8, status: 404, code: \"NoSuchRun\", title: "
              "\"Not found\", detail: \"No run vkr-00000000000000ff\" }] }");
}

TEST(JsonApiErrorSerial, DebugFormEscapesAndSeparatesEntries) {
    JsonApiErrorObject a{example_id(), 500, "Odd\"code\\", "tab\there", "line\nnext\x01"};
    JsonApiErrorObject b{example_id(), 409, "Conflict", "", "\xC2\x85 \xC3\xA9"};
    EXPECT_EQ(debug_string(JsonApiErrorSerial{{a, b}}),
              "JsonApiErrorSerial { errors: [JsonApiErrorObject { id: "
              "67e55044-10b1-426f-9247-bb680e5fe0c8, status: 500, code: \"Odd\\\"code\\\\\", "
              "title: \"tab\\there\", detail: \"line\\nnext\\u{1}\" }, JsonApiErrorObject { id: "
              "67e55044-10b1-426f-9247-bb680e5fe0c8, status: 409, code: \"Conflict\", title: "
              "\"\", detail: \"\\u{85} \xC3\xA9\" }] }");
    EXPECT_EQ(debug_string(JsonApiErrorSerial{}), "JsonApiErrorSerial { errors: [] }");
}

struct StatusCase {
    // status is spliced into the entry as raw JSON, so "404" with quotes tests the string form.
    std::string status;  // raw JSON
    int value;           // 0 when refused
    std::string error;
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.status; }
};

class ErrorObjectStatus : public testing::TestWithParam<StatusCase> {};

// status accepts a JSON integer from 100 to 999, or a string of exactly three digits whose first
// digit is not 0. Thus "044", "40", "4040", "4a4", 99, 1000, -404, 404.0 and null all fail, each
// message naming the JSON type and value.
TEST_P(ErrorObjectStatus, ReadsNumberOrThreeDigitText) {
    const auto& c = GetParam();
    const std::string text = R"({"id": "67e55044-10b1-426f-9247-bb680e5fe0c8", "status": )" +
                             c.status + R"(, "code": "X", "title": "t", "detail": "d"})";
    auto entry = parse_json<JsonApiErrorObject>(text);
    if (c.value != 0) {
        ASSERT_TRUE(entry.has_value()) << c.status << ": " << entry.error().to_string();
        EXPECT_EQ(entry->status, c.value);
    } else {
        ASSERT_FALSE(entry.has_value()) << c.status;
        EXPECT_EQ(entry.error().message, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorObjectStatus,
    testing::Values(
        StatusCase{"404", 404, ""}, StatusCase{R"("404")", 404, ""}, StatusCase{"100", 100, ""},
        StatusCase{"999", 999, ""}, StatusCase{R"("100")", 100, ""},
        StatusCase{R"("999")", 999, ""},
        StatusCase{R"("40")", 0, "invalid value: string \"40\", expected a http status code"},
        StatusCase{R"("4040")", 0, "invalid value: string \"4040\", expected a http status code"},
        StatusCase{R"("044")", 0, "invalid value: string \"044\", expected a http status code"},
        StatusCase{R"("4a4")", 0, "invalid value: string \"4a4\", expected a http status code"},
        StatusCase{"99", 0, "invalid value: integer `99`, expected a http status code"},
        StatusCase{"1000", 0, "invalid value: integer `1000`, expected a http status code"},
        StatusCase{"-404", 0, "invalid value: integer `-404`, expected a http status code"},
        StatusCase{"404.0", 0, "invalid type: floating point `404.0`, expected a http status code"},
        StatusCase{"null", 0, "invalid type: null, expected a http status code"}));

// An unknown key such as source is ignored, and code accepts any text. The list document also
// reads in array form: a one-element outer array holding an array of entries, each an array of
// five fields. A missing errors key, a short entry, an empty outer array, a string, and text after
// the value each fail.
TEST(JsonApiErrorSerial, EntryRules) {
    // An extra key is skipped.
    auto extra = parse_error_document(
        R"({"errors": [{"id": "67e55044-10b1-426f-9247-bb680e5fe0c8", "status": 404,
            "code": "Any text", "title": "t", "detail": "d", "source": {"pointer": "/x"}}]})");
    ASSERT_TRUE(extra.has_value()) << extra.error().to_string();
    EXPECT_EQ(extra->errors[0].code, "Any text");

    auto no_detail = parse_error_document(
        R"({"errors": [{"id": "67e55044-10b1-426f-9247-bb680e5fe0c8", "status": 404,
            "code": "NoSuchRun", "title": "t"}]})");
    ASSERT_FALSE(no_detail.has_value());
    // to_string appends the position, counted in the raw text across its line break.
    EXPECT_EQ(no_detail.error().to_string(), "missing field `detail` at line 2 column 46");

    auto array_form = parse_error_document(
        R"([[["67e55044-10b1-426f-9247-bb680e5fe0c8", 404, "NoSuchRun", "t", "d"]]])");
    ASSERT_TRUE(array_form.has_value()) << array_form.error().to_string();
    EXPECT_EQ(array_form->errors[0].status, 404);

    auto no_errors = parse_error_document("{}");
    ASSERT_FALSE(no_errors.has_value());
    EXPECT_EQ(no_errors.error().message, "missing field `errors`");

    auto short_entry =
        parse_error_document(R"({"errors": [["67e55044-10b1-426f-9247-bb680e5fe0c8"]]})");
    ASSERT_FALSE(short_entry.has_value());
    EXPECT_EQ(short_entry.error().message,
              "invalid length 1, expected struct JsonApiErrorObject with 5 elements");

    auto empty_array = parse_error_document("[]");
    ASSERT_FALSE(empty_array.has_value());
    EXPECT_EQ(empty_array.error().message,
              "invalid length 0, expected struct JsonApiErrorSerial with 1 element");

    auto text_doc = parse_error_document("\"oops\"");
    ASSERT_FALSE(text_doc.has_value());
    EXPECT_EQ(text_doc.error().message,
              "invalid type: string \"oops\", expected struct JsonApiErrorSerial");

    // The comma after the complete document is reported as trailing characters.
    auto trailing = parse_error_document(R"({"errors": []}  ,)");
    ASSERT_FALSE(trailing.has_value());
    EXPECT_EQ(trailing.error().message, "trailing characters");
}

}  // namespace
}  // namespace vaskor::cli
