#include "reading/SignatureInfo.h"

#include "base/Error.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sidrel {
namespace {

SignatureInfo entry()
{
    return SignatureInfo(PdfSignatureSource{"Signature1", "ETSI.CAdES.detached"});
}

TEST(SubjectIdTest, ClassifiesAnIdentifierText)
{
    struct Case {
        const char* text;
        SubjectIdType type;
        std::optional<std::string> country;
    };
    const Case cases[] = {
        {"44051401458", SubjectIdType::PESEL, "PL"},
        {"5260250274", SubjectIdType::NIP, "PL"},
        {"PL5260250274", SubjectIdType::NIP, "PL"},
        {"526-025-02-74", SubjectIdType::NIP, "PL"},
        {"44051401459", SubjectIdType::Brak, std::nullopt},
        {"PNOPL-44051401458", SubjectIdType::Brak, std::nullopt},
        {"", SubjectIdType::Brak, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SubjectId id{std::string(c.text)};
        EXPECT_EQ(id.Type(), c.type);
        EXPECT_EQ(id.CountryCode(), c.country);
        EXPECT_EQ(id.Id(), c.text);
    }
}

TEST(SubjectIdTest, WritesItsTexts)
{
    EXPECT_EQ(SubjectId(SubjectIdType::PESEL, "PL", "12345678901").GetIdFull(), "PL:12345678901");
    EXPECT_EQ(SubjectId(SubjectIdType::PESEL, "PL", "12345678901").ToString(), "PESEL, PL:12345678901");
    EXPECT_EQ(SubjectId(SubjectIdType::PESEL, std::nullopt, "12345678901").GetIdFull(), "12345678901");
    EXPECT_EQ(SubjectId(SubjectIdType::NIP, " ", "1").CountryCode(), std::nullopt);
    EXPECT_EQ(SubjectId(SubjectIdType::DowodOsobisty, "PL", "ABC123456").ToString(), "Dowód osobisty, PL:ABC123456");
    EXPECT_EQ(SubjectId(SubjectIdType::Brak, std::nullopt, "12345").ToString(), ", 12345");
    EXPECT_EQ(SubjectId(SubjectIdType::Paszport, "", "").ToString(), "Paszport, ");
    ASSERT_EQ(SubjectId::Properties().size(), 3u);
    EXPECT_EQ(SubjectId::Properties()[0].displayName, "Rodzaj");
    EXPECT_EQ(SubjectId::Properties()[1].displayName, "Kraj");
    EXPECT_EQ(SubjectId::Properties()[2].displayName, "Identyfikator");
}

struct SerialCase {
    std::optional<std::string> text;
    std::vector<std::string> identifiers;
};

std::ostream& operator<<(std::ostream& out, const SerialCase& c)
{
    return out << '"' << c.text.value_or("(none)") << '"';
}

class DecodeSerialNumberTest : public testing::TestWithParam<SerialCase> {};

TEST_P(DecodeSerialNumberTest, FindsEtsiSemanticsIdentifiers)
{
    std::vector<std::string> texts;
    for (const SubjectId& id : SignatureInfo::DecodeSerialNumber(GetParam().text))
        texts.push_back(id.ToString());
    EXPECT_EQ(texts, GetParam().identifiers);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeSerialNumberTest,
    testing::Values(SerialCase{"PNOPL-12345678901", {"PESEL, PL:12345678901"}},
                    SerialCase{"TINPL-1234567890", {"NIP, PL:1234567890"}},
                    SerialCase{"IDCPL-ABC123456 PNOPL-12345678901",
                               {"Dowód osobisty, PL:ABC123456", "PESEL, PL:12345678901"}},
                    SerialCase{"PASDE-C01X00T47", {"Paszport, DE:C01X00T47"}},
                    SerialCase{"VATPL-1234567890", {}}, SerialCase{"pnopl-12345678901", {}},
                    SerialCase{"12345678901", {}}, SerialCase{"PNOPL-", {}}, SerialCase{"PNOP-123", {}},
                    SerialCase{"PNOPL-1234-5", {}}, SerialCase{"PNOPL_12345", {}},
                    SerialCase{"  PNOPL-1  xx TINDE-2 ", {"PESEL, PL:1", "NIP, DE:2"}},
                    SerialCase{"PNOPL-1\tTINPL-2", {}}, SerialCase{"   ", {}}, SerialCase{"", {}},
                    SerialCase{std::nullopt, {}}));

struct ReasonCase {
    std::optional<std::string> reason;
    std::optional<std::string> subject;  // none: no match
    std::string pesel;
};

std::ostream& operator<<(std::ostream& out, const ReasonCase& c)
{
    return out << '"' << c.reason.value_or("(none)") << '"';
}

class DecodePZReasonTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(DecodePZReasonTest, RecognisesTrustedProfileReasons)
{
    const auto decoded = SignatureInfo::DecodePZReason(GetParam().reason);
    ASSERT_EQ(decoded.has_value(), GetParam().subject.has_value());
    if (decoded) {
        EXPECT_EQ(decoded->Subject, *GetParam().subject);
        EXPECT_EQ(decoded->Pesel, GetParam().pesel);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, DecodePZReasonTest,
    testing::Values(
        ReasonCase{"Podpis zaufany: IMIĘ NAZWISKO, PESEL: 12345678901, PZ ID: 7f3c9a", "IMIĘ NAZWISKO", "12345678901"},
        ReasonCase{"Dokument podpisany przez: Imię Nazwisko, PESEL: 12345678901,PZ ID: abc-123.", "Imię Nazwisko",
                   "12345678901"},
        ReasonCase{"Podpisano: Imię Nazwisko, PESEL: , PZ ID: x", "Imię Nazwisko", ""},
        ReasonCase{"a: b: c, PESEL: 1, PZ ID: z", "c", "1"},
        ReasonCase{"Imię Nazwisko, PESEL: 12345678901, PZ ID: x", std::nullopt, ""},
        ReasonCase{"Podpis: Imię Nazwisko, PESEL:12345678901, PZ ID: x", std::nullopt, ""},
        ReasonCase{"Podpis: Imię Nazwisko, PESEL: 123, PZ ID:", std::nullopt, ""},
        // Unicode digits and blanks count; letter case does.
        ReasonCase{"Podpis:\u00A0Jan Nowak, PESEL:\u2003\u0661\u0662, PZ ID: q", "Jan Nowak", "\u0661\u0662"},
        ReasonCase{"Podpis: Jan Nowak, pesel: 1, PZ ID: x", std::nullopt, ""},
        // "." stops at line breaks; "$" allows a final one.
        ReasonCase{"Podpis: Jan\nNowak, PESEL: 1, PZ ID: x", std::nullopt, ""},
        ReasonCase{"Podpis: Jan Nowak, PESEL: 1, PZ ID: x\n", "Jan Nowak", "1"},
        ReasonCase{"Podpisano za pomocą podpisu kwalifikowanego", std::nullopt, ""},
        ReasonCase{std::string("Podpis: \xFF, PESEL: 1, PZ ID: x"), std::nullopt, ""},
        ReasonCase{std::nullopt, std::nullopt, ""}));

struct Source {
    std::optional<std::string> subject;
    SignType type;
    std::optional<std::string> id;
};

struct MergeCase {
    const char* name;
    std::vector<Source> sources;
    std::optional<std::string> subject;
    SignType type;
    std::optional<std::string> id;
};

std::ostream& operator<<(std::ostream& out, const MergeCase& c)
{
    return out << c.name;
}

class MergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, FirstSourceFixesKindAndSubjectUntilAnIdentifierComes)
{
    SignatureInfo info = entry();
    for (const Source& source : GetParam().sources) {
        std::optional<SubjectId> id;
        if (source.id)
            id.emplace(SubjectIdType::PESEL, std::nullopt, *source.id);
        info.Assign(source.subject, source.type, id);
    }
    EXPECT_EQ(info.Subject(), GetParam().subject);
    EXPECT_EQ(info.Type(), GetParam().type);
    EXPECT_EQ(info.IdFull(), GetParam().id);
}

constexpr SignType PK = SignType::PodpisKwalifikowany;
constexpr SignType PZ = SignType::ProfilZaufany;

INSTANTIATE_TEST_SUITE_P(
    Sources, MergeTest,
    testing::Values(MergeCase{"Nothing", {}, std::nullopt, SignType::Nieznany, std::nullopt},
                    MergeCase{"FirstKindIsTaken", {{"A", PK, std::nullopt}}, "A", PK, std::nullopt},
                    MergeCase{"LaterKindWithoutIdentifierIsNot",
                              {{"A", PZ, std::nullopt}, {"B", PK, std::nullopt}},
                              "A",
                              PZ,
                              std::nullopt},
                    MergeCase{"FirstIdentifierReplacesKindAndSubject",
                              {{"A", PK, std::nullopt}, {"B", PZ, "1"}},
                              "B",
                              PZ,
                              "1"},
                    MergeCase{"SecondIdentifierIsNotTaken", {{"A", PZ, "1"}, {"B", PK, "2"}}, "A", PZ, "1"},
                    MergeCase{"AbsentSubjectIsTakenToo", {{std::nullopt, PK, "1"}}, std::nullopt, PK, "1"},
                    MergeCase{"UnknownKindWithIdentifier",
                              {{"A", PK, std::nullopt}, {"B", SignType::Nieznany, "1"}},
                              "B",
                              SignType::Nieznany,
                              "1"},
                    MergeCase{"UnknownKindWithoutIdentifier",
                              {{"A", SignType::Nieznany, std::nullopt}},
                              std::nullopt,
                              SignType::Nieznany,
                              std::nullopt}),
    [](const testing::TestParamInfo<MergeCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(SignatureInfoTest, KeepsTheFirstSigningTime)
{
    SignatureInfo info = entry();
    info.AssignSigningTime(std::nullopt);
    info.AssignSigningTime(DateTime(2024, 1, 2));
    info.AssignSigningTime(DateTime(2025, 1, 2));
    EXPECT_EQ(info.SigningTime(), DateTime(2024, 1, 2));
}

TEST(SignatureInfoTest, ComposesItsTexts)
{
    const test::ScopedEnvironment culture("LC_ALL", "pl_PL.UTF-8");
    SignatureInfo info = entry();
    EXPECT_EQ(info.TypeText(), "Podpis nieznanego typu");
    EXPECT_EQ(info.ToString(), ", Podpis nieznanego typu");
    EXPECT_EQ(info.IdType(), std::nullopt);
    info.Assign("Jan Kowalski", SignType::DaneAutoryzujace, SubjectId(SubjectIdType::NIP, std::nullopt, "5260250274"));
    info.AssignSigningTime(DateTime(2024, 12, 24, 18, 5, 0));
    EXPECT_EQ(info.IdType(), "NIP");
    EXPECT_EQ(info.IdFull(), "5260250274");
    EXPECT_EQ(info.TypeText(), "Dane autoryzujące");
    EXPECT_EQ(info.ToString(), "Jan Kowalski, NIP, 5260250274, Dane autoryzujące, 24.12.2024 18:05:00");

    SignatureInfo unnamed = entry();
    unnamed.Assign(std::nullopt, SignType::Nieznany, SubjectId(SubjectIdType::Brak, std::nullopt, "X"));
    EXPECT_EQ(unnamed.IdType(), "");
    EXPECT_EQ(unnamed.ToString(), ", , X, Podpis nieznanego typu");
}

TEST(SignatureInfoTest, DeclaresTheCaptionsTheListBindsTo)
{
    std::vector<std::pair<std::string, std::string>> shown;
    std::vector<std::string> hidden;
    for (const PropertyDescriptor& property : SignatureInfo::Properties()) {
        if (property.shown)
            shown.emplace_back(property.name, property.displayName);
        else
            hidden.emplace_back(property.name);
    }
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{{"Subject", "Podmiot"},
                                                                        {"IdType", "Rodzaj ID"},
                                                                        {"IdFull", "ID"},
                                                                        {"TypeText", "Typ podpisu"},
                                                                        {"SigningTime", "Czas podpisania"}}));
    EXPECT_EQ(hidden, (std::vector<std::string>{"Type", "SubjectId", "Signature", "Certificates"}));
}

TEST(SignatureInfoTest, RefusesAnEntryWithoutSource)
{
    try {
        SignatureInfo info{SignatureSource{}};
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), "Obiekt podpisu nie jest ustawiony!");
    }
}

TEST(SubjectIdTypeTest, DescribesItsMembers)
{
    EXPECT_EQ(enumDescription(SubjectIdType::Brak), "");
    EXPECT_EQ(enumDescription(SubjectIdType::DowodOsobisty), "Dowód osobisty");
    EXPECT_EQ(enumDescription(SubjectIdType::PESEL), "PESEL");
    EXPECT_EQ(enumDescription(SubjectIdType::Paszport), "Paszport");
    EXPECT_EQ(enumDescription(SubjectIdType::NIP), "NIP");
}

}  // namespace
}  // namespace sidrel
