/*
 * Builds the multipart/form-data request that uploads a document: the attachment name is
 * percent-escaped, a boundary is derived from the local clock's ticks, and body() and
 * contentType() must be given that same boundary string so that the header matches the delimiters.
 * body() calls escapeFileName itself and escapeExtendedValue on its result.
 */
#include "trustedprofile/UploadForm.h"

#include <ctime>

namespace sidrel::TrustedProfile::UploadForm {
namespace {

// 0001-01-01 to 1970-01-01 in 100-nanosecond ticks.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000;

bool staysUnescaped(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string escapeFileName(std::string_view fileName)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // Worst case: every byte becomes three characters.
    escaped.reserve(fileName.size() * 3);
    for (const char c : fileName) {
        const auto byte = static_cast<unsigned char>(c);
        if (staysUnescaped(byte)) {
            escaped += c;
        } else {
            escaped += '%';
            // The high and low nibbles give the two digits, e.g. byte 0xC4 becomes "%C4" and a
            // space "%20".
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        }
    }
    return escaped;
}

std::string escapeExtendedValue(std::string_view escapedFileName)
{
    std::string result;
    // Applied to an already escaped name, so "a%20b.pdf" becomes "a%2520b.pdf".
    for (const char c : escapedFileName)
        result += c == '%' ? std::string("%25") : std::string(1, c);
    return result;
}

std::int64_t localTicks(std::chrono::system_clock::time_point moment)
{
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto sinceEpoch = duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(moment.time_since_epoch());
    // tm_gmtoff is the local offset from UTC in seconds, so one hour east adds 3600 × 10,000,000
    // ticks, turning the UTC count into local wall-clock time.
    return kUnixEpochTicks + sinceEpoch.count() + static_cast<std::int64_t>(local.tm_gmtoff) * 10'000'000;
}

std::string boundary(std::int64_t ticks)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digits;
    auto value = static_cast<std::uint64_t>(ticks);
    // A do-while keeps at least one digit, so ticks of 0 give "--0"; 255 gives "--ff".
    do {
        digits.insert(digits.begin(), kHex[value & 15]);
        value >>= 4;
    } while (value != 0);
    return "--" + digits;
}

std::string contentType(std::string_view boundary)
{
    return "multipart/form-data; boundary=" + std::string(boundary);
}

std::string body(std::string_view document, std::string_view attachmentFileName, std::string_view boundary)
{
    const std::string escaped = escapeFileName(attachmentFileName);
    std::string result;
    result.reserve(document.size() + 2 * boundary.size() + 3 * escaped.size() + 128);
    // The boundary already starts with "--", so each delimiter line begins with four dashes.
    result.append("--").append(boundary).append("\r\n");
    result.append("Content-Disposition: form-data; name=file; filename=").append(escaped);
    result.append("; filename*=utf-8''").append(escapeExtendedValue(escaped)).append("\r\n");
    result.append("\r\n");
    result.append(document);
    result.append("\r\n--").append(boundary).append("--\r\n");
    return result;
}

}  // namespace sidrel::TrustedProfile::UploadForm
