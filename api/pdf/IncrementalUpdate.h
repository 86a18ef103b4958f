#pragma once

#include "pdf/XrefSection.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel::pdf {

// One incremental update of a PDF file: new objects, new versions of
// existing objects, and a cross-reference section with its trailer, to be
// written after the file's untouched bytes.
class IncrementalUpdate {
public:
    // New objects are numbered from `firstNewNumber` on.
    explicit IncrementalUpdate(int firstNewNumber);

    // Reserves the number of a new object (generation 0).
    int newObject();
    // The object's body: a dictionary, an array or any other direct object
    // in PDF syntax. A body set again replaces the earlier one.
    void setObject(int number, int generation, std::string body);
    // A stream object: its dictionary entries (without << >> and /Length)
    // and its data.
    void setStream(int number, int generation, std::string_view dictionaryEntries, std::string_view data);

    bool hasObject(int number) const { return objects_.count(number) != 0; }
    static std::string reference(int number, int generation = 0);

    // The bytes to append to a file of `originalSize` bytes whose last
    // byte is `lastByte`: the objects in number order, the cross-reference
    // section of `kind` whose /Prev is `previous`, the trailer entries
    // (/Root, /Info, /ID as text) and the end-of-file marker. /Size covers
    // at least `oldSize`. Throws InvalidOperationError for a reserved object
    // without a body.
    std::string write(std::size_t originalSize, char lastByte, XrefKind kind, std::int64_t previous,
                      std::string_view trailerEntries, int oldSize);

    // The object's offset in the file, known after write().
    std::size_t offsetOf(int number) const { return offsets_.at(number); }

private:
    struct Object {
        int generation = 0;
        std::string body;
        bool hasBody = false;
    };

    int nextNumber_;
    std::map<int, Object> objects_;
    std::map<int, std::size_t> offsets_;
};

}  // namespace sidrel::pdf
