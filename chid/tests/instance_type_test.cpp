/*
 * Tests parse_instance_type in three ways. A table of names must each read to a given type
 * whatever their case. A loop shows that "cores1" to "cores32" map to consecutive enum values
 * starting at Cores1. A list of texts must all fail with the same fixed message.
 */
#include "instance_type.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vaskor {
namespace {

struct ReadCase {
    std::string text;
    InstanceType type;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.text; }
};

class InstanceTypeReads : public testing::TestWithParam<ReadCase> {};

TEST_P(InstanceTypeReads, ReadsWithoutRegardToCase) {
    auto type = parse_instance_type(GetParam().text);
    ASSERT_TRUE(type.has_value()) << GetParam().text;
    EXPECT_EQ(*type, GetParam().type) << GetParam().text;
}

using T = InstanceType;
INSTANTIATE_TEST_SUITE_P(
    Cases, InstanceTypeReads,
    testing::Values(ReadCase{"M5.LARGE", T::MLarge}, ReadCase{"m5.large", T::MLarge},
                    ReadCase{"MLarge", T::MLarge}, ReadCase{"m4.large", T::MLarge},
                    ReadCase{"m5a.xlarge", T::MXLarge}, ReadCase{"MXLARGE", T::MXLarge},
                    ReadCase{"m4.2xlarge", T::M2XLarge}, ReadCase{"c5.large", T::CLarge},
                    ReadCase{"c4.xlarge", T::CXLarge}, ReadCase{"C5.2XLARGE", T::C2XLarge},
                    ReadCase{"c2xlarge", T::C2XLarge}, ReadCase{"Cores1", T::Cores1},
                    ReadCase{"Cores16", T::Cores16}, ReadCase{"cores32", T::Cores32},
                    ReadCase{"CORES9", T::Cores9}));

TEST(InstanceType, CoreCountValuesAreInAscendingOrder) {
    for (unsigned cores = 1; cores <= 32; ++cores) {
        auto type = parse_instance_type("cores" + std::to_string(cores));
        ASSERT_TRUE(type.has_value()) << cores;
        // cores_instance_type adds cores - 1 to Cores1, so this order is what it needs: "cores16"
        // must give Cores1 + 15.
        EXPECT_EQ(static_cast<unsigned>(*type), static_cast<unsigned>(T::Cores1) + cores - 1);
    }
}

class InstanceTypeFailures : public testing::TestWithParam<std::string> {};

TEST_P(InstanceTypeFailures, FailsWithFixedMessage) {
    auto type = parse_instance_type(GetParam());
    ASSERT_FALSE(type.has_value()) << GetParam();
    EXPECT_EQ(type.error(), "Unknown instance type");
}

// The failures cover the core-count bounds 0 and 33, a leading zero, a missing or three-digit
// number and trailing text. They also cover surrounding spaces, which are not trimmed, the empty
// string, and names close to listed ones but absent from the table, such as m5a.large beside the
// accepted m5a.xlarge.
INSTANTIATE_TEST_SUITE_P(Cases, InstanceTypeFailures,
                         testing::Values("cores0", "cores33", "cores01", "cores", "cores100",
                                         " m5.large", "m5.large ", "", "m6.large", "c5a.xlarge",
                                         "m5a.large", "cores1x"));

}  // namespace
}  // namespace vaskor
