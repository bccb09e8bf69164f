#include "open_model/content_hash.h"

#include <openssl/evp.h>

struct Content_Hash_State {
    EVP_MD_CTX* Context;
};

void Content_Hash_Deleter::operator()(Content_Hash_State* state) const {
    EVP_MD_CTX_free(state->Context);
    delete state;
}

void Reset(Content_Hash& hash) {
    if (!hash.State) {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        if (context != nullptr) hash.State.reset(new Content_Hash_State{context});
    }
    hash.Failed = !hash.State || EVP_DigestInit_ex(hash.State->Context, EVP_sha256(), nullptr) != 1;
}

void Add(Content_Hash& hash, const char* data, std::size_t bytes) {
    if (hash.Failed || !hash.State) return;
    hash.Failed = EVP_DigestUpdate(hash.State->Context, data, bytes) != 1;
}

QByteArray Hex_Digest(Content_Hash& hash) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool done = !hash.Failed && hash.State && EVP_DigestFinal_ex(hash.State->Context, digest, &length) == 1;
    hash.Failed = true;  // spent until the next Reset
    if (!done) return {};
    return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}
