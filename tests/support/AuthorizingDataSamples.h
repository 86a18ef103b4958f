#pragma once

#include <string>
#include <string_view>

namespace sidrel::AuthorizingData {
class DataRecord;
}

namespace sidrel::test {

inline constexpr std::string_view kPodpisNamespace = "http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/";

// The texts of one authorizing-data element.
struct AuthorizingDataText {
    std::string identifierElement = "NIP";
    std::string identifier = "5260250274";
    std::string firstName = "Jan";
    std::string surname = "Kowalski";
    std::string birthDate = "1980-05-06";
    std::string amount = "10.50";
};

// The empty comment and the element exactly as the signer appends them to
// a document that binds neither xsi nor xsd: with `prefix` empty the
// element declares the signature namespace as its default, otherwise it
// uses that prefix (bound by the document) everywhere.
std::string appendedAuthorizingData(const AuthorizingDataText& data, std::string_view prefix = {});

// A small PIT-37 declaration shaped like an e-Deklaracje document: its
// own default namespace and the etd prefix on the root plus
// `extraRootAttributes`, indentation by two spaces, a final line break.
std::string taxDeclaration(std::string_view extraRootAttributes = {});

// A validated record of Jan Kowalski: NIP 5260250274, born 1980-05-06,
// amount 10.50 (the texts of AuthorizingDataText's defaults).
const AuthorizingData::DataRecord& janKowalskiRecord();

// `document` with `insertion` right before the last closing tag.
std::string insertedBeforeLastClosingTag(std::string document, std::string_view insertion);

}  // namespace sidrel::test
