// The parameters reader over arbitrary text. Whatever reads must write and
// read back as the same tree.
#include "base/Error.h"
#include "schemes/Parameters.h"
#include "schemes/RecordClass.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const sidrel::Parameters read = sidrel::Parameters::Deserialize(text);
        const sidrel::Parameters again = sidrel::Parameters::Deserialize(read.Serialize());
        if (!sidrel::schemes::equalRecords(&read, &again))
            __builtin_trap();
    } catch (const sidrel::Error&) {
        // Refusing the text is a correct answer.
    }
    return 0;
}
