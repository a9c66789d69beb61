/*
 * Parses a JSON text into a document while counting how deeply it nests. parseJson() checks the
 * size first, then lets the reader send its events through DepthLimited, which forwards them to
 * the document and breaks off when the limit is passed. The document takes a value only when the
 * whole parse succeeded.
 */
#include "core/ServerReply.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "Log.h"

namespace {

// Hands every parse event on to the document, and stops the parse at the first array or object
// nested deeper than the limit.
class DepthLimited {
public:
    explicit DepthLimited(rapidjson::Document& target) : _target(target) {}
    bool tooDeep() const { return _tooDeep; }

    bool Null() { return _target.Null(); }
    bool Bool(bool b) { return _target.Bool(b); }
    bool Int(int i) { return _target.Int(i); }
    bool Uint(unsigned i) { return _target.Uint(i); }
    bool Int64(int64_t i) { return _target.Int64(i); }
    bool Uint64(uint64_t i) { return _target.Uint64(i); }
    bool Double(double d) { return _target.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return _target.RawNumber(s, n, copy); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return _target.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return _target.Key(s, n, copy); }
    // The depth is checked first, so a refused level does not reach the document.
    bool StartObject() { return enter() && _target.StartObject(); }
    bool EndObject(rapidjson::SizeType members) {
        --_depth;
        return _target.EndObject(members);
    }
    bool StartArray() { return enter() && _target.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) {
        --_depth;
        return _target.EndArray(elements);
    }

private:
    // Depths 1 to 16 pass and the 17th open bracket is refused; returning false makes the reader
    // stop with an error. EndObject() and EndArray() step back, so siblings do not add up.
    bool enter() {
        if (++_depth <= ServerReply::kMaxJsonDepth) return true;
        _tooDeep = true;
        return false;
    }

    rapidjson::Document& _target;
    int _depth = 0;
    bool _tooDeep = false;
};

} // namespace

bool ServerReply::parseJson(const std::string& body, rapidjson::Document* doc, const char* what) {
    // Cleared before any check, so a refused body cannot leave the values of an earlier parse
    // behind.
    doc->SetNull();
    if (body.size() > kMaxJsonBytes) {
        eng::log("%s reply refused: %zu bytes, more than %zu", what, body.size(), kMaxJsonBytes);
        return false;
    }
    bool parsed = false;
    bool tooDeep = false;
    auto generate = [&](rapidjson::Document& target) {
        // The stream is bounded by the length and needs no closing zero byte. The encoded stream
        // around it skips a UTF-8 byte order mark.
        rapidjson::MemoryStream bytes(body.data(), body.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytes);
        DepthLimited handler(target);
        rapidjson::Reader reader;
        parsed = !reader.Parse<rapidjson::kParseIterativeFlag>(in, handler).IsError();
        tooDeep = handler.tooDeep();
        return parsed;
    };
    // Populate() moves the finished value into the document only if generate returns true; after a
    // failure the null set above remains.
    doc->Populate(generate);
    if (tooDeep) eng::log("%s reply refused: nested deeper than %d", what, kMaxJsonDepth);
    return parsed;
}
