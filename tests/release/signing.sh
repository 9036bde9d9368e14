#!/usr/bin/env bash
# scripts/sign with a throw-away certificate made here: the signed setup
# program verifies, is still the same program with a signature appended, still
# passes the packaging check, and a copy of the program tree with the signed
# exe is left for the installation test.
# usage: signing.sh SOURCE_DIR SHIPPED_EXE PROGRAM_TREE SIGNED_TREE WORK_DIR
#
# What osslsigncode verify proves here: the Authenticode digest recorded in
# the signature equals the digest of the file as it is now (any changed byte
# outside the signature fails), and the signature was made with the key of
# the certificate it carries. With a self-signed certificate it proves nothing
# about who signed: the chain ends at a certificate no one vouches for, so it
# verifies only when that same certificate is passed as the trusted CA, and
# Windows shows an unknown publisher.
set -u
src=$1 shipped=$2 tree=$3 signed_tree=$4 work=$5
rm -rf "$work" "$signed_tree" && mkdir -p "$work" "$signed_tree"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
sign=$src/scripts/sign

# The certificate's password never goes on a command line, not even here.
export THROWAWAY_PASSWORD="pw with blanks $$ !"
printf '%s\n' "$THROWAWAY_PASSWORD" >"$work/password.txt"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=Arvex throw-away signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" \
  -passout env:THROWAWAY_PASSWORD >/dev/null 2>&1 || { echo "FAIL: openssl req"; exit 1; }
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.p12" \
  -passin env:THROWAWAY_PASSWORD -passout env:THROWAWAY_PASSWORD >/dev/null 2>&1 || { echo "FAIL: openssl pkcs12"; exit 1; }

# One digest line of osslsigncode verify's report.
digest() { sed -n "s/^$1 message digest *: *\([0-9A-F]*\).*/\1/p" "$2"; }

# Each way of handing over the maker's credentials.
cases=(
  "PEM key, password from the environment|--cert $work/cert.pem --key $work/key.pem --password-env THROWAWAY_PASSWORD"
  "PKCS#12, password from a file|--pkcs12 $work/signer.p12 --password-file $work/password.txt"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name options <<<"$c"
  out=$work/signed.exe
  rm -f "$out"
  # shellcheck disable=SC2086
  if ! "$sign" $options --ca-file "$work/cert.pem" --out "$out" "$shipped" >"$work/sign.txt" 2>&1; then
    fail "$name: scripts/sign failed:"; cat "$work/sign.txt"; continue
  fi
  grep -qF "$THROWAWAY_PASSWORD" "$work/sign.txt" && fail "$name: the password shows in the output"
  osslsigncode verify -in "$out" -CAfile "$work/cert.pem" >"$work/verify.txt" 2>&1 ||
    fail "$name: osslsigncode verify failed"
  grep -q '^Signature verification: ok' "$work/verify.txt" || fail "$name: no good signature reported"
  grep -q 'Subject: /CN=Arvex throw-away signer' "$work/verify.txt" || fail "$name: signer not reported"
  current=$(digest Current "$work/verify.txt") calculated=$(digest Calculated "$work/verify.txt")
  [ -n "$current" ] && [ "$current" = "$calculated" ] || fail "$name: digest $current, file hashes to $calculated"
  # Trusting only the system's CAs, the self-signed chain does not verify:
  # osslsigncode 2.9 names the self-signed certificate, Debian 12's 2.5 asks
  # for a CA file.
  if osslsigncode verify -in "$out" >"$work/untrusted.txt" 2>&1; then
    fail "$name: a self-signed signature verified against the system's CAs"
  fi
  grep -qE 'self-signed certificate|-CAfile' "$work/untrusted.txt" || fail "$name: the untrusted chain is not named"
  # The signature is appended; the image, payload streams included, is untouched.
  rm -f "$work/unsigned.exe"
  osslsigncode remove-signature -in "$out" -out "$work/unsigned.exe" >/dev/null 2>&1 &&
    cmp -s "$work/unsigned.exe" "$shipped" || fail "$name: the signed exe without its signature differs from the build"
  "$src/tests/harness/check-exe" "$out" >"$work/check.txt" 2>&1 || { fail "$name: check-exe"; cat "$work/check.txt"; }
  echo "ok: $name: $(grep '^Signature verification' "$work/verify.txt"), digest $current"
done

# A changed byte inside the image no longer matches the signed digest.
cp "$work/signed.exe" "$work/tampered.exe"
size=$(stat -c %s "$shipped")
printf '\x5a' | dd of="$work/tampered.exe" bs=1 seek=$((size / 2)) conv=notrunc status=none
if osslsigncode verify -in "$work/tampered.exe" -CAfile "$work/cert.pem" >"$work/tampered.txt" 2>&1; then
  fail "a tampered exe verified"
else
  [ "$(digest Current "$work/tampered.txt")" != "$(digest Calculated "$work/tampered.txt")" ] ||
    fail "the tampered exe's digests still agree"
fi

# Refusals: a wrong password leaves the file as it was; a password is never
# taken on the command line.
cp "$shipped" "$work/inplace.exe"
if WRONG=nope "$sign" --cert "$work/cert.pem" --key "$work/key.pem" --password-env WRONG \
     --ca-file "$work/cert.pem" "$work/inplace.exe" >"$work/wrong.txt" 2>&1 </dev/null; then
  fail "signing with a wrong password succeeded"
fi
cmp -s "$work/inplace.exe" "$shipped" || fail "a failed signing changed the file"
if "$sign" --pkcs12 "$work/signer.p12" --password "$THROWAWAY_PASSWORD" "$work/inplace.exe" >"$work/cli.txt" 2>&1; then
  fail "a password on the command line was taken"
fi
# In place, as a maker runs it.
"$sign" --pkcs12 "$work/signer.p12" --password-file "$work/password.txt" --ca-file "$work/cert.pem" \
  "$work/inplace.exe" >"$work/inplace.txt" 2>&1 || { fail "signing in place"; cat "$work/inplace.txt"; }
osslsigncode verify -in "$work/inplace.exe" -CAfile "$work/cert.pem" >/dev/null 2>&1 || fail "in place: does not verify"
[ -x "$work/inplace.exe" ] || fail "in place: the exe lost its mode"
ls -A "$work" | grep -q '^\.sign\.' && fail "scripts/sign left its working folder behind"

# The program tree with the signed exe, for the installation test: its
# payload streams and settings are the tree's own.
program=$tree/arvexInst.exe
if [ "$(readlink -f "$program")" = "$(readlink -f "$shipped")" ]; then
  cp "$work/inplace.exe" "$signed_tree/arvexInst.exe"
else
  cp "$program" "$signed_tree/arvexInst.exe"
  "$sign" --pkcs12 "$work/signer.p12" --password-file "$work/password.txt" --ca-file "$work/cert.pem" \
    "$signed_tree/arvexInst.exe" >/dev/null || fail "signing the program tree's exe"
fi
for part in payload generated; do ln -s "$tree/$part" "$signed_tree/$part"; done

[ $failures = 0 ] && rm -rf "$work"
exit $((failures > 0))
