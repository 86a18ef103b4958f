/*
 * Tests how the reply types read parsed JSON. UploadFile turns a status and a file-type refusal
 * into a verdict and a message. ValidSignedItem turns each signature object of an array into a
 * verdict and a display text. FileAddress takes the download address. Each test passes
 * parseJsonReply's result to a fromJson or listFromJson factory, which gives an empty result for a
 * value of the wrong shape and throws JsonReadError for a member of the wrong JSON type.
 */
#include "net/JsonReply.h"
#include "trustedprofile/Response.h"

#include <gtest/gtest.h>

namespace sidrel::TrustedProfile::Response {
namespace {

TEST(TrustedProfileResponseTest, UploadReplyExplainsARefusal)
{
    // One upload reply, the verdict it must give, and the exact text ErrorMessage must return.
    struct Case {
        const char* json;
        bool ok;
        const char* message;
    };
    for (const Case& c : {
             // The status matches "OK" ignoring case. The file-type refusal counts only with a
             // non-OK status and its exact upper-case value. Any other non-OK status is named in
             // brackets, and an empty, null or differently cased status key gives the generic
             // message.
             Case{R"({"status":"OK"})", true, ""},
             Case{R"({"status":"oK","other":5})", true, ""},
             Case{R"({"status":"OK","jquery-upload-filetype-not-valid":"NOT_VALID_FILE_TYPE"})", true, ""},
             Case{R"({"status":"FAIL","jquery-upload-filetype-not-valid":"NOT_VALID_FILE_TYPE"})", false,
                  "Pliku/danych tego typu nie można podpisać!"},
             Case{R"({"jquery-upload-filetype-not-valid":"not_valid_file_type","status":"FAIL"})", false,
                  "Coś poszło nie tak [FAIL]!"},
             Case{R"({"status":""})", false, "Coś poszło nie tak!"},
             Case{R"({"Status":"OK","status":null})", false, "Coś poszło nie tak!"},
             Case{R"({})", false, "Coś poszło nie tak!"},
         }) {
        // Every JSON object yields a reply, even an empty one; only the verdict and the message
        // differ.
        const auto reply = UploadFile::fromJson(parseJsonReply(c.json));
        ASSERT_TRUE(reply) << c.json;
        EXPECT_EQ(reply->IsOK(), c.ok) << c.json;
        EXPECT_EQ(reply->ErrorMessage(), c.message) << c.json;
    }
    // A null, a blank body or an array is not an object, so fromJson gives an empty result instead
    // of throwing.
    EXPECT_FALSE(UploadFile::fromJson(parseJsonReply("null")));
    EXPECT_FALSE(UploadFile::fromJson(parseJsonReply(" \r\n")));
    EXPECT_FALSE(UploadFile::fromJson(parseJsonReply(R"(["OK"])")));
    // A status of the wrong JSON type throws, unlike a missing status, which only gives a refusal.
    EXPECT_THROW(UploadFile::fromJson(parseJsonReply(R"({"status":1})")), JsonReadError);
    // Text that is not JSON fails in the parser, before fromJson is reached.
    EXPECT_THROW(parseJsonReply("<html>"), JsonReadError);
}

TEST(TrustedProfileResponseTest, SignatureItemTextShowsEveryPiece)
{
    // The three objects cover every member set, a few flags alone, and no member at all.
    const auto items = ValidSignedItem::listFromJson(parseJsonReply(R"([
        {"PESEL":"44051401359","FirstName":"Jan","LastName":"Kowalski","SignatureDate":"2026-12-16",
         "SignatureType":"Podpis zaufany","VeryficationResult":"OK","Valid":true,"PZ":true,"PadesSign":true},
        {"Valid":true,"NotRecognized":true,"InvalidSignatureType":true,"PZ":true},
        {}
    ])"));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3u);
    EXPECT_TRUE((*items)[0].IsGood());
    // The type line lists the validity word, then PAdES or XAdES by PadesSign, then the
    // trusted-profile and not-recognized notes, joined exactly as shown, doubled comma included.
    EXPECT_EQ((*items)[0].Text(),
              "PESEL:44051401359, Imię:Jan, Nazwisko:Kowalski,\nTyp:Podpis zaufany(prawidłowy,podtyp PAdES,"
              ", profil zaufany)\nPodpisano dnia 2026-12-16,\nRezultat weryfikacji:OK.");
    EXPECT_FALSE((*items)[1].IsGood());
    // Although Valid is true, this item reads "nieprawidłowy" and is not good, because of its
    // InvalidSignatureType or NotRecognized flag. Missing names read "BRAK" while a missing date
    // and result stay empty.
    EXPECT_EQ((*items)[1].Text(),
              "PESEL:BRAK, Imię:BRAK, Nazwisko:BRAK,\nTyp:(nieprawidłowy,podtyp XAdES,, profil zaufany"
              ", podpis nie rozpoznany)\nPodpisano dnia ,\nRezultat weryfikacji:.");
    EXPECT_FALSE((*items)[2].IsGood());
    // An empty object is not good, yet its text reads "prawidłowy": the text's validity word and
    // IsGood are decided apart.
    EXPECT_EQ((*items)[2].Text(),
              "PESEL:BRAK, Imię:BRAK, Nazwisko:BRAK,\nTyp:(prawidłowy,podtyp XAdES,)\nPodpisano dnia ,\n"
              "Rezultat weryfikacji:.");
}

TEST(TrustedProfileResponseTest, SignatureItemKeysMatchIgnoringCaseWithTheExactKeyFirst)
{
    // Both "firstName" and "FirstName" appear, and the exact-case key wins wherever it stands;
    // every other key here matches ignoring case, and unknown members are skipped.
    const auto items = ValidSignedItem::listFromJson(
        parseJsonReply(R"([{"pesel":"1","firstName":"Anna","VALID":true,"notRecognized":false,)"
                       R"("FirstName":"Ewa","unknown":[1,2]}])"));
    ASSERT_TRUE(items && items->size() == 1);
    EXPECT_EQ(items->front().PESEL, "1");
    EXPECT_EQ(items->front().FirstName, "Ewa");
    EXPECT_TRUE(items->front().IsGood());

    // An object where an array is expected, or an empty body, gives an empty result.
    EXPECT_FALSE(ValidSignedItem::listFromJson(parseJsonReply(R"({"Valid":true})")));
    EXPECT_FALSE(ValidSignedItem::listFromJson(parseJsonReply("")));
    // A null element, or a flag given as a string, throws instead.
    EXPECT_THROW(ValidSignedItem::listFromJson(parseJsonReply("[null]")), JsonReadError);
    EXPECT_THROW(ValidSignedItem::listFromJson(parseJsonReply(R"([{"Valid":"true"}])")), JsonReadError);
}

TEST(TrustedProfileResponseTest, FileAddressKeyIsExact)
{
    // Only the exact lower-case "random" key gives the address, and "url" is ignored.
    EXPECT_EQ(FileAddress::fromJson(parseJsonReply(R"({"random":"https://a/b","url":"x"})"))->Url, "https://a/b");
    // A differently cased key leaves Url empty instead of failing.
    EXPECT_EQ(FileAddress::fromJson(parseJsonReply(R"({"Random":"https://a/b"})"))->Url, "");
    // A bare string is not an object, so the result is empty.
    EXPECT_FALSE(FileAddress::fromJson(parseJsonReply(R"("https://a/b")")));
}

}  // namespace
}  // namespace sidrel::TrustedProfile::Response
