/*
 * Implements the C exports over the process-wide parameter tree and last-error slot. Each export
 * runs its work through an exportframe helper, which clears the slot, catches any failure into it
 * and returns the export's failure value. Host strings come in through fromAnsi, where NULL
 * becomes an absent value. OstatniKomunikatBledu and OstatniOpisStosuBledu bypass the frame, so
 * reading the error leaves the slot as it was.
 */
#include "native/Unmanaged.h"

#include "base/Error.h"
#include "base/ExceptionExtensions.h"
#include "native/ExportFrame.h"
#include "schemes/Defaults.h"
#include "schemes/ObjectExtensions.h"
#include "schemes/Parameters.h"
#include "signing/SignedFileNames.h"

namespace sidrel::Unmanaged {
namespace {

using hostmemory::fromAnsi;
using schemes::ObjectExtensions;
using schemes::PathValueType;

// Kinds of object DodajObiektDoParametrow adds to the widget.
enum class ObjectKind : std::int32_t { Background = 1, Image = 2, Font = 3, Text = 4 };

Parameters& current()
{
    return ProcessState::instance().parameters();
}

std::string requiredPath(const char* path)
{
    auto text = fromAnsi(path);
    if (!text)
        throw ArgumentNullError("Sciezka");
    return *text;
}

// A NULL separator joins with nothing. Glue goes only between items, so {"a","b"} with ";" gives
// "a;b", and no items give "".
std::string joined(const auto& items, const char* separator)
{
    const std::string glue = fromAnsi(separator).value_or(std::string());
    std::string text;
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            text += glue;
        text.append(item.data(), item.size());
        first = false;
    }
    return text;
}

// Reads a document as the new current tree; the old tree stays on failure.
void replaceParameters(std::string_view document)
{
    ProcessState::instance().replaceParameters(Parameters::Deserialize(document));
}

std::int32_t setByPath(const char* path, schemes::PathValue value)
{
    // Done when SetPropertyValueByPath reports success, NotDone when it returns false; a NULL path
    // throws before any change.
    return ObjectExtensions::SetPropertyValueByPath(current(), requiredPath(path), std::move(value))
               ? ResultCode::Done
               : ResultCode::NotDone;
}

schemes::PathValue getByPath(const char* path, PathValueType type)
{
    return ObjectExtensions::GetPropertyValueByPath(current(), requiredPath(path), type);
}

PDFWidget& currentWidget()
{
    Parameters& parameters = current();
    // Both the PAdES part and its Widget must be present; lacking either is a failure kept in the
    // last-error slot.
    if (!parameters.PAdES || !parameters.PAdES->Widget)
        throw InvalidOperationError("Bieżące parametry nie mają części PAdES.Widget, do której można dodać obiekt.");
    return *parameters.PAdES->Widget;
}

}  // namespace

char* NazwaPlikuPodpisanego(const char* NazwaPlikuDoPodpisania) noexcept
{
    // A NULL file name reaches buildSignedFileName as absent; an absent result reaches the host as
    // NULL.
    return exportframe::string(
        [&]() -> std::optional<std::string> { return buildSignedFileName(fromAnsi(NazwaPlikuDoPodpisania)); });
}

std::int32_t TypZawartosciPliku(const char* NazwaPliku) noexcept
{
    // A failure returns 0.
    return exportframe::value<std::int32_t>(
        0, [&] { return static_cast<std::int32_t>(detectContentType(fromAnsi(NazwaPliku))); });
}

std::int32_t UstawParametry(const char* ParametryXml) noexcept
{
    return exportframe::status([&] {
        // A NULL document is passed on as an empty text, not rejected here.
        replaceParameters(fromAnsi(ParametryXml).value_or(std::string()));
        return ResultCode::Done;
    });
}

char* PodajParametry() noexcept
{
    return exportframe::string([]() -> std::optional<std::string> { return current().Serialize(); });
}

char* PodajNazwyZestawowParametrow(const char* Separator) noexcept
{
    return exportframe::string([&]() -> std::optional<std::string> { return joined(Defaults::Names(), Separator); });
}

char* PodajParametryZZestawu(const char* NazwaZestawu) noexcept
{
    return exportframe::string([&]() -> std::optional<std::string> {
        const auto name = fromAnsi(NazwaZestawu);
        if (!name)
            throw ArgumentNullError("NazwaZestawu");
        const auto text = Defaults::Parameters(*name);
        // An unknown set name is a failure here, so the host gets "" and the message is in the
        // slot. UstawParametryZZestawu returns a code for the same case instead.
        if (!text)
            throw ArgumentError("Zestaw parametrów o nazwie \"" + *name + "\" nie istnieje!");
        return std::string(*text);
    });
}

std::int32_t UstawParametryZZestawu(const char* NazwaZestawu) noexcept
{
    return exportframe::status([&] {
        const auto name = fromAnsi(NazwaZestawu);
        if (!name)
            throw ArgumentNullError("NazwaZestawu");
        const auto text = Defaults::Parameters(*name);
        // Returned as a plain code, not a failure, so the last-error slot stays empty.
        if (!text)
            return ResultCode::BladBrakZestawu;
        replaceParameters(*text);
        return ResultCode::Done;
    });
}

std::int32_t UstawParametrString(const char* Sciezka, const char* Wartosc) noexcept
{
    // A NULL value is passed as an absent string.
    return exportframe::status([&] { return setByPath(Sciezka, fromAnsi(Wartosc)); });
}

std::int32_t UstawParametrInt(const char* Sciezka, std::int32_t Wartosc) noexcept
{
    return exportframe::status([&] { return setByPath(Sciezka, Wartosc); });
}

std::int32_t UstawParametrBool(const char* Sciezka, std::int32_t Wartosc) noexcept
{
    // Any nonzero value counts as true.
    return exportframe::status([&] { return setByPath(Sciezka, Wartosc != 0); });
}

char* PodajParametrString(const char* Sciezka) noexcept
{
    // If the path holds another kind of value, std::get throws and the host gets "". An absent
    // text reaches the host as NULL.
    return exportframe::string(
        [&] { return std::get<std::optional<std::string>>(getByPath(Sciezka, PathValueType::Text)); });
}

std::int32_t PodajParametrInt(const char* Sciezka) noexcept
{
    // A failure also returns 0, so only a non-empty last error tells it apart from a stored 0.
    return exportframe::value<std::int32_t>(
        0, [&] { return std::get<std::int32_t>(getByPath(Sciezka, PathValueType::Integer)); });
}

std::int32_t PodajParametrBool(const char* Sciezka) noexcept
{
    return exportframe::value<std::int32_t>(
        0, [&] { return std::get<bool>(getByPath(Sciezka, PathValueType::Boolean)) ? 1 : 0; });
}

char* PodajSciezkiParametrow(const char* Separator, std::int32_t TypParametru) noexcept
{
    return exportframe::string([&]() -> std::optional<std::string> {
        std::optional<PathValueType> type;
        // Codes 1 to 3 pick a value type; any other code leaves the filter absent.
        switch (TypParametru) {
        case 1: type = PathValueType::Text; break;
        case 2: type = PathValueType::Integer; break;
        case 3: type = PathValueType::Boolean; break;
        default: break;
        }
        return joined(ObjectExtensions::GetPropertiesPath(current(), type), Separator);
    });
}

std::int32_t DodajObiektDoParametrow(std::int32_t TypObiektu, const char* Wartosc) noexcept
{
    return exportframe::status([&] {
        const auto value = fromAnsi(Wartosc);
        // The widget is looked up inside each case, so an unknown kind returns Done even when the
        // parameters have no widget.
        switch (static_cast<ObjectKind>(TypObiektu)) {
        case ObjectKind::Background: currentWidget().AddBackground(value); break;
        case ObjectKind::Image: currentWidget().AddImage(value); break;
        case ObjectKind::Font: currentWidget().AddFont(value); break;
        case ObjectKind::Text: currentWidget().AddText(value); break;
        default: break;  // any other kind does nothing
        }
        return ResultCode::Done;
    });
}

char* OstatniKomunikatBledu() noexcept
{
    // Called outside the export frame so that asking for the message does not clear it. Only one
    // level of aggregate is unwrapped here.
    try {
        std::exception_ptr failure = ProcessState::instance().lastError();
        if (!failure)
            return hostmemory::ansiString("");
        if (const auto* aggregate = exceptionAs<AggregateError>(failure); aggregate && !aggregate->inners().empty())
            failure = aggregate->inners().front();
        return hostmemory::ansiString(messageExpanded(failure));
    } catch (...) {
        return hostmemory::ansiString("");
    }
}

char* OstatniOpisStosuBledu() noexcept
{
    try {
        // Also outside the frame, so the failure stays for further queries.
        return hostmemory::ansiString(stackTraceOf(ProcessState::instance().lastError()));
    } catch (...) {
        return hostmemory::ansiString("");
    }
}

}  // namespace sidrel::Unmanaged
