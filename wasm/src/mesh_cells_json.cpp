/*
 * Parses a JSON array of unsigned 32-bit integers with a hand-written reader over a SourceCursor,
 * returning the values or a message ending in a one-based line and column. read checks the opening
 * bracket and the empty array, then alternates read_u32 with a comma or closing bracket, and
 * finish rejects anything after the array except whitespace. Only the four JSON whitespace
 * characters are skipped.
 */
#include "mesh_cells_json.hpp"

#include <optional>

#include "decimal.hpp"
#include "source_cursor.hpp"

namespace zarnex {
namespace {

using Cells = std::vector<std::uint32_t>;

bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

class CellsReader {
  public:
    explicit CellsReader(std::string_view json) : cursor_(json) {}

    Result<Cells, std::string> read() {
        skip_space();
        if (cursor_.at_end()) return fail("unexpected end of input");
        if (cursor_.peek() != '[') return fail("expected an array");
        cursor_.advance();
        Cells cells;
        // Only a guess at the count, since a value and its comma take at least two characters; the
        // vector still grows past it when needed.
        cells.reserve(cursor_.text().size() / 4);
        skip_space();
        // Only an immediate ']' gives an empty array; after a comma the loop demands a number, so
        // "[1,]" fails.
        if (cursor_.has(0) && cursor_.peek() == ']') {
            cursor_.advance();
            return finish(std::move(cells));
        }
        while (true) {
            skip_space();
            std::uint32_t value = 0;
            if (auto error = read_u32(value)) return *error;
            cells.push_back(value);
            skip_space();
            if (cursor_.at_end()) return fail("unexpected end of input");
            const char c = cursor_.peek();
            if (c == ']') {
                cursor_.advance();
                return finish(std::move(cells));
            }
            if (c != ',') return fail("expected `,` or `]`");
            cursor_.advance();
        }
    }

  private:
    void skip_space() {
        while (cursor_.has(0) && is_json_space(cursor_.peek())) cursor_.advance();
    }

    std::string located(const char* what, Position position) const {
        return std::string(what) + " at line " + decimal(position.line + 1) + " column " +
               decimal(position.column + 1);
    }

    std::string fail(const char* what) const { return located(what, cursor_.position()); }

    Result<Cells, std::string> finish(Cells cells) {
        skip_space();
        if (cursor_.has(0)) return fail("trailing characters");
        return cells;
    }

    std::optional<std::string> read_u32(std::uint32_t& value) {
        const auto start = cursor_.position();
        if (cursor_.at_end()) return fail("unexpected end of input");
        if (!is_digit(cursor_.peek())) return fail("expected an unsigned 32-bit integer");
        // JSON forbids leading zeros, so "0" is accepted but "007" is not.
        const bool leading_zero = cursor_.peek() == '0';
        std::uint64_t number = 0;
        std::size_t digits = 0;
        while (cursor_.has(0) && is_digit(cursor_.peek())) {
            number = number * 10 + static_cast<std::uint64_t>(cursor_.peek() - '0');
            // Clamping at UINT32_MAX + 1 keeps a long digit run from overflowing 64 bits while
            // still marking it too large; every digit is still consumed.
            if (number > UINT32_MAX) number = std::uint64_t{UINT32_MAX} + 1;
            ++digits;
            cursor_.advance();
        }
        if (leading_zero && digits > 1) return located("invalid number", start);
        const char next = cursor_.peek();
        if (cursor_.has(0) && (next == '.' || next == 'e' || next == 'E')) {
            return located("expected an unsigned 32-bit integer", start);
        }
        if (number > UINT32_MAX) {
            return located("number too large for an unsigned 32-bit integer", start);
        }
        value = static_cast<std::uint32_t>(number);
        return std::nullopt;
    }

    SourceCursor cursor_;
};

}  // namespace

Result<Cells, std::string> read_mesh_cells_json(std::string_view json) {
    return CellsReader(json).read();
}

}  // namespace zarnex
