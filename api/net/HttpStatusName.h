#pragma once

#include <string>

namespace sidrel {

// The name of an HTTP status: its standard reason phrase written without
// blanks or hyphens ("NoContent", "NonAuthoritativeInformation"), or the
// number itself for a code without a name. Named are the codes below 400;
// the higher ones never reach a text that shows the name.
std::string httpStatusName(long status);

}  // namespace sidrel
