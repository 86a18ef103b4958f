#include "pdf/PdfSignature.h"

namespace sidrel::pdf {

void PdfSignature::setHandler(Certificate certificate, const SigningKey& key)
{
    certificate_ = std::move(certificate);
    key_ = &key;
    widget_.SignerInfo = certificate_.SimpleDisplayName();
    // The names the host's systems give these signature algorithms.
    widget_.AlgorithmInfo = key.algorithm() == KeyAlgorithm::Ec ? "sha256ECDSA" : "sha256RSA";
}

}  // namespace sidrel::pdf
