#!/usr/bin/env bash
# Signs an installer image for release: appends the publisher's Ed25519 signature trailer
# that the program checks before it opens an image (format in clients/installers/installer_signature.hpp).
# The private key stays with whoever makes the release and is only read from the path given.
#
#   scripts/sign-installer.sh PRIVATE_KEY.pem IMAGE
#
# A key pair:  openssl genpkey -algorithm ed25519 -out publisher.pem
# Its public key in the form of the build setting (64 hex digits):
#   openssl pkey -in publisher.pem -pubout -outform DER | tail -c 32 | od -An -tx1 | tr -d ' \n'
set -euo pipefail

readonly magic="ZARVOSG1"
readonly message_prefix="ZARVO-AI-INSTALLER-SIGNATURE-V1"
# DER prefix of an Ed25519 public key (SubjectPublicKeyInfo); the raw key follows it.
readonly ed25519_spki_prefix="302a300506032b6570032100"

fail() { echo "sign-installer: $*" >&2; exit 1; }

[[ $# -eq 2 ]] || { echo "usage: $0 PRIVATE_KEY.pem IMAGE" >&2; exit 2; }
key=$1
image=$2
[[ -f "$key" && -r "$key" ]] || fail "cannot read the private key: $key"
[[ -f "$image" && -r "$image" && -w "$image" ]] || fail "cannot read and write the image: $image"

hex_of() { od -An -v -tx1 | tr -d ' \n'; }

# Writes the number as 8 bytes, little endian.
le64() {
  local n=$1 i out=""
  for i in 0 1 2 3 4 5 6 7; do out+=$(printf '\\x%02x' $(((n >> (8 * i)) & 255))); done
  printf "$out"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl pkey -in "$key" -pubout -outform DER -out "$work/public.der" 2>"$work/error" ||
  fail "not a private key: $key ($(tr '\n' ' ' <"$work/error"))"
public_hex=$(hex_of <"$work/public.der")
[[ ${public_hex:0:24} == "$ed25519_spki_prefix" && ${#public_hex} -eq 88 ]] || fail "not an Ed25519 key: $key"
tail -c 32 "$work/public.der" >"$work/public.raw"

if [[ $(tail -c ${#magic} "$image") == "$magic" ]]; then
  fail "already signed: $image"
fi

size=$(stat -c %s "$image")
{
  printf '%s' "$message_prefix"
  le64 "$size"
  openssl dgst -sha512 -binary "$image"
} >"$work/message"

openssl pkeyutl -sign -inkey "$key" -rawin -in "$work/message" -out "$work/signature" ||
  fail "signing failed"
[[ $(stat -c %s "$work/signature") -eq 64 ]] || fail "unexpected signature length"
# Check the signature before the image is changed.
openssl pkeyutl -verify -pubin -inkey "$work/public.der" -keyform DER -rawin \
  -in "$work/message" -sigfile "$work/signature" >/dev/null || fail "the new signature does not verify"

{
  cat "$work/signature" "$work/public.raw"
  le64 "$size"
  printf '%s' "$magic"
} >>"$image"
echo "signed $image (public key $(hex_of <"$work/public.raw"))"
