/*
 * Turns a DownloadProgress into compact, externally tagged JSON. std::visit sends the held
 * alternative to its ToJson overload, which builds an ordered body under one key that names the
 * kind. to_json then dumps that body, replacing any text that is not UTF-8 instead of throwing.
 */
#include "download_progress.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace vaskor::cli {
namespace {

using nlohmann::ordered_json;

ordered_json optional_json(const std::optional<std::uint64_t>& value) {
    // An absent total becomes JSON null rather than being left out, so the Download body always
    // has the same four keys.
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json rate_json(const std::optional<double>& rate) {
    // A NaN or infinite rate is written as null as well, because JSON has no form for such
    // numbers.
    return rate && std::isfinite(*rate) ? ordered_json(*rate) : ordered_json(nullptr);
}

struct ToJson {
    ordered_json operator()(const SigCalc& p) const {
        ordered_json body;
        body["transaction_id"] = p.transaction_id;
        return {{"SigCalc", body}};
    }
    ordered_json operator()(const Download& p) const {
        ordered_json body;
        body["transaction_id"] = p.transaction_id;
        body["current_bytes"] = p.current_bytes;
        body["total_bytes"] = optional_json(p.total_bytes);
        body["rate_bytes"] = rate_json(p.rate_bytes);
        return {{"Download", body}};
    }
    ordered_json operator()(const Verification& p) const { return counted("Verification", p); }
    ordered_json operator()(const Extraction& p) const { return counted("Extraction", p); }

    // Shared by the two kinds whose total is a plain number, so their total_bytes is always
    // written as a number and never as null.
    template <class P>
    static ordered_json counted(const char* tag, const P& p) {
        ordered_json body;
        body["transaction_id"] = p.transaction_id;
        body["current_bytes"] = p.current_bytes;
        body["total_bytes"] = p.total_bytes;
        return {{tag, body}};
    }
};

}  // namespace

std::string to_json(const DownloadProgress& progress) {
    return std::visit(ToJson{}, progress)
        .dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace vaskor::cli
