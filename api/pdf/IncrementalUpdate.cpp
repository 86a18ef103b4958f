/*
 * Assembles the bytes of one PDF incremental update. Callers reserve numbers with newObject() or
 * reuse existing numbers, give each a body through setObject() or setStream(), and then call
 * write() with the original file's size and last byte. write() lays out the objects in ascending
 * number order (the map keeps them sorted), records each start in offsets_, and closes with a
 * classic cross-reference table or a cross-reference stream and the end-of-file marker. offsetOf()
 * answers from offsets_, so only after write().
 */
#include "pdf/IncrementalUpdate.h"

#include "base/Error.h"

#include <algorithm>
#include <cstdio>

namespace sidrel::pdf {
namespace {

// Runs of consecutive numbers: (first, count).
std::vector<std::pair<int, int>> subsections(const std::vector<int>& sortedNumbers)
{
    // Expects ascending, unique numbers: 3, 4, 5, 9 yield (3, 3) and (9, 1), and each pair becomes
    // one subsection header.
    std::vector<std::pair<int, int>> runs;
    for (int number : sortedNumbers) {
        if (!runs.empty() && runs.back().first + runs.back().second == number)
            ++runs.back().second;
        else
            runs.emplace_back(number, 1);
    }
    return runs;
}

int bytesFor(std::uint64_t value)
{
    // Gives the fewest bytes, from 1 to 8, that hold the value: 70000 needs 3, since 70000 >> 16
    // is 1 but 70000 >> 24 is 0.
    int bytes = 1;
    while (bytes < 8 && (value >> (8 * bytes)) != 0)
        ++bytes;
    return bytes;
}

void appendBigEndian(std::string& out, std::uint64_t value, int bytes)
{
    // Writes the most significant byte first, so 70000 in 3 bytes becomes 0x01 0x11 0x70.
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

IncrementalUpdate::IncrementalUpdate(int firstNewNumber) : nextNumber_(firstNewNumber) {}

int IncrementalUpdate::newObject()
{
    const int number = nextNumber_++;
    // The entry has no body yet, and write() refuses it until setObject() or setStream() fills it.
    objects_[number] = Object{};
    return number;
}

void IncrementalUpdate::setObject(int number, int generation, std::string body)
{
    objects_[number] = Object{generation, std::move(body), true};
}

void IncrementalUpdate::setStream(int number, int generation, std::string_view dictionaryEntries,
                                  std::string_view data)
{
    std::string body;
    body.reserve(dictionaryEntries.size() + data.size() + 64);
    body += "<<";
    body += dictionaryEntries;
    body += " /Length ";
    // /Length counts only the data; the line feed written before endstream is not part of the
    // stream.
    body += std::to_string(data.size());
    body += " >>\nstream\n";
    body += data;
    body += "\nendstream";
    setObject(number, generation, std::move(body));
}

std::string IncrementalUpdate::reference(int number, int generation)
{
    return std::to_string(number) + " " + std::to_string(generation) + " R";
}

std::string IncrementalUpdate::write(std::size_t originalSize, char lastByte, XrefKind kind, std::int64_t previous,
                                     std::string_view trailerEntries, int oldSize)
{
    std::string out;
    std::size_t reserve = 512;
    for (const auto& [number, object] : objects_)
        reserve += object.body.size() + 48;
    out.reserve(reserve);
    // The original may end without an end-of-line after %%EOF.
    if (lastByte != '\n' && lastByte != '\r')
        out += '\n';

    offsets_.clear();
    std::vector<int> numbers;
    for (const auto& [number, object] : objects_) {
        if (!object.hasBody)
            throw InvalidOperationError("Aktualizacja PDF: obiekt " + std::to_string(number) +
                                        " zarezerwowano, ale go nie zapisano.");
        // Offsets are absolute in the final file, because the original bytes come first and out
        // follows them.
        offsets_[number] = originalSize + out.size();
        out += std::to_string(number) + " " + std::to_string(object.generation) + " obj\n";
        out += object.body;
        out += "\nendobj\n";
        numbers.push_back(number);
    }

    const int highest = numbers.empty() ? 0 : numbers.back();
    const std::string prev = " /Prev " + std::to_string(previous);
    if (kind == XrefKind::Table) {
        const std::size_t xrefOffset = originalSize + out.size();
        // /Size must be one past the highest number in the whole file, so it never drops below the
        // earlier section's size.
        const int size = std::max(oldSize, highest + 1);
        out += "xref\n";
        for (const auto& [first, count] : subsections(numbers)) {
            out += std::to_string(first) + " " + std::to_string(count) + "\n";
            for (int number = first; number < first + count; ++number) {
                char entry[32];
                // Each entry is exactly 20 bytes (a 10-digit offset, a space, a 5-digit
                // generation, a space, "n", CR LF), the fixed length a table entry requires.
                std::snprintf(entry, sizeof entry, "%010llu %05d n\r\n",
                              static_cast<unsigned long long>(offsets_[number]), objects_[number].generation);
                out += entry;
            }
        }
        out += "trailer\n<< /Size " + std::to_string(size);
        out += trailerEntries;
        out += prev + " >>\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
        return out;
    }

    // A cross-reference stream, which lists itself too.
    const int xrefNumber = std::max(highest + 1, oldSize);
    const std::size_t xrefOffset = originalSize + out.size();
    offsets_[xrefNumber] = xrefOffset;
    numbers.push_back(xrefNumber);
    const int size = xrefNumber + 1;
    int maxGeneration = 0;
    for (const auto& [number, object] : objects_)
        maxGeneration = std::max(maxGeneration, object.generation);
    // The stream's own offset is the largest offset written, so this width fits every entry.
    const int offsetBytes = bytesFor(xrefOffset);
    const int generationBytes = bytesFor(static_cast<std::uint64_t>(maxGeneration));
    std::string data;
    std::string index;
    for (const auto& [first, count] : subsections(numbers)) {
        index += (index.empty() ? "" : " ") + std::to_string(first) + " " + std::to_string(count);
        for (int number = first; number < first + count; ++number) {
            // Type 1 marks an in-use object at a byte offset; the stream lists itself with
            // generation 0, which matches its " 0 obj" header.
            data += '\x01';
            appendBigEndian(data, offsets_[number], offsetBytes);
            appendBigEndian(data, number == xrefNumber ? 0 : static_cast<std::uint64_t>(objects_[number].generation),
                            generationBytes);
        }
    }
    out += std::to_string(xrefNumber) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size);
    out += trailerEntries;
    out += prev + " /Index [" + index + "] /W [1 " + std::to_string(offsetBytes) + " " +
           std::to_string(generationBytes) + "] /Length " + std::to_string(data.size()) + " >>\nstream\n";
    out += data;
    out += "\nendstream\nendobj\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
    return out;
}

}  // namespace sidrel::pdf
