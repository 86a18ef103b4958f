/*
 * Maps a status code to its reason phrase without blanks, falling back to the number as text.
 */
#include "net/HttpStatusName.h"

namespace sidrel {

std::string httpStatusName(long status)
{
    // A status of 0 or below also falls to the default, so 0 gives "0".
    switch (status) {
    case 100: return "Continue";
    case 101: return "SwitchingProtocols";
    case 102: return "Processing";
    case 103: return "EarlyHints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "NonAuthoritativeInformation";
    case 204: return "NoContent";
    case 205: return "ResetContent";
    case 206: return "PartialContent";
    case 207: return "MultiStatus";
    case 208: return "AlreadyReported";
    case 226: return "IMUsed";
    case 300: return "MultipleChoices";
    case 301: return "MovedPermanently";
    case 302: return "Found";
    case 303: return "SeeOther";
    case 304: return "NotModified";
    case 305: return "UseProxy";
    case 307: return "TemporaryRedirect";
    case 308: return "PermanentRedirect";
    // Codes not listed, such as 306 and every code of 400 or more, come back as decimal text: 418
    // gives "418".
    default: return std::to_string(status);
    }
}

}  // namespace sidrel
