#!/usr/bin/env bash
# The Debian package, as cpack makes it from the build: its control fields
# (the project's version, the shared libraries' packages found by
# dpkg-shlibdeps), exactly the files it holds, and those files at work once
# installed into a scratch root: both programs on the tour, printing what the
# built ones print, and both man pages, with the version in their footers.
# Where dpkg may install (as root) the package goes in with dpkg --root and
# is removed again, leaving nothing behind; elsewhere it is unpacked with
# dpkg -x.
# Usage: package.sh BUILD_DIR VERSION SOURCE_DIR BSTSET BSTSET_SHAPE
set -u
export LC_ALL=C.UTF-8
build=$1 version=$2 source=$3 bstset=$4 shape=$5
for tool in cpack dpkg-deb dpkg-shlibdeps file man; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is missing (cpack -G DEB needs dpkg-dev and file)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "$*"; failed=1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/made" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "cpack failed"; exit 1; }
packages=("$work"/made/*.deb)
((${#packages[@]} == 1)) || { echo "cpack made ${#packages[@]} packages"; exit 1; }
deb=${packages[0]}
[[ ${deb##*/} == "bstset_${version}_$(dpkg --print-architecture).deb" ]] ||
  fail "package named ${deb##*/}"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == bstset && $(field Version) == "$version" ]] ||
  fail "control: $(field Package) $(field Version)"
depends=$(field Depends)
for library in libc6 libstdc++6; do
  [[ $depends == *"$library ("* ]] || fail "Depends lacks $library: $depends"
done

# Every file it holds, directories aside.
man=usr/share/man/man1
expected="./usr/bin/bstset
./usr/bin/bstset-shape
./usr/share/bash-completion/completions/bstset-shape
./$man/bstset-shape.1.gz
./$man/bstset.1.gz"
held=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
[[ $held == "$expected" ]] || fail "the package holds:"$'\n'"$held"

root=$work/root
installed=0
if ((EUID == 0)) && command -v dpkg >/dev/null; then
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" &&
    touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available" || exit 1
  # The scratch root's database holds none of the packages it depends on.
  dpkg --root="$root" --log="$work/dpkg.log" --force-depends -i "$deb" >"$work/dpkg.out" 2>&1 ||
    { cat "$work/dpkg.out"; echo "dpkg -i failed"; exit 1; }
  installed=1
else
  dpkg-deb -x "$deb" "$root" || exit 1
fi

tour=$source/examples/tour.txt
for program in bstset bstset-shape; do
  built=$bstset
  [[ $program == bstset ]] || built=$shape
  "$root/usr/bin/$program" "$tour" >"$work/installed.out" 2>&1 ||
    fail "installed $program: status $?"
  "$built" "$tour" >"$work/built.out" 2>&1
  cmp -s "$work/built.out" "$work/installed.out" ||
    fail "installed $program prints otherwise than the built one"
  [[ $(file -b "$root/usr/bin/$program") == *", stripped"* ]] || fail "$program is not stripped"

  gzip -t "$root/$man/$program.1.gz" || fail "$program.1.gz is no gzip file"
  page=$(MANWIDTH=80 man -l "$root/$man/$program.1.gz" 2>"$work/man.err")
  [[ $page == *NAME*"$program "?" "* && ! -s $work/man.err ]] ||
    fail "man $program: no NAME section, or $(<"$work/man.err")"
  # The footer: the version beside the source, the date of the checkout's page.
  date=$(awk 'NR == 1 { print $4 }' "$source/docs/$program.1")
  footer=$(tail -n 1 <<<"$page")
  [[ $footer == "bstset $version "*" $date "*" ${program^^}(1)" ]] ||
    fail "man $program: footer '$footer'"
done
[[ $("$root/usr/bin/bstset-shape" --version) == "bstset-shape $version" ]] ||
  fail "installed --version: $("$root/usr/bin/bstset-shape" --version)"

if ((installed)); then
  dpkg --root="$root" --log="$work/dpkg.log" -r bstset >"$work/dpkg.out" 2>&1 ||
    { cat "$work/dpkg.out"; fail "dpkg -r failed"; }
  left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o ! -type d -print)
  [[ -z $left ]] || fail "dpkg -r left:"$'\n'"$left"
fi
exit $failed
