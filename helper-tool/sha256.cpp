/*
 * Hashes a message of any length in pieces. update() folds whole 64-byte blocks into the eight
 * state words through transform() and keeps the rest in m_buffer, so m_buffered stays below 64
 * between calls. final() sends its padding through update() too, writes the state out as the
 * digest and starts afresh, which leaves the object ready for another message. The free function
 * at the end does one complete run and returns the digest as hexadecimal text.
 */
#include "helper-tool/sha256.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

// `bits` must lie between 1 and 31, since a shift by 32 is undefined for a 32-bit value. The
// constants passed here run from 2 to 25.
inline uint32_t rotateRight(uint32_t value, unsigned bits)
{
    return (value >> bits) | (value << (32 - bits));
}

} // namespace

SHA256::SHA256()
{
    init();
}

SHA256::~SHA256()
{
    // The input may hold the caller-proof secret. A plain memset of an object
    // about to die is a dead store the compiler drops.
    ::explicit_bzero(m_buffer, sizeof m_buffer);
}

void SHA256::init()
{
    m_state[0] = 0x6a09e667;
    m_state[1] = 0xbb67ae85;
    m_state[2] = 0x3c6ef372;
    m_state[3] = 0xa54ff53a;
    m_state[4] = 0x510e527f;
    m_state[5] = 0x9b05688c;
    m_state[6] = 0x1f83d9ab;
    m_state[7] = 0x5be0cd19;
    m_buffered = 0;
    m_totalLength = 0;
}

void SHA256::transform(const unsigned char* blocks, size_t count)
{
    for (size_t block = 0; block < count; ++block) {
        const unsigned char* data = blocks + block * BlockSize;
        uint32_t w[64];
        // The words are read most significant byte first on any host: 61 62 63 80 gives
        // 0x61626380. Each byte is widened before its shift, because as a plain int a byte of 0x80
        // or more shifted by 24 would reach the sign bit.
        for (int i = 0; i < 16; ++i) {
            w[i] = (uint32_t(data[4 * i]) << 24) | (uint32_t(data[4 * i + 1]) << 16)
                | (uint32_t(data[4 * i + 2]) << 8) | uint32_t(data[4 * i + 3]);
        }
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 =
                rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 =
                rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
            // The sums here and in the rounds wrap modulo 2^32, as the algorithm requires, so the
            // words must stay unsigned and exactly 32 bits wide.
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
        uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
            const uint32_t choose = (e & f) ^ (~e & g);
            const uint32_t t1 = h + s1 + choose + RoundConstants[i] + w[i];
            const uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
            const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const uint32_t t2 = s0 + majority;
            // The order matters: each variable takes its neighbour's old value before that
            // neighbour is overwritten, and `a` comes last because `b` still needs it.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding to the old state, instead of replacing it, makes the digest depend on every
        // earlier block.
        m_state[0] += a;
        m_state[1] += b;
        m_state[2] += c;
        m_state[3] += d;
        m_state[4] += e;
        m_state[5] += f;
        m_state[6] += g;
        m_state[7] += h;
        ::explicit_bzero(w, sizeof w);
    }
}

void SHA256::update(const unsigned char* data, size_t length)
{
    m_totalLength += length;
    if (m_buffered > 0) {
        // Tops up a block left unfinished by an earlier call. With 60 bytes buffered and 10
        // arriving, 4 complete the block and the other 6 are buffered below.
        const size_t take = std::min(length, BlockSize - m_buffered);
        std::memcpy(m_buffer + m_buffered, data, take);
        m_buffered += take;
        data += take;
        length -= take;
        // The input is used up here. Going on would reach the last lines, which set m_buffered to
        // the remaining length, 0, and lose what is held.
        if (m_buffered < BlockSize)
            return;
        transform(m_buffer, 1);
        m_buffered = 0;
    }
    // Whole blocks are hashed straight from the caller's memory; at most 63 bytes are left to
    // copy.
    const size_t whole = length / BlockSize;
    transform(data, whole);
    data += whole * BlockSize;
    length -= whole * BlockSize;
    std::memcpy(m_buffer, data, length);
    m_buffered = length;
}

void SHA256::final(unsigned char digest[DigestSize])
{
    // Taken before the padding goes through update(), which would count it in m_totalLength.
    const uint64_t bitLength = m_totalLength * 8;
    unsigned char padding[BlockSize * 2] = {0x80};
    // Pads to 56 bytes modulo 64, leaving 8 for the length. At least one byte is added, so the
    // 0x80 mark has room: 3 buffered bytes take 53, 55 take 1, and 56 take 64, running into a
    // second block.
    const size_t padLength =
        (m_buffered < 56 ? 56 - m_buffered : 120 - m_buffered);
    unsigned char lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<unsigned char>(bitLength >> (56 - 8 * i));
    update(padding, padLength);
    // These 8 bytes complete the last block, so the state read below includes everything.
    update(lengthBytes, 8);
    for (int i = 0; i < 8; ++i) {
        digest[4 * i] = static_cast<unsigned char>(m_state[i] >> 24);
        digest[4 * i + 1] = static_cast<unsigned char>(m_state[i] >> 16);
        digest[4 * i + 2] = static_cast<unsigned char>(m_state[i] >> 8);
        digest[4 * i + 3] = static_cast<unsigned char>(m_state[i]);
    }
    init();
}

std::string sha256(const std::vector<unsigned char>& data)
{
    SHA256 hash;
    hash.update(data.data(), data.size());
    unsigned char digest[SHA256::DigestSize];
    hash.final(digest);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * SHA256::DigestSize);
    for (unsigned char byte : digest) {
        text.push_back(hex[byte >> 4]);
        text.push_back(hex[byte & 0x0f]);
    }
    return text;
}
