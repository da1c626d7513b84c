#!/usr/bin/env bash
# Converts on the file systems users keep music on, each on a small sparse
# image attached as root: ext4, btrfs and xfs in the kernel, NTFS (ntfs-3g),
# exFAT (exfat-fuse) and FAT32 (fusefat) through FUSE, where a staging file
# cannot be made without a name. On each:
#   - a batch converts as in a folder on the home file system: the same
#     copies byte for byte, the same folders, lines and exit status;
#   - a run killed in the middle of a big file, with or without its old
#     copy, leaves that copy as it was and, after the next run, nothing but
#     whole copies;
#   - on a full file system the file fails with a reason and its old copy
#     stays as it was, without a staging file beside it;
#   - after a remount the copies are still there, and on a read-only mount
#     a file fails with a reason.
# One line for each file system; exit 77 when none can be mounted here (not
# root, no loop devices or FUSE), a line and no verdict for each one that
# cannot (its tools or its kernel driver missing).
#
# Usage: filesystems_test.sh ODELIX
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

odelix="$(realpath "${1:?usage: $0 ODELIX}")"
make_files="$(dirname "${BASH_SOURCE[0]}")/make_files.py"
# The big file: its copy grows to the first figure (MiB), then the rest of
# the source takes time to read while the copy stays as it is.
readonly big_sysex_mib=8 big_slow_mib=48
readonly batch=(song.mid "Second Track.MID" tracks.mid refused/plain.mid)
# Not every file system takes this name (fusefat does not).
readonly beyond_ascii=Grüße.mid
# The whole test ends itself within this, before CTest's limit, so that its
# EXIT trap always unmounts and detaches.
readonly test_seconds=150

((EUID == 0)) || skip "loop devices and mounts need root"
[[ -e /dev/loop-control ]] || skip "no /dev/loop-control: no loop devices here"
for tool in losetup mount umount fuser python3 timeout; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

make_work filesystems
mounted=()

# Waits (within a bound) until no process holds path open: a FUSE daemon
# may still be writing its image after umount has returned.
wait_unused() {
  local i
  for ((i = 0; i < 200; i++)); do
    fuser -s "$1" 2>/dev/null || return 0
    sleep 0.05
  done
  return 1
}

unmount() {
  local point="$1" image
  mountpoint -q "$point" || return 0
  run 20 umount "$point" || run 10 umount -l "$point" || return 1
  for image in "$work"/*.img; do
    wait_unused "$image" || return 1
  done
}

# Detaches the loop devices of image (mount -o loop's as well).
detach() {
  local device
  [[ -e "$1" ]] || return 0
  for device in $(losetup -n -O NAME -j "$1"); do
    losetup -d "$device" || echo "filesystems: cannot detach $device" >&2
  done
}

# Run by the harness's EXIT trap once the watchdog has ended; $work stays
# where a mount could not be taken away.
on_exit() {
  local point image
  for point in "${mounted[@]}"; do
    unmount "$point" || echo "filesystems: cannot unmount $point" >&2
  done
  for image in "$work"/*.img; do
    detach "$image"
  done
  if grep -q " $work/" /proc/self/mounts; then
    echo "filesystems: mounts left under $work" >&2
    work=""
  fi
}
(
  trap - EXIT INT HUP
  sleep "$test_seconds" >/dev/null 2>&1 &
  sleeper=$!
  trap 'kill "$sleeper"; exit 0' TERM
  wait "$sleeper"
  echo "filesystems: still running after $test_seconds s" >&2
  kill -TERM $$
) &

# What a file system needs here, or "" when it can be had.
missing_for() {
  local kind="$1" tool
  local -A tools=([ext4]=mkfs.ext4 [btrfs]=mkfs.btrfs [xfs]=mkfs.xfs [ntfs]="mkfs.ntfs ntfs-3g"
    [exfat]="mkfs.exfat mount.exfat-fuse" [fat32]="mkfs.vfat fusefat")
  for tool in ${tools[$kind]}; do
    command -v "$tool" >/dev/null || {
      echo "$tool is not installed"
      return
    }
  done
  case "$kind" in
  ext4 | btrfs | xfs)
    grep -qw "$kind" /proc/filesystems || echo "the kernel has no $kind driver (the module is not loaded)"
    ;;
  *) [[ -c /dev/fuse ]] || echo "no /dev/fuse" ;;
  esac
}

make_fs() {
  local kind="$1" image="$2" mib
  local -A sizes=([ext4]=96 [btrfs]=256 [xfs]=300 [ntfs]=96 [exfat]=96 [fat32]=96)
  mib=${sizes[$kind]}
  truncate -s "${mib}M" "$image"
  case "$kind" in
  ext4) run 30 mkfs.ext4 -q -F "$image" ;;
  btrfs) run 30 mkfs.btrfs -q -f "$image" ;;
  xfs) run 30 mkfs.xfs -q -f "$image" ;;
  ntfs) run 30 mkfs.ntfs -q -F -f "$image" ;;
  exfat) run 30 mkfs.exfat "$image" ;;
  fat32) run 30 mkfs.vfat -F 32 "$image" ;;
  esac >"$work/mkfs.log" 2>&1
}

# Mounts image at point, rw or ro, the way each file system is mounted by
# its users: ext4 through mount -o loop, btrfs, xfs and exFAT from a loop
# device, NTFS and FAT32 straight from the image.
mount_fs() {
  local kind="$1" image="$2" point="$3" mode="$4" device
  if [[ "$kind" =~ ^(btrfs|xfs|exfat)$ ]]; then
    device="$(losetup -n -O NAME -j "$image")"
    [[ -n "$device" ]] || device="$(losetup -f --show "$image")" || return 1
  fi
  case "$kind" in
  ext4) run 20 mount -o "loop,$mode" "$image" "$point" ;;
  btrfs | xfs) run 20 mount -o "$mode" "$device" "$point" ;;
  ntfs) run 20 ntfs-3g -o "$mode" "$image" "$point" ;;
  exfat) run 20 mount.exfat-fuse -o "$mode" "$device" "$point" ;;
  fat32) if [[ "$mode" == rw ]]; then run 20 fusefat -o rw+ "$image" "$point"; else run 20 fusefat -o ro "$image" "$point"; fi ;;
  esac >>"$work/mount.log" 2>&1 || return 1
  mountpoint -q "$point"
}

# Whether the file system of folder makes files without a name (O_TMPFILE).
makes_unnamed_files() {
  python3 -c 'import os, sys; os.close(os.open(sys.argv[1], os.O_TMPFILE | os.O_RDWR, 0o600))' "$1" 2>/dev/null
}

# Runs odelix in folder with the names; leaves its status in $status and
# its lines in the file log.
convert_in() {
  local folder="$1" log="$2"
  shift 2
  status=0
  (cd "$folder" && run 60 "$odelix" "$@") 2>"$log" || status=$?
}

# Starts odelix on folder/big.mid and kills it once it has read the part of
# the file that its copy keeps and a quarter of the rest, well before the
# end; fails when the run ended first.
kill_during_big() {
  local folder="$1" pid key value state threshold stat ended=0
  threshold=$(($(stat -c %s "$folder/big.mid") - big_slow_mib * 3 * (1 << 18)))
  (cd "$folder" && exec "$odelix" big.mid) 2>/dev/null &
  pid=$!
  local deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)); do
    read -r stat <"/proc/$pid/stat" || break
    state="${stat##*) }"
    [[ "${state:0:1}" != Z ]] || break
    while read -r key value; do
      if [[ "$key" == rchar: ]] && ((value >= threshold)); then
        kill -KILL "$pid"
        # Without the shell's line about it.
        { wait "$pid"; } 2>/dev/null || ended=$?
        ((ended == 128 + 9))
        return
      fi
    done <"/proc/$pid/io"
    # A pause of a millisecond without starting a process.
    read -rt 0.001 -u "$pause" || true
  done
  kill -KILL "$pid" 2>/dev/null || true
  { wait "$pid"; } 2>/dev/null || true
  return 1
}
# A pipe that nothing writes to, to wait on.
exec {pause}<> <(:)

# The runs in a folder of the home file system, the model for the others.
sources="$work/sources" home="$work/home"
mkdir -p "$sources/big"
python3 "$make_files" small "$sources"
python3 "$make_files" big "$sources/big/big.mid" "$big_sysex_mib" "$big_slow_mib"
cp -a "$sources" "$home"
convert_in "$home/batch" "$work/home-batch.err" "${batch[@]}"
home_batch_status=$status
convert_in "$home/names" "$work/home-names.err" "$beyond_ascii"
names_status=$status
convert_in "$home/big" "$work/home-big.err" big.mid
if ((status != 0 || names_status != 0)) || [[ ! -f "$home/batch/no_Lyric/song.mid" ]]; then
  echo "filesystems: FAIL: the files do not convert at home" >&2
  cat "$work"/home-*.err >&2
  exit 1
fi

# The checks on one file system; the first that fails ends them, with its
# reason in $problem. On success $summary tells what was seen.
check_fs() {
  local kind="$1" image="$work/$1.img" point="$work/mnt/$1" named staging left reason_full reason_ro round attempt names
  problem="" summary=""
  mkdir -p "$point"
  make_fs "$kind" "$image" || {
    problem="mkfs failed: $(tail -n 3 "$work/mkfs.log")"
    return 1
  }
  mount_fs "$kind" "$image" "$point" rw || {
    problem="cannot mount: $(tail -n 3 "$work/mount.log")"
    return 1
  }
  mounted+=("$point")
  named=0 staging=unnamed
  makes_unnamed_files "$point" || named=1 staging=named
  cp -r "$sources/batch" "$sources/big" "$point/" || {
    problem="cannot copy the sources onto it"
    return 1
  }

  convert_in "$point/batch" "$work/$kind-batch.err" "${batch[@]}"
  if ((status != home_batch_status)) || ! cmp -s "$work/home-batch.err" "$work/$kind-batch.err"; then
    problem="the batch ends with status $status and these lines, at home $home_batch_status: $(cat "$work/$kind-batch.err")"
    return 1
  fi
  diff -r "$home/batch" "$point/batch" >"$work/$kind.diff" 2>&1 || {
    problem="the batch converts otherwise than at home: $(head -c 600 "$work/$kind.diff")"
    return 1
  }
  names="names beyond ASCII"
  if mkdir "$point/names" && cp "$sources/names/$beyond_ascii" "$point/names/" 2>/dev/null; then
    convert_in "$point/names" "$work/$kind-names.err" "$beyond_ascii"
    if ((status != 0)) || ! diff -r "$home/names" "$point/names" >"$work/$kind.diff" 2>&1; then
      problem="$beyond_ascii converts otherwise than at home (status $status): $(cat "$work/$kind-names.err" "$work/$kind.diff")"
      return 1
    fi
  else
    names="no names beyond ASCII"
  fi

  # Killed twice: before the file has a copy and when it has one. A run
  # that got to its end before the kill (on a busy machine) is tried again.
  for round in first replacing; do
    for attempt in 1 2 3; do
      kill_during_big "$point/big" && break
      ((attempt < 3)) || {
        problem="three runs on the big file ended before they could be killed"
        return 1
      }
      [[ "$round" == replacing ]] || rm -rf "$point/big/no_Lyric"
    done
    if [[ "$round" == first && -e "$point/big/no_Lyric/big.mid" ]]; then
      problem="a killed run left a copy under the file's own name"
      return 1
    fi
    if [[ "$round" == replacing ]] && ! cmp -s "$home/big/no_Lyric/big.mid" "$point/big/no_Lyric/big.mid"; then
      problem="a run killed while replacing a copy changed it"
      return 1
    fi
    # Where staging files have names, the killed run's is there with what
    # it had written; elsewhere it went with the process.
    left=$(find "$point/big/no_Lyric" -name '.odelix-*.tmp' -size +0 2>/dev/null | wc -l)
    if ((left != named)); then
      problem="the killed run ($round copy) left $left staging files with data ($staging staging)"
      return 1
    fi
    convert_in "$point/big" "$work/$kind-big.err" big.mid
    ((status == 0)) || {
      problem="the run after the killed one ($round copy) ends with status $status: $(cat "$work/$kind-big.err")"
      return 1
    }
    diff -r "$home/big" "$point/big" >"$work/$kind.diff" 2>&1 || {
      problem="after a killed run ($round copy) and the next: $(head -c 600 "$work/$kind.diff")"
      return 1
    }
  done

  # Full: what the file system still gives is taken by a file beside the
  # folders; the big file's copy is already there and must stay so.
  fallocate -l "$(($(stat -f -c '%a*%S' "$point")))" "$point/filler" 2>/dev/null || true
  dd if=/dev/zero of="$point/filler" bs=1M oflag=append conv=notrunc status=none 2>/dev/null || true
  convert_in "$point/big" "$work/$kind-full.err" big.mid
  reason_full="$(head -n 1 "$work/$kind-full.err")"
  if ((status != 2)) || [[ "$reason_full" != "odelix: big.mid: "?* ]]; then
    problem="on the full file system the file ends with status $status and the line '$reason_full'"
    return 1
  fi
  diff -r "$home/big" "$point/big" >"$work/$kind.diff" 2>&1 || {
    problem="on the full file system the old copy or its folder changed: $(head -c 600 "$work/$kind.diff")"
    return 1
  }
  rm -f "$point/filler"

  # Read-only: a new folder cannot be made, nor a copy replaced.
  mkdir "$point/fresh" && cp "$sources/batch/song.mid" "$point/fresh/new.mid" || {
    problem="cannot copy a file onto it"
    return 1
  }
  unmount "$point" && mount_fs "$kind" "$image" "$point" ro || {
    problem="cannot mount it again read-only: $(tail -n 3 "$work/mount.log")"
    return 1
  }
  for folder in batch big; do
    diff -r "$home/$folder" "$point/$folder" >"$work/$kind.diff" 2>&1 || {
      problem="after a remount: $(head -c 600 "$work/$kind.diff")"
      return 1
    }
  done
  convert_in "$point" "$work/$kind-ro.err" batch/song.mid fresh/new.mid
  reason_ro="$(cat "$work/$kind-ro.err")"
  if ((status != 2)) || [[ "$reason_ro" != "odelix: batch/song.mid: "?*$'\n'"odelix: fresh/new.mid: "?* ]]; then
    problem="on the read-only mount the files end with status $status and the lines '$reason_ro'"
    return 1
  fi
  unmount "$point"
  summary="$staging staging; the batch as at home ($names); killed runs cleaned up; full: ${reason_full#odelix: }; read-only: ${reason_ro//$'\n'odelix: /; }"
  summary="${summary//read-only: odelix: /read-only: }"
}

mkdir -p "$work/mnt"
tested=0 failed=0
for kind in ext4 btrfs xfs ntfs exfat fat32; do
  missing="$(missing_for "$kind")"
  if [[ -n "$missing" ]]; then
    echo "$kind: skipped: $missing"
    continue
  fi
  tested=$((tested + 1))
  started=$SECONDS
  if check_fs "$kind"; then
    echo "$kind: ok ($((SECONDS - started)) s): $summary"
  else
    echo "$kind: FAIL: ${problem//$'\n'/ | }"
    failed=$((failed + 1))
  fi
  unmount "$work/mnt/$kind" && detach "$work/$kind.img" && rm -f "$work/$kind.img"
done
((tested > 0)) || skip "none of the file systems can be mounted here"
((failed == 0))
