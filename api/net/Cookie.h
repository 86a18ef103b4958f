#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace sidrel {

// One stored cookie.
struct Cookie {
    std::string name;
    std::string value;
    // Lower case, without a leading dot.
    std::string domain;
    std::string path = "/";
    // Sent to `domain` itself only, not to its subdomains.
    bool hostOnly = true;
    // Sent over https only.
    bool secure = false;
    // Kept for the browser's sake; our own requests are HTTP ones and send it.
    bool httpOnly = false;
    // Absent for a session cookie, which lives as long as its jar.
    std::optional<std::chrono::system_clock::time_point> expires;
    std::chrono::system_clock::time_point created;
};

}  // namespace sidrel
