#!/usr/bin/env python3
"""Computes the sealed LAN link's known-answer vector with Python's
cryptography package, independently of the C++ code it checks.
Run once; the output is kept as sealed_link_vector.json."""
import base64, json
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

LABEL = "wordlark-lan-v03"
joiner_private = bytes.fromhex("1f" * 16 + "2e" * 16)
host_private = bytes.fromhex("3c" * 16 + "4b" * 16)
joiner_nonce = bytes(range(16))
host_nonce = bytes(range(100, 116))
purpose, code = "join", "4821"

def key(private):
    return ec.derive_private_key(int.from_bytes(private, "big"), ec.SECP256R1())

def point(k):
    return k.public_key().public_bytes(serialization.Encoding.X962, serialization.PublicFormat.UncompressedPoint)

joiner, host = key(joiner_private), key(host_private)
secret = joiner.exchange(ec.ECDH(), host.public_key())
info = (LABEL + "|" + purpose + "|").encode() + point(joiner) + point(host) + ("|" + code).encode()
keys = HKDF(algorithm=hashes.SHA256(), length=64, salt=joiner_nonce + host_nonce, info=info).derive(secret)

def nonce(counter):
    return bytes(4) + counter.to_bytes(8, "big")

to_host = [AESGCM(keys[:32]).encrypt(nonce(i), m.encode(), None) for i, m in enumerate(["{\"t\":\"hello\"}", "Grüße"])]
to_joiner = AESGCM(keys[32:]).encrypt(nonce(0), "welcome".encode(), None)
b64 = lambda b: base64.b64encode(b).decode()
print(json.dumps({
    "joinerPrivate": joiner_private.hex(), "hostPrivate": host_private.hex(),
    "joinerPublic": b64(point(joiner)), "hostPublic": b64(point(host)),
    "joinerNonce": b64(joiner_nonce), "hostNonce": b64(host_nonce),
    "purpose": purpose, "code": code,
    "joinerToHostKey": keys[:32].hex(), "hostToJoinerKey": keys[32:].hex(),
    "joinerFrames": [f.hex() for f in to_host], "hostFrame": to_joiner.hex(),
}, indent=2))
