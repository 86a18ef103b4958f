/*
 * Answers questions about a failure held in a std::exception_ptr by rethrowing it inside a try
 * block and catching by type. It reports the failure's message, the failure it wraps, the chain of
 * messages, its dynamic class name and its captured stack. Only Error objects carry stacks; inner
 * failures come from Error or from std::nested_exception.
 */
#include "base/ExceptionExtensions.h"

#include "base/Error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace sidrel {
namespace {

std::string demangle(const char* mangled)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    // Falls back to the mangled name when demangling fails.
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

const std::type_info* dynamicTypeOf(const std::exception_ptr& failure)
{
    if (!failure)
        return nullptr;
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        // Inside the catch, the ABI reports the thrown object's dynamic type, which also works for
        // values not derived from std::exception.
        return abi::__cxa_current_exception_type();
    }
}

constexpr int kMaxDepth = 32;  // guards against a cycle of wrapped failures

}  // namespace

std::string messageOf(const std::exception_ptr& failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Nieznany błąd.";
    }
}

std::exception_ptr innerOf(const std::exception_ptr& failure)
{
    if (const auto* error = exceptionAs<Error>(failure))
        return error->inner();
    if (const auto* nested = exceptionAs<std::nested_exception>(failure))
        return nested->nested_ptr();
    return nullptr;
}

std::string messageExpanded(const std::exception_ptr& failure)
{
    std::string text = messageOf(failure);
    int depth = 0;
    // At most kMaxDepth wrapped messages are appended, and deeper ones are left out.
    for (auto inner = innerOf(failure); inner && depth < kMaxDepth; inner = innerOf(inner), ++depth) {
        text += "\n---> ";
        text += messageOf(inner);
    }
    return text;
}

std::string fullTypeName(const std::exception_ptr& failure)
{
    const std::type_info* type = dynamicTypeOf(failure);
    return type ? demangle(type->name()) : std::string();
}

std::string shortTypeName(const std::exception_ptr& failure)
{
    std::string name = fullTypeName(failure);
    // Cut the namespace but not inside template arguments.
    int nesting = 0;
    std::size_t cut = 0;
    // The last "::" at nesting zero marks the cut, so "sidrel::Outer<ns::Inner>" gives
    // "Outer<ns::Inner>".
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<')
            ++nesting;
        else if (name[i] == '>')
            --nesting;
        else if (nesting == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':')
            cut = i + 2;
    }
    return name.substr(cut);
}

std::string stackTraceOf(const std::exception_ptr& failure)
{
    if (const auto* error = exceptionAs<Error>(failure))
        return error->stackTrace().text();
    return {};
}

}  // namespace sidrel
