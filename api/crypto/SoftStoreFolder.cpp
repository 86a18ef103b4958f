/*
 * Lists a soft store folder in one directory pass. Certificate files are collected and key files
 * are indexed by base name. The certificate files are then sorted by name and read one by one;
 * each certificate is named after its base name and paired with a SoftKeySource when a key file of
 * the same base name exists.
 */
#include "crypto/SoftStoreFolder.h"

#include "crypto/SoftKeySource.h"

#include <openssl/err.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <system_error>

namespace sidrel::SoftStoreFolder {
namespace {

std::string lowerCase(std::string text)
{
    // Only ASCII letters change; other bytes, including those of UTF-8 characters, are left as
    // they are.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return text;
}

bool isCertificateExtension(const std::string& extension)
{
    const std::string lower = lowerCase(extension);
    return lower == ".crt" || lower == ".pem" || lower == ".cer";
}

std::optional<Certificate> readCertificate(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open())
        return std::nullopt;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        return Certificate::fromData(data);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<Certificate> list(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> certificateFiles;
    std::map<std::string, std::filesystem::path> keyFiles;
    std::error_code error;
    // The loop stops at the first iteration error, and any such error empties the whole result
    // below.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // A separate error code, so an entry whose type cannot be read is skipped without ending
        // the walk.
        std::error_code typeError;
        if (!entry->is_regular_file(typeError))
            continue;
        const std::filesystem::path& path = entry->path();
        const std::string extension = path.extension().string();
        if (isCertificateExtension(extension)) {
            certificateFiles.push_back(path);
        } else if (lowerCase(extension) == ".key") {
            // Of "a.key" and "a.KEY" the first in name order counts.
            const auto [known, added] = keyFiles.emplace(path.stem().string(), path);
            // Bytewise, "a.KEY" sorts before "a.key" because upper-case letters come first, so
            // "a.KEY" is the one kept.
            if (!added && path.filename().string() < known->second.filename().string())
                known->second = path;
        }
    }
    if (error)
        return {};
    std::sort(certificateFiles.begin(), certificateFiles.end(),
              [](const auto& left, const auto& right) { return left.filename().string() < right.filename().string(); });

    std::vector<Certificate> certificates;
    for (const auto& file : certificateFiles) {
        std::optional<Certificate> certificate = readCertificate(file);
        if (!certificate)
            continue;
        const std::string baseName = file.stem().string();
        certificate->setFriendlyName(baseName);
        // The base-name match is case-sensitive: "Jan.crt" does not pair with "jan.key", while
        // "jan.PEM" does.
        if (const auto key = keyFiles.find(baseName); key != keyFiles.end()) {
            if (ossl::UniquePtr<EVP_PKEY> publicKey{X509_get_pubkey(certificate->X509())})
                certificate->setPrivateKey(std::make_shared<SoftKeySource>(key->second, std::move(publicKey)));
            else
                ERR_clear_error();
        }
        certificates.push_back(std::move(*certificate));
    }
    return certificates;
}

}  // namespace sidrel::SoftStoreFolder
