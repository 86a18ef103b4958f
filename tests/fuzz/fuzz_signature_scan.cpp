// The reading of existing signatures over arbitrary bytes, as XML and as
// PDF. A reading may list signatures or fail with SignerException; any
// other failure, a crash, a hang or a read outside the input is a fault.
#include "io/MemoryStream.h"
#include "reading/SignaturesReader.h"
#include "signing/SignerException.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const sidrel::ContentType type : {sidrel::ContentType::Xml, sidrel::ContentType::Pdf}) {
        sidrel::ReadOnlyMemoryStream source(bytes);
        try {
            const sidrel::SignaturesReader reader(source, type);
            for (const sidrel::SignatureInfo& entry : reader.Signatures()) {
                (void)entry.ToString();
                for (const sidrel::Certificate& certificate : entry.Certificates())
                    (void)reader.Signatures().Contains(certificate);
                if (const auto* authorizing = std::get_if<sidrel::AuthorizingData::Schemes::DaneAutoryzujace>(&entry.Signature()))
                    (void)reader.Signatures().Contains(*authorizing);
            }
        } catch (const sidrel::SignerException&) {
        }
    }
    return 0;
}
