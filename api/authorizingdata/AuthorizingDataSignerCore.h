#pragma once

#include "authorizingdata/DataRecord.h"
#include "base/Visibility.h"
#include "signing/SignerCoreBase.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace sidrel::AuthorizingData {

// The authorizing-data core: appends a record's authorizing-data element
// to an XML document (a tax declaration); nothing is signed
// cryptographically. Every other content type is refused at construction,
// after the base construction, with nothing left behind: the input copy is
// released and the output file the base created is closed and deleted.
class SIDREL_CXX_API SignerCore final : public SignerCoreBase {
public:
    // Stream form: Nieznany asks for detection from the attachment name.
    SignerCore(Parameters& parameters, Stream* streamToSign, Stream* streamSigned,
               std::optional<std::string_view> attachmentFileName,
               sidrel::ContentType contentType = sidrel::ContentType::Nieznany);
    // File form: an empty output name asks for the default name.
    SignerCore(Parameters& parameters, std::optional<std::string_view> fileNameToSign,
               std::optional<std::string_view> fileNameSigned = std::string_view(),
               sidrel::ContentType contentType = sidrel::ContentType::Xml);

    // Writes the document with the record's element appended (see
    // appendAuthorizingData) straight to the output and marks the output
    // complete; true. The record is used as it is: Validate is the caller's
    // step. Every attempt writes the whole document where the output stood
    // when the core was made, cutting what an earlier failed attempt left
    // there. Failures pass as raised (XmlFormatError, the element's failure
    // before anything is written, the output's failure possibly after part
    // of the document), and the output keeps its delete mark.
    bool Sign(const DataRecord& data);

private:
    void refuseAllButXml();

    // Where the signed document begins in the output.
    std::int64_t outputStart_ = 0;
};

}  // namespace sidrel::AuthorizingData
