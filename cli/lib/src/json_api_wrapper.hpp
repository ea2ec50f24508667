#pragma once
// The service's success envelope {"data": ...}; other members are skipped.

#include <optional>

#include "json_decode.hpp"

namespace vaskor::cli {

template <class T>
struct JsonApiWrapper {
    // Required, except that for an optional T a missing member means no value.
    T data{};

    friend bool operator==(const JsonApiWrapper&, const JsonApiWrapper&) = default;
};

template <class T>
struct JsonDecoder<JsonApiWrapper<T>> {
    static JsonApiWrapper<T> decode(JsonReader& reader) {
        return decode_record<JsonApiWrapper<T>>(
            reader, {"struct JsonApiWrapper", "struct JsonApiWrapper with 1 element"},
            field("data", &JsonApiWrapper<T>::data));
    }
};

}  // namespace vaskor::cli
