#!/bin/sh
# Checks a built zorvel .deb: the files it must install, its dependencies,
# the desktop entry (desktop-file-validate), the metainfo (appstreamcli
# validate) and, where lintian is installed, that lintian finds no error.
# Usage: scripts/check-package.sh zorvel_<version>_amd64.deb
set -eu
deb=$1
fail=0
contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
for path in \
    /usr/bin/zorvel \
    /usr/bin/zorvel-cli \
    /usr/share/applications/zorvel.desktop \
    /usr/share/mime/packages/zorvel.xml \
    /usr/share/metainfo/org.brantlow.Zorvel.metainfo.xml \
    /usr/share/icons/hicolor/16x16/apps/zorvel.png \
    /usr/share/icons/hicolor/32x32/apps/zorvel.png \
    /usr/share/icons/hicolor/48x48/apps/zorvel.png \
    /usr/share/icons/hicolor/64x64/apps/zorvel.png \
    /usr/share/icons/hicolor/128x128/apps/zorvel.png \
    /usr/share/icons/hicolor/256x256/apps/zorvel.png \
    /usr/share/icons/hicolor/scalable/apps/zorvel.svg \
    /usr/share/icons/hicolor/256x256/mimetypes/application-x-zorvel.png \
    /usr/share/man/man1/zorvel.1.gz \
    /usr/share/man/man1/zorvel-cli.1.gz \
    /usr/share/bash-completion/completions/zorvel-cli \
    /usr/share/doc/zorvel/copyright \
    /usr/share/doc/zorvel/changelog.gz; do
    if ! printf '%s\n' "$contents" | grep -qx "$path"; then
        echo "missing from the package: $path" >&2
        fail=1
    fi
done
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libpng16-16 libisal2 libc6 qt6-qpa-plugins; do
    case "$depends" in
        *"$lib"*) ;;
        *) echo "Depends lacks $lib: $depends" >&2; fail=1 ;;
    esac
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb --extract "$deb" "$tmp"
desktop-file-validate "$tmp/usr/share/applications/zorvel.desktop" || fail=1
appstreamcli validate --no-net --explain "$tmp/usr/share/metainfo/org.brantlow.Zorvel.metainfo.xml" || fail=1
for page in zorvel zorvel-cli; do
    if ! man --warnings -l "$tmp/usr/share/man/man1/$page.1.gz" >/dev/null 2>"$tmp/man.err" || [ -s "$tmp/man.err" ]; then
        echo "manual page $page(1):" >&2
        cat "$tmp/man.err" >&2
        fail=1
    fi
done
completion="$tmp/usr/share/bash-completion/completions/zorvel-cli"
bash -n "$completion" || fail=1
# With bash-completion present, the completion offers the commands and the
# formats of page.
if [ -r /usr/share/bash-completion/bash_completion ]; then
    offered=$(bash -c '. /usr/share/bash-completion/bash_completion; . "$1"
        complete_line() { COMP_LINE=$1; COMP_POINT=${#1}; read -ra COMP_WORDS <<<"$1"
            [ "${1% }" != "$1" ] && COMP_WORDS+=("")
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=(); _zorvel_cli; printf "%s;" "${COMPREPLY[@]}"; }
        complete_line "zorvel-cli p"; complete_line "zorvel-cli page f --format "' \
        sh "$completion" 2>&1)
    if [ "$offered" != "page;png;bmp;" ]; then
        echo "bash completion offers: $offered" >&2
        fail=1
    fi
fi
if command -v lintian >/dev/null 2>&1; then
    lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1 || true
    cat "$tmp/lintian.txt"
    if grep -q '^E:' "$tmp/lintian.txt"; then
        echo "lintian reports errors" >&2
        fail=1
    fi
fi
[ "$fail" -eq 0 ] && echo "package ok: $deb"
exit "$fail"
