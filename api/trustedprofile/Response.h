#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

// The JSON replies of the Trusted Profile service. A missing key (or a null
// value) leaves its field empty or false, and keys no field asks for are
// ignored; a value of the wrong type is a JsonReadError.
namespace sidrel::TrustedProfile::Response {

// The reply to the upload. Keys are matched exactly.
struct UploadFile {
    std::string Status;            // "status"
    std::string FileTypeNotValid;  // "jquery-upload-filetype-not-valid"

    // The status says "OK", in any case.
    bool IsOK() const;
    // "" when IsOK(); else why the service refused the file.
    std::string ErrorMessage() const;

    // Absent when the value is not an object (null, an empty body, ...).
    static std::optional<UploadFile> fromJson(const nlohmann::json& value);
};

// One signature in the reply to the validation of the signed document.
// The keys are the field names, matched ignoring case (an exact match wins),
// because that reply is read by field names rather than by fixed contract
// names.
struct ValidSignedItem {
    std::string PESEL;
    std::string FirstName;
    std::string LastName;
    std::string SignatureDate;
    bool InvalidSignatureType = false;
    std::string SignatureType;
    std::string VeryficationResult;
    bool Valid = false;
    bool PZ = false;
    bool NotRecognized = false;
    bool SignerDocumentType = false;
    bool PadesSign = false;

    // Valid, of a valid type and recognised.
    bool IsGood() const;
    // The multi-line description shown to the user.
    std::string Text() const;

    // Absent when the value is not an array; an element that is not an
    // object is a JsonReadError.
    static std::optional<std::vector<ValidSignedItem>> listFromJson(const nlohmann::json& value);
};

// The reply giving the address of the signed document. Keys are matched exactly.
struct FileAddress {
    std::string Url;  // "random"

    // Absent when the value is not an object.
    static std::optional<FileAddress> fromJson(const nlohmann::json& value);
};

}  // namespace sidrel::TrustedProfile::Response
