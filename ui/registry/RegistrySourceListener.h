#pragma once

#include <cstddef>
#include <string_view>

namespace sidrel::ui {

// What a view of a bindable record list hears. Each change of the list is
// announced before it happens and reported after it, as a Qt model needs;
// a change of a record's property is reported after it.
class RegistrySourceListener {
public:
    virtual void aboutToReset() = 0;
    virtual void reset() = 0;
    virtual void aboutToInsert(std::size_t index) = 0;
    virtual void inserted(std::size_t index) = 0;
    virtual void aboutToRemove(std::size_t index) = 0;
    virtual void removed(std::size_t index) = 0;
    virtual void changed(std::size_t index, std::string_view propertyName) = 0;

protected:
    ~RegistrySourceListener() = default;
};

}  // namespace sidrel::ui
