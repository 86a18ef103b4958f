#include "classes/CertificateStoreLister.h"

namespace sidrel::ui {

CertificateStoreLister personalStoreLister()
{
    return [] { return std::vector<sidrel::Certificate>(); };
}

}  // namespace sidrel::ui
