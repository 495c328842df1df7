// CShortString's mode changes: a borrowed view turns into a copy the moment it is
// reserved or changed; inline text holds at most 14 characters.
#include "base/short_string.h"

#include <cstring>
#include <utility>

#include "base/memory.h"

// Empty inline state; capacity 14 leaves the 15th byte for the terminator.
void CShortString::Reset()
{
    std::memset(text_.bytes, 0, sizeof(text_.bytes));
    flags_ = 0;
    capacity_ = 14;
    length_ = 0;
}

CShortString::CShortString(const char* s)
{
    // The view reuses s's terminator; capacity equals length, so every write goes through Reserve,
    // which copies first.
    text_.pointer = const_cast<char*>(s);
    flags_ = kBorrowed;
    capacity_ = length_ = std::strlen(s);
}

CShortString::CShortString(CShortString&& s) noexcept
{
    // Reset first, so the Release inside operator= sees inline flags and frees nothing
    // uninitialized.
    Reset();
    *this = std::move(s);
}

CShortString& CShortString::operator=(CShortString&& s) noexcept
{
    if (this == &s) {
        return *this;
    }
    Release();
    // Pointers, owned or borrowed, are handed over; inline text is copied, 14 characters and the
    // terminator.
    if (s.flags_ != 0) {
        text_.pointer = s.text_.pointer;
    } else {
        std::memcpy(text_.bytes, s.text_.bytes, 15);
    }
    flags_ = s.flags_;
    capacity_ = s.capacity_;
    length_ = s.length_;
    // Leaves s empty, so its destructor does not free the block now held here.
    s.Reset();
    return *this;
}

void CShortString::Release()
{
    if (IsOwned()) {
        FreeBlock(text_.pointer);
    }
    Reset();
}

void CShortString::Reserve(uint64_t n)
{
    if (IsBorrowed()) {
        // Copies at least the whole view: a borrowed "hello" with Reserve(3) gives c = 5, kept
        // inline.
        uint64_t c = n > length_ ? n : length_;
        // Saved first: writing the inline bytes overwrites the pointer that shares the union.
        const char* source = text_.pointer;
        uint64_t length = length_;
        if (c + 1 <= 15) {
            char copy[16];
            std::memcpy(copy, source, length);
            copy[length] = 0;
            std::memcpy(text_.bytes, copy, length + 1);
            flags_ = 0;
        } else {
            char* block = static_cast<char*>(AllocateOrDie(c + 1));
            std::memcpy(block, source, length);
            block[length] = 0;
            text_.pointer = block;
            flags_ = kOwned;
        }
        capacity_ = c;
        return;
    }
    if (n <= capacity_) {
        return;
    }
    char* block = static_cast<char*>(AllocateOrDie(n + 1));
    std::memcpy(block, Text(), length_ + 1);
    if (IsOwned()) {
        FreeBlock(text_.pointer);
    }
    text_.pointer = block;
    flags_ = kOwned;
    capacity_ = n;
}

void CShortString::EndBorrowed()
{
    if (IsBorrowed()) {
        Reserve(length_);
    }
}

void CShortString::Assign(const char* p, uint64_t length)
{
    const char* text = Text();
    // Own inline or owned text is reassigned as a substring, since Reserve could free the block p
    // points into; borrowed text belongs to someone else and stays valid.
    if (!IsBorrowed() && p >= text && p <= text + length_) {
        AssignSubstring(*this, static_cast<uint64_t>(p - text), length);
        return;
    }
    Reserve(length);
    char* target = Writable();
    std::memcpy(target, p, length);
    target[length] = 0;
    length_ = length;
}

void CShortString::AssignSubstring(const CShortString& source, uint64_t position, uint64_t count)
{
    if (position > source.length_) {
        position = source.length_;
    }
    if (count > source.length_ - position) {
        count = source.length_ - position;
    }
    // A tail of a borrowed text shares that text's terminator, so it can stay a view.
    if (source.IsBorrowed() && position + count == source.length_) {
        const char* view = source.text_.pointer + position;
        if (IsOwned()) {
            FreeBlock(text_.pointer);
        }
        text_.pointer = const_cast<char*>(view);
        flags_ = kBorrowed;
        capacity_ = length_ = count;
        return;
    }
    if (&source != this) {
        Reserve(count);
        char* target = Writable();
        std::memcpy(target, source.Text() + position, count);
        target[count] = 0;
        length_ = count;
        return;
    }
    // Trims in place: "abcdef" with position 1 and count 3 becomes "abcd", then "bcd".
    Erase(position + count, kAll);
    Erase(0, position);
}

void CShortString::Erase(uint64_t position, uint64_t count)
{
    if (position > length_) {
        position = length_;
    }
    // Truncation; EndBorrowed first, so the terminator goes into a private copy, never into the
    // borrowed bytes.
    if (count >= length_ - position) {
        EndBorrowed();
        Writable()[position] = 0;
        length_ = position;
        return;
    }
    if (count == 0) {
        return;
    }
    EndBorrowed();
    char* text = Writable();
    // "abcdef" with Erase(1, 2) moves "def" down to give "adef".
    std::memmove(text + position, text + position + count, length_ - position - count);
    length_ -= count;
    text[length_] = 0;
}

CShortString CShortString::Concatenate(const CShortString& a, const CShortString& b)
{
    CShortString result;
    result.Reserve(a.length_ + b.length_);
    result.AssignSubstring(a, 0, kAll);
    // A borrowed a leaves result as a view of a; this call turns it into a copy with room for b.
    result.Reserve(a.length_ + b.length_);
    char* text = result.Writable();
    std::memcpy(text + result.length_, b.Text(), b.length_);
    result.length_ += b.length_;
    text[result.length_] = 0;
    return result;
}

CShortString CShortString::Substring(const CShortString& source, uint64_t position, uint64_t count)
{
    CShortString result;
    if (position > source.length_) {
        position = source.length_;
    }
    if (count > source.length_ - position) {
        count = source.length_ - position;
    }
    // Assign copies into the fresh result, never leaving a view of a borrowed source.
    result.Assign(source.Text() + position, count);
    return result;
}
