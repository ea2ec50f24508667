#pragma once
// An amount of money: the JSON pair [currency, cents].

#include <cstdint>
#include <string_view>

#include "json_decode.hpp"

namespace vaskor::cli {

enum class Currency : std::uint8_t { Aud, Usd, Gbp };

std::string_view to_string(Currency currency);

struct MoneyCentsCurrency {
    Currency currency = Currency::Usd;
    std::uint64_t cents = 0;  // hundredths of the currency unit

    friend bool operator==(const MoneyCentsCurrency&, const MoneyCentsCurrency&) = default;
};

template <>
struct JsonDecoder<Currency> {
    static Currency decode(JsonReader& reader);
};

template <>
struct JsonDecoder<MoneyCentsCurrency> {
    static MoneyCentsCurrency decode(JsonReader& reader);
};

}  // namespace vaskor::cli
