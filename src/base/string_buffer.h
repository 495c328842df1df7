// Growable, zero-terminated text buffers: CStringBufferA, and TStringBufferA<N> with N
// bytes of inline storage, so that short names need no heap block. A buffer that cannot
// grow fails: it drops its text and every later addition, and says so through Failed(),
// so that no part of a text is ever taken for the whole. Whoever builds a text checks
// Failed() once it is complete.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The text every empty, storage-less buffer points at. Only ever written with 0.
extern char gEmptyStringA[1];

class CStringBufferA {
public:
    CStringBufferA() = default;
    CStringBufferA(const CStringBufferA&) = delete;
    CStringBufferA& operator=(const CStringBufferA&) = delete;
    virtual ~CStringBufferA();

    // Makes room for n bytes, terminator included. Never shrinks; keeps the text. Heap
    // capacities are multiples of 256 and grow at least by half once past 256. False when
    // the storage cannot be had: the buffer has then failed.
    virtual bool Reserve(uint64_t n);
    // Empties the text; with release the storage is freed as well and a failed buffer
    // can be used again.
    virtual void Clear(bool release);
    // Whether the buffer could not grow since it was made or last released.
    bool Failed() const { return failed_; }

    const char* Data() const { return data_; }
    char* Data() { return data_; }
    uint64_t Length() const { return length_; }
    uint64_t Capacity() const { return capacity_; }
    bool IsEmpty() const { return length_ == 0; }

    // Replaces the text by s (null empties it, keeping the storage).
    const char* Assign(const char* s);
    // Replaces the text by at most max bytes of s.
    const char* Assign(const char* s, uint64_t max);
    // Appends s; returns the new length.
    uint64_t Append(const char* s);
    // Appends count bytes of s (which need not be terminated); returns the new length.
    uint64_t Append(const char* s, uint64_t count)
    {
        // Room for the bytes and the terminator: no growth, so s stays valid even when
        // it is this buffer's own text.
        if (count < capacity_ - length_) {
            std::memmove(data_ + length_, s, count);
            length_ += count;
            data_[length_] = 0;
            return length_;
        }
        return AppendGrowing(s, count);
    }
    uint64_t AppendChar(char c)
    {
        if (length_ + 1 < capacity_) {
            data_[length_++] = c;
            data_[length_] = 0;
            return length_;
        }
        return AppendGrowing(&c, 1);
    }
    // Replaces the text by printf-style formatted text; returns its length.
    uint64_t Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    uint64_t FormatV(const char* format, va_list args);
    // Appends printf-style formatted text; returns the new length.
    uint64_t AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    uint64_t AppendFormatV(const char* format, va_list args);
    // Appends the code point c as UTF-8 (nothing for 0 or above 0x10FFFF).
    uint64_t AppendCodePoint(int32_t c);
    // Exchanges the texts, storage and failed state of two buffers, neither of them
    // holding its text in inline storage (so two plain CStringBufferA always qualify).
    void SwapStorage(CStringBufferA& other)
    {
        char* data = data_;
        uint64_t capacity = capacity_;
        uint64_t length = length_;
        bool failed = failed_;
        data_ = other.data_;
        capacity_ = other.capacity_;
        length_ = other.length_;
        failed_ = other.failed_;
        other.data_ = data;
        other.capacity_ = capacity;
        other.length_ = length;
        other.failed_ = failed;
    }
    // Sets the length after the caller wrote into the storage (reserved, or a shorter
    // length); writes the terminator. A failed buffer stays empty.
    void SetLength(uint64_t length)
    {
        if (failed_) {
            return;
        }
        length_ = length;
        data_[length] = 0;
    }

protected:
    // Append when the bytes may not fit.
    uint64_t AppendGrowing(const char* s, uint64_t count);
    // Grows a heap (or shared-empty) buffer to hold n bytes; false when it failed.
    bool ReserveHeap(uint64_t n);
    // Drops the text and the storage and marks the buffer failed; gives false.
    bool Fail();
    bool OwnsHeapBlock() const { return data_ != gEmptyStringA && !IsInline(); }
    virtual bool IsInline() const { return false; }

    char* data_ = gEmptyStringA;
    uint64_t capacity_ = 0;
    uint64_t length_ = 0;
    bool failed_ = false;
};

template <int N>
class TStringBufferA : public CStringBufferA {
public:
    TStringBufferA() = default;
    TStringBufferA(TStringBufferA&& source) noexcept { TakeFrom(source); }
    TStringBufferA& operator=(TStringBufferA&& source) noexcept
    {
        if (this != &source) {
            Clear(true);
            TakeFrom(source);
        }
        return *this;
    }
    ~TStringBufferA() override
    {
        if (data_ == inline_) {
            data_ = gEmptyStringA;
            capacity_ = 0;
            length_ = 0;
        }
    }

    bool Reserve(uint64_t n) override
    {
        if (failed_) {
            return false;
        }
        if (n <= static_cast<uint64_t>(N)) {
            if (data_ == inline_ || data_ == gEmptyStringA) {
                if (data_ == gEmptyStringA) {
                    data_ = inline_;
                    inline_[0] = 0;
                    length_ = 0;
                } else if (length_ == 0) {
                    inline_[0] = 0;
                }
                if (n > capacity_) {
                    capacity_ = n;
                }
                return true;
            }
            return CStringBufferA::Reserve(n);
        }
        if (data_ == inline_) {
            // The text moves out of the inline storage: the heap block starts empty (it
            // must not copy a length's worth from the shared empty text) and the inline
            // bytes are copied over after.
            uint64_t length = length_;
            data_ = gEmptyStringA;
            capacity_ = 0;
            length_ = 0;
            if (!ReserveHeap(n)) {
                return false;
            }
            for (uint64_t i = 0; i < length; ++i) {
                data_[i] = inline_[i];
            }
            data_[length] = 0;
            length_ = length;
            return true;
        }
        return CStringBufferA::Reserve(n);
    }

    void Clear(bool release) override
    {
        if (data_ == inline_) {
            data_ = gEmptyStringA;
            capacity_ = 0;
            length_ = 0;
            failed_ = failed_ && !release;
            return;
        }
        CStringBufferA::Clear(release);
    }

protected:
    bool IsInline() const override { return data_ == inline_; }

private:
    void TakeFrom(TStringBufferA& source)
    {
        if (source.data_ == source.inline_) {
            for (int i = 0; i < N; ++i) {
                inline_[i] = source.inline_[i];
            }
            data_ = inline_;
        } else {
            data_ = source.data_;
        }
        capacity_ = source.capacity_;
        length_ = source.length_;
        failed_ = source.failed_;
        source.data_ = gEmptyStringA;
        source.capacity_ = 0;
        source.length_ = 0;
        source.failed_ = false;
    }

    char inline_[N];
};

// Text that lives in memory the buffer does not own (a mapped file), read in place: the
// byte after the text must be a zero and stay readable. Meant to be read through a const
// reference; a change (Reserve, an append) first copies the text into a block of its own,
// so the borrowed bytes are never written.
class CBorrowedTextA final : public CStringBufferA {
public:
    CBorrowedTextA() = default;
    ~CBorrowedTextA() override { Forget(); }

    // Borrows text[0, length); the previous content is dropped.
    void Borrow(const char* text, uint64_t length)
    {
        Clear(true);
        data_ = const_cast<char*>(text);
        // No room beyond the text: every write goes through Reserve first.
        capacity_ = length;
        length_ = length;
        borrowed_ = true;
    }

    bool Reserve(uint64_t n) override
    {
        if (!borrowed_) {
            return CStringBufferA::Reserve(n);
        }
        const char* text = data_;
        uint64_t length = length_;
        Forget();
        if (!CStringBufferA::Reserve(n > length + 1 ? n : length + 1)) {
            return false;
        }
        std::memcpy(data_, text, length);
        SetLength(length);
        return true;
    }

    void Clear(bool release) override
    {
        if (borrowed_) {
            Forget();
            return;
        }
        CStringBufferA::Clear(release);
    }

protected:
    bool IsInline() const override { return borrowed_; }

private:
    void Forget()
    {
        if (borrowed_) {
            data_ = gEmptyStringA;
            capacity_ = 0;
            length_ = 0;
            borrowed_ = false;
        }
    }

    bool borrowed_ = false;
};
