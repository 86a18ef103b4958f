#pragma once

#include "schemes/DaneAutoryzujace.h"
#include "schemes/PZ.h"
#include "schemes/XAdES.h"
#include "xml/LibXml.h"

#include <optional>

// Element recognition of the signature reading. An element is a candidate
// for a record class when its local name equals the class's element name,
// ASCII letter case ignored, whatever its namespace; anything else gives
// none. A candidate is mapped with the class's exact element name and
// namespace: a candidate that differs in either, or whose interpreted
// content does not parse (a signing time that is no xs:dateTime, a
// certificate that is no base64), fails with InvalidOperationError.
namespace sidrel::Deserialize {

template <class Record>
std::optional<Record> Process(const xmlNode& element);

template <>
std::optional<Schemes::XAdES::SignatureType> Process(const xmlNode& element);
template <>
std::optional<Schemes::XAdES::QualifyingPropertiesType> Process(const xmlNode& element);
template <>
std::optional<Schemes::PZ::PodpisZPTyp> Process(const xmlNode& element);
template <>
std::optional<AuthorizingData::Schemes::DaneAutoryzujace> Process(const xmlNode& element);

}  // namespace sidrel::Deserialize
