// A table of texts for an enumeration: one row per enumerator, in the
// enumeration's order, so that a value's text is its row. No windows.h here.
#pragma once

#include <cstddef>

namespace farimg {

template <typename Enum>
struct EnumText {
    Enum value;
    const char* text;
};

// Whether row i names the enumerator of value i, with a text that is not
// empty, and the last row is `last` (for a static_assert beside the table).
template <typename Enum, std::size_t N>
constexpr bool TableCovers(const EnumText<Enum> (&rows)[N], Enum last) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].value) != i || !rows[i].text || !rows[i].text[0]) return false;
    return static_cast<std::size_t>(last) + 1 == N;
}

// The text of `value`, or `otherwise` for a value past the table.
template <typename Enum, std::size_t N>
constexpr const char* TextOf(const EnumText<Enum> (&rows)[N], Enum value, const char* otherwise) {
    return static_cast<std::size_t>(value) < N ? rows[static_cast<std::size_t>(value)].text : otherwise;
}

}  // namespace farimg
