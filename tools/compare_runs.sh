#!/usr/bin/env bash
# Runs two builds of vexo over the same applications and compares every
# output byte for byte: each one-letter run, every model view, the site, the
# SQL, CSV and tags files, and the reformat (on copies).  For reshaping work,
# where nothing a user sees may change.
#
#   tools/compare_runs.sh OLD_VEXO NEW_VEXO DIR...
#
# Each DIR is an application directory (the examples, a generated
# application, real ones).  Prints the runs that differ and exits 1 when one
# does; the outputs are kept under $COMPARE_OUT (default /tmp/compare_runs).
set -u
old=$(readlink -f "$1")
new=$(readlink -f "$2")
shift 2
out=${COMPARE_OUT:-/tmp/compare_runs}
rm -rf "$out"
mkdir -p "$out"
export TERM=dumb LC_ALL=C
failed=0

# The P runs print through a stand-in for the spooler that keeps the pages
# in $VEXO_PRINTED.
spool="$out/spool"
mkdir -p "$spool"
printf '#!/bin/sh\ncat >>"$VEXO_PRINTED"\n' >"$spool/lp"
chmod +x "$spool/lp"
export PATH="$spool:$PATH"

# run SIDE LABEL DIR ARGS...: the run's standard output, error and status.
run() {
  local side=$1 label=$2 dir=$3
  shift 3
  local bin=$old
  [ "$side" = new ] && bin=$new
  local dest="$out/$side/$label"
  mkdir -p "$(dirname "$dest")"
  : >"$dest.printed"
  (cd "$dir" && VEXO_PRINTED="$dest.printed" timeout 300 "$bin" "$@" </dev/null >"$dest.out" 2>"$dest.err"
   echo $? >"$dest.status")
}

# both LABEL DIR ARGS...: the same run with each build, then compared.
both() {
  local label=$1
  shift
  run old "$label" "$@"
  run new "$label" "$@"
  # A document names the configuration beside each build.
  same "$label" "${old%/*}/" "${new%/*}/" out err status printed
}

# same LABEL OLD_PATH NEW_PATH EXT...: each output of the two sides, with
# the path each side names in it masked.
same() {
  local label=$1 old_path=$2 new_path=$3
  shift 3
  for ext in "$@"; do
    if ! cmp -s "$out/old/$label.$ext" "$out/new/$label.$ext"; then
      if ! diff -q <(sed "s#$old_path#X#g" "$out/old/$label.$ext" 2>/dev/null) \
                   <(sed "s#$new_path#X#g" "$out/new/$label.$ext" 2>/dev/null) >/dev/null; then
        echo "differs: $label ($ext)"
        failed=1
      fi
    fi
  done
}

# trees LABEL: compares the directories both sides wrote.
trees() {
  local label=$1
  [ -e "$out/old/$label.dir" ] || [ -e "$out/new/$label.dir" ] || return 0
  # The site's record of its inputs holds their stamps and inodes.
  if ! diff -r -x vexo-inputs.txt "$out/old/$label.dir" "$out/new/$label.dir" >/dev/null; then
    echo "differs: $label (files written)"
    failed=1
  fi
}

n=0
for app in "$@"; do
  [ -d "$app" ] || continue
  app=$(readlink -f "$app")
  n=$((n + 1))
  tag="$n-$(basename "$app")"
  first_prg=$(cd "$app" && ls | grep -i '\.prg$' | head -1)
  name=$(cd "$app" && grep -ohiE '^[[:space:]]*(procedure|function)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*' ./*.[Pp][Rr][Gg] 2>/dev/null |
         head -1 | awk '{print $2}')
  field=$(cd "$app" && grep -ohiE '\breplace[[:space:]]+[A-Za-z_][A-Za-z0-9_]*' ./*.[Pp][Rr][Gg] 2>/dev/null |
          head -1 | awk '{print $2}')
  for pattern in "*.*" "*.PRG"; do
    s=${pattern//\*/all}
    both "$tag/doc-$s" "$app" "$pattern"
    both "$tag/X-$s" "$app" "$pattern" X
    both "$tag/L-$s" "$app" "$pattern" L
    both "$tag/S-$s" "$app" "$pattern" S=use
  done
  # Printed pages, of the usual length and of the shortest (many breaks).
  for pages in P P132/10 PN70/13; do
    both "$tag/$pages-doc" "$app" "*.*" "$pages"
    both "$tag/$pages-X" "$app" "*.*" X "$pages"
    both "$tag/$pages-L" "$app" "*.PRG" L "$pages"
    both "$tag/$pages-S" "$app" "*.*" S=use "$pages"
    [ -n "$first_prg" ] && both "$tag/$pages-T" "$app" "$first_prg" T "$pages"
    both "$tag/$pages-calls" "$app" "*.*" --calls "$pages"
  done
  [ -n "$first_prg" ] && both "$tag/T" "$app" "$first_prg" T
  [ -n "$first_prg" ] && both "$tag/Tbrief" "$app" "$first_prg" T --brief
  for view in --calls --unused --symbols --json --sql --sql=sqlite "--sql --rows" \
              "--calls --format=dot" "--unused --format=dot" "R --diff" "R --check" \
              "--dialect=CLIPPER --symbols" "--dialect=HARBOUR --json" --utf8; do
    v=${view// /}
    # shellcheck disable=SC2086
    both "$tag/view$v" "$app" "*.*" $view
  done
  if [ -n "$name" ]; then
    both "$tag/calls-name" "$app" "*.*" --calls="$name"
    both "$tag/callers-name" "$app" "*.*" --callers="$name"
    both "$tag/unused-name" "$app" "*.*" --unused="$name"
  fi
  [ -n "$field" ] && both "$tag/uses-field" "$app" "*.*" --uses="$field"
  # Runs that write files: each side into its own directory.
  for side in old new; do
    d="$out/$side/$tag"
    mkdir -p "$d"
    run $side "$tag/html" "$app" "*.*" --html="$d/html.dir"
    run $side "$tag/html-builtins" "$app" "*.*" --html="$d/html-builtins.dir" --builtins
    run $side "$tag/csv" "$app" "*.*" --csv="$d/csv.dir"
    mkdir -p "$d/tags.dir"
    run $side "$tag/tags" "$app" "*.*" --tags="$d/tags.dir/tags"
    run $side "$tag/etags" "$app" "*.*" --etags="$d/tags.dir/TAGS"
    rm -rf "$d/R.dir"
    cp -a "$app" "$d/R.dir"
    chmod -R u+w "$d/R.dir"
    run $side "$tag/R" "$d/R.dir" "*.PRG" R
  done
  for label in html html-builtins csv tags etags R; do
    # The site's and the CSV's messages name their own directories.
    same "$tag/$label" "$out/old" "$out/new" out err status
  done
  trees "$tag/html"
  trees "$tag/html-builtins"
  trees "$tag/csv"
  trees "$tag/tags"
  trees "$tag/R"
done
[ $failed = 0 ] && echo "compare_runs: every output identical over $n applications"
exit $failed
