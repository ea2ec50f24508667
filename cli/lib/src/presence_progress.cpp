/*
 * Decodes the run progress types from JSON. SimProgress and WallProgress are plain records handed
 * to decode_record with one binding per member. PresenceProgress is read by hand from an object
 * with the keys present, sim and wall, which are collected first and only then turned into one of
 * three cases. The present flag picks the case, and wall is needed only when sim is given.
 */
#include "presence_progress.hpp"

#include <optional>

#include "value_json.hpp"

namespace vaskor::cli {

SimProgress JsonDecoder<SimProgress>::decode(JsonReader& reader) {
    return decode_record<SimProgress>(
        reader, {"struct SimProgress", "struct SimProgress with 3 elements"},
        field("start_time", &SimProgress::start_time), field("end_time", &SimProgress::end_time),
        field("last_time", &SimProgress::last_time));
}

WallProgress JsonDecoder<WallProgress>::decode(JsonReader& reader) {
    return decode_record<WallProgress>(
        reader, {"struct WallProgress", "struct WallProgress with 2 elements"},
        field("start_time", &WallProgress::start_time),
        field("last_time", &WallProgress::last_time));
}

PresenceProgress JsonDecoder<PresenceProgress>::decode(JsonReader& reader) {
    // Only an object is accepted; anything else is reported as the wrong type for the enum.
    if (reader.peek() != JsonToken::ObjectBegin) reader.invalid_type("enum PresenceProgress");
    reader.begin_object();
    std::optional<bool> present;
    std::optional<SimProgress> sim;
    std::optional<WallProgress> wall;
    std::string key;
    auto duplicate = [&reader](std::string_view name) {
        reader.fail("duplicate field `" + std::string(name) + "`");
    };
    // Keys may come in any order, but each may appear only once.
    while (reader.next_key(key)) {
        if (key == "present") {
            if (present) duplicate(key);
            present = JsonDecoder<bool>::decode(reader);
        } else if (key == "sim") {
            if (sim) duplicate(key);
            sim = JsonDecoder<SimProgress>::decode(reader);
        } else if (key == "wall") {
            if (wall) duplicate(key);
            wall = JsonDecoder<WallProgress>::decode(reader);
        } else {
            reader.fail("unknown field `" + key + "`, expected one of `present`, `sim`, `wall`");
        }
    }
    if (!present) reader.fail("missing field `present`");
    PresenceProgress progress;
    // Example: present false gives Absent even when sim and wall are given; present true with only
    // wall gives Present, and the wall value is read and dropped.
    if (!*present) {
        progress.value = PresenceProgress::Absent{};
    } else if (!sim) {
        progress.value = PresenceProgress::Present{};
    } else {
        if (!wall) reader.fail("missing field `wall`");
        progress.value = PresenceProgress::WithProgress{*sim, *wall};
    }
    return progress;
}

}  // namespace vaskor::cli
