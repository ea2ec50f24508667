/*
 * Builds the module's compact JSON replies. analyse_json runs analyse and writes either its mesh
 * cells and optional allocation under "ok" or an error object. allocate_json reads a JSON array of
 * mesh cells and writes the allocation from allocate_cells under "ok". Each writer reserves room
 * up front from the count of numbers it will write.
 */
#include "replies.hpp"

#include "analysis.hpp"
#include "json_writer.hpp"
#include "mesh_cells_json.hpp"

namespace zarnex {
namespace {

void write_cells(JsonWriter& json, const std::vector<std::uint32_t>& cells) {
    json.begin_array();
    for (const auto cell : cells) json.number(cell);
    json.end_array();
}

void write_allocation(JsonWriter& json, const Allocation& allocation) {
    json.begin_object().key("processes").begin_array();
    for (const auto& process : allocation.processes) {
        json.begin_object().key("total").number(process.total).key("meshes");
        write_cells(json, process.meshes);
        json.end_object();
    }
    json.end_array().key("meshProcess");
    write_cells(json, allocation.mesh_process);
    json.end_object();
}

void write_optional(JsonWriter& json, const std::optional<std::uint32_t>& value) {
    if (value) {
        json.number(*value);
    } else {
        json.null();
    }
}

// A missing line or column is written as null, as in allocate_json's errors, which carry neither.
std::string error_reply(const AnalysisError& error) {
    JsonWriter json;
    json.begin_object().key("error").begin_object().key("message").string(error.message);
    json.key("line");
    write_optional(json, error.line);
    json.key("column");
    write_optional(json, error.column);
    json.end_object().end_object();
    return json.take();
}

}  // namespace

std::string analyse_json(std::string_view bytes, std::uint32_t process_count) {
    const auto analysis = analyse(bytes, process_count);
    if (!analysis) return error_reply(analysis.error());
    // Room for about 11 characters per number.
    const auto& result = analysis.value();
    // With an allocation, each mesh's cells appear three times: in meshCells, in one process's
    // meshes and in meshProcess. So 1000 meshes reserve 64 + 11 * 3000 = 33064 bytes.
    const auto numbers = result.mesh_cells.size() * (result.allocation ? 3 : 1);
    JsonWriter json(64 + 11 * numbers);
    json.begin_object().key("ok").begin_object().key("meshCells");
    write_cells(json, analysis.value().mesh_cells);
    json.key("allocation");
    if (analysis.value().allocation) {
        write_allocation(json, *analysis.value().allocation);
    } else {
        json.null();
    }
    json.end_object().end_object();
    return json.take();
}

std::string allocate_json(std::string_view bytes, std::uint32_t process_count) {
    if (process_count == 0) return error_reply({"at least one MPI process is needed", {}, {}});
    const auto cells = read_mesh_cells_json(bytes);
    if (!cells) return error_reply({"invalid mesh cells: " + cells.error(), {}, {}});
    // Each mesh appears in one process's meshes and in meshProcess, and each process adds about 32
    // characters for its object and total.
    JsonWriter json(64 + 11 * 2 * cells.value().size() + 32 * std::size_t{process_count});
    json.begin_object().key("ok");
    write_allocation(json, allocate_cells(cells.value(), process_count));
    json.end_object();
    return json.take();
}

}  // namespace zarnex
