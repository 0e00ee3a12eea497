# Shared by the set-up scripts: installing missing Debian packages and
# building into a build folder. Meant to be sourced, not run.

project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$project_root/build"
# What is built once and kept: the static Qts, the Debian 13 root.
cache=${VELKARIS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velkaris}

# What building and running the program needs on a bare Debian 12; libsm-dev
# builds the tests' session manager, which build/ builds with the tests.
build_packages=(cmake make g++ pkgconf qt6-base-dev libwayland-dev libfontconfig-dev libsm-dev qt6-qpa-plugins qt6-wayland
                fonts-liberation2)

# What building the Debian package adds: debian/control's Build-Depends and dpkg's tools.
package_packages=(appstream build-essential debhelper dpkg-dev)

# install_missing PACKAGE...: installs those not installed yet; nothing, not
# even apt-get update, when all are there.
install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || {
            echo "$(basename "$0"): these packages are missing and sudo is not available: ${missing[*]}" >&2
            exit 1
        }
        as_root=(sudo)
    fi
    echo "$(basename "$0"): installing ${missing[*]}"
    "${as_root[@]}" apt-get update -q
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# build DIR [CMAKE_OPTION...]: configures DIR (quick when nothing changed, and
# a changed option is followed), then builds what changed.
build() {
    local dir=$1
    shift
    cmake -S "$project_root" -B "$dir" -G "Unix Makefiles" "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}

# forget_other_qt DIR QT_PREFIX: a build folder configured against another Qt
# keeps finding that one through its cache, so its configuration starts afresh.
forget_other_qt() {
    local cmake_cache=$1/CMakeCache.txt
    if [ -f "$cmake_cache" ] && ! grep -q "^Qt6_DIR:PATH=$2/" "$cmake_cache"; then
        rm -f "$cmake_cache"
    fi
}

# fetch_qt_source DIR VERSION: downloads Debian's qt6-base source package of
# VERSION (its .dsc and the tarballs it names) into DIR, through a private
# deb-src list beside the machine's deb entries, so that the system's apt
# configuration stays as it is.
fetch_qt_source() {
    local dir=$1 version=$2 apt_dir
    apt_dir=$(mktemp -d)
    mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$dir"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/*.sources >"$apt_dir/sources/src.sources" 2>/dev/null || true
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        >"$apt_dir/sources/src.list" 2>/dev/null || true
    local apt=(-q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources"
               -o Dir::State::Lists="$apt_dir/lists")
    (cd "$dir" && apt-get "${apt[@]}" update && apt-get "${apt[@]}" source --download-only "qt6-base=$version") >&2
    rm -rf "$apt_dir"
}

# export_source_date_epoch: exports SOURCE_DATE_EPOCH, the one date a release
# file may carry: the commit's time, unless it is set already.
export_source_date_epoch() {
    SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$project_root" log -1 --format=%ct 2>/dev/null || true)}
    [ -n "$SOURCE_DATE_EPOCH" ] || {
        echo "$(basename "$0"): no git history: set SOURCE_DATE_EPOCH to the commit's time in seconds" >&2
        exit 1
    }
    export SOURCE_DATE_EPOCH
}

# on_debian_13 [NAME=VALUE...] COMMAND [ARGUMENT...]: runs COMMAND on Debian 13
# or later, with only those variables set besides HOME, PATH and LANG: here on
# such a machine; on Debian 12 in the Debian 13 root (scripts/debian-13-root),
# which sees this project, /tmp (and in it the X servers' sockets) and the
# folder VELKARIS_QT_SOURCE names, in a mount namespace that ends with it.
on_debian_13() {
    local clean_environment=(env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8)
    if [ "$(. /etc/os-release && echo "${VERSION_ID%%.*}")" -ge 13 ]; then
        "${clean_environment[@]}" HOME="$HOME" "$@"
        return
    fi
    local root
    root=$("$project_root/scripts/debian-13-root")
    unshare --mount --propagation private bash -c '
        root=$1 project=$2 qt_source=$3
        shift 3
        for dir in /proc /sys /dev /tmp "$project" ${qt_source:+"$qt_source"}; do
            mkdir -p "$root$dir" && mount --rbind "$dir" "$root$dir"
        done
        cp /etc/resolv.conf "$root/etc/resolv.conf"
        exec chroot "$root" "$@"' on_debian_13 "$root" "$project_root" "${VELKARIS_QT_SOURCE:-}" \
        "${clean_environment[@]}" "$@"
}
