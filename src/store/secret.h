// Wiping secrets (decrypted texts, plain CSV contents) from memory before it is freed.
#pragma once

#include <openssl/crypto.h>

#include <string>

// Overwrites every byte the string holds, spare capacity included, and empties it.
inline void wipe(std::string& s) noexcept {
    s.resize(s.capacity());
    OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

// Runs `f` when the scope ends, however it ends (for wiping on every way out).
template <class F>
struct OnExit {
    F f;
    ~OnExit() { f(); }
};
template <class F>
OnExit(F) -> OnExit<F>;
