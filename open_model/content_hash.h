#pragma once
// A file's content hash, as the import cache keys its entries: SHA-256 from the system's crypto
// library, which uses the processor's SHA instructions where there are any (about seven times
// the speed of Qt's own here, on a file the size of a million-triangle model). The digest is the
// same as any SHA-256, so the keys and hash memos that earlier runs wrote stay valid.
//   Content_Hash hash;  Reset(hash);  Add(hash, data, bytes) ...;  Hex_Digest(hash)
//   Hex_Digest(hash)   lower-case hex, and the hash is spent until the next Reset; empty when the
//                      library could not hash (out of memory), which callers take as unreadable
// Errors: none thrown; a failure shows as the empty digest.

#include <QByteArray>
#include <cstddef>
#include <memory>

struct Content_Hash_State;
struct Content_Hash_Deleter {
    void operator()(Content_Hash_State* state) const;
};

struct Content_Hash {
    std::unique_ptr<Content_Hash_State, Content_Hash_Deleter> State;
    bool Failed = false;  // a step failed since the last Reset: the digest is empty
};

void Reset(Content_Hash& hash);
void Add(Content_Hash& hash, const char* data, std::size_t bytes);
QByteArray Hex_Digest(Content_Hash& hash);
