/*
 * The returned lambda captures nothing, so each call builds a new CertificateStore and returns its
 * certificates.
 */
#include "classes/CertificateStoreLister.h"

#include "crypto/CertificateStore.h"

namespace sidrel::ui {

CertificateStoreLister personalStoreLister()
{
    return [] { return CertificateStore(CertificateStore::kPersonal, StoreLocation::CurrentUser).Certificates(); };
}

}  // namespace sidrel::ui
