// Wiping secrets (decrypted texts, plain CSV contents) from memory before it is freed.
#pragma once

#include <openssl/crypto.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// An allocator that wipes every block before it goes back to the heap, so that a buffer
// that grows, or a container of strings whose short texts live inside its own buffer,
// leaves no copy of its contents behind.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept {
        OPENSSL_cleanse(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

// A string for clear text: every buffer it ever had is wiped when it is given back.
using SecretString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

inline bool operator==(const SecretString& a, const std::string& b) noexcept {
    return std::string_view(a) == std::string_view(b);
}

// Overwrites every byte the string holds, spare capacity included, and empties it.
template <class Alloc>
inline void wipe(std::basic_string<char, std::char_traits<char>, Alloc>& s) noexcept {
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
