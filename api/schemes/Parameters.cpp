/*
 * Describes each record of the signing-parameters tree to the schemes machinery, and reads and
 * writes the whole tree as XML. Each describe() builds its RecordClass once, in a function-local
 * static, listing members in the order their elements are written. The reader, writer, comparison
 * and property paths all work from that list. The Parameters constructor fills every child with a
 * default record. Serialize writes the root element itself and hands each member to its
 * descriptor, and Deserialize reads a document into a freshly constructed default tree.
 */
#include "schemes/Parameters.h"

#include "base/Error.h"
#include "schemes/Members.h"
#include "schemes/XmlRecordReader.h"
#include "schemes/XmlRecordWriter.h"

namespace sidrel {

using schemes::Omit;
using schemes::RecordClass;
using schemes::RecordClassBuilder;

namespace {

// A record class with no members.
template <class T>
const RecordClass& emptyClass(const char* name)
{
    // The static belongs to each instantiation, so every T gets its own class, built on its first
    // call; the name passed on later calls is not used. C++ makes that first initialization
    // thread-safe.
    static const RecordClass recordClass = RecordClassBuilder<T>(name).build();
    return recordClass;
}

}  // namespace

const RecordClass& XAdESDataObjectFormat::describe()
{
    using T = XAdESDataObjectFormat;
    // Member order here is the order in which Serialize writes the elements. Reading matches
    // elements by name as they come, so a document may order them differently.
    static const RecordClass recordClass = RecordClassBuilder<T>("XAdESDataObjectFormat")
        .text("Description", &T::Description)
        .text("MimeType", &T::MimeType)
        .text("Encoding", &T::Encoding)
        .build();
    return recordClass;
}

const RecordClass& XAdESSignature::describe()
{
    static const RecordClass recordClass = RecordClassBuilder<XAdESSignature>("XAdESSignature")
        .enumeration("Format", &XAdESSignature::Format)
        .child("DataObjectFormat", &XAdESSignature::DataObjectFormat)
        .build();
    return recordClass;
}

const RecordClass& XAdESParameters::describe()
{
    static const RecordClass recordClass = RecordClassBuilder<XAdESParameters>("XAdESParameters")
        .child("Signature", &XAdESParameters::Signature)
        .build();
    return recordClass;
}

const RecordClass& PDFSignature::describe()
{
    using T = PDFSignature;
    // Reason alone is marked Omit::WhenDefault; its default value is the kDefaultPdfReason text
    // that PDFSignature sets.
    static const RecordClass recordClass = RecordClassBuilder<T>("PDFSignature")
        .text("AuthorName", &T::AuthorName)
        .text("ContactInfo", &T::ContactInfo)
        .boolean("Invisible", &T::Invisible)
        .text("Location", &T::Location)
        .integer("Page", &T::Page)
        .text("Reason", &T::Reason, Omit::WhenDefault)
        .build();
    return recordClass;
}

const RecordClass& PAdESParameters::describe()
{
    static const RecordClass recordClass = RecordClassBuilder<PAdESParameters>("PAdESParameters")
        .child("Signature", &PAdESParameters::Signature)
        .child("Widget", &PAdESParameters::Widget)
        .build();
    return recordClass;
}

const RecordClass& CAdESParameters::describe()
{
    // The records without members share emptyClass, which still gives each of them its own name
    // and factory.
    return emptyClass<CAdESParameters>("CAdESParameters");
}

const RecordClass& SessionParametersInputAuthorizingData::describe()
{
    return emptyClass<SessionParametersInputAuthorizingData>("SessionParametersInputAuthorizingData");
}

const RecordClass& SessionParametersInputQualifiedSignature::describe()
{
    using T = SessionParametersInputQualifiedSignature;
    static const RecordClass recordClass = RecordClassBuilder<T>("SessionParametersInputQualifiedSignature")
        .text("AutoSelectCertificate", &T::AutoSelectCertificate)
        .build();
    return recordClass;
}

const RecordClass& SessionParametersInputTrustedProfile::describe()
{
    return emptyClass<SessionParametersInputTrustedProfile>("SessionParametersInputTrustedProfile");
}

const RecordClass& SessionParametersInput::describe()
{
    using T = SessionParametersInput;
    static const RecordClass recordClass = RecordClassBuilder<T>("SessionParametersInput")
        .child("AuthorizingData", &T::AuthorizingData)
        .child("QualifiedSignature", &T::QualifiedSignature)
        .child("TrustedProfile", &T::TrustedProfile)
        .build();
    return recordClass;
}

const RecordClass& SessionParametersOutputAuthorizingData::describe()
{
    return emptyClass<SessionParametersOutputAuthorizingData>("SessionParametersOutputAuthorizingData");
}

const RecordClass& SessionParametersOutputQualifiedSignature::describe()
{
    using T = SessionParametersOutputQualifiedSignature;
    static const RecordClass recordClass = RecordClassBuilder<T>("SessionParametersOutputQualifiedSignature")
        .text("SelectedCertificate", &T::SelectedCertificate)
        .text("SignedUsingCertificate", &T::SignedUsingCertificate)
        .build();
    return recordClass;
}

const RecordClass& SessionParametersOutputTrustedProfile::describe()
{
    return emptyClass<SessionParametersOutputTrustedProfile>("SessionParametersOutputTrustedProfile");
}

const RecordClass& SessionParametersOutput::describe()
{
    using T = SessionParametersOutput;
    static const RecordClass recordClass = RecordClassBuilder<T>("SessionParametersOutput")
        .child("AuthorizingData", &T::AuthorizingData)
        .child("QualifiedSignature", &T::QualifiedSignature)
        .child("TrustedProfile", &T::TrustedProfile)
        .build();
    return recordClass;
}

const RecordClass& SessionParameters::describe()
{
    static const RecordClass recordClass = RecordClassBuilder<SessionParameters>("SessionParameters")
        .child("Input", &SessionParameters::Input)
        .child("Output", &SessionParameters::Output)
        .build();
    return recordClass;
}

const RecordClass& Parameters::describe()
{
    static const RecordClass recordClass = RecordClassBuilder<Parameters>("Parameters")
        .child("XAdES", &Parameters::XAdES)
        .child("PAdES", &Parameters::PAdES)
        .child("CAdES", &Parameters::CAdES)
        .child("Session", &Parameters::Session)
        .build();
    return recordClass;
}

// Every child down to the leaf records is created here, so each new Parameters, and so each
// Deserialize result, starts from a complete tree. Records that have no members are still
// emplaced, so their elements exist.
Parameters::Parameters()
{
    XAdES.emplace().Signature.emplace().DataObjectFormat.emplace();
    PAdESParameters& pades = PAdES.emplace();
    pades.Signature.emplace();
    pades.Widget.emplace();
    CAdES.emplace();
    // emplace returns the new record, so this one line creates Session and its Input and keeps a
    // reference to the Input.
    SessionParametersInput& input = Session.emplace().Input.emplace();
    input.AuthorizingData.emplace();
    input.QualifiedSignature.emplace();
    input.TrustedProfile.emplace();
    // Output is built by ClearSessionOutput, so the constructor and later clears produce the same
    // shape. It needs Session, which is created just above.
    ClearSessionOutput();
}

void Parameters::ClearSessionOutput()
{
    // Session must be non-null here, because it is dereferenced without a check. Emplacing
    // discards the previous output records, for example a SelectedCertificate thumbprint, and puts
    // three empty children in their place.
    SessionParametersOutput& output = Session->Output.emplace();
    output.AuthorizingData.emplace();
    output.QualifiedSignature.emplace();
    output.TrustedProfile.emplace();
}

std::string Parameters::Serialize() const
{
    schemes::XmlRecordWriter out;
    out.declaration("utf-16");
    // The root's namespace declarations are written here: the xsi and xsd prefixes plus a default
    // namespace, which unprefixed child elements inherit.
    out.startElement("Parameters", std::string(" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                                               " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"") +
                                       std::string(kParametersNamespace) + "\"");
    // Each member writes its own element or elements, in describe() order, and applies its own
    // omission rule.
    for (const auto& member : describe().members())
        member->write(*this, out);
    out.endElement();
    return out.take();
}

Parameters Parameters::Deserialize(std::string_view document)
{
    // Reading into a default tree means that any element the document lacks leaves the
    // constructor's default in place.
    Parameters parameters;
    // The reader matches the root and member elements only in kParametersNamespace and passes over
    // elements of other namespaces. Any failure inside readDocument comes out as a
    // DocumentReadError.
    schemes::XmlRecordReader reader(document, std::string(kParametersNamespace));
    reader.readDocument("Parameters", parameters);
    return parameters;
}

}  // namespace sidrel
