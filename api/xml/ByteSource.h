#pragma once

#include "xml/LibXml.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace sidrel::libxml {

// A document's bytes handed to libxml2 as it asks for them (xmlCtxtReadIO),
// so that nothing is copied whole and a parse that stops early reads no
// further.
struct ByteSource {
    std::string_view bytes;
    std::size_t offset = 0;

    static int read(void* context, char* buffer, int length)
    {
        auto* source = static_cast<ByteSource*>(context);
        const std::size_t count =
            std::min(static_cast<std::size_t>(length), source->bytes.size() - source->offset);
        std::memcpy(buffer, source->bytes.data() + source->offset, count);
        source->offset += count;
        return static_cast<int>(count);
    }

    static int close(void*) { return 0; }
};

// Parses `bytes` with `context` and its handlers; none when libxml2 made no
// document.
inline Doc readBytes(xmlParserCtxt& context, std::string_view bytes, const char* encoding, int options)
{
    ByteSource source{bytes};
    return Doc(xmlCtxtReadIO(&context, ByteSource::read, ByteSource::close, &source, nullptr, encoding, options));
}

}  // namespace sidrel::libxml
