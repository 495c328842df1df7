// genbin's conversion loop, on one thread or with parts of the text read on others.
#include "text/text_to_objects.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/hash_map.h"

namespace {

// How many parts each thread may read ahead of the part being joined: their bits wait in
// memory until then.
constexpr uint64_t kPartsAheadPerThread = 2;
// A part's bits start in a block at least this large, and as large as the part's text,
// which its bits seldom exceed: zero until written, so the pages never filled cost
// nothing, and the bits are seldom copied to a larger block.
constexpr uint64_t kPartImageSize = uint64_t{256} << 10;

// "(line) Error: ..." for an object that could not be serialized: where it starts in the
// text, its ID and type, the field and why.
void DescribeSerializeFailure(CStringBufferA& out, const CValueNode& object, const CTypeDatabase& typeDatabase,
                              uint64_t line, const CSerializeFailure& failure)
{
    const CCompositeType* type = typeDatabase.Find(object.typeHash);
    out.AppendFormat("(%u) Error: Failed to serialize object %u of type %s", static_cast<uint32_t>(line),
                     object.ObjectId(), type != nullptr ? type->name.Data() : "?");
    if (failure.field != nullptr) {
        out.AppendFormat(", field %s::%s", failure.type->name.Data(), failure.field->name.Data());
    }
    out.AppendFormat(": %s.\n", failure.reason != nullptr ? failure.reason : "it cannot be written");
}

// The first place at or after from, before end, just after a "}" that starts a line of
// the text that starts at text; null when there is none.
const char* FindPartStart(const char* text, const char* from, const char* end)
{
    for (const char* p = from; p < end; ++p) {
        p = static_cast<const char*>(std::memchr(p, '}', static_cast<size_t>(end - p)));
        if (p == nullptr) {
            return nullptr;
        }
        if (p > text && p[-1] == '\n') {
            return p + 1;
        }
    }
    return nullptr;
}

}  // namespace

struct CTextToObjects::CPart {
    const char* start = nullptr;
    // Where the next part starts (the text's end for the last).
    const char* limit = nullptr;
    // What the part's thread made of it, complete once done is set: the objects it read
    // from start on, up to just after the "}" of the last (start when none), the line
    // feeds passed, their bits, IDs and types (each type at its first object).
    const char* stop = nullptr;
    uint64_t lines = 0;
    uint64_t objects = 0;
    std::unique_ptr<CObjectFileWriter> writer;
    TArray<uint64_t> found;
    TArray<uint32_t> types;
    // Set under the parts' lock.
    bool done = false;
    // The reading on the calling thread went past the part's start: it is of no use.
    std::atomic<bool> passed{false};
};

// The parts of a text and the threads that read them, each part read once, in order of
// their starts, never more than a few parts ahead of the one the calling thread waits for.
class CTextToObjects::CParts {
public:
    CParts(const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap, const char* begin, const char* end,
           uint64_t partSize)
        : typeDatabase_(typeDatabase), builtinTypeMap_(builtinTypeMap), end_(end)
    {
        const char* start = begin;
        while (start != nullptr) {
            auto part = std::make_unique<CPart>();
            part->start = start;
            const uint64_t left = static_cast<uint64_t>(end - start);
            const char* next = left > partSize ? FindPartStart(begin, start + partSize, end) : nullptr;
            part->limit = next != nullptr ? next : end;
            if (!parts_.Append(std::move(part))) {
                parts_.Clear();
                return;
            }
            start = next;
        }
    }

    ~CParts()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread* thread : threads_) {
            thread->join();
            delete thread;
        }
    }

    uint64_t Count() const { return parts_.Count(); }
    const char* Start(uint64_t i) const { return parts_[i]->start; }

    // Starts up to jobs threads; false when none could be had.
    bool Begin(unsigned jobs)
    {
        const uint64_t wanted = jobs < parts_.Count() ? jobs : parts_.Count();
        ahead_ = kPartsAheadPerThread * wanted;
        threads_.Reserve(wanted);
        for (uint64_t i = 0; i < wanted; ++i) {
            try {
                threads_.Append(new std::thread([this] { Work(); }));
            } catch (const std::system_error&) {
                break;
            }
        }
        return threads_.Count() != 0;
    }

    // Part i once read; the parts before it must have been passed.
    const CPart& Wait(uint64_t i)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return parts_[i]->done; });
        return *parts_[i];
    }

    // The parts before i are of no further use: their memory goes, and the threads may
    // read further ahead.
    void Pass(uint64_t i)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (; joined_ < i; ++joined_) {
                CPart& part = *parts_[joined_];
                part.passed = true;
                if (part.done) {
                    // A writer that held bits keeps its block for a later part (a spare
                    // that cannot be kept goes).
                    if (part.writer != nullptr && !part.writer->Failed() && spareWriters_.Count() < ahead_) {
                        spareWriters_.Append(std::move(part.writer));
                    }
                    part.writer.reset();
                    part.found.Release();
                    part.types.Release();
                }
            }
        }
        changed_.notify_all();
    }

private:
    void Work()
    {
        // Plans and buffers of its own: the direct path changes them as it reads.
        CDirectObjectParser direct(typeDatabase_, builtinTypeMap_);
        for (;;) {
            uint64_t i = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || next_ >= parts_.Count() || next_ < joined_ + ahead_; });
                if (stop_ || next_ >= parts_.Count()) {
                    return;
                }
                i = next_++;
            }
            Read(direct, *parts_[i]);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                parts_[i]->done = true;
            }
            changed_.notify_all();
        }
    }

    // The objects the direct path takes from the part's start on, up to the first it
    // gives back or the first that starts at or after the next part's start.
    void Read(CDirectObjectParser& direct, CPart& part)
    {
        part.stop = part.start;
        if (part.passed) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (spareWriters_.Count() != 0) {
                part.writer = std::move(spareWriters_[spareWriters_.Count() - 1]);
                spareWriters_.Resize(spareWriters_.Count() - 1);
            }
        }
        if (part.writer != nullptr) {
            part.writer->DropObjects();
        } else {
            const uint64_t textSize = static_cast<uint64_t>(part.limit - part.start);
            part.writer = std::make_unique<CObjectFileWriter>(typeDatabase_, builtinTypeMap_,
                                                              textSize > kPartImageSize ? textSize : kPartImageSize);
        }
        THashMap<uint8_t> seen;
        const char* position = part.start;
        uint64_t lines = 0;
        uint64_t objects = 0;
        while (position < part.limit && !part.passed && !stop_) {
            const char* next = position;
            uint64_t passed = 0;
            uint32_t id = 0;
            uint32_t typeHash = 0;
            if (!direct.Next(&next, end_, &passed, *part.writer, &id, &typeHash)) {
                break;
            }
            bool recorded = part.found.Append(uint64_t{id} << 32 | typeHash);
            if (recorded && seen.Find(typeHash) == nullptr) {
                uint8_t* mark = seen.FindOrInsert(typeHash);
                recorded = mark != nullptr && part.types.Append(typeHash);
            }
            if (!recorded) {
                // Out of memory: nothing of the part is used, the calling thread reads it.
                objects = 0;
                break;
            }
            position = next;
            lines += passed;
            ++objects;
        }
        if (objects != 0) {
            part.stop = position;
            part.lines = lines;
            part.objects = objects;
        }
    }

    const CTypeDatabase& typeDatabase_;
    const CBuiltinTypeMap& builtinTypeMap_;
    const char* const end_;
    TArray<std::unique_ptr<CPart>> parts_;
    // Writers of parts passed, for parts still to read: their pages are mapped already.
    TArray<std::unique_ptr<CObjectFileWriter>> spareWriters_;
    TArray<std::thread*> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Under the lock: the next part to read, the first part not yet passed, how far
    // beyond it parts may be read.
    uint64_t next_ = 0;
    uint64_t joined_ = 0;
    uint64_t ahead_ = 0;
    std::atomic<bool> stop_{false};
};

CTextToObjects::CTextToObjects(const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                               const CStringBufferA& text, CObjectFileWriter& image, bool direct)
    : typeDatabase_(typeDatabase),
      builtinTypeMap_(builtinTypeMap),
      image_(image),
      parser_(typeDatabase, builtinTypeMap, text),
      direct_(typeDatabase, builtinTypeMap),
      tryDirect_(direct)
{
}

void CTextToObjects::Report()
{
    if (progress_ != nullptr) {
        progress_(progressContext_, parser_.Position(), warnings_);
    }
}

EParseStep CTextToObjects::Step()
{
    uint32_t id = 0;
    uint32_t typeHash = 0;
    if (tryDirect_ && serialized_ && direct_.Next(parser_, image_, &id, &typeHash)) {
        serialized_ = found_.Append(uint64_t{id} << 32 | typeHash);
        ++directObjects_;
        Report();
        return EParseStep::kObject;
    }
    EParseStep parsed = parser_.Next(objects_, parseMessage_);
    if (parsed != EParseStep::kObject) {
        return parsed;
    }
    for (uint64_t i = 0; i < objects_.Count() && serialized_; ++i) {
        serialized_ = found_.Append(uint64_t{objects_[i]->ObjectId()} << 32 | objects_[i]->typeHash);
        if (serialized_ && !image_.Add(*objects_[i])) {
            serialized_ = false;
            DescribeSerializeFailure(serializeMessage_, *objects_[i], typeDatabase_, parser_.ObjectLines()[i],
                                     image_.Failure());
        }
    }
    objects_.Clear();
    parser_.TakeWarnings(warnings_);
    Report();
    return EParseStep::kObject;
}

bool CTextToObjects::Join(const CPart& part)
{
    // The objects have been read without a warning or an error: passing over them is
    // what parsing them would do to the parser.
    parser_.SkipRead(part.stop, part.lines);
    directObjects_ += part.objects;
    ++joinedParts_;
    if (!image_.AppendObjects(*part.writer)) {
        return false;
    }
    // One thread enters each object's types in turn; entering each type at its first
    // object leaves the same types in the same order.
    for (uint32_t typeHash : part.types) {
        if (!image_.EnterTypes(typeHash)) {
            return false;
        }
    }
    for (uint64_t pair : part.found) {
        if (!found_.Append(pair)) {
            return false;
        }
    }
    return true;
}

EParseStep CTextToObjects::Run(unsigned jobs, uint64_t partSize)
{
    std::unique_ptr<CParts> parts;
    if (jobs > 1 && tryDirect_ && parser_.Reading()) {
        if (partSize == 0) {
            partSize = static_cast<uint64_t>(parser_.End() - parser_.Position()) / (jobs * kPartsPerThread);
            partSize = partSize < kMinPartSize ? kMinPartSize : (partSize > kMaxPartSize ? kMaxPartSize : partSize);
        }
        parts = std::make_unique<CParts>(typeDatabase_, builtinTypeMap_, parser_.Position(), parser_.End(), partSize);
        if (parts->Count() < 2 || !parts->Begin(jobs)) {
            parts.reset();
        }
    }
    // The next part that may still be joined.
    uint64_t next = 0;
    EParseStep step;
    for (;;) {
        if (parts != nullptr && !serialized_) {
            // Only parsing is left to do.
            parts.reset();
        }
        if (parts != nullptr) {
            const char* position = parser_.Position();
            uint64_t first = next;
            while (next < parts->Count() && parts->Start(next) < position) {
                ++next;
            }
            if (next != first) {
                parts->Pass(next);
            }
            if (next < parts->Count() && parts->Start(next) == position && parser_.Reading()) {
                const CPart& part = parts->Wait(next);
                if (part.objects != 0) {
                    serialized_ = Join(part);
                    Report();
                }
                parts->Pass(++next);
                continue;
            }
        }
        if ((step = Step()) != EParseStep::kObject) {
            break;
        }
    }
    return step;
}
