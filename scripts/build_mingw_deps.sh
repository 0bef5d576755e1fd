#!/usr/bin/env bash
# Builds the third-party libraries of both MinGW targets from Debian's own
# source packages into build/deps/<triplet>/{include,lib} of this checkout.
#
# The sources are those of the Linux build's libzstd-dev and
# libdivsufsort-dev, at the installed version, so every target compresses
# with the same code (where the mirror lacks that version, see fetch_source).
# apt is pointed at a source list, package lists and caches of this script's
# own in a temporary folder: the machine's apt configuration and state are
# never changed, and nothing here needs root.
#
# A stamp file per triplet records what its build was made from (the wanted
# source versions, the compiler, this recipe); while it matches, the script
# does nothing. Remove build/deps to build again regardless.
# Usage: build_mingw_deps.sh [TRIPLET]...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
triplets=("$@")
[ ${#triplets[@]} -gt 0 ] || triplets=(x86_64-w64-mingw32 i686-w64-mingw32)
deps="$root/build/deps"
# Raise when the build below changes in a way the versions do not show.
recipe=3

installed_source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null ||
    { echo "build_mingw_deps.sh: $1 is not installed; run scripts/setup.sh" >&2; exit 1; }
}
zstd_wanted=$(installed_source_version libzstd-dev)
divsufsort_wanted=$(installed_source_version libdivsufsort-dev)
xxhash_version=$(installed_source_version libxxhash-dev)

# The compiler and the MinGW runtime headers, by their Debian packages.
toolchain_versions() {
  local arch=${1%%-*}
  dpkg-query -W -f='${Package} ${Version}\n' "gcc-mingw-w64-${arch/_/-}-posix" \
    "mingw-w64-${arch/_/-}-dev" | tr '\n' ' '
}
stamp_text() {
  printf 'libzstd %s\nlibdivsufsort %s\nxxhash %s\ntoolchain %s\nrecipe %s\n' \
    "$zstd_wanted" "$divsufsort_wanted" "$xxhash_version" "$(toolchain_versions "$1")" "$recipe"
}

todo=()
for triplet in "${triplets[@]}"; do
  case $triplet in
    x86_64-w64-mingw32 | i686-w64-mingw32) ;;
    *) echo "build_mingw_deps.sh: unknown triplet $triplet" >&2; exit 2 ;;
  esac
  [ "$(cat "$deps/$triplet/stamp" 2>/dev/null)" = "$(stamp_text "$triplet")" ] ||
    todo+=("$triplet")
done
if [ ${#todo[@]} -eq 0 ]; then
  echo "MinGW libraries up to date in $deps"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/mendkit-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Flags from the caller's environment would change what the libraries'
# own build files choose.
unset CFLAGS CPPFLAGS CXXFLAGS LDFLAGS MAKEFLAGS

# A source list of our own: the machine's binary entries (one-line and
# deb822 files) as source entries, so the sources come from the very release
# and mirror the installed packages came from.
eval "$(apt-config shell source_list Dir::Etc::SourceList/f source_parts Dir::Etc::SourceParts/d)"
mkdir -p "$work/apt/parts" "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/download"
for file in "$source_list" "$source_parts"*.list; do
  if [ -f "$file" ]; then sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file"; fi
done >"$work/apt/sources.list"
for file in "$source_parts"*.sources; do
  if [ -f "$file" ]; then sed 's/^Types:.*/Types: deb-src/' "$file" >"$work/apt/parts/${file##*/}"; fi
done
apt_options=(-o "Dir::Etc::SourceList=$work/apt/sources.list"
             -o "Dir::Etc::SourceParts=$work/apt/parts"
             -o "Dir::State::Lists=$work/apt/lists"
             -o "Dir::Cache=$work/apt/cache")
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
  # As root apt downloads as its own user _apt, who must reach these folders.
  chmod 755 "$work"
  chown _apt "$work/download"
fi

echo "== Fetching the source packages (Debian's own, into $work)"
apt-get "${apt_options[@]}" -q update >"$work/update.log" 2>&1 ||
  { cat "$work/update.log" >&2; exit 1; }

# Fetches and unpacks source package NAME at version WANTED into
# $work/NAME and prints the version it got. When the mirror has no such
# source, it takes the newest one of the same upstream release it has, and
# says so: the MinGW builds then differ from Linux by Debian's patches of
# that version (a mirror may hold a security update's binaries only).
fetch_source() {
  local name=$1 wanted=$2 version candidates=()
  candidates+=("$wanted")
  while read -r version; do
    [ "$version" != "$wanted" ] && [ "${version%-*}" = "${wanted%-*}" ] && candidates+=("$version")
  done < <(apt-cache "${apt_options[@]}" showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' |
           sort -u | sort -r -V)
  for version in "${candidates[@]}"; do
    if (cd "$work/download" &&
        apt-get "${apt_options[@]}" -q --download-only source "$name=$version") \
        >"$work/fetch-$name.log" 2>&1; then
      [ "$version" = "$wanted" ] ||
        echo "WARNING: the source of $name $wanted cannot be fetched here; the MinGW" \
             "libraries are built from $name $version instead (Linux has $wanted;" \
             "remove build/deps to try again)" >&2
      # apt has checked every file against the signed source index already.
      dpkg-source --no-check -x "$work/download/${name}_${version#*:}.dsc" "$work/$name" \
        >>"$work/fetch-$name.log" 2>&1 || { cat "$work/fetch-$name.log" >&2; exit 1; }
      echo "$version"
      return 0
    fi
  done
  cat "$work/fetch-$name.log" >&2
  echo "build_mingw_deps.sh: no source of $name $wanted (or of its upstream release) can be fetched" >&2
  exit 1
}
zstd_version=$(fetch_source libzstd "$zstd_wanted")
divsufsort_version=$(fetch_source libdivsufsort "$divsufsort_wanted")

jobs=$(nproc)
for triplet in "${todo[@]}"; do
  echo "== Building libzstd $zstd_version and libdivsufsort $divsufsort_version for $triplet"
  out="$work/out/$triplet"
  mkdir -p "$out/include" "$out/lib"

  # zstd: the static library alone, single-threaded (no ZSTD_MULTITHREAD,
  # the -nomt target), at zstd's own optimisation (-O3). Frames of zstd's
  # pre-1.0 formats are never written by the packer, so their decoders stay
  # out (ZSTD_LEGACY_SUPPORT=0) and out of every patch executable. So does
  # the dictionary trainer (zdict.h): it brings a copy of divsufsort whose
  # global divsufsort() and divbwt() a static link could take for
  # libdivsufsort's own.
  make -C "$work/libzstd/lib" -j "$jobs" libzstd.a-nomt \
    CC="$triplet-gcc-posix" AR="$triplet-ar" TARGET_SYSTEM=Windows_NT \
    ZSTD_LEGACY_SUPPORT=0 ZSTD_LIB_DICTBUILDER=0 >"$work/zstd-$triplet.log" 2>&1 ||
    { tail -n 40 "$work/zstd-$triplet.log" >&2; exit 1; }
  cp "$work/libzstd/lib/libzstd.a" "$out/lib/"
  cp "$work/libzstd/lib/"{zstd.h,zstd_errors.h} "$out/include/"
  rm -f "$work/libzstd/lib/libzstd.a"

  # libdivsufsort: both static libraries (32- and 64-bit suffix indices,
  # the same sources compiled twice), no examples, no OpenMP, -O2, with
  # this project's own toolchain file so the compiler is the one it uses.
  toolchain="$root/cmake/mingw-${triplet%%-*}.cmake"
  cmake -S "$work/libdivsufsort" -B "$work/divsufsort-$triplet" -Wno-dev -Wno-deprecated \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DIVSUFSORT64=ON -DUSE_OPENMP=OFF \
    >"$work/divsufsort-$triplet.log" 2>&1 &&
  cmake --build "$work/divsufsort-$triplet" -j "$jobs" >>"$work/divsufsort-$triplet.log" 2>&1 ||
    { tail -n 40 "$work/divsufsort-$triplet.log" >&2; exit 1; }
  cp "$work/divsufsort-$triplet/lib/"libdivsufsort{,64}.a "$out/lib/"
  cp "$work/divsufsort-$triplet/include/"divsufsort{,64}.h "$out/include/"

  # One program links all these archives: no global name may be defined twice.
  clashes=$(for archive in "$out/lib/"*.a; do
              "$triplet-nm" --defined-only -g "$archive" 2>/dev/null |
                awk 'NF == 3 { print $3 }' | sort -u
            done | sort | uniq -d)
  [ -z "$clashes" ] || { echo "build_mingw_deps.sh: defined twice: $clashes" >&2; exit 1; }

  # xxHash is used header-only (XXH_INLINE_ALL): Debian's header, copied so
  # that no MinGW build needs /usr/include on its include path.
  cp /usr/include/xxhash.h "$out/include/"

  printf 'libzstd %s (source package, static, single-threaded, no legacy formats)\n' "$zstd_version" \
    >"$out/versions"
  printf 'libdivsufsort %s (source package, static, divsufsort and divsufsort64)\n' \
    "$divsufsort_version" >>"$out/versions"
  printf 'xxhash %s (header of libxxhash-dev)\n' "$xxhash_version" >>"$out/versions"
  [ -d "$root/build" ] || made_build_folder=1
  mkdir -p "$deps"
  rm -rf "$deps/$triplet"
  cp -r "$out" "$deps/$triplet"
  # The stamp goes in last: a build cut short is redone on the next run.
  stamp_text "$triplet" >"$deps/$triplet/stamp"
  echo "   $deps/$triplet: $(cd "$deps/$triplet" && echo include/* lib/*)"
done

# Run as root (sudo scripts/setup.sh) in a checkout of another user, the
# results belong to that user, who builds and reruns this script later.
owner=$(stat -c %u:%g "$root")
if [ "$(id -u)" -eq 0 ] && [ "$owner" != 0:0 ]; then
  [ -z "${made_build_folder:-}" ] || chown "$owner" "$root/build"
  chown -R "$owner" "$deps"
fi
echo "MinGW libraries built in ${SECONDS} s"
