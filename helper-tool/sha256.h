#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// SHA-256 as FIPS 180-4 defines it, in its streaming form.
class SHA256
{
public:
    static constexpr size_t DigestSize = 32;
    static constexpr size_t BlockSize = 64;

    SHA256();
    ~SHA256();

    void init();
    void update(const unsigned char* data, size_t length);
    void final(unsigned char digest[DigestSize]);

private:
    // Hashes `count` whole blocks.
    void transform(const unsigned char* blocks, size_t count);

    uint32_t m_state[8];
    unsigned char m_buffer[BlockSize];
    size_t m_buffered;
    uint64_t m_totalLength;
};

// The digest of the bytes as 64 lower-case hexadecimal characters.
std::string sha256(const std::vector<unsigned char>& data);
