# Keys and secrets of the deployment. Each is a cache variable with a
# development default; a release build overrides them on the command line.
# They reach the code only through the generated buildkeys.h.

# Service signing key (base64 of a 32-byte Ed25519 public key). Empty means:
# use the development key pair made in the build tree, whose private half
# signs the shipped default configuration and the test fixtures' bodies.
set(HALVOREN_SIGNING_PUBLIC_KEY "" CACHE STRING
    "Base64 Ed25519 public key of the service; empty for the development key")

# Salsa20 pair that enciphers the account secrets in the settings.
set(HALVOREN_SECRETS_NONCE "jj/OpjiT3H8=" CACHE STRING
    "Base64 8-byte nonce of the settings-secret cipher")
set(HALVOREN_SECRETS_KEY "RB1pWiooxPyiVkAvjIaATARKoE/m5lQigItBq/1IzWo=" CACHE STRING
    "Base64 32-byte key of the settings-secret cipher")

# Salsa20 pair of the shadowsocks passwords in config5.json.
set(HALVOREN_SHADOWSOCKS_NONCE "XSTy0yGYmMs=" CACHE STRING
    "Base64 8-byte nonce of the shadowsocks password cipher")
set(HALVOREN_SHADOWSOCKS_KEY "J+X5ioqr9kpbAvkCgrqLtLq7br9jM5Kj0Nz07YM8uZc=" CACHE STRING
    "Base64 32-byte key of the shadowsocks password cipher")

# Salsa20 pair of the stealth-proxy list.
set(HALVOREN_STEALTH_NONCE "Zp3LwQ8sNvE=" CACHE STRING
    "Base64 8-byte nonce of the stealth-proxy list cipher")
set(HALVOREN_STEALTH_KEY "R7tKpW2qLmN8vXz4YcB6dHs0uJf3gTe9aQo5iVr1MkU=" CACHE STRING
    "Base64 32-byte key of the stealth-proxy list cipher")

# The 51 bytes shared by the application and the helper tool for the caller
# proof, as 102 hexadecimal digits.
set(KALVIX_CALLER_SECRET
    "6b3eed0079e04db8abb1f2bc4ede94773682850fd4555d7760882e7d8f11f0bda61722b9a5bba3b9c9d267bd213eb733388887"
    CACHE STRING "Caller-proof secret shared by Brellwick and Kalvix (102 hex digits)")
string(LENGTH "${KALVIX_CALLER_SECRET}" _secret_length)
if(NOT _secret_length EQUAL 102 OR NOT KALVIX_CALLER_SECRET MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "KALVIX_CALLER_SECRET must be 102 hexadecimal digits")
endif()

# Shared with the account service: the fixed 16 characters mixed into the
# request key of the account configuration request.
set(HALVOREN_ACCOUNT_KEY_TEXT "Gd7puNmXq9ccG4Rw" CACHE STRING
    "16-character text of the account request key")
string(LENGTH "${HALVOREN_ACCOUNT_KEY_TEXT}" _account_key_length)
if(NOT _account_key_length EQUAL 16 OR NOT HALVOREN_ACCOUNT_KEY_TEXT MATCHES "^[-A-Za-z0-9!#$%&'()*+,./:;<=>?@^_`{|}~ ]+$")
    message(FATAL_ERROR "HALVOREN_ACCOUNT_KEY_TEXT must be 16 printable ASCII characters other than quotes and backslashes")
endif()

# Shared with the version service: hashed after the platform word into the
# version check's "X-CHECKSUM" header.
set(HALVOREN_VERSION_CHECKSUM_SALT "48c9cd7c94b2f97cc399f5113f7019f2d16a7056a26f8ca682aad37fbec55d70"
    CACHE STRING "Checksum salt of the version check (64 lowercase hex digits)")
# Shared with the announcement service: sent as the "key" field.
set(HALVOREN_ANNOUNCEMENT_API_KEY "884575e299cec19a36ce16b690e342ae7ddd67b610fb35cb0de1377cc8b7d0a8"
    CACHE STRING "Key of the announcement service (64 lowercase hex digits)")
foreach(_hex_setting HALVOREN_VERSION_CHECKSUM_SALT HALVOREN_ANNOUNCEMENT_API_KEY)
    if(NOT ${_hex_setting} MATCHES "^[0-9a-f]+$")
        message(FATAL_ERROR "${_hex_setting} must be 64 lowercase hexadecimal digits")
    endif()
    string(LENGTH "${${_hex_setting}}" _hex_length)
    if(NOT _hex_length EQUAL 64)
        message(FATAL_ERROR "${_hex_setting} must be 64 lowercase hexadecimal digits")
    endif()
endforeach()

# Development signing key pair, made once per build tree and never
# committed. The seed (private half) stays in the build tree.
set(HALVOREN_DEV_KEY_DIR "${CMAKE_BINARY_DIR}/keys")
set(HALVOREN_DEV_SIGNING_SEED "${HALVOREN_DEV_KEY_DIR}/dev-signing-seed.b64")
set(HALVOREN_DEV_SIGNING_PUBLIC "${HALVOREN_DEV_KEY_DIR}/dev-signing-public.b64")
if(NOT EXISTS "${HALVOREN_DEV_SIGNING_PUBLIC}")
    find_program(OPENSSL_PROGRAM openssl REQUIRED)
    file(MAKE_DIRECTORY "${HALVOREN_DEV_KEY_DIR}")
    set(_pem "${HALVOREN_DEV_KEY_DIR}/dev-signing.pem")
    execute_process(
        COMMAND sh -c "umask 077 && '${OPENSSL_PROGRAM}' genpkey -algorithm ed25519 -out '${_pem}' \
            && '${OPENSSL_PROGRAM}' pkey -in '${_pem}' -outform DER | tail -c 32 | base64 -w0 > '${HALVOREN_DEV_SIGNING_SEED}' \
            && '${OPENSSL_PROGRAM}' pkey -in '${_pem}' -pubout -outform DER | tail -c 32 | base64 -w0 > '${HALVOREN_DEV_SIGNING_PUBLIC}'"
        RESULT_VARIABLE _keygen_result)
    if(NOT _keygen_result EQUAL 0)
        message(FATAL_ERROR "Could not make the development signing key")
    endif()
endif()
file(READ "${HALVOREN_DEV_SIGNING_PUBLIC}" HALVOREN_DEV_SIGNING_PUBLIC_KEY)
string(STRIP "${HALVOREN_DEV_SIGNING_PUBLIC_KEY}" HALVOREN_DEV_SIGNING_PUBLIC_KEY)

if(HALVOREN_SIGNING_PUBLIC_KEY)
    set(HALVOREN_EFFECTIVE_SIGNING_KEY "${HALVOREN_SIGNING_PUBLIC_KEY}")
else()
    set(HALVOREN_EFFECTIVE_SIGNING_KEY "${HALVOREN_DEV_SIGNING_PUBLIC_KEY}")
endif()

configure_file("${CMAKE_SOURCE_DIR}/cmake/buildkeys.h.in"
               "${CMAKE_BINARY_DIR}/generated/buildkeys.h" @ONLY)
