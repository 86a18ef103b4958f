#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// The multipart form with which the document is uploaded to the service.
namespace sidrel::TrustedProfile::UploadForm {

// The attachment name as URI data: letters, digits, "-", ".", "_" and "~"
// stay; every other byte of its UTF-8 form becomes "%" and two upper-case
// hexadecimal digits.
std::string escapeFileName(std::string_view fileName);

// The RFC 5987 form of an escaped name: each "%" becomes "%25".
std::string escapeExtendedValue(std::string_view escapedFileName);

// Local wall-clock time as 100-nanosecond ticks since 0001-01-01 00:00.
std::int64_t localTicks(std::chrono::system_clock::time_point moment);

// "--" followed by the ticks in lower-case hexadecimal.
std::string boundary(std::int64_t ticks);

// "multipart/form-data; boundary=" + boundary, unquoted.
std::string contentType(std::string_view boundary);

// The whole request body: one part named "file" holding the document.
std::string body(std::string_view document, std::string_view attachmentFileName, std::string_view boundary);

}  // namespace sidrel::TrustedProfile::UploadForm
