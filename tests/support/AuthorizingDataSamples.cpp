/*
 * Builds sample inputs for authorizing-data tests: a validated record, the exact text of the
 * element appended after a signed document, a declaration document, and a way to splice text into
 * a document. The record holds the same values as the AuthorizingDataText defaults. For example,
 * insertedBeforeLastClosingTag(taxDeclaration(), appendedAuthorizingData({})) puts the comment and
 * element inside the root, just before its end tag.
 */
#include "support/AuthorizingDataSamples.h"

#include "authorizingdata/DataRecord.h"
#include "support/XadesTemplate.h"

#include <memory>
#include <stdexcept>

namespace sidrel::test {

const AuthorizingData::DataRecord& janKowalskiRecord()
{
    // A function-local static, so the record is built and validated once, on the first call, with
    // thread-safe initialization, and the returned reference stays valid for the whole process. If
    // Validate throws, the exception reaches the caller and the next call tries the initialization
    // again.
    static const std::unique_ptr<AuthorizingData::DataRecord> record = [] {
        auto r = std::make_unique<AuthorizingData::DataRecord>();
        r->setIdentyfikator("5260250274");
        r->setPierwszeImie("Jan");
        r->setNazwisko("Kowalski");
        r->setDataUrodzenia(DateTime(1980, 5, 6));
        r->setKwota(Decimal::parse("10.50"));
        r->Validate();
        return r;
    }();
    return *record;
}

std::string appendedAuthorizingData(const AuthorizingDataText& data, std::string_view prefix)
{
    // With prefix "p1", p is "p1:" and every element reads <p1:Nazwisko>…</p1:Nazwisko>. With an
    // empty prefix no colon is added.
    const std::string p = prefix.empty() ? std::string() : std::string(prefix) + ":";
    const auto element = [&](const std::string& name, const std::string& text) {
        // Only the text content goes through xmlEscape; the prefix and element names are inserted
        // verbatim.
        return "<" + p + name + ">" + xmlEscape(text) + "</" + p + name + ">";
    };
    // The empty comment <!----> is joined straight to the root tag with no whitespace. The xsi and
    // xsd bindings are declared on the element in both forms.
    std::string text = "<!----><" + p +
                       "DaneAutoryzujace xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";
    // Only the unprefixed form declares a default namespace; the prefixed form relies on the
    // enclosing document to bind its prefix.
    if (prefix.empty())
        text += " xmlns=\"" + std::string(kPodpisNamespace) + "\"";
    text += ">";
    // The child order is fixed. Only the identifier's element name comes from the data, NIP by
    // default.
    text += element(data.identifierElement, data.identifier);
    text += element("ImiePierwsze", data.firstName);
    text += element("Nazwisko", data.surname);
    text += element("DataUrodzenia", data.birthDate);
    text += element("Kwota", data.amount);
    return text + "</" + p + "DaneAutoryzujace>";
}

std::string taxDeclaration(std::string_view extraRootAttributes)
{
    // extraRootAttributes is pasted right after the etd binding, inside the root start tag, so it
    // must begin with a space to stay well formed, e.g. " xmlns:xsi=\"…\"".
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Deklaracja xmlns=\"http://crd.gov.pl/wzor/2023/12/13/13064/\" "
           "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/09/13/eD/DefinicjeTypy/\"" +
           std::string(extraRootAttributes) +
           ">\n"
           "  <Naglowek>\n"
           "    <KodFormularza kodPodatku=\"PIT\" kodSystemowy=\"PIT-37 (30)\" rodzajZobowiazania=\"Z\" "
           "wersjaSchemy=\"1-0E\">PIT-37</KodFormularza>\n"
           "    <WariantFormularza>30</WariantFormularza>\n"
           "    <CelZlozenia poz=\"P_7\">1</CelZlozenia>\n"
           "    <Rok>2023</Rok>\n"
           "    <KodUrzedu>1471</KodUrzedu>\n"
           "  </Naglowek>\n"
           "  <Podmiot1 rola=\"Podatnik\">\n"
           "    <OsobaFizyczna>\n"
           "      <etd:PESEL>44051401458</etd:PESEL>\n"
           "      <etd:ImiePierwsze>ŁUKASZ</etd:ImiePierwsze>\n"
           "      <etd:Nazwisko>GĘŚLĄ-ŻÓŁĆ</etd:Nazwisko>\n"
           "      <etd:DataUrodzenia>1944-05-14</etd:DataUrodzenia>\n"
           "    </OsobaFizyczna>\n"
           "  </Podmiot1>\n"
           "  <PozycjeSzczegolowe>\n"
           "    <P_29>52000.00</P_29>\n"
           "    <P_30>1500.00</P_30>\n"
           "    <P_31>50500</P_31>\n"
           "    <!-- podatek należny -->\n"
           "    <P_40>4560</P_40>\n"
           "  </PozycjeSzczegolowe>\n"
           "  <Pouczenia>1</Pouczenia>\n"
           "</Deklaracja>\n";
}

std::string insertedBeforeLastClosingTag(std::string document, std::string_view insertion)
{
    // For taxDeclaration() the last "</" is the start of </Deklaracja>, so the insertion lands
    // after the line break that follows </Pouczenia> and before the root's end tag.
    const auto at = document.rfind("</");
    // A document without any "</", such as one made only of self-closing tags, is rejected rather
    // than extended at its end.
    if (at == std::string::npos)
        throw std::invalid_argument("the document has no closing tag");
    document.insert(at, insertion);
    return document;
}

}  // namespace sidrel::test
