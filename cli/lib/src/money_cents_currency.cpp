/*
 * Names the currencies and decodes them and money amounts from JSON. A currency is read as a unit
 * variant whose index in kCurrencyNames becomes the enum value, so the array's order must match
 * the enum's; money is read strictly from a two-element array [currency, cents].
 */
#include "money_cents_currency.hpp"

#include <array>

namespace vaskor::cli {

namespace {
constexpr std::array<std::string_view, 3> kCurrencyNames{"Aud", "Usd", "Gbp"};
}

std::string_view to_string(Currency currency) {
    return kCurrencyNames[static_cast<std::size_t>(currency)];
}

Currency JsonDecoder<Currency>::decode(JsonReader& reader) {
    return static_cast<Currency>(
        decode_unit_variant(reader, kCurrencyNames.data(), kCurrencyNames.size()));
}

MoneyCentsCurrency JsonDecoder<MoneyCentsCurrency>::decode(JsonReader& reader) {
    constexpr std::string_view kExpectingArray = "tuple struct MoneyCentsCurrency with 2 elements";
    if (reader.peek() != JsonToken::ArrayBegin) {
        reader.invalid_type("tuple struct MoneyCentsCurrency");
    }
    reader.begin_array();
    MoneyCentsCurrency money;
    // The length reported is the number of elements read before the array ended: [] reports 0 and
    // ["Usd"] reports 1.
    if (!reader.next_element()) reader.invalid_length(0, kExpectingArray);
    money.currency = JsonDecoder<Currency>::decode(reader);
    if (!reader.next_element()) reader.invalid_length(1, kExpectingArray);
    money.cents = JsonDecoder<std::uint64_t>::decode(reader);
    if (reader.next_element()) reader.fail("trailing characters");
    return money;
}

}  // namespace vaskor::cli
