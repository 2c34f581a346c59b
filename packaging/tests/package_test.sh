#!/bin/sh
# The Debian package as a user gets it, without root: built from the build tree, unpacked into a
# scratch root, the sample scan measured by the unpacked corolane-batch, a user's program folder
# prepared by the launcher with HOME in the scratch folder, and lintian without an error.
# Usage: package_test.sh BUILD_DIR SCRATCH_DIR
set -eu
build=$1
scratch=$2
fail() { echo "package test: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack failed"; }
set -- "$scratch"/out/corolane_*_amd64.deb
[ -f "$1" ] || fail "no corolane_<version>_amd64.deb in $scratch/out"
deb=$1

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libopencv-imgproc libzip; do
  case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/corolane usr/bin/corolane-batch usr/lib/corolane/Corolane usr/lib/corolane/petales \
         usr/lib/corolane/Sectorin usr/lib/corolane/corolane-batch usr/lib/corolane/lance_semantic2.bat \
         usr/lib/corolane/mmpose.exe usr/lib/corolane/update.bat usr/share/corolane/scan_exemple.jpg \
         usr/share/applications/corolane.desktop usr/share/icons/hicolor/scalable/apps/corolane.svg \
         usr/share/man/man1/corolane-batch.1.gz usr/share/doc/corolane/copyright \
         usr/lib/corolane/corolane_en.qm usr/share/man/en/man1/corolane-batch.1.gz usr/share/man/en/man1/corolane.1.gz; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
grep -q '^Categories=Science;Biology;$' "$root/usr/share/applications/corolane.desktop" || fail "desktop entry categories"
# The English translation is found beside the installed program, through the link on the PATH.
env -u LC_ALL -u LC_MESSAGES LANG=en_GB.UTF-8 "$root/usr/bin/corolane-batch" --help | head -n 1 | grep -q '^Usage: corolane-batch' ||
  fail "corolane-batch is not English under an English locale"

# The unpacked batch measures the sample scan with the programs beside it.
mkdir -p "$scratch/run"
(cd "$scratch/run" && QT_QPA_PLATFORM=offscreen "$root/usr/bin/corolane-batch" "$root/usr/share/corolane/scan_exemple.jpg") \
  > "$scratch/batch.log" 2>&1 || { cat "$scratch/batch.log"; fail "corolane-batch failed on the sample scan"; }
results="$scratch/run/RESULTATS_scan_exemple/RESULTATS"
[ -f "$results/resultats_complets.csv" ] || fail "no resultats_complets.csv"
for n in 1 2 3 4 5; do
  [ -f "$results/PETALE$n/results.csv" ] || { cat "$scratch/batch.log"; fail "petal $n not measured"; }
done

# The launcher's folder for a user without XDG_DATA_HOME: links to the installed programs,
# PETALES/, the sample scan; a laboratory's own outside program put there is kept.
home="$scratch/home"
mkdir -p "$home"
folder=$(env -u XDG_DATA_HOME HOME="$home" "$root/usr/bin/corolane" --setup-only)
[ "$folder" = "$home/.local/share/corolane" ] || fail "launcher folder is $folder"
[ -d "$folder/PETALES" ] || fail "no PETALES in $folder"
for name in Corolane petales Sectorin corolane-batch lance_semantic2.bat mmpose.exe update.bat; do
  [ "$(readlink -f "$folder/$name")" = "$(readlink -f "$root/usr/lib/corolane/$name")" ] || fail "$name is not linked"
done
[ -f "$folder/scan_exemple.jpg" ] || fail "no sample scan in $folder"
rm "$folder/mmpose.exe"
printf '#!/bin/sh\necho the laboratory model\n' > "$folder/mmpose.exe"
env -u XDG_DATA_HOME HOME="$home" "$root/usr/bin/corolane" --setup-only > /dev/null
grep -q 'laboratory model' "$folder/mmpose.exe" || fail "the laboratory's mmpose.exe was replaced"
[ "$(XDG_DATA_HOME="$scratch/xdg" HOME="$home" "$root/usr/bin/corolane" --setup-only)" = "$scratch/xdg/corolane" ] ||
  fail "XDG_DATA_HOME not honoured"

lintian --fail-on error --tag-display-limit 0 "$deb" > "$scratch/lintian.log" 2>&1 || { cat "$scratch/lintian.log"; fail "lintian reports errors"; }
echo "package test: $(basename "$deb") passed; lintian:"
cat "$scratch/lintian.log"
