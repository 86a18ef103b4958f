#include "net/CloseNotifyWatch.h"

namespace sidrel {
namespace {

// OpenSSL shows every protocol message here; an alert as its two bytes,
// level and description, after decryption (TLS 1.3 included).
void onProtocolMessage(int written, int, int contentType, const void* bytes, std::size_t length, SSL*, void* argument)
{
    const auto* alert = static_cast<const unsigned char*>(bytes);
    if (!written && contentType == SSL3_RT_ALERT && length == 2 && alert[1] == SSL_AD_CLOSE_NOTIFY)
        *static_cast<bool*>(argument) = true;
}

}  // namespace

void watchForCloseNotify(SSL_CTX* context, bool& received)
{
    // libcurl takes this callback only for its verbose trace, which is never on.
    SSL_CTX_set_msg_callback(context, onProtocolMessage);
    SSL_CTX_set_msg_callback_arg(context, &received);
}

}  // namespace sidrel
