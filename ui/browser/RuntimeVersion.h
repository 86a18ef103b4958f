#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sidrel::ui::Utilities {

// A version of two to four numeric components: major, minor, build,
// revision. Versions compare component by component, and a missing
// component counts lower than any present one (89.0.774 < 89.0.774.0).
class RuntimeVersion {
public:
    // Throws ArgumentError when `text` does not read as a version.
    explicit RuntimeVersion(std::string_view text);

    // Two to four decimal components (each 0 to 2147483647) joined by
    // dots, nothing else; std::nullopt otherwise. Never depends on the
    // process locale.
    static std::optional<RuntimeVersion> parse(std::string_view text);

    // The components it has, joined by dots.
    std::string toString() const;

    friend std::strong_ordering operator<=>(const RuntimeVersion&, const RuntimeVersion&) = default;
    friend bool operator==(const RuntimeVersion&, const RuntimeVersion&) = default;

private:
    RuntimeVersion() = default;

    // -1 for a missing component.
    std::array<std::int32_t, 4> components_{-1, -1, -1, -1};
};

}  // namespace sidrel::ui::Utilities
