/*
 * Tests that an incremental update writes its objects after the original file's end, followed by
 * either a classic cross-reference table or a cross-reference stream. Each case has a trailer that
 * points back to the previous cross-reference. The checks cover offsets counted from the start of
 * the whole file and the newline added when the original does not end in one. They also check that
 * a reserved number left without a body makes write throw.
 */
#include "pdf/IncrementalUpdate.h"

#include "base/Error.h"

#include <gtest/gtest.h>

#include <regex>

namespace sidrel::pdf {
namespace {

TEST(IncrementalUpdateTest, TableListsEachObjectInSubsectionsOfTwentyByteEntries)
{
    // newObject hands out numbers from the value given here, so the two reserved objects become 10
    // and 11, while object 3 generation 2 replaces an existing object.
    IncrementalUpdate update(10);
    const int first = update.newObject();
    const int second = update.newObject();
    update.setObject(first, 0, "<< /A 1 >>");
    update.setObject(second, 0, "[1 2]");
    update.setObject(3, 2, "<< /Type /Page >>");
    // The original is 1000 bytes and ends in '\n', so no newline is inserted and the
    // lowest-numbered object, 3, starts exactly at offset 1000.
    const std::string tail = update.write(1000, '\n', XrefKind::Table, 777, " /Root 1 0 R", 10);

    EXPECT_EQ(first, 10);
    EXPECT_EQ(second, 11);
    EXPECT_EQ(tail.substr(0, 8), "3 2 obj\n") << "objects in number order, no leading newline";
    EXPECT_EQ(update.offsetOf(3), 1000u);
    const std::size_t xref = tail.find("xref\n");
    ASSERT_NE(xref, std::string::npos);
    const std::string table = tail.substr(xref, tail.find("trailer") - xref);
    // Contiguous numbers share one subsection ("10 2"), and the lone 3 gets "3 1". Each entry is a
    // 10-digit zero-padded offset, a 5-digit generation, 'n' and CR LF, which makes 20 bytes.
    EXPECT_EQ(table, "xref\n3 1\n0000001000 00002 n\r\n10 2\n" +
                         std::string(10 - std::to_string(update.offsetOf(10)).size(), '0') +
                         std::to_string(update.offsetOf(10)) + " 00000 n\r\n" +
                         std::string(10 - std::to_string(update.offsetOf(11)).size(), '0') +
                         std::to_string(update.offsetOf(11)) + " 00000 n\r\n");
    // /Size 12 is one past the highest number, 11, and startxref is 1000 plus the position of
    // "xref" inside the tail.
    EXPECT_NE(tail.find("trailer\n<< /Size 12 /Root 1 0 R /Prev 777 >>\nstartxref\n" + std::to_string(1000 + xref) +
                        "\n%%EOF\n"),
              std::string::npos);
}

TEST(IncrementalUpdateTest, StreamListsItselfWithFieldsWideEnoughForTheOffsets)
{
    // newObject yields 5, and 2 is replaced. The stream itself takes the next number, 6, so /Size
    // is 7 and /Index lists "2 1" then "5 2".
    IncrementalUpdate update(5);
    update.setObject(update.newObject(), 0, "<< /A 1 >>");
    update.setObject(2, 0, "<< /B 2 >>");
    const std::string tail = update.write(70000, '\r', XrefKind::Stream, 123, " /Root 1 0 R", 5);

    std::smatch match;
    ASSERT_TRUE(std::regex_search(tail, match, std::regex("(\\d+) 0 obj\n<< /Type /XRef /Size (\\d+) /Root 1 0 R "
                                                          "/Prev 123 /Index \\[([0-9 ]+)\\] /W \\[1 (\\d) (\\d)\\] "
                                                          "/Length (\\d+) >>\nstream\n")));
    EXPECT_EQ(match[1], "6");
    EXPECT_EQ(match[2], "7");
    EXPECT_EQ(match[3], "2 1 5 2");
    EXPECT_EQ(match[4], "3") << "offsets above 65535 need three bytes";
    EXPECT_EQ(match[5], "1");
    // Each entry is 1 type byte, 3 offset bytes and 1 generation byte, since 70000 does not fit in
    // two bytes. Three entries (2, 5, 6) make 15 bytes.
    EXPECT_EQ(std::stoi(match[6]), 3 * (1 + 3 + 1));
    const std::size_t data = static_cast<std::size_t>(match.position(0) + match.length(0));
    // The stream's own entry: type 1 at its offset.
    const std::size_t own = 70000 + static_cast<std::size_t>(match.position(0));
    // The stream's own entry is the third, so it starts after two 5-byte entries at data + 10, and
    // its offset follows in big-endian order.
    EXPECT_EQ(static_cast<unsigned char>(tail[data + 10]), 1u);
    EXPECT_EQ(static_cast<std::size_t>(static_cast<unsigned char>(tail[data + 11])) << 16 |
                  static_cast<std::size_t>(static_cast<unsigned char>(tail[data + 12])) << 8 |
                  static_cast<unsigned char>(tail[data + 13]),
              own);
    EXPECT_NE(tail.find("startxref\n" + std::to_string(own) + "\n%%EOF\n"), std::string::npos);
}

TEST(IncrementalUpdateTest, OriginalWithoutEndOfLineGetsOne)
{
    IncrementalUpdate update(2);
    update.setObject(update.newObject(), 0, "null");
    // 'F' is not an end of line, so '\n' is written first and object 2 starts at 50 + 1.
    const std::string tail = update.write(50, 'F', XrefKind::Table, 9, "", 2);
    EXPECT_EQ(tail.substr(0, 9), "\n2 0 obj\n");
    EXPECT_EQ(update.offsetOf(2), 51u);
}

TEST(IncrementalUpdateTest, ReservedObjectWithoutBodyFails)
{
    IncrementalUpdate update(2);
    update.newObject();
    // Number 2 is reserved but never given a body, so write refuses to produce a table with a
    // hole.
    EXPECT_THROW(update.write(50, '\n', XrefKind::Table, 9, "", 2), InvalidOperationError);
}

}  // namespace
}  // namespace sidrel::pdf
