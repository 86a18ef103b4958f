/*
 * Checks the static helpers of the upload form: escaping the attachment name, building the
 * multipart body and its content type, and turning a moment into local ticks. Each test feeds
 * fixed inputs and spells out the exact text or number expected.
 */
#include "trustedprofile/UploadForm.h"

#include <gtest/gtest.h>

#include <ctime>

namespace sidrel::TrustedProfile {
namespace {

TEST(UploadFormTest, EscapesTheAttachmentNameTwice)
{
    struct Case {
        const char* name;
        const char* escaped;
        const char* extended;
    };
    // Each case pairs a name with its escaped form and with that form escaped again. Letters,
    // digits and "-_.~" stay as they are. Every other byte, including each UTF-8 byte of a letter,
    // becomes %XX, so the second pass only turns each % into %25.
    for (const Case& c : {Case{"faktura 1.xml", "faktura%201.xml", "faktura%25201.xml"},
                          Case{"żółw.pdf", "%C5%BC%C3%B3%C5%82w.pdf", "%25C5%25BC%25C3%25B3%25C5%2582w.pdf"},
                          Case{"A-z_0.9~", "A-z_0.9~", "A-z_0.9~"},
                          Case{"a;b\"c%d/e", "a%3Bb%22c%25d%2Fe", "a%253Bb%2522c%2525d%252Fe"}}) {
        EXPECT_EQ(UploadForm::escapeFileName(c.name), c.escaped);
        EXPECT_EQ(UploadForm::escapeExtendedValue(c.escaped), c.extended);
    }
}

TEST(UploadFormTest, BodyIsOneUnquotedFilePartWithTheWholeDocument)
{
    // The length is given so the embedded NUL byte and the bytes after it stay in the document,
    // checking that the body copies it whole.
    const std::string document("<a>\r\n\0\xFF</a>", 12);
    const std::string boundary = UploadForm::boundary(0x8dc1f2e3a4b5c6d);
    EXPECT_EQ(boundary, "--8dc1f2e3a4b5c6d");
    EXPECT_EQ(UploadForm::contentType(boundary), "multipart/form-data; boundary=--8dc1f2e3a4b5c6d");
    // The boundary is "--" plus the number in hex, and each delimiter adds two more dashes, giving
    // four before the digits. The name appears unquoted once escaped, and again escaped twice
    // after utf-8''.
    EXPECT_EQ(UploadForm::body(document, "faktura 1.xml", boundary),
              "----8dc1f2e3a4b5c6d\r\n"
              "Content-Disposition: form-data; name=file; filename=faktura%201.xml; "
              "filename*=utf-8''faktura%25201.xml\r\n"
              "\r\n" + document + "\r\n"
              "----8dc1f2e3a4b5c6d--\r\n");
}

TEST(UploadFormTest, TicksCountTheLocalWallClockFromYearOne)
{
    // 2001-01-01 00:00:00 UTC; 631139040000000000 ticks in UTC.
    const auto moment = std::chrono::system_clock::from_time_t(978307200);
    std::tm local{};
    const std::time_t seconds = 978307200;
    localtime_r(&seconds, &local);
    // Ticks are 100 ns steps, so each second of the local offset tm_gmtoff adds 10,000,000 ticks
    // to the UTC count. For the same reason one microsecond below is 10 ticks.
    EXPECT_EQ(UploadForm::localTicks(moment), 631139040000000000 + std::int64_t{local.tm_gmtoff} * 10'000'000);
    EXPECT_EQ(UploadForm::localTicks(moment + std::chrono::microseconds(1)) - UploadForm::localTicks(moment), 10);
}

}  // namespace
}  // namespace sidrel::TrustedProfile
