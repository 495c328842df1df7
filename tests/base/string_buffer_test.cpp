// String buffers: storage modes, growth steps, the formatting and code point appends, and
// buffers that cannot grow.
#include "base/string_buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/memory.h"

TEST(StringBuffer, ReserveRoundsTo256AndGrowsGeometrically)
{
    // Requests round up to a multiple of 256: 1 and 256 both give 256, and 257 gives 512.
    struct Case {
        uint64_t request;
        uint64_t capacity;
    } cases[] = {{1, 256}, {256, 256}, {257, 512}};
    for (const Case& c : cases) {
        CStringBufferA buffer;
        buffer.Reserve(c.request);
        EXPECT_EQ(buffer.Capacity(), c.capacity) << c.request;
    }
    CStringBufferA buffer;
    buffer.Assign("abc");
    const char* before = buffer.Data();
    buffer.Reserve(10);
    EXPECT_EQ(buffer.Data(), before) << "a reserve within capacity never moves the text";
    // Long runs of appends grow by at least half each time, so they stay linear.
    buffer.Reserve(100000);
    uint64_t capacity = buffer.Capacity();
    // One byte past the capacity tests the geometric step: rounding alone would add only 256
    // bytes, far below half of a block of 100000 or more.
    buffer.Reserve(capacity + 1);
    EXPECT_GE(buffer.Capacity(), capacity + capacity / 2);
    EXPECT_STREQ(buffer.Data(), "abc");
}

TEST(StringBuffer, InlineStorageMovesToHeapAndBack)
{
    TStringBufferA<32> name;
    std::string text(31, 'x');
    // 31 characters plus the terminator fill the 32 inline bytes exactly; the appended "y" needs
    // 33, so the text moves to a heap block of the smallest rounded size, 256.
    name.Assign(text.c_str());
    EXPECT_EQ(name.Capacity(), 32u);
    EXPECT_STREQ(name.Data(), text.c_str());
    name.Append("y");
    EXPECT_EQ(name.Capacity(), 256u);
    EXPECT_EQ(std::string(name.Data()), text + "y");

    TStringBufferA<32> small;
    small.Assign("abc");
    // Clear(false) leaves a capacity of 0 and an empty text, and the reserve of 10 that follows
    // gives exactly 10, not a multiple of 256.
    small.Clear(false);
    EXPECT_EQ(small.Capacity(), 0u);
    EXPECT_STREQ(small.Data(), "");
    small.Reserve(10);
    EXPECT_EQ(small.Capacity(), 10u);

    TStringBufferA<32> moved(std::move(name));
    EXPECT_EQ(std::string(moved.Data()), text + "y");
    // The move takes the heap text and leaves the source empty; in the inline case below the bytes
    // live inside the source object, so they are copied and the source is emptied.
    EXPECT_EQ(name.Length(), 0u);
    TStringBufferA<32> inlineSource;
    inlineSource.Assign("short");
    TStringBufferA<32> movedInline(std::move(inlineSource));
    EXPECT_STREQ(movedInline.Data(), "short");
    EXPECT_STREQ(inlineSource.Data(), "");
}

TEST(StringBuffer, AssignFormatAndAppends)
{
    CStringBufferA buffer;
    buffer.Assign("hello");
    // A null text empties the buffer but keeps the 256-byte block that "hello" took.
    buffer.Assign(nullptr);
    EXPECT_EQ(buffer.Length(), 0u);
    EXPECT_EQ(buffer.Capacity(), 256u) << "Assign(null) keeps the storage";
    buffer.Assign("abcdef", 3);
    EXPECT_STREQ(buffer.Data(), "abc");
    // Format returns the length it wrote, so an empty result gives 0; AppendFormat then adds after
    // "12-x", giving "12-x/7" of 6 bytes.
    EXPECT_EQ(buffer.Format("%s", ""), 0u);
    EXPECT_STREQ(buffer.Data(), "");
    buffer.Format("%d-%s", 12, "x");
    buffer.AppendFormat("/%u", 7u);
    EXPECT_STREQ(buffer.Data(), "12-x/7");
    EXPECT_EQ(buffer.Length(), 6u);
}

TEST(StringBuffer, AppendCodePoint)
{
    struct Case {
        int32_t c;
        const char* bytes;
    } cases[] = {
        {0, ""},        {0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"},
        {0x110000, ""},
    };
    for (const Case& c : cases) {
        CStringBufferA buffer;
        // Each code point becomes one to four UTF-8 bytes; 0 and 0x110000, one past the last code
        // point, add nothing, so the text stays empty.
        buffer.AppendCodePoint(c.c);
        EXPECT_STREQ(buffer.Data(), c.bytes) << std::hex << c.c;
    }
}

TEST(StringBuffer, AppendsItsOwnTextWhileGrowing)
{
    // Growing frees the old block; the appended text came from that block.
    CStringBufferA heap;
    std::string text(200, 'a');
    text += "0123456789";
    heap.Assign(text.c_str());
    // Doubling 210 bytes needs 421 with the terminator, more than the 256-byte block, so the
    // source, which lies in that block, must be read before it is freed.
    heap.Append(heap.Data());
    EXPECT_EQ(std::string(heap.Data()), text + text);
    TStringBufferA<32> inlined;
    inlined.Assign("0123456789abcdefghij");
    // Ten characters from offset 10 bring the text to 30, still inside the 32 inline bytes; the
    // next append doubles it to 60, forcing the move to the heap while the source is the inline
    // storage.
    inlined.Append(inlined.Data() + 10);
    EXPECT_STREQ(inlined.Data(), "0123456789abcdefghijabcdefghij");
    inlined.Append(inlined.Data());
    EXPECT_STREQ(inlined.Data(), "0123456789abcdefghijabcdefghij0123456789abcdefghijabcdefghij");
}

TEST(StringBuffer, ABufferThatCannotGrowFailsWholeUntilReleased)
{
    // Whichever way the text grows, a growth that cannot be had leaves the buffer empty
    // and failed, and nothing added after it shows: no part of a text passes for the whole.
    const std::string longText(300, 'x');
    const struct {
        const char* what;
        std::function<void(CStringBufferA&)> grow;
    } cases[] = {
        {"Append", [&](CStringBufferA& b) { b.Append(longText.c_str()); }},
        {"AppendChar",
         [&](CStringBufferA& b) {
             for (int i = 0; i < 300; ++i) {
                 b.AppendChar('y');
             }
         }},
        {"Assign", [&](CStringBufferA& b) { b.Assign(longText.c_str()); }},
        {"Format", [&](CStringBufferA& b) { b.Format("%s", longText.c_str()); }},
        {"AppendFormat", [&](CStringBufferA& b) { b.AppendFormat("%s", longText.c_str()); }},
        {"Reserve", [&](CStringBufferA& b) { EXPECT_FALSE(b.Reserve(1000)); }},
    };
    for (const auto& c : cases) {
        for (bool inlineStorage : {false, true}) {
            TStringBufferA<64> inlineBuffer;
            CStringBufferA heapBuffer;
            // One reference of the base type runs every case on an inline and on a heap buffer;
            // "kept" is set before the limit, and 300 bytes exceed either storage, so the growth
            // needs a block the zero limit refuses.
            CStringBufferA& buffer = inlineStorage ? static_cast<CStringBufferA&>(inlineBuffer) : heapBuffer;
            buffer.Assign("kept");
            {
                CAllocationLimitScope noMemory(0);
                c.grow(buffer);
                EXPECT_TRUE(buffer.Failed()) << c.what << (inlineStorage ? " inline" : "");
                EXPECT_STREQ(buffer.Data(), "") << c.what;
                // Append, Clear(false), another Append and SetLength(3) all run on the failed
                // buffer; none brings text back, so later writes cannot hide the failure.
                buffer.Append("more");
                buffer.Clear(false);
                buffer.Append("after");
                buffer.SetLength(3);
                EXPECT_STREQ(buffer.Data(), "") << c.what << ": still failed after Clear(false)";
            }
            EXPECT_TRUE(buffer.Failed()) << c.what;
            // Only Clear(true) lifts the failed state; with memory back the full 300 bytes then
            // append.
            buffer.Clear(true);
            EXPECT_FALSE(buffer.Failed()) << c.what;
            buffer.Append(longText.c_str());
            EXPECT_EQ(std::string(buffer.Data()), longText) << c.what;
        }
    }
}

TEST(StringBuffer, BorrowedTextIsCopiedBeforeAnyChange)
{
    // Each change leaves the borrowed bytes as they were (they may be read-only), and the
    // buffer holds its own copy with the change made.
    // Read-only storage: a write into it would end the test.
    static const char source[] = "borrowed text";
    const std::string original(source);
    struct Change {
        const char* name;
        void (*apply)(CStringBufferA&);
        const char* expected;
    };
    const Change changes[] = {
        {"append", [](CStringBufferA& t) { t.Append("!", 1); }, "borrowed text!"},
        {"append nothing", [](CStringBufferA& t) { t.Append("", 0); }, "borrowed text"},
        {"append a char", [](CStringBufferA& t) { t.AppendChar('?'); }, "borrowed text?"},
        {"format", [](CStringBufferA& t) { t.AppendFormat("%d", 7); }, "borrowed text7"},
        {"reserve", [](CStringBufferA& t) { t.Reserve(1000); }, "borrowed text"},
        {"assign", [](CStringBufferA& t) { t.Assign("other"); }, "other"},
        {"clear", [](CStringBufferA& t) { t.Clear(false); }, ""},
    };
    for (const Change& change : changes) {
        CBorrowedTextA text;
        // Borrow points the buffer at the static bytes without copying, as the pointer check
        // shows; every change below must leave those bytes untouched, even the empty append and
        // the reserve.
        text.Borrow(source, sizeof(source) - 1);
        EXPECT_EQ(text.Data(), source) << change.name;
        EXPECT_EQ(text.Length(), sizeof(source) - 1);
        change.apply(text);
        EXPECT_STREQ(text.Data(), change.expected) << change.name;
        EXPECT_EQ(std::string(source), original) << change.name;
    }
}
