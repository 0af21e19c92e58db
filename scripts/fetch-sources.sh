#!/bin/sh
# Fetches what the build takes from source rather than from a binary package,
# into folders that version control ignores, and does nothing when it is
# already there (so it runs offline after the first time):
# - cpp-httplib in its single-header form, from Debian's source package
#   (the binary package splits it into a header and a Linux shared library,
#   which the cross compiler cannot use), into build/sources/cpp-httplib/;
# - the web folder's npm packages (uPlot for the pages, playwright-core for
#   the browser tests), exactly as package-lock.json gives them.
set -eu
cd "$(dirname "$0")/.."

httplib_version=0.11.4
httplib_folder=build/sources/cpp-httplib

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# A deb-src entry for each Debian archive suite apt already uses, so that
# `apt-get source` reaches the same archive as the binary packages.
add_source_entries() {
    list=/etc/apt/sources.list.d/gauge-bench-sources.sources
    if [ -e "$list" ]; then
        return
    fi
    entries="$(apt-get indextargets --format '$(ORIGIN)|$(LABEL)|$(REPO_URI)|$(RELEASE)|$(COMPONENT)' |
        awk -F'|' '$1 == "Debian" && $2 == "Debian" { print $3 "|" $4 "|" $5 }' | sort -u)"
    if [ -z "$entries" ]; then
        echo "fetch-sources: apt uses no Debian archive to take the cpp-httplib source package from" >&2
        exit 1
    fi
    text=""
    for entry in $entries; do
        uri="${entry%%|*}"
        rest="${entry#*|}"
        text="${text}Types: deb-src
URIs: ${uri}
Suites: ${rest%%|*}
Components: ${rest#*|}
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

"
    done
    printf '%s' "$text" | as_root tee "$list" >/dev/null
    as_root apt-get update -qq
}

quietly() {
    if ! "$@" >"$work/log" 2>&1; then
        cat "$work/log" >&2
        exit 1
    fi
}

fetch_httplib() {
    if grep -qs "CPPHTTPLIB_VERSION \"$httplib_version\"" "$httplib_folder/httplib.h"; then
        return
    fi
    echo "fetch-sources: cpp-httplib $httplib_version from its Debian source package"
    add_source_entries
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    # Quiet unless it fails: apt's note on downloading as root and gpgv's on
    # a keyring we do not install say nothing wrong (apt checks the files
    # against the archive's signed index).
    quietly sh -c "cd '$work' && apt-get source --download-only -qq cpp-httplib"
    # Unpacked with Debian's patches applied (its security fixes among them).
    quietly sh -c "cd '$work' && dpkg-source -x ./*.dsc unpacked"
    if ! grep -qs "CPPHTTPLIB_VERSION \"$httplib_version\"" "$work/unpacked/httplib.h"; then
        echo "fetch-sources: the cpp-httplib source package holds no httplib.h of version $httplib_version" >&2
        exit 1
    fi
    mkdir -p "$httplib_folder"
    cp "$work/unpacked/httplib.h" "$work/unpacked/LICENSE" "$httplib_folder/"
    rm -rf "$work"
    trap - EXIT
}

install_web_packages() {
    stamp=web/node_modules/.installed-package-lock.json
    if cmp -s web/package-lock.json "$stamp"; then
        return
    fi
    echo "fetch-sources: npm packages of web/ (npm ci)"
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
    cp web/package-lock.json "$stamp"
}

fetch_httplib
install_web_packages
