// Stands in for the generated buildkeys.h in the one test that reads
// config5.json with a misconfigured shadowsocks pair: a 7-byte nonce and a
// 3-byte key, which the cipher refuses. Not a key of any deployment.
#pragma once

#define HALVOREN_SHADOWSOCKS_NONCE_B64 "AAAAAAAAAA=="
#define HALVOREN_SHADOWSOCKS_KEY_B64 "AAAA"
