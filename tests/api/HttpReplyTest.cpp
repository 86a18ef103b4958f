/*
 * Tests HttpReply's Content-Type check and how httpStatusName turns status codes into names.
 */
#include "net/HttpReply.h"
#include "net/HttpStatusName.h"

#include <gtest/gtest.h>

namespace sidrel {
namespace {

TEST(HttpReplyTest, ContentTypeIsComparesTheMediaTypeAlone)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> headers;
        bool json;
    };
    // Header names and media types match regardless of case. Parameters after ';' and surrounding
    // blanks are ignored. A suffix, a missing subtype or a blank-separated value does not match,
    // and an empty value or no header gives false. With two Content-Type headers, true is expected
    // when the later one is JSON.
    for (const Case& c : {Case{{{"Content-Type", "application/json"}}, true},
                          Case{{{"content-type", "Application/JSON; charset=utf-8"}}, true},
                          Case{{{"Content-Type", " application/json ;charset=\"utf-8\""}}, true},
                          Case{{{"Content-Type", "text/html; charset=UTF-8"}}, false},
                          Case{{{"Content-Type", "application/json+x"}}, false},
                          Case{{{"Content-Type", "application/"}}, false},
                          Case{{{"Content-Type", "application json"}}, false},
                          Case{{{"Content-Type", ""}}, false},
                          Case{{}, false},
                          Case{{{"Content-Type", "text/html"}, {"Content-Type", "application/json"}}, true}}) {
        HttpReply reply;
        reply.headers = c.headers;
        // On failure, shows the last header's value, or "(none)" when there are no headers.
        EXPECT_EQ(reply.ContentTypeIs("application/json"), c.json)
            << (c.headers.empty() ? "(none)" : c.headers.back().second);
    }
}

TEST(HttpReplyTest, StatusNamesAreReasonPhrasesWithoutBlanksOrHyphens)
{
    // Names are reason phrases with spaces and hyphens removed. Codes without a name, such as 299
    // and 306, come back as their decimal digits.
    EXPECT_EQ(httpStatusName(200), "OK");
    EXPECT_EQ(httpStatusName(203), "NonAuthoritativeInformation");
    EXPECT_EQ(httpStatusName(204), "NoContent");
    EXPECT_EQ(httpStatusName(300), "MultipleChoices");
    EXPECT_EQ(httpStatusName(308), "PermanentRedirect");
    EXPECT_EQ(httpStatusName(299), "299");
    EXPECT_EQ(httpStatusName(306), "306");
}

}  // namespace
}  // namespace sidrel
