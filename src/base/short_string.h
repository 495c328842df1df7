// CShortString: a zero-terminated string with three modes: inline (up to 14 characters in
// the object), owned (a heap block of capacity + 1 bytes) and borrowed (a view of text
// that belongs to someone else and must outlive the view).
#pragma once

#include <cstdint>

class CShortString {
public:
    static constexpr uint64_t kAll = UINT64_MAX;

    CShortString() { Reset(); }
    // A borrowed view of s.
    explicit CShortString(const char* s);
    CShortString(const CShortString&) = delete;
    CShortString& operator=(const CShortString&) = delete;
    CShortString(CShortString&& s) noexcept;
    CShortString& operator=(CShortString&& s) noexcept;
    ~CShortString() { Release(); }

    const char* Text() const { return flags_ == 0 ? text_.bytes : text_.pointer; }
    uint64_t Length() const { return length_; }
    uint64_t Capacity() const { return capacity_; }
    bool IsBorrowed() const { return (flags_ & kBorrowed) != 0; }
    bool IsOwned() const { return (flags_ & kOwned) != 0; }
    bool IsInline() const { return flags_ == 0; }

    // Room for n characters; a borrowed view becomes a private copy.
    void Reserve(uint64_t n);
    void Assign(const char* p, uint64_t length);
    void AssignSubstring(const CShortString& source, uint64_t position, uint64_t count);
    void Erase(uint64_t position, uint64_t count);
    // Frees an owned block; back to empty inline.
    void Release();

    static CShortString Concatenate(const CShortString& a, const CShortString& b);
    static CShortString Substring(const CShortString& source, uint64_t position, uint64_t count);

private:
    static constexpr uint64_t kBorrowed = 1;
    static constexpr uint64_t kOwned = 2;

    void Reset();
    char* Writable() { return flags_ == 0 ? text_.bytes : text_.pointer; }
    void EndBorrowed();

    union {
        char bytes[16];
        char* pointer;
    } text_;
    uint64_t flags_;
    uint64_t capacity_;
    uint64_t length_;
};
