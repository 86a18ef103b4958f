#include "trustedprofile/UriComponents.h"

#include "base/Hex.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QUrl>

#include <array>
#include <string_view>

namespace sidrel::ui::TrustedProfile {
namespace {

// Characters that delimit or carry meaning inside some component (RFC 3986
// gen-delims and sub-delims) and "%" itself: their escapes stay escaped, so
// that "/a%2Fb" is not the path "/a/b". Controls stay escaped as well.
bool keepsItsEscape(unsigned char c)
{
    constexpr std::string_view reserved = ":/?#[]@!$&'()*+,;=%";
    return c < 0x20 || c == 0x7F || reserved.find(static_cast<char>(c)) != std::string_view::npos;
}

// `encoded` is a component in QUrl's fully encoded form (ASCII only). Every
// escape of a character without a reserved meaning is decoded; the bytes
// then read as UTF-8. When they do not (an escaped byte sequence that is no
// character), the component keeps its escapes, in upper-case hexadecimal.
QString safelyDecoded(const QByteArray& encoded)
{
    QByteArray decoded;
    QByteArray normalised;
    decoded.reserve(encoded.size());
    normalised.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        const int high = c == '%' && i + 2 < encoded.size() ? hexDigitValue(encoded[i + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(encoded[i + 2]) : -1;
        if (low < 0) {
            decoded += c;
            normalised += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(high * 16 + low);
        const QByteArray escape = encoded.mid(i, 3).toUpper();
        decoded += keepsItsEscape(byte) ? escape : QByteArray(1, static_cast<char>(byte));
        normalised += escape;
        i += 2;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(decoded);
    if (utf8.hasError())
        return QString::fromLatin1(normalised);
    return text;
}

int defaultPort(const QString& scheme)
{
    struct Known {
        std::string_view scheme;
        int port;
    };
    static constexpr std::array<Known, 5> known{{{"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}}};
    for (const Known& entry : known)
        if (scheme == QLatin1String(entry.scheme.data(), static_cast<qsizetype>(entry.scheme.size())))
            return entry.port;
    return -1;
}

}  // namespace

QString comparableComponent(const QUrl& address, UriComponents component)
{
    switch (component) {
    case UriComponents::Scheme:
        return address.scheme().toLower();
    case UriComponents::UserInfo:
        return safelyDecoded(address.userInfo(QUrl::FullyEncoded).toLatin1());
    case UriComponents::Host:
        return address.host(QUrl::FullyEncoded).toLower();
    case UriComponents::Port: {
        const int port = address.port();
        return port < 0 || port == defaultPort(address.scheme().toLower()) ? QString() : QString::number(port);
    }
    case UriComponents::Path: {
        QString path = safelyDecoded(address.path(QUrl::FullyEncoded).toLatin1());
        if (path.isEmpty() && !address.host().isEmpty())
            path = QStringLiteral("/");
        return path;
    }
    case UriComponents::Query:
        return safelyDecoded(address.query(QUrl::FullyEncoded).toLatin1());
    case UriComponents::Fragment:
        return safelyDecoded(address.fragment(QUrl::FullyEncoded).toLatin1());
    default:
        return {};
    }
}

bool sameComponents(const QUrl& left, const QUrl& right, UriComponents which)
{
    for (const UriComponents component :
         {UriComponents::Scheme, UriComponents::UserInfo, UriComponents::Host, UriComponents::Port,
          UriComponents::Path, UriComponents::Query, UriComponents::Fragment}) {
        if (!hasFlag(which, component))
            continue;
        if (comparableComponent(left, component).compare(comparableComponent(right, component), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

}  // namespace sidrel::ui::TrustedProfile
