/*
 * Turns the service's JSON replies into the upload, signature-list and file-address records, and
 * renders the user texts for them. Each reader accepts only an object or an array and returns
 * nothing otherwise. readJsonText and readJsonFlag fill each field under the key-matching mode the
 * type asks for.
 */
#include "trustedprofile/Response.h"

#include "base/AsciiText.h"

#include "net/JsonReply.h"

namespace sidrel::TrustedProfile::Response {
namespace {

std::string orMissing(const std::string& text)
{
    // An empty field shows as "BRAK" in the signature description, so a missing name still leaves
    // a visible slot.
    return text.empty() ? "BRAK" : text;
}

}  // namespace

bool UploadFile::IsOK() const
{
    return ascii::equalsIgnoreCase(Status, "OK");
}

std::string UploadFile::ErrorMessage() const
{
    if (IsOK())
        return {};
    // The file-type refusal is checked before the status, so it wins whatever the status says.
    if (FileTypeNotValid == "NOT_VALID_FILE_TYPE")
        return "Pliku/danych tego typu nie można podpisać!";
    std::string message = "Coś poszło nie tak";
    // A status of "FAIL" gives "Coś poszło nie tak [FAIL]!"; an empty status gives the phrase
    // without brackets.
    if (!Status.empty())
        message += " [" + Status + "]";
    return message + "!";
}

std::optional<UploadFile> UploadFile::fromJson(const nlohmann::json& value)
{
    if (!value.is_object())
        return std::nullopt;
    UploadFile reply;
    reply.Status = readJsonText(value, "status", JsonKeyMatch::Exact);
    reply.FileTypeNotValid = readJsonText(value, "jquery-upload-filetype-not-valid", JsonKeyMatch::Exact);
    return reply;
}

bool ValidSignedItem::IsGood() const
{
    return Valid && !InvalidSignatureType && !NotRecognized;
}

std::string ValidSignedItem::Text() const
{
    // A signature lacking a PESEL starts "PESEL:BRAK, Imię:...". The type line then adds validity,
    // PAdES or XAdES by PadesSign, and the optional flags, all inside one pair of parentheses.
    std::string text = "PESEL:" + orMissing(PESEL) + ", Imię:" + orMissing(FirstName) +
                       ", Nazwisko:" + orMissing(LastName) + ",\nTyp:" + SignatureType + "(";
    text += InvalidSignatureType ? "nieprawidłowy" : "prawidłowy";
    text += ",podtyp ";
    text += PadesSign ? "PAdES" : "XAdES";
    text += ",";
    if (PZ)
        text += ", profil zaufany";
    if (NotRecognized)
        text += ", podpis nie rozpoznany";
    text += ")\nPodpisano dnia " + SignatureDate + ",\nRezultat weryfikacji:" + VeryficationResult + ".";
    return text;
}

std::optional<std::vector<ValidSignedItem>> ValidSignedItem::listFromJson(const nlohmann::json& value)
{
    if (!value.is_array())
        return std::nullopt;
    constexpr auto match = JsonKeyMatch::IgnoreCase;
    std::vector<ValidSignedItem> items;
    // Elements keep the array's order. An empty array gives an empty list rather than nothing, and
    // a single non-object element ends the whole read with a JsonReadError.
    for (const nlohmann::json& element : value) {
        if (!element.is_object())
            throw JsonReadError(std::string("Odpowiedź JSON: element listy podpisów ma typ ") + element.type_name() +
                                ", oczekiwano obiektu.");
        ValidSignedItem item;
        item.PESEL = readJsonText(element, "PESEL", match);
        item.FirstName = readJsonText(element, "FirstName", match);
        item.LastName = readJsonText(element, "LastName", match);
        item.SignatureDate = readJsonText(element, "SignatureDate", match);
        item.InvalidSignatureType = readJsonFlag(element, "InvalidSignatureType", match);
        item.SignatureType = readJsonText(element, "SignatureType", match);
        item.VeryficationResult = readJsonText(element, "VeryficationResult", match);
        item.Valid = readJsonFlag(element, "Valid", match);
        item.PZ = readJsonFlag(element, "PZ", match);
        item.NotRecognized = readJsonFlag(element, "NotRecognized", match);
        item.SignerDocumentType = readJsonFlag(element, "SignerDocumentType", match);
        item.PadesSign = readJsonFlag(element, "PadesSign", match);
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<FileAddress> FileAddress::fromJson(const nlohmann::json& value)
{
    if (!value.is_object())
        return std::nullopt;
    return FileAddress{readJsonText(value, "random", JsonKeyMatch::Exact)};
}

}  // namespace sidrel::TrustedProfile::Response
