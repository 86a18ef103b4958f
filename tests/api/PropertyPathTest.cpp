/*
 * Tests ObjectExtensions' access to Parameters by text paths: member names separated by dots, with
 * [n] picking a list entry, each leaf read or written as Text (optional string), Integer (int32)
 * or Boolean. The fixture owns one Parameters that set and get act on. Tests start from defaults
 * or a built-in set and check round trips, paths through absent records, bad paths that throw
 * ArgumentError, and that the listing of paths agrees with what get and set accept.
 */
#include "base/Error.h"
#include "schemes/Defaults.h"
#include "schemes/ObjectExtensions.h"
#include "schemes/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sidrel {
namespace {

using schemes::ObjectExtensions;
using schemes::PathValue;
using schemes::PathValueType;

class PropertyPathTest : public testing::Test {
protected:
    // Returns whether the value was stored; false when the path runs through an absent record or
    // past a list's end.
    bool set(std::string_view path, PathValue value)
    {
        return ObjectExtensions::SetPropertyValueByPath(parameters, path, std::move(value));
    }
    PathValue get(std::string_view path, PathValueType type)
    {
        // Returns the value in the variant alternative matching type; through an absent record it
        // gives the type's default, as a test below shows.
        return ObjectExtensions::GetPropertyValueByPath(parameters, path, type);
    }

    Parameters parameters;
};

TEST_F(PropertyPathTest, SetsAndGetsEachValueType)
{
    EXPECT_TRUE(set("PAdES.Signature.Reason", std::optional<std::string>("Powód")));
    EXPECT_TRUE(set("PAdES.Signature.Page", -1));
    EXPECT_TRUE(set("PAdES.Signature.Invisible", true));
    // The integer 1 is stored as the enum value Enveloping and reads back as 1 through Integer.
    EXPECT_TRUE(set("XAdES.Signature.Format", 1));
    EXPECT_EQ(parameters.PAdES->Signature->Reason, "Powód");
    EXPECT_EQ(parameters.PAdES->Signature->Page, -1);
    EXPECT_TRUE(parameters.PAdES->Signature->Invisible);
    EXPECT_EQ(parameters.XAdES->Signature->Format, XAdESSignatureFormat::Enveloping);
    EXPECT_EQ(std::get<std::int32_t>(get("XAdES.Signature.Format", PathValueType::Integer)), 1);

    // An empty optional clears the text, and reading it back gives an empty optional.
    EXPECT_TRUE(set("PAdES.Signature.Reason", std::optional<std::string>()));
    EXPECT_FALSE(std::get<std::optional<std::string>>(get("PAdES.Signature.Reason", PathValueType::Text)));
}

TEST_F(PropertyPathTest, NumberAndItsFlagAreSeparateMembers)
{
    EXPECT_TRUE(set("PAdES.Widget.Height", 38));
    // The number alone is not serialized until its HeightSpecified flag is set, and each is its
    // own path.
    EXPECT_EQ(parameters.Serialize().find("<Height>"), std::string::npos);
    EXPECT_TRUE(set("PAdES.Widget.HeightSpecified", true));
    EXPECT_NE(parameters.Serialize().find("<Height>38</Height>"), std::string::npos);
    EXPECT_TRUE(std::get<bool>(get("PAdES.Widget.HeightSpecified", PathValueType::Boolean)));
}

TEST_F(PropertyPathTest, ListEntriesAreReachedByIndex)
{
    // This built-in set has three CustomText entries and fonts whose Item holds widths and a font
    // descriptor.
    parameters = Parameters::Deserialize(*Defaults::Parameters("ParametryBrivo"));
    EXPECT_TRUE(set("PAdES.Widget.CustomText[2].Text", std::optional<std::string>("Nowy")));
    EXPECT_EQ((*parameters.PAdES->Widget->CustomText)[2].Text, "Nowy");
    EXPECT_EQ(std::get<std::int32_t>(get("PAdES.Widget.Font[1].Item.Widths[2]", PathValueType::Integer)), 288);
    EXPECT_EQ(std::get<std::int32_t>(get("PAdES.Widget.Font[0].Item.FontDescriptor.FontWeight",
                                         PathValueType::Integer)),
              400);
    // Past the end of a list: not set.
    EXPECT_FALSE(set("PAdES.Widget.CustomText[3].Text", std::optional<std::string>("x")));
    EXPECT_FALSE(set("PAdES.Widget.Font[0].Item.Widths[226]", 1));
}

TEST_F(PropertyPathTest, PathThroughAnAbsentRecordSetsNothing)
{
    // In this set the PAdES widget and signature records are absent, so every set below them
    // fails.
    parameters = Parameters::Deserialize(*Defaults::Parameters("ParametryTolmek_KSeF"));
    EXPECT_FALSE(set("PAdES.Widget.Height", 5));
    EXPECT_FALSE(set("PAdES.Widget.Font[0].Item.FirstChar", 5));
    // Reading through an absent record throws nothing and gives the type's default: 0, false or an
    // empty text.
    EXPECT_EQ(std::get<std::int32_t>(get("PAdES.Signature.Page", PathValueType::Integer)), 0);
    EXPECT_FALSE(std::get<bool>(get("PAdES.Signature.Invisible", PathValueType::Boolean)));
    EXPECT_FALSE(std::get<std::optional<std::string>>(get("PAdES.Signature.Reason", PathValueType::Text)));
}

struct BadPath {
    const char* path;
    PathValueType type;
};

class BadPathTest : public PropertyPathTest, public testing::WithParamInterface<BadPath> {};

TEST_P(BadPathTest, IsAnArgumentFailureNamingThePath)
{
    // get must throw an ArgumentError whose message contains the path; returning at all fails the
    // case.
    try {
        get(GetParam().path, GetParam().type);
        FAIL() << GetParam().path;
    } catch (const ArgumentError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().path), std::string::npos) << e.what();
    }
}

// Refused forms: empty path or segment, unknown member, a leaf asked for with a type it does not
// have, a record or list where a leaf is wanted, a step below a leaf, an index on a non-list, and
// a non-numeric or negative index.
INSTANTIATE_TEST_SUITE_P(Cases, BadPathTest,
                         testing::Values(BadPath{"", PathValueType::Text}, BadPath{"PAdES..Widget", PathValueType::Text},
                                         BadPath{"PAdES.Nothing", PathValueType::Text},
                                         BadPath{"PAdES.Signature.Page", PathValueType::Text},
                                         BadPath{"PAdES.Signature.Reason", PathValueType::Boolean},
                                         BadPath{"PAdES.Signature", PathValueType::Text},
                                         BadPath{"PAdES.Signature.Page.X", PathValueType::Integer},
                                         BadPath{"PAdES.Widget.CustomText.Text", PathValueType::Text},
                                         BadPath{"PAdES[0].Widget.Height", PathValueType::Integer},
                                         BadPath{"PAdES.Widget.CustomText[x].Text", PathValueType::Text},
                                         BadPath{"PAdES.Widget.CustomText[-1].Text", PathValueType::Text},
                                         BadPath{"PAdES.Widget.StretchX", PathValueType::Text},
                                         BadPath{"PAdES.Widget.Font[0].Item.Nothing", PathValueType::Integer}));

TEST_F(PropertyPathTest, EveryListedPathIsAcceptedWithItsType)
{
    parameters = Parameters::Deserialize(*Defaults::Parameters("ParametryTarnel"));
    // Appends a font whose Item holds a PDFCompositeFont, so the listing also covers that
    // alternative of Item.
    parameters.PAdES->Widget->Font->emplace_back().Item.emplace<PDFCompositeFont>();
    // With nullopt the listing holds paths of every type; each per-type path must appear in it,
    // and the per-type counts must add up to its size.
    const auto all = ObjectExtensions::GetPropertiesPath(parameters, std::nullopt);
    std::size_t total = 0;
    for (PathValueType type : {PathValueType::Text, PathValueType::Integer, PathValueType::Boolean}) {
        const auto paths = ObjectExtensions::GetPropertiesPath(parameters, type);
        total += paths.size();
        for (const auto& path : paths) {
            EXPECT_NE(std::find(all.begin(), all.end(), path), all.end());
            const PathValue value = get(path, type);
            // Every listed path round-trips: set must accept whatever get returned.
            EXPECT_TRUE(set(path, value)) << path;
        }
    }
    EXPECT_EQ(total, all.size());
    // Each list entry gets its own path, down to the last width of the first font.
    EXPECT_NE(std::find(all.begin(), all.end(), "PAdES.Widget.Font[0].Item.Widths[225]"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "PAdES.Widget.HeightSpecified"), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), "PAdES.Widget.Background.Data"), all.end());
}

}  // namespace
}  // namespace sidrel
