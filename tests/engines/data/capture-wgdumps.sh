#!/bin/sh
# Captures the wg dumps that tst_wireguardparser reads, from the real
# wireguard-go and wg. Run once as root; the output files are committed.
#
#   tests/engines/data/capture-wgdumps.sh [output directory]
#
# Everything happens in network namespaces made here and in a private mount
# namespace with its own /run/wireguard, so the host's interfaces and
# wireguard-go's control sockets are never touched. The keys are made for
# these files and serve nothing else.
set -eu

out=$(cd "${1:-$(dirname "$0")}" && pwd)

if [ "${CAPTURE_INNER:-}" != 1 ]; then
    [ "$(id -u)" -eq 0 ] || { echo "capture-wgdumps: needs root" >&2; exit 1; }
    CAPTURE_INNER=1 exec unshare --mount --propagation private "$0" "$out"
fi

mount -t tmpfs -o mode=0700 halvoren-wg /run/wireguard 2>/dev/null ||
    { mkdir -p /run/wireguard && mount -t tmpfs -o mode=0700 halvoren-wg /run/wireguard; }

client=wgcap-c$$
server=wgcap-s$$
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    ip netns del "$client" 2>/dev/null || true
    ip netns del "$server" 2>/dev/null || true
}
trap cleanup EXIT INT TERM

ip netns add "$client"
ip netns add "$server"
ip -n "$client" link set lo up
ip -n "$server" link set lo up
ip link add wgcap-a$$ netns "$client" type veth peer name wgcap-b$$ netns "$server"
ip -n "$client" addr add 10.203.0.1/24 dev wgcap-a$$
ip -n "$server" addr add 10.203.0.2/24 dev wgcap-b$$
ip -n "$client" link set wgcap-a$$ up
ip -n "$server" link set wgcap-b$$ up

# wireguard-go in the foreground, so this script can end it.
start() { # namespace interface
    ip netns exec "$1" wireguard-go -f "$2" >/dev/null 2>&1 &
    pids="$pids $!"
    i=0
    while [ ! -S "/run/wireguard/$2.sock" ]; do
        i=$((i + 1))
        [ $i -lt 200 ] || { echo "capture-wgdumps: $2 did not start" >&2; exit 1; }
        sleep 0.05
    done
}

umask 077
keys=$(mktemp -d)
for name in client server peer1 peer2 peer3; do
    wg genkey >"$keys/$name"
    wg pubkey <"$keys/$name" >"$keys/$name.pub"
done
wg genpsk >"$keys/psk"

dump() { # namespace interface file
    ip netns exec "$1" wg show "$2" dump >"$out/$3"
}

start "$client" utun705
ip netns exec "$client" wg set utun705 private-key "$keys/client" listen-port 51821
dump "$client" utun705 wgdump-nopeer.txt

ip netns exec "$client" wg set utun705 fwmark 0xca6c
dump "$client" utun705 wgdump-fwmark.txt
ip netns exec "$client" wg set utun705 fwmark off

ip netns exec "$client" wg set utun705 \
    peer "$(cat "$keys/peer1.pub")" preshared-key "$keys/psk" \
    allowed-ips 10.99.0.0/24,fd99::/64 endpoint 198.51.100.2:51820 persistent-keepalive 25 \
    peer "$(cat "$keys/peer2.pub")" allowed-ips 0.0.0.0/0,::/0
dump "$client" utun705 wgdump-twopeers.txt

ip netns exec "$client" wg set utun705 peer "$(cat "$keys/peer1.pub")" remove \
    peer "$(cat "$keys/peer2.pub")" remove \
    peer "$(cat "$keys/peer3.pub")" allowed-ips fd00::/64 endpoint "[fd00::1]:51820"
dump "$client" utun705 wgdump-ipv6endpoint.txt
ip netns exec "$client" wg set utun705 peer "$(cat "$keys/peer3.pub")" remove

# A handshake between two namespaces, for non-zero handshake and transfer.
start "$server" wgsrv
ip netns exec "$server" wg set wgsrv private-key "$keys/server" listen-port 51820 \
    peer "$(cat "$keys/client.pub")" allowed-ips 10.204.0.1/32
ip netns exec "$client" wg set utun705 \
    peer "$(cat "$keys/server.pub")" allowed-ips 10.204.0.0/24 endpoint 10.203.0.2:51820 \
    persistent-keepalive 15
ip -n "$client" addr add 10.204.0.1/24 dev utun705
ip -n "$server" addr add 10.204.0.2/24 dev wgsrv
ip -n "$client" link set utun705 up
ip -n "$server" link set wgsrv up
ip netns exec "$client" ping -c 3 -W 5 10.204.0.2 >/dev/null
dump "$client" utun705 wgdump-handshake.txt

rm -rf "$keys"
echo "capture-wgdumps: written to $out"
