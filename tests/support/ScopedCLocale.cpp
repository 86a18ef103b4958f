/*
 * Saves the current locale's name, switches every category to the requested locale, and restores
 * the saved name on destruction.
 */
#include "support/ScopedCLocale.h"

#include <clocale>
#include <stdexcept>

namespace sidrel::test {

ScopedCLocale::ScopedCLocale(const char* name)
    : previous_(std::setlocale(LC_ALL, nullptr))
{
    if (!std::setlocale(LC_ALL, name))
        throw std::runtime_error(std::string("The locale ") + name + " is not installed.");
}

ScopedCLocale::~ScopedCLocale()
{
    std::setlocale(LC_ALL, previous_.c_str());
}

}  // namespace sidrel::test
